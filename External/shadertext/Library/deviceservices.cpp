#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderRuntimeServices.h"

namespace Velto::ShaderText {

namespace {

void PrepareTexturePropertyBinding(
    const ShaderPropertySheet* sheet, FastPropertyName name, int dimension, TextureUnitBinding& outBinding)
{
    ShaderPropertySheet::ResolveTexEnv(sheet, name, dimension).PrepareBinding(name, sheet, outBinding);
}

void PrepareStageBinding(const TextureStage& stage, const ShaderPropertySheet* sheet, TextureUnitBinding& outBinding)
{
    GetPassTexEnv(stage, sheet).PrepareBinding(stage.texture, sheet, outBinding);
}

int GetStageTextureDimension(const TextureStage& stage, const ShaderPropertySheet* sheet)
{
    return GetPassTexEnv(stage, sheet).GetDimension();
}

void SetBuiltinTexture(int index, Texture* texture, float outTexelInfo[4])
{
    GetBuiltinTexEnv(GetGfxDevice().GetBuiltinParamValues(), index).SetTexture(texture, outTexelInfo);
}

} // namespace

void InstallDeviceServices()
{
    ShaderRuntimeServices services;
    services.implementation = "shader runtime";
    services.getFloat = &ShaderPropertySheet::GetFloat;
    services.getVector = &ShaderPropertySheet::GetVector;
    services.getMatrix = &ShaderPropertySheet::GetMatrix;
    services.resolveVector = &ResolveVectorValue;
    services.prepareTexturePropertyBinding = &PrepareTexturePropertyBinding;
    services.prepareStageBinding = &PrepareStageBinding;
    services.getStageTextureDimension = &GetStageTextureDimension;
    services.isTextureDimensionSupported = &IsTextureDimensionSupported;
    services.setGlobalTexture = [](FastPropertyName name, Texture* texture) { SetGlobalTexture(name, texture); };
    services.setBuiltinTexture = &SetBuiltinTexture;
    SetShaderRuntimeServices(services);
}

} // namespace Velto::ShaderText
