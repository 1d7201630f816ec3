// The 3DS chunk file side of MeshFileReader.
#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include "core/Error.h"
#include "core/Log.h"

#include <algorithm>
#include <bit>

using Vek::Log;

namespace {

// Identifier and length (which counts these 6 bytes) before every chunk's data.
constexpr std::size_t kChunkHeaderSize = 6;

enum ChunkId : std::uint16_t {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_VERSION = 0x0002,
    CHUNK_EDITOR = 0x3D3D,
    CHUNK_OBJECT = 0x4000,
    CHUNK_TRIMESH = 0x4100,
    CHUNK_VERTICES = 0x4110,
    CHUNK_FACES = 0x4120,
    CHUNK_FACE_MATERIAL = 0x4130,
    CHUNK_TEXCOORDS = 0x4140,
    CHUNK_SMOOTHING = 0x4150,
    CHUNK_LIGHT = 0x4600,
};

// An object name takes at most this many bytes, its NUL included.
constexpr std::size_t kObjectNameBytes = 64;
// A face material name takes at most this many bytes, its NUL included.
constexpr std::size_t kMaterialNameBytes = 128;

} // namespace

// The bytes of one chunk's data. Reads past the end give 0.
class MeshFileReader::ChunkSpan {
public:
    ChunkSpan(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // The bytes from offset on (none when offset lies beyond them).
    ChunkSpan From(std::size_t offset) const
    {
        offset = std::min(offset, m_size);
        return {m_data + offset, m_size - offset};
    }
    // How many records of recordSize fit after offset.
    std::size_t Records(std::size_t offset, std::size_t recordSize) const
    {
        return offset < m_size ? (m_size - offset) / recordSize : 0;
    }
    std::uint16_t U16(std::size_t offset) const { return static_cast<std::uint16_t>(read(offset, 2)); }
    std::uint32_t U32(std::size_t offset) const { return static_cast<std::uint32_t>(read(offset, 4)); }
    float F32(std::size_t offset) const { return std::bit_cast<float>(U32(offset)); }
    // The NUL-terminated text at offset within its first capacity bytes, the last of them
    // read as NUL; *consumed (may be null) receives the bytes it took.
    std::string Text(std::size_t offset, std::size_t capacity, std::size_t* consumed) const
    {
        const ChunkSpan rest = From(offset);
        const std::size_t limit = std::min(capacity, rest.m_size);
        std::size_t length = 0;
        while (length < limit && rest.m_data[length] != 0) ++length;
        if (consumed != nullptr) *consumed = length < limit ? length + 1 : limit;
        return {reinterpret_cast<const char*>(rest.m_data), std::min(length, capacity - 1)};
    }

private:
    std::uint64_t read(std::size_t offset, std::size_t size) const
    {
        if (offset > m_size || m_size - offset < size) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = size; i > 0; --i) value = (value << 8) | m_data[offset + i - 1];
        return value;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
};

ERROR_CODE MeshFileReader::readChunkFile(const std::vector<std::uint8_t>& bytes)
{
    const ChunkSpan file(bytes.data(), bytes.size());
    if (bytes.size() < kChunkHeaderSize || file.U16(0) != CHUNK_MAIN)
        return BaseError(ERROR_FILE, "'%s' is not a 3DS mesh file", m_fileName.c_str());
    const std::uint32_t length = file.U32(2);
    if (length < kChunkHeaderSize) return ERROR_NONE;
    const std::size_t end = std::min<std::size_t>(length, bytes.size());
    walkChunks(ChunkSpan(bytes.data() + kChunkHeaderSize, end - kChunkHeaderSize), CHUNK_MAIN);
    return ERROR_NONE;
}

// Children follow one another within the parent's bytes. One whose length is below a
// header ends the parent; one that claims more than the parent still holds is read within
// what it holds and ends the parent.
void MeshFileReader::walkChunks(const ChunkSpan& parent, std::uint16_t parentId)
{
    std::size_t position = 0;
    while (position <= parent.Size() && parent.Size() - position >= kChunkHeaderSize) {
        const std::uint16_t id = parent.U16(position);
        const std::uint32_t length = parent.U32(position + 2);
        if (length < kChunkHeaderSize) return;
        const std::size_t available = parent.Size() - position;
        const bool overruns = length > available;
        const std::size_t size = (overruns ? available : length) - kChunkHeaderSize;
        readChunk(parentId, id, ChunkSpan(parent.Data() + position + kChunkHeaderSize, size));
        if (overruns) return;
        position += length;
        // A chunk with the empty identifier is followed by one byte of its own.
        if (id == 0) ++position;
    }
}

void MeshFileReader::readChunk(std::uint16_t parentId, std::uint16_t id, const ChunkSpan& chunk)
{
    switch (parentId) {
    case CHUNK_MAIN:
        if (id == CHUNK_VERSION && chunk.Size() >= 4) Log::Message(Vek::LOG_MEDIUM, "\t3DS version %d\n", static_cast<int>(chunk.U32(0)));
        if (id == CHUNK_EDITOR) walkChunks(chunk, CHUNK_EDITOR);
        break;
    case CHUNK_EDITOR:
        if (id == CHUNK_OBJECT) readObjectChunk(chunk);
        break;
    case CHUNK_OBJECT:
        if (id == CHUNK_TRIMESH) {
            startMesh();
            walkChunks(chunk, CHUNK_TRIMESH);
        }
        if (id == CHUNK_LIGHT) readLightChunk(chunk);
        break;
    case CHUNK_TRIMESH:
        if (id == CHUNK_VERTICES) readVertexChunk(chunk);
        if (id == CHUNK_TEXCOORDS) readTexCoordChunk(chunk);
        if (id == CHUNK_FACES) readFaceChunk(chunk);
        break;
    case CHUNK_FACES:
        if (id == CHUNK_FACE_MATERIAL) readFaceMaterialChunk(chunk);
        if (id == CHUNK_SMOOTHING) readSmoothingChunk(chunk);
        break;
    default: break;
    }
}

void MeshFileReader::readObjectChunk(const ChunkSpan& chunk)
{
    std::size_t consumed = 0;
    m_objectName = chunk.Text(0, kObjectNameBytes, &consumed);
    walkChunks(chunk.From(consumed), CHUNK_OBJECT);
}

void MeshFileReader::readVertexChunk(const ChunkSpan& chunk)
{
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk.U16(0), chunk.Records(2, 12)));
    setVertexCount(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 2 + std::size_t{i} * 12;
        m_vertices[i].position = {chunk.F32(at), chunk.F32(at + 4), chunk.F32(at + 8)};
    }
}

void MeshFileReader::readTexCoordChunk(const ChunkSpan& chunk)
{
    const std::size_t count = std::min({std::size_t{chunk.U16(0)}, chunk.Records(2, 8), m_vertices.size()});
    for (std::size_t i = 0; i < count; ++i) {
        m_vertices[i].u = chunk.F32(2 + i * 8);
        m_vertices[i].v = chunk.F32(2 + i * 8 + 4);
    }
}

void MeshFileReader::readFaceChunk(const ChunkSpan& chunk)
{
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chunk.U16(0), chunk.Records(2, 8)));
    setFaceCount(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 2 + std::size_t{i} * 8;
        addFace(i, chunk.U16(at), chunk.U16(at + 2), chunk.U16(at + 4));
    }
    walkChunks(chunk.From(2 + std::size_t{count} * 8), CHUNK_FACES);
}

void MeshFileReader::readFaceMaterialChunk(const ChunkSpan& chunk)
{
    std::size_t at = 0;
    const std::string name = chunk.Text(0, kMaterialNameBytes, &at);
    const int group = materialGroup(name.c_str());
    const std::size_t count = std::min<std::size_t>(chunk.U16(at), chunk.Records(at + 2, 2));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t face = chunk.U16(at + 2 + i * 2);
        if (face < m_faceTable.size() && m_faceTable[face] >= 0)
            m_faces[static_cast<std::size_t>(m_faceTable[face])].material = group;
    }
}

void MeshFileReader::readSmoothingChunk(const ChunkSpan& chunk)
{
    const std::size_t count = std::min(m_faceTable.size(), chunk.Records(0, 4));
    for (std::size_t i = 0; i < count; ++i) {
        if (m_faceTable[i] >= 0) m_faces[static_cast<std::size_t>(m_faceTable[i])].smoothing = chunk.U32(i * 4);
    }
}

void MeshFileReader::readLightChunk(const ChunkSpan& chunk)
{
    addMeshPoint({chunk.F32(0), chunk.F32(4), chunk.F32(8)});
    m_currentLight = nullptr;
}
