// The BMP side of ImageFile: reading 24-bit pictures and writing them.
#include "assets/FilePixels.h"
#include "assets/ImageFile.h"
#include "assets/LittleEndianReader.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "core/ReplacingFile.h"
#include "script/ContentFile.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The file header (14 bytes) and the classic information header (40 bytes) that precede
// the pixels; larger information headers (V4, V5) say so in the pixel data offset.
constexpr std::uint32_t kHeadersSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2834;  // 72 dots per inch

struct BmpHeaders {
    std::uint16_t magic = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t pixelDataOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: the top row comes first
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t importantColours = 0;
};

constexpr std::uint16_t kMagic = 'B' | ('M' << 8);

// The rest of the file header after the magic.
void ReadFileHeader(LittleEndianReader& in, BmpHeaders& headers)
{
    in.U32();  // file size
    headers.reserved1 = in.U16();
    headers.reserved2 = in.U16();
    headers.pixelDataOffset = in.U32();
}

void ReadInfoHeader(LittleEndianReader& in, BmpHeaders& headers)
{
    in.U32();  // information header size
    headers.width = in.I32();
    headers.height = in.I32();
    headers.planes = in.U16();
    headers.bitsPerPixel = in.U16();
    headers.compression = in.U32();
    in.U32();  // image size
    in.U32();  // horizontal resolution
    in.U32();  // vertical resolution
    in.U32();  // colours used
    headers.importantColours = in.U32();
}

bool IsPlain24Bit(const BmpHeaders& headers)
{
    return headers.planes == 1 && headers.bitsPerPixel == 24 && headers.compression == 0 &&
           headers.importantColours == 0;
}

// Bytes of one 24-bit row in the file: width x 3 rounded up to a multiple of four.
std::uint64_t RowLength(std::uint64_t width) { return (width * 3 + 3) & ~std::uint64_t{3}; }

// Collects the little-endian header fields of a written file.
class HeaderWriter {
public:
    void U16(std::uint32_t value) { put(value, 2); }
    void U32(std::uint32_t value) { put(value, 4); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    void put(std::uint32_t value, int size)
    {
        for (int index = 0; index < size; ++index) m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> MakeHeaders(std::uint32_t width, std::uint32_t height, std::uint32_t imageSize)
{
    HeaderWriter out;
    out.U16(kMagic);
    out.U32(kHeadersSize + imageSize);
    out.U16(0);
    out.U16(0);
    out.U32(kHeadersSize);
    out.U32(kInfoHeaderSize);
    out.U32(width);
    out.U32(height);  // positive: bottom-up
    out.U16(1);
    out.U16(24);
    out.U32(0);
    out.U32(imageSize);
    out.U32(kPixelsPerMetre);
    out.U32(kPixelsPerMetre);
    out.U32(0);
    out.U32(0);
    return out.Bytes();
}

// Memory row height-1 first, each pixel as its bytes 2, 1, 0, each row filled with zeros to
// a multiple of four bytes.
ERROR_CODE WritePixels(ReplacingFile& file, const Texture& texture, std::size_t rowLength)
{
    std::vector<std::uint8_t> row(rowLength, 0);
    for (std::uint32_t fileRow = 0; fileRow < texture.height; ++fileRow) {
        const std::size_t memoryRow = texture.height - 1 - fileRow;
        const std::uint8_t* pixel = texture.pixels.data() + memoryRow * texture.width * 4;
        for (std::uint32_t x = 0; x < texture.width; ++x, pixel += 4) {
            row[x * 3 + 0] = pixel[2];
            row[x * 3 + 1] = pixel[1];
            row[x * 3 + 2] = pixel[0];
        }
        if (file.Write(row.data(), row.size()) != ERROR_NONE) return ERROR_FILE;
    }
    return ERROR_NONE;
}

} // namespace

ERROR_CODE ImageFile::ReadBMP(Texture& texture, ContentFile& file, int scale)
{
    LittleEndianReader in(file);
    BmpHeaders headers;
    // A file that does not begin with the magic is something else, however short it is.
    headers.magic = in.U16();
    if (in.Failed()) return ReportTruncatedImage(file);
    if (headers.magic != kMagic) return BaseError(ERROR_FILE, "not a bmp file");
    ReadFileHeader(in, headers);
    if (in.Failed()) return ReportTruncatedImage(file);
    if (headers.reserved1 != 0 || headers.reserved2 != 0) return BaseError(ERROR_FILE, "not a bmp file");
    ReadInfoHeader(in, headers);
    if (in.Failed()) return ReportTruncatedImage(file);
    if (!IsPlain24Bit(headers)) return BaseError(ERROR_FILE, "only 24bit color is supported");
    if (headers.pixelDataOffset > kHeadersSize && file.Skip(headers.pixelDataOffset - kHeadersSize) != ERROR_NONE)
        return ReportTruncatedImage(file);

    FilePixelLayout layout;
    layout.width = headers.width;
    layout.height = headers.height < 0 ? -static_cast<std::int64_t>(headers.height) : headers.height;
    layout.bytesPerPixel = 3;
    const auto fileWidth = static_cast<std::uint64_t>(static_cast<std::uint32_t>(headers.width));
    layout.rowPadding = static_cast<std::uint32_t>(RowLength(fileWidth) - fileWidth * 3);
    layout.topRowFirst = headers.height < 0;
    return ReadFilePixels(texture, file, layout, scale);
}

ERROR_CODE ImageFile::WriteBMP(const Texture& texture, const char* path)
{
    if (path == nullptr) path = "";
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(texture.width) * texture.height;
    if (texture.pixels.size() < pixelCount * 4)
        return BaseError(ERROR_INVALID_ARGUMENT, "picture of %u x %u has only %zu bytes of pixels", texture.width,
                         texture.height, texture.pixels.size());
    const std::uint64_t rowLength = RowLength(texture.width);
    const std::uint64_t imageSize = rowLength * texture.height;
    if (imageSize > std::numeric_limits<std::uint32_t>::max() - kHeadersSize || texture.width > INT32_MAX ||
        texture.height > INT32_MAX)
        return BaseError(ERROR_FILE, "picture of %u x %u is too large for '%s'", texture.width, texture.height, path);

    ReplacingFile file;
    if (file.Open(path) != ERROR_NONE) return BaseError(ERROR_FILE, "could not open '%s'", path);
    const std::vector<std::uint8_t> headers =
        MakeHeaders(texture.width, texture.height, static_cast<std::uint32_t>(imageSize));
    if (file.Write(headers.data(), headers.size()) != ERROR_NONE ||
        WritePixels(file, texture, static_cast<std::size_t>(rowLength)) != ERROR_NONE || file.Commit() != ERROR_NONE)
        return BaseError(ERROR_FILE, "could not write '%s'", path);
    return ERROR_NONE;
}
