#pragma once

#include <vek/Vector4.h>
#include "render/ScreenQuad.h"
#include "script/BaseClass.h"

class Material;

// The interface's mouse cursor: a square of `size` pixels whose top-left corner is (x, y),
// drawn in the overlay bucket with its own material (alpha-blended ONE / INVSRCALPHA at
// construction). Script: properties size (32) and color, command Material { block }.
class InterfaceCursor final : public BaseClass {
public:
    InterfaceCursor();

    const char* ClassName() const override { return "InterfaceCursor"; }
    // Places the quad at the position cut to whole pixels and submits it.
    void Draw(Renderer* renderer) override;

    float Size() const { return m_size; }
    const VECTOR4& Color() const { return m_color; }
    Material* GetMaterial() const { return m_material; }
    const ScreenQuad& Quad() const { return m_quad; }

    float x = 0.0f;
    float y = 0.0f;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    ScreenQuad m_quad;
    Material* m_material = nullptr;  // owned by the material pool
    float m_size = 32.0f;
    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};
