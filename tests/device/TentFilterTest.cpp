/*
 * Checks the tent resampler in three ways: small pictures whose blue values are worked out by
 * hand, the tap table ComputeTentTaps builds for a 4-to-2 reduction, and an equal-size resample
 * compared with a surface filled by LoadSurfaceFromMemory. Resample wraps the filter, turning blue
 * values into opaque texels and back again.
 */
#include "DeviceHarness.h"

#include "device/TentFilter.h"

#include <gtest/gtest.h>

using namespace devicetest;

namespace {

// The filter on a source row of blue values (alpha 255), read back as blue values.
std::vector<std::uint32_t> Resample(const std::vector<std::uint32_t>& blues, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t destinationWidth,
                                    std::uint32_t destinationHeight)
{
    std::vector<std::uint32_t> source;
    // Every source alpha is 255 and the weights of each output add up to one, so each output alpha
    // must come back as 255, which the loop below checks.
    for (const std::uint32_t blue : blues) source.push_back(0xFF000000u | blue);
    std::vector<std::uint32_t> destination(std::size_t{destinationWidth} * destinationHeight);
    // Source rows are packed with no padding, so the stride argument is the width itself.
    ResampleTent(source.data(), width, height, width, destination.data(), destinationWidth, destinationHeight);
    for (std::uint32_t& texel : destination) {
        EXPECT_EQ(texel >> 24, 0xFFu);
        texel &= 0xFFu;
    }
    return destination;
}

TEST(TentFilter, SmallPicturesGiveTheDefinedValues)
{
    struct Case {
        std::vector<std::uint32_t> source;
        std::uint32_t width, height, toWidth, toHeight;
        std::vector<std::uint32_t> expected;
    };
    // First case: 0·3/7 + 70·3/7 + 140·1/7 = 350/7 = 50, and 70·1/7 + 140·3/7 + 210·3/7 = 160. The
    // 2x2 case averages to 138.75, and 0.5 gives 1, so results round to nearest with halves going
    // up.
    const Case cases[] = {
        {{0, 70, 140, 210}, 4, 1, 2, 1, {50, 160}},     // weights 3/7 3/7 1/7 and 1/7 3/7 3/7
        {{0, 70, 140}, 3, 1, 1, 1, {70}},               // 2/7 3/7 2/7
        {{0, 200}, 2, 1, 4, 1, {0, 50, 150, 200}},      // enlarging interpolates, holding the edges
        {{0, 100, 200, 255}, 2, 2, 1, 1, {139}},        // 138.75 rounds up
        {{0, 1}, 2, 1, 1, 1, {1}},                      // 0.5 rounds up
        {{9}, 1, 1, 1, 1, {9}},
        {{9}, 1, 1, 3, 2, {9, 9, 9, 9, 9, 9}},
        {{0, 30, 60, 90}, 1, 4, 1, 2, {21, 69}},        // the same weights along y: 150/7, 480/7
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resample(c.source, c.width, c.height, c.toWidth, c.toHeight), c.expected)
            << c.width << "x" << c.height << " -> " << c.toWidth << "x" << c.toHeight;
}

TEST(TentFilter, WeightsAreTheNormalisedTent)
{
    // Output 0 reads source texels 0 to 2 and output 1 reads 1 to 3, and each output's weights
    // follow one another in a single list.
    const TentTaps taps = ComputeTentTaps(4, 2);
    ASSERT_EQ(taps.first, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(taps.count, (std::vector<std::uint32_t>{3, 3}));
    const std::vector<float> expected = {3.0f / 7.0f, 3.0f / 7.0f, 1.0f / 7.0f, 1.0f / 7.0f, 3.0f / 7.0f, 3.0f / 7.0f};
    ASSERT_EQ(taps.weights.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(taps.weights[i], expected[i]);
}

TEST(TentFilter, EqualSizesCopyEveryChannelExactly)
{
    DeviceHarness harness(4, 4);
    std::vector<std::uint32_t> texels;
    for (std::uint32_t i = 0; i < 12; ++i) texels.push_back(i * 0x1F2E3D4Bu);
    DeviceTexture* texture = nullptr;
    ASSERT_EQ(harness.Device().CreateTexture(4, 3, 1, 0, DeviceFormat::A8R8G8B8, &texture), DEVICE_OK);
    DeviceSurface* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    // The pitch is in bytes here: 16 is four texels of four bytes, so 12 below is one texel short.
    ASSERT_EQ(LoadSurfaceFromMemory(surface, texels.data(), 16, 4, 3), DEVICE_OK);
    EXPECT_EQ(std::vector<std::uint32_t>(surface->Texels(), surface->Texels() + 12), texels);
    std::vector<std::uint32_t> resampled(12);
    ResampleTent(texels.data(), 4, 3, 4, resampled.data(), 4, 3);
    EXPECT_EQ(resampled, texels);
    EXPECT_EQ(LoadSurfaceFromMemory(surface, texels.data(), 12, 4, 3), DEVICEERR_INVALIDCALL);  // pitch too short
    EXPECT_EQ(LoadSurfaceFromMemory(surface, nullptr, 16, 4, 3), DEVICEERR_INVALIDCALL);
    surface->Release();
    texture->Release();
}

} // namespace
