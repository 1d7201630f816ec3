// Writes the default blob-shadow texture the repository ships: a grey disc, brightest in
// the middle and black at its rim, that the blob material (destination x (1 - colour))
// turns into a soft shadow. Run from the repository's root after changing it:
//   build/dev/bin/write_blob_texture .
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kSize = 64;
constexpr double kCentreDarkness = 0.6;

void PutU16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// (1 - r^2)^2 inside the unit disc over the square, scaled by kCentreDarkness.
std::uint8_t Darkness(int x, int y)
{
    const double half = kSize / 2.0;
    const double dx = (x + 0.5 - half) / half;
    const double dy = (y + 0.5 - half) / half;
    const double r2 = dx * dx + dy * dy;
    if (r2 >= 1.0) return 0;
    const double falloff = (1.0 - r2) * (1.0 - r2);
    return static_cast<std::uint8_t>(falloff * kCentreDarkness * 255.0 + 0.5);
}

// An uncompressed 24-bit BMP, rows bottom-up (each row is a multiple of four bytes).
std::string BlobBmp()
{
    constexpr std::uint32_t kPixelBytes = kSize * kSize * 3;
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    std::string out = "BM";
    PutU32(out, kHeaderBytes + kPixelBytes);
    PutU32(out, 0);
    PutU32(out, kHeaderBytes);
    PutU32(out, 40);
    PutU32(out, kSize);
    PutU32(out, kSize);
    PutU16(out, 1);
    PutU16(out, 24);
    for (int i = 0; i < 6; ++i) PutU32(out, 0);
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; ++x) out.append(3, static_cast<char>(Darkness(x, y)));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_blob_texture REPOSITORY\n");
        return 2;
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "content/samples/blob_shadow.bmp";
    std::ofstream(path, std::ios::binary) << BlobBmp();
    return 0;
}
