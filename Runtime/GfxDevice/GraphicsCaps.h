#pragma once
#include <cstdint>
#include <string>

namespace Velto {

// Texture format codes 0-36 have a support flag each.
constexpr int kTextureFormatSlotCount = 37;
// Render-texture format codes 0-7 have a support flag each.
constexpr int kRenderTextureFormatSlotCount = 8;

// What the current OpenGL ES context can do: identification strings, limits,
// texture and render-texture format support and feature flags. One global
// record: constructed with conservative defaults, filled once from the new
// context (InitCapsGLES20 / InitCapsGLES) before the device is made, read-only
// afterwards. Main thread.
struct GraphicsCaps {
    GraphicsCaps();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    int32_t shaderCaps = 5;
    int32_t maxLights = 8;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexImageUnits = 1;
    int32_t maxTexCoords = 1;
    int32_t maxTexUnits = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasMultiSample = false;
    // When false, render-texture colour surfaces are made without mipmaps.
    bool hasRenderTargetMipmaps = false;

    // By TextureFormat code: codes 0-12 start supported, 13-36 not.
    bool supportsTextureFormat[kTextureFormatSlotCount];
    // By RenderTextureFormat code: only 7 (the default format) starts supported.
    bool supportsRenderTextureFormat[kRenderTextureFormatSlotCount];

    bool hasRenderToCubemap = false;
    bool hasRenderTo3D = false;
    // 0 none, 1 restricted (no mipmaps, clamp only), 2 full.
    int32_t npotSupport = 0;
    bool hasRenderToTexture = false;
    bool hasPackedDepthStencil = false;
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    // Render textures of the second depth format (RTFormatDepthAlt) sample
    // their depth texture; no GL context sets it.
    bool hasNativeDepthAltTexture = false;
    bool hasTwoSidedStencil = false;
    // Swap the colour bytes of batched vertices.
    bool needsBGRAVertexColors = false;

    // Set by the ES 1.1 detection only.
    struct ES11 {
        bool hasVertexArrayObject = false;
        bool hasDepth24 = false;
        bool isPowerVR = false;
    } gles11;

    // Set by the ES 2.0 detection only.
    bool hasGLSL = false;
    int32_t maxVertexAttribs = 0;
    bool hasDepth24 = false;
    bool hasVertexArrayObject = false;
    bool hasMapBuffer = false;
    // Linked programs can be read back and loaded again (OES_get_program_binary
    // with at least one binary format).
    bool hasProgramBinary = false;
    // Partial colour masks with blending break multisample resolves on one
    // device family (iPad 2 on system 4.3 up to 5.0).
    bool buggyPartialColorMaskWithMSAA = false;
    bool isPowerVR = false;
};

GraphicsCaps& GetGraphicsCaps();

// Render textures can be used: the device renders to textures and render
// textures are switched on (the switch starts on).
bool RenderTexturesAvailable();
void SetRenderTexturesEnabled(bool enabled);
// Whether render textures of the format code can be made; false for a code
// outside the caps table.
bool IsRenderTextureFormatSupported(int32_t format);

// Whole-word search of an extension string: false for a null or empty name, a
// name with a space, or a null string. A hit counts only at the start of the
// string or after a space, and before the end or a space.
bool FindGLExtension(const char* extensions, const char* name);

// The context's extension string, kept for QueryGLExtension by the caps fill
// routines (null: the context gave none).
void SetGLExtensionString(const char* extensions);
// Null when none was kept.
const char* GetGLExtensionString();
// FindGLExtension against the kept string.
bool QueryGLExtension(const char* name);

} // namespace Velto
