#pragma once

#include <vek/ErrorCode.h>
#include <vek/Vector3.h>
#include <vek/Vector4.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "world/Object.h"

#include <cstdint>
#include <memory>

class Material;

// The world object "Billboard": one textured, coloured quad at the object's position, either
// facing the camera, turning about a fixed axis toward it (axial), or laid out by the
// direction of its position from the world origin (world-aligned).
//
// Rules:
// - Camera-facing quads take the CAMERA component's eye axes (the view actually shown,
//   camera effects included); without a camera they lie in the world's x-y plane.
// - World-aligned quads are centred on the position, on every side of the origin and on
//   the axes too (a sun at the zenith), facing the origin.
// - An axial quad seen straight along its axis keeps the shape it had.
// - A quad with a corner that is not finite is not drawn.
// - Script properties: color (vector4), axial, world_align (bool), axis (vector3).
//   Commands: Material { ... }, SetDimensions(width, height), SetUVScale(u, v).
class Billboard : public Object {
public:
    Billboard();
    ~Billboard() override;

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    // Stores both; the node's radius becomes the larger of |width| and |height|.
    void SetDimensions(float width, float height);
    // Texture coordinates (u, 1 - v), (u, 1), (0, 1), (0, 1 - v).
    void SetUVScale(float u, float v);

    Material* GetMaterial() const { return m_material; }
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_quad.get(); }
    float Width() const { return m_width; }
    float Height() const { return m_height; }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void drawThisObject(Renderer* renderer) override;

private:
    // The four corners in world space by the mode; false to keep the quad as it is.
    bool placeCorners(VECTOR3 corners[4]);
    void faceCamera(const VECTOR3& p, VECTOR3 corners[4]) const;
    bool turnAboutAxis(const VECTOR3& p, VECTOR3 corners[4]);
    void alignWithWorld(const VECTOR3& p, VECTOR3 corners[4]) const;
    void addProperties();

    VECTOR4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    Material* m_material = nullptr;  // owned by the material pool
    // The arrays come before the primitive info that points at them, so that the info
    // leaves the resource manager's list before they go.
    std::unique_ptr<VertexArray> m_vertices;
    std::uint16_t m_indices[6] = {0, 1, 2, 0, 2, 3};
    OwnedPrimitiveInfo m_quad;
    int m_axial = 0;
    VECTOR3 m_axis{0.0f, 1.0f, 0.0f};
    int m_worldAlign = 0;
    float m_width = 1.0f;
    float m_height = 1.0f;
};

// The corners of a world-aligned quad of width x height for an object at p: a quad at
// distance |p| in front of the origin facing it, turned about y by atan2(px, pz) and then
// tilted up by atan2(py, |(px, pz)|), so that its centre is p.
void WorldAlignedCorners(const VECTOR3& p, float width, float height, VECTOR3 corners[4]);
