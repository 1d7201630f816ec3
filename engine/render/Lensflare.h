#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector4.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "script/BaseClass.h"

#include <cstdint>
#include <memory>

class Material;
class Renderer;

// One sprite of a corona's lens flare ("Lensflare"): a screen-space square on the line from
// the centre of the view through the light's image. offset 1 puts it on the light, 0 on the
// centre, negative values beyond the centre. Its material adds light (ALPHABLEND with the
// default ONE, ONE blending). Properties: color (vector4), size (half the edge is window
// width x size x 0.5 pixels), offset. Command: Material { ... }.
class Lensflare : public BaseClass {
public:
    Lensflare();
    ~Lensflare() override;

    const char* ClassName() const override { return "Lensflare"; }

    // Draws the sprite for a view centre and a light at those screen points (pixels).
    using BaseClass::Draw;
    void Draw(Renderer* renderer, const VECTOR4& centre, const VECTOR4& light);

    Material* GetMaterial() const { return m_material; }
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_quad.get(); }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    Material* m_material = nullptr;  // owned by the material pool
    // The array comes before the primitive info that points at it, so that the info leaves
    // the resource manager's list before it goes.
    std::unique_ptr<VertexArray> m_vertices;
    std::uint16_t m_indices[6] = {0, 1, 2, 0, 2, 3};
    OwnedPrimitiveInfo m_quad;
    float m_size = 0.05f;
    float m_offset = 1.0f;
};
