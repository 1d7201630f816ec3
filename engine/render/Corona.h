#pragma once

#include <vek/Export.h>
#include "render/Billboard.h"
#include "render/Lensflare.h"

#include <memory>
#include <vector>

// The world object "Corona": a billboard for bright lights, drawn without depth testing and
// blended additively, with a list of lens-flare sprites (AddFlare { ... }).
//
// Rules:
// - Flares are drawn only while the light lies in front of the eye and before the far
//   plane, and only with a CAMERA component.
// - Each flare sits on the screen line from the view centre through the light's image, at
//   its offset along it (1: on the light).
// - A reused corona starts without flares.
class Corona : public Billboard {
public:
    // Exported from the library, as hosts that derive their own coronas need them.
    VEK_API ObjectTypeInfo* GetTypeInfo() override;
    VEK_API void Activate(World* world, Container<Object*>* container, Object* creator) override;

    int FlareCount() const { return static_cast<int>(m_flares.size()); }
    Lensflare* Flare(int index) const { return m_flares[static_cast<std::size_t>(index)].get(); }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void drawThisObject(Renderer* renderer) override;

private:
    void drawFlares(Renderer* renderer);

    std::vector<std::unique_ptr<Lensflare>> m_flares;
};
