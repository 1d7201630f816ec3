#pragma once

#include <vek/Vector3.h>

class Object;
class SceneNode;

// One line test through the scene: the segment start..end, the object types it may hit and
// up to two objects and one subtree it passes through.
struct CollisionTestInfo {
    VECTOR3 start{0.0f, 0.0f, 0.0f};
    VECTOR3 end{0.0f, 0.0f, 0.0f};
    unsigned long typeMask = 0;  // 0: any type; else objects whose type bit is in the mask
    Object* ignore1 = nullptr;   // not owned; may be null
    Object* ignore2 = nullptr;   // not owned; may be null
    SceneNode* ignoreNode = nullptr;  // passed through with everything below it; may be null
};
