/*
 * Scales 32-bit pictures with a separable tent filter and loads them into device surfaces.
 * ComputeTentTaps turns one axis into normalised weight lists, one per destination texel, kept in
 * flat arrays. ResampleTent builds taps for both axes, filters every source row along x into
 * unrounded floats, then combines those rows along y and rounds each channel to a byte.
 * LoadSurfaceFromMemory checks its arguments, then copies rows when the sizes match or resamples
 * otherwise.
 */
#include "device/TentFilter.h"

#include "device/DeviceResources.h"

#include <cmath>
#include <algorithm>
#include <cstring>

TentTaps ComputeTentTaps(std::uint32_t sourceSize, std::uint32_t destinationSize)
{
    TentTaps taps;
    const double scale = static_cast<double>(sourceSize) / static_cast<double>(destinationSize);
    // The radius is never below 1, so enlarging blends only the two nearest source centres. For 4
    // to 2: scale 2, radius 2; destination 0 has centre 1 and takes sources 0, 1, 2 at 0.75, 0.75,
    // 0.25, normalised to 3/7, 3/7, 1/7.
    const double radius = scale > 1.0 ? scale : 1.0;
    std::vector<double> weights;
    for (std::uint32_t i = 0; i < destinationSize; ++i) {
        const double centre = (static_cast<double>(i) + 0.5) * scale;
        // The first and last j whose centre j + 0.5 lies within the radius of the destination
        // centre, then clipped to the picture.
        double low = std::ceil(centre - radius - 0.5);
        double high = std::floor(centre + radius - 0.5);
        if (low < 0.0) low = 0.0;
        if (high > static_cast<double>(sourceSize - 1)) high = static_cast<double>(sourceSize - 1);
        weights.clear();
        std::uint32_t first = 0;
        double sum = 0.0;
        for (auto j = static_cast<std::uint32_t>(low); j <= static_cast<std::uint32_t>(high); ++j) {
            const double weight = 1.0 - std::fabs(static_cast<double>(j) + 0.5 - centre) / radius;
            // Texels exactly at the radius weigh 0 and are dropped, and the negated test drops NaN
            // too; first is the first kept j.
            if (!(weight > 0.0)) continue;
            if (weights.empty()) first = j;
            weights.push_back(weight);
            sum += weight;
        }
        taps.first.push_back(first);
        taps.count.push_back(static_cast<std::uint32_t>(weights.size()));
        // offset marks where this texel's weights start in the one flat weights array.
        taps.offset.push_back(static_cast<std::uint32_t>(taps.weights.size()));
        for (const double weight : weights) taps.weights.push_back(static_cast<float>(weight / sum));
    }
    return taps;
}

namespace {

std::uint32_t ChannelByte(float value)
{
    // Negative values and NaN give 0, values above 255 clamp, and halves round up: 127.5 becomes
    // 128.
    if (!(value > 0.0f)) return 0;
    if (value > 255.0f) value = 255.0f;
    return static_cast<std::uint32_t>(std::floor(value + 0.5f));
}

} // namespace

void ResampleTent(const std::uint32_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                  std::uint32_t sourceStride, std::uint32_t* destination, std::uint32_t destinationWidth,
                  std::uint32_t destinationHeight)
{
    const TentTaps across = ComputeTentTaps(sourceWidth, destinationWidth);
    const TentTaps down = ComputeTentTaps(sourceHeight, destinationHeight);
    // Along x: every source row, destinationWidth texels of four float channels.
    const std::size_t rowFloats = std::size_t{destinationWidth} * 4;
    // The full sourceHeight x destinationWidth grid of floats lets the y pass work without
    // intermediate rounding; unpacked holds one source row at a time, alpha first, then red,
    // green, blue.
    std::vector<float> rows(std::size_t{sourceHeight} * rowFloats);
    std::vector<float> unpacked(std::size_t{sourceWidth} * 4);
    for (std::uint32_t y = 0; y < sourceHeight; ++y) {
        const std::uint32_t* sourceRow = source + std::size_t{y} * sourceStride;
        for (std::uint32_t x = 0; x < sourceWidth; ++x)
            for (int channel = 0; channel < 4; ++channel)
                unpacked[std::size_t{x} * 4 + channel] = static_cast<float>((sourceRow[x] >> (24 - 8 * channel)) & 0xFFu);
        float* out = rows.data() + std::size_t{y} * rowFloats;
        for (std::uint32_t i = 0; i < destinationWidth; ++i) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* weights = across.weights.data() + across.offset[i];
            const float* in = unpacked.data() + std::size_t{across.first[i]} * 4;
            for (std::uint32_t k = 0; k < across.count[i]; ++k)
                for (int channel = 0; channel < 4; ++channel) sum[channel] += weights[k] * in[std::size_t{k} * 4 + channel];
            std::memcpy(out + std::size_t{i} * 4, sum, sizeof(sum));
        }
    }
    // Along y, each sum still over the source rows ascending, rounding at the end.
    std::vector<float> sums(rowFloats);
    // Each destination row adds its source rows in ascending order, which the exact definition
    // requires, and is packed back with the same channel shifts.
    for (std::uint32_t y = 0; y < destinationHeight; ++y) {
        const float* weights = down.weights.data() + down.offset[y];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::uint32_t k = 0; k < down.count[y]; ++k) {
            const float* in = rows.data() + std::size_t{down.first[y] + k} * rowFloats;
            const float weight = weights[k];
            for (std::size_t value = 0; value < rowFloats; ++value) sums[value] += weight * in[value];
        }
        for (std::uint32_t i = 0; i < destinationWidth; ++i) {
            std::uint32_t texel = 0;
            for (int channel = 0; channel < 4; ++channel)
                texel |= ChannelByte(sums[std::size_t{i} * 4 + channel]) << (24 - 8 * channel);
            destination[std::size_t{y} * destinationWidth + i] = texel;
        }
    }
}

int LoadSurfaceFromMemory(DeviceSurface* destination, const std::uint32_t* source, std::uint32_t sourcePitch,
                          std::uint32_t sourceWidth, std::uint32_t sourceHeight)
{
    if (destination == nullptr || source == nullptr || sourceWidth == 0 || sourceHeight == 0) return DEVICEERR_INVALIDCALL;
    // sourcePitch is in bytes and must be whole texels covering the width: 1028 bytes for 256
    // texels gives a stride of 257, skipping one texel per row.
    if (sourcePitch % 4 != 0 || sourcePitch / 4 < sourceWidth) return DEVICEERR_INVALIDCALL;
    std::uint32_t* texels = destination->Texels();
    const std::uint32_t width = destination->Width();
    const std::uint32_t height = destination->Height();
    if (texels == nullptr || width == 0 || height == 0) return DEVICEERR_INVALIDCALL;
    const std::uint32_t stride = sourcePitch / 4;
    // Either way the destination is written packed at its width per row.
    if (width == sourceWidth && height == sourceHeight) {
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(texels + std::size_t{y} * width, source + std::size_t{y} * stride, std::size_t{width} * 4);
        return DEVICE_OK;
    }
    ResampleTent(source, sourceWidth, sourceHeight, stride, texels, width, height);
    return DEVICE_OK;
}
