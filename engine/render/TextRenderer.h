#pragma once

#include "assets/BitmapFont.h"
#include <vek/Export.h>
#include "script/EngineComponent.h"
#include "render/PrimitiveInfo.h"
#include "render/RenderTypes.h"
#include "render/TextSpec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Renderer;
class VertexArray;

// The TEXTRENDERER component: draws screen-space text with bitmap fonts. Texts asked for
// during a frame (through the static Text) become textured quads in one shared vertex array
// with one index list per font; Draw submits each font once to the interface bucket and
// Update clears the frame's text. Everything is allocated up front: 12000 vertices shared,
// 6000 indices per font, so a frame holds at most 3000 glyphs and 1000 of one font; the
// rest is dropped silently.
class TextRenderer final : public EngineComponent {
public:
    static constexpr std::uint32_t kMaxVertices = 12000;
    static constexpr std::uint32_t kMaxIndicesPerFont = 6000;
    static constexpr std::size_t kMaxNameLength = 255;

    // Draws text this frame in the TEXTRENDERER component; a null spec means the default
    // spec. Nothing happens without TEXTRENDERER and RENDERER components or any font.
    static VEK_API void Text(const char* text, const TextSpec* spec);
    // The component in its slot, or null.
    static TextRenderer* Get();

    TextRenderer();
    ~TextRenderer() override;

    const char* ClassName() const override { return "TextRenderer"; }
    EngineComponentType ComponentType() const override { return TEXTRENDERER; }
    void Update(float seconds) override;
    void Draw(Renderer* renderer) override;

    // The font's id, or -1 when it cannot be loaded. A name already loaded (compared
    // exactly) gives its id again.
    int LoadFont(const char* name);
    // Every text of the font with this id (exactly; no other font) goes to bucket from now on.
    void SetFontBucket(int id, RENDERBUCKET_TYPE bucket);
    // Lays text out in area with colour, a vertex colour packed by the renderer.
    void AddText(const char* text, const TextSpec& spec, const TextArea& area, std::uint32_t colour);

    // What the frame holds so far.
    std::uint32_t UsedVertices() const { return m_usedVertices; }
    const VertexArray& Vertices() const { return *m_vertices; }
    int FontCount() const { return static_cast<int>(m_fonts.size()); }
    // The primitive info of the font with this id (or the first font), null without fonts.
    const PrimitiveInfo* FontPrimitive(int id) const;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    struct FontRecord {
        int id = -1;
        BitmapFont font;
        std::string name;
        std::vector<std::uint16_t> indices;
        OwnedPrimitiveInfo primitive;
        RENDERBUCKET_TYPE bucket = RENDERBUCKET_INTERFACE;
    };

    FontRecord* selectFont(int id) const;
    float glyphWidth(const BitmapFont& font, unsigned char character, float lineHeight) const;
    float lineWidth(const BitmapFont& font, const unsigned char* line, float lineHeight) const;
    float lineStart(const BitmapFont& font, const unsigned char* line, const TextSpec& spec, const TextArea& area,
                    float lineHeight) const;
    bool addQuad(FontRecord& font, const GlyphRecord& glyph, float left, float top, float width, float height,
                 std::uint32_t colour);

    std::vector<std::unique_ptr<FontRecord>> m_fonts;
    std::unique_ptr<VertexArray> m_vertices;
    std::uint32_t m_usedVertices = 0;
};
