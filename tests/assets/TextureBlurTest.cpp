/*
 * Checks Texture::Blur and BlurPicture against the plain binomial blur, and both must agree with
 * it byte for byte. Pictures are filled either from seeded random generators or from byte
 * functions of position and channel. CompareWithPlain blurs one copy each way and names the first
 * byte where they differ. The cases cover hand-worked values at level 2, ignored and refused
 * levels, the coefficient table, every level up to 31 on varied shapes, flat pictures of every
 * byte value, ramps and narrow pictures, several band counts, and large pictures.
 */
#include "assets/PlainBlur.h"

#include "assets/PictureBlur.h"
#include "assets/Texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Four bytes per pixel, all zero, so only the bytes a test sets are non-zero.
Texture MakeTexture(std::uint32_t width, std::uint32_t height)
{
    Texture texture;
    texture.width = width;
    texture.height = height;
    texture.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return texture;
}

// The pictures below are built by a byte function f(x, y, channel).
using ByteFunction = std::function<std::uint8_t(int x, int y, int channel)>;

std::vector<std::uint8_t> Picture(int width, int height, const ByteFunction& byte)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                       static_cast<std::size_t>(c)] = byte(x, y, c);
    return pixels;
}

// Blurs a copy both ways and reports where they first differ ("" when they agree).
std::string CompareWithPlain(const std::vector<std::uint8_t>& pixels, int width, int height, int level, unsigned bands)
{
    std::vector<std::uint8_t> expected = pixels;
    plain::Blur(expected, width, height, level);
    std::vector<std::uint8_t> actual = pixels;
    // bands goes only to BlurPicture, since the plain form has no bands.
    BlurPicture(actual.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), level, bands);
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return "byte " + std::to_string(i) + " of " + std::to_string(width) + " x " + std::to_string(height) + " at level " +
                   std::to_string(level) + " with " + std::to_string(bands) + " bands: " + std::to_string(actual[i]) + " instead of " +
                   std::to_string(expected[i]);
    return "";
}

std::uint8_t& Byte(Texture& texture, int x, int y, int channel)
{
    return texture.pixels[(static_cast<std::size_t>(y) * texture.width + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(channel)];
}

// The level 2 kernel is 1, 2, 1 over 4. The row pass gives 255 * 2 / 4 = 127.5 at the centre,
// truncated to 127, and 63.75 beside it, truncated to 63. The column pass then gives 127 / 2 =
// 63.5, so 63; 63 / 2 = 31.5, so 31; and 63 / 4 = 15.75, so 15.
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
        // Two pixels away lies outside the three taps of level 2.
        EXPECT_EQ(Byte(texture, 1, 3, c), 0);
    }
}

TEST(TextureBlur, LevelZeroOrNegativeChangesNothing)
{
    Texture texture = MakeTexture(5, 4);
    std::mt19937 random(1);
    // Alpha bytes are random as well, so the comparison covers the whole picture.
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
    // The plain form is only defined up to level 31, where its divisor 1 << level is taken.
    EXPECT_EQ(texture.Blur(32), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(texture.Blur(1000000), ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(texture.pixels, before);
}

TEST(TextureBlur, RowWiseCoefficientsAreTheRecursiveOnes)
{
    // Only n up to 16, because the recursive Binomial is exponential.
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
            // Shape 0 is one pixel wide and shape 2 two rows high, so most taps fall outside; the
            // other widths run from 9 to 13 as the level changes.
            const std::uint32_t width = shape == 0 ? 1 : 9 + static_cast<std::uint32_t>(level % 5);
            const std::uint32_t height = shape == 2 ? 2 : 11;
            Texture texture = MakeTexture(width, height);
            for (std::size_t i = 0; i < texture.pixels.size(); ++i) {
                const unsigned choice = random() % 4;
                // About a quarter of the bytes are 255 and a quarter random; the rest repeat 128
                // to 130 by pixel, giving flat runs and saturated spots.
                texture.pixels[i] = choice == 0 ? 255 : choice == 1 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(128 + (i / 4) % 3);
            }
            std::vector<std::uint8_t> expected = texture.pixels;
            plain::Blur(expected, static_cast<int>(width), static_cast<int>(height), level);
            ASSERT_EQ(texture.Blur(level), ERROR_NONE);
            ASSERT_EQ(texture.pixels, expected) << "level " << level << ", shape " << shape;
        }
    }
}

// A flat neighbourhood sums to exactly 2^n times its byte, so only the float rounding decides
// whether the result is that byte or one less: every byte value, at levels with few and many taps.
TEST(TextureBlur, FlatPicturesOfEveryValueMatchThePlainForm)
{
    for (int level : {1, 2, 3, 4, 5, 8, 15, 16, 31}) {
        const int side = level + 1;  // the middle pixel reads every tap
        for (int first = 0; first < 256; first += 3) {
            // first steps by 3 and the channels add 0 to 2, so together they reach every byte
            // value from 0 to 255, capped at 255.
            const auto flat = [first](int, int, int c) { return static_cast<std::uint8_t>(std::min(255, first + c)); };
            ASSERT_EQ(CompareWithPlain(Picture(side, side, flat), side, side, level, 1), "");
        }
    }
}

// Ramps reach every byte value next to its neighbours; narrow pictures put most taps outside.
TEST(TextureBlur, RampsAndNarrowPicturesMatchThePlainFormAtEveryLevel)
{
    std::mt19937 random(11);
    const ByteFunction ramp = [](int x, int y, int c) { return static_cast<std::uint8_t>(c == 1 ? x : c == 2 ? 255 - x : x + y); };
    const ByteFunction noise = [&random](int, int, int) { return static_cast<std::uint8_t>(random()); };
    struct Shape {
        int width, height;
        const ByteFunction* bytes;
    };
    // A 256-wide ramp holds every byte value along its rows, and a 256-high one along its columns;
    // the noise shapes are one or two pixels across.
    const Shape shapes[] = {{256, 3, &ramp}, {3, 256, &ramp}, {1, 1, &noise}, {1, 40, &noise}, {40, 1, &noise},
                            {2, 2, &noise},  {2, 33, &noise}, {33, 2, &noise}};
    for (int level = 1; level <= kLargestBlurLevel; ++level)
        for (const Shape& shape : shapes) {
            const std::vector<std::uint8_t> pixels = Picture(shape.width, shape.height, *shape.bytes);
            ASSERT_EQ(CompareWithPlain(pixels, shape.width, shape.height, level, 1), "");
        }
}

// Bands read rows their neighbours overwrite; with one row per band those rows belong to bands
// further away.
TEST(TextureBlur, TheResultDoesNotDependOnTheBands)
{
    std::mt19937 random(5);
    const ByteFunction mixed = [&random](int x, int y, int) {
        return static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 100 + (x + y) % 4);
    };
    const std::vector<std::uint8_t> pixels = Picture(23, 19, mixed);
    for (int level : {1, 2, 3, 4, 7, 16, 31})
        for (unsigned bands : {1u, 2u, 3u, 5u, 19u, 40u}) ASSERT_EQ(CompareWithPlain(pixels, 23, 19, level, bands), "");
}

// Large pictures are blurred on several threads.
TEST(TextureBlur, LargePicturesMatchThePlainFormToo)
{
    std::mt19937 random(9);
    // Levels 3 and 20 on a picture whose width and height are both odd.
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
