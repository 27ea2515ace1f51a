/*
 * Stores a material's shader properties (floats, vectors, matrices and texture environments) and
 * resolves lookups through the material's sheet, then the global sheet, then the device's builtin
 * values or per-dimension default textures. Each texture property owns its TexEnv and points at
 * two companion vectors: the scale-offset and texel-size vectors named after the texture with a
 * suffix. These live either in this sheet's vectors or in the device's builtin parameters, so a
 * texture setter also keeps its companions current. The global sheet, the default environments and
 * the name-registry hook are created lazily by InitializeGlobals and torn down by CleanupGlobals.
 */
#include "External/shadertext/Library/properties.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <string>

namespace Velto::ShaderText {

// The fallback sheet read after a material's own sheet; null until InitializeGlobals runs.
ShaderPropertySheet* g_GlobalProperties = nullptr;
int g_GlobalMaximumLOD = INT_MAX;

namespace {

constexpr const char* kPropertiesSource = "External/shadertext/Library/properties";
constexpr int kDimensionCount = 6;

// Makes InitializeGlobals and CleanupGlobals idempotent, so they can be called repeatedly in any
// order.
bool g_GlobalsInitialized = false;
TexEnv* g_DefaultTexEnvs[kDimensionCount] = {};

const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

// Null while no graphics device exists, so every builtin lookup below must handle a missing
// device.
BuiltinShaderParamValues* DeviceBuiltins()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

// Null when there is no device or when the builtin index is past the device's texture table.
TexEnv* BuiltinTexEnv(FastPropertyName id)
{
    BuiltinShaderParamValues* builtins = DeviceBuiltins();
    if (builtins == nullptr || id.BuiltinIndex() >= kShaderTexCount)
        return nullptr;
    return &GetBuiltinTexEnv(*builtins, id.BuiltinIndex());
}

// The value in the sheet, else in the global sheet; null in neither.
template <class T> const T* FindInSheets(const ShaderPropertySheet* sheet, FastPropertyName id,
    const T* (ShaderPropertySheet::*find)(FastPropertyName) const)
{
    // Tries the given sheet first, then the global sheet; a null entry in either position is
    // skipped rather than dereferenced.
    for (const ShaderPropertySheet* s : {sheet, static_cast<const ShaderPropertySheet*>(g_GlobalProperties)}) {
        if (const T* value = s != nullptr ? (s->*find)(id) : nullptr)
            return value;
    }
    return nullptr;
}

// An environment only counts when it holds a texture and, unless any dimension is wanted, its
// dimension matches; an empty or mismatched one lets the caller fall through to the next source.
bool Fits(const TexEnv* env, int wantedDimension)
{
    return env != nullptr && env->HasTexture()
        && (wantedDimension == kTexDimAny || env->GetDimension() == wantedDimension);
}

} // namespace

// ---- Life cycle ----

ShaderPropertySheet::ShaderPropertySheet() = default;

// Only the TexEnvs are owned here; companion vectors belong to m_Vectors or to the device, so they
// are not freed.
ShaderPropertySheet::~ShaderPropertySheet()
{
    for (auto& entry : m_Textures)
        delete entry.second.texEnv;
}

// Scalar, vector and matrix maps are replaced wholesale, while texture entries are merged, so
// textures present only in this sheet survive. Each copied environment gets its own companions in
// this sheet before the source's companion values are copied in.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    m_Floats = source.m_Floats;
    m_Vectors = source.m_Vectors;
    m_Matrices = source.m_Matrices;
    for (const auto& [id, from] : source.m_Textures) {
        TextureProperty& entry = m_Textures[id];
        delete entry.texEnv;
        entry.texEnv = new TexEnv(*from.texEnv);
        MakeCompanions(id, entry);
        if (from.scaleOffset != nullptr)
            *entry.scaleOffset = *from.scaleOffset;
        if (from.texelSize != nullptr)
            *entry.texelSize = *from.texelSize;
        // The copy follows its texture's UV scale in this sheet's "_ST" too;
        // without it a copied material's "_ST" would go stale.
        if (entry.texEnv->IsLinked())
            entry.texEnv->SetScaleOffsetVector(entry.scaleOffset);
    }
}

// A fixed-weight estimate rather than a measured size; for example, two floats and one vector give
// 96 + 16 + 20 = 132.
size_t ShaderPropertySheet::GetMemorySize() const
{
    return 96 + 8 * m_Floats.size() + 20 * m_Vectors.size() + 68 * m_Matrices.size() + 16 * m_Textures.size();
}

// ---- Setters ----

void ShaderPropertySheet::SetFloat(FastPropertyName id, float value)
{
    m_Floats[id] = value;
}

void ShaderPropertySheet::SetVector(FastPropertyName id, float x, float y, float z, float w)
{
    m_Vectors[id] = Vector4f(x, y, z, w);
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName id, int component, float value)
{
    // An out-of-range component is ignored without creating the vector.
    if (component < 0 || component > 3)
        return;
    // A missing vector starts at zero, so setting component 2 alone yields (0, 0, value, 0); an
    // existing vector keeps its other components.
    auto [it, inserted] = m_Vectors.try_emplace(id, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    float* const components[4] = {&it->second.x, &it->second.y, &it->second.z, &it->second.w};
    *components[component] = value;
}

void ShaderPropertySheet::SetMatrix(FastPropertyName id, const Matrix4x4f& value)
{
    m_Matrices[id] = value;
}

// Returns the storage for a texture's derived vector, the property name plus suffix. If that name
// is a device builtin and a device exists, the pointer aims into the device's builtin values, so
// writes reach the device directly.
Vector4f* ShaderPropertySheet::MakeCompanion(FastPropertyName id, const char* suffix, const Vector4f& initial)
{
    const std::string name = std::string(FastPropertyName::GetName(id)) + suffix;
    int builtin = 0;
    if (FindBuiltinShaderParam(name.c_str(), &builtin)) {
        if (BuiltinShaderParamValues* builtins = DeviceBuiltins())
            return &builtins->GetVectorParamRef(builtin);
    }
    const FastPropertyName companion = FastPropertyName::LookupOrRegister(name.c_str());
    // try_emplace keeps an existing value, so a companion already set in this sheet is not reset
    // to its initial value.
    return &m_Vectors.try_emplace(companion, initial).first->second;
}

// Only fills missing pointers, so calling it again after the companions exist changes nothing.
void ShaderPropertySheet::MakeCompanions(FastPropertyName id, TextureProperty& entry)
{
    if (entry.scaleOffset == nullptr)
        entry.scaleOffset = MakeCompanion(id, "_ST", kDefaultScaleOffset);
    if (entry.texelSize == nullptr)
        entry.texelSize = MakeCompanion(id, "_TexelSize", kDefaultTexelSize);
}

// The first request for a texture allocates an empty environment and its companions; later
// requests return the same entry.
TextureProperty& ShaderPropertySheet::FindOrCreateTexture(FastPropertyName id)
{
    TextureProperty& entry = m_Textures[id];
    if (entry.texEnv == nullptr) {
        entry.texEnv = new TexEnv();
        MakeCompanions(id, entry);
    }
    return entry;
}

TexEnv* ShaderPropertySheet::GetOrCreateTexEnv(FastPropertyName id)
{
    return FindOrCreateTexture(id).texEnv;
}

// Replaces any previous environment for this ID but keeps companions that already exist.
TexEnv* ShaderPropertySheet::AddTexEnv(FastPropertyName id, const TexEnvDescription& description)
{
    TextureProperty& entry = m_Textures[id];
    delete entry.texEnv;
    entry.texEnv = new TexEnv(description);
    MakeCompanions(id, entry);
    return entry.texEnv;
}

// Only logs the mismatch; the texture stays assigned. Undeclared dimensions accept any texture.
void ShaderPropertySheet::CheckDimension(FastPropertyName id, const TexEnv& env, int textureDimension) const
{
    const int declared = env.GetDeclaredDimension();
    if (declared == kTexDimAny || declared == textureDimension)
        return;
    LogFormatted(kLogModeError, 0, kPropertiesSource, __LINE__,
        "Error assigning %s texture to %s texture property '%s': Dimensions must match",
        GetTextureDimensionName(textureDimension), GetTextureDimensionName(declared), FastPropertyName::GetName(id));
}

TexEnv* ShaderPropertySheet::SetTexture(FastPropertyName id, Texture* texture)
{
    TextureProperty& entry = FindOrCreateTexture(id);
    TexEnv& env = *entry.texEnv;
    // Clearing the texture also restores the companions to their defaults: scale-offset (1, 1, 0,
    // 0) and texel size (1, 1, 1, 1).
    if (texture == nullptr) {
        env.SetTextureRaw(0, 0, nullptr, nullptr);
        *entry.scaleOffset = kDefaultScaleOffset;
        *entry.texelSize = kDefaultTexelSize;
        return &env;
    }
    MakeCompanions(id, entry);
    const int dimension = texture->GetDimension();
    // The environment is given the scale-offset pointer so its later UV changes can reach the same
    // vector.
    env.SetTextureRaw(texture->GetTextureID(), dimension, texture, entry.scaleOffset);
    *entry.scaleOffset = env.ComputeScaleOffset();
    *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
        static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    // Checked after assignment, so a mismatch still leaves the new texture in place.
    CheckDimension(id, env, dimension);
    return &env;
}

// Placement is applied in the order offset, scale, centre, rotation, and the scale-offset vector
// is computed only after all of them.
TexEnv* ShaderPropertySheet::SetTextureWithPlacement(FastPropertyName id, Texture* texture, float scaleX,
    float scaleY, float offsetX, float offsetY, float centerX, float centerY, float rotation)
{
    if (texture == nullptr)
        return SetTexture(id, nullptr);
    TextureProperty& entry = FindOrCreateTexture(id);
    TexEnv& env = *entry.texEnv;
    const int dimension = texture->GetDimension();
    env.SetTextureRaw(texture->GetTextureID(), dimension, texture, entry.scaleOffset);
    env.SetOffset(offsetX, offsetY);
    env.SetScale(scaleX, scaleY);
    env.SetRotationCenter(centerX, centerY);
    env.SetRotation(rotation);
    *entry.scaleOffset = env.ComputeScaleOffset();
    *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
        static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    CheckDimension(id, env, dimension);
    return &env;
}

// Entries without companions are left alone.
void ShaderPropertySheet::RefreshScaleOffset(const TextureProperty& entry)
{
    if (entry.scaleOffset != nullptr)
        *entry.scaleOffset = entry.texEnv->ComputeScaleOffset();
}

void ShaderPropertySheet::SetTextureScale(FastPropertyName id, float x, float y)
{
    TextureProperty& entry = FindOrCreateTexture(id);
    entry.texEnv->SetScale(x, y);
    RefreshScaleOffset(entry);
}

void ShaderPropertySheet::SetTextureOffset(FastPropertyName id, float x, float y)
{
    TextureProperty& entry = FindOrCreateTexture(id);
    entry.texEnv->SetOffset(x, y);
    RefreshScaleOffset(entry);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    TextureProperty& entry = FindOrCreateTexture(id);
    entry.texEnv->SetScaleOffsetComponent(component, value);
    RefreshScaleOffset(entry);
}

// Unlike the other placement setters, this does not recompute the scale-offset vector.
void ShaderPropertySheet::SetTextureRotation(FastPropertyName id, float degrees)
{
    FindOrCreateTexture(id).texEnv->SetRotation(degrees);
}

// ---- Queries ----

bool ShaderPropertySheet::HasProperty(FastPropertyName id) const
{
    return m_Floats.contains(id) || m_Vectors.contains(id) || m_Matrices.contains(id) || m_Textures.contains(id);
}

TexEnv* ShaderPropertySheet::FindTexEnv(FastPropertyName id) const
{
    const auto it = m_Textures.find(id);
    return it != m_Textures.end() ? it->second.texEnv : nullptr;
}

const TextureProperty* ShaderPropertySheet::FindTexture(FastPropertyName id) const
{
    const auto it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

const Matrix4x4f* ShaderPropertySheet::FindMatrix(FastPropertyName id) const
{
    const auto it = m_Matrices.find(id);
    return it != m_Matrices.end() ? &it->second : nullptr;
}

const float* ShaderPropertySheet::FindFloat(FastPropertyName id) const
{
    const auto it = m_Floats.find(id);
    return it != m_Floats.end() ? &it->second : nullptr;
}

const Vector4f* ShaderPropertySheet::FindVector(FastPropertyName id) const
{
    const auto it = m_Vectors.find(id);
    return it != m_Vectors.end() ? &it->second : nullptr;
}

// ---- Resolution ----

float ShaderPropertySheet::GetFloat(const ShaderPropertySheet* sheet, FastPropertyName id)
{
    // Invalid IDs read as 0. Builtin IDs read the x component of the device's builtin vector, or 0
    // without a device or past the table.
    if (!id.IsValid())
        return 0.0f;
    if (id.IsBuiltin()) {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        return builtins != nullptr && id.BuiltinIndex() < kShaderVecCount
            ? builtins->GetVectorParam(id.BuiltinIndex()).x
            : 0.0f;
    }
    const float* value = FindInSheets(sheet, id, &ShaderPropertySheet::FindFloat);
    return value != nullptr ? *value : 0.0f;
}

Vector4f ShaderPropertySheet::GetVector(const ShaderPropertySheet* sheet, FastPropertyName id)
{
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (!id.IsValid())
        return zero;
    if (id.IsBuiltin()) {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        return builtins != nullptr && id.BuiltinIndex() < kShaderVecCount ? builtins->GetVectorParam(id.BuiltinIndex())
                                                                          : zero;
    }
    const Vector4f* value = FindInSheets(sheet, id, &ShaderPropertySheet::FindVector);
    return value != nullptr ? *value : zero;
}

// Returns a reference, so the fallbacks are the static identity matrix and sheet-owned values,
// never a temporary.
const Matrix4x4f& ShaderPropertySheet::GetMatrix(const ShaderPropertySheet* sheet, FastPropertyName id)
{
    if (!id.IsValid())
        return Matrix4x4f::identity;
    if (id.IsBuiltin()) {
        const BuiltinShaderParamValues* builtins = DeviceBuiltins();
        return builtins != nullptr && id.BuiltinIndex() < kShaderMatCount ? builtins->GetMatrixParam(id.BuiltinIndex())
                                                                          : Matrix4x4f::identity;
    }
    const Matrix4x4f* value = FindInSheets(sheet, id, &ShaderPropertySheet::FindMatrix);
    return value != nullptr ? *value : Matrix4x4f::identity;
}

// Fallback chain: a builtin texture, or this sheet's own environment, then that environment's
// default-texture name looked up among builtins or the global sheet. Next comes the global sheet's
// entry for the ID, and finally the default environment for the wanted dimension. Each candidate
// must pass Fits.
TexEnv& ShaderPropertySheet::ResolveTexEnv(const ShaderPropertySheet* sheet, FastPropertyName id, int wantedDimension)
{
    if (id.IsBuiltinTexture()) {
        if (TexEnv* builtin = BuiltinTexEnv(id); Fits(builtin, wantedDimension))
            return *builtin;
    } else if (TexEnv* own = sheet != nullptr ? sheet->FindTexEnv(id) : nullptr) {
        if (Fits(own, wantedDimension))
            return *own;
        const FastPropertyName fallback = own->GetDefaultTexture();
        TexEnv* stand = nullptr;
        if (fallback.IsBuiltinTexture())
            stand = BuiltinTexEnv(fallback);
        else if (fallback.IsValid() && g_GlobalProperties != nullptr)
            stand = g_GlobalProperties->FindTexEnv(fallback);
        if (Fits(stand, wantedDimension))
            return *stand;
    }
    // Builtin IDs whose device texture did not fit also reach this global lookup.
    if (TexEnv* global = g_GlobalProperties != nullptr ? g_GlobalProperties->FindTexEnv(id) : nullptr;
        Fits(global, wantedDimension))
        return *global;
    return GetDefaultTexEnv(wantedDimension);
}

// Unlike ResolveTexEnv, this does not check dimensions or whether a texture is set; a missing
// environment gives a default-constructed info.
TexEnvInfo ShaderPropertySheet::GetTexEnvInfo(const ShaderPropertySheet* sheet, FastPropertyName id)
{
    const TexEnv* env = nullptr;
    if (id.IsBuiltinTexture())
        env = BuiltinTexEnv(id);
    else if (id.IsValid()) {
        env = sheet != nullptr ? sheet->FindTexEnv(id) : nullptr;
        if (env == nullptr && g_GlobalProperties != nullptr)
            env = g_GlobalProperties->FindTexEnv(id);
    }
    if (env == nullptr)
        return TexEnvInfo {};
    return TexEnvInfo {env->GetDimension(), env->GetTexGen()};
}

// ---- Globals ----

TexEnv* SetGlobalTexture(FastPropertyName name, Texture* texture)
{
    // Setting a global before explicit initialisation creates the global sheet first.
    if (g_GlobalProperties == nullptr)
        InitializeGlobals();
    TexEnv* env = g_GlobalProperties->SetTexture(name, texture);
    // Global textures carry no texture matrix or texture-coordinate generation, whatever the
    // environment held before.
    env->ResetMatrix();
    env->SetTexGen(kTexGenNone);
    return env;
}

namespace {

// GPU programs' uniform names get the property-name registry's IDs.
class RegistryShaderPropertyNames final : public ShaderPropertyNames {
public:
    const char* GetName() const override { return "shader property name registry"; }

    // Lets GPU programs map uniform names to the same IDs used as property keys here.
    int32_t FindNameID(const char* name) override { return LookupShaderPropertyNameID(name); }
};

RegistryShaderPropertyNames g_RegistryShaderPropertyNames;

} // namespace

void InitializeGlobals()
{
    if (g_GlobalsInitialized)
        return;
    g_GlobalsInitialized = true;
    // The LOD limit is reset on every fresh initialisation, including one after CleanupGlobals.
    g_GlobalMaximumLOD = INT_MAX;
    SetShaderPropertyNames(&g_RegistryShaderPropertyNames);
    InstallDeviceServices();
    g_GlobalProperties = new ShaderPropertySheet();
    // One empty environment per dimension, each declaring its own dimension, serves as the last
    // fallback of ResolveTexEnv.
    for (int dimension = 0; dimension < kDimensionCount; ++dimension) {
        g_DefaultTexEnvs[dimension] = new TexEnv();
        g_DefaultTexEnvs[dimension]->SetDeclaredDimension(dimension);
        g_DefaultTexEnvs[dimension]->SetTextureRaw(0, dimension, nullptr, nullptr);
    }
}

void CleanupGlobals()
{
    if (!g_GlobalsInitialized)
        return;
    g_GlobalsInitialized = false;
    // The global sheet and its TexEnvs are freed before the name and tag registries are cleared.
    delete g_GlobalProperties;
    g_GlobalProperties = nullptr;
    for (TexEnv*& env : g_DefaultTexEnvs) {
        delete env;
        env = nullptr;
    }
    // Grab textures are forgotten rather than released during teardown.
    ResetGrabTextures();
    SetShaderPropertyNames(nullptr);
    FastPropertyName::CleanupRegistry();
    ClearTagRegistry();
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    // Any out-of-range dimension falls back to the any-dimension slot.
    if (dimension < 0 || dimension >= kDimensionCount)
        dimension = kTexDimAny;
    // Lets callers obtain a default environment before anyone has initialised the globals.
    InitializeGlobals();
    return *g_DefaultTexEnvs[dimension];
}

} // namespace Velto::ShaderText
