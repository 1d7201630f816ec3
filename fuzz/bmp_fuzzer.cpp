// Reads arbitrary bytes as a BMP file, unscaled and scaled, and writes what loads back out.
#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    image_fuzzing::FuzzPicture("bmp", data, size);
    return 0;
}
