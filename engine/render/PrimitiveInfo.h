#pragma once

#include <cstdint>
#include <memory>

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
// triangle list with no data.
struct PrimitiveInfo {
    VertexArray* vertexArray = nullptr;
    std::uint16_t* indices = nullptr;
    std::uint32_t indexCount = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t primitiveCount = 0;
    PRIMITIVE_TYPE primitiveType = PRIMITIVE_TRIANGLELIST;
    std::unique_ptr<PrimitiveDeviceData> deviceData;
    int isStatic = 0;
    PrimitiveInfo* sharedSource = nullptr;
};
