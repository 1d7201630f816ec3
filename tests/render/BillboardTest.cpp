// Billboards, coronas and lens flares through a recording renderer: the three placements,
// dimensions and texture scale, activation, flares on the line through the light and only
// for lights in front, finite vertices whatever the script says, and clean destruction.

#include "EffectsFixture.h"

#include "render/Billboard.h"
#include "render/Corona.h"
#include "render/Material.h"
#include "world/SceneNode.h"

namespace {

// Adds billboards and coronas through the fixture's script path and reads back the corners the
// draw code wrote.
class BillboardTest : public EffectsTest {
protected:
    Billboard* AddBillboard(const VECTOR3& position, const std::string& script = "")
    {
        // Place passes a null result through, so a failed Add gives null instead of a crash inside
        // Place.
        return Place(Add<Billboard>("Billboard", script), position);
    }
    Corona* AddCorona(const VECTOR3& position, const std::string& script = "")
    {
        return Place(Add<Corona>("Corona", script), position);
    }

    // Update(0) applies the new position before any check draws or reads vertices.
    template <typename TYPE>
    static TYPE* Place(TYPE* object, const VECTOR3& position)
    {
        if (object == nullptr) return nullptr;
        object->SetPosition(position);
        object->Update(0.0f);
        return object;
    }

    static VECTOR3 Vertex(const Billboard* billboard, std::uint32_t index)
    {
        return PositionOf(billboard->GetPrimitiveInfo(), index);
    }

    // The mean of the four corners; for a quad built symmetrically about its position, this is
    // that position.
    static VECTOR3 Centre(const Billboard* billboard)
    {
        VECTOR3 sum = VECTOR3_ZERO;
        for (std::uint32_t i = 0; i < 4; ++i) sum += Vertex(billboard, i);
        return sum * 0.25f;
    }

    // The screen centre of a flare's sprite.
    static VECTOR3 FlareCentre(const Lensflare* flare)
    {
        // Flares are in screen space, so only x and y of the transformed positions are averaged,
        // which gives pixels.
        VECTOR3 sum = VECTOR3_ZERO;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const float* p = flare->GetPrimitiveInfo()->vertexArray->GetTransformedPosition(i);
            sum += VECTOR3(p[0], p[1], 0.0f);
        }
        return sum * 0.25f;
    }

    // The number of items in the transparent bucket; tests compare it before and after one draw.
    int Transparent() const { return renderer->BucketSize(RENDERBUCKET_TRANSPARENT); }
};

} // namespace

TEST_F(BillboardTest, ActivationSetsDimensionsTextureAndAnUnlitMaterial)
{
    Billboard* billboard = AddBillboard({0.0f, 0.0f, 0.0f}, "SetDimensions(2.0, 1.0);");
    ASSERT_NE(billboard, nullptr);
    // A 2 x 1 billboard gets a bounding radius of 2, its width.
    EXPECT_EQ(billboard->GetSceneNode()->GetBoundingVolume().Radius(), 2.0f);
    EXPECT_EQ(billboard->GetMaterial()->renderFlags, RenderFlags::Z_READ | RenderFlags::Z_WRITE | RenderFlags::FOG);
    EXPECT_TRUE(billboard->HasFlag(VISIBLE));
    EXPECT_FALSE(billboard->HasFlag(COLLIDABLE));
    const VertexArray* vertices = billboard->GetPrimitiveInfo()->vertexArray;
    // These are the default texture coordinates per corner. SetUVScale(2, 2) then moves corner 0
    // from (1, 0) to (2, -1).
    const float expected[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(const_cast<VertexArray*>(vertices)->GetTexCoord(i, 0)[0], expected[i][0]);
        EXPECT_EQ(const_cast<VertexArray*>(vertices)->GetTexCoord(i, 0)[1], expected[i][1]);
    }
    Run(billboard, "SetUVScale(2.0, 2.0);");
    EXPECT_EQ(const_cast<VertexArray*>(vertices)->GetTexCoord(0, 0)[1], -1.0f);
    EXPECT_EQ(const_cast<VertexArray*>(vertices)->GetTexCoord(0, 0)[0], 2.0f);
    // Not two floats: an unknown command for the object.
    EXPECT_NE(Run(billboard, "SetDimensions(2, 1);"), ERROR_NONE);
    EXPECT_EQ(billboard->Width(), 2.0f);
}

TEST_F(BillboardTest, CameraFacingQuadsAreCentredOnThePositionAlongTheEyesAxes)
{
    Billboard* billboard = AddBillboard({1.0f, 2.0f, 3.0f}, "SetDimensions(2.0, 1.0);");
    billboard->Draw(renderer);
    // With the default camera, corner 0 is the position plus (-1, +0.5, 0) and corner 2 the
    // position plus (+1, -0.5, 0): half of 2 across and half of 1 up.
    ExpectNear(Vertex(billboard, 0), {0.0f, 2.5f, 3.0f});
    ExpectNear(Vertex(billboard, 2), {2.0f, 1.5f, 3.0f});
    EXPECT_EQ(Transparent(), 0);  // opaque material: the object's own bucket
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_OPAQUE), 1);

    // With the camera rotated, the edges follow the eye's x and y axes with lengths 2 and 1, and
    // the centre stays on the position.
    CameraAt({0.0f, 0.0f, -10.0f}, RotationAboutAxis(VECTOR3_Z_AXIS, 0.5f));
    billboard->Draw(renderer);
    const MATRIX44 eye = CameraComponent::Get()->GetEye();
    ExpectNear(Vertex(billboard, 1) - Vertex(billboard, 0), VECTOR3_X_AXIS.Rotated(eye) * 2.0f);
    ExpectNear(Vertex(billboard, 0) - Vertex(billboard, 3), VECTOR3_Y_AXIS.Rotated(eye) * 1.0f);
    ExpectNear(Centre(billboard), {1.0f, 2.0f, 3.0f});
}

TEST_F(BillboardTest, AxialQuadsStandOnThePositionAndFaceTheCameraAboutTheAxis)
{
    CameraAt({0.0f, 0.0f, -10.0f});
    Billboard* billboard = AddBillboard({0.0f, 0.0f, 0.0f}, "axial = TRUE; SetDimensions(0.5, 4.0);");
    // Axial: the width 0.5 extends on each side, making the band 1 wide, and the height 4 rises
    // from the position.
    billboard->Draw(renderer);
    // A band 1 wide from the position up 4 units, across the line of sight.
    ExpectNear(Vertex(billboard, 0), {-0.5f, 0.0f, 0.0f});
    ExpectNear(Vertex(billboard, 1), {-0.5f, 4.0f, 0.0f});
    ExpectNear(Vertex(billboard, 2), {0.5f, 4.0f, 0.0f});
    ExpectNear(Vertex(billboard, 3), {0.5f, 0.0f, 0.0f});

    // Seen straight along the axis it keeps its last shape.
    Billboard* above = AddBillboard({0.0f, -20.0f, -10.0f}, "axial = TRUE; SetDimensions(0.5, 4.0);");
    above->Draw(renderer);
    ExpectNear(Vertex(above, 0), VECTOR3_ZERO, 0.0f);
    EXPECT_TRUE(AllFinite(above->GetPrimitiveInfo(), 4));
}

struct Aligned {
    VECTOR3 position;
};

// A sun at the zenith, at the origin, on the axes and behind the origin: the quad is centred
// on the position every time (the signs kept) and faces the origin.
const Aligned kAligned[] = {
    {{-10.0f, 0.0f, 10.0f}}, {{10.0f, 0.0f, 10.0f}}, {{0.0f, 10.0f, 0.0f}}, {{0.0f, -10.0f, 0.0f}},
    {{0.0f, 0.0f, 0.0f}},    {{0.0f, 0.0f, -5.0f}},  {{3.0f, 4.0f, -12.0f}}, {{-6.0f, -2.0f, -3.0f}},
    {{0.0f, 10.0f, 10.0f}},  {{7.0f, 0.0f, 0.0f}},
};

TEST_F(BillboardTest, WorldAlignedQuadsAreCentredOnTheirPositionAndFaceTheOrigin)
{
    // For each position, the quad must be centred on it, have edges of 2 and 1, and have both
    // edges perpendicular to the position vector, so that it faces the origin. At the origin
    // itself the dot products are zero whatever the edges are.
    for (const Aligned& aligned : kAligned) {
        const VECTOR3 p = aligned.position;
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        Billboard* billboard = AddBillboard(p, "world_align = TRUE; SetDimensions(2.0, 1.0);");
        billboard->Draw(renderer);
        ASSERT_TRUE(AllFinite(billboard->GetPrimitiveInfo(), 4));
        ExpectNear(Centre(billboard), p);
        const VECTOR3 across = Vertex(billboard, 1) - Vertex(billboard, 0);
        const VECTOR3 down = Vertex(billboard, 1) - Vertex(billboard, 2);
        EXPECT_NEAR(across.Length(), 2.0f, 1e-4f);
        EXPECT_NEAR(down.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(across, p), 0.0f, 1e-3f);
        EXPECT_NEAR(Dot(down, p), 0.0f, 1e-3f);
        // Each quad is removed before the next pass, so every case is drawn alone.
        billboard->RemoveFromWorld(1);
    }
    // Where the plain construction was right: a position in front on the z axis.
    VECTOR3 corners[4];
    // On the +z axis at 10, corner 0 is (-1, 0.5, 10) and corner 2 is (1, -0.5, 10): half the 2 x
    // 1 size each way.
    WorldAlignedCorners({0.0f, 0.0f, 10.0f}, 2.0f, 1.0f, corners);
    ExpectNear(corners[0], {-1.0f, 0.5f, 10.0f});
    ExpectNear(corners[2], {1.0f, -0.5f, 10.0f});
}

TEST_F(BillboardTest, ScriptValuesBeyondTheFloatsDrawNothingThatIsNotFinite)
{
    // Each setting pushes a size, an axis or a position past the float range. The vertices must
    // stay finite whether or not the quad is drawn.
    const char* kSettings[] = {"SetDimensions(1.0e39, 1.0);", "SetDimensions(1.0, -1.0e39);",
                               "world_align = TRUE; SetDimensions(1.0e39, 1.0);",
                               "axial = TRUE; axis = VECTOR(0, 1.0e39, 0);", "SetPosition(VECTOR(1.0e39, 0, 0));"};
    CameraAt({0.0f, 0.0f, -10.0f});
    const int before = renderer->BucketSize(RENDERBUCKET_OPAQUE);
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        Billboard* billboard = AddBillboard({1.0f, 1.0f, 1.0f}, settings);
        billboard->Update(0.0f);
        billboard->Draw(renderer);
        EXPECT_TRUE(AllFinite(billboard->GetPrimitiveInfo(), 4));
        billboard->RemoveFromWorld(1);
    }
    // The quads that went beyond the floats were not submitted; the others kept finite shapes.
    EXPECT_EQ(renderer->BucketSize(RENDERBUCKET_OPAQUE), before + 2);
}

TEST_F(BillboardTest, CoronasBlendWithoutDepthAndStartWithoutFlares)
{
    // Two AddFlare blocks in the script make two flares. The corona and its flares use alpha
    // blending alone, with no depth flags.
    Corona* corona = AddCorona({0.0f, 0.0f, 50.0f}, "AddFlare() { size = 0.1; } AddFlare() { offset = 0.5; }");
    EXPECT_EQ(corona->FlareCount(), 2);
    EXPECT_EQ(corona->GetMaterial()->renderFlags, RenderFlags::ALPHABLEND);
    EXPECT_EQ(corona->Flare(0)->GetMaterial()->renderFlags, RenderFlags::ALPHABLEND);
    // Removed and added again, the same object comes back with its flares cleared.
    corona->RemoveFromWorld(1);
    Corona* again = AddCorona({0.0f, 0.0f, 50.0f});
    ASSERT_EQ(again, corona);
    EXPECT_EQ(again->FlareCount(), 0);
}

struct FlareCase {
    float offset;
    VECTOR3 screen;  // the sprite's centre in pixels of the 640 x 480 window
};

TEST_F(BillboardTest, FlaresLieOnTheScreenLineFromTheCentreThroughTheLight)
{
    CameraAt({0.0f, 0.0f, 0.0f});
    Corona* corona = AddCorona({30.0f, 20.0f, 100.0f}, "AddFlare() { offset = 1.0; size = 0.05; } "
                                                       "AddFlare() { offset = 0.0; } AddFlare() { offset = -1.0; } "
                                                       "AddFlare() { offset = 0.5; }");
    // The light's projection must lie to the right of and above the centre (320, 240), so the
    // flare line has a direction to check.
    VECTOR4 light;
    renderer->GetScreenCoordinates({30.0f, 20.0f, 100.0f}, light);
    const VECTOR3 centre(320.0f, 240.0f, 0.0f);
    const VECTOR3 image(light.x, light.y, 0.0f);
    ASSERT_GT(light.x, 330.0f);
    ASSERT_LT(light.y, 230.0f);
    const int before = Transparent();
    corona->Draw(renderer);
    EXPECT_EQ(Transparent(), before + 5);  // the corona and its four flares
    const float offsets[4] = {1.0f, 0.0f, -1.0f, 0.5f};
    // Offset 1 puts a flare on the light, 0 at the centre, 0.5 halfway, and -1 mirrored through
    // the centre at centre - (image - centre).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(offsets[i]);
        ExpectNear(FlareCentre(corona->Flare(i)), centre + (image - centre) * offsets[i], 1e-2f);
    }
    // Half the edge is window width x size x 0.5: 640 x 0.05 x 0.5 = 16 pixels.
    const float* corner = corona->Flare(0)->GetPrimitiveInfo()->vertexArray->GetTransformedPosition(0);
    EXPECT_NEAR(corner[0], image.x + 16.0f, 1e-2f);
    EXPECT_NEAR(corner[1], image.y - 16.0f, 1e-2f);
    // The fourth component of the transformed corner is 1.
    EXPECT_EQ(corner[3], 1.0f);
}

TEST_F(BillboardTest, LightsBesideBehindOrBeyondTheFarPlaneShowNoFlares)
{
    CameraAt({0.0f, 0.0f, 0.0f});
    // The lights sit behind the camera, level with it at z 0, at the camera itself, just behind
    // it, and past the far plane. Each draws only its corona, and the flares it skips must still
    // hold finite vertices.
    const VECTOR3 kPlaces[] = {{0.0f, 0.0f, -50.0f}, {30.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, -0.001f},
                               {0.0f, 0.0f, 5000.0f}};
    for (const VECTOR3& place : kPlaces) {
        SCOPED_TRACE(std::to_string(place.x) + " " + std::to_string(place.z));
        Corona* corona = AddCorona(place, "AddFlare() { } AddFlare() { offset = -1.0; }");
        const int before = Transparent();
        corona->Draw(renderer);
        EXPECT_EQ(Transparent(), before + 1);  // the corona itself only
        for (int i = 0; i < corona->FlareCount(); ++i)
            EXPECT_TRUE(AllFinite(corona->Flare(i)->GetPrimitiveInfo(), 4));
        corona->RemoveFromWorld(1);
    }
    // Without a camera there is nothing to lay flares along.
    engine->RemoveComponent(CAMERA);
    Corona* corona = AddCorona({0.0f, 0.0f, 50.0f}, "AddFlare() { }");
    const int before = Transparent();
    corona->Draw(renderer);
    EXPECT_EQ(Transparent(), before + 1);
}

TEST_F(BillboardTest, DestroyedBillboardsAndFlaresLeaveNoPrimitiveInfoBehind)
{
    // Activation with two flares adds three to the count, one for the corona and one for each
    // flare. Deleting the corona must bring the count back to where it started.
    const int before = PrimitiveInfosRebuilt();
    Object* corona = Corona::Create();
    // Activated with null arguments, outside any world, so deleting it directly is its only
    // cleanup.
    corona->Activate(nullptr, nullptr, nullptr);
    Run(corona, "AddFlare() { } AddFlare() { }");
    EXPECT_EQ(PrimitiveInfosRebuilt(), before + 3);
    delete corona;
    EXPECT_EQ(PrimitiveInfosRebuilt(), before);
}
