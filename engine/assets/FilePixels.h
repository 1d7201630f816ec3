#pragma once

#include <vek/ErrorCode.h>

#include <cstdint>

class ContentFile;
class Texture;

// How a picture reader found the pixels laid out in its file, starting at the file's
// current position.
struct FilePixelLayout {
    std::int64_t width = 0;            // as the header gives it; must be at least 1
    std::int64_t height = 0;           // number of rows, at least 1
    std::uint32_t bytesPerPixel = 3;   // 3 (blue, green, red) or 4 (and alpha)
    std::uint32_t rowPadding = 0;      // bytes skipped after each row
    bool topRowFirst = false;          // the file stores the top row first
};

// Checks the layout against the bytes the file still holds before allocating anything,
// reads every row, reduces the picture by the texture scaling settings when scale is set,
// and only then puts it into texture. Error 3 naming the file for an invalid size or too
// few bytes; texture is then unchanged.
ERROR_CODE ReadFilePixels(Texture& texture, ContentFile& file, const FilePixelLayout& layout, int scale);

// Reports error 3 for a file that ends before its picture does.
ERROR_CODE ReportTruncatedImage(const ContentFile& file);
