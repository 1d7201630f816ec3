/*
 * Reads the pixel rows a picture reader has located into a Texture. ReadFilePixels checks the
 * layout against the file's remaining bytes, has ReadRows convert each row to four bytes per pixel
 * in bottom-up order, shrinks the result with ImageFile's scaling when asked, and writes the
 * texture only at the end.
 */
#include "assets/FilePixels.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "platform/LargePages.h"
#include "script/ContentFile.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// Converts one file row into a row of four-byte pixels.
void ConvertRow(const std::uint8_t* fileRow, std::uint32_t width, std::uint32_t bytesPerPixel, std::uint8_t* out)
{
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* in = fileRow + static_cast<std::size_t>(x) * bytesPerPixel;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        // Without alpha in the file, alpha is the truncated mean: (10, 20, 31) gives 61 / 3 = 20.
        out[3] = bytesPerPixel == 4 ? in[3] : static_cast<std::uint8_t>((in[0] + in[1] + in[2]) / 3);
        out += 4;
    }
}

// Reads the rows into pixels (width x height x 4 bytes, row 0 the bottom row).
ERROR_CODE ReadRows(ContentFile& file, const FilePixelLayout& layout, std::vector<std::uint8_t>& pixels)
{
    const auto width = static_cast<std::uint32_t>(layout.width);
    const auto height = static_cast<std::uint32_t>(layout.height);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * layout.bytesPerPixel;
    const std::size_t outRowBytes = static_cast<std::size_t>(width) * 4;
    // Sized with the padding, so each read also consumes it.
    std::vector<std::uint8_t> fileRow(pixelBytes + layout.rowPadding);
    for (std::uint32_t row = 0; row < height; ++row) {
        if (file.Read(fileRow.data(), fileRow.size()) != ERROR_NONE) return ERROR_FILE;
        // Top-down files are flipped: with height 4, file row 0 lands in memory row 3.
        const std::uint32_t target = layout.topRowFirst ? height - 1 - row : row;
        ConvertRow(fileRow.data(), width, layout.bytesPerPixel, &pixels[target * outRowBytes]);
    }
    return ERROR_NONE;
}

} // namespace

ERROR_CODE ReportTruncatedImage(const ContentFile& file)
{
    return BaseError(ERROR_FILE, "image file '%s' is truncated", file.Path());
}

ERROR_CODE ReadFilePixels(Texture& texture, ContentFile& file, const FilePixelLayout& layout, int scale)
{
    // These bounds also make the casts to 32 bits below exact.
    if (layout.width < 1 || layout.height < 1 || layout.width > UINT32_MAX || layout.height > UINT32_MAX)
        return BaseError(ERROR_FILE, "image file '%s' has an invalid size of %lld x %lld", file.Path(),
                         static_cast<long long>(layout.width), static_cast<long long>(layout.height));
    // Compared by division, so that no product of header fields can overflow.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(layout.width) * layout.bytesPerPixel + layout.rowPadding;
    // Example: width 3 at 3 bytes with 3 padding is 12 bytes a row; 40 bytes left hold 3 rows, so
    // height 4 is refused.
    if (static_cast<std::uint64_t>(layout.height) > file.Remaining() / rowBytes) return ReportTruncatedImage(file);

    const auto width = static_cast<std::uint32_t>(layout.width);
    const auto height = static_cast<std::uint32_t>(layout.height);
    std::vector<std::uint8_t> pixels = ZeroedLargeBytes(static_cast<std::size_t>(width) * height * 4);
    // A read failing partway is also reported as truncation.
    if (ReadRows(file, layout, pixels) != ERROR_NONE) return ReportTruncatedImage(file);

    const ImageFile::ScaledSize size = ImageFile::SizeAfterScaling(width, height, scale);
    Texture picture;
    picture.width = size.width;
    picture.height = size.height;
    if (size.reduced) {
        picture.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 4);
        ImageFile::Downsample(picture, pixels.data(), width, height);
    } else {
        picture.pixels = std::move(pixels);
    }
    // The texture is touched only here, after every step has succeeded.
    texture.pixels = std::move(picture.pixels);
    texture.width = picture.width;
    texture.height = picture.height;
    // Set for any nonzero scale, even when the size came out unchanged.
    if (scale != 0) texture.loadedWithScaling = 1;
    return ERROR_NONE;
}
