#pragma once
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector4.h"

#include <compare>
#include <cstdint>

// Values and small records that cross the graphics device interface: render
// state descriptors and the device state objects made from them, the code
// tables every device translates, fog parameters, frame statistics and the
// built-in matrix binding record. No GL types here.
namespace Velto {

// Renderer codes stored in the device base.
enum GfxDeviceRenderer : int32_t {
    kGfxRendererOpenGLES = 7,   // OpenGL ES 1.1 device
    kGfxRendererOpenGLES20 = 8,   // OpenGL ES 2.0 device
};

// Blend factors of GfxBlendState.
enum BlendMode : int32_t {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    kBlendModeCount = 11,
};

// Compare functions of the depth, stencil and alpha tests.
enum CompareFunction : int32_t {
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
    kFuncCount = 9,
};

enum StencilOp : int32_t {
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
    kStencilOpCount = 8,
};

enum CullMode : int32_t {
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

// Shared with the texture classes. No device supports 1D textures.
enum TextureDimension : int32_t {
    kTexDimUnknown = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

// Sampling filter of a texture (the texture settings' "m_FilterMode").
enum TextureFilterMode : int32_t {
    kTexFilterPoint = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

// Wrap mode of a texture (the texture settings' "m_WrapMode").
enum TextureWrapMode : int32_t {
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// Texture-coordinate generation of a texture unit. Object and eye linear feed
// the vertex position into the unit's coordinates, the other modes the normal.
enum TexGenMode : int32_t {
    kTexGenUnknown = -1,
    kTexGenNone = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

// Normal handling of GfxDevice::SetNormalizationMode: 0 none, 2 rescale, any
// other value normalize.
enum NormalizationMode : int32_t {
    kNormalizationDisabled = 0,
    kNormalizationFull = 1,
    kNormalizationScale = 2,
};

enum ColorMaterialMode : int32_t {
    kColorMaterialDisabled = 0,
    kColorMaterialEmission = 1,
    kColorMaterialAmbientAndDiffuse = 2,
};

// Primitives of the immediate mode.
enum GfxPrimitiveType : int32_t {
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
};

// Bits of GfxDevice::Clear.
enum GfxClearFlags : uint32_t {
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Depth buffer formats of render textures.
enum DepthBufferFormat : int32_t {
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};

// Colour write mask bits of GfxBlendState::renderTargetWriteMask.
enum ColorWriteMask : int32_t {
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

// Fog modes of GfxFogParams; -1 only in a device's state after InvalidateState.
enum FogMode : int32_t {
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// ---- Render-state descriptors ----
// Plain records that passes fill to ask the device for a state object. Equal
// descriptors share one device object: they are compared field by field (the
// filler between fields never takes part), so a descriptor may be built in any
// way. A default-constructed descriptor holds the defaults below (the blend
// state's are One, Zero, One, Zero, all channels, no alpha test; the others
// start all zero).

struct GfxBlendState {
    int32_t srcBlend = kBlendOne;
    int32_t dstBlend = kBlendZero;
    int32_t srcBlendAlpha = kBlendOne;
    int32_t dstBlendAlpha = kBlendZero;
    int32_t renderTargetWriteMask = kColorWriteAll;
    int32_t alphaTest = kFuncDisabled;
    // Copied from the pass (its alpha-to-mask flag); no GL device reads it.
    uint8_t alphaToMask = 0;

    friend auto operator<=>(const GfxBlendState&, const GfxBlendState&) = default;
    friend bool operator==(const GfxBlendState&, const GfxBlendState&) = default;
};

struct GfxDepthState {
    uint8_t depthWrite = 0;
    int32_t depthFunc = kFuncDisabled;

    friend auto operator<=>(const GfxDepthState&, const GfxDepthState&) = default;
    friend bool operator==(const GfxDepthState&, const GfxDepthState&) = default;
};

struct GfxStencilState {
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0;
    uint8_t writeMask = 0;
    int32_t stencilFuncFront = kFuncDisabled;
    int32_t stencilFailOpFront = kStencilOpKeep;
    int32_t stencilZFailOpFront = kStencilOpKeep;
    int32_t stencilPassOpFront = kStencilOpKeep;
    int32_t stencilFuncBack = kFuncDisabled;
    int32_t stencilFailOpBack = kStencilOpKeep;
    int32_t stencilZFailOpBack = kStencilOpKeep;
    int32_t stencilPassOpBack = kStencilOpKeep;

    friend auto operator<=>(const GfxStencilState&, const GfxStencilState&) = default;
    friend bool operator==(const GfxStencilState&, const GfxStencilState&) = default;
};

struct GfxRasterState {
    int32_t cullMode = kCullOff;
    // Passes store their float offset units truncated to an integer.
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;

    friend auto operator<=>(const GfxRasterState&, const GfxRasterState&) = default;
    friend bool operator==(const GfxRasterState&, const GfxRasterState&) = default;
};

// ---- Device state objects ----
// Immutable objects made by GfxDevice::Create*State. They begin with a copy of
// the descriptor; a device derives from them to add what it precomputes. Owned
// by the device and valid until it is destroyed; equal pointers mean equal
// states.

struct DeviceBlendState {
    explicit DeviceBlendState(const GfxBlendState& state)
        : sourceState(state)
    {
    }
    GfxBlendState sourceState;
};

struct DeviceDepthState {
    explicit DeviceDepthState(const GfxDepthState& state)
        : sourceState(state)
    {
    }
    GfxDepthState sourceState;
};

struct DeviceStencilState {
    explicit DeviceStencilState(const GfxStencilState& state)
        : sourceState(state)
    {
    }
    GfxStencilState sourceState;
};

struct DeviceRasterState {
    explicit DeviceRasterState(const GfxRasterState& state)
        : sourceState(state)
    {
    }
    GfxRasterState sourceState;
};

// Fog of the coming draws; GfxDevice::EnableFog copies it whole.
struct GfxFogParams {
    int32_t mode = kFogDisabled;
    ColorRGBAf color {};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// One fixed-function light as GfxDevice::SetLight receives it, in world space.
struct DeviceLightRecord {
    Vector4f position {};   // a directional light's direction in x, y, z
    Vector4f spotDirection {};
    ColorRGBAf color {};
    float range = 0.0f;
    float quadAtten = 0.0f;
    float spotAngle = -1.0f;   // degrees; 0 or less: not a spot light
    int32_t type = 1;   // 1 directional
};

// Where a program wants one of the built-in matrices (the built-in matrix
// parameter names). Location -1: the program does not use it.
struct BuiltinMatrixParamBinding {
    int16_t location = -1;
    uint8_t rows = 0;
    uint8_t columns = 0;
};

// Indices of the per-frame state-change counters of GfxDeviceStats. The
// counters without a name are kept for code outside the device.
enum GfxStatCounter : int32_t {
    kStatProgramBinds = 0,
    kStatTextureBinds = 3,
    kStatRenderTargetChanges = 4,
    kStatVertexBufferUploads = 5,
    kStatVertexBufferUploadBytes = 6,
    kStatIndexBufferUploads = 7,
    kStatIndexBufferUploadBytes = 8,
    kStatCounterCount = 9,
};

// Frame statistics of the device. ResetFrameStats clears the state changes,
// the redundant changes and the draw statistics after every presented frame.
struct GfxDeviceStats {
    struct DrawStats {
        int32_t calls = 0;
        int32_t triangles = 0;
        int32_t vertices = 0;
        int32_t primitives = 0;
        int64_t submitTime = 0;   // clock ticks spent issuing draws
        // Merged draws (the mesh renderers' batches): how many batches, the
        // queued draws they merged, their primitives, vertices and time.
        int32_t batches = 0;
        int32_t batchedDraws = 0;
        int32_t batchedPrimitives = 0;
        int32_t batchedVertices = 0;
        int64_t batchTime = 0;
    };
    // Estimated on-screen memory.
    struct ScreenStats {
        int32_t width = 0;
        int32_t height = 0;
        int32_t samples = 0;
        int32_t bytes = 0;
    };
    // Real-time timer of the frame statistics, in seconds of GetElapsedRealTime.
    struct Timer {
        double startTime = 0.0;
        float accumulatedTime = 0.0f;
        bool running = false;
    };

    int32_t stateChanges[kStatCounterCount] = {};
    int32_t redundantChanges[kStatCounterCount] = {};
    DrawStats draws;
    ScreenStats screen;
    int32_t renderTextureBytes = 0;
    Timer timer;
};

// Base of the render-texture surfaces each device makes (GfxDevice::
// CreateColorSurface and CreateDepthSurface).
struct RenderSurface { };

// Base of the texture-stage set-up each device makes from a fixed-function
// pass (GfxDevice::CreateTextureCombiners).
struct TextureCombiners { };

} // namespace Velto
