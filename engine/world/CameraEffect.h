#pragma once

#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "script/BaseClass.h"

// A short disturbance of the camera's eye ("CameraEffect"): a sine of frequency and
// amplitude, as a rotation about axis (rotational) or a translation along it, fading
// linearly to nothing over its lifetime. A looping effect neither ages nor fades: it runs
// until the camera's host changes. Scripts set the properties axis, frequency, amplitude,
// looping, lifetime and rotational.
class CameraEffect final : public BaseClass {
public:
    CameraEffect() { Reset(); }

    const char* ClassName() const override { return "CameraEffect"; }
    // Back to the defaults: axis (0, 0, 1), frequency 1, amplitude 1, not looping,
    // lifetime 2 s, rotational; age 0.
    void Reset();
    void Advance(float seconds);
    // Whether the lifetime is less than the age.
    bool Finished() const { return m_lifetime < m_age; }
    // The disturbance now: sin(frequency x phase) x amplitude, faded when not looping.
    MATRIX44 Transform() const;

    float Age() const { return m_age; }

private:
    float m_age = 0.0f;
    float m_phase = 0.0f;  // time the sine has run; the age of a non-looping effect
    VECTOR3 m_axis{0.0f, 0.0f, 1.0f};
    float m_frequency = 1.0f;
    float m_amplitude = 1.0f;
    int m_looping = 0;
    float m_lifetime = 2.0f;
    int m_rotational = 1;
};
