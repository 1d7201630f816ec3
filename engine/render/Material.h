#pragma once

#include <vek/Vector4.h>
#include "render/RenderTypes.h"
#include "script/BaseClass.h"

#include <cstdint>
#include <vector>

class Texture;

// One texture layer of a material. Most layer commands configure the texture itself, so a
// texture that several layers load shares those settings.
class MaterialLayer : public BaseClass {
public:
    const char* ClassName() const override { return "MaterialLayer"; }

    Texture* texture = nullptr;  // owned by the resource manager
    std::uint32_t mipmaps = 1;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    ERROR_CODE loadTexture(CommandTree* command, int scale);
    ERROR_CODE setOperation(CommandTree* command, std::uint32_t Texture::*operation);
    ERROR_CODE setTextureProperty(CommandTree* command, bool& handled);
    ERROR_CODE animate(CommandTree* command);
    ERROR_CODE transform(CommandTree* command);
};

// How a primitive info is drawn: lighting colours, render flags, blend factors, two texture
// layers and extra passes drawn after it. Materials come from the resource manager's pool,
// which frees them all at clean-up; the pass list points into that pool.
class Material : public BaseClass {
public:
    Material();
    const char* ClassName() const override { return "Material"; }

    // A new material from the pool with the initial values.
    static Material* CreateMaterial();
    // A new material from the pool with source's values, textures shared and passes cloned;
    // the property table is the clone's own.
    static Material* CloneMaterial(const Material* source);
    // Copies every field of source but the property table (passes cloned into the pool).
    void CopyFrom(const Material& source);

    // Back to the initial values (no textures, no name) with no passes; the id stays, so
    // whatever sorts by it keeps the material in place.
    void Reset();

    int PassCount() const { return static_cast<int>(m_passes.size()); }
    Material* Pass(int index) const { return m_passes[static_cast<std::size_t>(index)]; }
    // The animation value of layer 0's texture, or 0 without one.
    float LayerAnimationValue() const;
    // Writes value into the textures of both layers.
    void SetAnimationValue(float value);

    std::uint32_t id;
    char name[64] = {};
    MaterialLayer layers[2];
    VECTOR4 ambient{1.0f, 1.0f, 1.0f, 1.0f};
    VECTOR4 diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    VECTOR4 specular{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 100.0f;
    VECTOR4 emissive{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t renderFlags = RenderFlags::LIGHTING | RenderFlags::Z_READ | RenderFlags::Z_WRITE | RenderFlags::FOG;
    BLEND_MODE sourceBlend = BlendModes::ONE;
    BLEND_MODE destinationBlend = BlendModes::ONE;

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    // A value-only material for Reset: no id taken, no properties.
    struct InitialValues {};
    explicit Material(InitialValues) : id(0) {}
    void addProperties();
    ERROR_CODE setRenderProperty(CommandTree* command);
    ERROR_CODE setBlendModes(CommandTree* command);

    std::vector<Material*> m_passes;  // owned by the material pool
};

// Blend factor by name ("ONE" ... "INVDESTCOLOR"); an unknown name reports the error and
// gives ONE.
BLEND_MODE ParseBlendMode(const char* name);
