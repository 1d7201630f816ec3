#pragma once

#include <cstddef>

// The longest resource name. Longer names are refused when a file is opened for reading,
// never cut: a cut name would never be found in its cache again.
constexpr std::size_t kMaxResourceNameLength = 255;

// The leading fields of every cached resource (scripts, meshes, textures, sounds).
struct ResourceHeader {
    char resourceName[kMaxResourceNameLength + 1] = {};  // the path the file was opened under
    int dirty = 0;                // set by MakeResourceDirty; only textures act on it
};
