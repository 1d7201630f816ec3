#pragma once

// The leading fields of every cached resource (scripts, meshes, textures, sounds).
struct ResourceHeader {
    char resourceName[256] = {};  // the path the file was opened under
    int dirty = 0;                // set by MakeResourceDirty; only textures act on it
};
