/*
 * Answers shader look-ups by name for the script mapper manager, keeps its two maps in step on
 * reads, additions and removals, and plugs the mapper into the shader text parser. A name is tried
 * as given, then through the legacy table; a found shader is parsed and built on demand, with the
 * parser's current shader name saved and restored around both steps. Destroyed shaders reach
 * RemoveShader through a listener.
 */
#include "Runtime/Misc/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/parser.h"
#include "Runtime/Shaders/Shader.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ScriptMapper, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ScriptMapper)

const LegacyShaderName kLegacyShaderNameTable[36] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

// Only the object-to-name map is serialized; after a read the name-to-objects multimap is rebuilt
// from it, so shaders sharing a name come back ordered by ascending instance ID.
template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(objectToName, "m_ObjectToName");
    if constexpr (TransferFunction::kIsReading)
        Rebuild();
}

// Clearing first keeps a repeated read from leaving stale entries; multimap emplace puts each
// entry after existing ones of the same name, preserving the source map's instance-ID order.
void NameToObjectMap::Rebuild()
{
    nameToObject.clear();
    for (const auto& [shader, name] : objectToName)
        nameToObject.emplace(name, shader);
}

ScriptMapper::ScriptMapper(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode) {}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// A shader is registered under only one name: when it already has an entry, emplace fails and the
// name-to-objects map is left alone too, so the two maps stay in step.
void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    if (m_Shaders.objectToName.emplace(PPtr<Shader>(shader), name).second)
        m_Shaders.nameToObject.emplace(name, PPtr<Shader>(shader));
}

// Walks the shaders registered under the name in insertion order, skipping references that no
// longer resolve; a shader counts as hidden only when all three flags are set. Example: entries A
// (hidden), B (not hidden), C (hidden) give B; A and C alone give A.
Shader* ScriptMapper::FindShadersByName(const std::string& name)
{
    // Built-in resources carry hide flags 1, 4 and 8; such shaders win only
    // when nothing else has the name.
    constexpr int kHiddenShaderFlags = 1 | 4 | 8;
    Shader* result = nullptr;
    const auto [first, last] = m_Shaders.nameToObject.equal_range(name);
    for (auto it = first; it != last; ++it) {
        Shader* const shader = it->second.Get();
        if (shader == nullptr)
            continue;
        if ((shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags || result == nullptr)
            result = shader;
    }
    return result;
}

// Only the first table entry whose old name matches is used, and its current name is looked up
// once without another pass through the table; a miss there returns null rather than trying later
// entries.
Shader* ScriptMapper::LookupShaderByName(const std::string& name)
{
    if (Shader* const shader = FindShadersByName(name))
        return shader;
    for (const LegacyShaderName& legacy : kLegacyShaderNameTable) {
        if (name == legacy.oldName)
            return FindShadersByName(legacy.currentName);
    }
    return nullptr;
}

// A null shader is treated as instance ID 0. Every name entry with that ID is erased, then the
// object-to-name entry through a key built from the ID alone, which suffices because the map's
// ordering compares instance IDs only. The result reflects only the name-to-objects removals.
bool ScriptMapper::RemoveShader(Shader* shader)
{
    const InstanceID id = shader != nullptr ? shader->GetInstanceID() : 0;
    bool removed = false;
    for (auto it = m_Shaders.nameToObject.begin(); it != m_Shaders.nameToObject.end();) {
        if (it->second.GetInstanceID() == id) {
            it = m_Shaders.nameToObject.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    PPtr<Shader> key;
    key.SetInstanceID(id);
    m_Shaders.objectToName.erase(key);
    return removed;
}

// Checked cast: null also when the slot's manager is not a ScriptMapper.
ScriptMapper* GetScriptMapper()
{
    return DynamicObjectCast<ScriptMapper>(GetManagerByIndex(kScriptMapperSlot));
}

ScriptMapper* GetScriptMapperNoCheck()
{
    return static_cast<ScriptMapper*>(GetManagerByIndex(kScriptMapperSlot));
}

ShaderText::IntShader* LookupParsedShaderByName(const std::string& name, InstanceID* outInstanceID)
{
    ScriptMapper* const mapper = GetScriptMapperNoCheck();
    Shader* shader = nullptr;
    if (mapper != nullptr) {
        const std::string savedName = ShaderText::CurrentShaderName;
        shader = mapper->LookupShaderByName(name);
        ShaderText::CurrentShaderName = savedName;
    }
    // No mapper and no matching name both end here with instance ID 0.
    if (shader == nullptr) {
        if (outInstanceID != nullptr)
            *outInstanceID = 0;
        return nullptr;
    }
    if (shader->NeedsParsing()) {
        // The flag is cleared before the parse, so a fallback or UsePass loop
        // between shaders ends at the shader already being parsed.
        const std::string savedName = ShaderText::CurrentShaderName;
        shader->ParseAndBuild(shader->GetScript());
        shader->PostBuild();
        ShaderText::CurrentShaderName = savedName;
    }
    if (outInstanceID != nullptr)
        *outInstanceID = shader->GetInstanceID();
    // A shader whose build left no runtime shader is answered with the default one instead.
    ShaderText::IntShader* const runtime = shader->GetIntShader();
    return runtime != nullptr ? runtime : Shader::GetDefaultIntShader();
}

namespace {

// The shader text's fallbacks, UsePass and dependencies find the mapper's
// loaded shaders.
class ScriptMapperShaderLookup final : public ShaderText::ParsedShaderLookup {
public:
    const char* GetName() const override { return "script mapper shader lookup"; }

    // True exactly when LookupParsedShaderByName returned a runtime shader; its instance ID is
    // copied into the parser's int32_t out-parameter.
    bool FindParsedShader(const std::string& name, ShaderText::IntShader*& outShader, int32_t& outInstanceID) override
    {
        InstanceID instanceID = 0;
        outShader = LookupParsedShaderByName(name, &instanceID);
        outInstanceID = instanceID;
        return outShader != nullptr;
    }
};


// Does nothing while the script mapper slot holds no manager.
void ForgetDestroyedShader(Shader* shader)
{
    if (ScriptMapper* const mapper = GetScriptMapperNoCheck())
        mapper->RemoveShader(shader);
}

} // namespace

ShaderText::ParsedShaderLookup& GetScriptMapperShaderLookup()
{
    static ScriptMapperShaderLookup lookup;
    return lookup;
}

void ListenForDestroyedShaders()
{
    Shader::AddDestroyedListener(ForgetDestroyedShader);
}

// Removes the same function pointer ListenForDestroyedShaders registered, so the two calls pair
// up.
void StopListeningForDestroyedShaders()
{
    Shader::RemoveDestroyedListener(ForgetDestroyedShader);
}

} // namespace Velto
