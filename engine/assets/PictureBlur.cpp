#include "assets/PictureBlur.h"

#include "core/VectorClones.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// The binomial blur, one pass along rows and one along columns. Each output byte is
// trunc(sum / 2^n * 255) in single precision, where sum adds weight_k * (byte_k * 0.003921569f)
// over the taps inside the picture in tap order, starting from 0. This file forms exactly
// those float operations in exactly that order, only arranged so that whole stretches of a
// line are done at once and the compiler can vectorise them:
// - A tap outside the picture adds nothing. Along rows the line is padded with zeros
//   instead, whose term is +0, and s + (+0) == s for every sum s >= 0 (all terms are >= 0).
// - sum / 2^n equals sum * 2^-n exactly: both are exact for the normal or zero values that
//   occur (the smallest nonzero sum, 0.0039 / 2^31, is far from the subnormal range).
// - value >= 255 gives 255, anything below truncates: the same as min(trunc(value), 255).
//
// Both passes run together, in place: a worker takes a band of rows and keeps the rows of the
// first pass that its next output row needs in a ring. Rows of the picture that a band reads
// but a neighbouring band overwrites are copied before the workers start. Each output byte is
// computed the same way whichever worker computes it.

namespace {

constexpr float kByteScale = 0.003921569f;
// Floats of a line summed at a time, so that the running sums stay in the first-level cache.
constexpr std::size_t kStretch = 2048;

class BlurKernel {
public:
    explicit BlurKernel(int level)
        : m_level(level), m_inverseDivisor(1.0f / static_cast<float>(std::uint32_t{1} << level))
    {
        // Pascal's triangle row by row: the same unsigned values as the recursive definition.
        std::vector<std::uint32_t> row(static_cast<std::size_t>(level) + 1, 0);
        row[0] = 1;
        for (int r = 1; r <= level; ++r)
            for (int k = r; k > 0; --k) row[static_cast<std::size_t>(k)] += row[static_cast<std::size_t>(k) - 1];
        for (const std::uint32_t weight : row) m_weights.push_back(static_cast<float>(weight));
    }

    int Level() const { return m_level; }
    int Taps() const { return m_level + 1; }
    int Offset() const { return m_level / 2; }
    float Weight(int tap) const { return m_weights[static_cast<std::size_t>(tap)]; }
    float InverseDivisor() const { return m_inverseDivisor; }

private:
    int m_level;
    float m_inverseDivisor;        // 2^-level, exact
    std::vector<float> m_weights;  // the binomial coefficients as floats
};

// scaled[i] = bytes[i] * kByteScale
VEK_VECTOR_CLONES void ScaleBytes(const std::uint8_t* bytes, float* scaled, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) scaled[i] = static_cast<float>(bytes[i]) * kByteScale;
}

// One tap's term of every sum: a row of scaled bytes and its weight.
struct Tap {
    const float* scaled;
    float weight;
};

// sums[i] += weight * scaled[i] for each tap in turn, as the float loop forms the terms.
VEK_VECTOR_CLONES void AddTerms(float* sums, const Tap& tap, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) sums[i] += tap.weight * tap.scaled[i];
}

// The same for four taps, with each sum loaded and stored once.
VEK_VECTOR_CLONES void AddFourTerms(float* sums, const Tap* taps, std::size_t count)
{
    const float* a = taps[0].scaled;
    const float* b = taps[1].scaled;
    const float* c = taps[2].scaled;
    const float* d = taps[3].scaled;
    for (std::size_t i = 0; i < count; ++i) {
        float sum = sums[i];
        sum += taps[0].weight * a[i];
        sum += taps[1].weight * b[i];
        sum += taps[2].weight * c[i];
        sum += taps[3].weight * d[i];
        sums[i] = sum;
    }
}

// sums[i] = 0 plus the terms of the taps, in their order.
void SumTaps(float* sums, const Tap* taps, std::size_t tapCount, std::size_t count)
{
    std::fill_n(sums, count, 0.0f);
    std::size_t tap = 0;
    for (; tap + 4 <= tapCount; tap += 4) AddFourTerms(sums, taps + tap, count);
    for (; tap < tapCount; ++tap) AddTerms(sums, taps[tap], count);
}

int ResultByte(float sum, float inverseDivisor) { return std::min(static_cast<int>(sum * inverseDivisor * 255.0f), 255); }

// The pass along rows leaves bytes that the pass along columns reads scaled: both at once.
VEK_VECTOR_CLONES void StoreScaled(const float* sums, float inverseDivisor, float* scaled, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) scaled[i] = static_cast<float>(ResultByte(sums[i], inverseDivisor)) * kByteScale;
}

VEK_VECTOR_CLONES void StoreBytes(const float* sums, float inverseDivisor, std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(ResultByte(sums[i], inverseDivisor));
}

// Copies the colour bytes of whole pixels; each pixel of out keeps its alpha byte.
void StoreColours(const std::uint8_t* bytes, std::uint8_t* out, std::size_t pixels)
{
    constexpr std::uint8_t kAlphaBytes[4] = {0, 0, 0, 0xff};
    std::uint32_t alpha = 0;
    std::memcpy(&alpha, kAlphaBytes, sizeof alpha);
    for (std::size_t x = 0; x < pixels; ++x) {
        std::uint32_t colour = 0;
        std::uint32_t kept = 0;
        std::memcpy(&colour, bytes + x * 4, 4);
        std::memcpy(&kept, out + x * 4, 4);
        colour = (colour & ~alpha) | (kept & alpha);
        std::memcpy(out + x * 4, &colour, 4);
    }
}

// Blurs the rows of one band in place. Rows outside the band come from copies taken before
// any band was written.
class BandBlur {
public:
    BandBlur(const BlurKernel& kernel, std::uint8_t* pixels, std::size_t width, std::size_t height)
        : m_kernel(kernel), m_pixels(pixels), m_rowBytes(width * 4), m_height(height)
    {
    }

    // Takes the band first ... last - 1 and copies the rows it reads outside it.
    void SetBand(std::size_t first, std::size_t last)
    {
        m_first = first;
        m_last = last;
        m_readFirst = first - std::min(first, static_cast<std::size_t>(m_kernel.Offset()));
        m_readLast = std::min(m_height, last + static_cast<std::size_t>(m_kernel.Level() - m_kernel.Offset()));
        m_before.assign(m_pixels + m_readFirst * m_rowBytes, m_pixels + first * m_rowBytes);
        m_after.assign(m_pixels + last * m_rowBytes, m_pixels + m_readLast * m_rowBytes);
    }

    void Run()
    {
        const std::size_t taps = static_cast<std::size_t>(m_kernel.Taps());
        const std::size_t lead = static_cast<std::size_t>(m_kernel.Offset()) * 4;
        m_line.assign(m_rowBytes + taps * 4, 0.0f);
        m_ring.assign(taps * m_rowBytes, 0.0f);
        m_sums.assign(kStretch, 0.0f);
        m_bytes.assign(kStretch, 0);
        m_taps.resize(taps);
        std::size_t next = m_readFirst;
        for (std::size_t y = m_first; y < m_last; ++y) {
            const std::size_t needed = std::min(m_readLast, y + static_cast<std::size_t>(m_kernel.Level() - m_kernel.Offset()) + 1);
            for (; next < needed; ++next) {
                ScaleBytes(sourceRow(next), &m_line[lead], m_rowBytes);
                acrossRow(&m_ring[(next % taps) * m_rowBytes]);
            }
            downRow(y);
        }
    }

private:
    const std::uint8_t* sourceRow(std::size_t y) const
    {
        if (y < m_first) return &m_before[(y - m_readFirst) * m_rowBytes];
        if (y >= m_last) return &m_after[(y - m_last) * m_rowBytes];
        return m_pixels + y * m_rowBytes;
    }

    // The pass along rows over m_line (the scaled source row between zeros).
    void acrossRow(float* scaled)
    {
        for (std::size_t start = 0; start < m_rowBytes; start += kStretch) {
            const std::size_t count = std::min(kStretch, m_rowBytes - start);
            for (int k = 0; k < m_kernel.Taps(); ++k)
                m_taps[static_cast<std::size_t>(k)] = {&m_line[start + static_cast<std::size_t>(k) * 4], m_kernel.Weight(k)};
            SumTaps(m_sums.data(), m_taps.data(), m_taps.size(), count);
            StoreScaled(m_sums.data(), m_kernel.InverseDivisor(), scaled + start, count);
        }
    }

    // The pass along columns for output row y, from the ring.
    void downRow(std::size_t y)
    {
        const std::size_t taps = static_cast<std::size_t>(m_kernel.Taps());
        std::uint8_t* out = m_pixels + y * m_rowBytes;
        for (std::size_t start = 0; start < m_rowBytes; start += kStretch) {
            const std::size_t count = std::min(kStretch, m_rowBytes - start);
            std::size_t used = 0;
            for (int k = 0; k < m_kernel.Taps(); ++k) {
                // Tap k reads row y + k - offset; rows outside the picture add nothing.
                const std::size_t shifted = y + static_cast<std::size_t>(k);
                const std::size_t offset = static_cast<std::size_t>(m_kernel.Offset());
                if (shifted < offset || shifted - offset >= m_height) continue;
                m_taps[used++] = {&m_ring[((shifted - offset) % taps) * m_rowBytes + start], m_kernel.Weight(k)};
            }
            SumTaps(m_sums.data(), m_taps.data(), used, count);
            StoreBytes(m_sums.data(), m_kernel.InverseDivisor(), m_bytes.data(), count);
            StoreColours(m_bytes.data(), out + start, count / 4);
        }
    }

    const BlurKernel& m_kernel;
    std::uint8_t* m_pixels;
    std::size_t m_rowBytes;
    std::size_t m_height;
    std::size_t m_first = 0, m_last = 0;          // the band's rows
    std::size_t m_readFirst = 0, m_readLast = 0;  // the rows it reads
    std::vector<std::uint8_t> m_before;           // rows m_readFirst ... m_first - 1
    std::vector<std::uint8_t> m_after;            // rows m_last ... m_readLast - 1
    std::vector<float> m_line;                    // a scaled source row between zeros
    std::vector<float> m_ring;                    // scaled rows of the first pass, row r at r % taps
    std::vector<float> m_sums;
    std::vector<std::uint8_t> m_bytes;
    std::vector<Tap> m_taps;
};

} // namespace

void BlurPicture(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int level, unsigned bands)
{
    assert(level >= 0 && level <= kLargestBlurLevel);
    if (level == 0 || width == 0 || height == 0) return;
    const std::size_t rows = height;
    const BlurKernel kernel(level);
    const std::size_t count = std::clamp<std::size_t>(bands, 1, rows);
    std::vector<BandBlur> work(count, BandBlur(kernel, pixels, width, rows));
    for (std::size_t band = 0; band < count; ++band) work[band].SetBand(rows * band / count, rows * (band + 1) / count);
    std::vector<std::thread> helpers;
    for (std::size_t band = 1; band < count; ++band) helpers.emplace_back([&work, band] { work[band].Run(); });
    work[0].Run();
    for (std::thread& helper : helpers) helper.join();
}

unsigned BlurBands(std::uint32_t width, std::uint32_t height)
{
    // Small pictures are not worth a thread.
    constexpr std::uint64_t kThreadedBytes = std::uint64_t{1} << 18;
    if (std::uint64_t{width} * height * 4 < kThreadedBytes) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}
