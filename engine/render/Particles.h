#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "world/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;

// One live particle. For locked effects the position is in the object's own space; for
// atmospheric particles it lies inside the bounding box.
struct Particle {
    float life = 0.0f;
    float size = 0.0f;
    float mass = 0.0f;
    float growth = 0.0f;
    float spin = 0.0f;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float age = 0.0f;  // negative while a delayed particle waits to be born
    VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    float rotation = 0.0f;
};

// The world object "Particles": a burst of camera-facing textured quads released by script
// (ReleaseParticles) from the object's position. Each particle flies off in a randomised
// direction, falls with the world's gravity times its mass, grows, spins, fades and dies at
// the end of its life; a looping effect replaces each death at once, any other effect
// leaves the world when its last particle dies. All particles draw as one primitive info
// under one material (Z_READ | ALPHABLEND).
//
// Rules:
// - The geometry holds exactly capacity quads, built once; a release emits at most the
//   free room, so live particles never outnumber the quads.
// - Each emission draws from the engine's generator exactly once per randomised quantity,
//   ranges of 0 included, in this order: direction x, y, z, speed, life, mass, size,
//   growth, spin, the spin's sign, and the birth delay of a delayed particle.
// - A randomised direction of length zero gives velocity 0.
// - Alpha is always within 0..1: 0 once past the fade point even when the fade-out has no
//   length (fade_point 1 or more, life 0).
// - Quads with a non-finite corner are not written.
class Particles : public Object {
public:
    static constexpr std::uint32_t kCapacity = 100;

    Particles();
    ~Particles() override;

    void Update(float seconds) override;
    // Object::Cleanup, then every particle goes.
    void Cleanup() override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // Emits count particles (delayed: each waits up to one life before it is born), at most
    // as many as there is room for.
    void ReleaseParticles(int count, int delayed);

    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t LiveCount() const { return static_cast<std::uint32_t>(m_particles.size()); }
    const Particle& ParticleAt(std::uint32_t index) const { return m_particles[index]; }
    float FadePoint() const { return m_fadePoint; }
    Material* GetMaterial() const { return m_material; }
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_primitive.get(); }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    // An effect of capacity quads (at most 16383, so that 16-bit indices reach every vertex).
    explicit Particles(std::uint32_t capacity);

    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void drawThisObject(Renderer* renderer) override;
    // Appends one particle: at the object (or its origin when locked).
    virtual void emitParticle(int delayed);

    // A new particle at position with its motion, size and life drawn; null when full.
    Particle* appendParticle(const VECTOR3& position);
    // The particle's alpha at its age by fade_in and fade_point (raising fade_point to
    // fade_in first).
    float fadeAlpha(const Particle& particle);
    // Counts back to zero before a frame's quads.
    void beginQuads();
    // Writes the particle's quad at position p facing along right and up; false when a
    // corner is not finite or the geometry is full.
    bool writeQuad(Renderer* renderer, const Particle& particle, const VECTOR3& p, VECTOR3 right, VECTOR3 up);
    bool hasQuads() const { return m_primitive != nullptr && m_primitive->primitiveCount != 0; }
    void resetProperties();
    void addProperties();

    std::vector<Particle>& particles() { return m_particles; }
    PrimitiveInfo* primitive() { return m_primitive.get(); }

    int m_looping = 0;
    float m_fadeIn = 0.0f;
    float m_fadePoint = 0.0f;
    VECTOR3 m_direction{0.0f, 0.0f, 0.0f};
    float m_directionRange = 1.0f;
    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_speed = 1.0f;
    float m_speedRange = 0.0f;
    float m_life = 3.0f;
    float m_lifeRange = 0.0f;
    float m_size = 0.01f;
    float m_sizeRange = 0.0f;
    float m_growth = 0.0f;
    float m_growthRange = 0.0f;
    float m_mass = 0.1f;
    float m_massRange = 0.0f;
    float m_spin = 0.0f;
    float m_spinRange = 0.0f;
    int m_locked = 0;

private:
    void createGeometry();
    void releaseGeometry();
    // Ages, moves and fades one particle; false when it dies.
    bool stepParticle(Particle& particle, float seconds, const VECTOR3& gravity);

    Material* m_material = nullptr;  // owned by the material pool
    // The arrays come before the primitive info that points at them, so that the info
    // leaves the resource manager's list before they go.
    std::unique_ptr<VertexArray> m_vertices;
    std::vector<std::uint16_t> m_indices;
    OwnedPrimitiveInfo m_primitive;
    std::vector<Particle> m_particles;  // in emission order; reserved for the capacity
    std::uint32_t m_capacity;
};
