// Projectiles flying through a real world: their impacts on spheres, boxes and terrain, the
// events and host variables they leave, and the frames in which their flight must not break.

#include "WorldFixture.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>
#include "terrain/TerrainObject.h"
#include "world/Box.h"
#include "world/Projectile.h"
#include "world/SceneNode.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

// What the event scripts leave on the projectile that raised them.
constexpr float kImpactMark = 1.0f;
constexpr float kTerrainImpactMark = 2.0f;
constexpr float kFrame = 0.5f;

// A host object type that reacts to damage: it records the hit and may remove the object
// it was told to (the projectile, or the projectile's creator).
class Armour : public Probe {
public:
    static Object* Create() { return new Armour(); }
    ObjectTypeInfo* GetTypeInfo() override { return &s_type; }
    void TakeDamage(float amount, Object* source) override
    {
        damage = amount;
        damageSource = source;
        if (victim != nullptr) victim->RemoveFromWorld(1);
    }

    float damage = -1.0f;
    Object* damageSource = nullptr;
    static inline ObjectTypeInfo s_type{"", &Armour::Create, nullptr, 0, 0};
};

// The rotation whose third row, the forward axis of an object, is forward.
MATRIX44 Facing(const VECTOR3& forward, const VECTOR3& up)
{
    const VECTOR3 right = Cross(up, forward);
    MATRIX44 m(1.0f);
    const VECTOR3 rows[3] = {right, up, forward};
    for (int row = 0; row < 3; ++row) {
        m.m[row][0] = rows[row].x;
        m.m[row][1] = rows[row].y;
        m.m[row][2] = rows[row].z;
    }
    return m;
}

void ExpectVector(const VECTOR3& actual, const VECTOR3& expected, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A world that allows projectiles, probes, armour and terrain, its content directory a
// scratch directory holding the two impact scripts.
class ProjectileTest : public WorldTest {
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered) ObjectTypeRegistry::Register("Armour", &Armour::s_type);
        registered = true;
        WorldTest::SetUp();
        directory = std::filesystem::temp_directory_path() /
                    ("vek_projectile_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        std::ofstream(directory / "impact.vek") << "This() { render_distance = 1.0; }";
        std::ofstream(directory / "terrain_impact.vek") << "This() { render_distance = 2.0; }";
        engine->SetContentDirectory(directory.c_str());
        ASSERT_EQ(OnWorld("AllowObjectType(Projectile); AllowObjectType(Probe); AllowObjectType(Armour);"
                          "AllowObjectType(TerrainObject);"),
                  ERROR_NONE);
        engine->SetVariableVector3(0, kUntouched);
        Journal().clear();
    }

    void TearDown() override
    {
        WorldTest::TearDown();
        ResourceManager::PopContentDirectory();
        ResourceManager::Cleanup();
        std::filesystem::remove_all(directory);
    }

    // Runs each command of text on target.
    static void Run(BaseClass* target, const std::string& text)
    {
        const std::string wrapped = "This(){" + text + "}";
        CommandTree script;
        ASSERT_EQ(script.Parse(wrapped.c_str(), static_cast<int>(wrapped.size())), ERROR_NONE) << text;
        for (Container<CommandTree>* node = script.Children()->First(); node != nullptr; node = node->next)
            EXPECT_EQ(target->ExecuteCommandTree(&node->item), ERROR_NONE) << text;
    }

    // A projectile below parent (or the root) at its local position, with both impact events.
    Projectile* Fire(Object* parent, const VECTOR3& position, const std::string& settings)
    {
        const int type = world->Repository().GetObjectTypeFromName("Projectile");
        auto* projectile = static_cast<Projectile*>(world->AddObject(type, parent));
        if (projectile == nullptr) return nullptr;
        projectile->SetPosition(position);
        Run(projectile, settings + " OnEvent(IMPACT, \"impact.vek\"); OnEvent(TERRAIN_IMPACT, \"terrain_impact.vek\");");
        return projectile;
    }

    Armour* AddArmour(const VECTOR3& position, float radius)
    {
        auto* armour = static_cast<Armour*>(world->AddObject(world->Repository().GetObjectTypeFromName("Armour"), nullptr));
        armour->SetFlag(COLLIDABLE, 1);
        armour->GetSceneNode()->SetVisBoundingType(BOUNDING_SPHERE);
        armour->GetSceneNode()->SetRadius(radius);
        armour->SetPosition(position);
        return armour;
    }

    // Flat ground of height 100 over x and z from 0 to 100.
    void AddFlatTerrain()
    {
        Texture picture(64, 64);
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = 100;
        ASSERT_EQ(ImageFile::WriteBMP(picture, (directory / "flat.bmp").c_str()), ERROR_NONE);
        Object* terrain = world->AddObject(world->Repository().GetObjectTypeFromName("TerrainObject"), nullptr);
        ASSERT_NE(terrain, nullptr);
        Run(terrain, "max_height = 255.0; GenerateFromHeightmap(\"flat.bmp\");");
        ASSERT_EQ(Errors(), Lines{});
    }

    static VECTOR3 Position(Object* object) { return object->GetSceneNode()->GetWorldPosition(); }
    VECTOR3 HostVector(int index) { return engine->GetVariable(index)->vector.XYZ(); }
    static bool Impacted(const Object* projectile) { return projectile->RenderDistance() > 0.0f; }

    static constexpr VECTOR3 kUntouched{-7.0f, -7.0f, -7.0f};
    std::filesystem::path directory;
};

// --- Impacts from a moving shooter -----------------------------------------------------------

enum class Target { SPHERE, BOX, TERRAIN };

struct ImpactCase {
    const char* name;
    Target target;
    VECTOR3 forward;  // the shooter's facing
    VECTOR3 up;
    VECTOR3 start;    // the shooter's position before the first frame; it moves +1.5 z a frame
    VECTOR3 point;    // where the projectile hits
    VECTOR3 reflected;
    float mark;       // which event ran
    float tolerance;
};

void PrintTo(const ImpactCase& c, std::ostream* out) { *out << c.name; }

class ProjectileImpact : public ProjectileTest, public testing::WithParamInterface<ImpactCase> {
public:
    void AddSphere(const VECTOR3& centre, float radius)
    {
        Probe* sphere = AddProbe("sphere");
        sphere->SetFlag(COLLIDABLE, 1);
        sphere->GetSceneNode()->SetVisBoundingType(BOUNDING_SPHERE);
        sphere->GetSceneNode()->SetRadius(radius);
        sphere->SetPosition(centre);
    }

    void AddBox(const VECTOR3& centre, float halfSize)
    {
        Probe* box = AddProbe("box");
        box->SetFlag(COLLIDABLE, 1);
        box->GetSceneNode()->SetVisBoundingType(BOUNDING_BOX);
        box->GetSceneNode()->SetLocalBOX(MakeBox(VECTOR3(-halfSize), VECTOR3(halfSize)));
        box->SetPosition(centre);
    }

    void AddTarget(Target target)
    {
        switch (target) {
        case Target::SPHERE: AddSphere({20.0f, 0.0f, 1.5f}, 3.5f); break;
        case Target::BOX: AddBox({20.0f, 0.0f, 1.5f}, 2.0f); break;
        case Target::TERRAIN: AddFlatTerrain(); break;
        }
    }
};

// The shooter fires from its muzzle one unit ahead and then keeps moving sideways: the
// projectile flies on from where it left, along the shooter's facing at that moment, 5 units
// a frame, and reports exactly where it struck.
TEST_P(ProjectileImpact, HitsWhereItsWorldSpaceFlightMeetsTheTarget)
{
    const ImpactCase& c = GetParam();
    AddTarget(c.target);
    Probe* shooter = AddProbe("shooter");
    shooter->SetTransform(Facing(c.forward, c.up));
    shooter->SetPosition(c.start);
    Projectile* projectile = Fire(shooter, VECTOR3_Z_AXIS, "speed = 10.0; impact_damage = 3.0;");
    ASSERT_NE(projectile, nullptr);

    VECTOR3 shooterAt = c.start;
    VECTOR3 expected = c.start + c.forward + VECTOR3(0.0f, 0.0f, 1.5f);
    for (int frame = 0; frame < 10 && !Impacted(projectile); ++frame) {
        shooterAt += VECTOR3(0.0f, 0.0f, 1.5f);
        shooter->SetPosition(shooterAt);
        world->Update(kFrame);
        // The shooter is left alone again, standing for nothing but itself.
        EXPECT_EQ(shooter->GetSceneNode()->Kind(), NODE_OBJECT);
        if (!Impacted(projectile)) {
            expected += c.forward * 5.0f;
            ExpectVector(Position(projectile), expected, 1e-4f);
        }
    }
    ASSERT_TRUE(Impacted(projectile)) << "no impact; at " << Position(projectile).x << ", " << Position(projectile).y
                                      << ", " << Position(projectile).z;
    EXPECT_EQ(projectile->RenderDistance(), c.mark);
    ExpectVector(HostVector(0), c.point, c.tolerance);
    ExpectVector(Position(projectile), HostVector(0));
    ExpectVector(HostVector(1), c.reflected);
    EXPECT_EQ(Errors(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ProjectileImpact,
    testing::Values(
        // Facing +x from the origin: launched at (1, 0, 1.5), it meets the near side of a
        // sphere of radius 3.5 or a box of half size 2 centred at (20, 0, 1.5).
        ImpactCase{"Sphere", Target::SPHERE, VECTOR3_X_AXIS, VECTOR3_Y_AXIS, VECTOR3_ZERO, {16.5f, 0.0f, 1.5f},
                   {-1.0f, 0.0f, 0.0f}, kImpactMark, 0.0f},
        ImpactCase{"Box", Target::BOX, VECTOR3_X_AXIS, VECTOR3_Y_AXIS, VECTOR3_ZERO, {18.0f, 0.0f, 1.5f},
                   {-1.0f, 0.0f, 0.0f}, kImpactMark, 0.0f},
        // Facing straight down from 23 units above the ground of height 100.
        ImpactCase{"Terrain", Target::TERRAIN, {0.0f, -1.0f, 0.0f}, VECTOR3_Z_AXIS, {50.0f, 123.0f, 50.0f},
                   {50.0f, 100.0f, 51.5f}, VECTOR3_Y_AXIS, kTerrainImpactMark, 1e-4f}),
    [](const testing::TestParamInfo<ImpactCase>& each) { return std::string(each.param.name); });

// --- Flight -----------------------------------------------------------------------------------

// A look made of collidable children (a mesh answers every line that meets its volume) is
// part of the projectile and never stops it.
TEST_F(ProjectileTest, ItsOwnCollidableLookDoesNotStopIt)
{
    Projectile* projectile = Fire(nullptr, VECTOR3_ZERO, "speed = 10.0;");
    ASSERT_NE(projectile, nullptr);
    Probe* look = AddProbe("look", projectile);
    ASSERT_NE(look, nullptr);
    look->SetFlag(COLLIDABLE, 1);
    look->GetSceneNode()->SetVisBoundingType(BOUNDING_SPHERE);
    look->GetSceneNode()->SetRadius(1.0f);

    for (int frame = 0; frame < 3; ++frame) world->Update(kFrame);
    EXPECT_FALSE(Impacted(projectile));
    ExpectVector(Position(projectile), {0.0f, 0.0f, 15.0f});
    ExpectVector(Position(look), {0.0f, 0.0f, 15.0f});
    EXPECT_EQ(HostVector(0).x, kUntouched.x);
}

// A step that would end at an infinite or undefined place is skipped: the projectile stays.
TEST_F(ProjectileTest, ANonFiniteStepLeavesItWhereItWas)
{
    AddArmour({0.0f, 0.0f, 20.0f}, 2.0f);
    for (const char* speed : {"1.0e39", "-1.0e39"}) {
        Projectile* projectile = Fire(nullptr, {1.0f, 2.0f, 3.0f}, std::string("speed = ") + speed + ";");
        ASSERT_NE(projectile, nullptr);
        world->Update(kFrame);
        world->Update(kFrame);
        ExpectVector(Position(projectile), {1.0f, 2.0f, 3.0f});
        EXPECT_FALSE(Impacted(projectile)) << speed;
        projectile->RemoveFromWorld(1);
    }
}

// --- Damage -------------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    bool removeProjectile;  // else the armour removes the projectile's creator
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class ProjectileDamage : public ProjectileTest, public testing::WithParamInterface<DamageCase> {};

// The armour's damage handler takes the projectile, or its shooter, out of the world: the
// impact goes no further than the projectile's own removal allows.
TEST_P(ProjectileDamage, TheImpactStopsWhenTheDamageRemovedTheProjectile)
{
    const DamageCase& c = GetParam();
    Armour* armour = AddArmour({0.0f, 0.0f, 10.0f}, 2.0f);
    Probe* shooter = AddProbe("shooter");
    Projectile* projectile = Fire(shooter, VECTOR3_ZERO, "speed = 10.0; impact_damage = 4.5;");
    ASSERT_NE(projectile, nullptr);
    armour->victim = c.removeProjectile ? static_cast<Object*>(projectile) : shooter;

    for (int frame = 0; frame < 2; ++frame) world->Update(kFrame);
    EXPECT_EQ(armour->damage, 4.5f);
    EXPECT_EQ(armour->damageSource, shooter);
    if (c.removeProjectile) {
        EXPECT_EQ(projectile->PoolEntry(), nullptr);
        EXPECT_EQ(projectile->GetSceneNode(), nullptr);
        ExpectVector(HostVector(0), kUntouched);
    } else {
        ASSERT_NE(projectile->GetSceneNode(), nullptr);
        EXPECT_EQ(projectile->RenderDistance(), kImpactMark);
        ExpectVector(Position(projectile), {0.0f, 0.0f, 8.0f});
        ExpectVector(HostVector(0), {0.0f, 0.0f, 8.0f});
    }
    world->Update(kFrame);
    EXPECT_EQ(Errors(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Removals, ProjectileDamage,
                         testing::Values(DamageCase{"Projectile", true}, DamageCase{"Creator", false}),
                         [](const testing::TestParamInfo<DamageCase>& each) { return std::string(each.param.name); });

// --- Life cycle -------------------------------------------------------------------------------

TEST_F(ProjectileTest, ACloneCarriesTheFlightSettingsAndAReusedProjectileStartsAtRest)
{
    Projectile* source = Fire(nullptr, VECTOR3_ZERO, "speed = 4; mass = 2.5; ignore_creator = 1.5; impact_damage = 7;");
    ASSERT_NE(source, nullptr);
    auto* clone = static_cast<Projectile*>(world->Clone(source));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Speed(), 4.0f);
    EXPECT_EQ(clone->Mass(), 2.5f);
    EXPECT_EQ(clone->IgnoreCreator(), 1.5f);
    EXPECT_EQ(clone->ImpactDamage(), 7.0f);

    source->RemoveFromWorld(1);
    Projectile* reused = Fire(nullptr, VECTOR3_ZERO, "");
    ASSERT_EQ(reused, source);
    EXPECT_EQ(reused->Speed(), 0.0f);
    EXPECT_EQ(reused->Mass(), 0.0f);
    EXPECT_EQ(reused->IgnoreCreator(), 0.0f);
    EXPECT_EQ(reused->ImpactDamage(), 0.0f);
    ExpectVector(reused->Direction(), VECTOR3_Z_AXIS);
}

// While the countdown runs the creator is passed through; the frame it ends in still is.
TEST_F(ProjectileTest, TheCreatorIsPassedThroughWhileTheCountdownRuns)
{
    Armour* shooter = AddArmour({0.0f, 0.0f, 0.0f}, 2.0f);
    Projectile* projectile = Fire(shooter, VECTOR3_ZERO, "speed = 1.0; ignore_creator = 1.0;");
    ASSERT_NE(projectile, nullptr);
    world->Update(kFrame);
    world->Update(kFrame);
    EXPECT_FALSE(Impacted(projectile));
    EXPECT_EQ(projectile->IgnoreCreator(), 0.0f);
    world->Update(kFrame);
    EXPECT_TRUE(Impacted(projectile));
    EXPECT_EQ(shooter->damageSource, shooter);
}

} // namespace
