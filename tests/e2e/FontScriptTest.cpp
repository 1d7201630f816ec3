// CreateFont and the TEXTRENDERER component through a real script run by the real `vek`
// runner, with the recording renderer of test builds (no display needed).

#include "OutputText.h"
#include "ProgramRun.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kRunner = VEK_RUNNER_PATH;
const std::string kLibrary = VEK_RECORDING_LIBRARY_PATH;

TEST(FontScripts, CreateFontWritesAPairThatTheOverlayDrawsWith)
{
    ScratchDirectory scratch("font_script");
    const std::string script = scratch / "fonts.vek";
    std::ofstream(script) << "Engine()\n{\n"
                             "    SetLogLevel(LOG_MEDIUM)\n"
                             "    CreateFont(\"DejaVu Sans\", 12, TRUE, \"" + scratch.Path().string() + "\")\n"
                             "    CreateFont(\"DejaVu Sans\", 0, FALSE, \"" + scratch.Path().string() + "/zero\")\n"
                             "    CreateComponent(RENDERER, RECORDING) { fps = TRUE; }\n"
                             "    CreateComponent(TEXTRENDERER) { LoadFont(\"" + scratch.Path().string() +
                                 "/DejaVu Sans\") }\n"
                             "}\n";
    const ProgramResult run = RunProgram({kRunner, "--library", kLibrary, "--frames", "1", "--frame-time", "0.1", script});
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    // Fontconfig's caches stay reachable when the engine is unloaded.
    EXPECT_FALSE(Contains(run.errors, "LeakSanitizer")) << run.errors;
    const std::string& log = run.output;
    EXPECT_TRUE(Contains(log, "Creating font 'DejaVu Sans'...\n\tsaving bitmap '" + (scratch / "DejaVu Sans.bmp") +
                                  "'...\n\tsaving font info '" + (scratch / "DejaVu Sans.fnt") + "'...\n"))
        << log;
    EXPECT_TRUE(Contains(log, "*** ERROR:  could not create font 'DejaVu Sans'\n")) << log;
    EXPECT_EQ(std::filesystem::file_size(scratch / "DejaVu Sans.fnt"), 1548u);
    EXPECT_FALSE(std::filesystem::exists(scratch / "zero"));
    EXPECT_TRUE(Contains(log, "Loading font '" + (scratch / "DejaVu Sans") + "'...\n")) << log;
    // "0.0 FPS" twice, shadow and grey: twelve glyphs of two triangles in one draw.
    EXPECT_TRUE(Contains(log, "backend: drawDynamicPrimitives(24 from 0, pass 0)\n")) << log;
}

} // namespace
