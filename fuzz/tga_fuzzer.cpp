// Reads arbitrary bytes as a TGA file, unscaled and scaled, and writes what loads back out.
#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    image_fuzzing::FuzzPicture("tga", data, size);
    return 0;
}
