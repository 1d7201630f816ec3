#include "platform/FreeTypeRasterizer.h"

#include "assets/GlyphCanvas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <dlfcn.h>
#include <memory>

namespace {

// Fontconfig keeps process-wide caches while it is loaded, which cannot be freed safely
// while a host may use Fontconfig too. Keeping it loaded for the life of the process, as a
// host linked with it does, leaves those caches reachable after the engine is unloaded
// instead of orphaning them.
void KeepFontconfigLoaded()
{
    static void* const handle = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    static_cast<void>(handle);
}

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using OwnedConfig = std::unique_ptr<FcConfig, ConfigRelease>;
using OwnedPattern = std::unique_ptr<FcPattern, PatternRelease>;

struct FaceMatch {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
};

// Fontconfig's best scalable match for the family at the weight; false when there is none.
bool MatchFace(const char* family, bool bold, FaceMatch& match)
{
    const OwnedConfig config(FcInitLoadConfigAndFonts());
    const OwnedPattern pattern(FcPatternCreate());
    if (config == nullptr || pattern == nullptr) return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern) == FcFalse) return false;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const OwnedPattern found(FcFontMatch(config.get(), pattern.get(), &result));
    if (found == nullptr) return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return false;
    match.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index) != FcResultMatch) match.index = 0;
    if (FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &match.weight) != FcResultMatch) match.weight = FC_WEIGHT_REGULAR;
    return true;
}

std::int64_t CeilPixels(FT_Pos value) { return (static_cast<std::int64_t>(value) + 63) >> 6; }

// Where the spans of one glyph go: rows of the outline (y upwards from the baseline) become
// canvas rows below the cell's top.
struct SpanTarget {
    GlyphCanvas* canvas;
    std::int64_t baselineRow;  // the canvas row just below the baseline
};

void InkSpans(int y, int count, const FT_Span* spans, void* user)
{
    const SpanTarget& target = *static_cast<const SpanTarget*>(user);
    const std::int64_t row = target.baselineRow - 1 - y;
    for (int i = 0; i < count; ++i) {
        for (int x = 0; x < spans[i].len; ++x) target.canvas->Ink(spans[i].x + x, row, spans[i].coverage);
    }
}

} // namespace

std::unique_ptr<GlyphRasterizer> CreateSystemRasterizer() { return std::make_unique<FreeTypeRasterizer>(); }

FreeTypeRasterizer::FreeTypeRasterizer()
{
    if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
}

FreeTypeRasterizer::~FreeTypeRasterizer()
{
    releaseFace();
    if (m_library != nullptr) FT_Done_FreeType(m_library);
}

void FreeTypeRasterizer::releaseFace()
{
    if (m_face != nullptr) FT_Done_Face(m_face);
    m_face = nullptr;
    m_faceFile.clear();
}

ERROR_CODE FreeTypeRasterizer::SelectFace(const char* family, bool bold, std::uint32_t emPixels)
{
    releaseFace();
    KeepFontconfigLoaded();
    FaceMatch match;
    if (m_library == nullptr || family == nullptr || !MatchFace(family, bold, match)) return ERROR_FAILED;
    if (FT_New_Face(m_library, match.file.c_str(), match.index, &m_face) != 0) {
        m_face = nullptr;
        return ERROR_FAILED;
    }
    if (FT_IS_SCALABLE(m_face) == 0 || FT_Set_Pixel_Sizes(m_face, 0, emPixels) != 0) {
        releaseFace();
        return ERROR_FAILED;
    }
    m_faceFile = match.file;
    m_embolden = bold && match.weight < FC_WEIGHT_BOLD && (m_face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    const FT_Size_Metrics& metrics = m_face->size->metrics;
    m_ascent = CeilPixels(metrics.ascender);
    m_cellHeight = CeilPixels(metrics.ascender - metrics.descender);
    return ERROR_NONE;
}

bool FreeTypeRasterizer::loadGlyph(unsigned char character)
{
    if (m_face == nullptr || FT_Load_Char(m_face, character, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    if (m_embolden) FT_GlyphSlot_Embolden(m_face->glyph);
    return true;
}

GlyphCell FreeTypeRasterizer::Measure(unsigned char character)
{
    GlyphCell cell;
    cell.height = m_cellHeight;
    if (loadGlyph(character)) cell.width = (static_cast<std::int64_t>(m_face->glyph->advance.x) + 32) >> 6;
    return cell;
}

// The outline is rendered straight into the canvas through spans clipped to the picture, so
// no glyph bitmap is made, however large the size.
void FreeTypeRasterizer::Draw(unsigned char character, std::int64_t x, std::int64_t y, GlyphCanvas& canvas)
{
    if (!loadGlyph(character) || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    // A cell that starts below the picture has no ink in it.
    if (y >= static_cast<std::int64_t>(canvas.Height())) return;
    const std::int64_t baselineRow = y + m_ascent;
    FT_Outline& outline = m_face->glyph->outline;
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(x * 64), 0);
    SpanTarget target{&canvas, baselineRow};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = InkSpans;
    params.user = &target;
    params.clip_box.xMin = 0;
    params.clip_box.xMax = static_cast<FT_Pos>(canvas.Width());
    // Outline rows run upwards from the baseline: the picture spans these.
    params.clip_box.yMin = static_cast<FT_Pos>(baselineRow - static_cast<std::int64_t>(canvas.Height()));
    params.clip_box.yMax = static_cast<FT_Pos>(baselineRow);
    FT_Outline_Render(m_library, &outline, &params);
}
