// The texture's stage settings, scroll and scale functions and animations.

#include "assets/Texture.h"

#include "core/Error.h"
#include "core/Log.h"
#include "core/VekEngine.h"
#include "core/WorldAge.h"
#include "render/Renderer.h"
#include "script/ResourceManager.h"
#include "script/Value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A number v becomes v*t, a vector (a, b, c, d) a*sin(b*t) + c*t + d; other kinds leave f.
void ReadTimeFunction(const VALUE& value, TimeFunction& f)
{
    // Integers are widened to float so both number kinds give the same function.
    if (value.kind == VALUE_FLOAT || value.kind == VALUE_INT) {
        const float v = value.kind == VALUE_FLOAT ? value.floatValue : static_cast<float>(value.intValue);
        f = TimeFunction{1, 0.0f, 0.0f, v, 0.0f};
    } else if (value.kind == VALUE_VECTOR) {
        f = TimeFunction{1, value.vector.x, value.vector.y, value.vector.z, value.vector.w};
    }
}

// Opens the file in binary read mode and closes it again; the result is true exactly when fopen
// succeeds.
bool CanOpen(const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

} // namespace

float TimeFunction::At(float t) const { return a * std::sin(b * t) + c * t + d; }

// Any nonzero value sets the bits. Without a renderer component the flags are only stored.
void Texture::SetTextureProperty(std::uint32_t bit, int on)
{
    if (on != 0) propertyFlags |= bit;
    else propertyFlags &= ~bit;
    auto* renderer = static_cast<Renderer*>(VekEngine::GetComponent(RENDERER));
    if (renderer != nullptr) renderer->ApplyTextureStates(this);
}

void Texture::SetScroll(const VALUE& u, const VALUE& v)
{
    // Does not reset matrixTime, so the new functions appear once the world's age passes the last
    // built time.
    ReadTimeFunction(u, scrollU);
    ReadTimeFunction(v, scrollV);
    scrollEnabled = 1;
    propertyFlags |= TEXTURE_TRANSFORM;
}

void Texture::SetScale(const VALUE& u, const VALUE& v)
{
    ReadTimeFunction(u, scaleU);
    ReadTimeFunction(v, scaleV);
    scaleEnabled = 1;
    propertyFlags |= TEXTURE_TRANSFORM;
}

// Stores the values without checking them; GetTextureMatrix falls back to identity when gridSize
// is 0 or the period is not positive.
void Texture::SetFrameGrid(std::uint32_t n, int framesPerSecond)
{
    animationMode = ANIMATION_GRID;
    frameDuration = 1.0f / static_cast<float>(framesPerSecond);
    gridSize = n;
    propertyFlags |= TEXTURE_TRANSFORM;
}

ERROR_CODE Texture::SetFrameSequence(int framesPerSecond)
{
    const std::string name = resourceName;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    // Without a dot the whole name is used as the extension as well as the stem.
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    if (extension.size() >= 4) return BaseError(ERROR_FAILED, "invalid file extension for texture '%s'", resourceName);
    animationMode = ANIMATION_SEQUENCE;
    frameDuration = 1.0f / static_cast<float>(framesPerSecond);
    // The frame clock starts at 0, not at the current age.
    frameClock = 0.0f;
    currentFrame = this;
    Texture* last = this;
    int frames = 1;
    for (int n = 1;; ++n) {
        const std::string frameName = stem + std::to_string(n) + "." + extension;
        if (!CanOpen(frameName)) break;
        Texture* frame = nullptr;
        // Frames load with scaling 0 and this texture's mipmap setting.
        if (ResourceManager::LoadTexture(frameName.c_str(), &frame, 0, static_cast<int>(mipmaps)) != ERROR_NONE) break;
        // Each frame is linked to the next, and the last links back to this texture. sky.bmp,
        // sky1.bmp and sky2.bmp give this → sky1 → sky2 → this, and 3 frames are logged.
        last->nextFrame = frame;
        last = frame;
        ++frames;
    }
    last->nextFrame = this;
    Vek::Log::Message(Vek::LOG_MEDIUM, "...loaded %d frames\n", frames);
    return ERROR_NONE;
}

bool Texture::HasTextureTransform() const
{
    return animationMode == ANIMATION_GRID || scrollEnabled != 0 || scaleEnabled != 0;
}

const MATRIX44& Texture::GetTextureMatrix()
{
    if (animationMode == ANIMATION_GRID) {
        textureMatrix = MATRIX44_IDENTITY;
        const float cells = static_cast<float>(gridSize) * static_cast<float>(gridSize);
        const float period = cells * frameDuration;
        if (gridSize == 0 || !(period > 0.0f)) return textureMatrix;
        const float t = animationValue;
        // Truncation keeps the sign of t in the remainder.
        const float within = t - std::trunc(t / period) * period;
        const auto frame = static_cast<std::uint32_t>(std::trunc(within / period * cells));
        textureMatrix.m[2][0] = static_cast<float>(frame / gridSize) / static_cast<float>(gridSize);
        textureMatrix.m[2][1] = -(static_cast<float>(frame % gridSize) / static_cast<float>(gridSize));
        return textureMatrix;
    }
    const float now = WorldAge::Seconds();
    // An age equal to or earlier than the last build returns the cached matrix, so the matrix is
    // only rebuilt when the age moves forward.
    if (now <= matrixTime) return textureMatrix;
    matrixTime = now;
    textureMatrix = MATRIX44_IDENTITY;
    if (scaleEnabled != 0) {
        textureMatrix.m[0][0] = scaleU.At(now);
        textureMatrix.m[1][1] = scaleV.At(now);
    }
    if (scrollEnabled != 0) {
        textureMatrix.m[2][0] = scrollU.At(now);
        textureMatrix.m[2][1] = -scrollV.At(now);
    }
    textureMatrix.m[2][2] = 1.0f;
    return textureMatrix;
}
