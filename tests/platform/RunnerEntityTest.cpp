// An entity steered by real key presses: the vek runner with --window on a private Xvfb,
// its keys played with XTest. The entity hosts the camera four units in front of the sample
// crate; holding the key bound to StrafeRight moves it to the right, so the crate, centred
// at first, ends up left of the middle of the window's last picture.

#include "XTestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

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

class RunnerEntityTest : public XDisplayTest {
protected:
    void SetUp() override
    {
        XDisplayTest::SetUp();
        if (IsSkipped()) return;
        if (!display().HasXTest()) GTEST_SKIP() << "no XTest";
        directory = std::filesystem::temp_directory_path() / ("vek_entity_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        std::ofstream(directory / "pilot.vek") << kScript;
    }
    void TearDown() override
    {
        if (runner.joinable()) runner.join();
        std::filesystem::remove_all(directory);
    }

    std::string Shot() const { return (directory / "shot.bmp").string(); }

    // Starts the runner on the script; it runs until Q quits it.
    void Start()
    {
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(VEK_RUNNER_PATH) + " --window " +
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --fps 20 --until-exit" +
                                    " --frames 3000 --screenshot " + Shot() + " -C " VEK_CONTENT_DIR "/samples " +
                                    (directory / "pilot.vek").string() + " 2>&1";
        runner = std::thread([this, command] {
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) return;
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
            const int status = pclose(pipe);
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
    }

    // The runner's window, once mapped.
    unsigned long FindRunnerWindow()
    {
        Display* host = display().Host();
        for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end; Wait(20)) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(host, DefaultRootWindow(host), &root, &parent, &children, &count);
            unsigned long found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                if (XFetchName(host, children[i], &name) != 0 && name != nullptr) {
                    if (std::string(name) == "vek") found = children[i];
                    XFree(name);
                }
            }
            if (children != nullptr) XFree(children);
            if (found != 0) return found;
        }
        return 0;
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
        std::ifstream file(Shot(), std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() != 54u + kWidth * 3 * kHeight) return -1.0;
        int left = -1, right = -1;
        for (unsigned y = 0; y < kHeight; ++y) {
            for (unsigned x = 0; x < kWidth; ++x) {
                const std::size_t at = 54 + (y * kWidth + x) * 3;  // rows of 480 bytes need no padding
                const bool clear = bytes[at] >= 254 && bytes[at + 1] <= 1 && bytes[at + 2] <= 1;
                if (clear) continue;
                if (left < 0 || static_cast<int>(x) < left) left = static_cast<int>(x);
                if (static_cast<int>(x) > right) right = static_cast<int>(x);
            }
        }
        return left < 0 ? -1.0 : (left + right) / 2.0;
    }

    std::filesystem::path directory;
    std::thread runner;
    std::string output;
    int exitCode = -1;
};

struct Flight {
    const char* name;
    unsigned long key;  // held for a second; 0 for none
};

TEST_F(RunnerEntityTest, HoldingStrafeRightMovesTheEntitysView)
{
    for (const Flight& flight : {Flight{"no key", 0}, Flight{"StrafeRight", XK_d}}) {
        output.clear();
        Start();
        const unsigned long window = FindRunnerWindow();
        ASSERT_NE(window, 0u) << flight.name;
        Wait(500);
        display().Focus(window);
        Wait(200);
        if (flight.key != 0) Tap(flight.key, 1000);
        Wait(200);
        Tap(XK_q, 50);
        runner.join();
        ASSERT_EQ(exitCode, 0) << output;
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
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(VEK_RUNNER_PATH) + " --window " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --frames 3 --frame-time 0.02" +
                                " --screenshot " + Shot() + " -C " VEK_CONTENT_DIR "/samples fly.vek 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output.find("*** ERROR"), std::string::npos) << output;

    std::ifstream file(Shot(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + kWidth * 3 * kHeight);
    // Rows are stored bottom-up, blue first; the clear colour is (0.45, 0.55, 0.7).
    auto isSky = [&bytes](unsigned x, unsigned rowFromBottom) {
        const std::size_t at = 54 + (rowFromBottom * kWidth + x) * 3;
        return std::abs(bytes[at] - 178) <= 1 && std::abs(bytes[at + 1] - 140) <= 1 && std::abs(bytes[at + 2] - 114) <= 1;
    };
    EXPECT_TRUE(isSky(kWidth / 2, kHeight - 1));
    EXPECT_FALSE(isSky(kWidth / 2, 0));
}

} // namespace
