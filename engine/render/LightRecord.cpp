/*
 * Compares two light records field by field with exact float equality, so a NaN in any compared
 * field makes a record unequal even to itself.
 */
#include "render/LightRecord.h"

namespace {

bool Same(const VECTOR3& a, const VECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool Same(const VECTOR4& a, const VECTOR4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

} // namespace

bool LightRecord::operator==(const LightRecord& other) const
{
    return type == other.type && Same(position, other.position) && Same(direction, other.direction) &&
           Same(color, other.color) && range == other.range && coneAngle == other.coneAngle &&
           specularFactor == other.specularFactor;
}
