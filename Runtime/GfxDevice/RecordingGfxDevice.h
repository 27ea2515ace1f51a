/*
 * A graphics device that stands in for a GL-backed one: it implements the whole GfxDevice
 * interface on top of plain members instead of a driver. It keeps four state-object caches, three
 * matrices, the viewport and scissor, per-unit texture and texgen slots, the set of valid texture
 * IDs and the surfaces it owns, and it can append text lines to a log that tests read back by
 * name. The free Describe functions beside the class turn descriptors, colours and matrices into
 * the same text, so a test can build the exact line it expects.
 */
#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateObjectCache.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Velto {

// A graphics device without GL: it keeps the state every device keeps (shared
// state objects, matrices, viewport, scissor, fog, texture IDs, surfaces,
// texture units) and, while recording, writes every call with its arguments
// into a log, one line per call such as "SetViewport(0, 0, 64, 32)". Rendering
// code is tested against it; it also stands in for the OpenGL ES devices until
// they exist (with recording off).
class RecordingGfxDevice : public GfxDevice {
public:
    // Explicit, so a bare int never converts silently into a device.
    explicit RecordingGfxDevice(int renderer);
    ~RecordingGfxDevice() override;

    // Recording starts on.
    void SetRecording(bool recording) { m_Recording = recording; }
    bool IsRecording() const { return m_Recording; }
    // This is a reference to the live vector, so it reflects later calls and ClearCalls; copy it
    // to keep a snapshot.
    const std::vector<std::string>& GetCalls() const { return m_Calls; }

    // Where CaptureScreenPixels reads from: the stand-in for the OpenGL ES
    // devices reads the bound framebuffer through it. Without one the capture
    // fails.
    using ScreenPixelReader = bool (*)(int x, int y, int width, int height, uint8_t* outRGBA);
    // A plain function pointer, not a callable object, so the reader can carry no captured state;
    // it starts as nullptr.
    void SetScreenPixelReader(ScreenPixelReader reader) { m_ScreenPixelReader = reader; }
    // Empties only the log; matrices, caches, textures and surfaces stay as they are.
    void ClearCalls() { m_Calls.clear(); }
    // Calls of that operation name (the text before '(').
    int CountCalls(std::string_view name) const;
    // Returns copies of the matching lines, so the result stays valid after the log changes.
    std::vector<std::string> CallsNamed(std::string_view name) const;

    void InvalidateState() override;
    void ClearCachedBindings() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargetFlip(bool flip) override;
    bool QueryFlag6() const override;

    // Each returns a const pointer that the caller must not modify; the matching Set*State calls
    // below take exactly these pointer types back.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetInvertedWinding(bool inverted) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // No member holds a combined matrix, so this one is returned by value, unlike the reference
    // getters that follow.
    Matrix4x4f GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetNormalizationMode(int mode, bool mirrored) override;

    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
        const ColorRGBAf& emission, float shininess) override;
    void SetColor(const ColorRGBAf& color) override;

    void SetViewport(int x, int y, int width, int height) override;
    // The caller must supply room for four ints, the same size as the stored viewport and scissor
    // arrays.
    void GetViewport(int outViewport[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outScissor[4]) const override;

    TextureCombiners* CreateTextureCombiners(
        int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props) override;
    // The pointer is taken by reference, so the callee can change the caller's own variable as
    // well as the object.
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props) override;
    // The per-unit arrays hold kMaxUnits entries, so only units 0 to 7 have a slot of their own.
    void SetTexture(int unit, int textureID, int dimension) override;
    void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix) override;

    void SetGpuPrograms(
        GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props) override;
    bool IsGpuProgramBound() const override;
    void GpuProgramDeleted(const GpuProgram* program) override;

    void DisableLights(int firstLight) override;
    void SetLight(int light, const DeviceLightRecord& record) override;
    void SetAmbient(const ColorRGBAf& color) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    // No vertex buffers without GL: both answer null.
    VBO* CreateVBO() override;
    // Takes a raw pointer by value; unlike DeleteTextureCombiners and DestroySurface, it cannot
    // change the caller's variable.
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO* GetDynamicVBO() override;

    RenderSurface* CreateColorSurface(int textureID, int width, int height, int format, bool powerOfTwo, bool cube,
        bool mipMap, int32_t& outBytes) override;
    RenderSurface* CreateDepthSurface(
        int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes) override;
    // As with DeleteTextureCombiners, the surface pointer is passed by reference; bytes is the
    // same int32_t type that the Create*Surface calls report through outBytes.
    void DestroySurface(RenderSurface*& surface, int32_t bytes) override;
    bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode) override;
    bool SetRenderTargetsDefaultFace(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode) override;
    RenderSurface* GetActiveColorSurface() const override;
    RenderSurface* GetActiveDepthSurface() const override;
    bool IsRenderTextureSizeSupported(int width, int height) const override;
    void SetSurfaceFlags(RenderSurface* surface, uint32_t flags) override;
    uint32_t QueryFlag61(RenderSurface* surface) const override;

    // The counter behind new IDs is a std::atomic, starting at 0.
    int CreateTextureID() override;
    // Uploads make the texture ID valid.
    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
        int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override;
    void UploadTextureSubData2D(
        int textureID, const uint8_t* data, int mipLevel, int x, int y, int width, int height, int format) override;
    void UploadTextureCube(int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount,
        bool reupload) override;
    void UploadTexture3D(int textureID, const uint8_t* data, int width, int height, int depth, int format, int mipCount,
        bool reupload) override;
    // Backed by an unordered_set, so uploading the same ID twice still counts as one valid
    // texture.
    bool IsTextureValid(int textureID) const override;
    void DeleteTexture(int textureID) override;

    void BeginFrame() override;
    void EndFrame() override;
    bool QueryFlag71() const override;
    void PresentFrame() override;
    bool IsValidState() const override;
    void FinishRendering() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float s, float t) override;
    void ImmediateTexCoord(int unit, float s, float t) override;
    void ImmediateBegin(int primitive) override;
    void ImmediateEnd() override;

    // No pixels without GL: both answer false.
    bool CaptureScreenPixels(int x, int y, int width, int height, uint8_t* outRGBA) override;
    // Takes an ImageReference by non-const reference, so the pixels it reads go into the caller's
    // image.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(
        RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height) override;

    void BeforeDrawCall() override;
    bool UnitHasMode2Or3(int unit) const override;
    bool UnitTexGenUsesNormal(int unit) const override;
    bool QueryDeviceFlag88() const override;
    bool QueryDeviceFlag89() const override;
    void RestoreAfterExternalRendering() override;
    int GetDefaultRenderTextureFormat() const override;

private:
    struct Surface;
    struct Combiners;
    // Fixes the size of m_UnitTextures and m_UnitTexGen.
    static constexpr int kMaxUnits = 8;

    // The attribute counts the implicit this as argument 1, so 2 marks the format string and 3 the
    // first variadic argument; the compiler then checks each call's arguments against its format.
    // The method is const, and m_Calls is mutable, so const queries can log too.
    void Record(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void ForgetState();
    std::string DescribeSurface(const RenderSurface* surface) const;
    // Whether the unit (any unit) is in use without a program and its texgen
    // takes positions, or else normals.
    bool UnitTexGenIn(int unit, bool positions) const;
    // Asks the same question as UnitTexGenIn but across units rather than for one.
    bool AnyUnitTexGenIn(bool positions) const;

    // On from construction, so a fresh device logs at once.
    bool m_Recording = true;
    ScreenPixelReader m_ScreenPixelReader = nullptr;
    // The log is not device state: queries record too.
    mutable std::vector<std::string> m_Calls;

    // One cache per kind of state object, each keyed by its Gfx descriptor type and holding the
    // matching Device type.
    GfxStateObjectCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    GfxStateObjectCache<GfxDepthState, DeviceDepthState> m_DepthStates;
    GfxStateObjectCache<GfxStencilState, DeviceStencilState> m_StencilStates;
    GfxStateObjectCache<GfxRasterState, DeviceRasterState> m_RasterStates;

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // Zero-initialised, so the getters report zeros before the first SetViewport or
    // SetScissorRect.
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    // Kept apart from m_Scissor, so whether the scissor is enabled is tracked separately from the
    // rectangle.
    bool m_ScissorEnabled = false;

    // Brace-initialised, because std::atomic cannot be copy-initialised from 0 before C++17.
    std::atomic<int> m_TextureIDCounter {0};
    // Holds the IDs that IsTextureValid answers true for.
    std::unordered_set<int> m_ValidTextures;
    int m_UnitTextures[kMaxUnits] = {};
    int m_UnitTexGen[kMaxUnits] = {};
    int m_UnitsInUse = 0;
    // Holds the answer IsGpuProgramBound gives; the texgen helpers above check units used without
    // a program.
    bool m_ProgramBound = false;

    // The device owns these through unique_ptr, so they are freed when the vector is cleared or
    // the device is destroyed.
    std::vector<std::unique_ptr<Surface>> m_Surfaces;
    // Both numbering counters start at 1 rather than 0.
    int m_NextSurfaceNumber = 1;
    int m_NextCombinersNumber = 1;
    // Raw pointers that own nothing; they are what GetActiveColorSurface and GetActiveDepthSurface
    // return.
    RenderSurface* m_ActiveColor = nullptr;
    RenderSurface* m_ActiveDepth = nullptr;
};

// The descriptors as the recording device writes them, for building the lines
// a test expects: "{srcBlend=5 dstBlend=10 ...}".
std::string DescribeGfxState(const GfxBlendState& state);
// One overload for each descriptor type, matching the four caches held by the device.
std::string DescribeGfxState(const GfxDepthState& state);
std::string DescribeGfxState(const GfxStencilState& state);
std::string DescribeGfxState(const GfxRasterState& state);
// "(r, g, b, a)" and "[m0 m1 ... m15]" (column-major), numbers as %g.
std::string DescribeColor(const ColorRGBAf& color);
// A Matrix4x4f gives sixteen numbers, written in column-major order.
std::string DescribeMatrix(const Matrix4x4f& matrix);

} // namespace Velto
