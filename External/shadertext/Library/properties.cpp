#include "External/shadertext/Library/properties.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace Velto {

namespace ShaderText {

namespace {

constexpr uint32_t kTagMask = 0xC0000000u;
constexpr uint32_t kVectorTag = 0x40000000u;
constexpr uint32_t kMatrixTag = 0x80000000u;

// The built-in index of a tagged ID of that kind, -1 for any other ID.
int BuiltinIndex(int nameID, uint32_t tag, int count)
{
    const uint32_t id = static_cast<uint32_t>(nameID);
    if (nameID == -1 || (id & kTagMask) != tag || !IsGfxDeviceCreated())
        return -1;
    const int index = static_cast<int>(id & ~kTagMask);
    return index < count ? index : -1;
}

} // namespace

Vector4f ShaderPropertySheet::GetVector(int nameID) const
{
    const int builtin = BuiltinIndex(nameID, kVectorTag, kShaderVecCount);
    if (builtin >= 0)
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(builtin);
    const auto found = m_Vectors.find(nameID);
    return found != m_Vectors.end() ? found->second : Vector4f {};
}

Matrix4x4f ShaderPropertySheet::GetMatrix(int nameID) const
{
    const int builtin = BuiltinIndex(nameID, kMatrixTag, kShaderMatCount);
    if (builtin >= 0)
        return GetGfxDevice().GetBuiltinParamValues().GetMatrixParam(builtin);
    const auto found = m_Matrices.find(nameID);
    return found != m_Matrices.end() ? found->second : Matrix4x4f::identity;
}

TexEnv* ShaderPropertySheet::GetOrCreateTexEnv(int nameID, int dimension) const
{
    return &m_TexEnvs.try_emplace(nameID, dimension).first->second;
}

ShaderPropertySheet& GetGlobalProperties()
{
    static ShaderPropertySheet sheet;
    return sheet;
}

const TexEnv* GetPassTexEnv(const TextureStage& stage, const ShaderPropertySheet* props)
{
    const ShaderPropertySheet& sheet = props != nullptr ? *props : GetGlobalProperties();
    return sheet.GetOrCreateTexEnv(stage.textureNameID, stage.dimension);
}

Vector4f ResolveVectorValue(const Vector4f& value, const ShaderPropertySheet* props)
{
    return value;
}

} // namespace ShaderText

void ApplyTextureUnitBinding(const ShaderText::TextureUnitBinding& binding, int unit)
{
    GetGfxDevice().SetTexture(unit, binding.textureID, binding.dimension);
}

} // namespace Velto
