/*
 * Keeps a fixed number of particles inside a box around the origin and draws that box as if it
 * tiled all space around the camera. Activate sets a 200-unit box, and SetBoundingArea, or the
 * command of that name, resizes it. emitParticle places particles uniformly in the box, and Update
 * moves them under the world's gravity and wraps them back in. Drawing shifts each particle by the
 * camera's grid cell, wraps it into a box centred on the eye and culls it against the frustum. The
 * remaining quads are submitted as one transparent primitive.
 */
#include "render/AtmosphericParticles.h"

#include "core/Error.h"
#include "core/Profiler.h"
#include "core/Random.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include <vek/Value.h>
#include "world/CameraComponent.h"
#include "world/Frustum.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <cmath>

namespace {

bool InsideFrustum(const FRUSTUM& frustum, const VECTOR3& p)
{
    for (const VECTOR4& plane : frustum.planes) {
        // The test is a negated >= so that a NaN plane value also counts as outside.
        if (!(PlaneValue(plane, p) >= 0.0f)) return false;
    }
    return true;
}

// The grid cell corner of the box tiling that holds the eye: trunc(e / extent) x extent.
float Snap(float eye, float extent)
{
    // trunc rounds toward zero: with extent 200, eye 250 snaps to 200 and eye -250 to -200. A
    // non-finite result, as from a zero extent, becomes 0.
    const float snapped = std::trunc(eye / extent) * extent;
    return std::isfinite(snapped) ? snapped : 0.0f;
}

VECTOR3 WrapPointIntoBox(const VECTOR3& p, const VECTOR3& minimum, const VECTOR3& maximum, const VECTOR3& extent)
{
    return {WrapIntoBox(p.x, minimum.x, maximum.x, extent.x), WrapIntoBox(p.y, minimum.y, maximum.y, extent.y),
            WrapIntoBox(p.z, minimum.z, maximum.z, extent.z)};
}

bool ValidHalfExtent(float value) { return value != 0.0f && std::isfinite(value); }

} // namespace

float WrapIntoBox(float value, float minimum, float maximum, float extent)
{
    // Values inside the box come back unchanged, as do non-finite values and values whose extent
    // is not positive and finite.
    if (value >= minimum && value <= maximum) return value;
    if (!std::isfinite(value) || !(extent > 0.0f) || !std::isfinite(extent)) return value;
    // fmod keeps the sign of value - minimum, so a negative remainder is lifted by one extent.
    // With the box -100..100 and extent 200, 130 gives -70 and -130 gives 70.
    float wrapped = minimum + std::fmod(value - minimum, extent);
    if (wrapped < minimum) wrapped += extent;
    return wrapped;
}

ObjectTypeInfo AtmosphericParticles::s_typeInfo{"AtmosphericParticles", &AtmosphericParticles::Create,
                                                &IdentifyNever, 0, 0};

Object* AtmosphericParticles::Create() { return new AtmosphericParticles(); }

AtmosphericParticles::AtmosphericParticles() : Particles(kCapacity) {}

void AtmosphericParticles::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Particles::Activate(world, container, creator);
    // Whole-object culling is turned off because the particles follow the camera; drawThisObject
    // culls each particle instead.
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_ALWAYS);
    m_minimum = VECTOR3(-100.0f);
    m_maximum = VECTOR3(100.0f);
    m_extent = VECTOR3(200.0f);
    m_mass = 0.0f;
    m_directionRange = 0.0f;
}

ERROR_CODE AtmosphericParticles::SetBoundingArea(const VECTOR3& halfExtent)
{
    // Zero or non-finite half-extents are refused, and signs are dropped, so -50 gives the box
    // -50..50 with extent 100.
    if (!ValidHalfExtent(halfExtent.x) || !ValidHalfExtent(halfExtent.y) || !ValidHalfExtent(halfExtent.z))
        return BaseError(ERROR_INVALID_ARGUMENT, "SetBoundingArea");
    m_maximum = VECTOR3(std::fabs(halfExtent.x), std::fabs(halfExtent.y), std::fabs(halfExtent.z));
    m_minimum = m_maximum * -1.0f;
    m_extent = m_maximum - m_minimum;
    return ERROR_NONE;
}

void AtmosphericParticles::emitParticle(int /*delayed*/)
{
    const float x = m_minimum.x + Random::NextFraction() * m_extent.x;
    const float y = m_minimum.y + Random::NextFraction() * m_extent.y;
    const float z = m_minimum.z + Random::NextFraction() * m_extent.z;
    appendParticle({x, y, z});
}

void AtmosphericParticles::Update(float seconds)
{
    const VECTOR3 gravity = GetWorld() != nullptr ? GetWorld()->Gravity() : VECTOR3_ZERO;
    for (Particle& particle : particles()) {
        // Gravity is scaled by each particle's own mass, so a particle of mass 0 keeps its
        // velocity.
        particle.velocity -= gravity * particle.mass * seconds;
        particle.rotation += particle.spin * seconds;
        particle.alpha = 1.0f;
        particle.position += particle.velocity * seconds;
        // Particles are wrapped in the box around the origin; the camera offset is applied only
        // when drawing.
        particle.position = WrapPointIntoBox(particle.position, m_minimum, m_maximum, m_extent);
    }
    Object::Update(seconds);
}

void AtmosphericParticles::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, "AtmosphericParticles");
    if (renderer == nullptr || primitive() == nullptr) return;
    beginQuads();
    VECTOR3 right = VECTOR3_X_AXIS;
    VECTOR3 up = VECTOR3_Y_AXIS;
    VECTOR3 eye = VECTOR3_ZERO;
    const CameraComponent* camera = CameraComponent::Get();
    if (camera != nullptr) {
        const MATRIX44 placement = camera->GetEye();
        right = right.Rotated(placement);
        up = up.Rotated(placement);
        eye = camera->GetPosition();
    }
    // Shifting by the eye's grid cell and wrapping keeps every particle in the box centred on the
    // eye. With extent 200 and eye.x 250, a particle at x -100 becomes 100, below low 150, and
    // wraps to 300.
    const VECTOR3 snap(Snap(eye.x, m_extent.x), Snap(eye.y, m_extent.y), Snap(eye.z, m_extent.z));
    const VECTOR3 low = eye + m_minimum;
    const VECTOR3 high = eye + m_maximum;
    for (const Particle& particle : particles()) {
        const VECTOR3 p = WrapPointIntoBox(particle.position + snap, low, high, m_extent);
        // Without a camera nothing is culled, the box stays at the origin and quads use the world
        // X and Y axes.
        if (camera != nullptr && !InsideFrustum(camera->GetFrustum(), p)) continue;
        writeQuad(renderer, particle, p, right, up);
    }
    if (!hasQuads()) return;
    // Quad positions are the wrapped world positions, so the world transform is set to identity.
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    renderer->Submit(RENDERBUCKET_TRANSPARENT, primitive(), GetMaterial(), 0.0f);
}

ERROR_CODE AtmosphericParticles::executeCommandTree(CommandTree* command)
{
    // Other commands, and SetBoundingArea with any other number of values, go to Particles. A
    // scalar gives a cube, a vector gives its XYZ, and other value kinds are refused.
    if (!Is(command, "SetBoundingArea") || command->ValueCount() != 1) return Particles::executeCommandTree(command);
    const VALUE* value = command->Value(0);
    switch (value->kind) {
    case VALUE_VECTOR: return SetBoundingArea(value->vector.XYZ());
    case VALUE_FLOAT: return SetBoundingArea(VECTOR3(value->floatValue));
    case VALUE_INT: return SetBoundingArea(VECTOR3(static_cast<float>(value->intValue)));
    default: return BaseError(ERROR_INVALID_ARGUMENT, "SetBoundingArea");
    }
}
