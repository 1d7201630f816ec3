// An entity steered by real key presses: the vek runner with --window on a private Xvfb,
// its keys played with XTest. The entity hosts the camera four units in front of the sample
// crate; holding the key bound to StrafeRight moves it to the right, so the crate, centred
// at first, ends up left of the middle of the window's last picture.

#include "RunnerSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <X11/keysym.h>

namespace {

constexpr unsigned kWidth = 160;
constexpr unsigned kHeight = 120;

constexpr const char* kScript = R"(Engine()
{
    CreateComponent(INPUT)
    {
        BindInputToScript(IK_Q, "Engine(){ exit(); }");
    }
    CreateComponent(WORLD);
    CreateComponent(CAMERA);
    CreateComponent(RENDERER, OPENGL)
    {
        SetClearColor(COLOR(0.0, 0.0, 1.0));
    }
    GetComponent(WORLD)
    {
        AllowObjectType(MeshObject);
        AllowObjectType(Entity);
        Environment()
        {
            ambient_light = COLOR(1.0, 1.0, 1.0, 1.0);
        }
        AddObject(MeshObject)
        {
            LoadMesh("crate.3ds");
        }
        AddObject(Entity)
        {
            name = "pilot";
            max_velocity = 3.0;
            SetPosition(VECTOR(0.0, 0.0, -4.0));
            BindInput(IK_D, "StrafeRight");
            AddUpdateFunction(VELOCITY_UPDATE);
        }
        Possess(Entity, "pilot");
    }
})";

class RunnerEntityTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        if (IsSkipped()) return;
        if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
        std::ofstream(directory / "pilot.vek") << kScript;
    }

    std::string Shot() const { return (directory / "shot.bmp").string(); }

    // Starts the runner on the script; it runs until Q quits it.
    void Start()
    {
        background.Start("--window " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                         " --fps 20 --until-exit --frames 3000 --screenshot " + Shot() +
                         " -C " VEK_CONTENT_DIR "/samples " + (directory / "pilot.vek").string());
    }

    static void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    void Tap(unsigned long keysym, int milliseconds)
    {
        display().FakeKey(keysym, true);
        Wait(milliseconds);
        display().FakeKey(keysym, false);
    }

    // The middle column of what is not the blue clear colour in the screenshot; -1 when
    // everything is clear.
    double ObjectCentre() const
    {
        const Screenshot shot = ReadScreenshot(Shot());
        if (shot.width != static_cast<int>(kWidth) || shot.height != static_cast<int>(kHeight)) return -1.0;
        int left = -1, right = -1;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const bool clear = shot.At(x, y, 2) >= 254 && shot.At(x, y, 1) <= 1 && shot.At(x, y, 0) <= 1;
                if (clear) continue;
                if (left < 0 || x < left) left = x;
                if (x > right) right = x;
            }
        }
        return left < 0 ? -1.0 : (left + right) / 2.0;
    }
};

struct Flight {
    const char* name;
    unsigned long key;  // held for a second; 0 for none
};

TEST_F(RunnerEntityTest, HoldingStrafeRightMovesTheEntitysView)
{
    for (const Flight& flight : {Flight{"no key", 0}, Flight{"StrafeRight", XK_d}}) {
        Start();
        const unsigned long window = FindRunnerWindow(display());
        ASSERT_NE(window, 0u) << flight.name;
        Wait(500);
        display().Focus(window);
        Wait(200);
        if (flight.key != 0) Tap(flight.key, 1000);
        Wait(200);
        Tap(XK_q, 50);
        background.Join();
        const std::string& output = background.Output();
        ASSERT_EQ(background.ExitCode(), 0) << output;
        const double centre = ObjectCentre();
        ASSERT_GE(centre, 0.0) << flight.name << ": the crate is out of sight\n" << output;
        // However few frames a loaded machine runs while the key is down, the first step
        // alone, 0.09 units, moves the crate's front face (three units away) more than four
        // pixels to the left.
        if (flight.key == 0) EXPECT_NEAR(centre, (kWidth - 1) / 2.0, 1.0) << flight.name;
        else EXPECT_LT(centre, (kWidth - 1) / 2.0 - 3.0) << flight.name << "\n" << output;
    }
}

} // namespace

namespace {

// The fly sample: the glider looks north over the valley, sky above and ground below.
TEST_F(RunnerEntityTest, TheFlySampleShowsTheValleyFromTheGlider)
{
    std::string output;
    ASSERT_EQ(RunVek("--window " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                         " --frames 3 --frame-time 0.02 --screenshot " + Shot() + " -C " VEK_CONTENT_DIR "/samples fly.vek",
                     output),
              0)
        << output;
    EXPECT_EQ(output.find("*** ERROR"), std::string::npos) << output;

    const Screenshot shot = ReadScreenshot(Shot());
    ASSERT_EQ(shot.width, static_cast<int>(kWidth));
    ASSERT_EQ(shot.height, static_cast<int>(kHeight));
    // The clear colour is (0.45, 0.55, 0.7).
    auto isSky = [&shot](int x, int y) {
        return std::abs(shot.At(x, y, 0) - 114) <= 1 && std::abs(shot.At(x, y, 1) - 140) <= 1 &&
               std::abs(shot.At(x, y, 2) - 178) <= 1;
    };
    EXPECT_TRUE(isSky(kWidth / 2, 0));
    EXPECT_FALSE(isSky(kWidth / 2, kHeight - 1));
}

} // namespace
