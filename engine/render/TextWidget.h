#pragma once

#include "render/TextSpec.h"
#include "render/Widget.h"

// A widget drawn as a text (at most 127 characters) by the text renderer. Its rectangle
// places the text inside the parent: x and y are fractions of the parent's width and
// height, h the line height as a fraction of the parent's height; the treatments choose the
// alignments. Until the first layout or colour change after Init the text uses the default
// spec (grey, top-left of the window). Script property: text.
class TextWidget final : public Widget {
public:
    static constexpr std::size_t kTextSize = 128;

    TextWidget();

    void Draw(Renderer* renderer) override;
    void Init(Widget* parent) override;
    void CopyFrom(Widget* source) override;
    void SetText(const char* text) override;
    void OnLayoutChanged() override;
    void OnColorChanged() override;

    const char* Text() const { return m_text; }
    const TextSpec& Spec() const { return m_spec; }

private:
    char m_text[kTextSize] = {};
    TextSpec m_spec;
    TextArea m_area;  // the parent's rectangle at the last layout; m_spec.area points here
};
