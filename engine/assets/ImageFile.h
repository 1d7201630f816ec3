#pragma once

#include <vek/ErrorCode.h>

#include <cstdint>

class ContentFile;
class Texture;

// Reads 24-bit BMP and uncompressed 24/32-bit TGA pictures into a Texture, writes a Texture
// as a 24-bit BMP, and keeps the two texture scaling settings that shrink textures loaded
// with scaling allowed. Nothing else is kept between calls.
//
// Pixel layout of a read picture: four bytes per pixel, the file's blue, green and red in
// bytes 0, 1, 2 (0xAARRGGBB as a little-endian word) and alpha in byte 3 (a 32-bit TGA's
// own, otherwise the truncated mean of the three colour bytes); rows follow one another
// with no gap, row 0 the bottom row of the picture whatever order the file stores them in.
// The writer takes bytes 2, 1, 0 as the file's blue, green, red and stores memory row 0 as
// the top row, so a producer of saved pictures puts red in byte 0 and its top row first.
//
// Every reader treats the file as hostile: all failures are error 3 (file error), reported
// once, and a failed read leaves the texture exactly as it was.
class ImageFile {
public:
    // Chooses the reader by the last three characters of fileName (BMP or TGA, case
    // ignored) before reading a byte; file is open for reading at offset 0. With upload set
    // and a renderer active, the renderer builds the texture's device copy afterwards.
    static ERROR_CODE Load(Texture& texture, ContentFile& file, const char* fileName, int scale, int upload);
    // Read the whole picture into texture, reduced by the scaling settings when scale is set
    // (which also sets texture.loadedWithScaling). Error 3 for anything but a readable
    // picture of that format: the texture then keeps its former picture.
    static ERROR_CODE ReadBMP(Texture& texture, ContentFile& file, int scale);
    static ERROR_CODE ReadTGA(Texture& texture, ContentFile& file, int scale);
    // Writes texture to path as a bottom-up 24-bit BMP of 72 dots per inch. The file is
    // written beside path under a temporary name and replaces path only when complete:
    // on any failure (error 3; error 5 for a texture whose pixels do not fill its size)
    // a former file at path is left as it was.
    static ERROR_CODE WriteBMP(const Texture& texture, const char* path);

    // factor applies to both sides when 0 < factor < 1; maximumSize bounds the larger side
    // after scaling (0: no bound).
    static void SetScaling(float factor, unsigned maximumSize);
    static float ScaleFactor();
    static unsigned MaximumSize();

    struct ScaledSize {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool reduced = false;  // the picture must be filtered down to width x height
    };
    // The size a picture of width x height (both at least 1) is read at. Without scale it
    // is unchanged; with it, the factor and the maximum size above apply, computed in float
    // and truncated, never below one pixel a side.
    static ScaledSize SizeAfterScaling(std::uint32_t width, std::uint32_t height, int scale);

    // Fills texture, which already has its reduced width, height and pixel buffer, from a
    // full-size source of the same layout: with f = sourceWidth / texture.width (integer
    // division), pixel (x, y) is the mean of the source pixels within f - 1 of (x·f, y·f),
    // that centre kept inside the source. f = 1 cuts the picture to the new size.
    static void Downsample(Texture& texture, const std::uint8_t* source, std::uint32_t sourceWidth,
                           std::uint32_t sourceHeight);
};
