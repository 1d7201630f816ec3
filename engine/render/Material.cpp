/*
 * Implements materials, their texture layers and the script commands that configure them.
 * Materials take ids in sequence from a counter in this file, and new ones come from the resource
 * manager's pool. AddPass creates a pooled pass and runs its block, Layer hands a block to layer 0
 * or 1, SetRenderProperty switches a named flag and SetBlendModes parses two factors. Most layer
 * commands act on the layer's texture, so they need a texture loaded first.
 */
#include "render/Material.h"

#include "assets/Texture.h"
#include "core/Error.h"
#include "script/CommandTree.h"
#include "script/ResourceManager.h"
#include <vek/Value.h>

#include <cstring>

namespace {

// Each Material constructor call takes the next value; the InitialValues constructor takes none.
std::uint32_t g_nextMaterialId = 0;

struct NamedBit {
    const char* name;
    std::uint32_t bit;
};

constexpr NamedBit kRenderProperties[] = {
    {"LIGHTING", RenderFlags::LIGHTING}, {"Z_READ", RenderFlags::Z_READ},     {"Z_WRITE", RenderFlags::Z_WRITE},
    {"SPECULAR", RenderFlags::SPECULAR}, {"FOG", RenderFlags::FOG},           {"ALPHABLEND", RenderFlags::ALPHABLEND},
};

constexpr NamedBit kTextureProperties[] = {
    {"CLAMPUV", Texture::CLAMPUV},
    {"FILTERS", Texture::FILTERS},
    {"SPHEREMAP", Texture::SPHEREMAP},
};

// ParseBlendMode casts the index to BLEND_MODE, so an entry's position is its mode's value:
// SRCALPHA gives 3.
constexpr const char* kBlendNames[] = {"ONE", "ZERO", "SRCCOLOR", "SRCALPHA", "INVSRCCOLOR", "INVSRCALPHA",
                                       "INVDESTCOLOR"};

bool IsKind(const VALUE* value, VALUE_KIND kind) { return value != nullptr && value->kind == kind; }

template <std::size_t N>
const NamedBit* FindBit(const NamedBit (&table)[N], const char* name)
{
    for (const NamedBit& entry : table) {
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

// Copies at most 63 characters and always writes the terminator, so a longer name is cut.
void CopyName(char (&destination)[64], const char* source)
{
    std::size_t length = 0;
    for (; source[length] != '\0' && length < sizeof(destination) - 1; ++length) destination[length] = source[length];
    destination[length] = '\0';
}

} // namespace

BLEND_MODE ParseBlendMode(const char* name)
{
    for (int mode = 0; mode < static_cast<int>(sizeof(kBlendNames) / sizeof(kBlendNames[0])); ++mode) {
        // The match is exact and case-sensitive.
        if (std::strcmp(kBlendNames[mode], name) == 0) return static_cast<BLEND_MODE>(mode);
    }
    // The error is reported, but the caller still gets ONE, so the command goes on with that
    // factor.
    BaseError(ERROR_FAILED, "Unknown blend mode: '%s'", name);
    return BlendModes::ONE;
}

// --- Material -------------------------------------------------------------------------------

Material::Material() : id(g_nextMaterialId++) { addProperties(); }

void Material::addProperties()
{
    addProperty("ambient", &ambient, PROPERTY_VECTOR4, sizeof(ambient));
    addProperty("diffuse", &diffuse, PROPERTY_VECTOR4, sizeof(diffuse));
    addProperty("specular", &specular, PROPERTY_VECTOR4, sizeof(specular));
    addProperty("shininess", &shininess, PROPERTY_FLOAT, sizeof(shininess));
    addProperty("emissive", &emissive, PROPERTY_VECTOR4, sizeof(emissive));
}

Material* Material::CreateMaterial() { return ResourceManager::CreateMaterial(); }

Material* Material::CloneMaterial(const Material* source) { return ResourceManager::CreateMaterial(source); }

void Material::CopyFrom(const Material& source)
{
    // id is copied too; a caller that needs to keep its own id must save and restore it.
    id = source.id;
    CopyName(name, source.name);
    for (int layer = 0; layer < 2; ++layer) {
        // Texture pointers are shared with source, and each layer keeps its own property table.
        layers[layer].texture = source.layers[layer].texture;
        layers[layer].mipmaps = source.layers[layer].mipmaps;
    }
    ambient = source.ambient;
    diffuse = source.diffuse;
    specular = source.specular;
    shininess = source.shininess;
    emissive = source.emissive;
    renderFlags = source.renderFlags;
    sourceBlend = source.sourceBlend;
    destinationBlend = source.destinationBlend;
    // Passes are cloned into the pool, so source and copy never share a pass object.
    m_passes.clear();
    for (const Material* pass : source.m_passes) m_passes.push_back(CloneMaterial(pass));
}

void Material::Reset()
{
    name[0] = '\0';
    for (MaterialLayer& layer : layers) {
        layer.texture = nullptr;
        layer.mipmaps = 1;
    }
    // Reading the defaults from a fresh object keeps Reset in step with the member initialisers.
    const Material initial{InitialValues{}};
    ambient = initial.ambient;
    diffuse = initial.diffuse;
    specular = initial.specular;
    shininess = initial.shininess;
    emissive = initial.emissive;
    renderFlags = initial.renderFlags;
    sourceBlend = initial.sourceBlend;
    destinationBlend = initial.destinationBlend;
    m_passes.clear();
}

float Material::LayerAnimationValue() const
{
    return layers[0].texture != nullptr ? layers[0].texture->GetAnimationValue() : 0.0f;
}

void Material::SetAnimationValue(float value)
{
    for (MaterialLayer& layer : layers) {
        if (layer.texture != nullptr) layer.texture->SetAnimationValue(value);
    }
}

ERROR_CODE Material::executeCommandTree(CommandTree* command)
{
    const int count = command->ValueCount();
    if (Is(command, "AddPass") && count == 0) {
        // The pass is added to the list before its block runs, so it stays whatever the block
        // does.
        Material* pass = CreateMaterial();
        m_passes.push_back(pass);
        pass->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "Layer") && count == 1 && IsKind(command->Value(0), VALUE_INT)) {
        const int layer = command->Value(0)->intValue;
        // Only layers 0 and 1 exist; for example, Layer(2) reports an invalid argument.
        if (layer < 0 || layer > 1) return BaseError(ERROR_INVALID_ARGUMENT, "material layer %d", layer);
        layers[layer].ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "SetRenderProperty") && count == 2) return setRenderProperty(command);
    if (Is(command, "SetBlendModes")) return setBlendModes(command);
    return BaseClass::executeCommandTree(command);
}

ERROR_CODE Material::setRenderProperty(CommandTree* command)
{
    const VALUE* property = command->Value(0);
    const VALUE* state = command->Value(1);
    const NamedBit* entry = FindBit(kRenderProperties, property->text);
    if (!IsKind(property, VALUE_IDENTIFIER) || entry == nullptr)
        return BaseError(ERROR_INVALID_ARGUMENT, "SetRenderProperty: '%s'", property->text);
    // IsTrue decides the state: a true value sets the bit, and anything else clears it.
    if (IsTrue(state->text)) renderFlags |= entry->bit;
    else renderFlags &= ~entry->bit;
    return ERROR_NONE;
}

ERROR_CODE Material::setBlendModes(CommandTree* command)
{
    // SetBlendModes is matched by name alone, so a wrong value count is caught here rather than
    // reaching the base class.
    if (command->ValueCount() != 2 || !IsKind(command->Value(0), VALUE_IDENTIFIER) ||
        !IsKind(command->Value(1), VALUE_IDENTIFIER))
        return BaseError(ERROR_INVALID_ARGUMENT, "SetBlendModes");
    sourceBlend = ParseBlendMode(command->Value(0)->text);
    destinationBlend = ParseBlendMode(command->Value(1)->text);
    return ERROR_NONE;
}

// --- MaterialLayer --------------------------------------------------------------------------

ERROR_CODE MaterialLayer::executeCommandTree(CommandTree* command)
{
    const int count = command->ValueCount();
    if (Is(command, "NoMipmaps") && count == 0) {
        // The mipmaps value is passed to the loader when a texture loads, so NoMipmaps must come
        // before SetTexture to affect it.
        mipmaps = 0;
        return ERROR_NONE;
    }
    // SetTexture passes scale 1 to the loader, and SetFixedSizeTexture passes 0.
    if (Is(command, "SetTexture") && count == 1) return loadTexture(command, 1);
    if (Is(command, "SetFixedSizeTexture") && count == 1) return loadTexture(command, 0);
    if (Is(command, "Animate") && (count == 1 || count == 2)) return animate(command);
    if (Is(command, "SetColorOp") && count == 1) return setOperation(command, &Texture::colorOperation);
    if (Is(command, "SetAlphaOp") && count == 1) return setOperation(command, &Texture::alphaOperation);
    if (Is(command, "SetTextureProperty")) {
        bool handled = true;
        const ERROR_CODE result = setTextureProperty(command, handled);
        if (handled) return result;
    }
    if ((Is(command, "Translate") || Is(command, "Scale")) && count == 2) return transform(command);
    return BaseClass::executeCommandTree(command);
}

ERROR_CODE MaterialLayer::loadTexture(CommandTree* command, int scale)
{
    const VALUE* file = command->Value(0);
    if (!IsKind(file, VALUE_STRING)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", command->Name());
    Texture* loaded = nullptr;
    const ERROR_CODE result = ResourceManager::LoadTexture(file->text, &loaded, scale, static_cast<int>(mipmaps));
    // On failure the layer keeps its previous texture.
    if (result != ERROR_NONE) return result;
    texture = loaded;
    return ERROR_NONE;
}

ERROR_CODE MaterialLayer::setOperation(CommandTree* command, std::uint32_t Texture::*operation)
{
    const VALUE* value = command->Value(0);
    if (texture == nullptr)
        return BaseError(ERROR_FAILED, "%s: '%s' ignored - no texture specified yet", command->Name(), value->text);
    // The member pointer selects which Texture field receives the value: MOD writes 2 and ADD
    // writes 3.
    if (IsKind(value, VALUE_IDENTIFIER) && std::strcmp(value->text, "MOD") == 0) texture->*operation = 2;
    else if (IsKind(value, VALUE_IDENTIFIER) && std::strcmp(value->text, "ADD") == 0) texture->*operation = 3;
    else return BaseError(ERROR_INVALID_ARGUMENT, "%s", command->Name());
    return ERROR_NONE;
}

ERROR_CODE MaterialLayer::setTextureProperty(CommandTree* command, bool& handled)
{
    const VALUE* property = command->Value(0);
    if (command->ValueCount() != 2 || !IsKind(property, VALUE_IDENTIFIER) ||
        !IsKind(command->Value(1), VALUE_IDENTIFIER))
        return BaseError(ERROR_INVALID_ARGUMENT, "SetTextureProperty: '%s'", property != nullptr ? property->text : "");
    const NamedBit* entry = FindBit(kTextureProperties, property->text);
    // An unknown property name is not an error here: handled goes false, and executeCommandTree
    // then passes the command on to the base class.
    if (entry == nullptr) {
        handled = false;
        return ERROR_NONE;
    }
    if (texture == nullptr)
        return BaseError(ERROR_FAILED, "SetTextureProperty: '%s' ignored - no texture specified yet", property->text);
    // The setting changes the texture itself, so every layer that loaded the same texture sees it.
    texture->SetTextureProperty(entry->bit, IsTrue(command->Value(1)->text));
    return ERROR_NONE;
}

ERROR_CODE MaterialLayer::animate(CommandTree* command)
{
    const int count = command->ValueCount();
    for (int i = 0; i < count; ++i) {
        // Every value is checked before the texture, so a non-integer value is an error even with
        // no texture; a valid Animate with no texture does nothing.
        if (!IsKind(command->Value(i), VALUE_INT)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", command->Name());
    }
    if (texture == nullptr) return ERROR_NONE;
    // One value sets a frame sequence; two values set a grid from the first value, with the second
    // passed as a float.
    if (count == 1) return texture->SetFrameSequence(static_cast<float>(command->Value(0)->intValue));
    return texture->SetFrameGrid(command->Value(0)->intValue, static_cast<float>(command->Value(1)->intValue));
}

ERROR_CODE MaterialLayer::transform(CommandTree* command)
{
    if (texture == nullptr)
        return BaseError(ERROR_FAILED, "'%s' ignored - no texture specified yet", command->Name());
    // Translate sets the texture's scroll and Scale its scale, each from the two values.
    if (Is(command, "Translate")) texture->SetScroll(*command->Value(0), *command->Value(1));
    else texture->SetScale(*command->Value(0), *command->Value(1));
    return ERROR_NONE;
}
