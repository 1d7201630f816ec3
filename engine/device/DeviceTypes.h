#pragma once

#include <cstdint>
#include <memory>

// The vocabulary of the graphics device the "DIRECT3D" backend draws through: results,
// formats, states and the plain records passed to and from the device. The names follow the
// device calls the backend makes; values are the device's own, not the renderer's.

enum DEVICE_RESULT : int {
    DEVICE_OK = 0,
    DEVICEERR_INVALIDCALL = 1,
    DEVICEERR_NOTAVAILABLE = 2,
    DEVICEERR_OUTOFVIDEOMEMORY = 3,
    DEVICEERR_DEVICELOST = 4,
};

enum class DeviceFormat : std::uint32_t {
    Unknown = 0,
    X8R8G8B8,  // back buffers and display modes
    A8R8G8B8,  // textures
    R8G8B8,
    R5G6B5,
    D16,  // depth/stencil
    D15S1,
    D24X8,
    D24S8,
    D24X4S4,
    D32,
    Index16,
};

// Bits of depth and of stencil a depth/stencil format holds (0, 0 for other formats).
int DepthBitsOf(DeviceFormat format);
int StencilBitsOf(DeviceFormat format);

enum class ResourceType : std::uint32_t { Surface, Texture, VertexBuffer, IndexBuffer };

// Usage bits of buffers, textures and format checks.
namespace DeviceUsage {
enum : std::uint32_t {
    DEPTHSTENCIL = 0x2,
    WRITEONLY = 0x8,
    DYNAMIC = 0x200,
};
} // namespace DeviceUsage

// Lock flags of buffers.
namespace LockFlags {
enum : std::uint32_t {
    NOSYSLOCK = 0x800,
    NOOVERWRITE = 0x1000,
    DISCARD = 0x2000,
};
} // namespace LockFlags

// Vertex layout bits. Fields are packed in this order: position (XYZ: 3 floats, or XYZRHW:
// 4 floats already in screen space), normal (3 floats), diffuse colour (32 bits A8R8G8B8),
// then one or two pairs of texture coordinates (2 floats each).
namespace VertexLayout {
enum : std::uint32_t {
    XYZ = 0x002,
    XYZRHW = 0x004,
    NORMAL = 0x010,
    DIFFUSE = 0x040,
    TEX1 = 0x100,
    TEX2 = 0x200,
};
} // namespace VertexLayout
// Bytes of one vertex of the layout; 0 for a layout without exactly one position kind.
std::uint32_t VertexSizeOfLayout(std::uint32_t layout);

// Vertex processing requested at device creation.
namespace DeviceCreateFlags {
enum : std::uint32_t {
    SOFTWARE_VERTEXPROCESSING = 0x20,
    HARDWARE_VERTEXPROCESSING = 0x40,
    PUREDEVICE = 0x10,
};
} // namespace DeviceCreateFlags

struct AdapterIdentifier {
    char driver[512];
    char description[512];
    std::uint64_t driverVersion;  // four 16-bit parts, the highest first
};

struct DisplayMode {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t refreshRate;
    DeviceFormat format;
};

namespace DeviceCapsFlags {
enum : std::uint32_t {
    HWTRANSFORMANDLIGHT = 0x10000,
    PUREDEVICE = 0x100000,
};
} // namespace DeviceCapsFlags
namespace RasterCapsFlags {
enum : std::uint32_t {
    FOGVERTEX = 0x80,
    FOGTABLE = 0x100,
    WFOG = 0x100000,
};
} // namespace RasterCapsFlags

struct DeviceCaps {
    std::uint32_t devCaps;
    std::uint32_t rasterCaps;
    std::uint32_t maxPrimitiveCount;
    std::uint32_t maxVertexIndex;
    std::uint32_t maxTextureWidth;
    std::uint32_t maxTextureHeight;
    std::uint32_t maxActiveLights;
    std::uint32_t maxTextureStages;
};

class SoftwareSurface;

struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    DeviceFormat backBufferFormat = DeviceFormat::Unknown;
    std::uint32_t backBufferCount = 1;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    DeviceFormat autoDepthStencilFormat = DeviceFormat::Unknown;
    // Where Present shows the back buffer. The WINDOW component owns it; once the window
    // is gone the device presents nowhere and never touches the window system again.
    std::weak_ptr<SoftwareSurface> deviceWindow;
};

enum class TransformState : std::uint32_t { World, View, Projection, Texture0, Texture1 };

enum class RenderState : std::uint32_t {
    ZEnable,            // bool
    ZWriteEnable,       // bool
    ZFunc,              // CompareFunc, LessEqual at creation
    AlphaBlendEnable,   // bool
    SrcBlend,           // Blend
    DestBlend,          // Blend
    CullMode,           // Cull, CCW at creation (counter-clockwise faces culled)
    Lighting,           // bool, TRUE at creation
    SpecularEnable,     // bool
    LocalViewer,        // bool
    DitherEnable,       // bool (no effect: the device never dithers)
    Ambient,            // A8R8G8B8
    FogEnable,          // bool
    FogColor,           // A8R8G8B8
    FogStart,           // float bits
    FogEnd,             // float bits
    FogVertexMode,      // FogMode
    FogTableMode,       // FogMode
    RangeFogEnable,     // bool
    StencilEnable,      // bool
    StencilFunc,        // CompareFunc
    StencilFail,        // StencilOp
    StencilZFail,       // StencilOp
    StencilPass,        // StencilOp
    StencilRef,
    StencilMask,
    StencilWriteMask,
    Count
};

enum class Blend : std::uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
enum class Cull : std::uint32_t { None = 1, CW, CCW };
enum class CompareFunc : std::uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : std::uint32_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
enum class FogMode : std::uint32_t { None = 0, Exp, Exp2, Linear };

enum class TextureStageState : std::uint32_t {
    ColorOp,                // TextureOp
    ColorArg1,              // TextureArg
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,          // index, possibly or'ed with TexCoordIndexFlags
    AddressU,               // TextureAddress
    AddressV,
    MagFilter,              // TextureFilter
    MinFilter,
    MipFilter,
    TextureTransformFlags,  // TextureTransformFlag
    Count
};
enum class TextureOp : std::uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Add };
enum class TextureArg : std::uint32_t { Diffuse = 0, Current = 1, Texture = 2 };
enum class TextureAddress : std::uint32_t { Wrap = 1, Clamp = 3 };
enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2 };
enum class TextureTransformFlag : std::uint32_t { Disable = 0, Count2 = 2 };
namespace TexCoordIndexFlags {
enum : std::uint32_t {
    CAMERASPACENORMAL = 0x10000,  // coordinates from the camera-space normal (sphere maps)
};
} // namespace TexCoordIndexFlags

enum class PrimitiveType : std::uint32_t { LineList = 2, TriangleList = 4, TriangleStrip = 5 };

// Colours of the device's records are four floats, red, green, blue, alpha.
struct DeviceColor {
    float r, g, b, a;
};
struct DeviceVector {
    float x, y, z;
};

struct DeviceMaterial {
    DeviceColor diffuse;
    DeviceColor ambient;
    DeviceColor specular;
    DeviceColor emissive;
    float power;
};

enum class LightType : std::uint32_t { Point = 1, Spot, Directional };

struct DeviceLight {
    LightType type;
    DeviceColor diffuse;
    DeviceColor specular;
    DeviceColor ambient;
    DeviceVector position;
    DeviceVector direction;
    float range;
    float falloff;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta;  // inner cone, radians
    float phi;    // outer cone, radians
};
