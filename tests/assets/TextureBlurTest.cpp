#include "assets/PlainBlur.h"

#include "assets/Texture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Texture MakeTexture(std::uint32_t width, std::uint32_t height)
{
    Texture texture;
    texture.width = width;
    texture.height = height;
    texture.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return texture;
}

std::uint8_t& Byte(Texture& texture, int x, int y, int channel)
{
    return texture.pixels[(static_cast<std::size_t>(y) * texture.width + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(channel)];
}

TEST(TextureBlur, LevelTwoSpreadsASinglePixelAs63And31And15)
{
    Texture texture = MakeTexture(7, 7);
    for (int c = 0; c < 3; ++c) Byte(texture, 3, 3, c) = 255;
    ASSERT_EQ(texture.Blur(2), ERROR_NONE);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Byte(texture, 3, 3, c), 63);
        EXPECT_EQ(Byte(texture, 2, 3, c), 31);
        EXPECT_EQ(Byte(texture, 3, 4, c), 31);
        EXPECT_EQ(Byte(texture, 2, 2, c), 15);
        EXPECT_EQ(Byte(texture, 4, 4, c), 15);
        EXPECT_EQ(Byte(texture, 1, 3, c), 0);
    }
}

TEST(TextureBlur, LevelZeroOrNegativeChangesNothing)
{
    Texture texture = MakeTexture(5, 4);
    std::mt19937 random(1);
    for (std::uint8_t& byte : texture.pixels) byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> before = texture.pixels;
    EXPECT_EQ(texture.Blur(0), ERROR_NONE);
    EXPECT_EQ(texture.Blur(-3), ERROR_NONE);
    EXPECT_EQ(texture.pixels, before);
}

TEST(TextureBlur, LevelAbove31IsRefusedBeforeAnyWork)
{
    Texture texture = MakeTexture(3, 3);
    Byte(texture, 1, 1, 0) = 200;
    const std::vector<std::uint8_t> before = texture.pixels;
    EXPECT_EQ(texture.Blur(32), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(texture.Blur(1000000), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(texture.pixels, before);
}

TEST(TextureBlur, RowWiseCoefficientsAreTheRecursiveOnes)
{
    for (int n = 0; n <= 16; ++n) {
        const std::vector<unsigned> row = plain::BinomialRow(n);
        for (int k = 0; k <= n; ++k) EXPECT_EQ(row[static_cast<std::size_t>(k)], plain::Binomial(n, k)) << n << ", " << k;
    }
}

// Edges darken, uniform areas must round exactly as the float loops do, and every level the
// desktop program offers (and the largest accepted) must agree with the plain form.
TEST(TextureBlur, MatchesThePlainFormAtEveryLevel)
{
    std::mt19937 random(7);
    for (int level = 1; level <= 31; ++level) {
        for (int shape = 0; shape < 3; ++shape) {
            const std::uint32_t width = shape == 0 ? 1 : 9 + static_cast<std::uint32_t>(level % 5);
            const std::uint32_t height = shape == 2 ? 2 : 11;
            Texture texture = MakeTexture(width, height);
            for (std::size_t i = 0; i < texture.pixels.size(); ++i) {
                const unsigned choice = random() % 4;
                texture.pixels[i] = choice == 0 ? 255 : choice == 1 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(128 + (i / 4) % 3);
            }
            std::vector<std::uint8_t> expected = texture.pixels;
            plain::Blur(expected, static_cast<int>(width), static_cast<int>(height), level);
            ASSERT_EQ(texture.Blur(level), ERROR_NONE);
            ASSERT_EQ(texture.pixels, expected) << "level " << level << ", shape " << shape;
        }
    }
}

// Large pictures are blurred on several threads.
TEST(TextureBlur, LargePicturesMatchThePlainFormToo)
{
    std::mt19937 random(9);
    for (int level : {3, 20}) {
        Texture texture = MakeTexture(301, 257);
        for (std::size_t i = 0; i < texture.pixels.size(); ++i)
            texture.pixels[i] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 90 + (i / 4) % 5);
        std::vector<std::uint8_t> expected = texture.pixels;
        plain::Blur(expected, 301, 257, level);
        ASSERT_EQ(texture.Blur(level), ERROR_NONE);
        EXPECT_EQ(texture.pixels, expected) << "level " << level;
    }
}

} // namespace
