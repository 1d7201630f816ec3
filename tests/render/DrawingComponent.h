#pragma once

#include "host/VekEngine.h"
#include "render/Renderer.h"

#include <functional>

// Stands in for the world's draw pass in the WORLD slot: each frame's Draw runs what the test
// put in onDraw (nothing when empty). Tests clear onDraw before the engine goes.
class DrawingComponent : public EngineComponent {
public:
    const char* ClassName() const override { return "Drawing component"; }
    EngineComponentType ComponentType() const override { return WORLD; }
    void Draw(Renderer* renderer) override
    {
        if (onDraw) onDraw(renderer);
    }
    static inline std::function<void(Renderer*)> onDraw;
};
