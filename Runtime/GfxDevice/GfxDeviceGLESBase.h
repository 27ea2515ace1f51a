#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateObjectCache.h"
#include "Runtime/GfxDevice/GlesViewportScissor.h"
#include "Runtime/GfxDevice/ImmediateVertexList.h"

#include <atomic>
#include <cstdint>

namespace Velto {

// The GL values of the engine's comparison and stencil codes, which differ
// between OpenGL ES 1.1 and 2.0 (ES 1.1 has no wrapping stencil operations;
// the two map the "test off" code differently).
struct GlesStateTables {
    const uint32_t* compareFunctions;   // kFuncCount entries
    const uint32_t* stencilOps;         // kStencilOpCount entries
    // ES 2.0 turns the depth test off for GL_NEVER as well as for code 0.
    bool depthNeverTurnsTestOff;
};

// State objects with their GL values worked out once, from a device's tables.
struct BlendStateGLES : DeviceBlendState {
    BlendStateGLES(const GfxBlendState& state, const GlesStateTables& tables);
    uint32_t glAlphaFunc;
};
struct DepthStateGLES : DeviceDepthState {
    DepthStateGLES(const GfxDepthState& state, const GlesStateTables& tables);
    uint32_t glDepthFunc;
    bool depthTest;
};
struct StencilStateGLES : DeviceStencilState {
    StencilStateGLES(const GfxStencilState& state, const GlesStateTables& tables);
    uint32_t glFuncFront, glFailFront, glZFailFront, glPassFront;
    uint32_t glFuncBack, glFailBack, glZFailBack, glPassBack;
};

// What the OpenGL ES 1.1 and ES 2.0 devices do alike through the entry points
// both APIs share: the render-state objects and the depth, stencil, raster and
// winding state they reach GL through, the shadow of that state (its values
// unknown after a device's InvalidateState), clears, the viewport and scissor
// shadow, the matrices, the active texture unit, texture IDs (GL names are
// device texture IDs), texture parameters and sub-image uploads, read-back,
// immediate mode up to the draw, VBO deletion and the end of a frame. Each
// device derives from it for its own API. Main thread only, except
// CreateTextureID.
class GfxDeviceGLESBase : public GfxDevice {
public:
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargetFlip(bool flip) override {}
    bool QueryFlag6() const override { return false; }

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetInvertedWinding(bool inverted) override;

    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outViewport[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outScissor[4]) const override;

    void DeleteVBO(VBO* vbo) override;
    // Atomic: 1, 2, 3 ... counted for the whole run, not per device, so a
    // device made after another (a lost context, an API fallback) never hands
    // out the ID of a texture that outlived the first one.
    int CreateTextureID() override;
    bool IsTextureValid(int textureID) const override;
    void UploadTextureSubData2D(
        int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format) override;
    void UploadTexture3D(int textureID, const uint8_t* data, int width, int height, int depth, int format, int mipCount,
        bool reupload) override;

    void BeginFrame() override {}
    void EndFrame() override {}
    bool IsValidState() const override { return true; }
    void PresentFrame() override;
    void FinishRendering() override;

    // Vertices are drawn in chunks: a list that has collected 252 vertices or
    // more is drawn at the next whole primitive and carries on (a strip keeps
    // its last two vertices); quads draw whole quads only.
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoord(int unit, float s, float t) override;
    void ImmediateBegin(int primitive) override;
    void ImmediateEnd() override;

    // Reads the bound framebuffer's pixels (RGBA, bottom row first); false on
    // a GL error, so that a read GL refuses is not passed off as a frame.
    bool CaptureScreenPixels(int x, int y, int width, int height, uint8_t* outRGBA) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;

protected:
    static constexpr int kMaxUnits = 8;
    static constexpr int kMaxLights = 8;

    GfxDeviceGLESBase(int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset, const GlesStateTables& tables);

    // Engine codes outside a table fall back on its first entry.
    template <size_t N> static uint32_t FromTable(const uint32_t (&table)[N], int code)
    {
        return code >= 0 && code < static_cast<int>(N) ? table[code] : table[0];
    }
    static bool IsValidUnit(int unit) { return unit >= 0 && unit < kMaxUnits; }

    // The fog shadow becomes unknown (the devices' InvalidateState begins so).
    void ForgetFogState();
    // The render-state shadow this class keeps becomes unknown, the matrices
    // identity and the winding unmirrored (set in GL).
    void ResetSharedState();
    // Clockwise front faces unless exactly one of the mirrored and inverted
    // flags is set.
    void ApplyFrontFace();
    void SetMirrored(bool mirrored);
    void ActivateUnit(int unit);
    // Sets the colour write mask unless the shadow holds it.
    void ApplyColorMask(int mask);
    // Turns blending on or off unless the shadow holds it.
    void ApplyBlendEnabled(bool on);
    // True (and the shadow updated) when the four factors differ from the
    // ones GL holds.
    bool TakeBlendFactors(const int factors[4]);
    // Wrap, filter and anisotropy of the texture bound to target on the
    // active unit.
    static void ApplyTextureParams(uint32_t target, int filter, int wrap, int anisoLevel, bool hasMipMap);
    // The device's own set-up and draw of the collected vertices, which must
    // end in DrawImmediateElements and then m_Immediate.FinishDraw.
    virtual void DrawImmediate(bool keepStripTail) = 0;
    // Draws the collected vertices with the arrays the device set up, and
    // counts the draw.
    void DrawImmediateElements();
    // False while the active colour surface is depth-only (colour writes and
    // clears are then left out).
    bool IsColorTargetWritable() const;

    // ---- State shadow ----
    uint32_t m_Framebuffer = 0;   // the render-target framebuffer, 0 until made
    int m_DepthFunc = -1;         // GL function, 0 test off
    int m_DepthWrite = -1;
    int m_BlendEnabled = -1;
    int m_BlendFactors[4] = {-1, -1, -1, -1};
    int m_AlphaTest = -1;
    float m_AlphaRef = -1.0f;
    int m_CullMode = -1;
    float m_PolygonFactor = -1000.0f;
    float m_PolygonUnits = -1000.0f;
    int m_ColorMask = -1;
    bool m_Mirrored = false;
    bool m_InvertedWinding = false;
    int m_NormalizationMode = -1;
    Vector4f m_MaterialDiffuse {}, m_MaterialAmbient {}, m_MaterialSpecular {}, m_MaterialEmission {};
    Vector4f m_LightModelAmbient {};
    float m_Shininess = -1.0f;
    int m_ColorMaterial = -1;
    int m_ActiveUnit = -1;
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;
    const DeviceBlendState* m_LastBlend = nullptr;
    const DeviceDepthState* m_LastDepth = nullptr;
    const DeviceStencilState* m_LastStencil = nullptr;
    int m_LastStencilRef = -1;
    const DeviceRasterState* m_LastRaster = nullptr;
    Matrix4x4f m_World, m_View, m_Projection;

    GlesViewportScissor m_ViewportScissor;
    ImmediateVertexList m_Immediate;

private:
    const GlesStateTables m_Tables;
    GfxStateObjectCache<GfxBlendState, BlendStateGLES> m_BlendStates;
    GfxStateObjectCache<GfxDepthState, DepthStateGLES> m_DepthStates;
    GfxStateObjectCache<GfxStencilState, StencilStateGLES> m_StencilStates;
    GfxStateObjectCache<GfxRasterState, DeviceRasterState> m_RasterStates;
};

} // namespace Velto
