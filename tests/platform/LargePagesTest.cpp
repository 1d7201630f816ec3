#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Sizes around the advice threshold (4 MiB) and buffers big enough to have their pages filled
// in by several threads, whose shares meet at large-page boundaries.
TEST(LargePages, ZeroedLargeBytesGivesThatManyWritableZeroBytes)
{
    const std::size_t mebibyte = std::size_t{1} << 20;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, 4 * mebibyte - 1, 4 * mebibyte, 33 * mebibyte + 12345,
                                    70 * mebibyte + 1}) {
        std::vector<std::uint8_t> bytes = ZeroedLargeBytes(count);
        ASSERT_EQ(bytes.size(), count);
        EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), std::uint8_t{0})), count) << count;
        for (std::size_t at = 0; at < count; at += 4096) bytes[at] = 1;
        if (count > 0) bytes.back() = 2;
    }
}

TEST(LargePages, AdviceLeavesTheContentsAlone)
{
    std::vector<std::uint8_t> bytes(9u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    const std::vector<std::uint8_t> before = bytes;
    AdviseLargePages(bytes.data() + 3, bytes.size() - 5);
    AdviseLargePages(bytes.data(), 100);
    AdviseLargePages(nullptr, 1u << 30);
    EXPECT_EQ(bytes, before);
}

} // namespace
