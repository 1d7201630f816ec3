/*
 * Builds and draws the Billboard quad. The constructor makes a four-vertex array and a
 * two-triangle primitive over m_indices. Activate resets the script-visible state and registers
 * the properties. Each draw places the four corners in world space by one of three layouts,
 * colours the vertices and submits the quad with an identity world transform. placeCorners picks
 * the layout: world_align first, then axial, otherwise camera-facing. The corner order top-left,
 * top-right, bottom-right, bottom-left matches the index list 0,1,2 / 0,2,3, and script commands
 * not handled here fall back to Object.
 */
#include "render/Billboard.h"

#include "core/Matrix44.h"
#include "core/Profiler.h"
#include "render/Material.h"
#include "render/Renderer.h"
#include "script/CommandTree.h"
#include <vek/Value.h>
#include "world/CameraComponent.h"
#include "world/SceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

// Checks all three components, so one NaN or infinity fails the whole vector.
bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Needs exactly two values and both must be floats: integer arguments such as SetDimensions(2, 3)
// fail this test and fall through to Object::executeCommandTree.
bool TwoFloats(const CommandTree* command)
{
    return command->ValueCount() == 2 && command->Value(0)->kind == VALUE_FLOAT &&
           command->Value(1)->kind == VALUE_FLOAT;
}

} // namespace

void WorldAlignedCorners(const VECTOR3& p, float width, float height, VECTOR3 corners[4])
{
    // The quad is built unrotated at distance |p| along +z and then turned so its centre lands on
    // p; for p = (0, 0, 10) both angles are 0 and the corners are (±w, ±h, 10).
    const float distance = p.Length();
    const float across = std::sqrt(p.x * p.x + p.z * p.z);
    // atan2 stays defined on the y axis: for p = (0, 10, 0) across is 0, turn is atan2(0, 0) = 0
    // and tilt is π/2, so a quad straight overhead still gets corners.
    const float turn = std::atan2(p.x, p.z);
    const float tilt = std::atan2(p.y, across);
    MATRIX44 yaw(1.0f);
    yaw.m[0][0] = std::cos(turn);
    yaw.m[0][2] = -std::sin(turn);
    yaw.m[2][0] = std::sin(turn);
    yaw.m[2][2] = std::cos(turn);
    // The tilt turns about the yawed x axis, so it raises the quad toward p's height without
    // undoing the turn about y.
    const VECTOR3 side = VECTOR3_X_AXIS.Rotated(yaw);
    const MATRIX44 placement = yaw * RotationAboutAxis(side, -tilt);
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    const VECTOR3 local[4] = {{-w, h, distance}, {w, h, distance}, {w, -h, distance}, {-w, -h, distance}};
    for (int i = 0; i < 4; ++i) corners[i] = local[i].Rotated(placement);
}

ObjectTypeInfo Billboard::s_typeInfo{"Billboard", &Billboard::Create, &IdentifyNever, 0, 0};

Object* Billboard::Create() { return new Billboard(); }

Billboard::Billboard() : m_material(Material::CreateMaterial())
{
    // On failure the billboard has no vertices and no primitive; SetUVScale and drawThisObject
    // both check for that and do nothing.
    if (CreateVertexArray(m_vertices, "VERTEX3DC", VertexFlags::POSITION) != ERROR_NONE) return;
    m_vertices->Allocate(4);
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) m_vertices->SetTexCoord(i, 0, uv[i][0], uv[i][1]);
    // All four vertices are marked written now; their positions are filled in on each draw.
    m_vertices->SetWrittenCount(4);
    m_quad = CreateOwnedPrimitiveInfo();
    m_quad->vertexArray = m_vertices.get();
    m_quad->indices = m_indices;
    m_quad->indexCount = 6;
    m_quad->primitiveCount = 2;
    m_quad->primitiveType = PRIMITIVE_TRIANGLELIST;
}

Billboard::~Billboard()
{
    m_quad.reset();  // leaves the resource manager's list before its arrays go
    m_vertices.reset();
}

// --- Life cycle -----------------------------------------------------------------------------

void Billboard::addProperties()
{
    addProperty("color", &m_color, PROPERTY_VECTOR4, sizeof m_color);
    addProperty("axial", &m_axial, PROPERTY_BOOL, sizeof m_axial);
    addProperty("axis", &m_axis, PROPERTY_VECTOR3, sizeof m_axis);
    addProperty("world_align", &m_worldAlign, PROPERTY_BOOL, sizeof m_worldAlign);
}

// Every activation resets colour, axis, modes, size and texture scale to their defaults and
// registers the properties again, so values from an earlier life do not carry over.
void Billboard::Activate(World* world, Container<Object*>* container, Object* creator)
{
    Object::Activate(world, container, creator);
    if (SceneNode* node = GetSceneNode()) node->SetVisBoundingType(BOUNDING_SPHERE);
    if (m_material != nullptr) m_material->Reset();
    m_color = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    m_axial = 0;
    m_axis = VECTOR3_Y_AXIS;
    m_worldAlign = 0;
    // This also sets the scene node's radius to 1, so the sphere bounding type chosen above has a
    // radius from the start.
    SetDimensions(1.0f, 1.0f);
    SetUVScale(1.0f, 1.0f);
    if (m_material != nullptr) m_material->renderFlags &= ~RenderFlags::LIGHTING;
    SetFlag(VISIBLE, 1);
    SetFlag(REQUIRES_LIGHTING, 0);
    SetFlag(COLLIDABLE, 0);
    addProperties();
}

void Billboard::SetDimensions(float width, float height)
{
    m_width = width;
    m_height = height;
    // Example: width 2 and height -3 give radius 3; the sign only flips the quad, not its reach.
    if (SceneNode* node = GetSceneNode()) node->SetRadius(std::max(std::fabs(width), std::fabs(height)));
}

void Billboard::SetUVScale(float u, float v)
{
    if (m_vertices == nullptr) return;
    m_vertices->SetTexCoord(0, 0, u, 1.0f - v);
    m_vertices->SetTexCoord(1, 0, u, 1.0f);
    m_vertices->SetTexCoord(2, 0, 0.0f, 1.0f);
    m_vertices->SetTexCoord(3, 0, 0.0f, 1.0f - v);
}

// --- Drawing --------------------------------------------------------------------------------

void Billboard::faceCamera(const VECTOR3& p, VECTOR3 corners[4]) const
{
    // Without a camera these world axes are used as they stand. Example: width 2 and height 1 at
    // the origin give (-1, 0.5, 0), (1, 0.5, 0), (1, -0.5, 0), (-1, -0.5, 0).
    VECTOR3 right = VECTOR3_X_AXIS;
    VECTOR3 up = VECTOR3_Y_AXIS;
    if (const CameraComponent* camera = CameraComponent::Get()) {
        const MATRIX44 eye = camera->GetEye();
        right = right.Rotated(eye);
        up = up.Rotated(eye);
    }
    const VECTOR3 halfRight = right * (m_width * 0.5f);
    const VECTOR3 halfUp = up * (m_height * 0.5f);
    corners[0] = p - halfRight + halfUp;
    corners[1] = p + halfRight + halfUp;
    corners[2] = p + halfRight - halfUp;
    corners[3] = p - halfRight - halfUp;
}

bool Billboard::turnAboutAxis(const VECTOR3& p, VECTOR3 corners[4])
{
    SceneNode* node = GetSceneNode();
    // The axis follows the node's world transform, so rotating the object turns the quad's axis
    // with it; the quad runs from p, its base, up to top rather than being centred on p.
    const VECTOR3 axis = node != nullptr ? m_axis.Rotated(node->GetWorldTransform()) : m_axis;
    const VECTOR3 top = p + axis * m_height;
    VECTOR3 side(-1.0f, 0.0f, 0.0f);
    if (const CameraComponent* camera = CameraComponent::Get()) {
        // The side is perpendicular both to the line of sight and to the axis, which keeps the
        // face toward the camera while the long edge stays on the axis.
        side = Cross(p - camera->GetPosition(), p - top);
        const float length = side.Length();
        // Returning false leaves the vertex positions from the previous draw in place; the
        // comparison is written so that a NaN length also refuses.
        if (!(length > 1e-5f) || !std::isfinite(length)) return false;  // seen along the axis
        side *= 1.0f / length;
    }
    // Without a camera the side is (-1, 0, 0), so this makes it (width, 0, 0); with a camera it is
    // the unit side times -width.
    side *= -m_width;
    corners[0] = p + side;
    corners[1] = top + side;
    corners[2] = top - side;
    corners[3] = p - side;
    return true;
}

bool Billboard::placeCorners(VECTOR3 corners[4])
{
    SceneNode* node = GetSceneNode();
    const VECTOR3 p = node != nullptr ? node->GetWorldPosition() : VECTOR3_ZERO;
    // world_align wins over axial when both are set.
    if (m_worldAlign != 0) {
        WorldAlignedCorners(p, m_width, m_height, corners);
        return true;
    }
    if (m_axial != 0) return turnAboutAxis(p, corners);
    faceCamera(p, corners);
    return true;
}

void Billboard::drawThisObject(Renderer* renderer)
{
    ProfileScope scope(PROFILE_MEDIUM, "Billboard");
    if (renderer == nullptr || m_quad == nullptr) return;
    // Feeds the object's age to the material, so animated materials advance with it.
    if (m_material != nullptr) m_material->SetAnimationValue(Age());
    VECTOR3 corners[4];
    // When placement refuses, the old positions are reused, but the colour is still refreshed and
    // the quad is still submitted.
    if (placeCorners(corners)) {
        for (const VECTOR3& corner : corners) {
            // One bad corner stops the draw before any vertex is written, so the array never holds
            // a partial update.
            if (!IsFinite(corner)) return;
        }
        for (std::uint32_t i = 0; i < 4; ++i) m_vertices->SetPosition(i, corners[i]);
    }
    const std::uint32_t color = renderer->ColorToVertexColor(m_color.x, m_color.y, m_color.z, m_color.w);
    for (std::uint32_t i = 0; i < 4; ++i) m_vertices->SetColor(i, color);
    // The corners are already in world space, so the world transform is set to identity.
    renderer->SetTransform(TRANSFORM_WORLD, MATRIX44_IDENTITY);
    renderer->Submit(renderBucketType(), m_quad.get(), m_material, GetViewDistance());
}

// --- Script commands ------------------------------------------------------------------------

ERROR_CODE Billboard::executeCommandTree(CommandTree* command)
{
    // Only the bare block form is handled here; Material with values or as an assignment goes to
    // Object.
    if (Is(command, "Material") && command->ValueCount() == 0 && !command->IsAssignment()) {
        if (m_material != nullptr) m_material->ExecuteCommandTrees(command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "SetDimensions") && TwoFloats(command)) {
        SetDimensions(command->Value(0)->floatValue, command->Value(1)->floatValue);
        return ERROR_NONE;
    }
    if (Is(command, "SetUVScale") && TwoFloats(command)) {
        SetUVScale(command->Value(0)->floatValue, command->Value(1)->floatValue);
        return ERROR_NONE;
    }
    return Object::executeCommandTree(command);
}
