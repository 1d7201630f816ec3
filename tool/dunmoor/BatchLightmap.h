#pragma once

#include <string>

// The headless lightmap command: dunmoor --lightmap HEIGHTMAP [--environment SCRIPT]
// [--blur N] [--output FILE]. It loads the engine library as the form does, but opens no
// window and creates no GUI object: it makes a WORLD, runs the environment script (the
// bundled default one when none is given), fills host variables 0 to 2 as step 3 does and
// runs "GenerateLightmap.vek". Progress goes to standard error (a bar on a terminal, one
// line of tens otherwise), unless quiet; the output path goes to standard output.
// With --preview FILE it then renders the lit terrain, still without a display: the engine
// gets a window in memory, "PreviewTerrain.vek" makes the "DIRECT3D" renderer and the
// object camera, "AddTerrainWithLightmap.vek" the terrain with the lightmap as its layer 1,
// and after one frame the renderer's SaveFrame writes the picture to FILE (a 24-bit BMP),
// whose path follows the lightmap's on standard output.
struct BatchLightmapRequest {
    std::string heightmap;
    std::string environment;  // empty: the bundled default
    std::string output;       // empty: beside the heightmap, as the form names it
    std::string preview;      // empty: no preview picture
    int blurLevel = 5;        // the form's initial blur level; 0 to 20
    std::string engineLibrary;
    std::string contentDirectory;
    bool quiet = false;       // no progress; failures are still reported
};

// The bundled environment used when the request names none, relative to the content
// directory.
extern const char BATCH_DEFAULT_ENVIRONMENT[];

// The size of the preview picture.
constexpr int BATCH_PREVIEW_WIDTH = 640;
constexpr int BATCH_PREVIEW_HEIGHT = 480;

// Runs the request; returns the process exit status (0 on success). Every failure prints
// one line "dunmoor: ..." naming the file concerned to standard error.
int RunBatchLightmap(const BatchLightmapRequest& request);
