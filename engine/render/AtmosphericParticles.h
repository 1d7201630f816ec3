#pragma once

#include "render/Particles.h"

// The world object "AtmosphericParticles": weather. Particles fill a box that is tiled
// around the camera, drift with their velocity and gravity, wrap around inside the box and
// never die, so a few thousand of them look like rain or snow wherever the camera goes.
//
// Rules:
// - Activation gives the box (-100, -100, -100) to (100, 100, 100), mass 0 and
//   direction_r 0 (so the default particle stands still: its direction has no length).
// - Each emission draws the position in the box (x, y, z) first, then what every particle
//   draws; the delayed flag is ignored.
// - A particle that leaves the box, however far, wraps back inside in the same update; a
//   coordinate that is not finite is left alone (and never drawn).
// - SetBoundingArea takes one vector, float or integer: the box from -value to +value.
//   Negative components count by their size; zero or non-finite ones are refused
//   (ERROR_INVALID_ARGUMENT "SetBoundingArea", box unchanged).
// - Drawn around the CAMERA component's position, culled by its frustum; without a camera
//   every particle is drawn around the origin.
class AtmosphericParticles : public Particles {
public:
    static constexpr std::uint32_t kCapacity = 5000;

    AtmosphericParticles();

    void Update(float seconds) override;
    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // ERROR_INVALID_ARGUMENT (reported) for a zero or non-finite component.
    ERROR_CODE SetBoundingArea(const VECTOR3& halfExtent);
    const VECTOR3& BoxMinimum() const { return m_minimum; }
    const VECTOR3& BoxMaximum() const { return m_maximum; }
    const VECTOR3& BoxExtent() const { return m_extent; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void drawThisObject(Renderer* renderer) override;
    void emitParticle(int delayed) override;

private:
    VECTOR3 m_minimum{-100.0f, -100.0f, -100.0f};
    VECTOR3 m_maximum{100.0f, 100.0f, 100.0f};
    VECTOR3 m_extent{200.0f, 200.0f, 200.0f};
};

// value moved by whole multiples of extent into [minimum, minimum + extent] when it lies
// outside [minimum, maximum]; a non-finite value or extent is returned as it is.
float WrapIntoBox(float value, float minimum, float maximum, float extent);
