#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/WarningOnce.h"
#include "External/shadertext/Library/FastPropertyName.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velto {

class ChannelAssigns;
struct Matrix4x4f;
class Shader;
class Texture;
namespace ShaderText {
class ShaderPropertySheet;
} // namespace ShaderText

// A material's saved texture: texture, scale and offset are serialized; the
// rotation centre and rotation exist for animation and scripts.
struct VeltoTexEnv {
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    float m_RotationCenter[2] = {0.0f, 0.0f};
    float m_Rotation = 0.0f;

    static const char* GetTypeString() { return "VeltoTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The values a material saves, by property name.
struct VeltoPropertySheet {
    std::map<FastPropertyName, VeltoTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, ColorRGBAf> m_Colors;

    static const char* GetTypeString() { return "VeltoPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Per-renderer property overrides: 48 words of entries (property id, kind,
// values: kind 0 one float, 1 four floats, 2 sixteen floats), then the number
// of bytes in use.
struct MaterialPropertyBlock {
    static constexpr int kDataBytes = 192;
    uint32_t data[kDataBytes / 4] = {};
    int32_t usedBytes = 0;
};

// A shader with the property values to draw it with. The saved maps are
// serialized; the property sheet is built lazily from the shader's defaults
// overlaid with the saved values, and every setter writes both. Main thread.
class Material : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(Material, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    Material(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    int GetByteSize() const override;

    static Material* Create(int activationMode);
    static Material* CreateWithShader(Shader* shader, int hideFlags);
    static Material* CreateFromShaderText(const std::string& text, int hideFlags);
    static Material* GetDefaultMaterial();
    // The renderer's own instance of a material: the material itself when it
    // was made for that renderer (rendererID 0: a shared material stays
    // shared), else a new copy named "NAME (Instance)" owned by it. No
    // material stands for the built-in default material.
    static Material* GetInstantiated(Material* material, InstanceID rendererID);

    PPtr<Shader> GetShaderReference() const { return m_Shader; }
    // Only the reference (tools that write materials).
    void SetShaderReference(PPtr<Shader> shader) { m_Shader = shader; }
    // The shader, or the default shader.
    Shader* GetShader() const;
    void SetShader(Shader* shader);

    void BuildPropertySheet();
    const ShaderText::ShaderPropertySheet* GetPropertySheet();
    int GetPassCount() const;
    int GetRenderQueue();
    void SetCustomRenderQueue(int queue);
    int GetOwnerRenderer() const { return m_OwnerRenderer; }

    // Applies a pass of subshader 0; the channels the mesh must supply.
    const ChannelAssigns* SetPass(int passIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);

    void SetFloat(FastPropertyName id, float value);
    void SetColor(FastPropertyName id, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName id, int component, float value);
    void SetMatrix(FastPropertyName id, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName id, Texture* texture);
    void SetTextureScale(FastPropertyName id, float x, float y);
    void SetTextureOffset(FastPropertyName id, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);
    void SetTextureEnvScalar(FastPropertyName id, float degrees);

    bool HasProperty(FastPropertyName id);
    Texture* GetTexture(FastPropertyName id) const;
    void CopyPropertiesFromMaterial(Material& other);
    // Walks the block's entries in order, up to its used bytes and never past
    // its data; an unknown kind or an entry crossing either limit ends it.
    void ApplyPropertyBlock(const MaterialPropertyBlock& block);

    VeltoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VeltoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // Unlinks from the shader and drops the sheet.
    void Destroy();

protected:
    ~Material() override;

private:
    ShaderText::ShaderPropertySheet& Sheet();
    void ApplySavedProperties(ShaderText::ShaderPropertySheet& sheet) const;
    void AddShaderDefaults(const ShaderText::ShaderPropertySheet& defaults);
    void UnlinkShader();

    PPtr<Shader> m_Shader;   // "m_Shader"
    std::unique_ptr<ShaderText::ShaderPropertySheet> m_Properties;
    int32_t m_CustomRenderQueue = 2000;   // bit 31: set on the material itself
    int32_t m_OwnerRenderer = 0;
    VeltoPropertySheet m_SavedProperties;   // "m_SavedProperties"
    Shader* m_LinkedShader = nullptr;   // the shader whose user list holds this material
};

// Where Material::GetInstantiated finds the built-in default material for a
// renderer without one. Start-up installs the built-in resource
// table's answer (InstallObjectModelInterfaces); until then NullBuiltinMaterials finds
// none and the run-time default material stands in. Main thread only.
class BuiltinMaterials {
public:
    virtual ~BuiltinMaterials() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The built-in default material resource ("Default-Diffuse.mat"), or null.
    virtual Material* FindDefaultMaterial() = 0;
};

// Never null: the installed implementation or NullBuiltinMaterials.
BuiltinMaterials& GetBuiltinMaterials();
// Installs the implementation (not owned; it outlives every material
// question); null brings back the null implementation.
void SetBuiltinMaterials(BuiltinMaterials* materials);
// True while NullBuiltinMaterials answers.
bool IsNullBuiltinMaterialsInstalled();

// The answer without built-in resources: no material. Logs once, on its first
// question, that no built-in materials are installed.
class NullBuiltinMaterials final : public BuiltinMaterials {
public:
    const char* GetName() const override { return "null built-in materials"; }

    Material* FindDefaultMaterial() override;

private:
    WarningOnce m_Warning;
};

} // namespace Velto
