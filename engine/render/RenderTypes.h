#pragma once

#include <cstdint>

// The enumerations shared by the renderer, its backends, materials and lights.

enum TRANSFORM_TYPE : int {
    TRANSFORM_WORLD = 0,
    TRANSFORM_VIEW = 1,
    TRANSFORM_PROJECTION = 2,
};
constexpr int TRANSFORM_COUNT = 3;

// Render flag bits of a material and of the renderer's state cache.
namespace RenderFlags {
enum : std::uint32_t {
    LIGHTING = 0x01,
    Z_READ = 0x02,
    Z_WRITE = 0x04,
    FOG = 0x08,
    SPECULAR = 0x10,
    ALPHABLEND = 0x20,
    STENCIL = 0x40,
    REVERSE_CULL = 0x80,  // cull clockwise instead of counter-clockwise faces
};
} // namespace RenderFlags

namespace BlendModes {
enum BLEND_MODE : int {
    ONE = 0,
    ZERO = 1,
    SRCCOLOR = 2,
    SRCALPHA = 3,
    INVSRCCOLOR = 4,
    INVSRCALPHA = 5,
    INVDESTCOLOR = 6,
};
} // namespace BlendModes
using BLEND_MODE = BlendModes::BLEND_MODE;

// Texture property bits; they belong to the texture and are sent per stage.
namespace TextureProperties {
enum : std::uint32_t {
    CLAMPUV = 0x01,
    FILTERS = 0x02,
    TEXTURE_TRANSFORM = 0x04,
    SPHEREMAP = 0x08,
};
} // namespace TextureProperties

namespace TextureOps {
enum TEXTURE_OP : int {
    DISABLE = 0,
    SELECT = 1,  // texture alone
    MOD = 2,     // texture x incoming
    ADD = 3,     // texture + incoming
};
} // namespace TextureOps
using TEXTURE_OP = TextureOps::TEXTURE_OP;

enum STENCIL_MODE : int {
    STENCIL_NONE = 0,
    STENCIL_INCREMENT = 1,
    STENCIL_DECREMENT = 2,
    STENCIL_TEST = 3,
};

// The render buckets, drawn in this order at the end of a frame. IMMEDIATE draws at once.
enum RENDERBUCKET_TYPE : int {
    RENDERBUCKET_IMMEDIATE = -1,
    RENDERBUCKET_BACKGROUND = 0,   // descending keys
    RENDERBUCKET_OPAQUE = 1,       // ascending keys
    RENDERBUCKET_TERRAIN = 2,      // ascending keys
    RENDERBUCKET_TRANSPARENT = 3,  // descending keys
    RENDERBUCKET_SHADOW = 4,       // submission order
    RENDERBUCKET_INTERFACE = 5,    // submission order
    RENDERBUCKET_OVERLAY = 6,      // descending keys
};
constexpr int RENDERBUCKET_COUNT = 7;

// The statistics counters; the visible-object and visible-light counts come from the world.
enum RENDER_STATISTIC : int {
    STAT_PRIMITIVES = 0,
    STAT_DRAW_CALLS = 1,
    STAT_TEXTURE_CHANGES = 2,
    STAT_MATERIAL_CHANGES = 3,
    STAT_RENDERSTATE_CHANGES = 4,
    STAT_TEXTURESTATE_CHANGES = 5,
    STAT_BUFFER_CHANGES = 6,
    STAT_SHADER_CHANGES = 7,
    STAT_VISIBLE_OBJECTS = 8,
    STAT_VISIBLE_LIGHTS = 9,
};
constexpr int RENDER_STATISTIC_COUNT = 10;

constexpr int TEXTURE_STAGE_COUNT = 2;
constexpr int LIGHT_SLOT_COUNT = 4;
