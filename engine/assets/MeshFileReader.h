#pragma once

#include "assets/Mesh.h"
#include "core/Container.h"
#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include "script/Token.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ContentFile;
class MasterMesh;
class Material;
class Tokenizer;
struct MeshPoint;

// Fills a new master mesh from a 3D Studio file: a 3DS chunk file or an ASC text dump,
// chosen by the last three characters of the file name. Of every triangle mesh object it
// keeps the name, vertices, faces, each face's material (by name) and smoothing group; of
// every directional light, a mesh point. Faces are sorted by material and smoothing group
// and emitted as render-ready vertex and index lists: a vertex is shared only among faces
// of one smoothing group and one material, with the normalised sum of their normals.
//
// Rules (the file is outside data and never trusted):
// - The file is read whole; chunks are walked within their parent's bytes. A child of
//   length below 6 ends its parent, a child longer than what its parent still holds is read
//   within it and ends it; what was read before is kept.
// - Every array is bounded by the bytes its chunk holds; what a chunk does not hold is 0.
// - Faces naming a vertex beyond the vertex count, degenerate faces and faces with a
//   non-finite corner or normal are dropped, when added and again when emitted.
// - Indices are 16-bit: what does not fit in 65536 vertices is dropped with one error
//   naming the object.
// - ASC lines are split into tokens and classified by token type only: no value keyword
//   is ever evaluated, and a clean file logs no error.
// - A file of another extension, or a chunk file that does not start with the main chunk,
//   is error 3 naming the file, and nothing is kept.
class MeshFileReader {
public:
    using VERTEX1 = MeshVertex;
    using WORD = std::uint16_t;

    // The most vertices one mesh can index.
    static constexpr std::uint32_t kMaxVertices = 65536;
    // Smoothing groups 0 .. 63; larger ones are ignored.
    static constexpr std::uint32_t kSmoothingGroups = 64;

    struct FaceInfo {
        WORD a = 0, b = 0, c = 0;
        VECTOR3 normal{0.0f, 0.0f, 0.0f};
        std::uint32_t smoothing = 0;  // chunk files: the stored value, 0 = none
        std::int32_t material = -1;   // chunk files: the material group, -1 = none
        // Where the face sits: its group base (0: no material, k + 1: material group k), its
        // list there (0: flat, g + 1: smoothing group g) and the move that put it there.
        std::uint32_t base = 0;
        std::uint32_t list = 0;
        std::uint64_t order = 0;
    };

    MeshFileReader() = default;
    MeshFileReader(const MeshFileReader&) = delete;
    MeshFileReader& operator=(const MeshFileReader&) = delete;

    // Reads the file open in file, named fileName, into mesh (not owned); logs the counts,
    // radius and extents. 0, or error 3 for a file it cannot read as a mesh.
    ERROR_CODE Read(MasterMesh* mesh, ContentFile& file, const char* fileName);

private:
    class ChunkSpan;

    // Chunk files.
    ERROR_CODE readChunkFile(const std::vector<std::uint8_t>& bytes);
    void walkChunks(const ChunkSpan& parent, std::uint16_t parentId);
    void readChunk(std::uint16_t parentId, std::uint16_t id, const ChunkSpan& chunk);
    void readObjectChunk(const ChunkSpan& chunk);
    void readVertexChunk(const ChunkSpan& chunk);
    void readTexCoordChunk(const ChunkSpan& chunk);
    void readFaceChunk(const ChunkSpan& chunk);
    void readFaceMaterialChunk(const ChunkSpan& chunk);
    void readSmoothingChunk(const ChunkSpan& chunk);
    void readLightChunk(const ChunkSpan& chunk);

    // ASC text.
    void readTextFile(const std::vector<std::uint8_t>& bytes);
    void readTextLine(Tokenizer& tokenizer, const char* line, std::size_t length);
    void readNamedLine(const Container<Token>* token);
    void readTriMeshLine(const Container<Token>* token);
    void readVertexLine(const Container<Token>* token);
    void readFaceLine(const Container<Token>* token);
    void readMaterialLine(const Container<Token>* token);
    void readSmoothingLine(const Container<Token>* token);
    void readDirectLine(const Container<Token>* token);
    void readPositionLine(const Container<Token>* token);

    // Building.
    void startMesh();
    void clearObject();
    void setVertexCount(std::uint32_t count);
    void setFaceCount(std::uint32_t count);
    void addFace(std::uint32_t number, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    bool validCorners(std::uint32_t a, std::uint32_t b, std::uint32_t c) const;
    int materialGroup(const char* name);
    void moveToMaterialGroup(std::int32_t face, int group);
    void moveToSmoothingGroup(std::int32_t face, std::uint32_t group);
    void addMeshPoint(const VECTOR3& position);
    void distributeChunkFaces();
    void finishObject();
    void emitFaces();
    void emitFace(const FaceInfo& face, bool shared);
    void closeGroup(std::uint32_t base, std::uint32_t first);

    bool m_chunkFile = false;
    MasterMesh* m_master = nullptr;
    Mesh* m_mesh = nullptr;                   // the mesh of the object being read
    std::int32_t m_currentFace = -1;          // the face Material and Smoothing lines move
    MeshPoint* m_currentLight = nullptr;      // the mesh point Position lines move
    std::string m_fileName;
    std::string m_objectName;                 // at most 63 characters
    std::vector<VERTEX1> m_vertices;          // the object's source vertices
    std::vector<std::int32_t> m_faceTable;    // face number -> m_faces index, -1 none
    std::vector<FaceInfo> m_faces;            // the object's face records
    std::vector<Material*> m_groups;          // material groups, in order of first use
    std::uint64_t m_moves = 0;
    std::uint64_t m_totalVertices = 0;
    std::uint64_t m_totalFaces = 0;
    std::size_t m_fileSize = 0;

    // Emission state of one object.
    std::vector<std::uint16_t> m_indices;
    std::vector<VERTEX1> m_emitted;
    std::vector<std::uint32_t> m_mapStamp;    // per source vertex: the list it was mapped in
    std::vector<std::uint16_t> m_mapped;      // per source vertex: its emitted vertex
    std::uint32_t m_stamp = 0;
    std::uint32_t m_droppedFaces = 0;
};

// The resource manager's mesh reader: a MeshFileReader over the open file.
ERROR_CODE ReadMeshFile(MasterMesh& mesh, ContentFile& file);
