/*
 * Answers every shader-runtime call when none is installed, with each call going through LogOnce
 * so the warning shows once for all of them. Reads return zeros, the identity matrix held by
 * Matrix4x4f or default combiners, binding preparations leave the caller's binding untouched, and
 * IsTextureDimensionSupported answers true. SetBuiltinTexture still writes all four texel info
 * values as zero, so the caller's array is always filled.
 */
#include "Runtime/GfxDevice/NullShaderRuntime.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullShaderRuntime::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Graphics: no shader runtime is installed; shader properties read zero and no texture is bound");
}

float NullShaderRuntime::GetFloat(const ShaderText::ShaderPropertySheet*, int32_t)
{
    LogOnce();
    return 0.0f;
}

Vector4f NullShaderRuntime::GetVector(const ShaderText::ShaderPropertySheet*, int32_t)
{
    LogOnce();
    return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

const Matrix4x4f& NullShaderRuntime::GetMatrix(const ShaderText::ShaderPropertySheet*, int32_t)
{
    LogOnce();
    return Matrix4x4f::identity;
}

void NullShaderRuntime::PrepareTexturePropertyBinding(
    const ShaderText::ShaderPropertySheet*, int32_t, int, TextureUnitBinding&)
{
    LogOnce();
}

TextureStageCombiners NullShaderRuntime::GetStageCombiners(const ShaderText::TextureStage*, int)
{
    LogOnce();
    return {};
}

Vector4f NullShaderRuntime::GetStageConstantColor(
    const ShaderText::TextureStage*, int, const ShaderText::ShaderPropertySheet*)
{
    LogOnce();
    return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

void NullShaderRuntime::PrepareStageBinding(
    const ShaderText::TextureStage*, int, const ShaderText::ShaderPropertySheet*, TextureUnitBinding&)
{
    LogOnce();
}

int NullShaderRuntime::GetStageTextureDimension(
    const ShaderText::TextureStage*, int, const ShaderText::ShaderPropertySheet*)
{
    LogOnce();
    return 0;
}

bool NullShaderRuntime::IsTextureDimensionSupported(int)
{
    LogOnce();
    return true;
}

void NullShaderRuntime::SetGlobalTexture(int32_t, Texture*)
{
    LogOnce();
}

void NullShaderRuntime::SetBuiltinTexture(int, Texture*, float outTexelInfo[4])
{
    LogOnce();
    for (int i = 0; i < 4; ++i)
        outTexelInfo[i] = 0.0f;
}

} // namespace Velto
