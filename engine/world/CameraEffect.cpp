/*
 * Implements the camera shake effect. Reset restores the defaults and re-registers the script
 * properties. Each frame the camera calls Advance, then Finished, and calls Transform only for
 * effects still running. The sine's argument uses the phase, while the fade uses the age.
 */
#include "world/CameraEffect.h"

#include <cmath>

void CameraEffect::Reset()
{
    // Cleanup and clearProperties come first, so an effect reused from the pool does not collect a
    // second set of property entries.
    Cleanup();
    clearProperties();
    m_age = 0.0f;
    m_phase = 0.0f;
    m_axis = VECTOR3_Z_AXIS;
    m_frequency = 1.0f;
    m_amplitude = 1.0f;
    m_looping = 0;
    m_lifetime = 2.0f;
    m_rotational = 1;
    addProperty("axis", &m_axis, PROPERTY_VECTOR3, sizeof m_axis);
    addProperty("frequency", &m_frequency, PROPERTY_FLOAT, sizeof m_frequency);
    addProperty("amplitude", &m_amplitude, PROPERTY_FLOAT, sizeof m_amplitude);
    addProperty("looping", &m_looping, PROPERTY_BOOL, sizeof m_looping);
    addProperty("lifetime", &m_lifetime, PROPERTY_FLOAT, sizeof m_lifetime);
    addProperty("rotational", &m_rotational, PROPERTY_BOOL, sizeof m_rotational);
}

void CameraEffect::Advance(float seconds)
{
    // A looping effect keeps moving without ageing, so it never fades nor finishes.
    m_phase += seconds;
    if (m_looping == 0) m_age += seconds;
}

MATRIX44 CameraEffect::Transform() const
{
    float s = std::sin(m_frequency * m_phase) * m_amplitude;
    // Linear fade: with lifetime 2 and age 0.5 the factor is 0.75. A lifetime of zero or less
    // gives no disturbance.
    if (m_looping == 0) s *= m_lifetime > 0.0f ? 1.0f - m_age / m_lifetime : 0.0f;
    if (m_rotational != 0) return RotationAboutAxis(m_axis, s);
    return TranslationMatrix(m_axis * s);
}
