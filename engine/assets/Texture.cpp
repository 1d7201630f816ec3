/*
 * Implements the texture's picture storage, stage properties, scroll and scale time functions, and
 * its two animations. Scroll and scale fill a cached matrix that is rebuilt only when the world's
 * age or the functions change. A frame grid rebuilds its shift on every GetTextureMatrix call from
 * the animation value. A frame sequence lists textures loaded from numbered files, and
 * GetDeviceTexture advances through them by whole frames of world age. SetFrameSequence and
 * SetFrameGrid each call stopAnimation first, so the two animations never overlap.
 */
#include "assets/Texture.h"

#include "assets/ImageFile.h"
#include "core/Error.h"
#include "core/FileHandle.h"
#include "core/Log.h"
#include "core/WorldAge.h"
#include "script/ContentFile.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using Vek::Log;

namespace {

// A sequence not asked for its frame for this long past the frame's end was out of sight:
// it resumes where it stopped instead of catching up.
constexpr float kLongPauseSeconds = 1.0f;

// Rejects NaN, infinities, zero and negatives.
bool IsPositiveNumber(float value) { return std::isfinite(value) && value > 0.0f; }

// Only a regular file counts: probing a FIFO named like a frame must not block.
bool FileExists(const char* name) { return OpenRegularFileForReading(name) != nullptr; }

} // namespace

// The byte count is computed in size_t so that large sizes do not wrap in 32 bits; 1024 x 1024
// gives 4194304 zero bytes.
Texture::Texture(std::uint32_t pictureWidth, std::uint32_t pictureHeight)
    : pixels(static_cast<std::size_t>(pictureWidth) * pictureHeight * 4, 0), width(pictureWidth), height(pictureHeight)
{
}

void Texture::SetTextureProperty(std::uint32_t bits, bool on)
{
    if (on) propertyFlags |= bits;
    else propertyFlags &= ~bits;
    // Runs after the flags change so the renderer sees the new bits.
    ResourceManager::ApplyTextureStates(this);
}

float Texture::TimeFunction::At(float t) const { return a * std::sin(b * t) + c * t + d; }

// A plain number v sets only c, so the axis moves at v per second (At(t) = v·t). A vector supplies
// all four coefficients.
void Texture::TimeFunction::Set(const VALUE& value)
{
    switch (value.kind) {
    case VALUE_FLOAT: *this = {0.0f, 0.0f, value.floatValue, 0.0f}; break;
    case VALUE_INT: *this = {0.0f, 0.0f, static_cast<float>(value.intValue), 0.0f}; break;
    case VALUE_VECTOR: *this = {value.vector.x, value.vector.y, value.vector.z, value.vector.w}; break;
    default: break;
    }
}

void Texture::SetScroll(const VALUE& u, const VALUE& v)
{
    m_scrollU.Set(u);
    m_scrollV.Set(v);
    m_scrollEnabled = true;
    propertyFlags |= TEXTURE_TRANSFORM;
    // Clearing this forces a rebuild at the next GetTextureMatrix even when the age has not moved.
    m_matrixCurrent = false;
}

void Texture::SetScale(const VALUE& u, const VALUE& v)
{
    m_scaleU.Set(u);
    m_scaleV.Set(v);
    m_scaleEnabled = true;
    propertyFlags |= TEXTURE_TRANSFORM;
    m_matrixCurrent = false;
}

void Texture::stopAnimation()
{
    m_animationMode = ANIMATION_NONE;
    // The frames are cached textures that are not owned, so they are only forgotten, never
    // deleted.
    m_frames.clear();
    m_currentFrame = 0;
    m_gridSize = 0;
}

ERROR_CODE Texture::SetFrameSequence(float framesPerSecond)
{
    // The second test rejects rates so small that 1/rate overflows to infinity.
    if (!IsPositiveNumber(framesPerSecond) || !IsPositiveNumber(1.0f / framesPerSecond))
        return BaseError(ERROR_INVALID_ARGUMENT, "invalid frame rate %g for texture '%s'",
                         static_cast<double>(framesPerSecond), resourceName);
    const char* dot = std::strrchr(resourceName, '.');
    // Without a dot the whole name serves as both stem and extension. With one, sky.bmp gives stem
    // "sky", so the first probe is sky1.bmp.
    const char* extension = dot != nullptr ? dot + 1 : resourceName;
    // This check returns before stopAnimation runs, so the current animation is kept.
    if (std::strlen(extension) >= 4)
        return BaseError(ERROR_FAILED, "invalid file extension for texture '%s'", resourceName);
    const std::string stem = dot != nullptr ? std::string(resourceName, static_cast<std::size_t>(dot - resourceName)) : std::string(resourceName);

    stopAnimation();
    m_animationMode = ANIMATION_FRAME_SEQUENCE;
    m_frameDuration = 1.0f / framesPerSecond;
    m_frameClock = WorldAge::Seconds();
    // This texture is frame 0, so the ring always has at least one entry.
    m_frames.push_back(this);
    for (unsigned number = 1;; ++number) {
        const std::string name = stem + std::to_string(number) + "." + extension;
        // The probe stops at the first missing number or at a name too long for resourceName.
        if (name.size() >= sizeof resourceName || !FileExists(name.c_str())) break;
        Texture* frame = nullptr;
        // Frames load with this texture's scaling and mipmap settings. A load that yields this
        // texture itself ends the list instead of adding it twice.
        if (ResourceManager::LoadTexture(name.c_str(), &frame, static_cast<int>(loadedWithScaling),
                                         static_cast<int>(mipmaps)) != ERROR_NONE ||
            frame == this)
            break;
        m_frames.push_back(frame);
    }
    Log::Message(Vek::LOG_MEDIUM, "...loaded %d frames\n", static_cast<int>(m_frames.size()));
    return ERROR_NONE;
}

ERROR_CODE Texture::SetFrameGrid(int gridSize, float framesPerSecond)
{
    // The duration is computed before validation and then checked through period. For example,
    // grid 4 at 8 fps gives 16 x 0.125 = 2 seconds, and a product that overflows is refused.
    const float duration = 1.0f / framesPerSecond;
    const float period = static_cast<float>(gridSize) * static_cast<float>(gridSize) * duration;
    if (gridSize < 1 || !IsPositiveNumber(framesPerSecond) || !IsPositiveNumber(period))
        return BaseError(ERROR_INVALID_ARGUMENT, "invalid frame grid %d at %g frames per second for texture '%s'",
                         gridSize, static_cast<double>(framesPerSecond), resourceName);
    stopAnimation();
    m_animationMode = ANIMATION_FRAME_GRID;
    m_frameDuration = duration;
    m_gridSize = static_cast<std::uint32_t>(gridSize);
    propertyFlags |= TEXTURE_TRANSFORM;
    return ERROR_NONE;
}

bool Texture::HasTextureTransform() const
{
    return m_animationMode == ANIMATION_FRAME_GRID || m_scrollEnabled || m_scaleEnabled;
}

const MATRIX44& Texture::GetTextureMatrix()
{
    if (m_animationMode == ANIMATION_FRAME_GRID) {
        // Rebuilt on every call because the material may change the animation value at any time.
        buildGridMatrix();
        return m_textureMatrix;
    }
    const float now = WorldAge::Seconds();
    // Rebuilt whenever the age differs, also when a new world starts it again from 0.
    if (!m_matrixCurrent || now != m_matrixTime) buildFunctionMatrix(now);
    return m_textureMatrix;
}

void Texture::buildFunctionMatrix(float now)
{
    m_textureMatrix = MATRIX44_IDENTITY;
    if (m_scaleEnabled) {
        m_textureMatrix.m[0][0] = m_scaleU.At(now);
        m_textureMatrix.m[1][1] = m_scaleV.At(now);
    }
    if (m_scrollEnabled) {
        m_textureMatrix.m[2][0] = m_scrollU.At(now);
        // The V scroll is negated. The shifts sit in row 2, which carries the translation of (u,
        // v, 1).
        m_textureMatrix.m[2][1] = -m_scrollV.At(now);
    }
    m_textureMatrix.m[2][2] = 1.0f;
    m_matrixTime = now;
    m_matrixCurrent = true;
}

// Frame k of n x n counts along a row of cells first; the shift moves by whole cells, so the
// geometry's own coordinates span one cell.
void Texture::buildGridMatrix()
{
    m_textureMatrix = MATRIX44_IDENTITY;
    // Marks the function matrix stale so that, if the grid is later replaced, the scroll and scale
    // matrix is rebuilt rather than left as the grid shift.
    m_matrixCurrent = false;
    const float n = static_cast<float>(m_gridSize);
    const float cells = n * n;
    const float period = cells * m_frameDuration;
    const float t = m_animationValue;
    // A non-finite value leaves the identity matrix, which is frame 0.
    if (!std::isfinite(t)) return;
    // Truncation keeps the sign of t, so a negative t gives a negative phase and a negative frame.
    // Integer division and remainder then shift by negative cells.
    const float phase = t - std::trunc(t / period) * period;
    // Rounding can reach the cell count itself; a huge t leaves phase anywhere.
    const float frame = std::fmax(-(cells - 1.0f), std::fmin(std::trunc(phase / period * cells), cells - 1.0f));
    const auto k = static_cast<std::int64_t>(frame);
    const auto gridSize = static_cast<std::int64_t>(m_gridSize);
    // Trace with grid 4, period 2 and t = 0.9: frame trunc(7.2) = 7, u shift 1/4 = 0.25, v shift
    // -(3/4) = -0.75.
    m_textureMatrix.m[2][0] = static_cast<float>(k / gridSize) / n;
    m_textureMatrix.m[2][1] = -(static_cast<float>(k % gridSize) / n);
}

void Texture::advanceSequence(float now)
{
    const float elapsed = now - m_frameClock;
    // The negated test also catches a NaN elapsed time.
    if (!(elapsed >= 0.0f) || elapsed >= m_frameDuration + kLongPauseSeconds) {
        // The world's age went back (a new world) or the sequence was out of sight.
        m_frameClock = now;
        return;
    }
    // Exactly one frame's duration does not yet advance the sequence.
    if (elapsed <= m_frameDuration) return;
    // Whole frames only; the part of a frame left over carries on to the next.
    const float frames = std::floor(elapsed / m_frameDuration);
    // Taking the frame count modulo the ring length keeps the size_t conversion small. With
    // duration 0.1, elapsed 0.35 and 4 frames, 3 steps are taken and the clock is set 0.05 seconds
    // back from now.
    const auto steps = static_cast<std::size_t>(std::fmod(frames, static_cast<float>(m_frames.size())));
    m_currentFrame = (m_currentFrame + steps) % m_frames.size();
    m_frameClock = now - std::fmod(elapsed, m_frameDuration);
}

void* Texture::GetDeviceTexture()
{
    // The emptiness test also keeps the modulo in advanceSequence away from a zero-length ring.
    if (m_animationMode != ANIMATION_FRAME_SEQUENCE || m_frames.empty()) return deviceTexture;
    advanceSequence(WorldAge::Seconds());
    return m_frames[m_currentFrame]->deviceTexture;
}

ERROR_CODE ReadTextureFile(Texture& texture, ContentFile& file, int scale)
{
    // The file's own path is passed as the name, together with the caller's scale.
    return ImageFile::Load(texture, file, file.Path(), scale, 1);
}
