#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>

#include <cstdint>
#include <memory>
#include <vector>

// Vertex format flag bits.
namespace VertexFlags {
enum : std::uint32_t {
    POSITION = 0x01,         // x, y, z
    SCREEN_POSITION = 0x02,  // x, y, z, rhw
    NORMAL = 0x04,
    COLOR = 0x08,            // packed by Renderer::ColorToVertexColor
    TEXCOORD1 = 0x10,
    TEXCOORD2 = 0x20,
};
} // namespace VertexFlags

enum VERTEX_FORMAT : int {
    VERTEX_FORMAT_3D1 = 0,
    VERTEX_FORMAT_3D2 = 1,
    VERTEX_FORMAT_3DC = 2,
    VERTEX_FORMAT_2D1 = 3,
};
constexpr int VERTEX_FORMAT_COUNT = 4;

// The packed vertex records of the four formats.
struct VERTEX3D1 {
    float position[3];
    float normal[3];
    float texCoord[2];
};
struct VERTEX3D2 {
    float position[3];
    float normal[3];
    float texCoord[2][2];
};
struct VERTEX3DC {
    float position[3];
    std::uint32_t color;
    float texCoord[2];
};
struct VERTEX2D1 {
    float position[4];  // x, y, z, rhw
    std::uint32_t color;
    float texCoord[2];
};
static_assert(sizeof(VERTEX3D1) == 32, "VERTEX3D1 is 32 bytes");
static_assert(sizeof(VERTEX3D2) == 40, "VERTEX3D2 is 40 bytes");
static_assert(sizeof(VERTEX3DC) == 24, "VERTEX3DC is 24 bytes");
static_assert(sizeof(VERTEX2D1) == 28, "VERTEX2D1 is 28 bytes");

// What a backend needs to know of a format to size its buffers.
struct VertexFormatDescriptor {
    std::uint32_t flags;
    std::uint32_t vertexSize;
    std::uint32_t maxVertexCount;
};
const VertexFormatDescriptor& GetVertexFormatDescriptor(VERTEX_FORMAT format);

// Vertices of one fixed format. Accessors of a field the format lacks return null and
// setters of such a field change nothing. Allocated vertices are zero.
class VertexArray {
public:
    virtual ~VertexArray() = default;

    virtual VERTEX_FORMAT GetFormatId() const = 0;
    virtual std::uint32_t GetFormatFlags() const = 0;
    // Drops the old vertices and makes count zeroed ones, none of them written.
    void Allocate(std::uint32_t count);
    std::uint32_t Count() const { return m_count; }
    // Dynamic arrays allocated once for their largest use: how many vertices from the first
    // on hold this frame's data. Never more than Count().
    std::uint32_t WrittenCount() const { return m_written; }
    void SetWrittenCount(std::uint32_t count) { m_written = count < m_count ? count : m_count; }
    std::uint32_t VertexSize() const { return m_vertexSize; }
    const std::uint8_t* Data() const { return m_data.data(); }

    virtual float* GetPosition(std::uint32_t /*index*/) { return nullptr; }
    virtual float* GetTransformedPosition(std::uint32_t /*index*/) { return nullptr; }
    virtual float* GetNormal(std::uint32_t /*index*/) { return nullptr; }
    virtual std::uint32_t* GetColor(std::uint32_t /*index*/) { return nullptr; }
    // Formats with one coordinate set return set 0 whatever the set.
    virtual float* GetTexCoord(std::uint32_t index, int set) = 0;

    void SetPosition(std::uint32_t index, const VECTOR3& position);
    void SetTransformedPosition(std::uint32_t index, const VECTOR4& position);
    void SetNormal(std::uint32_t index, const VECTOR3& normal);
    void SetColor(std::uint32_t index, std::uint32_t color);
    // Formats with one coordinate set ignore a non-zero set.
    void SetTexCoord(std::uint32_t index, int set, float u, float v);

protected:
    explicit VertexArray(std::uint32_t vertexSize) : m_vertexSize(vertexSize) {}
    template <typename VERTEX>
    VERTEX* vertex(std::uint32_t index)
    {
        return reinterpret_cast<VERTEX*>(m_data.data()) + index;
    }

private:
    int hasTexCoordSet(int set) const;

    std::vector<std::uint8_t> m_data;
    std::uint32_t m_count = 0;
    std::uint32_t m_written = 0;
    std::uint32_t m_vertexSize;
};

// Creates an empty array of the format named exactly "VERTEX3D1", "VERTEX3D2", "VERTEX3DC"
// or "VERTEX2D1" whose flags contain every required bit; result owns it.
ERROR_CODE CreateVertexArray(std::unique_ptr<VertexArray>& result, const char* formatName, std::uint32_t requiredFlags);
