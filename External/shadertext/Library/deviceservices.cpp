/*
 * Implements the ShaderRuntime interface that the devices and built-in textures call. Each method
 * forwards to this library's property sheet, texture environment or pass-stage code.
 * InstallDeviceServices hands the single static instance to SetShaderRuntime.
 */
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"

namespace Velto::ShaderText {

namespace {

// The shader runtime as the devices and the built-in textures see it.
class DeviceShaderRuntime final : public ShaderRuntime {
public:
    const char* GetName() const override { return "shader runtime"; }

    float GetFloat(const ShaderPropertySheet* sheet, int32_t nameID) override
    {
        return ShaderPropertySheet::GetFloat(sheet, nameID);
    }
    Vector4f GetVector(const ShaderPropertySheet* sheet, int32_t nameID) override
    {
        return ShaderPropertySheet::GetVector(sheet, nameID);
    }
    const Matrix4x4f& GetMatrix(const ShaderPropertySheet* sheet, int32_t nameID) override
    {
        return ShaderPropertySheet::GetMatrix(sheet, nameID);
    }
    void PrepareTexturePropertyBinding(
        const ShaderPropertySheet* sheet, int32_t nameID, int dimension, TextureUnitBinding& outBinding) override
    {
        // Resolves the texture environment for the property and dimension first, then fills the
        // binding from it under the same name ID.
        ShaderPropertySheet::ResolveTexEnv(sheet, nameID, dimension).PrepareBinding(nameID, sheet, outBinding);
    }
    TextureStageCombiners GetStageCombiners(const TextureStage* stages, int index) override
    {
        const TextureStage& stage = stages[index];
        // Copies only the stage's two combiners and its constant-color flag; the constant's value
        // comes from GetStageConstantColor.
        return {stage.colorCombiner, stage.alphaCombiner, stage.hasConstantColor};
    }
    Vector4f GetStageConstantColor(const TextureStage* stages, int index, const ShaderPropertySheet* sheet) override
    {
        // The stage's stored constant is resolved against the given sheet.
        return ResolveVectorValue(stages[index].constantColor, sheet);
    }
    void PrepareStageBinding(const TextureStage* stages, int index, const ShaderPropertySheet* sheet,
        TextureUnitBinding& outBinding) override
    {
        const TextureStage& stage = stages[index];
        // The stage's texture field serves as the property name ID for the binding.
        GetPassTexEnv(stage, sheet).PrepareBinding(stage.texture, sheet, outBinding);
    }
    int GetStageTextureDimension(const TextureStage* stages, int index, const ShaderPropertySheet* sheet) override
    {
        return GetPassTexEnv(stages[index], sheet).GetDimension();
    }
    bool IsTextureDimensionSupported(int dimension) override
    {
        return ShaderText::IsTextureDimensionSupported(dimension);
    }
    void SetGlobalTexture(int32_t nameID, Texture* texture) override { ShaderText::SetGlobalTexture(nameID, texture); }
    void SetBuiltinTexture(int index, Texture* texture, float outTexelInfo[4]) override
    {
        // The environment is found by index in the device's current built-in values; the texture
        // is set there and its texel info is written to outTexelInfo.
        GetBuiltinTexEnv(GetGfxDevice().GetBuiltinParamValues(), index).SetTexture(texture, outTexelInfo);
    }
};

// Static storage keeps the pointer given to SetShaderRuntime valid for the whole run.
DeviceShaderRuntime g_DeviceShaderRuntime;

} // namespace

void InstallDeviceServices()
{
    SetShaderRuntime(&g_DeviceShaderRuntime);
}

} // namespace Velto::ShaderText
