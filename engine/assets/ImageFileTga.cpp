// The TGA side of ImageFile: reading uncompressed true-colour pictures.
#include "assets/FilePixels.h"
#include "assets/ImageFile.h"
#include "assets/LittleEndianReader.h"
#include "core/Error.h"
#include "script/ContentFile.h"

#include <cstdint>

namespace {

constexpr std::uint8_t kUnmappedTrueColour = 2;
// Image descriptor bit: the top row is stored first.
constexpr std::uint8_t kTopOrigin = 0x20;

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t colourMapLength = 0;
    std::uint8_t colourMapEntryBits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelDepth = 0;
    std::uint8_t descriptor = 0;
};

// Bytes of the ID and the colour map that lie between the header and the pixels.
std::uint64_t BytesBeforePixels(const TgaHeader& header)
{
    const std::uint64_t entryBytes = (header.colourMapEntryBits + 7u) / 8u;
    const std::uint64_t colourMap = header.colourMapType != 0 ? header.colourMapLength * entryBytes : 0;
    return header.idLength + colourMap;
}

} // namespace

ERROR_CODE ImageFile::ReadTGA(Texture& texture, ContentFile& file, int scale)
{
    LittleEndianReader in(file);
    TgaHeader header;
    header.idLength = in.U8();
    header.colourMapType = in.U8();
    header.imageType = in.U8();
    if (in.Failed()) return ReportTruncatedImage(file);
    if (header.imageType != kUnmappedTrueColour) return BaseError(ERROR_FILE, "can only read unmapped RGB tga files");
    in.U16();  // first colour map entry
    header.colourMapLength = in.U16();
    header.colourMapEntryBits = in.U8();
    in.U16();  // x origin
    in.U16();  // y origin
    header.width = in.U16();
    header.height = in.U16();
    header.pixelDepth = in.U8();
    header.descriptor = in.U8();
    if (in.Failed()) return ReportTruncatedImage(file);
    // Only whole three- or four-byte pixels hold the three colour bytes the reader copies.
    if (header.pixelDepth != 24 && header.pixelDepth != 32)
        return BaseError(ERROR_FILE, "%ubit tga files are not supported", static_cast<unsigned>(header.pixelDepth));
    if (file.Skip(BytesBeforePixels(header)) != ERROR_NONE) return ReportTruncatedImage(file);

    FilePixelLayout layout;
    layout.width = header.width;
    layout.height = header.height;
    layout.bytesPerPixel = header.pixelDepth / 8u;
    layout.topRowFirst = (header.descriptor & kTopOrigin) != 0;
    return ReadFilePixels(texture, file, layout, scale);
}
