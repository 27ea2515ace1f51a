/*
 * Builds and queries the runtime form of a parsed shader. A SubShader holds reference-counted
 * passes: copying one for a fallback adds a reference per pass, and the destructor releases one
 * per pass. IntShader resolves its fallback and dependencies through a replaceable lookup whose
 * null version finds nothing, and it drops subshaders the device cannot run. EvaluateTags then
 * picks, per render-path group, the first subshader within the LOD limit, and reads the render
 * queue and projector tag from the first subshader.
 */
#include "External/shadertext/Library/intshader.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Velto::ShaderText {

namespace {

constexpr const char* kIntShaderSource = "External/shadertext/Library/intshader";

constinit InstalledImplementation<ParsedShaderLookup, NullParsedShaderLookup> g_ParsedShaderLookup;

} // namespace

ParsedShaderLookup& GetParsedShaderLookup()
{
    return g_ParsedShaderLookup.Get();
}

void SetParsedShaderLookup(ParsedShaderLookup* lookup)
{
    g_ParsedShaderLookup.Install(lookup);
}

bool IsNullParsedShaderLookupInstalled()
{
    return g_ParsedShaderLookup.IsNull();
}

bool NullParsedShaderLookup::FindParsedShader(const std::string&, IntShader*&, int32_t&)
{
    if (m_Warning.First())
        VELTO_WARNING("Shader: no parsed shader lookup is installed; fallbacks, UsePass and dependencies find no "
                      "shader");
    return false;
}

bool LookupParsedShader(const std::string& name, IntShader*& shader, int32_t& instanceID)
{
    // Cleared first, so callers see null and 0 when an implementation returns false without
    // touching them.
    shader = nullptr;
    instanceID = 0;
    return GetParsedShaderLookup().FindParsedShader(name, shader, instanceID);
}

bool ParseRenderQueue(const char* value, int32_t& outQueue)
{
    static const struct {
        const char* name;
        int32_t queue;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000},
        {"OVERLAY", 4000}};
    for (const auto& queue : kQueues) {
        const size_t length = std::strlen(queue.name);
        // Prefix compare in any case. Example: "Transparent+1" matches TRANSPARENT with "+1" left,
        // strtoll reads 1, giving 3001; "Geometry-100" gives 1900.
        if (strncasecmp(value, queue.name, length) != 0)
            continue;
        const char* rest = value + length;
        if (*rest == '\0') {
            outQueue = queue.queue;
            return true;
        }
        char* end = nullptr;
        errno = 0;
        const long long offset = std::strtoll(rest, &end, 10);   // saturates on overflow
        // Example: "GeometryX" parses no number, so the search goes on; when no other name
        // matches, the result is false.
        if (end == rest)
            continue;   // no number: not this name
        const long long sum = static_cast<long long>(queue.queue) + offset;
        outQueue = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
        return true;
    }
    return false;
}

// ---- SubShader ----

SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes)
    , m_PassCount(other.m_PassCount)
    , m_Tags(other.m_Tags)
    , m_Channels(other.m_Channels)
    , m_LOD(other.m_LOD)
{
    // The copy shares the passes, so each needs its own reference to balance this copy's Release
    // in the destructor.
    for (Pass* pass : m_Passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    // No AddRef here: the caller's reference moves into the list, unlike AddPassAtFront, which
    // adds one.
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::AddPassAtFront(Pass* pass)
{
    pass->AddRef();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_PassCount;
}

void SubShader::CollectPassesByName(const std::string& name, SubShader& target) const
{
    for (Pass* pass : m_Passes) {
        if (pass->m_PassName == name) {
            // Both subshaders now hold the pass and each releases it, hence the extra reference.
            pass->AddRef();
            target.AddPass(pass);
        }
    }
}

void SubShader::ComputeLightModeMask()
{
    // Each bit is 1 << group as EvaluateTags tests it, so the mask marks the render-path groups
    // this subshader can serve; forward-add passes set no bit.
    m_LightModeMask = 0;
    m_ForwardAddUsesShadows = false;
    bool hasAlways = false;
    for (Pass* pass : m_Passes) {
        // The tags are final once the pass is built: read them into the
        // pass's light mode and options here, where every build passes.
        switch (pass->EvaluateLightMode()) {
        case kLightModeVertex:
            m_LightModeMask |= 1;
            break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM:
            m_LightModeMask |= 2;
            break;
        case kLightModeForwardBase:
            m_LightModeMask |= 4;
            break;
        case kLightModePrepassBase:
        case kLightModePrepassFinal:
            m_LightModeMask |= 8;
            break;
        case kLightModeForwardAdd:
            m_HasForwardAddPass = true;
            m_ForwardAddUsesShadows = m_ForwardAddUsesShadows || pass->m_State.UsesShadowKeywords();
            break;
        case kLightModeAlways:
            hasAlways = true;
            break;
        default:   // shadow passes
            break;
        }
    }
    // Only a subshader with Always passes and no other light mode gets 5, the bits of groups 0 and
    // 2.
    if (m_LightModeMask == 0 && hasAlways)
        m_LightModeMask = 5;
}

bool SubShader::RemoveUnsupportedPasses(const ShaderPropertySheet* sheet)
{
    // Fixed-function passes are available on both GL devices: an unsupported
    // pass other than a shadow or an RGBM-lightmap pass rules the subshader out.
    const int lightModeTag = GetTagID("LIGHTMODE");
    const int rgbmValue = GetTagID("VertexLMRGBM");
    // The index advances only when the pass stays at i; an erased pass shifts the next one into i.
    for (size_t i = 0; i < m_Passes.size();) {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet)) {
            ++i;
        } else if (pass->IsShadowPass()) {
            --m_PassCount;   // stays stored; the last pass drops out of use
            ++i;
        } else if (pass->HasTagValue(lightModeTag, rgbmValue, rgbmValue)) {
            pass->Release();
            m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
            --m_PassCount;
        } else {
            return false;
        }
    }
    return true;
}

void SubShader::ComputeChannels(ChannelAssignments& output, const ShaderPropertySheet* sheet)
{
    // Recomputed from empty, so a repeated call does not keep earlier assignments.
    m_Channels = ChannelAssignments();
    for (Pass* pass : m_Passes)
        pass->ComputeChannels(m_Channels, sheet);
    output.Merge(m_Channels);
}

// ---- IntShader ----

IntShader::IntShader()
{
    InitializeGlobals();
}

IntShader::~IntShader() = default;

void IntShader::ResolveFallback(const std::string& shaderName)
{
    if (m_FallbackName.empty())
        return;
    IntShader* fallback = nullptr;
    int32_t instanceID = 0;
    // A true answer with a null shader also counts as not found.
    if (!LookupParsedShader(m_FallbackName, fallback, instanceID) || fallback == nullptr) {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", shaderName.c_str(), m_FallbackName.c_str());
        return;
    }
    for (const auto& subShader : fallback->m_SubShaders)
        m_SubShaders.push_back(std::make_unique<SubShader>(*subShader));
    m_DependencyShaders.push_back(instanceID);
}

void IntShader::ResolveDependencies(const std::string& shaderName)
{
    for (const auto& [dependency, name] : m_Dependencies) {
        IntShader* shader = nullptr;
        int32_t instanceID = 0;
        if (LookupParsedShader(name, shader, instanceID))
            m_DependencyShaders.push_back(instanceID);
        else
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", shaderName.c_str(),
                dependency.c_str(), name.c_str());
    }
    const ShaderPropertySheet* sheet = m_Properties.get();
    // Walks back to front, so erasing index i leaves the unvisited indices below i in place.
    for (size_t i = m_SubShaders.size(); i-- > 0;) {
        if (!m_SubShaders[i]->RemoveUnsupportedPasses(sheet))
            m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The merged result is discarded; each subshader keeps its own m_Channels.
    ChannelAssignments unused;
    for (auto& subShader : m_SubShaders)
        subShader->ComputeChannels(unused, sheet);
}

void IntShader::EvaluateTags()
{
    for (auto& subShader : m_SubShaders)
        subShader->ComputeLightModeMask();

    const int maximumLOD = m_MaximumLOD == -1 ? g_GlobalMaximumLOD : m_MaximumLOD;
    for (int group = 0; group < 4; ++group) {
        m_PathSubShader[group] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i) {
            const SubShader& subShader = *m_SubShaders[i];
            // Example: with a maximum LOD of 300, subshader 0 at LOD 400 is skipped, and subshader
            // 1 at LOD 200 with mask 5 is chosen for groups 0 and 2.
            if (subShader.m_LOD <= maximumLOD && (subShader.m_LightModeMask & (1 << group)) != 0) {
                m_PathSubShader[group] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // A path uses a subshader only when no earlier path prefers an earlier
    // one; group 1 keeps its choice.
    for (int group : {0, 2, 3}) {
        // Example: group 1 picks 0 and group 2 picks 1; since group 1's 0 is smaller, group 2
        // becomes -1. Group 3 is then compared with group 2's already cleared value.
        for (int earlier = 0; earlier < group; ++earlier) {
            if (m_PathSubShader[earlier] != -1 && m_PathSubShader[earlier] < m_PathSubShader[group])
                m_PathSubShader[group] = -1;
        }
    }

    // Reset, so a shader with no subshaders still ends with queue 2000 and no projector flag.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    const SubShader& first = *m_SubShaders.front();
    // Only the first subshader's tags decide the queue and the projector flag.
    if (const auto queue = first.m_Tags.find(GetTagID("QUEUE")); queue != first.m_Tags.end()) {
        const char* value = GetTagName(queue->second);
        if (!ParseRenderQueue(value, m_RenderQueue)) {
            // An unknown queue name falls back to 2000 and is logged as an error.
            m_RenderQueue = 2000;
            LogFormatted(kLogModeError, 0, kIntShaderSource, __LINE__, "Undefined Queue: '%s'", value);
        }
    }
    if (const auto projector = first.m_Tags.find(GetTagID("IGNOREPROJECTOR")); projector != first.m_Tags.end())
        m_IgnoreProjector = projector->second == GetTagID("true");
}

int IntShader::GetTag(int tag, bool firstOnly) const
{
    for (const auto& subShader : m_SubShaders) {
        if (const auto it = subShader->m_Tags.find(tag); it != subShader->m_Tags.end())
            return it->second;
        // With firstOnly set, only the first subshader is searched.
        if (firstOnly)
            break;
    }
    return -1;
}

std::unique_ptr<ShaderPropertySheet> IntShader::CreateProperties() const
{
    auto sheet = std::make_unique<ShaderPropertySheet>();
    // Without a Properties block, the new sheet stays as constructed.
    if (m_Properties != nullptr)
        sheet->CopyFrom(*m_Properties);
    return sheet;
}

} // namespace Velto::ShaderText
