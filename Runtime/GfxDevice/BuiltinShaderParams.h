#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

namespace Velto {

namespace ShaderText {
class TexEnv;
} // namespace ShaderText

// The values behind the built-in vector and engine-matrix names, held by the
// device. Cameras, lights, fog and the render loops write them; property
// sheets and program binding read them by the index that the built-in name
// tables give. Main thread only.
// The built-in texture environments ("white" ... "velto_LightmapInd") belong
// to the shader runtime above this layer, which makes each on first use
// (ShaderText::GetBuiltinTexEnv) and hands it over here with the function that
// destroys it; they live as long as the device and are bound to the built-in
// textures when those are made.
class BuiltinShaderParamValues {
public:
    // Everything zero except the four light positions, whose x is 1; no
    // texture environment made yet.
    BuiltinShaderParamValues();
    ~BuiltinShaderParamValues();
    BuiltinShaderParamValues(const BuiltinShaderParamValues&) = delete;
    BuiltinShaderParamValues& operator=(const BuiltinShaderParamValues&) = delete;

    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    // Stays valid as long as the device: property sheets keep pointers to the
    // "<texture>_TexelSize" vectors.
    Vector4f& GetVectorParamRef(int index) { return m_Vectors[index]; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }
    // Built-in texture environment 0 .. kShaderTexCount-1; null until made.
    ShaderText::TexEnv* FindTexEnvParam(int index) const { return m_TexEnvs[index]; }
    // Takes the environment of that index (the slot must be empty); the
    // destructor gives every environment to destroy.
    using TexEnvDestroyer = void (*)(ShaderText::TexEnv* env);
    void AdoptTexEnvParam(int index, ShaderText::TexEnv* env, TexEnvDestroyer destroy);

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
    ShaderText::TexEnv* m_TexEnvs[kShaderTexCount] = {};
    TexEnvDestroyer m_DestroyTexEnv[kShaderTexCount] = {};
};

} // namespace Velto
