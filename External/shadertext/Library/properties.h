#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <map>

// TODO: stand-in until the shader runtime (property names, property sheets,
// texture environments, channels, passes and runtime shaders) replaces this
// file under the same names. It holds only what the OpenGL ES 2.0 programs
// call to fill their uniforms and bind their textures.
namespace Velto {

namespace ShaderText {

// What a texture environment binds on a unit.
struct TextureUnitBinding {
    int32_t textureID = 0;
    int32_t dimension = 0;
};

// A texture property of a sheet: the texture it names and its dimension.
class TexEnv {
public:
    explicit TexEnv(int dimension)
        : m_Dimension(dimension)
    {
    }

    void SetTexture(int textureID, int dimension)
    {
        m_TextureID = textureID;
        m_Dimension = dimension;
    }
    int GetTextureID() const { return m_TextureID; }
    int GetDimension() const { return m_Dimension; }
    TextureUnitBinding PrepareBinding() const { return {m_TextureID, m_Dimension}; }

private:
    int m_TextureID = 0;
    int m_Dimension;
};

// Values of shader properties by property ID. Built-in IDs (tagged vectors and
// engine matrices) read the device's built-in parameter table; other IDs read
// the sheet's own values, zero (identity for matrices) when never set.
class ShaderPropertySheet {
public:
    void SetVector(int nameID, const Vector4f& value) { m_Vectors[nameID] = value; }
    void SetFloat(int nameID, float value) { m_Vectors[nameID] = Vector4f(value, value, value, value); }
    void SetMatrix(int nameID, const Matrix4x4f& value) { m_Matrices[nameID] = value; }

    float GetFloat(int nameID) const { return GetVector(nameID).x; }
    Vector4f GetVector(int nameID) const;
    Matrix4x4f GetMatrix(int nameID) const;
    // The entry is made (without a texture) on first ask; it lives as long as
    // the sheet.
    TexEnv* GetOrCreateTexEnv(int nameID, int dimension) const;

private:
    std::map<int, Vector4f> m_Vectors;
    std::map<int, Matrix4x4f> m_Matrices;
    mutable std::map<int, TexEnv> m_TexEnvs;
};

// One stage of a fixed-function pass: the texture property it samples and
// how it combines (combiner words of the texture-stage encoding).
struct TextureStage {
    int32_t textureNameID = -1;
    int32_t dimension = 2;
    uint32_t colorCombiner = ~0u;
    uint32_t alphaCombiner = ~0u;
    Vector4f constantColor {};
    bool hasConstantColor = false;
};

// Properties every sheet falls back on; the device uses it when a draw has no
// sheet of its own.
ShaderPropertySheet& GetGlobalProperties();
// The stage's texture environment in the sheet (the global sheet when null).
const TexEnv* GetPassTexEnv(const TextureStage& stage, const ShaderPropertySheet* props);
// A stage's constant colour as four floats.
Vector4f ResolveVectorValue(const Vector4f& value, const ShaderPropertySheet* props);

} // namespace ShaderText

// Binds the prepared texture on the unit through the device.
void ApplyTextureUnitBinding(const ShaderText::TextureUnitBinding& binding, int unit);

} // namespace Velto
