#pragma once
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The shader runtime of a device without one: every property reads zero (the
// identity for matrices), no texture is bound, nothing is stored, and every
// texture dimension counts as supported. Logs once, on its first call, that
// no shader runtime is installed.
class NullShaderRuntime final : public ShaderRuntime {
public:
    const char* GetName() const override { return "null shader runtime"; }

    float GetFloat(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) override;
    Vector4f GetVector(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) override;
    const Matrix4x4f& GetMatrix(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID) override;
    void PrepareTexturePropertyBinding(const ShaderText::ShaderPropertySheet* sheet, int32_t nameID, int dimension,
        TextureUnitBinding& outBinding) override;
    TextureStageCombiners GetStageCombiners(const ShaderText::TextureStage* stages, int index) override;
    Vector4f GetStageConstantColor(
        const ShaderText::TextureStage* stages, int index, const ShaderText::ShaderPropertySheet* sheet) override;
    void PrepareStageBinding(const ShaderText::TextureStage* stages, int index,
        const ShaderText::ShaderPropertySheet* sheet, TextureUnitBinding& outBinding) override;
    int GetStageTextureDimension(
        const ShaderText::TextureStage* stages, int index, const ShaderText::ShaderPropertySheet* sheet) override;
    bool IsTextureDimensionSupported(int dimension) override;
    void SetGlobalTexture(int32_t nameID, Texture* texture) override;
    void SetBuiltinTexture(int index, Texture* texture, float outTexelInfo[4]) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
