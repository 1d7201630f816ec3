#pragma once

#include <cstdint>

// The binomial blur of order n (level) over pictures of four bytes per pixel: one pass along
// rows, then one along columns, each with the n + 1 weights C(n, k) centred at tap n / 2.
// Per colour byte and pass the result is trunc(sum / 2^n * 255) in single precision, where
// sum adds C(n, k) * (byte * 0.003921569f) over the taps inside the picture in tap order,
// limited to 255. Byte 3 of every pixel (alpha) is kept. The result holds bit for bit and does
// not depend on the number of bands.

constexpr int kLargestBlurLevel = 31;

// Blurs width x height pixels in place (pixels: width * height * 4 bytes, not owned), the rows
// split into that many bands on worker threads. level 0 ... kLargestBlurLevel; 0 changes nothing.
void BlurPicture(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int level, unsigned bands);

// The number of bands worth using for a picture of that size on this machine.
unsigned BlurBands(std::uint32_t width, std::uint32_t height);
