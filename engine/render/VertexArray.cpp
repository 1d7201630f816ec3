/*
 * Gives each of the four vertex formats a concrete VertexArray that stores packed records in the
 * base class's byte buffer and exposes only the fields its record has. CreateVertexArray finds a
 * format by name, checks its descriptor flags against the caller's required bits and builds the
 * matching class through MakeArray. The base setters go through the virtual field accessors, so a
 * setter for a field the format lacks gets null and writes nothing. Indices are checked against
 * Count(), so Allocate must come before any vertex is read or written.
 */
#include "render/VertexArray.h"

#include "core/Error.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>

namespace {

// Every format shares this cap, which backends read from the descriptor.
constexpr std::uint32_t kMaxVertexCount = 65535;

// Indexed by VERTEX_FORMAT, so the entries must stay in enum order; the size column matches the
// record structs checked by the header's static_asserts.
constexpr VertexFormatDescriptor kDescriptors[VERTEX_FORMAT_COUNT] = {
    {0x15, sizeof(VERTEX3D1), kMaxVertexCount},
    {0x25, sizeof(VERTEX3D2), kMaxVertexCount},
    {0x19, sizeof(VERTEX3DC), kMaxVertexCount},
    {0x1A, sizeof(VERTEX2D1), kMaxVertexCount},
};

// Also indexed by VERTEX_FORMAT; CreateVertexArray compares against these names exactly.
constexpr const char* kFormatNames[VERTEX_FORMAT_COUNT] = {"VERTEX3D1", "VERTEX3D2", "VERTEX3DC", "VERTEX2D1"};

template <typename VERTEX, VERTEX_FORMAT FORMAT>
class FormatArray : public VertexArray {
public:
    // The base is built with the record size, so the byte buffer holds Count() records of VERTEX.
    FormatArray() : VertexArray(sizeof(VERTEX)) {}
    VERTEX_FORMAT GetFormatId() const override { return FORMAT; }
    std::uint32_t GetFormatFlags() const override { return kDescriptors[FORMAT].flags; }

protected:
    // An index at or past Count() gives null, and each accessor below passes it on, so
    // out-of-range reads and writes do nothing.
    VERTEX* at(std::uint32_t index) { return index < Count() ? vertex<VERTEX>(index) : nullptr; }
};

class VertexArray3D1 final : public FormatArray<VERTEX3D1, VERTEX_FORMAT_3D1> {
public:
    float* GetPosition(std::uint32_t i) override { return at(i) != nullptr ? at(i)->position : nullptr; }
    float* GetNormal(std::uint32_t i) override { return at(i) != nullptr ? at(i)->normal : nullptr; }
    float* GetTexCoord(std::uint32_t i, int) override { return at(i) != nullptr ? at(i)->texCoord : nullptr; }
};

class VertexArray3D2 final : public FormatArray<VERTEX3D2, VERTEX_FORMAT_3D2> {
public:
    float* GetPosition(std::uint32_t i) override { return at(i) != nullptr ? at(i)->position : nullptr; }
    float* GetNormal(std::uint32_t i) override { return at(i) != nullptr ? at(i)->normal : nullptr; }
    float* GetTexCoord(std::uint32_t i, int set) override
    {
        // Only this format has two sets; any set other than 0 or 1 gives null.
        if (at(i) == nullptr || set < 0 || set > 1) return nullptr;
        return at(i)->texCoord[set];
    }
};

class VertexArray3DC final : public FormatArray<VERTEX3DC, VERTEX_FORMAT_3DC> {
public:
    float* GetPosition(std::uint32_t i) override { return at(i) != nullptr ? at(i)->position : nullptr; }
    std::uint32_t* GetColor(std::uint32_t i) override { return at(i) != nullptr ? &at(i)->color : nullptr; }
    float* GetTexCoord(std::uint32_t i, int) override { return at(i) != nullptr ? at(i)->texCoord : nullptr; }
};

class VertexArray2D1 final : public FormatArray<VERTEX2D1, VERTEX_FORMAT_2D1> {
public:
    float* GetTransformedPosition(std::uint32_t i) override { return at(i) != nullptr ? at(i)->position : nullptr; }
    std::uint32_t* GetColor(std::uint32_t i) override { return at(i) != nullptr ? &at(i)->color : nullptr; }
    float* GetTexCoord(std::uint32_t i, int) override { return at(i) != nullptr ? at(i)->texCoord : nullptr; }
};

// Writes the components into a vertex field; a field the format lacks (null) is left alone.
void Store(float* field, std::initializer_list<float> components)
{
    if (field != nullptr) std::copy(components.begin(), components.end(), field);
}

// Returns an owning raw pointer, which CreateVertexArray hands to its unique_ptr.
VertexArray* MakeArray(VERTEX_FORMAT format)
{
    switch (format) {
    case VERTEX_FORMAT_3D1: return new VertexArray3D1;
    case VERTEX_FORMAT_3D2: return new VertexArray3D2;
    case VERTEX_FORMAT_3DC: return new VertexArray3DC;
    case VERTEX_FORMAT_2D1: return new VertexArray2D1;
    }
    return nullptr;
}

} // namespace

const VertexFormatDescriptor& GetVertexFormatDescriptor(VERTEX_FORMAT format)
{
    assert(format >= 0 && format < VERTEX_FORMAT_COUNT);
    return kDescriptors[format];
}

void VertexArray::Allocate(std::uint32_t count)
{
    // Zero-filled, count times the record size in bytes: 10 VERTEX3DC records take 240 bytes. The
    // size_t cast keeps the product from wrapping at 32 bits.
    m_data.assign(static_cast<std::size_t>(count) * m_vertexSize, 0);
    m_count = count;
    m_written = 0;
}

void VertexArray::SetPosition(std::uint32_t index, const VECTOR3& position)
{
    Store(GetPosition(index), {position.x, position.y, position.z});
}

void VertexArray::SetTransformedPosition(std::uint32_t index, const VECTOR4& position)
{
    Store(GetTransformedPosition(index), {position.x, position.y, position.z, position.w});
}

void VertexArray::SetNormal(std::uint32_t index, const VECTOR3& normal)
{
    Store(GetNormal(index), {normal.x, normal.y, normal.z});
}

void VertexArray::SetColor(std::uint32_t index, std::uint32_t color)
{
    if (std::uint32_t* c = GetColor(index)) *c = color;
}

int VertexArray::hasTexCoordSet(int set) const
{
    // Set 0 always counts, and set 1 counts only when the descriptor flags carry TEXCOORD2. Any
    // other set, negative ones included, gives 0.
    if (set == 0) return 1;
    return set == 1 && (GetFormatFlags() & VertexFlags::TEXCOORD2) != 0;
}

void VertexArray::SetTexCoord(std::uint32_t index, int set, float u, float v)
{
    // This check makes a single-set format drop set 1 rather than write it over set 0, which its
    // GetTexCoord would return.
    if (hasTexCoordSet(set)) Store(GetTexCoord(index, set), {u, v});
}

ERROR_CODE CreateVertexArray(std::unique_ptr<VertexArray>& result, const char* formatName, std::uint32_t requiredFlags)
{
    // A null name is replaced here, so neither strcmp nor the error messages ever receive null.
    const char* name = formatName != nullptr ? formatName : "";
    for (int format = 0; format < VERTEX_FORMAT_COUNT; ++format) {
        if (std::strcmp(name, kFormatNames[format]) != 0) continue;
        // Every required bit must be present; extra bits in the format do not matter. With
        // requiredFlags 0, any named format passes.
        if ((kDescriptors[format].flags & requiredFlags) != requiredFlags)
            return BaseError(ERROR_FAILED, "vertex format conflict with '%s'", name);
        // result is replaced only on success; on either error it keeps what it held.
        result.reset(MakeArray(static_cast<VERTEX_FORMAT>(format)));
        return ERROR_NONE;
    }
    return BaseError(ERROR_INVALID_ARGUMENT, "CreateVertexArray: '%s'", name);
}
