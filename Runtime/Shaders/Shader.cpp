/*
 * Wraps a runtime shader parsed from shader text. All Shader objects share one default runtime
 * shader, parsed from built-in text by the first construction, and each falls back to it when its
 * text fails to parse or has no subshaders. A shader owns and deletes its runtime shader only when
 * it is not that shared default. Objects start on the default; AfterDataRead marks a loaded one
 * for parsing, and ActivateAfterLoad or SetScriptText parses it, after which PostBuild evaluates
 * tags and finds the shadow passes. Materials register as users while they hold a sheet, and
 * destruction notifies the listeners of g_Destroyed.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Shaders/Material.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Notification.h"

#include <strings.h>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Shader, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Shader)

ShaderText::IntShader* Shader::s_DefaultIntShader = nullptr;

namespace {

// The source name given to LogFormatted for this file's messages.
constexpr const char* kShaderSource = "Runtime/Shaders/Shader";

const char kDefaultShaderText[] =
    "Shader \"Default\" {"
    "\t"
    "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { constantColor (1,0,1,1) "
    "combine constant }}}"
    "\t \n"
    "}";

// Each listener receives the shader pointer from the destructor, after its runtime shader has been
// released.
constinit Notification<Shader*> g_Destroyed;
// Created by GetDefaultShader and cleared when that shader is destroyed.
Shader* g_DefaultShader = nullptr;

// The shader keyword registry's answers to the shader text's parser and passes.
class ShaderKeywordRegistryQueries final : public ShaderText::KeywordQueries {
public:
    const char* GetName() const override { return "shader keyword registry"; }
    int RegisterKeyword(const std::string& name) override { return GetShaderKeyword(name); }
    uint32_t GetActiveKeywords() override { return g_ShaderKeywords; }
    int FindKeyword(const char* name) override { return FindShaderKeyword(name); }
};

// The first pass (first pass-count passes of each subshader in order) whose
// "LIGHTMODE" tag is the value, ignoring letter case.
ShaderText::Pass* FindPassWithLightMode(const ShaderText::IntShader& shader, const char* value)
{
    const int lightModeTag = ShaderText::GetTagID("LIGHTMODE");
    for (const auto& subShader : shader.m_SubShaders) {
        // The bound is the smaller of m_PassCount and the number of stored passes.
        for (int i = 0; i < subShader->m_PassCount && i < static_cast<int>(subShader->m_Passes.size()); ++i) {
            ShaderText::Pass* const pass = subShader->m_Passes[static_cast<size_t>(i)];
            const auto tag = pass->m_Tags.find(lightModeTag);
            if (tag != pass->m_Tags.end() && strcasecmp(ShaderText::GetTagName(tag->second), value) == 0)
                return pass;
        }
    }
    return nullptr;
}

} // namespace

Shader::Shader(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
    // The first Shader construction initializes ShaderText's globals and parses the default text.
    // Errors are logged, but whatever the parser built is kept as the default.
    if (s_DefaultIntShader == nullptr) {
        ShaderText::InitializeGlobals();
        ShaderText::ShaderErrors errors;
        std::unique_ptr<ShaderText::ParsedShader> parsed;
        s_DefaultIntShader =
            ShaderText::ParseShader(kDefaultShaderText, sizeof(kDefaultShaderText) - 1, parsed, errors).release();
        if (!errors.IsEmpty())
            LogFormatted(kLogModeError, 0, kShaderSource, __LINE__, "Default Shader has errors! Something is wrong.");
    }
    // Every shader starts on the shared default. An object made on the loading thread defers
    // PostBuild to ActivateAfterLoad.
    m_IntShader = s_DefaultIntShader;
    if (mode != kCreateObjectOnLoadingThread)
        PostBuild();
}

Shader::~Shader()
{
    // The shared default is never deleted here; CleanupDefault deletes it.
    if (m_IntShader != s_DefaultIntShader)
        delete m_IntShader;
    g_Destroyed.Notify(this);
    if (g_DefaultShader == this)
        g_DefaultShader = nullptr;
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    // Shader adds no serialized fields of its own.
    Super::Transfer(transfer);
}

void Shader::AddDestroyedListener(DestroyedListener listener)
{
    g_Destroyed.AddListener(listener);
}

void Shader::RemoveDestroyedListener(DestroyedListener listener)
{
    g_Destroyed.RemoveListener(listener);
}

void Shader::ClearShadowPasses()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

void Shader::DropIntShader()
{
    if (m_IntShader != s_DefaultIntShader)
        delete m_IntShader;
    // Leaves null, not the default. GetPassCount, ApplyPass and CreatePropertySheet fall back to
    // the default while it is null.
    m_IntShader = nullptr;
}

void Shader::AfterDataRead()
{
    Super::AfterDataRead();
    // A shader still on the constructor's default is set to null and marked for parsing. An owned
    // runtime shader is kept.
    if (m_IntShader == s_DefaultIntShader) {
        m_IntShader = nullptr;
        ClearShadowPasses();
        m_NeedsParsing = true;
    }
}

void Shader::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Parsing always happens here, even if the shader was already parsed.
    ParseAndBuild(GetScript());
    PostBuild();
}

bool Shader::SetScriptText(const std::string& text)
{
    AssignScript(text);
    ClearShadowPasses();
    ParseAndBuild(text);
    PostBuild();
    // True only when the text produced the shader's own runtime shader.
    return m_IntShader != s_DefaultIntShader;
}

void Shader::ParseAndBuild(const std::string& text)
{
    m_NeedsParsing = false;
    // The old runtime shader is released before parsing. The shadow pass pointers point into it,
    // which is why they are cleared next.
    DropIntShader();
    ShaderText::ShaderErrors errors;   // the messages of a shader text reach no log
    std::unique_ptr<ShaderText::ParsedShader> parsed;
    std::unique_ptr<ShaderText::IntShader> built = ShaderText::ParseShader(text.data(), text.size(), parsed, errors);
    ClearShadowPasses();
    // The parser records the shader's name in a ShaderText global, so it is read right after
    // ParseShader.
    m_ShaderName = ShaderText::CurrentShaderName;
    // No result and no subshaders both fall back to the shared default, and the unique_ptr frees
    // an empty result.
    if (built == nullptr) {
        ConsolePrintf("Unsupported: %s\n", m_ShaderName.c_str());
        m_IntShader = s_DefaultIntShader;
        return;
    }
    if (built->m_SubShaders.empty()) {
        LogFormatted(kLogModeError, GetInstanceID(), kShaderSource, __LINE__, "No valid subshaders in '%.220s'.shader",
            m_ShaderName.c_str());
        m_IntShader = s_DefaultIntShader;
        return;
    }
    m_IntShader = built.release();
}

void Shader::PostBuild()
{
    // m_IntShader is null after UnloadAll or DropIntShader, and then there is nothing to evaluate.
    if (m_IntShader == nullptr)
        return;
    m_IntShader->EvaluateTags();
    // FindPassWithLightMode returns null when no pass carries the tag.
    m_ShadowCasterPass = FindPassWithLightMode(*m_IntShader, "SHADOWCASTER");
    m_ShadowCollectorPass = FindPassWithLightMode(*m_IntShader, "SHADOWCOLLECTOR");
}

bool Shader::IsSupported() const
{
    // Compares only with the shared default, so a null runtime shader counts as supported.
    return m_IntShader != s_DefaultIntShader;
}

int Shader::GetPassCount(int subShaderIndex) const
{
    // Out-of-range subshader indices give 0 passes.
    const ShaderText::IntShader* const shader = m_IntShader != nullptr ? m_IntShader : s_DefaultIntShader;
    if (shader == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(shader->m_SubShaders.size()))
        return 0;
    return shader->m_SubShaders[static_cast<size_t>(subShaderIndex)]->m_PassCount;
}

const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, const ShaderText::ShaderPropertySheet* sheet)
{
    ShaderText::IntShader* const shader = m_IntShader != nullptr ? m_IntShader : s_DefaultIntShader;
    if (shader == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(shader->m_SubShaders.size()))
        return nullptr;
    ShaderText::SubShader& subShader = *shader->m_SubShaders[static_cast<size_t>(subShaderIndex)];
    // The index is checked against the stored passes, not against m_PassCount.
    if (passIndex < 0 || passIndex >= static_cast<int>(subShader.m_Passes.size()))
        return nullptr;
    return subShader.m_Passes[static_cast<size_t>(passIndex)]->ApplyPass(sheet);
}

std::unique_ptr<ShaderText::ShaderPropertySheet> Shader::CreatePropertySheet() const
{
    const ShaderText::IntShader* const shader = m_IntShader != nullptr ? m_IntShader : s_DefaultIntShader;
    // Without even a default runtime shader, an empty sheet is returned.
    if (shader == nullptr)
        return std::make_unique<ShaderText::ShaderPropertySheet>();
    return shader->CreateProperties();
}

int Shader::FindSubShaderWithTagValue(int tagNameID, int tagValueID) const
{
    // No fallback to the default here: a null runtime shader gives -1.
    if (m_IntShader == nullptr)
        return -1;
    for (size_t i = 0; i < m_IntShader->m_SubShaders.size(); ++i) {
        const auto& tags = m_IntShader->m_SubShaders[i]->m_Tags;
        const auto found = tags.find(tagNameID);
        // Tag name and value are compared as IDs, and the first subshader that matches wins.
        if (found != tags.end() && found->second == tagValueID)
            return static_cast<int>(i);
    }
    return -1;
}

void Shader::AddUser(Material* material)
{
    // Linear scan; a material already listed is not added twice.
    for (Material* user : m_Users) {
        if (user == material)
            return;
    }
    m_Users.push_back(material);
}

void Shader::RemoveUser(Material* material)
{
    // Removes the first match only. A material that is not listed is ignored.
    for (auto it = m_Users.begin(); it != m_Users.end(); ++it) {
        if (*it == material) {
            m_Users.erase(it);
            return;
        }
    }
}

void Shader::UnloadAll()
{
    std::vector<Object*> shaders;
    FindObjectsOfClass(kClassID, &shaders, false);
    for (Object* object : shaders) {
        Shader* const shader = static_cast<Shader*>(object);
        // Shaders on the shared default own nothing and stay as they are. The others are left null
        // until they are parsed again.
        if (shader->m_IntShader == s_DefaultIntShader)
            continue;
        shader->DropIntShader();
        shader->ClearShadowPasses();
        shader->m_NeedsParsing = true;
    }
}

void Shader::ReloadAll()
{
    UnloadAll();
    std::vector<Object*> shaders;
    FindObjectsOfClass(kClassID, &shaders, false);
    for (Object* object : shaders) {
        Shader* const shader = static_cast<Shader*>(object);
        // The default Shader object kept the shared runtime shader through UnloadAll, and skipping
        // it here leaves it there.
        if (shader == g_DefaultShader)
            continue;
        shader->ParseAndBuild(shader->GetScript());
        shader->PostBuild();
    }
}

void Shader::CleanupDefault()
{
    // Shaders still loaded let go of their runtime shaders first.
    std::vector<Object*> shaders;
    FindObjectsOfClass(kClassID, &shaders, false);
    for (Object* object : shaders) {
        Shader* const shader = static_cast<Shader*>(object);
        // Done before the default runtime shader is deleted, so no Shader object keeps a pointer
        // to it.
        shader->DropIntShader();
        shader->ClearShadowPasses();
        shader->m_NeedsParsing = true;
    }
    delete s_DefaultIntShader;
    s_DefaultIntShader = nullptr;
    // ShaderText's globals are torn down last, after every runtime shader built with them is gone.
    ShaderText::CleanupGlobals();
}

Shader* GetDefaultShader()
{
    if (g_DefaultShader == nullptr) {
        g_DefaultShader = CreateObjectOfClass<Shader>();
        g_DefaultShader->ResetToDefaults();
        // ResetToDefaults does not parse, so PostBuild runs on the shared default runtime shader.
        g_DefaultShader->PostBuild();
        g_DefaultShader->SetHideFlags(13);
    }
    return g_DefaultShader;
}

void CleanupShaderSystem()
{
    // The object is deleted before Shader::CleanupDefault, so its destructor still sees the shared
    // default and does not delete it.
    if (g_DefaultShader != nullptr)
        DeleteObjectInstance(g_DefaultShader);
    g_DefaultShader = nullptr;
    Shader::CleanupDefault();
    // The keyword registry goes last.
    CleanupShaderKeywords();
}

void RegisterShaderClasses()
{
    // Shader is declared before Material.
    Shader::DeclareClass();
    Material::DeclareClass();
}

ShaderText::KeywordQueries& GetShaderKeywordRegistryQueries()
{
    static ShaderKeywordRegistryQueries keywords;
    return keywords;
}

} // namespace Velto
