#include "assets/Texture.h"
#include "core/Error.h"

#include <cassert>
#include <cstdint>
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

    // taps[k] is the byte under tap k, or -1 outside the picture.
    std::uint8_t Blend(const int* taps) const
    {
        std::uint64_t total = 0;
        for (int k = 0; k < Taps(); ++k)
            if (taps[k] >= 0) total += std::uint64_t{m_weights[static_cast<std::size_t>(k)]} * static_cast<std::uint64_t>(taps[k]);
        const std::uint64_t divisor = std::uint64_t{1} << m_level;
        const std::uint64_t remainder = total & (divisor - 1);
        if (remainder * 1024 > divisor && (divisor - remainder) * 1024 > divisor)
            return static_cast<std::uint8_t>(total >> m_level);
        return floatBlend(taps);
    }

private:
    std::uint8_t floatBlend(const int* taps) const
    {
        float sum = 0.0f;
        for (int k = 0; k < Taps(); ++k)
            if (taps[k] >= 0) sum += m_products[static_cast<std::size_t>(k) * 256 + static_cast<std::size_t>(taps[k])];
        const float value = sum / m_divisor * 255.0f;
        return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
    }

    int m_level;
    float m_divisor;
    std::vector<std::uint32_t> m_weights;
    std::vector<float> m_products;  // weight k times byte b times kByteScale at [k * 256 + b]
};

// One pass: along rows when stepX, else along columns. Byte 3 is copied.
void BlurPass(const BlurKernel& kernel, const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& target,
              int width, int height, bool alongRows)
{
    std::vector<int> taps(static_cast<std::size_t>(kernel.Taps()));
    const int length = alongRows ? width : height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            const int position = alongRows ? x : y;
            for (int channel = 0; channel < 3; ++channel) {
                for (int k = 0; k < kernel.Taps(); ++k) {
                    const int tap = position + k - kernel.Offset();
                    if (tap < 0 || tap >= length) {
                        taps[static_cast<std::size_t>(k)] = -1;
                        continue;
                    }
                    const std::size_t tapAt = alongRows
                        ? (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(tap)) * 4
                        : (static_cast<std::size_t>(tap) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
                    taps[static_cast<std::size_t>(k)] = source[tapAt + static_cast<std::size_t>(channel)];
                }
                target[at + static_cast<std::size_t>(channel)] = kernel.Blend(taps.data());
            }
            target[at + 3] = source[at + 3];
        }
    }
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
    BlurPass(kernel, pixels, first, static_cast<int>(width), static_cast<int>(height), true);
    BlurPass(kernel, first, second, static_cast<int>(width), static_cast<int>(height), false);
    pixels.swap(second);
    return ERROR_NONE;
}
