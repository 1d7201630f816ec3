#include "assets/Texture.h"
#include "core/Error.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// The binomial blur, one pass along rows and one along columns. Each output byte is
// trunc(255 * (sum of weight * (byte * 0.003921569f)) / 2^n) in single precision, summed over
// the taps inside the picture in tap order. The integer sum T of weight * byte gives the same
// byte, floor(T / 2^n), whenever T / 2^n is not within 1/1024 of a whole number: the float
// form's rounding stays far below that. Only the remaining pixels take the float form, through
// a table of its per-tap products.

namespace {

constexpr int kLargestLevel = 31;
constexpr float kByteScale = 0.003921569f;

class BlurKernel {
public:
    explicit BlurKernel(int level) : m_level(level), m_divisor(static_cast<float>(std::uint32_t{1} << level))
    {
        // Pascal's triangle row by row: the same unsigned values as the recursive definition.
        m_weights.assign(static_cast<std::size_t>(level) + 1, 0);
        m_weights[0] = 1;
        for (int row = 1; row <= level; ++row)
            for (int k = row; k > 0; --k) m_weights[static_cast<std::size_t>(k)] += m_weights[static_cast<std::size_t>(k) - 1];
        m_products.resize(m_weights.size() * 256);
        for (std::size_t k = 0; k < m_weights.size(); ++k)
            for (int byte = 0; byte < 256; ++byte)
                m_products[k * 256 + static_cast<std::size_t>(byte)] =
                    static_cast<float>(m_weights[k]) * (static_cast<float>(byte) * kByteScale);
    }

    int Taps() const { return m_level + 1; }
    int Offset() const { return m_level / 2; }

    // The blurred byte from the bytes under taps first ... last (those inside the picture):
    // tap k reads bytes[k * stride].
    std::uint8_t Blend(const std::uint8_t* bytes, std::size_t stride, int first, int last) const
    {
        std::uint64_t total = 0;
        for (int k = first; k <= last; ++k)
            total += std::uint64_t{m_weights[static_cast<std::size_t>(k)]} * bytes[stride * static_cast<std::size_t>(k)];
        const std::uint64_t divisor = std::uint64_t{1} << m_level;
        const std::uint64_t remainder = total & (divisor - 1);
        if (remainder * 1024 > divisor && (divisor - remainder) * 1024 > divisor)
            return static_cast<std::uint8_t>(total >> m_level);
        return floatBlend(bytes, stride, first, last);
    }

private:
    std::uint8_t floatBlend(const std::uint8_t* bytes, std::size_t stride, int first, int last) const
    {
        float sum = 0.0f;
        for (int k = first; k <= last; ++k)
            sum += m_products[static_cast<std::size_t>(k) * 256 + bytes[stride * static_cast<std::size_t>(k)]];
        const float value = sum / m_divisor * 255.0f;
        return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
    }

    int m_level;
    float m_divisor;
    std::vector<std::uint32_t> m_weights;
    std::vector<float> m_products;  // weight k times byte b times kByteScale at [k * 256 + b]
};

// One pass over count lines of length bytes each; stride is the distance in bytes between
// neighbouring pixels along a line, lineStride between the starts of neighbouring lines.
// Byte 3 is copied.
void BlurPassPart(const BlurKernel& kernel, const std::uint8_t* source, std::uint8_t* target, int length, int count,
                  std::size_t stride, std::size_t lineStride, int part, int parts)
{
    const int taps = kernel.Taps();
    const int offset = kernel.Offset();
    const auto blendAt = [&](int line, int position) {
        const std::uint8_t* in = source + lineStride * static_cast<std::size_t>(line);
        std::uint8_t* out = target + lineStride * static_cast<std::size_t>(line);
        const std::size_t at = stride * static_cast<std::size_t>(position);
        // Taps k with 0 <= position + k - offset < length.
        const int first = std::max(0, offset - position);
        const int last = std::min(taps - 1, length - 1 - position + offset);
        const std::uint8_t* origin = in + at - stride * static_cast<std::size_t>(offset);
        for (int channel = 0; channel < 3; ++channel)
            out[at + static_cast<std::size_t>(channel)] = kernel.Blend(origin + channel, stride, first, last);
        out[at + 3] = in[at + 3];
    };
    // Walk memory in order: along columns, a whole row of outputs at a time. Each part takes
    // its share of the rows.
    if (stride < lineStride) {
        for (int line = count * part / parts; line < count * (part + 1) / parts; ++line)
            for (int position = 0; position < length; ++position) blendAt(line, position);
    } else {
        for (int position = length * part / parts; position < length * (part + 1) / parts; ++position)
            for (int line = 0; line < count; ++line) blendAt(line, position);
    }
}

// One pass, its rows shared among worker threads; every output byte is computed the same
// way whichever thread computes it.
void BlurPass(const BlurKernel& kernel, const std::uint8_t* source, std::uint8_t* target, int length, int count,
              std::size_t stride, std::size_t lineStride)
{
    const long long bytes = static_cast<long long>(length) * count;
    const int parts = bytes < 65536 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(BlurPassPart, std::cref(kernel), source, target, length, count, stride, lineStride, part, parts);
    BlurPassPart(kernel, source, target, length, count, stride, lineStride, 0, parts);
    for (std::thread& helper : helpers) helper.join();
}

} // namespace

ERROR_CODE Texture::Blur(int level)
{
    if (level > kLargestLevel) return BaseError(ERROR_INVALID_ARGUMENT, "blur level %d (at most %d)", level, kLargestLevel);
    if (level <= 0 || width == 0 || height == 0) return ERROR_NONE;
    assert(pixels.size() >= static_cast<std::size_t>(width) * height * 4);
    const BlurKernel kernel(level);
    std::vector<std::uint8_t> first(pixels.size(), 0);
    std::vector<std::uint8_t> second(pixels.size(), 0);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    BlurPass(kernel, pixels.data(), first.data(), static_cast<int>(width), static_cast<int>(height), 4, rowBytes);
    BlurPass(kernel, first.data(), second.data(), static_cast<int>(height), static_cast<int>(width), rowBytes, 4);
    pixels.swap(second);
    return ERROR_NONE;
}
