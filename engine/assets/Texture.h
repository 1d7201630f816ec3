#pragma once

#include "core/ErrorCode.h"
#include "core/Matrix44.h"
#include "script/ResourceHeader.h"

#include <cstdint>
#include <vector>

class ContentFile;
struct VALUE;

// One axis of a scroll or scale: a*sin(b*t) + c*t + d at world time t in seconds.
struct TimeFunction {
    int kind = 0;  // 1 once set
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    float At(float t) const;
};

// A picture of width x height pixels, four bytes each, row 0 first, that is also the
// texture resource materials bind. The renderer backend keeps its own device copy.
class Texture : public ResourceHeader {
public:
    static constexpr std::uint32_t CLAMPUV = 0x01;
    static constexpr std::uint32_t FILTERS = 0x02;
    static constexpr std::uint32_t TEXTURE_TRANSFORM = 0x04;
    static constexpr std::uint32_t SPHEREMAP = 0x08;
    static constexpr std::uint32_t ANIMATION_NONE = 0;
    static constexpr std::uint32_t ANIMATION_GRID = 1;
    static constexpr std::uint32_t ANIMATION_SEQUENCE = 2;

    // Stores the flag; without mipmaps the texture is neither clamped nor filtered.
    void SetMipmaps(std::uint32_t flag)
    {
        mipmaps = flag;
        if (flag == 0) propertyFlags &= ~(CLAMPUV | FILTERS);
    }

    // Sets or clears a property bit, then has the renderer (if any) re-apply the texture's
    // states.
    void SetTextureProperty(std::uint32_t bit, int on);
    // Each value becomes its axis's function: a number v gives v*t, a vector (a, b, c, d)
    // gives a*sin(b*t) + c*t + d; another kind leaves the axis as it was.
    void SetScroll(const VALUE& u, const VALUE& v);
    void SetScale(const VALUE& u, const VALUE& v);
    // The picture holds n x n frames shown at framesPerSecond.
    void SetFrameGrid(std::uint32_t n, int framesPerSecond);
    // Plays name1.ext, name2.ext, ... after the texture itself at framesPerSecond.
    ERROR_CODE SetFrameSequence(int framesPerSecond);
    bool HasTextureTransform() const;
    // For a frame grid at the animation value, otherwise scroll and scale at world time.
    const MATRIX44& GetTextureMatrix();
    void SetAnimationValue(float value) { animationValue = value; }
    float GetAnimationValue() const { return animationValue; }

    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t propertyFlags = FILTERS;
    void* deviceTexture = nullptr;
    std::uint32_t mipmaps = 1;
    std::uint32_t colorOp = 2;  // MOD
    std::uint32_t alphaOp = 1;  // SELECT
    std::uint32_t scrollEnabled = 0;
    std::uint32_t scaleEnabled = 0;
    TimeFunction scrollU, scrollV, scaleU, scaleV;
    MATRIX44 textureMatrix{1.0f};
    float matrixTime = -1.0f;
    std::uint32_t animationMode = ANIMATION_NONE;
    Texture* currentFrame = nullptr;  // frames of a sequence: cached textures, not owned
    Texture* nextFrame = nullptr;
    float frameDuration = 0.0f;
    float frameClock = 0.0f;
    std::uint32_t gridSize = 0;
    float animationValue = 0.0f;
};

// Reads the picture file open in file into texture, reduced by the texture scaling settings
// when scale is set.
ERROR_CODE ReadTextureFile(Texture& texture, ContentFile& file, int scale);
