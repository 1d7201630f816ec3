/*
 * Reads a 3DS chunk file or an ASC text file whole into memory, parses it, and builds one mesh of
 * the master per object through the building methods. startMesh closes the previous object and
 * opens a new mesh; the count setters size the per-object tables; addFace records faces with unit
 * normals; and material and smoothing moves place each face in a group base and list. finishObject
 * sorts the faces by base, list and move order and emits vertices and 16-bit indices, with one
 * material group per base. m_groups, m_moves and the totals live for the whole file; the other
 * object tables are cleared per object.
 */
#include "assets/MeshFileReader.h"

#include "assets/MasterMesh.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/PathUtils.h"
#include "core/TextBuffer.h"
#include "render/Material.h"
#include "script/ContentFile.h"
#include "script/ResourceCache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

using Vek::Log;

namespace {

// Marks that no run is open yet, so the first face in emitFaces always opens both a new base and a
// new list.
constexpr std::uint32_t kNoRun = UINT32_MAX;

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamps the 64-bit totals so they print through %d, e.g. a total of 3000000000 logs as
// 2147483647.
int ForLog(std::uint64_t count) { return static_cast<int>(std::min<std::uint64_t>(count, INT_MAX)); }

} // namespace

ERROR_CODE ReadMeshFile(MasterMesh& mesh, ContentFile& file)
{
    MeshFileReader reader;
    return reader.Read(&mesh, file, file.Path());
}

ERROR_CODE MeshFileReader::Read(MasterMesh* mesh, ContentFile& file, const char* fileName)
{
    m_master = mesh;
    m_fileName = OrEmpty(fileName);
    // The extension alone picks the parser, and the contents are not checked; any other extension
    // returns before a byte is read.
    const std::string extension = IsolateExtension(m_fileName.c_str());
    if (SameResourceName(extension.c_str(), "ASC")) m_chunkFile = false;
    else if (SameResourceName(extension.c_str(), "3DS")) m_chunkFile = true;
    else return BaseError(ERROR_FILE, "unrecognized mesh file format '.%s'", extension.c_str());

    // An empty file skips the read and reaches the parser with no bytes.
    std::vector<std::uint8_t> bytes(file.Remaining());
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != ERROR_NONE)
        return BaseError(ERROR_FILE, "could not read '%s'", m_fileName.c_str());
    m_fileSize = bytes.size();
    // Only the chunk parser can fail; its error returns at once, skipping finishObject and the
    // summary log.
    if (m_chunkFile) {
        const ERROR_CODE result = readChunkFile(bytes);
        if (result != ERROR_NONE) return result;
    } else {
        readTextFile(bytes);
    }
    // No later startMesh closes the last object, so it is flushed here.
    finishObject();

    VECTOR4 bounds;
    // Bounds are taken about the origin; w is logged as the radius and x, y, z as the extents.
    m_master->GetBounds({0.0f, 0.0f, 0.0f}, &bounds);
    Log::Message(Vek::LOG_MEDIUM, "\t%d faces, %d verts, radius: %.1f (extents: %.2f %.2f %.2f)\n",
                 ForLog(m_totalFaces), ForLog(m_totalVertices), static_cast<double>(bounds.w),
                 static_cast<double>(bounds.x), static_cast<double>(bounds.y), static_cast<double>(bounds.z));
    return ERROR_NONE;
}

// --- Building -------------------------------------------------------------------------------

void MeshFileReader::clearObject()
{
    // m_groups, m_moves and the totals are left alone, so material group indices stay valid across
    // every object of the file.
    m_vertices.clear();
    m_faceTable.clear();
    m_faces.clear();
    m_currentFace = -1;
    m_currentLight = nullptr;
}

void MeshFileReader::startMesh()
{
    // Closes the open object while m_mesh still points to it; m_objectName must already hold the
    // new object's name.
    finishObject();
    clearObject();
    m_mesh = m_master->AddMesh();
    m_mesh->SetName(m_objectName.c_str());
}

void MeshFileReader::setVertexCount(std::uint32_t count)
{
    // A second vertex count for the same object resets every position, so faces added earlier may
    // now name missing vertices; emitFace checks them again.
    m_vertices.assign(count, VERTEX1{});
    m_totalVertices += count;
}

void MeshFileReader::setFaceCount(std::uint32_t count)
{
    m_faceTable.assign(count, -1);
    m_totalFaces += count;
}

bool MeshFileReader::validCorners(std::uint32_t a, std::uint32_t b, std::uint32_t c) const
{
    const std::size_t count = m_vertices.size();
    if (a >= count || b >= count || c >= count) return false;
    return IsFinite(m_vertices[a].position) && IsFinite(m_vertices[b].position) && IsFinite(m_vertices[c].position);
}

void MeshFileReader::addFace(std::uint32_t number, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // Cleared first, so a rejected face leaves the material and smoothing moves that follow it
    // with no face to move.
    m_currentFace = -1;
    if (number >= m_faceTable.size() || a == b || b == c || a == c || !validCorners(a, b, c)) return;
    const VECTOR3& pa = m_vertices[a].position;
    VECTOR3 normal = Cross(m_vertices[b].position - pa, m_vertices[c].position - pa);
    const float length = normal.Length();
    // Written as !(length >= 1e-5f) so that a NaN length is rejected too; e.g. corners (0,0,0),
    // (1,0,0), (0,1,0) give normal (0,0,1) and length 1.
    if (!(length >= 1e-5f) || !std::isfinite(length)) return;
    normal *= 1.0f / length;
    if (!IsFinite(normal)) return;

    FaceInfo face;
    face.a = static_cast<WORD>(a);
    face.b = static_cast<WORD>(b);
    face.c = static_cast<WORD>(c);
    face.normal = normal;
    // Each add or move takes a fresh ++m_moves, so no two faces ever share an order and the
    // emission sort has no ties.
    face.order = ++m_moves;
    m_currentFace = static_cast<std::int32_t>(m_faces.size());
    // A repeated face number repoints the table, while the earlier record stays in m_faces and is
    // still emitted.
    m_faceTable[number] = m_currentFace;
    m_faces.push_back(face);
}

// Logs the name only when the lookup grew the master's material list. Returns the material's index
// in m_groups, appending it on first use: materials A, B, A give 0, 1, 0.
int MeshFileReader::materialGroup(const char* name)
{
    const std::size_t known = m_master->Materials().size();
    Material* material = m_master->FindMaterial(name, 1);
    if (m_master->Materials().size() != known) Log::Message(Vek::LOG_HIGH, "\tmaterial '%s'\n", material->name);
    const auto found = std::find(m_groups.begin(), m_groups.end(), material);
    if (found != m_groups.end()) return static_cast<int>(found - m_groups.begin());
    m_groups.push_back(material);
    return static_cast<int>(m_groups.size()) - 1;
}

void MeshFileReader::moveToMaterialGroup(std::int32_t face, int group)
{
    if (face < 0) return;
    FaceInfo& info = m_faces[static_cast<std::size_t>(face)];
    // Base 0 is kept for faces without a material. Resetting list means a smoothing move must come
    // after the material move to survive.
    info.base = static_cast<std::uint32_t>(group) + 1;
    info.list = 0;
    info.order = ++m_moves;
}

void MeshFileReader::moveToSmoothingGroup(std::int32_t face, std::uint32_t group)
{
    // Groups from 64 up are ignored; list 0 means flat, so group g is stored as g + 1.
    if (face < 0 || group >= kSmoothingGroups) return;
    FaceInfo& info = m_faces[static_cast<std::size_t>(face)];
    info.list = group + 1;
    info.order = ++m_moves;
}

void MeshFileReader::addMeshPoint(const VECTOR3& position)
{
    MeshPoint* point = m_master->AddMeshPoint();
    CopyText(point->name, m_objectName.c_str());
    point->position = position;
    // Later Position lines move this point.
    m_currentLight = point;
}

// --- Emission -------------------------------------------------------------------------------

void MeshFileReader::finishObject()
{
    // Nothing to do before the first startMesh, or after this object was already finished.
    if (m_mesh == nullptr) return;
    if (m_chunkFile) distributeChunkFaces();
    m_indices.clear();
    m_emitted.clear();
    m_droppedFaces = 0;
    emitFaces();
    m_mesh->SetIndices(m_indices);
    // Groups are finalised only when vertex creation succeeds; the indices are set either way.
    if (m_mesh->CreateVertices(m_emitted) == ERROR_NONE) m_mesh->FinalizeGroups();
    // Dropped faces are reported once per object, and finishing goes on.
    if (m_droppedFaces != 0)
        BaseError(ERROR_FILE, "'%s': object '%s' needs more than %u vertices: %u faces dropped", m_fileName.c_str(),
                  m_objectName.c_str(), kMaxVertices, m_droppedFaces);
    // Cleared so a second call does nothing.
    m_mesh = nullptr;
    clearObject();
}

// Chunk files store each face's material and smoothing value; they are sorted only now.
void MeshFileReader::distributeChunkFaces()
{
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        const auto face = static_cast<std::int32_t>(i);
        // The material move comes first because it resets the list the smoothing move sets.
        if (m_faces[i].material != -1) moveToMaterialGroup(face, m_faces[i].material);
        std::uint32_t value = m_faces[i].smoothing;
        if (value == 0) continue;
        std::uint32_t group = 0;
        // For a value with one bit set the group is that bit's index: 1 gives 0, 2 gives 1, 8
        // gives 3.
        if (value != 1) {
            group = 1;
            while (value != 2 && value != 0) {
                value >>= 1;
                ++group;
            }
        }
        moveToSmoothingGroup(face, group);
    }
}

// Faces in emission order: by group base, then list, then the order they were moved there.
void MeshFileReader::emitFaces()
{
    std::vector<std::uint32_t> order(m_faces.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        const FaceInfo& l = m_faces[left];
        const FaceInfo& r = m_faces[right];
        if (l.base != r.base) return l.base < r.base;
        if (l.list != r.list) return l.list < r.list;
        return l.order < r.order;
    });
    // The map from source vertex to emitted vertex is valid for the list whose stamp it
    // carries, so a new list needs no clearing.
    m_mapStamp.assign(m_vertices.size(), 0);
    m_mapped.assign(m_vertices.size(), 0);
    // Stamps start at 1 for the first list, so the zero-filled m_mapStamp reads as unmapped for
    // every vertex.
    m_stamp = 0;
    std::uint32_t base = kNoRun;
    std::uint32_t list = kNoRun;
    std::uint32_t first = 0;
    for (const std::uint32_t index : order) {
        const FaceInfo& face = m_faces[index];
        // A new base also resets list, so one smoothing group under two materials gets two stamps
        // and never shares vertices across materials.
        if (face.base != base) {
            if (base != kNoRun) closeGroup(base, first);
            base = face.base;
            list = kNoRun;
            first = static_cast<std::uint32_t>(m_indices.size());
        }
        if (face.list != list) {
            list = face.list;
            ++m_stamp;
        }
        // Faces in list 0 are flat: each gets three new vertices carrying its own normal.
        emitFace(face, face.list != 0);
    }
    // The last run is closed here.
    if (base != kNoRun) closeGroup(base, first);
}

void MeshFileReader::emitFace(const FaceInfo& face, bool shared)
{
    // A later vertex chunk or line may have shrunk the vertices since the face was added.
    if (!validCorners(face.a, face.b, face.c)) return;
    const WORD corners[3] = {face.a, face.b, face.c};
    // Counts only the new vertices, so a face is dropped whole rather than emitted in part; e.g.
    // with 65535 emitted, a face needing 2 new ones is dropped.
    std::size_t needed = 3;
    if (shared) {
        needed = 0;
        for (const WORD corner : corners) needed += m_mapStamp[corner] == m_stamp ? 0 : 1;
    }
    if (m_emitted.size() + needed > kMaxVertices) {
        ++m_droppedFaces;
        return;
    }
    for (const WORD corner : corners) {
        if (shared && m_mapStamp[corner] == m_stamp) {
            const std::uint16_t mapped = m_mapped[corner];
            // A shared vertex collects the sum of its faces' normals.
            m_emitted[mapped].normal += face.normal;
            m_indices.push_back(mapped);
            continue;
        }
        // The check above keeps the size at 65535 or less here, so it fits the 16-bit index.
        const auto emitted = static_cast<std::uint16_t>(m_emitted.size());
        VERTEX1 vertex = m_vertices[corner];
        vertex.normal = face.normal;
        m_emitted.push_back(vertex);
        m_indices.push_back(emitted);
        if (shared) {
            m_mapStamp[corner] = m_stamp;
            m_mapped[corner] = emitted;
        }
    }
}

void MeshFileReader::closeGroup(std::uint32_t base, std::uint32_t first)
{
    const auto end = static_cast<std::uint32_t>(m_indices.size());
    // A run whose faces were all dropped adds no group.
    if (end == first) return;
    Material* material = base == 0 ? m_master->DefaultMaterial() : m_groups[base - 1];
    // The last value is the triangle count: first 30, end 66 gives 12.
    m_mesh->AddMaterialGroup(material, first, end, (end - first) / 3);
}
