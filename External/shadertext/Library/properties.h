#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstddef>
#include <map>
#include <memory>

namespace Velto {

class Texture;

namespace ShaderText {

class TexEnv;
struct TexEnvDescription;

// A float a pass states literally, or the property that supplies it.
struct FloatValue {
    float val = 0.0f;
    FastPropertyName ptr;   // -1: the literal
};

// Four float values, or one vector property that supplies all four.
struct VectorValue {
    FloatValue x, y, z, w;
    FastPropertyName ptr;   // -1: the components resolve one by one

    static VectorValue Literal(float inX, float inY, float inZ, float inW)
    {
        VectorValue value;
        value.x.val = inX;
        value.y.val = inY;
        value.z.val = inZ;
        value.w.val = inW;
        return value;
    }
};

// One texture property of a sheet: its environment (owned) and its two
// companion vectors, "<name>_ST" (scale and offset) and "<name>_TexelSize".
// A companion points into the sheet's vector map or, when its name is a
// built-in vector, at the device's storage; map entries never move, so the
// pointers stay valid as long as the sheet.
struct TextureProperty {
    TexEnv* texEnv = nullptr;
    Vector4f* scaleOffset = nullptr;
    Vector4f* texelSize = nullptr;
};

// Dimension and texture generation of a property's environment; -1, -1 when
// no sheet holds the property.
struct TexEnvInfo {
    int dimension = -1;
    int texGen = -1;
};

// Shader property values by FastPropertyName: floats, vectors (colours are
// r, g, b, a vectors), matrices and textures. Materials, runtime shaders (the
// Properties defaults) and GUI drawing own one each; g_GlobalProperties holds
// what cameras, lights and render settings publish. Look-ups go to the sheet,
// then the global sheet, then a fixed default; built-in IDs read the device's
// storage. Entries are only added or overwritten. Main thread.
class ShaderPropertySheet {
public:
    using FloatMap = std::map<FastPropertyName, float>;
    using VectorMap = std::map<FastPropertyName, Vector4f>;
    using MatrixMap = std::map<FastPropertyName, Matrix4x4f>;
    using TextureMap = std::map<FastPropertyName, TextureProperty>;

    ShaderPropertySheet();
    ~ShaderPropertySheet();
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    // Copies the value maps and makes a copy of every texture entry with its
    // own companions (holding the source's companion values).
    void CopyFrom(const ShaderPropertySheet& source);

    // ---- Setters: insert when missing, else overwrite ----
    void SetFloat(FastPropertyName id, float value);
    void SetVector(FastPropertyName id, float x, float y, float z, float w);
    void SetVector(FastPropertyName id, const Vector4f& value) { SetVector(id, value.x, value.y, value.z, value.w); }
    // A missing entry starts as (0, 0, 0, 0).
    void SetVectorComponent(FastPropertyName id, int component, float value);
    void SetMatrix(FastPropertyName id, const Matrix4x4f& value);
    // Assigns the texture (null clears it) and updates the companions; a
    // dimension that differs from the declared one is logged, the texture kept.
    TexEnv* SetTexture(FastPropertyName id, Texture* texture);
    // A material's saved entry: texture, then offset, scale, rotation centre
    // and rotation, then the companions. Without a texture the same as
    // SetTexture(id, nullptr).
    TexEnv* SetTextureWithPlacement(FastPropertyName id, Texture* texture, float scaleX, float scaleY, float offsetX,
        float offsetY, float centerX, float centerY, float rotation);
    void SetTextureScale(FastPropertyName id, float x, float y);
    void SetTextureOffset(FastPropertyName id, float x, float y);
    // component 0..3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);
    void SetTextureRotation(FastPropertyName id, float degrees);
    // The property's entry, created (without a texture) when missing.
    TexEnv* GetOrCreateTexEnv(FastPropertyName id);
    // A Properties default: a new environment made from the description
    // (replacing any earlier one of the property).
    TexEnv* AddTexEnv(FastPropertyName id, const TexEnvDescription& description);

    // ---- Queries on this sheet only ----
    bool HasProperty(FastPropertyName id) const;
    TexEnv* FindTexEnv(FastPropertyName id) const;
    const TextureProperty* FindTexture(FastPropertyName id) const;
    const Matrix4x4f* FindMatrix(FastPropertyName id) const;
    const float* FindFloat(FastPropertyName id) const;
    const Vector4f* FindVector(FastPropertyName id) const;

    const FloatMap& GetFloats() const { return m_Floats; }
    const VectorMap& GetVectors() const { return m_Vectors; }
    const MatrixMap& GetMatrices() const { return m_Matrices; }
    const TextureMap& GetTextures() const { return m_Textures; }
    // Reported through the owner's byte size.
    size_t GetMemorySize() const;

    // ---- Resolved values: sheet (may be null), global sheet, default ----
    static float GetFloat(const ShaderPropertySheet* sheet, FastPropertyName id);
    static Vector4f GetVector(const ShaderPropertySheet* sheet, FastPropertyName id);
    static const Matrix4x4f& GetMatrix(const ShaderPropertySheet* sheet, FastPropertyName id);
    // The environment to bind for a texture property; never null (the
    // default environment of the wanted dimension at the latest).
    static TexEnv& ResolveTexEnv(const ShaderPropertySheet* sheet, FastPropertyName id, int wantedDimension);
    static TexEnvInfo GetTexEnvInfo(const ShaderPropertySheet* sheet, FastPropertyName id);

private:
    TextureProperty& FindOrCreateTexture(FastPropertyName id);
    void MakeCompanions(FastPropertyName id, TextureProperty& entry);
    Vector4f* MakeCompanion(FastPropertyName id, const char* suffix, const Vector4f& initial);
    void RefreshScaleOffset(const TextureProperty& entry);
    void CheckDimension(FastPropertyName id, const TexEnv& env, int textureDimension) const;

    FloatMap m_Floats;
    VectorMap m_Vectors;
    MatrixMap m_Matrices;
    TextureMap m_Textures;
};

// Inline: every pass resolves its literal colours and floats on every draw.
inline float ResolveFloatValue(const FloatValue& value, const ShaderPropertySheet* sheet)
{
    return value.ptr.IsValid() ? ShaderPropertySheet::GetFloat(sheet, value.ptr) : value.val;
}

inline Vector4f ResolveVectorValue(const VectorValue& value, const ShaderPropertySheet* sheet)
{
    if (value.ptr.IsValid())
        return ShaderPropertySheet::GetVector(sheet, value.ptr);
    return Vector4f(ResolveFloatValue(value.x, sheet), ResolveFloatValue(value.y, sheet),
        ResolveFloatValue(value.z, sheet), ResolveFloatValue(value.w, sheet));
}

// Made by InitializeGlobals, destroyed by CleanupGlobals.
extern ShaderPropertySheet* g_GlobalProperties;
// Assigns the texture (null clears) to the global sheet's property, with an
// identity transform and no texture-coordinate generation; the environment
// stays valid while the global sheet holds the property. What
// SetGlobalShaderTexture (Runtime/Graphics/RenderTexture) reaches.
TexEnv* SetGlobalTexture(FastPropertyName name, Texture* texture);
// The level of detail shaders with no maximum of their own use.
extern int g_GlobalMaximumLOD;

// Runs once (graphics start-up and the first shader both call it): the
// global sheet, the six default environments, the property-name seam of the
// GPU programs.
void InitializeGlobals();
// Installs what the graphics device and the built-in textures ask of the
// shader runtime (ShaderRuntime); InitializeGlobals does it.
void InstallDeviceServices();
// Engine shutdown, after every shader and material: frees the global sheet,
// the default environments, the property-name and tag registries.
void CleanupGlobals();
// Default environment of a dimension 0..5 (no texture, that dimension).
TexEnv& GetDefaultTexEnv(int dimension);

} // namespace ShaderText
} // namespace Velto
