#pragma once

#include <cstdint>
#include <vector>

// The device's picture scaling filter, a separable tent (triangle) filter, defined exactly so
// that texture levels come out the same everywhere.
//
// Along one axis, from S source texels to D destination texels, with s = S / D:
//   - destination texel i has its centre at c = (i + 0.5) * s in source coordinates, where
//     source texel j has its centre at j + 0.5;
//   - the tent has radius r = max(1, s): source texel j weighs w_j = 1 - |j + 0.5 - c| / r
//     when that is above 0, and nothing otherwise; texels outside the picture take no part;
//   - the weights are divided by their sum (in double, j ascending) and then kept as floats.
// The picture is filtered along x first, for every source row, into float intermediate
// values (no rounding), then along y. Each sum runs over j ascending in float arithmetic.
// A channel value v (0..255 scale) becomes the byte floor(clamp(v, 0, 255) + 0.5).
// The four channels (alpha, red, green, blue) are filtered alike and independently.
// Equal sizes copy exactly (the only weight is 1 on the texel itself); enlarging is linear
// interpolation between the two nearest texel centres, holding the edge texels.
//
// destination receives destinationWidth x destinationHeight texels; source is sourceWidth x
// sourceHeight texels, sourceStride texels per row. All sizes must be at least 1.
void ResampleTent(const std::uint32_t* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                  std::uint32_t sourceStride, std::uint32_t* destination, std::uint32_t destinationWidth,
                  std::uint32_t destinationHeight);

// The normalised weights of one axis: for destination texel i, count[i] weights for the
// source texels first[i], first[i] + 1, ... (exposed for the tests).
struct TentTaps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> offset;  // into weights
    std::vector<float> weights;
};
TentTaps ComputeTentTaps(std::uint32_t sourceSize, std::uint32_t destinationSize);
