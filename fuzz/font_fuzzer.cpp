// Reads arbitrary bytes as a .fnt glyph table. A table that reads must give every character
// a shape the text renderer can use as it is: a glyph has a finite, bounded aspect and a
// drawable one lies inside the picture.
#include "assets/BitmapFont.h"
#include "script/ContentFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = "/tmp/vek_font_fuzzer_" + std::to_string(::getpid()) + ".fnt";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Require(out != nullptr);
    Require(size == 0 || std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    ContentFile file;
    Require(file.Open(path.c_str(), ContentFile::MODE_READ) == ERROR_NONE);
    BitmapFont font;
    const ERROR_CODE result = font.ReadTable(file, path.c_str());
    Require((result == ERROR_NONE) == (size >= BitmapFont::kFileSize));
    for (int character = 0; character < 256; ++character) {
        const GlyphShape* shape = font.Shape(static_cast<unsigned char>(character));
        if (shape == nullptr) continue;
        if (!shape->isGlyph) {
            Require(!shape->drawable);
            continue;
        }
        Require(std::isfinite(shape->aspect) && shape->aspect >= 0.0f && shape->aspect <= 65536.0f);
        const float glyphWidth = 1000.0f * shape->aspect;
        Require(std::isfinite(glyphWidth));
        if (shape->drawable) {
            const GlyphRecord& r = *font.Record(static_cast<unsigned char>(character));
            Require(r.ua >= 0.0f && r.va >= 0.0f && r.ub <= 1.0f && r.vb <= 1.0f);
        }
    }
    std::remove(path.c_str());
    return 0;
}
