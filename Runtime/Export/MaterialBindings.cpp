// Internal calls of VeltoEngine.Material (materials made by scripts, their
// properties set by name, a pass prepared for immediate drawing) and
// VeltoEngine.Shader (look-up by name). Main thread.
#include "Runtime/Export/LastSetPassState.h"

#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>
#include <string>

namespace Velto {

namespace {

// Property names of up to 255 ASCII characters are narrowed on the stack, so
// setting a property every frame allocates nothing; others go through UTF-8.
// A null name raises the null-reference exception (false).
bool PropertyIDOfManagedName(MonoString* name, FastPropertyName& outID)
{
    // The null check comes first, so a null name raises before any buffer is filled, and the
    // caller sees false and skips its setter.
    if (name == nullptr) {
        RaiseNullException();
        return false;
    }
    char buffer[256];
    // When the narrowing fails, the full string is converted instead; both paths go through
    // LookupOrRegister, so a name not yet known is registered rather than refused.
    if (ManagedStringToAsciiBuffer(name, buffer, sizeof(buffer))) {
        outID = FastPropertyName::LookupOrRegister(buffer);
    } else {
        const std::string text = ManagedStringToString(name);
        outID = FastPropertyName::LookupOrRegister(text.c_str());
    }
    return true;
}

// The material and the property ID, in that order, or null after raising.
Material* ResolveMaterialAndName(MonoObject* self, MonoString* name, FastPropertyName& outID)
{
    // The material is resolved before the name is read, so an unresolved handle stops the call
    // before a null name could raise; on a resolved material a null name raises and the result is
    // null.
    Material* const material = ResolveRequiredHandle<Material>(self);
    if (material == nullptr || !PropertyIDOfManagedName(name, outID))
        return nullptr;
    return material;
}

// ---- Creation ----

void Material_Internal_CreateWithString(MonoObject* managed, MonoString* contents)
{
    // Null contents raise before any material is created.
    if (contents == nullptr) {
        RaiseNullException();
        return;
    }
    Material* const material = Material::CreateFromShaderText(ManagedStringToString(contents), 0);
    // Besides the material, the object behind its shader reference goes through the same
    // registration.
    RegisterDontDestroyOnLoadIfPlaying(material);
    RegisterDontDestroyOnLoadIfPlaying(material->GetShaderReference().Get());
    // Binding the managed object comes last, after both registrations.
    BindManagedTwin(managed, material);
}

void Material_Internal_CreateWithShader(MonoObject* managed, MonoObject* shaderHandle)
{
    // An unresolved shader handle leaves the managed material unbound and creates nothing.
    Shader* const shader = ResolveRequiredHandle<Shader>(shaderHandle);
    if (shader == nullptr)
        return;
    Material* const material = Material::CreateWithShader(shader, 0);
    RegisterDontDestroyOnLoadIfPlaying(material);
    BindManagedTwin(managed, material);
}

MonoObject* Material_get_shader(MonoObject* self)
{
    const Material* const material = ResolveRequiredHandle<Material>(self);
    // Gives the managed twin of the material's shader, or null when the material does not resolve.
    return material != nullptr ? GetManagedTwin(material->GetShader()) : nullptr;
}

// ---- Properties by name ----

void Material_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf& color)
{
    // id is filled only when both the material and the name resolve; otherwise the setter below is
    // skipped.
    FastPropertyName id;
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetColor(id, color);
}

void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    FastPropertyName id;
    // Unlike self, the texture goes through ResolveManagedHandle rather than
    // ResolveRequiredHandle, and its result is handed to SetTexture as it is.
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetTexture(id, ResolveManagedHandle<Texture>(texture));
}

void Material_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f& offset)
{
    FastPropertyName id;
    // The managed Vector2 is split into separate x and y arguments; SetTextureScale below does the
    // same.
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetTextureOffset(id, offset.x, offset.y);
}

void Material_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f& scale)
{
    FastPropertyName id;
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetTextureScale(id, scale.x, scale.y);
}

void Material_SetMatrix(MonoObject* self, MonoString* name, const Matrix4x4f& matrix)
{
    FastPropertyName id;
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetMatrix(id, matrix);
}

void Material_SetFloat(MonoObject* self, MonoString* name, float value)
{
    FastPropertyName id;
    if (Material* const material = ResolveMaterialAndName(self, name, id))
        material->SetFloat(id, value);
}

// ---- Passes ----

int32_t Material_get_passCount(MonoObject* self)
{
    const Material* const material = ResolveRequiredHandle<Material>(self);
    // An unresolved material reports 0 passes.
    return material != nullptr ? material->GetPassCount() : 0;
}

// A pass that asks for soft vegetation runs only while the quality level has it.
bool PassOptionsEnabled(const Material& material, int passIndex)
{
    // Only the first subshader's passes are inspected, matching the subshader (0) named in
    // SetPass's error message.
    const Shader* const shader = material.GetShader();
    const ShaderText::IntShader* const intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    // With no shader, no compiled shader or no subshaders, the pass counts as enabled.
    if (intShader == nullptr || intShader->m_SubShaders.empty())
        return true;
    const ShaderText::SubShader& subShader = *intShader->m_SubShaders[0];
    // An index beyond the first subshader's pass list also counts as enabled.
    if (passIndex >= static_cast<int>(subShader.m_Passes.size()))
        return true;
    // With bit 0 of m_LightModeAndOptions clear, the pass runs at every quality level.
    if ((subShader.m_Passes[static_cast<size_t>(passIndex)]->m_LightModeAndOptions & 1) == 0)
        return true;
    const QualitySettings* const quality = GetQualitySettings();
    // Without quality settings, a pass that asks for the option stays off.
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

ScriptingBool Material_SetPass(MonoObject* self, int32_t passIndex)
{
    Material* const material = ResolveRequiredHandle<Material>(self);
    if (material == nullptr)
        return 0;
    // The valid range is 0 to passCount - 1; with 3 passes, index 3 or -1 logs the error and
    // returns false.
    const int passCount = material->GetPassCount();
    if (passIndex < 0 || passIndex >= passCount) {
        VELTO_ERROR("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", passIndex,
                    material->GetName(), passCount);
        return 0;
    }
    // A pass turned off by the quality level returns false before the last-pass state is touched,
    // so the previous record stays.
    if (!PassOptionsEnabled(*material, passIndex))
        return 0;
    LastSetPassState& lastSetPass = GetLastSetPassState();
    // The shader is recorded before SetPass runs, so even a failed preparation leaves this
    // material's shader recorded, while channels becomes null.
    lastSetPass.shader = material->GetShaderReference().GetInstanceID();
    lastSetPass.channels = material->SetPass(passIndex);
    // The result is true only when SetPass returned channel assignments.
    return lastSetPass.channels != nullptr ? 1 : 0;
}

// The material's shader stays; its saved properties and sheet become the
// source's.
void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* sourceHandle)
{
    // The source is resolved first; an unresolved source is logged rather than raised, and self is
    // never resolved.
    Material* const source = ResolveManagedHandle<Material>(sourceHandle);
    if (source == nullptr) {
        VELTO_ERROR("Trying to copy properties from null material.");
        return;
    }
    // The copy happens only when self resolves as well.
    if (Material* const material = ResolveRequiredHandle<Material>(self))
        material->CopyPropertiesFromMaterial(*source);
}

// ---- Shader ----

MonoObject* Shader_Find(MonoString* name)
{
    // Without a script mapper the result is null, and the name is never converted.
    ScriptMapper* const mapper = GetScriptMapperNoCheck();
    if (mapper == nullptr)
        return nullptr;
    // The managed twin of whatever shader the mapper finds under that name.
    return GetManagedTwin(mapper->LookupShaderByName(ManagedStringToString(name)));
}

ScriptingBool Shader_get_isSupported(MonoObject* self)
{
    const Shader* const shader = ResolveRequiredHandle<Shader>(self);
    // False when the handle does not resolve or the shader reports itself unsupported.
    return shader != nullptr && shader->IsSupported() ? 1 : 0;
}

} // namespace

void RegisterMaterialBindings()
{
    // The Material entries come first, then Shader's Find and isSupported.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Material::Internal_CreateWithString", &Material_Internal_CreateWithString},
        {"VeltoEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader},
        {"VeltoEngine.Material::get_shader", &Material_get_shader},
        {"VeltoEngine.Material::INTERNAL_CALL_SetColor", &Material_SetColor},
        {"VeltoEngine.Material::SetTexture", &Material_SetTexture},
        {"VeltoEngine.Material::INTERNAL_CALL_SetTextureOffset", &Material_SetTextureOffset},
        {"VeltoEngine.Material::INTERNAL_CALL_SetTextureScale", &Material_SetTextureScale},
        {"VeltoEngine.Material::INTERNAL_CALL_SetMatrix", &Material_SetMatrix},
        {"VeltoEngine.Material::SetFloat", &Material_SetFloat},
        {"VeltoEngine.Material::get_passCount", &Material_get_passCount},
        {"VeltoEngine.Material::SetPass", &Material_SetPass},
        {"VeltoEngine.Material::CopyPropertiesFromMaterial", &Material_CopyPropertiesFromMaterial},
        {"VeltoEngine.Shader::Find", &Shader_Find},
        {"VeltoEngine.Shader::get_isSupported", &Shader_get_isSupported},
    };
    // Material and Shader entries are registered in one call.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
