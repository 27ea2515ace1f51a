/*
 * Implements Material, which pairs a shader reference with two copies of its values: the
 * serialized saved maps, and a runtime property sheet that is built lazily from the shader and
 * overlaid with the saved values. ResetToDefaults, CreateWithShader and SetShader seed the saved
 * maps from the shader's defaults without overwriting entries already there. Sheet() builds on
 * first use, and while a sheet exists the material sits in its resolved shader's user list.
 * Destroy and ActivateAfterLoad drop the sheet and unlink from the shader, so the next access
 * rebuilds it. Setters write the sheet and also any saved entry of the same name.
 */
#include "Runtime/Shaders/Material.h"

#include "External/shadertext/Library/FastPropertyNameTransfer.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Material, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Material)

namespace {

// Bit 31 of m_CustomRenderQueue marks a queue set with SetCustomRenderQueue. While the bit is
// clear, building the sheet copies the shader's queue over the value. For example,
// SetCustomRenderQueue(3000) stores 3000 with the bit set, and GetRenderQueue masks the bit off to
// return 3000.
constexpr int32_t kCustomQueueBit = static_cast<int32_t>(0x80000000u);

// Created on the first GetDefaultMaterial call. The material's destructor clears this pointer, so
// the next call creates a fresh one.
Material* g_DefaultMaterial = nullptr;
// Get answers with NullBuiltinMaterials until SetBuiltinMaterials installs an implementation.
constinit InstalledImplementation<BuiltinMaterials, NullBuiltinMaterials> g_BuiltinMaterials;

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // The length test keeps the pointer arithmetic inside text. For example, "_MainTex_ST" ends
    // with "_ST", while "ST" cannot end with "_ST".
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Whether a vector of a sheet is the "_ST" or "_TexelSize" companion of one of
// its textures.
bool IsTextureCompanion(const ShaderText::ShaderPropertySheet& sheet, FastPropertyName id)
{
    const char* const name = FastPropertyName::GetName(id);
    // Each texture name plus a suffix is compared with the vector's name. A texture "_MainTex"
    // makes both "_MainTex_ST" and "_MainTex_TexelSize" companions. The cost is linear in the
    // sheet's texture count for each vector checked.
    for (const auto& [texture, entry] : sheet.GetTextures()) {
        const std::string base = FastPropertyName::GetName(texture);
        if ((EndsWith(name, "_ST") && base + "_ST" == name) || (EndsWith(name, "_TexelSize") && base + "_TexelSize" == name))
            return true;
    }
    return false;
}

} // namespace

// Only the texture, scale and offset reach the stream, so a loaded material's rotation and
// rotation centre start at zero.
template<class TransferFunction>
void VeltoTexEnv::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
}

template<class TransferFunction>
void VeltoPropertySheet::Transfer(TransferFunction& transfer)
{
    // Sheet layout version 2: the three maps, in this order.
    transfer.SetVersion(2);
    transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    transfer.Transfer(m_Floats, "m_Floats");
    transfer.Transfer(m_Colors, "m_Colors");
}

Material::Material(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Material::~Material()
{
    // Unlinking removes this material from its shader's user list before the memory goes away.
    Destroy();
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the shader reference and the saved maps are transferred. m_CustomRenderQueue,
    // m_OwnerRenderer and the runtime sheet are not saved.
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader", kMetaFlagKeepReference);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

void Material::UnlinkShader()
{
    if (m_LinkedShader == nullptr)
        return;
    // The shader may be gone already: only a live one still lists us.
    if (Shader* const shader = m_Shader.Get(); shader == m_LinkedShader)
        shader->RemoveUser(this);
    // Cleared even when the shader was gone, so a second unlink does nothing.
    m_LinkedShader = nullptr;
}

// Leaves no sheet. The next Sheet() call rebuilds it and links the material to the shader again.
void Material::Destroy()
{
    UnlinkShader();
    m_Properties.reset();
}

void Material::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Dropping the sheet after loading means the next access builds it from the loaded shader
    // reference and saved maps, not from a sheet made before the data arrived.
    Destroy();
}

void Material::ResetToDefaults()
{
    Super::ResetToDefaults();
    Destroy();
    // The saved maps are emptied first because AddShaderDefaults only emplaces and would keep any
    // old values.
    m_SavedProperties = VeltoPropertySheet();
    // With no shader reference, GetShader answers with the default shader, so its defaults are the
    // ones seeded.
    Shader* const shader = GetShader();
    if (shader != nullptr) {
        const std::unique_ptr<ShaderText::ShaderPropertySheet> defaults = shader->CreatePropertySheet();
        AddShaderDefaults(*defaults);
    }
    BuildPropertySheet();
}

int Material::GetByteSize() const
{
    // Counts the object plus the built sheet's memory. The saved maps' heap storage is not
    // included.
    return static_cast<int>(sizeof(*this) + (m_Properties != nullptr ? m_Properties->GetMemorySize() : 0));
}

Material* Material::Create(int activationMode)
{
    Material* const material = CreateObjectOfClass<Material>();
    material->ResetToDefaults();
    // ResetToDefaults builds a sheet and ActivateAfterLoad then drops it, so the sheet is built
    // again on first use.
    material->ActivateAfterLoad(activationMode);
    return material;
}

Material* Material::CreateWithShader(Shader* shader, int hideFlags)
{
    Material* const material = Create(kActivateInstantiated);
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // The saved maps already hold the default shader's defaults from Create. The given shader's
    // defaults are added beside them, and names that are already present keep their earlier
    // values. ApplySavedProperties ignores entries that the new shader's sheet lacks.
    material->m_Shader = shader;
    if (shader != nullptr) {
        const std::unique_ptr<ShaderText::ShaderPropertySheet> defaults = shader->CreatePropertySheet();
        material->AddShaderDefaults(*defaults);
    }
    material->BuildPropertySheet();
    return material;
}

Material* Material::CreateFromShaderText(const std::string& text, int hideFlags)
{
    Shader* const shader = CreateObjectOfClass<Shader>();
    shader->ResetToDefaults();
    shader->SetHideFlags(hideFlags);
    shader->SetScriptText(text);
    // If the text does not parse, SetScriptText leaves the shader on the shared default runtime
    // shader. Its false result is not checked here, so a material is still returned.
    shader->ActivateAfterLoad(kActivateInstantiated);
    return CreateWithShader(shader, hideFlags);
}

Material* Material::GetDefaultMaterial()
{
    if (g_DefaultMaterial == nullptr) {
        // The material has no shader reference, so it draws with the default shader.
        g_DefaultMaterial = Create(kActivateInstantiated);
        g_DefaultMaterial->SetHideFlags(13);
    }
    return g_DefaultMaterial;
}

BuiltinMaterials& GetBuiltinMaterials()
{
    return g_BuiltinMaterials.Get();
}

void SetBuiltinMaterials(BuiltinMaterials* materials)
{
    g_BuiltinMaterials.Install(materials);
}

bool IsNullBuiltinMaterialsInstalled()
{
    return g_BuiltinMaterials.IsNull();
}

Material* NullBuiltinMaterials::FindDefaultMaterial()
{
    // m_Warning makes the warning appear on the first question only. The null result sends
    // GetInstantiated on to the run-time default material.
    if (m_Warning.First())
        VELTO_WARNING("Material: no built-in materials are installed; renderers without a material use the run-time "
                      "default material");
    return nullptr;
}

Material* Material::GetInstantiated(Material* material, InstanceID rendererID)
{
    if (material == nullptr)
        material = GetBuiltinMaterials().FindDefaultMaterial();
    if (material == nullptr)
        material = GetDefaultMaterial();
    // A material whose owner matches is returned as is. A shared material has owner 0, so asking
    // for renderer 0 returns the shared material itself.
    if (material->m_OwnerRenderer == rendererID)
        return material;
    // The copy takes the shader, owner, queue (including the custom bit) and saved maps. These
    // overwrite what Create seeded. A sheet is built now only if the source had one; otherwise it
    // is built on first use.
    Material* const instance = Create(kActivateInstantiated);
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = rendererID;
    instance->m_CustomRenderQueue = material->m_CustomRenderQueue;
    instance->m_SavedProperties = material->m_SavedProperties;
    if (material->m_Properties != nullptr)
        instance->BuildPropertySheet();
    return instance;
}

Shader* Material::GetShader() const
{
    if (Shader* const shader = m_Shader.Get())
        return shader;
    // An unset or unloaded reference falls back to the default shader, which GetDefaultShader
    // creates if needed.
    return GetDefaultShader();
}

void Material::SetShader(Shader* shader)
{
    // Must run before m_Shader changes, because UnlinkShader only removes the material from a
    // shader that m_Shader still resolves to.
    UnlinkShader();
    m_Shader = shader;
    if (shader != nullptr) {
        const std::unique_ptr<ShaderText::ShaderPropertySheet> defaults = shader->CreatePropertySheet();
        // Saved values whose names the new shader also uses carry over, because defaults never
        // overwrite.
        AddShaderDefaults(*defaults);
    }
    BuildPropertySheet();
}

void Material::BuildPropertySheet()
{
    UnlinkShader();
    m_Properties.reset();
    // resolved stays null when the reference is unset or gone, and the default shader then
    // supplies the sheet.
    Shader* const resolved = m_Shader.Get();
    Shader* const shader = resolved != nullptr ? resolved : GetDefaultShader();
    // The shader's queue is copied only while no custom queue is set.
    if ((m_CustomRenderQueue & kCustomQueueBit) == 0 && shader->GetIntShader() != nullptr)
        m_CustomRenderQueue = shader->GetIntShader()->m_RenderQueue;
    m_Properties = shader->CreatePropertySheet();
    ApplySavedProperties(*m_Properties);
    // Only a resolved shader lists the material, so the default-shader fallback never holds this
    // material as a user.
    if (resolved != nullptr) {
        resolved->AddUser(this);
        m_LinkedShader = resolved;
    }
}

ShaderText::ShaderPropertySheet& Material::Sheet()
{
    // Every setter, HasProperty, GetRenderQueue and SetPass go through this call, so they rebuild
    // a sheet that Destroy dropped.
    if (m_Properties == nullptr)
        BuildPropertySheet();
    return *m_Properties;
}

const ShaderText::ShaderPropertySheet* Material::GetPropertySheet()
{
    return &Sheet();
}

void Material::ApplySavedProperties(ShaderText::ShaderPropertySheet& sheet) const
{
    // Only names the sheet already has are applied. Saved entries the shader lacks stay in the
    // maps and take effect again under a shader that declares them.
    for (const auto& [id, value] : m_SavedProperties.m_Floats) {
        if (sheet.FindFloat(id) != nullptr)
            sheet.SetFloat(id, value);
    }
    for (const auto& [id, color] : m_SavedProperties.m_Colors) {
        if (sheet.FindVector(id) != nullptr)
            sheet.SetVector(id, color.r, color.g, color.b, color.a);
    }
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs) {
        if (sheet.FindTexture(id) == nullptr)
            continue;
        // Unlike the serialized fields, the rotation centre and rotation applied here come from
        // values set at run time.
        sheet.SetTextureWithPlacement(id, env.m_Texture.Get(), env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
            env.m_Offset.y, env.m_RotationCenter[0], env.m_RotationCenter[1], env.m_Rotation);
    }
}

void Material::AddShaderDefaults(const ShaderText::ShaderPropertySheet& defaults)
{
    // emplace keeps an existing saved value, so defaults only fill names that are absent.
    for (const auto& [id, value] : defaults.GetFloats())
        m_SavedProperties.m_Floats.emplace(id, value);
    for (const auto& [id, value] : defaults.GetVectors()) {
        // Companion vectors are skipped because they belong to a texture's placement and are not
        // treated as colours.
        if (!IsTextureCompanion(defaults, id))
            m_SavedProperties.m_Colors.emplace(id, ColorRGBAf(value.x, value.y, value.z, value.w));
    }
    for (const auto& [id, entry] : defaults.GetTextures()) {
        // Existing entries, and textures that have no texture environment, are left alone.
        if (m_SavedProperties.m_TexEnvs.count(id) != 0 || entry.texEnv == nullptr)
            continue;
        VeltoTexEnv env;
        const Matrix4x4f& matrix = entry.texEnv->GetMatrix();
        // Scale comes from the matrix diagonal and offset from its translation column. An identity
        // matrix therefore gives scale (1,1) and offset (0,0). The texture reference itself starts
        // empty.
        env.m_Scale = Vector2f(matrix.Get(0, 0), matrix.Get(1, 1));
        env.m_Offset = Vector2f(matrix.Get(0, 3), matrix.Get(1, 3));
        m_SavedProperties.m_TexEnvs.emplace(id, env);
    }
}

int Material::GetPassCount() const
{
    // Always reports subshader 0.
    return GetShader()->GetPassCount(0);
}

int Material::GetRenderQueue()
{
    // Called for its side effect: building the sheet refreshes a non-custom queue from the shader.
    // Before any build, the value is the initial 2000.
    Sheet();
    return m_CustomRenderQueue & ~kCustomQueueBit;
}

void Material::SetCustomRenderQueue(int queue)
{
    // The custom bit stays set from then on, including in copies made by GetInstantiated.
    m_CustomRenderQueue = queue | kCustomQueueBit;
}

const ChannelAssigns* Material::SetPass(int passIndex)
{
    return SetPassWithShader(passIndex, GetShader(), 0);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // The sheet is built before the pass is applied. With a different shader passed in, that
    // shader's pass runs with this material's sheet.
    const ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (shader == nullptr)
        shader = GetShader();
    return shader->ApplyPass(subShaderIndex, passIndex, &sheet);
}

void Material::SetFloat(FastPropertyName id, float value)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    // The saved map is written only when the name is already there. A name that exists only in the
    // sheet loses its value when the sheet is rebuilt. The same holds for the setters below.
    if (auto it = m_SavedProperties.m_Floats.find(id); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    sheet.SetFloat(id, value);
}

void Material::SetColor(FastPropertyName id, const ColorRGBAf& color)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_Colors.find(id); it != m_SavedProperties.m_Colors.end())
        it->second = color;
    sheet.SetVector(id, color.r, color.g, color.b, color.a);
}

void Material::SetColorComponent(FastPropertyName id, int component, float value)
{
    // Components 0 to 3 are r, g, b and a. Any other index is ignored.
    if (component < 0 || component > 3)
        return;
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_Colors.find(id); it != m_SavedProperties.m_Colors.end()) {
        float* const parts[4] = {&it->second.r, &it->second.g, &it->second.b, &it->second.a};
        *parts[component] = value;
    }
    sheet.SetVectorComponent(id, component, value);
}

void Material::SetMatrix(FastPropertyName id, const Matrix4x4f& matrix)
{
    // Matrices exist only in the sheet and are never saved, so a rebuild drops them.
    Sheet().SetMatrix(id, matrix);
}

void Material::SetTexture(FastPropertyName id, Texture* texture)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = texture;
    sheet.SetTexture(id, texture);
}

void Material::SetTextureScale(FastPropertyName id, float x, float y)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Scale = Vector2f(x, y);
    sheet.SetTextureScale(id, x, y);
}

void Material::SetTextureOffset(FastPropertyName id, float x, float y)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Offset = Vector2f(x, y);
    sheet.SetTextureOffset(id, x, y);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    // Components 0 to 3 are scale x, scale y, offset x and offset y. Any other index is ignored.
    if (component < 0 || component > 3)
        return;
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end()) {
        float* const parts[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x,
            &it->second.m_Offset.y};
        *parts[component] = value;
    }
    sheet.SetTextureScaleOffsetComponent(id, component, value);
}

void Material::SetTextureEnvScalar(FastPropertyName id, float degrees)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    if (auto it = m_SavedProperties.m_TexEnvs.find(id); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Rotation = degrees;
    sheet.SetTextureRotation(id, degrees);
}

bool Material::HasProperty(FastPropertyName id)
{
    return Sheet().HasProperty(id);
}

Texture* Material::GetTexture(FastPropertyName id) const
{
    // Reads the saved map, not the sheet, and never builds one. A texture set on a name that is
    // not saved returns null here.
    const auto it = m_SavedProperties.m_TexEnvs.find(id);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.Get() : nullptr;
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    // Other's sheet is built first if needed. The copy replaces this material's sheet without a
    // rebuild from its own shader, and the shader link is left as it was.
    const ShaderText::ShaderPropertySheet& source = other.Sheet();
    auto copy = std::make_unique<ShaderText::ShaderPropertySheet>();
    copy->CopyFrom(source);
    m_Properties = std::move(copy);
    if ((m_CustomRenderQueue & kCustomQueueBit) == 0 && GetShader()->GetIntShader() != nullptr)
        m_CustomRenderQueue = GetShader()->GetIntShader()->m_RenderQueue;
}

void Material::ApplyPropertyBlock(const MaterialPropertyBlock& block)
{
    ShaderText::ShaderPropertySheet& sheet = Sheet();
    // usedBytes is clamped to the range 0 to 192 and turned into whole words, at most 48. Each
    // entry takes two header words plus its values. For example, usedBytes 28 gives 7 words: a
    // float entry uses 3 of them, and a following vector entry would need to reach word 9, so the
    // loop stops there.
    const int limit = std::min(std::max(block.usedBytes, 0), MaterialPropertyBlock::kDataBytes) / 4;
    int word = 0;
    while (word + 2 <= limit) {
        FastPropertyName id;
        id.index = static_cast<int>(block.data[word]);
        const uint32_t kind = block.data[word + 1];
        const int count = kind == 0 ? 1 : (kind == 1 ? 4 : (kind == 2 ? 16 : -1));
        if (count < 0 || word + 2 + count > limit)
            break;
        float values[16];
        // The words are copied bitwise, so they carry raw float bits.
        std::memcpy(values, &block.data[word + 2], sizeof(float) * static_cast<size_t>(count));
        if (kind == 0) {
            sheet.SetFloat(id, values[0]);
        } else if (kind == 1) {
            sheet.SetVector(id, values[0], values[1], values[2], values[3]);
        } else {
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, values, sizeof(values));
            sheet.SetMatrix(id, matrix);
        }
        word += 2 + count;
    }
}

} // namespace Velto
