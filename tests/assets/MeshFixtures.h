#pragma once

// Writes small 3DS chunk files and ASC text dumps for the mesh tests, the fuzz seeds and the
// load benchmark. Every byte is made here: a chunk is its identifier, a length counting its
// 6 header bytes, its data and its children, little-endian.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace mesh_fixture {

struct Vertex {
    float x, y, z;
};
struct Face {
    std::uint16_t a, b, c;
};

class Chunk {
public:
    explicit Chunk(std::uint16_t id) : m_id(id) {}

    Chunk& U16(std::uint16_t value) { return Bytes(value, 2); }
    Chunk& U32(std::uint32_t value) { return Bytes(value, 4); }
    Chunk& F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }
    Chunk& Text(const std::string& text)
    {
        m_data.append(text);
        m_data.push_back('\0');
        return *this;
    }
    Chunk& Raw(const std::string& bytes)
    {
        m_data.append(bytes);
        return *this;
    }
    Chunk& Add(const Chunk& child)
    {
        m_data.append(child.Bytes());
        return *this;
    }
    // Writes length instead of the true one.
    Chunk& Length(std::uint32_t length)
    {
        m_length = length;
        m_lengthSet = true;
        return *this;
    }

    std::string Bytes() const
    {
        Chunk header(0);
        header.U16(m_id).U32(m_lengthSet ? m_length : static_cast<std::uint32_t>(m_data.size() + 6));
        return header.m_data + m_data;
    }

private:
    Chunk& Bytes(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) m_data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }

    std::uint16_t m_id;
    std::string m_data;
    std::uint32_t m_length = 0;
    bool m_lengthSet = false;
};

// A material's faces, or a smoothing value per face.
struct FaceMaterial {
    std::string name;
    std::vector<std::uint16_t> faces;
};

struct FileObject {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<FaceMaterial> materials;
    std::vector<std::uint32_t> smoothing;  // empty: no smoothing chunk
};

inline Chunk VertexChunk(const std::vector<Vertex>& vertices)
{
    Chunk chunk(0x4110);
    chunk.U16(static_cast<std::uint16_t>(vertices.size()));
    for (const Vertex& v : vertices) chunk.F32(v.x).F32(v.y).F32(v.z);
    return chunk;
}

inline Chunk FaceChunk(const FileObject& object)
{
    Chunk faces(0x4120);
    faces.U16(static_cast<std::uint16_t>(object.faces.size()));
    for (const Face& f : object.faces) faces.U16(f.a).U16(f.b).U16(f.c).U16(7);
    for (const FaceMaterial& material : object.materials) {
        Chunk chunk(0x4130);
        chunk.Text(material.name).U16(static_cast<std::uint16_t>(material.faces.size()));
        for (std::uint16_t face : material.faces) chunk.U16(face);
        faces.Add(chunk);
    }
    if (!object.smoothing.empty()) {
        Chunk chunk(0x4150);
        for (std::uint32_t value : object.smoothing) chunk.U32(value);
        faces.Add(chunk);
    }
    return faces;
}

inline Chunk ObjectChunk(const FileObject& object)
{
    return Chunk(0x4000).Text(object.name).Add(Chunk(0x4100).Add(VertexChunk(object.vertices)).Add(FaceChunk(object)));
}

inline Chunk LightChunk(const std::string& name, float x, float y, float z)
{
    return Chunk(0x4000).Text(name).Add(Chunk(0x4600).F32(x).F32(y).F32(z).Add(Chunk(0x4610).F32(1.0f)));
}

// A whole file: the main chunk with its version and the editor chunk holding the children.
inline std::string File3ds(const std::vector<Chunk>& editorChildren)
{
    Chunk editor(0x3D3D);
    editor.Add(Chunk(0x3D3E).U32(3));
    for (const Chunk& child : editorChildren) editor.Add(child);
    return Chunk(0x4D4D).Add(Chunk(0x0002).U32(3)).Add(editor).Bytes();
}

inline std::string ObjectsFile(const std::vector<FileObject>& objects)
{
    std::vector<Chunk> chunks;
    for (const FileObject& object : objects) chunks.push_back(ObjectChunk(object));
    return File3ds(chunks);
}

// How the faces of the cube are smoothed.
enum class Smoothing { PER_SIDE, ALL_IN_ONE, NONE };

// The unit cube about the origin: 8 vertices, 12 outward triangles, two per side.
inline FileObject Cube(Smoothing smoothing, const std::string& name = "Cube")
{
    FileObject cube;
    cube.name = name;
    cube.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    cube.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                  {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    for (std::uint32_t face = 0; face < 12; ++face) {
        if (smoothing == Smoothing::PER_SIDE) cube.smoothing.push_back(1u << (face / 2));
        if (smoothing == Smoothing::ALL_IN_ONE) cube.smoothing.push_back(1u);
    }
    return cube;
}

// The same cube as an ASC dump; smoothing PER_SIDE uses groups 0 to 5.
inline std::string CubeAsc(Smoothing smoothing, const std::string& material = "")
{
    const FileObject cube = Cube(smoothing);
    std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\nNamed object: \"Cube\"\n";
    text += "Tri-mesh, Vertices: 8     Faces: 12\nVertex list:\n";
    for (std::size_t i = 0; i < cube.vertices.size(); ++i) {
        const Vertex& v = cube.vertices[i];
        text += "Vertex " + std::to_string(i) + ": X:" + std::to_string(v.x) + " Y:" + std::to_string(v.y) +
                " Z:" + std::to_string(v.z) + " U:0.5 V:0.25\n";
    }
    text += "Face list:\n";
    for (std::size_t i = 0; i < cube.faces.size(); ++i) {
        const Face& f = cube.faces[i];
        text += "Face " + std::to_string(i) + ":    A:" + std::to_string(f.a) + " B:" + std::to_string(f.b) +
                " C:" + std::to_string(f.c) + " AB:1 BC:1 CA:0\n";
        if (!material.empty()) text += "Material:\"" + material + "\"\n";
        if (smoothing == Smoothing::PER_SIDE) text += "Smoothing:  " + std::to_string(i / 2) + "\n";
        if (smoothing == Smoothing::ALL_IN_ONE) text += "Smoothing:  1\n";
    }
    return text;
}

// A grid object of columns x rows quads (two faces each) over (columns + 1) x (rows + 1)
// vertices, the faces smoothed in bands of `groups` smoothing bits and given `materials`
// materials in bands: what the load benchmark reads.
inline std::string GridFile(std::uint16_t columns, std::uint16_t rows, std::uint32_t groups, std::uint32_t materials)
{
    FileObject grid;
    grid.name = "Grid";
    for (std::uint16_t row = 0; row <= rows; ++row) {
        for (std::uint16_t column = 0; column <= columns; ++column)
            grid.vertices.push_back({static_cast<float>(column), 0.0f, static_cast<float>(row)});
    }
    const auto stride = static_cast<std::uint16_t>(columns + 1);
    for (std::uint16_t row = 0; row < rows; ++row) {
        for (std::uint16_t column = 0; column < columns; ++column) {
            const auto corner = static_cast<std::uint16_t>(row * stride + column);
            grid.faces.push_back({corner, static_cast<std::uint16_t>(corner + stride), static_cast<std::uint16_t>(corner + 1)});
            grid.faces.push_back({static_cast<std::uint16_t>(corner + 1), static_cast<std::uint16_t>(corner + stride),
                                  static_cast<std::uint16_t>(corner + stride + 1)});
        }
    }
    const std::size_t faces = grid.faces.size();
    grid.materials.resize(materials);
    for (std::uint32_t m = 0; m < materials; ++m) grid.materials[m].name = "Material" + std::to_string(m);
    for (std::size_t face = 0; face < faces; ++face) {
        const std::size_t band = face * materials / faces;
        grid.materials[band].faces.push_back(static_cast<std::uint16_t>(face));
        grid.smoothing.push_back(1u << (face * groups / faces));
    }
    return ObjectsFile({grid});
}

} // namespace mesh_fixture
