#pragma once
#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"

#include <cstdint>
#include <memory>

namespace Velto {

class DynamicGLESVBO;
struct GlesFramebufferFunctions;

// One texture unit of the ES 1.1 device's state shadow.
struct TextureUnitStateGLES {
    int32_t textureID = -1;
    uint32_t colorCombiner = ~0u;
    uint32_t alphaCombiner = ~0u;
    int32_t texGen = kTexGenUnknown;
    Matrix4x4f matrix = Matrix4x4f::identity;
    float bias = 1e6f;
    bool identityMatrix = true;
    bool identityLoaded = false;
    bool enabled = false;
    bool texGenFromPosition = false;
    bool texGenFromNormal = false;
};

// One GL light of the state shadow (unknown values after a reset).
struct LightStateGLES {
    int enabled = -1;
    float quadAtten = -1.0f;
    float spotAngle = -1000.0f;
};

// The OpenGL ES 1.1 device: the fixed-function pipeline with GL_COMBINE
// texture environments, client vertex arrays, the OES framebuffer objects for
// render textures and no programmable shaders. Fixed-function state goes to GL
// when it is set, through a shadow of the GL state whose values start unknown
// after InvalidateState, so that a call that changes nothing issues no GL call;
// texture matrices are loaded at draw time (BeforeDrawCall). Lights are
// transformed by the model-view matrix current when they are set: set the
// world matrix to identity first. One device per process, main thread only,
// except CreateTextureID.
class GfxDeviceGLES final : public GfxDeviceGLESBase {
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void ClearCachedBindings() override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() override;
    void SetNormalizationMode(int mode, bool mirrored) override;

    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
        const ColorRGBAf& emission, float shininess) override;
    void SetColor(const ColorRGBAf& color) override;

    // Null for more stages than texture units, a three-argument function
    // other than interpolation, or a stage whose texture is 3D or a cube.
    TextureCombiners* CreateTextureCombiners(
        int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props) override;
    // Every texture is 2D on this device: the dimension is not used.
    void SetTexture(int unit, int textureID, int dimension) override;
    void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix) override;

    // Logs "Shaders are not supported by OpenGLES!" for any program.
    void SetGpuPrograms(
        GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props) override;
    bool IsGpuProgramBound() const override { return false; }
    void GpuProgramDeleted(const GpuProgram* program) override {}

    void DisableLights(int firstLight) override;
    // Lights 0-7; other indices are ignored. A spot angle above 180 degrees
    // counts as 180.
    void SetLight(int light, const DeviceLightRecord& record) override;
    void SetAmbient(const ColorRGBAf& color) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    DynamicVBO* GetDynamicVBO() override;

    RenderSurface* CreateColorSurface(int textureID, int width, int height, int format, bool powerOfTwo, bool cube,
        bool mipMap, int32_t& outBytes) override;
    RenderSurface* CreateDepthSurface(
        int textureID, int width, int height, int depthFormat, bool powerOfTwo, int32_t& outBytes) override;
    void DestroySurface(RenderSurface*& surface, int32_t bytes) override;
    bool SetRenderTargets(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode) override;
    RenderSurface* GetActiveColorSurface() const override;
    RenderSurface* GetActiveDepthSurface() const override;

    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
        int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override;
    void UploadTextureCube(int textureID, const uint8_t* data, int faceDataSize, int size, int format, int mipCount,
        bool reupload) override;
    void DeleteTexture(int textureID) override;

    bool QueryFlag71() const override { return false; }

    void ImmediateTexCoordAll(float s, float t) override;

    void GrabIntoRenderTexture(
        RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height) override;

    // Loads the texture matrices of the enabled units (and their texgen).
    void BeforeDrawCall() override;
    bool UnitHasMode2Or3(int unit) const override;
    bool UnitTexGenUsesNormal(int unit) const override;
    bool QueryDeviceFlag88() const override { return m_TexGenPositionMask != 0; }
    bool QueryDeviceFlag89() const override { return m_TexGenNormalMask != 0; }
    void RestoreAfterExternalRendering() override;
    int GetDefaultRenderTextureFormat() const override;

    // The render-target framebuffer, made on first need (0 without render to
    // texture).
    uint32_t GetRenderTargetFramebuffer();
    // For tests.
    const TextureUnitStateGLES& GetUnitState(int unit) const { return m_Units[unit]; }
    int GetActiveUnit() const { return m_ActiveUnit; }

private:
    void ResetState();
    void ResetTextureUnitState(int unit);
    void UpdateTexGenMasks(int unit);
    void DisableUnitsFrom(int firstUnit);
    void DrawImmediate(bool keepStripTail) override;
    // True when it selected the texture matrix mode.
    bool LoadTextureMatrix(int unit);

    int m_Lighting = -1;
    Vector4f m_Color {};
    TextureUnitStateGLES m_Units[kMaxUnits];
    LightStateGLES m_Lights[kMaxLights];
    std::unique_ptr<DynamicGLESVBO> m_DynamicVBO;
    const TextureCombiners* m_CachedCombiners = nullptr;
    const ShaderText::ShaderPropertySheet* m_CachedProps = nullptr;
};

// The device for an OpenGL ES 1.1 context, which must be current, with the
// context's OES framebuffer entry points: fills the graphics caps from the
// context first, then makes the device (renderer 7).
std::unique_ptr<GfxDevice> CreateGfxDeviceGLES(const GlesFramebufferFunctions& framebufferFunctions);

} // namespace Velto
