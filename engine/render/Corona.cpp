/*
 * Corona is a Billboard that also draws lens flares for the light at its position. Activate
 * empties the flare list and sets the material to draw alpha-blended, unlit, unfogged and without
 * depth read or write. drawThisObject draws the quad first and then the flares. AddFlare blocks
 * fill the list, so only flares added after activation remain, and each flare is drawn from two
 * screen positions: the light's and the view centre's.
 */
#include "render/Corona.h"

#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include "world/CameraComponent.h"
#include "world/SceneNode.h"

#include <cmath>

namespace {

// Checks x, y and z only; w is not tested.
bool IsFinite(const VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

ObjectTypeInfo Corona::s_typeInfo{"Corona", &Corona::Create, &IdentifyNever, 0, 0};

Object* Corona::Create() { return new Corona(); }

ObjectTypeInfo* Corona::GetTypeInfo() { return &s_typeInfo; }

void Corona::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Billboard::Activate(world, container, creator);
    m_flares.clear();
    SetFlag(HAS_SHADOW, 0);
    SetFlag(COLLIDABLE, 0);
    SetFlag(REQUIRES_LIGHTING, 0);
    if (Material* material = GetMaterial()) {
        material->renderFlags &= ~(RenderFlags::LIGHTING | RenderFlags::FOG | RenderFlags::Z_READ | RenderFlags::Z_WRITE);
        material->renderFlags |= RenderFlags::ALPHABLEND;
    }
}

void Corona::drawThisObject(Renderer* renderer)
{
    Billboard::drawThisObject(renderer);
    if (renderer != nullptr && !m_flares.empty()) drawFlares(renderer);
}

void Corona::drawFlares(Renderer* renderer)
{
    const CameraComponent* camera = CameraComponent::Get();
    SceneNode* node = GetSceneNode();
    if (camera == nullptr || node == nullptr) return;
    // With LOCK_VIEW the view keeps no translation: the eye is at the origin.
    const VECTOR3 eye = HasFlag(LOCK_VIEW) ? VECTOR3_ZERO : camera->GetPosition();
    const VECTOR3 forward = VECTOR3_Z_AXIS.Rotated(camera->GetEye());
    const VECTOR3 light = node->GetWorldPosition();
    // The test is written so that a NaN dot product also stops the flares.
    if (!(Dot(light - eye, forward) > 0.0f)) return;  // beside or behind the eye
    VECTOR4 lightImage;
    VECTOR4 centre;
    renderer->GetScreenCoordinates(light, lightImage);
    // A point one unit ahead of the eye projects to the view centre, which the flares use as their
    // second anchor.
    renderer->GetScreenCoordinates(eye + forward, centre);
    // A depth that is not below 1 leaves the flares undrawn, as does any non-finite coordinate.
    if (!(lightImage.z < 1.0f) || !IsFinite(lightImage) || !IsFinite(centre)) return;
    for (const std::unique_ptr<Lensflare>& flare : m_flares) flare->Draw(renderer, centre, lightImage);
}

ERROR_CODE Corona::executeCommandTree(CommandTree* command)
{
    if (Is(command, "AddFlare") && command->ValueCount() == 0 && !command->IsAssignment()) {
        m_flares.push_back(std::make_unique<Lensflare>());
        // The child block configures only the newly added flare.
        m_flares.back()->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    return Billboard::executeCommandTree(command);
}
