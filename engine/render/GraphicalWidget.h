#pragma once

#include "render/ScreenQuad.h"
#include "render/Widget.h"

class Material;

// A widget drawn as a quad in its widget's colour with a material of its own (render flags
// 0 after Init), submitted to the interface bucket in tree order. Script: Material { block }.
class GraphicalWidget final : public Widget {
public:
    GraphicalWidget();

    void Draw(Renderer* renderer) override;
    void Init(Widget* parent) override;
    void CopyFrom(Widget* source) override;
    void OnLayoutChanged() override;
    void OnColorChanged() override;

    const ScreenQuad& Quad() const { return m_quad; }
    Material* GetMaterial() const { return m_material; }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    ScreenQuad m_quad;
    Material* m_material = nullptr;  // owned by the material pool, kept across lives
};
