/*
 * Checks vertex format creation by name, zeroed allocation, accessors that ignore fields a format
 * lacks, the written-count limit, PrimitiveInfo's drawability check and the render bucket's sort.
 * CreateVertexArray fills its unique_ptr only on success, and Allocate sizes the array. Data()
 * exposes the raw bytes so tests can see which bytes a setter touched.
 */
#include "RendererFixture.h"

#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"

namespace {

TEST(VertexArray, FormatsByExactNameWithTheirCapabilities)
{
    struct Case {
        const char* name;
        std::uint32_t required;
        ERROR_CODE result;
        std::uint32_t flags;
    };
    // Names match exactly, so lower case and the empty name are invalid arguments. A required mask
    // the format lacks fails with no array: VERTEX3DC's 0x19 has no 0x02 bit. The last column is
    // each format's full mask.
    for (const Case& c : {Case{"VERTEX3D1", 0x01, ERROR_NONE, 0x15}, Case{"VERTEX3D2", 0x01, ERROR_NONE, 0x25},
                          Case{"VERTEX3DC", 0x01, ERROR_NONE, 0x19}, Case{"VERTEX2D1", 0x12, ERROR_NONE, 0x1A},
                          Case{"VERTEX3DC", 0x02, ERROR_FAILED, 0}, Case{"vertex3d1", 0x00, ERROR_INVALID_ARGUMENT, 0},
                          Case{"", 0x00, ERROR_INVALID_ARGUMENT, 0}}) {
        std::unique_ptr<VertexArray> array;
        EXPECT_EQ(CreateVertexArray(array, c.name, c.required), c.result) << c.name;
        EXPECT_EQ(array != nullptr, c.result == ERROR_NONE) << c.name;
        if (array != nullptr) {
            EXPECT_EQ(array->GetFormatFlags(), c.flags);
            // The size of each vertex must match its format's descriptor.
            EXPECT_EQ(array->VertexSize(), GetVertexFormatDescriptor(array->GetFormatId()).vertexSize);
        }
    }
}

TEST(VertexArray, AllocatedVerticesAreZeroAndMissingFieldsIgnoreWrites)
{
    std::unique_ptr<VertexArray> coloured, screen, twoSets, oneSet;
    CreateVertexArray(coloured, "VERTEX3DC", 0);
    CreateVertexArray(screen, "VERTEX2D1", 0);
    CreateVertexArray(twoSets, "VERTEX3D2", 0);
    CreateVertexArray(oneSet, "VERTEX3D1", 0);
    for (VertexArray* array : {coloured.get(), screen.get(), twoSets.get(), oneSet.get()}) {
        // Allocate(2) must zero every byte of both vertices.
        array->Allocate(2);
        for (std::uint32_t i = 0; i < 2 * array->VertexSize(); ++i) ASSERT_EQ(array->Data()[i], 0);
    }
    // A write to a field the format lacks is dropped, and that field's getter returns null.
    // VERTEX3DC has no normal, VERTEX2D1 no untransformed position and VERTEX3D1 no second texture
    // set.
    coloured->SetNormal(0, VECTOR3(1.0f));
    screen->SetPosition(0, VECTOR3(1.0f));
    oneSet->SetTexCoord(0, 1, 5.0f, 6.0f);
    EXPECT_EQ(coloured->GetNormal(0), nullptr);
    EXPECT_EQ(screen->GetPosition(0), nullptr);
    EXPECT_EQ(oneSet->GetTexCoord(0, 0)[0], 0.0f);  // set 1 ignored, set 0 untouched
    twoSets->SetTexCoord(1, 1, 5.0f, 6.0f);
    EXPECT_EQ(twoSets->GetTexCoord(1, 1)[1], 6.0f);
    EXPECT_EQ(twoSets->GetTexCoord(1, 0)[0], 0.0f);
    EXPECT_EQ(oneSet->GetPosition(2), nullptr);  // past the end
}

TEST(VertexArray, TheWrittenCountStaysWithinTheAllocationAndRestartsWithIt)
{
    std::unique_ptr<VertexArray> vertices;
    ASSERT_EQ(CreateVertexArray(vertices, "VERTEX3DC", VertexFlags::POSITION), ERROR_NONE);
    vertices->Allocate(8);
    EXPECT_EQ(vertices->WrittenCount(), 0u);
    // The count is clamped to the allocation, so 9 of 8 becomes 8. Allocating again resets it to
    // 0.
    vertices->SetWrittenCount(4);
    EXPECT_EQ(vertices->WrittenCount(), 4u);
    vertices->SetWrittenCount(9);
    EXPECT_EQ(vertices->WrittenCount(), 8u);
    vertices->Allocate(2);
    EXPECT_EQ(vertices->WrittenCount(), 0u);
}

TEST(VertexArray, SettersWriteEveryComponentOfTheirVertexOnly)
{
    std::unique_ptr<VertexArray> lit, screen;
    CreateVertexArray(lit, "VERTEX3D2", 0);
    CreateVertexArray(screen, "VERTEX2D1", 0);
    lit->Allocate(2);
    screen->Allocate(2);
    // Only vertex 1 is written, in every component. The loop below confirms that every byte of
    // vertex 0 is still zero, which catches a setter writing at the wrong offset.
    lit->SetPosition(1, VECTOR3(1.0f, 2.0f, 3.0f));
    lit->SetNormal(1, VECTOR3(4.0f, 5.0f, 6.0f));
    lit->SetTexCoord(1, 1, 7.0f, 8.0f);
    screen->SetTransformedPosition(1, VECTOR4(9.0f, 10.0f, 11.0f, 12.0f));
    screen->SetColor(1, 0xFF102030u);

    const float* position = lit->GetPosition(1);
    const float* normal = lit->GetNormal(1);
    const float* texCoord = lit->GetTexCoord(1, 1);
    const float* transformed = screen->GetTransformedPosition(1);
    EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(std::vector<float>(normal, normal + 3), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(std::vector<float>(texCoord, texCoord + 2), (std::vector<float>{7.0f, 8.0f}));
    EXPECT_EQ(std::vector<float>(transformed, transformed + 4), (std::vector<float>{9.0f, 10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(*screen->GetColor(1), 0xFF102030u);
    for (VertexArray* array : {lit.get(), screen.get()}) {
        for (std::uint32_t i = 0; i < array->VertexSize(); ++i) ASSERT_EQ(array->Data()[i], 0) << "vertex 0 touched";
    }
}

TEST(PrimitiveInfo, DrawsOnlyInsideItsIndicesAndVertices)
{
    std::unique_ptr<VertexArray> array;
    CreateVertexArray(array, "VERTEX3D1", 0);
    array->Allocate(4);
    // Six indices over four vertices, enough for two triangles, a strip of four or three lines.
    std::uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    PrimitiveInfo info;
    info.vertexArray = array.get();
    info.indices = indices;
    info.indexCount = 6;
    struct Case {
        PRIMITIVE_TYPE type;
        std::uint32_t first, count;
        int drawable;
    };
    // A case is drawable only if firstIndex plus the indices its primitives need fits in
    // indexCount. Two listed triangles need 6, a strip of 4 needs 4 + 2 = 6 and 3 lines need 6, so
    // starting one index later overruns the six. A first index of 0xFFFFFFFF is refused, so the
    // sum may not wrap round.
    for (const Case& c : {Case{PRIMITIVE_TRIANGLELIST, 0, 2, 1}, Case{PRIMITIVE_TRIANGLELIST, 1, 2, 0},
                          Case{PRIMITIVE_TRIANGLESTRIP, 0, 4, 1}, Case{PRIMITIVE_TRIANGLESTRIP, 1, 4, 0},
                          Case{PRIMITIVE_LINELIST, 0, 3, 1}, Case{PRIMITIVE_LINELIST, 4, 2, 0},
                          Case{PRIMITIVE_TRIANGLELIST, 0xFFFFFFFFu, 1, 0}}) {
        info.primitiveType = c.type;
        info.firstIndex = c.first;
        info.primitiveCount = c.count;
        EXPECT_EQ(IsDrawable(&info), c.drawable) << c.type << " " << c.first << " " << c.count;
    }
    info.primitiveType = PRIMITIVE_TRIANGLELIST;
    info.firstIndex = 0;
    info.primitiveCount = 2;
    // Indices are also checked against the vertex count: index 4 names a fifth vertex, but only
    // four are allocated.
    indices[5] = 4;
    EXPECT_EQ(IsDrawable(&info), 0);
}

} // namespace

#include "render/RenderBucket.h"

#include <cmath>
#include <limits>

namespace {

// Collects the keys in draw order after the second of two fill rounds, with the bucket cleared
// between them.
std::vector<float> DrawOrder(BUCKET_ORDER order, const std::vector<float>& keys)
{
    RenderBucket bucket;
    bucket.order = order;
    for (int round = 0; round < 2; ++round) {  // recycled entries sort as new ones
        bucket.Clear();
        for (float key : keys) bucket.Add(key);
    }
    std::vector<float> drawn;
    bucket.ForEachInDrawOrder([&](const BucketEntry& entry) { drawn.push_back(entry.sortKey); });
    return drawn;
}

TEST(RenderBucket, SortsByKeyKeepingSubmissionOrderForTies)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Ascending gives -inf, -3, -0, 0, 2, 1e38, inf, NaN. Descending gives inf, 1e38, 2, -0, 0,
    // -3, -inf, NaN: NaN comes last both ways, and tied zeros keep submission order. Append keeps
    // the keys as given.
    const std::vector<float> keys = {2.0f, -0.0f, nan, -3.0f, inf, 0.0f, 1e38f, -inf};
    const std::vector<float> ascending = DrawOrder(BUCKET_ASCENDING, keys);
    const std::vector<float> descending = DrawOrder(BUCKET_DESCENDING, keys);
    const std::vector<float> append = DrawOrder(BUCKET_APPEND, keys);
    ASSERT_EQ(ascending.size(), keys.size());
    EXPECT_EQ(ascending[0], -inf);
    EXPECT_EQ(ascending[1], -3.0f);
    EXPECT_TRUE(std::signbit(ascending[2]));  // -0 and 0 tie: submission order
    EXPECT_FALSE(std::signbit(ascending[3]));
    EXPECT_EQ(ascending[6], inf);
    EXPECT_TRUE(std::isnan(ascending[7]));
    EXPECT_EQ(descending[0], inf);
    EXPECT_EQ(descending[1], 1e38f);
    EXPECT_TRUE(std::signbit(descending[3]));
    EXPECT_EQ(descending[6], -inf);
    EXPECT_TRUE(std::isnan(descending[7]));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(append[i] == keys[i] || (std::isnan(append[i]) && std::isnan(keys[i])));
}

} // namespace
