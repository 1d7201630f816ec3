#pragma once

// The binomial blur in its plain form: recursive coefficients, float sums per tap. The
// reference Texture::Blur must match byte for byte; tests and the benchmark share it.

#include <cstdint>
#include <vector>

namespace plain {

// C(n, k) by its recursive definition; exponential, so only for small n.
inline unsigned Binomial(int n, int k)
{
    if (n == 0) return k == 0 ? 1u : 0u;
    if (k < 0 || k > n) return 0u;
    return Binomial(n - 1, k - 1) + Binomial(n - 1, k);
}

// The same values row by row.
inline std::vector<unsigned> BinomialRow(int n)
{
    std::vector<unsigned> row(static_cast<std::size_t>(n) + 1, 0);
    row[0] = 1;
    for (int r = 1; r <= n; ++r)
        for (int k = r; k > 0; --k) row[static_cast<std::size_t>(k)] += row[static_cast<std::size_t>(k) - 1];
    return row;
}

// Blurs width x height pixels of 4 bytes; byte 3 is kept. level at most 31.
inline void Blur(std::vector<std::uint8_t>& pixels, int width, int height, int level)
{
    if (level <= 0) return;
    const std::vector<unsigned> kernel = BinomialRow(level);
    const float divisor = static_cast<float>(1u << level);
    const auto pass = [&](const std::vector<std::uint8_t>& source, bool alongRows) {
        std::vector<std::uint8_t> target(source.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                for (int c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (int k = 0; k <= level; ++k) {
                        const int tx = alongRows ? x + k - level / 2 : x;
                        const int ty = alongRows ? y : y + k - level / 2;
                        if (tx < 0 || tx >= width || ty < 0 || ty >= height) continue;
                        const std::uint8_t byte = source[(static_cast<std::size_t>(ty) * width + tx) * 4 + c];
                        sum += static_cast<float>(kernel[static_cast<std::size_t>(k)]) * (static_cast<float>(byte) * 0.003921569f);
                    }
                    const float value = sum / divisor * 255.0f;
                    target[at + c] = value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
                }
                target[at + 3] = source[at + 3];
            }
        }
        return target;
    };
    pixels = pass(pass(pixels, true), false);
}

} // namespace plain
