/*
 * Samples one texture stage using the raw values stored in DeviceState. FromState translates the
 * stage's address and filter values once; Sample uses the texture-coordinate gradients to choose
 * magnification on level 0 or minification on one or two mip levels, each read through
 * SampleLevel. SampleLevel wraps or clamps the coordinates and either reads one texel or blends
 * four. Colours come out as red, green, blue, alpha floats in 0..1.
 */
#include "device/TextureSampler.h"

#include "device/DeviceMath.h"

#include <cmath>

namespace {

TextureAddress AddressOf(std::uint32_t value)
{
    // Every value other than Clamp, unknown ones included, wraps.
    return value == static_cast<std::uint32_t>(TextureAddress::Clamp) ? TextureAddress::Clamp : TextureAddress::Wrap;
}

TextureFilter FilterOf(std::uint32_t value)
{
    if (value == static_cast<std::uint32_t>(TextureFilter::Linear)) return TextureFilter::Linear;
    if (value == static_cast<std::uint32_t>(TextureFilter::Point)) return TextureFilter::Point;
    // Unknown values map to None, which SampleLevel treats as point sampling because it only tests
    // for Linear.
    return TextureFilter::None;
}

double Address(double coordinate, TextureAddress mode)
{
    // The difference is non-zero only for NaN and infinities, which sample at 0. Wrapping keeps
    // the fraction: -0.25 becomes 0.75.
    if (coordinate - coordinate != 0.0) coordinate = 0.0;
    if (mode == TextureAddress::Clamp) return coordinate < 0.0 ? 0.0 : (coordinate > 1.0 ? 1.0 : coordinate);
    return coordinate - std::floor(coordinate);
}

std::uint32_t TexelIndex(double index, std::uint32_t size, TextureAddress mode)
{
    const auto count = static_cast<std::int64_t>(size);
    auto i = static_cast<std::int64_t>(index);
    // Clamp pins to the edge texel, which a clamped coordinate of exactly 1 needs. Wrap takes the
    // remainder and lifts negatives: -1 with 4 texels is 3.
    if (mode == TextureAddress::Clamp) return static_cast<std::uint32_t>(i < 0 ? 0 : (i >= count ? count - 1 : i));
    i %= count;
    if (i < 0) i += count;
    return static_cast<std::uint32_t>(i);
}

void Unpack(std::uint32_t texel, float rgba[4])
{
    rgba[0] = static_cast<float>((texel >> 16) & 0xFFu) * (1.0f / 255.0f);
    rgba[1] = static_cast<float>((texel >> 8) & 0xFFu) * (1.0f / 255.0f);
    rgba[2] = static_cast<float>(texel & 0xFFu) * (1.0f / 255.0f);
    rgba[3] = static_cast<float>(texel >> 24) * (1.0f / 255.0f);
}

} // namespace

StageSampler StageSampler::FromState(const DeviceState& state, std::uint32_t stage)
{
    StageSampler sampler;
    sampler.addressU = AddressOf(state.Stage(stage, TextureStageState::AddressU));
    sampler.addressV = AddressOf(state.Stage(stage, TextureStageState::AddressV));
    sampler.magFilter = FilterOf(state.Stage(stage, TextureStageState::MagFilter));
    sampler.minFilter = FilterOf(state.Stage(stage, TextureStageState::MinFilter));
    sampler.mipFilter = FilterOf(state.Stage(stage, TextureStageState::MipFilter));
    return sampler;
}

void StageSampler::SampleLevel(const TextureLevel& level, TextureFilter filter, double u, double v, float rgba[4]) const
{
    const double x = Address(u, addressU) * static_cast<double>(level.width);
    const double y = Address(v, addressV) * static_cast<double>(level.height);
    if (filter != TextureFilter::Linear) {
        const std::uint32_t column = TexelIndex(std::floor(x), level.width, addressU);
        const std::uint32_t row = TexelIndex(std::floor(y), level.height, addressV);
        Unpack(level.texels[std::size_t{row} * level.width + column], rgba);
        return;
    }
    // Texel centres sit at +0.5, so the blend is between the centres around the point. Width 4, u
    // 0.5: fx 1.5 mixes columns 1 and 2 equally; u 0 reaches column -1, which wraps to 3 or clamps
    // to 0.
    const double fx = x - 0.5, fy = y - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const auto tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
    const std::uint32_t c0 = TexelIndex(x0, level.width, addressU), c1 = TexelIndex(x0 + 1.0, level.width, addressU);
    const std::uint32_t r0 = TexelIndex(y0, level.height, addressV), r1 = TexelIndex(y0 + 1.0, level.height, addressV);
    float t00[4], t10[4], t01[4], t11[4];
    Unpack(level.texels[std::size_t{r0} * level.width + c0], t00);
    Unpack(level.texels[std::size_t{r0} * level.width + c1], t10);
    Unpack(level.texels[std::size_t{r1} * level.width + c0], t01);
    Unpack(level.texels[std::size_t{r1} * level.width + c1], t11);
    for (int i = 0; i < 4; ++i) {
        const float top = t00[i] + (t10[i] - t00[i]) * tx;
        const float bottom = t01[i] + (t11[i] - t01[i]) * tx;
        rgba[i] = top + (bottom - top) * ty;
    }
}

void StageSampler::Sample(const TextureImage& image, float u, float v, const float gradient[4], float rgba[4]) const
{
    const TextureLevel& base = image.levels[0];
    const double w = base.width, h = base.height;
    // The gradient holds du/dx, dv/dx, du/dy, dv/dy in texture coordinates, scaled here to level-0
    // texels; rho squared is the longer screen-axis footprint squared. On a 256-wide texture with
    // only du/dx = 1/64 non-zero, that is 4 texels per pixel, rho squared 16.
    const double dudx = gradient[0] * w, dvdx = gradient[1] * h, dudy = gradient[2] * w, dvdy = gradient[3] * h;
    const double alongX = dudx * dudx + dvdx * dvdx;
    const double alongY = dudy * dudy + dvdy * dvdy;
    const double rhoSquared = alongX > alongY ? alongX : alongY;
    double lambda = -1.0;
    // Huge or infinite values set lambda to 1000 without taking their logarithm; NaN fails both
    // tests and is sampled as magnified.
    if (rhoSquared > 1e300) lambda = 1000.0;
    else if (rhoSquared > 1.0) lambda = 0.5 * devicemath::Log2(rhoSquared);  // else magnified
    if (!(lambda > 0.0)) {
        SampleLevel(base, magFilter, u, v, rgba);
        return;
    }
    const auto last = static_cast<double>(image.levels.size() - 1);
    if (mipFilter == TextureFilter::None || last == 0.0) {
        SampleLevel(base, minFilter, u, v, rgba);
        return;
    }
    if (mipFilter == TextureFilter::Point) {
        // Rounds to the nearest level, so lambda 2.5 picks level 3, capped at the last level.
        const double level = std::floor(lambda + 0.5);
        SampleLevel(image.levels[static_cast<std::size_t>(level < last ? level : last)], minFilter, u, v, rgba);
        return;
    }
    const double lower = std::floor(lambda);
    if (lower >= last) {
        SampleLevel(image.levels[static_cast<std::size_t>(last)], minFilter, u, v, rgba);
        return;
    }
    // Mixes the level below and the next: lambda 1.25 blends levels 1 and 2 by 0.25.
    const auto fraction = static_cast<float>(lambda - lower);
    float near[4], far[4];
    SampleLevel(image.levels[static_cast<std::size_t>(lower)], minFilter, u, v, near);
    SampleLevel(image.levels[static_cast<std::size_t>(lower) + 1], minFilter, u, v, far);
    for (int i = 0; i < 4; ++i) rgba[i] = near[i] + (far[i] - near[i]) * fraction;
}
