#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

namespace Velto {

// The values behind the built-in vector and engine-matrix names, held by the
// device. Cameras, lights, fog and the render loops write them; property
// sheets and program binding read them by the index that the built-in name
// tables give. Main thread only.
//
// The built-in texture environments ("white" ... "velto_LightmapInd") are
// shader-runtime records; they join this table with the shader runtime.
class BuiltinShaderParamValues {
public:
    // Everything zero except the four light positions, whose x is 1.
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
};

} // namespace Velto
