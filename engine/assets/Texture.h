#pragma once

#include <vek/ErrorCode.h>
#include "core/Matrix44.h"
#include "script/ResourceHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ContentFile;
struct VALUE;

// A picture of width x height pixels, four bytes each, rows one after another (the layout
// ImageFile describes), that is also the texture resource materials bind. Besides the
// picture it holds its texture stage settings, the time functions that scroll and scale its
// coordinates, and its animation: a frame grid inside the picture, or a ring of frame
// textures played in a loop.
//
// Loaded textures live in the resource manager's cache; a frame sequence lists cached
// textures without owning them, each animated texture its own list, so that one frame
// texture may be animated itself without changing another's sequence. Textures made with the size constructor (lightmaps,
// font pictures) are owned by their maker. Scrolling, scaling and frame sequences follow
// the world's age (WorldAge); frame grids follow the animation value that the drawing
// material sets.
class Texture : public ResourceHeader {
public:
    // Texture property bits.
    static constexpr std::uint32_t CLAMPUV = 0x01;
    static constexpr std::uint32_t FILTERS = 0x02;
    static constexpr std::uint32_t TEXTURE_TRANSFORM = 0x04;
    static constexpr std::uint32_t SPHEREMAP = 0x08;

    enum ANIMATION_MODE : std::uint32_t {
        ANIMATION_NONE = 0,
        ANIMATION_FRAME_GRID = 1,
        ANIMATION_FRAME_SEQUENCE = 2,
    };

    Texture() = default;
    // A picture of width x height zero pixels.
    Texture(std::uint32_t width, std::uint32_t height);

    // Stores the flag; without mipmaps the texture is neither clamped nor filtered.
    void SetMipmaps(std::uint32_t flag)
    {
        mipmaps = flag;
        if (flag == 0) propertyFlags &= ~(CLAMPUV | FILTERS);
    }
    ERROR_CODE Blur(int level);  // binomial blur of that order in place; 0 or less: none; above 31: ERROR_INVALID_ARGUMENT
    // Sets or clears property bits, then lets the active renderer apply them.
    void SetTextureProperty(std::uint32_t bits, bool on);

    // Each value becomes its axis's time function a·sin(b·t) + c·t + d: a float or integer v
    // gives (0, 0, v, 0), a vector gives its four components, any other kind leaves the axis
    // as it was. Both set TEXTURE_TRANSFORM and take effect at the next GetTextureMatrix,
    // even while the world's age stands still.
    void SetScroll(const VALUE& u, const VALUE& v);
    void SetScale(const VALUE& u, const VALUE& v);

    // Plays this texture and the files named after it with 1, 2, 3, ... before the
    // extension (sky.bmp, sky1.bmp, sky2.bmp, ...) in a loop at framesPerSecond, starting now.
    // Error 5 for a rate that is not a positive number; error 1 for an extension of four or
    // more characters. Either leaves the texture without animation.
    ERROR_CODE SetFrameSequence(float framesPerSecond);
    // Shows the picture as gridSize x gridSize frames at framesPerSecond. Error 5 unless
    // both are positive and give a finite period.
    ERROR_CODE SetFrameGrid(int gridSize, float framesPerSecond);
    ANIMATION_MODE AnimationMode() const { return m_animationMode; }
    // The textures of a frame sequence, this one included; 0 without one.
    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(m_frames.size()); }

    // Whether the renderer must load GetTextureMatrix into the texture's stage.
    bool HasTextureTransform() const;
    // With a frame grid: the shift to the frame at the animation value. Otherwise the scale
    // and scroll functions at the world's age; re-evaluated only when that age changes or
    // the functions do.
    const MATRIX44& GetTextureMatrix();
    // The device copy to bind: for a frame sequence, that of the current frame after the
    // sequence has caught up with the world's age; otherwise this texture's own.
    void* GetDeviceTexture();
    // The frame a sequence currently shows (this texture when it has none).
    const Texture* CurrentFrame() const { return m_frames.empty() ? this : m_frames[m_currentFrame]; }

    void SetAnimationValue(float value) { m_animationValue = value; }
    float GetAnimationValue() const { return m_animationValue; }

    std::vector<std::uint8_t> pixels;  // width x height x 4 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t propertyFlags = FILTERS;
    std::uint32_t colorOperation = 2;  // MOD
    std::uint32_t alphaOperation = 1;  // SELECT
    // The renderer backend's copy, made and released by the renderer; null when none.
    void* deviceTexture = nullptr;
    // Set by ImageFile when read with scaling allowed; frames of a sequence load the same.
    std::uint32_t loadedWithScaling = 0;
    std::uint32_t mipmaps = 1;

private:
    // a·sin(b·t) + c·t + d; all zero until set.
    struct TimeFunction {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 0.0f;
        float At(float t) const;
        void Set(const VALUE& value);
    };

    void advanceSequence(float now);
    void buildGridMatrix();
    void buildFunctionMatrix(float now);
    void stopAnimation();

    TimeFunction m_scrollU, m_scrollV, m_scaleU, m_scaleV;
    bool m_scrollEnabled = false;
    bool m_scaleEnabled = false;
    MATRIX44 m_textureMatrix{1.0f};
    float m_matrixTime = -1.0f;
    bool m_matrixCurrent = false;  // m_textureMatrix holds the functions at m_matrixTime

    ANIMATION_MODE m_animationMode = ANIMATION_NONE;
    std::vector<Texture*> m_frames;   // of a frame sequence, this one first; not owned
    std::size_t m_currentFrame = 0;  // index into m_frames
    float m_frameDuration = 0.0f;  // seconds
    float m_frameClock = 0.0f;     // world age at which the current frame began
    std::uint32_t m_gridSize = 0;
    float m_animationValue = 0.0f;
};

// The resource manager's texture reader: ImageFile::Load of the open file under its path,
// with the device copy made when a renderer is active.
ERROR_CODE ReadTextureFile(Texture& texture, ContentFile& file, int scale);
