#pragma once

#include <cstdint>
#include <memory>

class Renderer;
class VertexArray;

// What a renderer backend builds from a static primitive info on its device.
class PrimitiveDeviceData {
public:
    virtual ~PrimitiveDeviceData() = default;
};

enum PRIMITIVE_TYPE : int {
    PRIMITIVE_TRIANGLELIST = 0,
    PRIMITIVE_TRIANGLESTRIP = 1,
    PRIMITIVE_LINELIST = 2,
};

// One indexed draw over a vertex array. A new primitive info is all zero: a dynamic
// triangle list with no data. Primitive infos live in the resource manager's list so that
// device data can be rebuilt at every device reset; whoever creates one releases it
// (ReleasePrimitiveInfo, or hold it in an OwnedPrimitiveInfo) before its arrays go away.
struct PrimitiveInfo {
    VertexArray* vertexArray = nullptr;  // not owned
    std::uint16_t* indices = nullptr;    // owned by the creator
    std::uint32_t indexCount = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t primitiveCount = 0;
    PRIMITIVE_TYPE primitiveType = PRIMITIVE_TRIANGLELIST;
    std::unique_ptr<PrimitiveDeviceData> deviceData;
    int isStatic = 0;
    PrimitiveInfo* sharedSource = nullptr;  // draws from this one's device data when set
};

// Sets the static flag and, when a RENDERER component exists, has it build device data.
void SetStatic(PrimitiveInfo* info);
// The device data a draw uses: the shared source's when there is one, else the info's own.
const PrimitiveDeviceData* GetDeviceData(const PrimitiveInfo* info);
// The number of indices a draw of count primitives of type reads from the first index on.
std::uint64_t IndicesNeeded(PRIMITIVE_TYPE type, std::uint32_t count);
// Non-zero when a draw of info reads only indices inside its index count and vertices
// inside its vertex array.
int IsDrawable(const PrimitiveInfo* info);

// Releases its primitive info from the resource manager's list when it goes away.
struct PrimitiveInfoRelease {
    void operator()(PrimitiveInfo* info) const;
};
using OwnedPrimitiveInfo = std::unique_ptr<PrimitiveInfo, PrimitiveInfoRelease>;
// A new primitive info registered in the list, released by the handle.
OwnedPrimitiveInfo CreateOwnedPrimitiveInfo();
