#pragma once

#include <vek/Vector4.h>
#include "render/LightRecord.h"
#include "script/BaseClass.h"

#include <memory>
#include <vector>

class Renderer;

// A directional light that lights the whole scene. Its direction starts as (1, 1, 1), not
// of unit length, and is used as it is until SetPosition gives it one.
class InfiniteLightSource : public BaseClass {
public:
    InfiniteLightSource();
    const char* ClassName() const override { return "InfiniteLightSource"; }
    void Update(float seconds) override;

    const LightRecord& Record() const { return m_light; }
    const VECTOR3& Direction() const { return m_light.direction; }
    const VECTOR4& Color() const { return m_light.color; }
    float SpecularFactor() const { return m_light.specularFactor; }
    // The direction from position towards the origin; the zero position is refused
    // (ERROR_INVALID_ARGUMENT) and leaves the direction as it was.
    ERROR_CODE SetPosition(const VECTOR3& position);

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    LightRecord m_light;
};

// The scene-wide lighting of a world: ambient light, linear fog and the infinite lights.
// Once per frame the world applies it to the renderer before any object is drawn; the
// lightmap generator reads the ambient light and the lights' directions and colours.
class Environment : public BaseClass {
public:
    Environment();
    const char* ClassName() const override { return "Environment"; }
    // Updates every light source.
    void Update(float seconds) override;
    // Loads ambient light, the first four lights and fog into the renderer. Lights beyond
    // the renderer's slots report "too many lights" once until the light list changes.
    void Apply(Renderer* renderer);
    // Removes every light and restores the initial values.
    void Clear();
    // A new light source with the initial values, owned by the environment.
    InfiniteLightSource* AddInfiniteLightSource();

    const VECTOR4& AmbientLight() const { return m_ambientLight; }
    int FogEnabled() const { return m_fogEnabled; }
    const VECTOR4& FogColor() const { return m_fogColor; }
    float FogStart() const { return m_fogStart; }
    float FogEnd() const { return m_fogEnd; }
    int LightCount() const { return static_cast<int>(m_lights.size()); }
    const InfiniteLightSource* Light(int index) const { return m_lights[static_cast<std::size_t>(index)].get(); }

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;

private:
    void setInitialValues();

    std::vector<std::unique_ptr<InfiniteLightSource>> m_lights;
    VECTOR4 m_ambientLight;
    int m_fogEnabled = 0;
    VECTOR4 m_fogColor;
    float m_fogStart = 1.0f;
    float m_fogEnd = 100.0f;
    int m_reportedTooManyLights = 0;
};
