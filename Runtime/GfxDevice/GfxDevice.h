#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>
#include <memory>

namespace Velto {

class DynamicVBO;
class GpuProgram;
class ImageReference;
class VBO;

namespace ShaderText {
class ShaderPropertySheet;
struct TextureStage;
} // namespace ShaderText

// Monotonic clock ticks (nanoseconds) for the draw statistics' times.
int64_t ReadDrawClockTicks();

// The one graphics device through which everything draws: an OpenGL ES 2.0 or
// ES 1.1 implementation behind this interface, made at start-up for the API of
// the context and reached through GetGfxDevice. The base holds what every
// device shares: the built-in shader parameter values, the fog parameters, the
// frame statistics, the renderer code and the built-in matrix bindings.
//
// Per draw, callers set render states, the transform, texture combiners or a
// GPU program with its textures, the vertex set-up, then BeforeDrawCall, then
// draw. Setters only record what they can; BeforeDrawCall turns it into GL
// state. Main thread only, except CreateTextureID.
class GfxDevice {
public:
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // ---- State caching ----
    // Forgets every cached GL value so that the next setter reaches GL again;
    // fog mode becomes unknown (-1).
    virtual void InvalidateState() = 0;
    // Forgets the cached texture-combiner set-up (ES 1.1).
    virtual void ClearCachedBindings() = 0;

    // Clears the current target (kGfxClear* bits). A colour clear writes all
    // four channels and a depth clear writes depth whatever the state objects
    // say.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetRenderTargetFlip(bool flip) = 0;
    // Whether the current target is drawn flipped.
    virtual bool QueryFlag6() const = 0;

    // ---- Render-state objects ----
    // Equal descriptors give the same object; it lives as long as the device.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    // Null objects leave the GL state unchanged.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // Mirrored views: the front face is clockwise when this flag equals the
    // mirrored flag of SetNormalizationMode.
    virtual void SetInvertedWinding(bool inverted) = 0;

    // ---- Transform ----
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    // Also resets the world matrix to identity: set the view first.
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    // View x world.
    virtual Matrix4x4f GetWorldViewMatrix() = 0;
    // The matrices last set; valid until the next set.
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    // NormalizationMode of the coming draws; mirrored: the object has a
    // negative scale (flips the front face).
    virtual void SetNormalizationMode(int mode, bool mirrored) = 0;

    // ---- Fixed-function state ----
    virtual void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    // Shininess 0..1 (scaled by 128).
    virtual void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
        const ColorRGBAf& emission, float shininess)
        = 0;
    virtual void SetColor(const ColorRGBAf& color) = 0;

    // ---- Viewport and scissor (pixels of the current target) ----
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outViewport[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outScissor[4]) const = 0;

    // ---- Texture stages and units ----
    // Builds a pass's fixed-function texture set-up once; null when the device
    // cannot run it. The object belongs to the caller, who frees it with
    // DeleteTextureCombiners (which nulls the pointer).
    virtual TextureCombiners* CreateTextureCombiners(
        int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props)
        = 0;
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) = 0;
    // Binds the stages' textures and makes the fixed-function path current.
    virtual void SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props) = 0;
    virtual void SetTexture(int unit, int textureID, int dimension) = 0;
    virtual void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap)
        = 0;
    virtual void SetTextureBias(int unit, float bias) = 0;
    // With identity set the matrix is ignored and identity is stored.
    virtual void SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix) = 0;

    // ---- GPU programs ----
    // Binds a program for the coming draws; anything the device cannot run
    // binds nothing, which selects the fixed-function path.
    virtual void SetGpuPrograms(
        GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props)
        = 0;
    virtual bool IsGpuProgramBound() const = 0;
    // Told by the program destructors.
    virtual void GpuProgramDeleted(const GpuProgram* program) = 0;

    // ---- Lights and fog ----
    // Lights from firstLight on are off.
    virtual void DisableLights(int firstLight) = 0;
    virtual void SetLight(int light, const DeviceLightRecord& record) = 0;
    virtual void SetAmbient(const ColorRGBAf& color) = 0;
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // ---- Vertex buffers ----
    // A device vertex buffer owned by the caller; DeleteVBO ignores null.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    // The device's per-frame vertex stream, made on first use. Fetch it for
    // every use: invalidating the state may replace it.
    virtual DynamicVBO* GetDynamicVBO() = 0;

    // ---- Render-texture surfaces ----
    // Null when the device cannot make the surface; outBytes receives the
    // memory it takes (counted in the frame statistics).
    virtual RenderSurface* CreateColorSurface(
        int textureID, int width, int height, int format, bool powerOfTwo, bool cube, bool mipMap, int32_t& outBytes)
        = 0;
    // A texture ID of 0 asks for a renderbuffer, another ID for a depth texture.
    virtual RenderSurface* CreateDepthSurface(
        int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes)
        = 0;
    // Frees the surface (null does nothing), nulls the pointer and subtracts
    // the bytes from the statistics.
    virtual void DestroySurface(RenderSurface*& surface, int32_t bytes) = 0;
    // Null surfaces select the screen. True when the target changed.
    virtual bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode) = 0;
    virtual bool SetRenderTargetsDefaultFace(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode);
    virtual RenderSurface* GetActiveColorSurface() const = 0;
    virtual RenderSurface* GetActiveDepthSurface() const = 0;
    // Both sizes at most the caps' maximum render-texture size.
    virtual bool IsRenderTextureSizeSupported(int width, int height) const;
    virtual void SetSurfaceFlags(RenderSurface* surface, uint32_t flags);
    virtual uint32_t QueryFlag61(RenderSurface* surface) const;

    // ---- Textures ----
    // A new texture ID (never 0, never repeated). Any thread.
    virtual int CreateTextureID() = 0;
    virtual void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
        int mipCount, bool newTexture, int mipSkip, int lightmapFormat)
        = 0;
    virtual void UploadTextureSubData2D(
        int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format)
        = 0;
    virtual void UploadTextureCube(
        int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount, bool reupload)
        = 0;
    virtual void UploadTexture3D(
        int textureID, const uint8_t* data, int width, int height, int depth, int format, int mipCount, bool reupload)
        = 0;
    virtual bool IsTextureValid(int textureID) const = 0;
    // Deletes it and forgets it on every unit that had it bound.
    virtual void DeleteTexture(int textureID) = 0;

    // ---- Frames ----
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool QueryFlag71() const = 0;
    virtual void PresentFrame() = 0;
    // False while the device is lost: the player loop skips rendering.
    virtual bool IsValidState() const = 0;
    // Waits until GL has finished all work.
    virtual void FinishRendering() = 0;

    // ---- Immediate mode ----
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    // Components clamped to 0..1.
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float s, float t) = 0;
    // Unit 8 or more logs "Invalid unit for texcoord".
    virtual void ImmediateTexCoord(int unit, float s, float t) = 0;
    virtual void ImmediateBegin(int primitive) = 0;
    virtual void ImmediateEnd() = 0;

    // ---- Read-back ----
    // RGBA 8-bit pixels of the current target into width x height x 4 bytes.
    virtual bool CaptureScreenPixels(int x, int y, int width, int height, uint8_t* outRGBA) = 0;
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
        = 0;

    // ---- Draw set-up ----
    // Every draw path calls it just before drawing.
    virtual void BeforeDrawCall() = 0;
    // The unit is in use without a GPU program and its texgen takes positions
    // (object, eye linear) resp. normals.
    virtual bool UnitHasMode2Or3(int unit) const = 0;
    virtual bool UnitTexGenUsesNormal(int unit) const = 0;
    // Whether any unit is as in UnitHasMode2Or3 resp. UnitTexGenUsesNormal.
    virtual bool QueryDeviceFlag88() const = 0;
    virtual bool QueryDeviceFlag89() const = 0;
    // Rebuilds the device's GL objects after something else used the context.
    virtual void RestoreAfterExternalRendering() = 0;
    // RenderTextureFormat that the "default" format stands for.
    virtual int GetDefaultRenderTextureFormat() const;

    // ---- Base state ----
    int GetRenderer() const { return m_Renderer; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // Texture coordinates start at the bottom (true on the GL devices).
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    // Pixel-exact set-ups add half a texel (false on the GL devices).
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }

    // The three built-in matrix binding tables in force (kShaderMatParamCount
    // entries each); all three are the default table (every location -1) until
    // a device points one at a program's table. Null restores the default.
    static constexpr int kBuiltinMatrixBindingTables = 3;
    const BuiltinMatrixParamBinding* GetBuiltinMatrixBindings(int table) const { return m_MatrixBindings[table]; }
    void SetBuiltinMatrixBindings(int table, const BuiltinMatrixParamBinding* bindings);

    // Adds one draw to the frame statistics; primitives 0 or less counts the
    // triangles.
    void AddDrawStats(int triangles, int vertices, int64_t submitTime, int primitives);
    // Whether draws and batches are timed into the statistics' submit and
    // batch times. Off until a reader of those times turns it on: every draw
    // is counted all the same, but no clock is read (ReadDrawTimer gives 0,
    // so the times stay 0).
    void SetDrawTiming(bool timed) { m_TimeDraws = timed; }
    bool IsDrawTimingOn() const { return m_TimeDraws; }
    // The start or end of a draw's timing: monotonic clock ticks
    // (nanoseconds) while draws are timed, else 0.
    int64_t ReadDrawTimer() const { return m_TimeDraws ? ReadDrawClockTicks() : 0; }
    // Adds one batch that merged draws queued draws into one (its draw itself
    // is counted by AddDrawStats).
    void AddBatchStats(int draws, int primitives, int vertices, int64_t time);

protected:
    GfxDevice(int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset);

    GfxFogParams& FogParams() { return m_FogParams; }

private:
    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    int m_Renderer;
    const BuiltinMatrixParamBinding* m_MatrixBindings[kBuiltinMatrixBindingTables];
    BuiltinMatrixParamBinding m_DefaultMatrixBindings[kShaderMatParamCount];
    bool m_UsesOpenGLTextureCoords;
    bool m_UsesHalfTexelOffset;
    bool m_TimeDraws = false;
};

// Set by the render loops while nothing but themselves touched the texture
// state since their last SetTextureCombiners: a device may then skip a
// repeated set-up of the same combiners and properties. Off by default.
extern bool RenderLoopStateCacheValid;

// ---- The global device ----

// The device made at start-up. Only valid while IsGfxDeviceCreated().
GfxDevice& GetGfxDevice();
bool IsGfxDeviceCreated();
// Replaces the global device (destroying the previous one); null leaves none.
void SetGfxDevice(std::unique_ptr<GfxDevice> device);
void DestroyGfxDevice();

// Makes the window, view, GL context and the device of its API level: the
// platform layer installs the function that does it. Stores the result as the
// global device and returns whether one was made.
using GfxDeviceCreateFunction = std::unique_ptr<GfxDevice> (*)();
void SetGfxDeviceCreateFunction(GfxDeviceCreateFunction function);
bool CreateAndSetGfxDevice();

// Flags of RecreateGraphicsResources, handled in the order 4, 2, 1.
enum GraphicsResourceFlags : int32_t {
    kReleaseRenderTextures = 1,
    kReloadShaders = 2,
    kReloadTextures = 4,
    kRecreateAllGraphicsResources = 7,
};
// Asks the installed GraphicsResources to recreate what the flags name, once
// the device's GL objects were lost.
void RecreateGraphicsResources(int flags);

// Depth format of a depth buffer with that many bits: 0 none, 1-16 16-bit,
// more the larger format.
int DepthBitsToFormat(int bits);

// Clears the state changes, redundant changes and draw statistics.
void ResetFrameStats(GfxDeviceStats& stats);
// True stores the current real time as the start; false adds the time since
// the start to the accumulated time.
void SetTimerRunning(GfxDeviceStats& stats, bool running);

} // namespace Velto
