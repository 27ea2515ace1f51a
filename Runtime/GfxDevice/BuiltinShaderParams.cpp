#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "External/shadertext/Library/texenv.h"

namespace Velto {

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& vector : m_Vectors)
        vector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& matrix : m_Matrices)
        matrix = Matrix4x4f {};
    for (int light = 0; light < 4; ++light)
        m_Vectors[kShaderVecLightPosition0 + light].x = 1.0f;
    for (auto& env : m_TexEnvs)
        env = std::make_unique<ShaderText::TexEnv>();
}

BuiltinShaderParamValues::~BuiltinShaderParamValues() = default;

} // namespace Velto
