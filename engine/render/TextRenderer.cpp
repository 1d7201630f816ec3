/*
 * Builds screen-space text for each frame. The static Text finds this component and the renderer,
 * picks the spec's area or the window, and passes a packed colour to AddText. AddText walks the
 * bytes, starting each line at lineStart, which measures the line for right or centred alignment.
 * addQuad writes four vertices into the shared array and six indices into the font's own list.
 * Update rewinds the shared vertex count and each font's counts, so text lasts one frame, and Draw
 * submits every font that received quads to its bucket.
 */
#include "render/TextRenderer.h"

#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/VertexArray.h"
#include "script/CommandTree.h"
#include "script/EngineServices.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kGlyphDepth = 0.9f;
// This value is subtracted from every corner, moving each quad half a pixel left and up.
constexpr float kPixelCentre = 0.5f;
// Added to every measured line width, so a right-aligned line ends 2 pixels left of its anchor and
// a centred one 1 pixel left.
constexpr float kLineWidthMargin = 2.0f;
constexpr std::uint32_t kVerticesPerGlyph = 4;
constexpr std::uint32_t kIndicesPerGlyph = 6;
// The corners of a quad in vertex order A (bottom left), B (top left), C (bottom right),
// D (top right), drawn as the triangles A-B-C and D-C-B.
constexpr std::uint16_t kQuadIndices[kIndicesPerGlyph] = {0, 1, 2, 3, 2, 1};

// Ids stay unique across re-created components.
int g_nextFontId = 0;

const TextSpec& DefaultSpec()
{
    // Built on first use. A null spec therefore means font -1 (the first font), grey, top-left
    // anchoring and size 0.05.
    static const TextSpec spec;
    return spec;
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float value : values) {
        // A single NaN or infinity rejects the whole set.
        if (!std::isfinite(value)) return false;
    }
    return true;
}

} // namespace

TextRenderer* TextRenderer::Get() { return static_cast<TextRenderer*>(EngineServices::GetComponent(TEXTRENDERER)); }

// The window's size is read at every call, so a text without an area follows resizes.
void TextRenderer::Text(const char* text, const TextSpec* spec)
{
    if (spec == nullptr) spec = &DefaultSpec();
    TextRenderer* self = Get();
    auto* renderer = static_cast<Renderer*>(EngineServices::GetComponent(RENDERER));
    if (self == nullptr || renderer == nullptr || text == nullptr) return;
    TextArea window;
    // Without a window, the area stays 0 by 0 at the origin, which gives a line height of 0.
    if (const Window* frame = renderer->GetWindow()) {
        window.w = static_cast<float>(frame->Width());
        window.h = static_cast<float>(frame->Height());
    }
    const VECTOR4& c = spec->colour;
    self->AddText(text, *spec, spec->area != nullptr ? *spec->area : window, renderer->ColorToVertexColor(c.x, c.y, c.z, c.w));
}

TextRenderer::TextRenderer()
{
    // All kMaxVertices are allocated once here and never grown, which is why AddText stops at that
    // cap.
    if (CreateVertexArray(m_vertices, "VERTEX2D1", VertexFlags::SCREEN_POSITION | VertexFlags::TEXCOORD1) ==
        ERROR_NONE)
        m_vertices->Allocate(kMaxVertices);
}

TextRenderer::~TextRenderer() = default;

void TextRenderer::Update(float /*seconds*/)
{
    for (const std::unique_ptr<FontRecord>& font : m_fonts) {
        // Only the counts are reset. The index buffers and vertex data stay allocated and are
        // overwritten by the next frame's text.
        font->primitive->indexCount = 0;
        font->primitive->primitiveCount = 0;
    }
    m_usedVertices = 0;
}

void TextRenderer::Draw(Renderer* renderer)
{
    // m_usedVertices stays 0 after Update until a quad is added, so a frame without text submits
    // nothing.
    if (m_usedVertices == 0 || renderer == nullptr) return;
    for (const std::unique_ptr<FontRecord>& font : m_fonts) {
        // Fonts that received no quads this frame are skipped.
        if (font->primitive->indexCount != 0)
            renderer->Submit(font->bucket, font->primitive.get(), font->font.GetMaterial(), 0.0f);
    }
}

ERROR_CODE TextRenderer::executeCommandTree(CommandTree* command)
{
    // Only the form with exactly one string value is handled here; any other form falls through to
    // the base class.
    if (Is(command, "LoadFont") && command->ValueCount() == 1 && command->Value(0)->kind == VALUE_STRING) {
        LoadFont(command->Value(0)->text);
        return ERROR_NONE;
    }
    return EngineComponent::executeCommandTree(command);
}

int TextRenderer::LoadFont(const char* name)
{
    if (name == nullptr || m_vertices == nullptr) return -1;
    for (const std::unique_ptr<FontRecord>& font : m_fonts) {
        // An exact name match returns the existing id, so nothing is loaded twice.
        if (font->name == name) return font->id;
    }
    auto record = std::make_unique<FontRecord>();
    // A failed load returns -1 before an id is taken, so ids advance only on successful loads.
    if (record->font.Load(name) != ERROR_NONE) return -1;
    record->id = g_nextFontId++;
    record->name.assign(name, std::min(std::strlen(name), kMaxNameLength));
    // Index storage is fixed at kMaxIndicesPerFont, and the primitive info points into it, so the
    // vector must not be resized afterwards.
    record->indices.assign(kMaxIndicesPerFont, 0);
    record->primitive = CreateOwnedPrimitiveInfo();
    // All fonts share the component's one vertex array; each font's index list addresses the quads
    // it wrote.
    record->primitive->vertexArray = m_vertices.get();
    record->primitive->indices = record->indices.data();
    record->primitive->primitiveType = PRIMITIVE_TRIANGLELIST;
    m_fonts.push_back(std::move(record));
    return m_fonts.back()->id;
}

void TextRenderer::SetFontBucket(int id, RENDERBUCKET_TYPE bucket)
{
    for (const std::unique_ptr<FontRecord>& font : m_fonts) {
        // Ids come from an increasing counter, so at most one font matches; an unknown id changes
        // nothing.
        if (font->id == id) font->bucket = bucket;
    }
}

const PrimitiveInfo* TextRenderer::FontPrimitive(int id) const
{
    const FontRecord* font = selectFont(id);
    return font != nullptr ? font->primitive.get() : nullptr;
}

TextRenderer::FontRecord* TextRenderer::selectFont(int id) const
{
    if (m_fonts.empty()) return nullptr;
    for (const std::unique_ptr<FontRecord>& font : m_fonts) {
        if (font->id == id) return font.get();
    }
    // An id that no font has falls back to the first font loaded, which is how the default spec's
    // -1 resolves.
    return m_fonts.front().get();
}

// 0 for what is no glyph: control characters, bytes above 127, broken records.
float TextRenderer::glyphWidth(const BitmapFont& font, unsigned char character, float lineHeight) const
{
    const GlyphShape* shape = font.Shape(character);
    if (shape == nullptr || !shape->isGlyph) return 0.0f;
    const float width = lineHeight * shape->aspect;
    return std::isfinite(width) ? width : 0.0f;
}

float TextRenderer::lineWidth(const BitmapFont& font, const unsigned char* line, float lineHeight) const
{
    float width = kLineWidthMargin;
    // Measures up to the end of the line or text. For example, "ab" with 10-pixel glyphs measures
    // 2 + 10 + 10 = 22.
    for (; *line != '\0' && *line != '\n'; ++line) width += glyphWidth(font, *line, lineHeight);
    return width;
}

float TextRenderer::lineStart(const BitmapFont& font, const unsigned char* line, const TextSpec& spec,
                              const TextArea& area, float lineHeight) const
{
    // With area x 100, w 800 and spec.x 0.5, the anchor is at 500. A right-aligned 22-pixel line
    // then starts at 478, a centred one at 489.
    const float start = area.x + area.w * spec.x;
    if (spec.horizontalAlignment == TEXT_RIGHT) return start - lineWidth(font, line, lineHeight);
    if (spec.horizontalAlignment == TEXT_CENTER) return start - lineWidth(font, line, lineHeight) * 0.5f;
    return start;
}

void TextRenderer::AddText(const char* text, const TextSpec& spec, const TextArea& area, std::uint32_t colour)
{
    FontRecord* record = selectFont(spec.font);
    if (text == nullptr || m_vertices == nullptr || record == nullptr) return;
    const BitmapFont& font = record->font;
    const float lineHeight = area.h * spec.size;
    // The offset raises every glyph so the anchor sits at the middle or bottom of the line. With a
    // line height of 40, centred text is drawn 20 pixels higher.
    const float offset = spec.verticalAlignment == TEXT_CENTER   ? lineHeight * 0.5f
                         : spec.verticalAlignment == TEXT_BOTTOM ? lineHeight
                                                                 : 0.0f;
    const auto* character = reinterpret_cast<const unsigned char*>(text);
    float x = lineStart(font, character, spec, area, lineHeight);
    float y = area.y + area.h * spec.y;
    for (; *character != '\0'; ++character) {
        // Checked before each byte, so text stops mid-line once either cap is reached. A quad
        // takes 4 vertices and 6 indices, which divide both caps exactly, so a quad never runs
        // past one.
        if (m_usedVertices >= kMaxVertices || record->primitive->indexCount >= kMaxIndicesPerFont) return;
        if (*character == '\n') {
            // A newline restarts x at the next line's aligned start, measured from the byte after
            // it.
            x = lineStart(font, character + 1, spec, area, lineHeight);
            y += lineHeight;
            continue;
        }
        const GlyphShape* shape = font.Shape(*character);
        // A byte that is not a glyph neither draws nor advances x.
        if (shape == nullptr || !shape->isGlyph) continue;
        const float width = lineHeight * shape->aspect;
        if (!std::isfinite(width)) continue;
        if (*character != ' ' && shape->drawable)
            addQuad(*record, *font.Record(*character), x, y - offset, width, lineHeight, colour);
        x += width;
    }
}

// A quad with any corner that is not finite is left out: the backend never sees one.
bool TextRenderer::addQuad(FontRecord& font, const GlyphRecord& glyph, float left, float top, float width,
                           float height, std::uint32_t colour)
{
    // For example, a left edge of 10 with width 12 becomes 9.5 to 21.5.
    const float x0 = left - kPixelCentre;
    const float y0 = top - kPixelCentre;
    const float x1 = left + width - kPixelCentre;
    const float y1 = top + height - kPixelCentre;
    if (!AllFinite({x0, y0, x1, y1})) return false;
    // Texture v is flipped as 1 - v. The bottom corners take vb and the top corners va, in the A B
    // C D order that kQuadIndices expects.
    const float corners[kVerticesPerGlyph][4] = {
        {x0, y1, glyph.ua, 1.0f - glyph.vb},
        {x0, y0, glyph.ua, 1.0f - glyph.va},
        {x1, y1, glyph.ub, 1.0f - glyph.vb},
        {x1, y0, glyph.ub, 1.0f - glyph.va},
    };
    const std::uint32_t first = m_usedVertices;
    for (std::uint32_t corner = 0; corner < kVerticesPerGlyph; ++corner) {
        float* position = m_vertices->GetTransformedPosition(first + corner);
        position[0] = corners[corner][0];
        position[1] = corners[corner][1];
        position[2] = kGlyphDepth;
        position[3] = 1.0f;
        *m_vertices->GetColor(first + corner) = colour;
        float* texCoord = m_vertices->GetTexCoord(first + corner, 0);
        texCoord[0] = corners[corner][2];
        texCoord[1] = corners[corner][3];
    }
    PrimitiveInfo& primitive = *font.primitive;
    // Indices are the quad's first vertex plus the pattern, so a quad whose first vertex is 4
    // writes 4, 5, 6, 7, 6, 5. kMaxVertices keeps every index within 16 bits.
    for (std::uint16_t index : kQuadIndices)
        font.indices[primitive.indexCount++] = static_cast<std::uint16_t>(first + index);
    primitive.primitiveCount += 2;
    m_usedVertices += kVerticesPerGlyph;
    return true;
}
