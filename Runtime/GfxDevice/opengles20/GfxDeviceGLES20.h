#pragma once
#include "Runtime/GfxDevice/GfxDeviceGLESBase.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velto {

class DynamicGLES2VBO;

// One texture unit of the ES 2.0 device's state shadow.
struct TextureUnitStateGLES20 {
    int32_t textureID = 0;   // -1 unknown
    int32_t dimension = 0;
    uint32_t colorCombiner = ~0u;
    uint32_t alphaCombiner = ~0u;
    Vector4f envColor {-1.0f, -1.0f, -1.0f, -1.0f};
    int32_t texGen = kTexGenUnknown;
    Matrix4x4f matrix = Matrix4x4f::identity;
    float bias = 1e6f;   // unknown
    bool identityMatrix = true;
    bool texGenFromPosition = false;
    bool texGenFromNormal = false;

    // Back to unknown: the next bind reaches GL.
    void Invalidate();
};

// The OpenGL ES 2.0 device. ES 2.0 has no fixed function: every
// fixed-function setting is recorded in the state shadow and the built-in
// parameter table, and BeforeDrawCall turns it into a generated program (or
// applies the bound GLSL program) and uploads the matrices. Render states map
// to GL with redundant calls filtered against the shadow, whose values start
// unknown after InvalidateState. One device per process, main thread only,
// except CreateTextureID.
class GfxDeviceGLES20 final : public GfxDeviceGLESBase {
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ClearCachedBindings() override {}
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

    TextureCombiners* CreateTextureCombiners(
        int stageCount, const ShaderText::TextureStage* stages, const ShaderText::ShaderPropertySheet* props) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderText::ShaderPropertySheet* props) override;
    void SetTexture(int unit, int textureID, int dimension) override;
    void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureMatrix(int unit, int texGen, bool identity, const Matrix4x4f& matrix) override;

    void SetGpuPrograms(
        GpuProgram* vertexProgram, GpuProgram* fragmentProgram, const ShaderText::ShaderPropertySheet* props) override;
    bool IsGpuProgramBound() const override { return m_Program != nullptr; }
    void GpuProgramDeleted(const GpuProgram* program) override;

    void DisableLights(int firstLight) override;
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

    bool QueryFlag71() const override { return true; }

    void ImmediateTexCoordAll(float s, float t) override;

    void GrabIntoRenderTexture(
        RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height) override;

    void BeforeDrawCall() override;
    bool UnitHasMode2Or3(int unit) const override;
    bool UnitTexGenUsesNormal(int unit) const override;
    bool QueryDeviceFlag88() const override;
    bool QueryDeviceFlag89() const override;
    void RestoreAfterExternalRendering() override;
    int GetDefaultRenderTextureFormat() const override;

    // For tests: the key of the last fixed-function draw and the units in use.
    const FixedFunctionStateGLES20& GetLastFixedFunctionKey() const { return m_LastKey; }
    int GetUnitsInUse() const { return m_UnitsInUse; }

private:
    void UpdateTexGenMasks(int unit);
    void SetUnitTexGen(int unit, int texGen);
    void UploadMaterialAndFog();
    const BuiltinMatrixParamBinding* ApplyFixedFunctionProgramForDraw(const ShaderText::ShaderPropertySheet* props);
    void UploadBuiltinMatrices(const BuiltinMatrixParamBinding* bindings);
    Matrix4x4f TextureMatrixForUnit(int unit) const;
    void DrawImmediate(bool keepStripTail) override;

    // ---- State shadow (beside the shared one) ----
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    Vector4f m_ConstantColor {};
    TextureUnitStateGLES20 m_Units[kMaxUnits];
    int m_UnitsInUse = 0;
    int m_LightCount = 0;
    int m_LightTypes[kMaxLights];
    Matrix4x4f m_WorldView;
    uint32_t m_MatrixDirty = 7;
    float m_LastBlendAlphaRef = -1.0f;

    GpuProgram* m_Program = nullptr;
    const ShaderText::ShaderPropertySheet* m_Props = nullptr;
    std::unique_ptr<DynamicGLES2VBO> m_DynamicVBO;
    FixedFunctionStateGLES20 m_LastKey;
};

// The device for an OpenGL ES 2.0 context, which must be current: fills the
// graphics caps from the context first, then makes the device (renderer 8).
std::unique_ptr<GfxDevice> CreateGfxDeviceGLES20();

} // namespace Velto
