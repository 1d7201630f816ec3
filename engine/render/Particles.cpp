/*
 * Simulates and draws a particle effect as one batch of camera-facing quads. Activate builds the
 * fixed vertex, index and primitive data once and resets the script properties. Script
 * ReleaseParticles commands emit particles through emitParticle and appendParticle. Update steps
 * each particle through stepParticle and fadeAlpha, compacts the survivors, respawns looping
 * deaths and sets the node radius. drawThisObject rewrites only positions and colours through
 * beginQuads and writeQuad, then submits the primitive. The particle vector is reserved to the
 * capacity and never grows past it, so the quad data always has room for every live particle.
 */
#include "render/Particles.h"

#include "core/Error.h"
#include "core/Matrix44.h"
#include "core/Profiler.h"
#include "core/Random.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include <vek/Value.h>
#include "world/CameraComponent.h"
#include "world/SceneNode.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Uniform in [-range, +range].
float Uniform(float range) { return Random::NextFraction() * 2.0f * range - range; }

// value x (1 + u), u uniform in [-range, +range].
float Randomised(float value, float range) { return value * (1.0f + Uniform(range)); }

bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// 16383 quads give 65532 vertices, so the highest index, 65531, still fits in a 16-bit index.
constexpr std::uint32_t kMaxCapacity = 16383;  // 4 vertices each within 16-bit indices

} // namespace

ObjectTypeInfo Particles::s_typeInfo{"Particles", &Particles::Create, &IdentifyNever, 0, 0};

Object* Particles::Create() { return new Particles(); }

Particles::Particles() : Particles(kCapacity) {}

// A request of 20000 becomes 16383; reserving here means emplace_back in appendParticle never
// reallocates.
Particles::Particles(std::uint32_t capacity) : m_capacity(std::min(capacity, kMaxCapacity))
{
    m_particles.reserve(m_capacity);
}

Particles::~Particles() { releaseGeometry(); }

// --- Life cycle -----------------------------------------------------------------------------

void Particles::resetProperties()
{
    // Matches the member initialisers, so every activation starts from the same values before
    // script sets any property.
    m_looping = 0;
    m_fadeIn = 0.0f;
    m_fadePoint = 0.0f;
    m_direction = VECTOR3_ZERO;
    m_directionRange = 1.0f;
    m_color = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_speed = 1.0f;
    m_speedRange = 0.0f;
    m_life = 3.0f;
    m_lifeRange = 0.0f;
    m_size = 0.01f;
    m_sizeRange = 0.0f;
    m_growth = 0.0f;
    m_growthRange = 0.0f;
    m_mass = 0.1f;
    m_massRange = 0.0f;
    m_spin = 0.0f;
    m_spinRange = 0.0f;
    m_locked = 0;
}

void Particles::addProperties()
{
    // Each property is bound by address and size, so script writes land directly in these members.
    addProperty("looping", &m_looping, PROPERTY_BOOL, sizeof m_looping);
    addProperty("fade_in", &m_fadeIn, PROPERTY_FLOAT, sizeof m_fadeIn);
    addProperty("fade_point", &m_fadePoint, PROPERTY_FLOAT, sizeof m_fadePoint);
    addProperty("direction", &m_direction, PROPERTY_VECTOR3, sizeof m_direction);
    addProperty("direction_r", &m_directionRange, PROPERTY_FLOAT, sizeof m_directionRange);
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
    addProperty("speed", &m_speed, PROPERTY_FLOAT, sizeof m_speed);
    addProperty("speed_r", &m_speedRange, PROPERTY_FLOAT, sizeof m_speedRange);
    addProperty("life", &m_life, PROPERTY_FLOAT, sizeof m_life);
    addProperty("life_r", &m_lifeRange, PROPERTY_FLOAT, sizeof m_lifeRange);
    addProperty("size", &m_size, PROPERTY_FLOAT, sizeof m_size);
    addProperty("size_r", &m_sizeRange, PROPERTY_FLOAT, sizeof m_sizeRange);
    addProperty("growth", &m_growth, PROPERTY_FLOAT, sizeof m_growth);
    addProperty("growth_r", &m_growthRange, PROPERTY_FLOAT, sizeof m_growthRange);
    addProperty("mass", &m_mass, PROPERTY_FLOAT, sizeof m_mass);
    addProperty("mass_r", &m_massRange, PROPERTY_FLOAT, sizeof m_massRange);
    addProperty("spin", &m_spin, PROPERTY_FLOAT, sizeof m_spin);
    addProperty("spin_r", &m_spinRange, PROPERTY_FLOAT, sizeof m_spinRange);
    addProperty("locked", &m_locked, PROPERTY_BOOL, sizeof m_locked);
}

void Particles::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    // The material and the geometry survive Cleanup and are reused here; only a missing one is
    // made.
    if (m_material == nullptr) m_material = Material::CreateMaterial();
    if (m_primitive == nullptr) createGeometry();
    m_particles.clear();
    SetFlag(VISIBLE, 1);
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_SPHERE);
    // Reset drops whatever an earlier activation's script set; only depth reading and alpha
    // blending are then asked for.
    if (m_material != nullptr) {
        m_material->Reset();
        m_material->renderFlags = RenderFlags::Z_READ | RenderFlags::ALPHABLEND;
    }
    resetProperties();
    addProperties();
}

void Particles::Cleanup()
{
    // Geometry and material are kept for the next Activate; only the particles go.
    Object::Cleanup();
    m_particles.clear();
}

void Particles::createGeometry()
{
    // On failure m_primitive stays null, so drawing returns early and the next Activate tries
    // again.
    if (CreateVertexArray(m_vertices, "VERTEX3DC", VertexFlags::POSITION) != ERROR_NONE) return;
    // Four vertices and six indices per quad: capacity 100 gives 400 vertices and 600 indices.
    m_vertices->Allocate(m_capacity * 4);
    m_indices.resize(static_cast<std::size_t>(m_capacity) * 6);
    for (std::uint32_t k = 0; k < m_capacity; ++k) {
        const std::uint32_t v = k * 4;
        // Texture coordinates are set once, in the same corner order writeQuad uses: top-left,
        // top-right, bottom-right, bottom-left.
        m_vertices->SetTexCoord(v, 0, 0.0f, 1.0f);
        m_vertices->SetTexCoord(v + 1, 0, 1.0f, 1.0f);
        m_vertices->SetTexCoord(v + 2, 0, 1.0f, 0.0f);
        m_vertices->SetTexCoord(v + 3, 0, 0.0f, 0.0f);
        const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        // Quad 2 has v = 8 and gets indices 8, 9, 10, 8, 10, 11: two triangles sharing the 8–10
        // diagonal.
        for (int i = 0; i < 6; ++i) m_indices[k * 6 + static_cast<std::uint32_t>(i)] = static_cast<std::uint16_t>(v + quad[i]);
    }
    m_primitive = CreateOwnedPrimitiveInfo();
    m_primitive->vertexArray = m_vertices.get();
    // The primitive keeps a pointer into m_indices, so the vector must not be resized while it
    // holds it.
    m_primitive->indices = m_indices.data();
    // A triangle list reads three indices per triangle, matching six indices per two-triangle
    // quad.
    m_primitive->primitiveType = PRIMITIVE_TRIANGLELIST;
}

void Particles::releaseGeometry()
{
    m_primitive.reset();  // leaves the resource manager's list before its arrays go
    m_vertices.reset();
    m_indices = {};
}

// --- Emission -------------------------------------------------------------------------------

void Particles::ReleaseParticles(int count, int delayed)
{
    // Capacity 100 with 97 live and a count of 10 emits 3; a negative count emits nothing.
    const auto room = static_cast<int>(m_capacity - LiveCount());
    const int emitted = std::min(count, room);
    for (int i = 0; i < emitted; ++i) emitParticle(delayed);
}

Particle* Particles::appendParticle(const VECTOR3& position)
{
    if (LiveCount() >= m_capacity) return nullptr;
    // Because of the reserve and the check above, the returned pointer stays valid while more
    // particles are appended, until Update compacts the vector.
    Particle& particle = m_particles.emplace_back();
    particle.position = position;
    // One statement each: the draws must come in x, y, z order.
    VECTOR3 direction = m_direction;
    direction.x += Uniform(m_directionRange);
    direction.y += Uniform(m_directionRange);
    direction.z += Uniform(m_directionRange);
    const float length = direction.Length();
    // A direction without length (or beyond the floats) has no way to go: the particle stays.
    direction = length > 0.0f && std::isfinite(length) ? direction * (1.0f / length) : VECTOR3_ZERO;
    // Speed 2 with speed_r 0.5 gives a speed anywhere from 1 to 3.
    particle.velocity = direction * Randomised(m_speed, m_speedRange);
    particle.life = Randomised(m_life, m_lifeRange);
    particle.mass = Randomised(m_mass, m_massRange);
    particle.size = Randomised(m_size, m_sizeRange);
    particle.growth = Randomised(m_growth, m_growthRange);
    particle.spin = Randomised(m_spin, m_spinRange);
    // The sign is drawn even when spin is 0, so every emission consumes the same number of draws.
    if (Random::NextFraction() < 0.5f) particle.spin = -particle.spin;
    return &particle;
}

void Particles::emitParticle(int delayed)
{
    VECTOR3 origin = VECTOR3_ZERO;
    // Locked particles start at the origin because drawing applies the node's world transform to
    // them; unlocked ones start at the node's world position.
    if (m_locked == 0) {
        if (SceneNode* node = GetSceneNode()) origin = node->GetWorldPosition();
    }
    Particle* particle = appendParticle(origin);
    // With life 3 and a fraction of 0.5 the age starts at -1.5, so the particle is born 1.5 s
    // later; the delay uses the effect's life, not the particle's.
    if (particle != nullptr && delayed != 0) particle->age = -(Random::NextFraction() * m_life);
}

// --- Update ---------------------------------------------------------------------------------

float Particles::fadeAlpha(const Particle& particle)
{
    // This raises the member itself, so the raised fade_point persists.
    if (m_fadePoint < m_fadeIn) m_fadePoint = m_fadeIn;
    const float age = particle.age;
    const float life = particle.life;
    float alpha = 1.0f;
    // fade_in is a fraction of life: with life 2 and fade_in 0.2, age 0.2 gives alpha 0.2 / 2 /
    // 0.2 = 0.5.
    if (m_fadeIn > 0.0f && life > 0.0f) alpha = std::min(1.0f, age / life / m_fadeIn);
    const float fadePoint = m_fadePoint * life;
    if (age >= fadePoint) {
        const float fadeLength = life - fadePoint;
        // With fade_point 0.7 and life 2 the fade starts at 1.4; age 1.6 gives 1 - 0.2 / 0.6 ≈
        // 0.67.
        alpha = fadeLength > 0.0f ? 1.0f - (age - fadePoint) / fadeLength : 0.0f;
    }
    if (!(alpha > 0.0f)) return 0.0f;  // also NaN
    return std::min(alpha, 1.0f);
}

bool Particles::stepParticle(Particle& particle, float seconds, const VECTOR3& gravity)
{
    particle.age += seconds;
    // A particle dies once its age passes its life, even while still unborn if its life is
    // negative.
    if (particle.age > particle.life) return false;
    // Unborn particles neither move, grow nor fade until their age reaches zero.
    if (particle.age < 0.0f) return true;
    particle.size += particle.growth * seconds;
    // Negative growth shrinking the size to zero or below, or a NaN size, kills the particle.
    if (!(particle.size > 0.0f)) return false;
    // Velocity changes before position, so this step's gravity already moves the particle.
    particle.velocity -= gravity * particle.mass * seconds;
    particle.position += particle.velocity * seconds;
    particle.alpha = fadeAlpha(particle);
    particle.rotation += particle.spin * seconds;
    return true;
}

void Particles::Update(float seconds)
{
    SceneNode* node = GetSceneNode();
    const VECTOR3 centre = m_locked == 0 && node != nullptr ? node->GetWorldPosition() : VECTOR3_ZERO;
    const VECTOR3 gravity = GetWorld() != nullptr ? GetWorld()->Gravity() : VECTOR3_ZERO;
    float maxDistanceSquared = 0.0f;
    float maxSize = 0.0f;
    int respawn = 0;
    int died = 0;
    std::size_t kept = 0;
    // Survivors are copied down to the kept index, keeping emission order without a second pass.
    for (Particle& particle : m_particles) {
        if (!stepParticle(particle, seconds, gravity)) {
            ++died;
            if (m_looping != 0) ++respawn;
            continue;
        }
        const float distanceSquared = (particle.position - centre).LengthSquared();
        // Non-finite values are skipped so one runaway particle cannot poison the bounding radius.
        if (distanceSquared > maxDistanceSquared && std::isfinite(distanceSquared)) maxDistanceSquared = distanceSquared;
        if (particle.size > maxSize && std::isfinite(particle.size)) maxSize = particle.size;
        m_particles[kept++] = particle;
    }
    m_particles.resize(kept);
    // The death count keeps an effect that has not yet released anything in the world; only one
    // whose last particle died this frame leaves.
    if (m_looping == 0 && died != 0 && m_particles.empty()) {
        RemoveFromWorld(1);
        // No base Update runs after removal.
        return;
    }
    // Respawns happen after compaction, so the dead slots are free again; they are never delayed.
    ReleaseParticles(respawn, 0);
    // Farthest particle at distance 3 with size 0.5 gives radius 3.5; using the full size rather
    // than half overestimates the radius.
    const float radius = std::sqrt(maxDistanceSquared) + maxSize;
    if (node != nullptr && std::isfinite(radius)) node->SetRadius(radius);
    Object::Update(seconds);
}

// --- Drawing --------------------------------------------------------------------------------

void Particles::beginQuads()
{
    if (m_primitive == nullptr) return;
    // Only the counts reset; the prebuilt indices mean each frame refills quads from vertex 0.
    m_primitive->indexCount = 0;
    m_primitive->primitiveCount = 0;
    m_vertices->SetWrittenCount(0);
}

bool Particles::writeQuad(Renderer* renderer, const Particle& particle, const VECTOR3& p, VECTOR3 right, VECTOR3 up)
{
    if (m_primitive == nullptr) return false;
    const std::uint32_t n = m_vertices->WrittenCount();
    // The vertex array holds exactly capacity quads, so this guards against writing beyond it.
    if (n + 4 > m_vertices->Count()) return false;
    if (particle.rotation != 0.0f) {
        // The spin turns the quad about the axis perpendicular to both right and up.
        const MATRIX44 turn = RotationAboutAxis(Cross(right, up), -particle.rotation);
        right = right.Rotated(turn);
        up = up.Rotated(turn);
    }
    const VECTOR3 halfRight = right * (particle.size * 0.5f);
    const VECTOR3 halfUp = up * (particle.size * 0.5f);
    const VECTOR3 corners[4] = {p - halfRight + halfUp, p + halfRight + halfUp, p + halfRight - halfUp,
                                p - halfRight - halfUp};
    for (const VECTOR3& corner : corners) {
        // The check comes before any write, so a rejected quad leaves the counts and vertices
        // untouched.
        if (!IsFinite(corner)) return false;
    }
    // All four components scale: alpha 0.5 on white gives 0.5, 0.5, 0.5, 0.5.
    const VECTOR4 color = m_color * particle.alpha;
    const std::uint32_t packed = renderer->ColorToVertexColor(color.x, color.y, color.z, color.w);
    for (std::uint32_t i = 0; i < 4; ++i) {
        m_vertices->SetPosition(n + i, corners[i]);
        m_vertices->SetColor(n + i, packed);
    }
    m_vertices->SetWrittenCount(n + 4);
    // The third quad has n = 8 and raises the index count to 18, reading indices 12–17, which
    // point at vertices 8–11.
    m_primitive->indexCount += 6;
    m_primitive->primitiveCount += 2;
    return true;
}

void Particles::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, "Particles");
    if (renderer == nullptr || m_primitive == nullptr) return;
    beginQuads();
    VECTOR3 right = VECTOR3_X_AXIS;
    VECTOR3 up = VECTOR3_Y_AXIS;
    // Rotating the unit axes by the camera's eye matrix makes quads face the camera; without a
    // camera they face along Z.
    if (const CameraComponent* camera = CameraComponent::Get()) {
        const MATRIX44 eye = camera->GetEye();
        right = right.Rotated(eye);
        up = up.Rotated(eye);
    }
    SceneNode* node = GetSceneNode();
    MATRIX44 world = node != nullptr ? node->GetWorldTransform() : MATRIX44_IDENTITY;
    if (m_locked != 0) {
        MATRIX44 inverse;
        // Locked positions are local and drawn with the node's transform, so the camera axes are
        // taken into local space; if the inverse fails, the world axes are used unchanged.
        if (AffineInverse(world, &inverse)) {
            right = right.Rotated(inverse);
            up = up.Rotated(inverse);
        }
    }
    for (const Particle& particle : m_particles) {
        // Unborn particles are skipped, and a quad writeQuad refuses is simply left out.
        if (particle.age >= 0.0f) writeQuad(renderer, particle, particle.position, right, up);
    }
    if (!hasQuads()) return;
    // Unlocked positions are already in world space, hence the identity transform.
    renderer->SetTransform(TRANSFORM_WORLD, m_locked != 0 ? world : MATRIX44_IDENTITY);
    renderer->Submit(renderBucketType(), m_primitive.get(), m_material, GetViewDistance());
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE Particles::executeCommandTree(CommandTree* command)
{
    const int count = command->ValueCount();
    // A value-free, non-assignment Material block forwards its children to the material's own
    // commands.
    if (Is(command, "Material") && count == 0 && !command->IsAssignment()) {
        if (m_material != nullptr) m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "ReleaseParticles") && count == 2) {
        const VALUE* number = command->Value(0);
        const VALUE* delayed = command->Value(1);
        // A non-integer count is ignored without an error.
        if (number->kind != VALUE_INT) return ERROR_NONE;
        int particles = number->intValue;
        // An oversized count is reported and then cut to the capacity; the free room limits it
        // further.
        if (particles > static_cast<int>(m_capacity)) {
            BaseError(ERROR_FAILED, "too many particles for effect");
            particles = static_cast<int>(m_capacity);
        }
        // Delay applies only when the second value is an identifier that IsTrue accepts.
        ReleaseParticles(particles, delayed->kind == VALUE_IDENTIFIER && IsTrue(delayed->text) ? 1 : 0);
        return ERROR_NONE;
    }
    return Object::executeCommandTree(command);
}
