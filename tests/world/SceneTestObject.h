#pragma once

#include "world/LineTests.h"
#include "world/Object.h"
#include "world/ObjectTypeInfo.h"
#include "world/SceneNode.h"

// An object outside any world for scene-graph tests: it records what the traversals call on
// it, answers line tests with the sphere of its own node, and has a type of its own so that
// type masks can tell objects apart.
class SceneTestObject : public Object {
public:
    explicit SceneTestObject(unsigned long typeBit = 0x1)
    {
        m_type.typeBit = typeBit;
    }

    ObjectTypeInfo* GetTypeInfo() override { return &m_type; }
    void NeedsToBeDrawn() override { ++drawRequests; }
    int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit) override
    {
        if (GetSceneNode() == nullptr) return 0;
        if (!writesHitPoint) return 1;
        SceneNode* own = GetSceneNode()->ObjectNode();
        return LineHitSphere(own->GetWorldPosition(), geometryRadius, start, end, hit);
    }

    // The radius of the object's own geometry, which may differ from its volume's.
    float geometryRadius = 1.0f;
    // Off: every line test hits without writing the point, as owners that trust their volume do.
    bool writesHitPoint = true;
    int drawRequests = 0;

private:
    ObjectTypeInfo m_type;
};

// Adds an object node for object below parent with a sphere volume.
inline SceneNode* AddSphereObject(SceneNode& parent, Object& object, const VECTOR3& position, float radius)
{
    SceneNode* node = parent.AddChild(NODE_OBJECT, &object);
    node->SetVisBoundingType(BOUNDING_SPHERE);
    node->SetRadius(radius);
    node->SetLocalPosition(position);
    return node;
}
