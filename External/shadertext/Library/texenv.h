#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Graphics/TextureUserLink.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <string>

namespace Velto {

class BuiltinShaderParamValues;
class Texture;

namespace ShaderText {

class ShaderPropertySheet;
class TexEnv;

// The device's built-in texture environment of that index
// (0 .. kShaderTexCount-1), made without a texture on first use.
TexEnv& GetBuiltinTexEnv(BuiltinShaderParamValues& values, int index);

// Display name of a texture dimension 0..5 ("NONE" ... "any"); "?" outside.
const char* GetTextureDimensionName(int dimension);

// How the ShaderText conversion describes a texture property.
struct TexEnvDescription {
    std::string matrixName;   // empty: no matrix property
    std::string defaultTextureName;
    int dimension = 2;
    int texGen = 0;
};

// Everything a texture property needs to be bound to a unit: texture,
// dimension, coordinate transform and generation, mip bias and the texture
// that stands in when none is assigned. Owned by a property sheet entry, the
// device's built-in table or the six per-dimension defaults. While a texture is
// assigned the environment is on that texture's user list and follows its mip
// bias and UV scale (rewriting the owning sheet's "_ST" vector). Main thread.
class TexEnv final : public TextureUser {
public:
    TexEnv();
    explicit TexEnv(const TexEnvDescription& description);
    // Every field but the "_ST" pointer (the copy's owner hands it its own with
    // SetScaleOffsetVector); a linked source's copy joins the same texture's
    // user list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    void ResetMatrix();
    // Assigns (or with id 0 clears) the texture; see the sheet's SetTexture.
    void SetTextureRaw(int textureID, int dimension, Texture* texture, Vector4f* scaleOffset);
    // Assigns a texture after a dimension check (a mismatch is logged, the
    // texture kept); outTexelInfo receives texel width, texel height, width
    // and height. Null clears.
    void SetTexture(Texture* texture, float* outTexelInfo = nullptr);
    // GUI drawing's shortcut for a padded upload: bound texture and UV scale,
    // no mip bias, no user list, no "_ST".
    void SetDeviceTexture(int textureID, float uvScaleX, float uvScaleY);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetRotationCenter(float x, float y);
    void SetRotation(float degrees);
    // component 0..3: scale x, scale y, offset x, offset y.
    void SetScaleOffsetComponent(int component, float value);
    void SetMatrix(const Matrix4x4f& matrix);
    void SetMatrixProperty(FastPropertyName property);
    void SetTexGen(int mode) { m_TexGen = mode; }
    void SetDefaultTexture(FastPropertyName name) { m_DefaultTexture = name; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    // The owning sheet's "_ST" vector, rewritten when the texture's UV scale
    // changes; null for none.
    void SetScaleOffsetVector(Vector4f* scaleOffset) { m_ScaleOffset = scaleOffset; }

    // Fills the unit binding (property is the texture property it binds for).
    void PrepareBinding(FastPropertyName property, const ShaderPropertySheet* sheet, TextureUnitBinding& out);

    int GetDimension() const { return m_Dimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    int GetAssignedTextureID() const { return m_AssignedTexture; }
    int GetBoundTextureID() const { return m_BoundTexture; }
    bool HasTexture() const { return m_AssignedTexture != 0; }
    bool IsLinked() const { return m_Link.IsLinked(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    FastPropertyName GetMatrixProperty() const { return m_MatrixProperty; }
    bool IsIdentity() const { return m_Identity; }
    int GetTexGen() const { return m_TexGen; }
    FastPropertyName GetDefaultTexture() const { return m_DefaultTexture; }
    float GetScaleX() const { return m_Scale[0]; }
    float GetScaleY() const { return m_Scale[1]; }
    float GetOffsetX() const { return m_Offset[0]; }
    float GetOffsetY() const { return m_Offset[1]; }
    float GetRotation() const { return m_Rotation; }
    float GetUVScaleX() const { return m_UVScale[0]; }
    float GetUVScaleY() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    // (UV scale x * scale x, UV scale y * scale y, offset x, offset y).
    Vector4f ComputeScaleOffset() const;

    // TextureUser: the texture's settings changed.
    void SetTextureMipBias(float mipBias) override { m_MipBias = mipBias; }
    void SetTextureUVScale(float x, float y) override;

private:
    void RecomputeMatrix();
    int DefaultBoundTexture() const;

    int32_t m_Dimension = 0;
    int32_t m_DeclaredDimension = 5;
    int32_t m_AssignedTexture = 0;
    int32_t m_BoundTexture = 0;
    TextureUserLink m_Link;
    Texture* m_Texture = nullptr;   // valid while m_Link is linked
    Vector4f* m_ScaleOffset = nullptr;   // the owning sheet's "_ST" vector
    float m_UVScale[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;
    Matrix4x4f m_Matrix;
    FastPropertyName m_MatrixProperty;
    float m_Scale[2] = {1.0f, 1.0f};
    float m_Offset[2] = {0.0f, 0.0f};
    float m_RotationCenter[2] = {0.0f, 0.0f};
    float m_Rotation = 0.0f;
    bool m_Identity = true;
    int32_t m_TexGen = 0;
    FastPropertyName m_DefaultTexture;
};

// The environment's matrix, or its matrix property's value in the sheet.
const Matrix4x4f& ResolveTexEnvMatrix(const TexEnv& env, const ShaderPropertySheet* sheet);
// 3D and cube textures need the device's capabilities.
bool IsTextureDimensionSupported(int dimension);

} // namespace ShaderText
} // namespace Velto
