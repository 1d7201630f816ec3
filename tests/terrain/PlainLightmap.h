/*
 * Computes the reference lightmap that the fast generator must match byte for byte. For each pixel
 * it starts from the base colour and, for each usable light, takes a normal averaged from the four
 * neighbours. It then marches a ray one Lt step at a time from the pixel's height toward the
 * light. It adds the light's colour, scaled by the intensity, only when the normal faces the light
 * and the ray escapes. Height is byte 0 of each four-byte pixel, and the map's y axis is the ray's
 * z.
 */
#pragma once

// The lightmap in its plain form: per pixel and light a normal from the four neighbours and
// a ray that steps one Lt at a time. It is the reference the fast generator must match bit
// for bit; the tests and the benchmark share it. Written for clarity, not speed.

#include "terrain/LightmapGenerator.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace plain {

inline int HeightAt(const std::uint8_t* pixels, std::uint32_t width, int x, int y)
{
    return pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
}

inline VECTOR3 Normalized(VECTOR3 v)
{
    v.Normalize();
    return v;
}

// Blocked when the cell's height is at least trunc(rayHeight) + 1.
inline bool BlocksRay(int cellHeight, float rayHeight)
{
    // No cell exceeds 255, so nothing can block a ray this high; the early return for -1 and below
    // also keeps the int conversion in range. For example, a ray at 40.7 truncates to 40 and is
    // blocked by cells of 41 or more.
    if (rayHeight >= 256.0f) return false;
    if (rayHeight <= -1.0f) return true;
    return cellHeight >= static_cast<int>(rayHeight) + 1;
}

inline bool RayReachesLight(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int x, int y,
                            const VECTOR3& lt, int maximumHeight)
{
    VECTOR3 position(static_cast<float>(x), static_cast<float>(HeightAt(pixels, width, x, y)), static_cast<float>(y));
    for (long long k = 1;; ++k) {
        const VECTOR3 next = position + lt;
        // Once rounding absorbs the step and the position stops changing, the ray can never move
        // on, so it counts as lit rather than looping.
        if (k > 2 && next.x == position.x && next.y == position.y && next.z == position.z) return true;
        position = next;
        // The bounds are open, so reaching column or row 0 counts as leaving the map.
        if (!(position.x > 0.0f && position.x < static_cast<float>(width) && position.z > 0.0f &&
              position.z < static_cast<float>(height)))
            return true;
        // The first step's cell is never tested.
        if (k >= 2 && BlocksRay(HeightAt(pixels, width, static_cast<int>(position.x), static_cast<int>(position.z)),
                                position.y))
            return false;
        // A rising ray at or above the map's highest byte truncates to at least that byte, so
        // BlocksRay can no longer fail.
        if (lt.y > 0.0f && position.y >= static_cast<float>(maximumHeight)) return true;
    }
}

inline std::uint8_t ColourByte(float component)
{
    // Both NaN and non-positive values give 0. The product truncates, so 0.5 gives 127.
    if (!(component > 0.0f)) return 0;
    if (component > 1.0f) component = 1.0f;
    return static_cast<std::uint8_t>(component * 255.0f);
}

inline bool UsableDirection(const VECTOR3& d)
{
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f);
}

inline std::vector<std::uint8_t> Lightmap(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                          const LightmapLighting& lighting, std::vector<float>* progress = nullptr)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4, 0);
    int maximumHeight = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        maximumHeight = std::max<int>(maximumHeight, pixels[i * 4]);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            VECTOR4 q = lighting.base;
            for (const LightmapLight& light : lighting.lights) {
                if (!UsableDirection(light.direction)) continue;
                const VECTOR3 d = light.direction;
                // The z component keeps its sign because image rows run along +z.
                const VECTOR3 lt(-d.x, -d.y, d.z);
                float intensity = 1.0f;
                // Border pixels skip the normal and take full intensity.
                if (x != 0 && x != w - 1 && y != 0 && y != h - 1) {
                    const auto point = [&](int px, int py) {
                        return VECTOR3(static_cast<float>(px), static_cast<float>(HeightAt(pixels, width, px, py)),
                                       static_cast<float>(py));
                    };
                    const VECTOR3 p0 = point(x, y);
                    const VECTOR3 up = point(x, y - 1);
                    const VECTOR3 right = point(x + 1, y);
                    const VECTOR3 down = point(x, y + 1);
                    const VECTOR3 left = point(x - 1, y);
                    VECTOR3 sum = Normalized(Cross(right - p0, up - p0));
                    sum = sum + Normalized(Cross(down - p0, right - p0));
                    sum = sum + Normalized(Cross(left - p0, down - p0));
                    sum = sum + Normalized(Cross(up - p0, left - p0));
                    const VECTOR3 normal = Normalized(sum);
                    // Lt is not normalised, so the dot product can exceed 1; hence the clamp
                    // below. On flat ground with a light from (0, 6, 8), the normal is (0, 1, 0)
                    // and Lt is (0, 0.6, -0.8), giving 0.6. With ambient 0.2 the sum is 0.8, so
                    // the byte is 204.
                    intensity = Dot(normal, lt);
                    // A surface facing away from the light gets no ray at all.
                    if (intensity < 0.0f) continue;
                    if (intensity > 1.0f) intensity = 1.0f;
                }
                if (!RayReachesLight(pixels, width, height, x, y, lt, maximumHeight)) continue;
                q.x += light.color.x * intensity;
                q.y += light.color.y * intensity;
                q.z += light.color.z * intensity;
                q.w += light.color.w * intensity;
            }
            std::uint8_t* pixel = &out[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
            pixel[0] = ColourByte(q.x);
            pixel[1] = ColourByte(q.y);
            pixel[2] = ColourByte(q.z);
            pixel[3] = ColourByte(q.w);
        }
        // The report comes after each row as y / height, so it starts at 0 and never reaches 1.
        if (progress != nullptr) progress->push_back(static_cast<float>(y) / static_cast<float>(height));
    }
    return out;
}

} // namespace plain
