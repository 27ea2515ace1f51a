/*
 * Holds the device's built-in vectors and matrices, and owns the texture environments handed to
 * it. Each environment is destroyed by the function given along with it.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& vector : m_Vectors)
        vector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& matrix : m_Matrices)
        matrix = Matrix4x4f {};
    // Slots kShaderVecLightPosition0 to +3, one per light.
    for (int light = 0; light < 4; ++light)
        m_Vectors[kShaderVecLightPosition0 + light].x = 1.0f;
}

BuiltinShaderParamValues::~BuiltinShaderParamValues()
{
    for (int index = 0; index < kShaderTexCount; ++index) {
        // Empty slots are skipped, so a destroyer never receives null.
        if (m_TexEnvs[index] != nullptr)
            m_DestroyTexEnv[index](m_TexEnvs[index]);
    }
}

void BuiltinShaderParamValues::AdoptTexEnvParam(int index, ShaderText::TexEnv* env, TexEnvDestroyer destroy)
{
    // A second adoption into a filled slot, or one with no destroyer, asserts and leaves the slot
    // unchanged; the environment is not taken.
    const bool adoptable = m_TexEnvs[index] == nullptr && destroy != nullptr;
    VELTO_ASSERT(adoptable, "make a built-in texture environment once, with its destroy function");
    if (!adoptable)
        return;
    m_TexEnvs[index] = env;
    m_DestroyTexEnv[index] = destroy;
}

} // namespace Velto
