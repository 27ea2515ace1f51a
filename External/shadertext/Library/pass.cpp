/*
 * Implements the runtime side of shader passes. A process-wide, case-insensitive tag registry maps
 * tag strings to small integer ids. Reference-counted Program objects hold GPU sub-programs keyed
 * by keyword masks and pick one for the active keywords. ShaderState owns three program slots and
 * pushes fog, programs, lighting, material, colour and blend, depth and raster state to the
 * device. Pass checks support, creates texture combiners on first support check, works out vertex
 * channel bindings, and applies either a normal pass or a screen grab. Grab passes share one
 * process-wide cache of render textures: one default texture and one per named property.
 */
#include "External/shadertext/Library/pass.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <strings.h>
#include <utility>

namespace Velto::ShaderText {

namespace {

// Source label passed to LogFormatted when a pass reports an error.
constexpr const char* kPassSource = "External/shadertext/Library/pass";

// ---- Tag registry ----

struct CaseInsensitiveLess {
    // Orders by strcasecmp, so "LightMode" and "LIGHTMODE" are the same key and get the same id.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// ids maps a name to its index in names; names keeps the spelling that registered the id first.
struct TagRegistry {
    std::map<std::string, int, CaseInsensitiveLess> ids;
    std::vector<std::string> names;
};

// Function-local static, so the registry is created on the first call that needs it.
TagRegistry& Tags()
{
    static TagRegistry registry;
    return registry;
}

// ---- Grab textures ----

struct GrabTextures {
    // The unnamed grab target, replaced on every unnamed grab; named entries keep one texture per
    // property.
    RenderTexture* defaultTexture = nullptr;
    std::vector<std::pair<FastPropertyName, RenderTexture*>> named;
};

GrabTextures& Grabs()
{
    static GrabTextures grabs;
    return grabs;
}

// Registered during static initialisation, so that it numbers first.
[[maybe_unused]] const FastPropertyName g_GrabTextureProperty = FastPropertyName::LookupOrRegister("_GrabTexture");

// Render textures keep the framebuffer's vertical orientation on both GL
// devices, so grabbed images are never flipped.
constexpr bool kRenderTexturesKeepOrientation = true;

ColorRGBAf ToColor(const Vector4f& v)
{
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Only the OpenGL ES 2.0 renderer counts as having separate alpha blend factors, and the answer is
// false before a device exists.
bool HasSeparateAlphaBlend()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20;
}

// Texture coordinates of stage (or program texture) number index, as a
// fixed-function pass takes them for its property.
void BindStageCoords(ChannelAssignments& channels, FastPropertyName property, int index,
    const ShaderPropertySheet* sheet)
{
    // Object texgen binds nothing, the sphere and cube generators bind normals, and every other
    // case feeds TexCoord0 into the stage's own target, e.g. index 2 binds kTargetTexCoord0 + 2.
    switch (ShaderPropertySheet::GetTexEnvInfo(sheet, property).texGen) {
    case kTexGenObject:
        break;
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        channels.Bind(kSourceNormal, kTargetNormal);
        break;
    default:   // none, eye linear, or a property no sheet holds
        channels.Bind(kSourceTexCoord0, kTargetTexCoord0 + index);
        break;
    }
}

// Rounds halves up for non-negative values; negatives truncate toward zero, e.g. -1.7 gives -1.
int RoundToInt(float value)
{
    return static_cast<int>(value + 0.5f);
}

} // namespace

// ---- Tag registry ----

int GetTagID(const std::string& name)
{
    TagRegistry& registry = Tags();
    // A new name gets the next free index: the first "LIGHTMODE" gets 0, and a later "lightmode"
    // finds that entry and leaves names unchanged.
    const auto [it, inserted] = registry.ids.try_emplace(name, static_cast<int>(registry.names.size()));
    if (inserted)
        registry.names.push_back(name);
    return it->second;
}

const char* GetTagName(int id)
{
    const TagRegistry& registry = Tags();
    // Ids outside the registered range give a placeholder instead of indexing past names.
    if (id < 0 || id >= static_cast<int>(registry.names.size()))
        return "<unknown tag>";
    return registry.names[id].c_str();
}

// After clearing, ids already stored in tag maps no longer match their names; new names number
// again from 0.
void ClearTagRegistry()
{
    Tags().ids.clear();
    Tags().names.clear();
}

// ---- Program ----

Program::~Program()
{
    for (GpuProgram* program : m_SubPrograms)
        program->Release();
}

void Program::Release()
{
    // The call that drops the count to zero deletes the object, so no member may be touched after
    // Release.
    if (--m_RefCount == 0)
        delete this;
}

void Program::AddSubProgram(GpuProgram* program, uint32_t keywordMask)
{
    if (program == nullptr)
        return;
    // Set even for unsupported programs, so a program can record that it had sub-programs although
    // none are kept.
    m_HasSubPrograms = true;
    if (!program->IsSupported()) {
        m_HasUnsupported = true;
        // An unsupported sub-program is not stored, and its reference is dropped at once.
        program->Release();
        return;
    }
    m_SubPrograms.push_back(program);
    m_KeywordMasks.push_back(keywordMask);
    // A new candidate may score better, so the cached choice is discarded.
    m_CachedIndex = -1;
}

int Program::ChooseSubProgram(uint32_t active) const
{
    int best = -1;
    int bestScore = 0;
    for (size_t i = 0; i < m_KeywordMasks.size(); ++i) {
        const uint32_t mask = m_KeywordMasks[i];
        // Each active keyword in the mask adds 1, each mask keyword not active costs 16. With
        // active 0b0110, mask 0b0011 scores 1 - 16 = -15 and mask 0b0100 scores 1, so the latter
        // wins. Because the comparison is strict, ties keep the earliest sub-program. The result
        // is -1 only when there are no sub-programs.
        const int score = std::popcount(active & mask) - 16 * std::popcount(mask & ~active);
        if (best < 0 || score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

GpuProgram* Program::GetActiveSubProgram()
{
    const uint32_t active = GetKeywordQueries().GetActiveKeywords();
    // Chooses again only when the cache was cleared or the active keyword bits changed since the
    // last choice.
    if (m_CachedIndex < 0 || m_CachedKeywords != active) {
        m_CachedIndex = ChooseSubProgram(active);
        m_CachedKeywords = active;
    }
    return m_CachedIndex >= 0 ? m_SubPrograms[m_CachedIndex] : nullptr;
}

void Program::UpdateShadowKeywordUse()
{
    uint32_t shadowBits = 0;
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_CUBE", "SHADOWS_SCREEN"}) {
        const int keyword = GetKeywordQueries().FindKeyword(name);
        // Only keywords numbered 0 to 31 fit a mask bit; keywords that are not found are skipped.
        if (keyword >= 0 && keyword < 32)
            shadowBits |= 1u << keyword;
    }
    m_UsesShadowKeywords = std::any_of(
        m_KeywordMasks.begin(), m_KeywordMasks.end(), [shadowBits](uint32_t mask) { return (mask & shadowBits) != 0; });
}

void Program::GetChannels(ChannelAssignments& channels)
{
    // Refreshes the shadow-keyword flag each time, before merging every kept sub-program's channel
    // assignments.
    UpdateShadowKeywordUse();
    for (GpuProgram* program : m_SubPrograms) {
        if (const ChannelAssigns* own = program->GetChannelAssigns())
            channels.Merge(*own);
    }
}

// ---- ShaderState ----

ShaderState::ShaderState()
{
    // Fog end, fog density and the alpha of all five colours are set to 1 on top of their member
    // defaults.
    m_FogEnd.val = 1.0f;
    m_FogDensity.val = 1.0f;
    for (VectorValue* colour : {&m_Color, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission})
        colour->w.val = 1.0f;
}

ShaderState::~ShaderState()
{
    for (Program* program : m_Programs) {
        if (program != nullptr)
            program->Release();
    }
}

void ShaderState::SetProgram(int slot, Program* program, ChannelAssignments& channels)
{
    // Only slots 0 to 2 are accepted; a null program or an invalid slot leaves the state
    // unchanged.
    if (program == nullptr || slot < 0 || slot > 2)
        return;
    if (!program->IsUsable()) {
        // An unusable program is not stored, but it marks the whole state unsupported.
        m_HasUnsupportedProgram = true;
        return;
    }
    // AddRef comes before releasing the old occupant, so putting the same program into its own
    // slot again cannot delete it in between.
    program->AddRef();
    if (m_Programs[slot] != nullptr)
        m_Programs[slot]->Release();
    m_Programs[slot] = program;
    program->GetChannels(channels);
}

bool ShaderState::IsSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    if (m_BlendState == nullptr)
        return true;
    // Source- and destination-colour factors are available on both GL devices.
    const GfxBlendState& blend = m_BlendState->sourceState;
    if (HasSeparateAlphaBlend())
        return true;
    // Without separate alpha blending, the state is supported only when the alpha factors equal
    // the colour factors. For example, srcBlend SrcAlpha with srcBlendAlpha One fails here.
    return blend.srcBlendAlpha == blend.srcBlend && blend.dstBlendAlpha == blend.dstBlend;
}

bool ShaderState::UsesShadowKeywords() const
{
    return std::any_of(std::begin(m_Programs), std::end(m_Programs),
        [](const Program* program) { return program != nullptr && program->UsesShadowKeywords(); });
}

void ShaderState::Apply(const ShaderPropertySheet* sheet) const
{
    GfxDevice& device = GetGfxDevice();
    int fogMode = m_FogMode;
    // The global fog mode stands for whatever mode the current render view reports.
    if (fogMode == kPassFogGlobal)
        fogMode = GetRenderViewQueries().GetGlobalFogMode();
    if (fogMode != kPassFogOff) {
        GfxFogParams fog;
        fog.mode = fogMode;
        fog.color = ToColor(ResolveVectorValue(m_FogColor, sheet));
        fog.start = ResolveFloatValue(m_FogStart, sheet);
        fog.end = ResolveFloatValue(m_FogEnd, sheet);
        fog.density = ResolveFloatValue(m_FogDensity, sheet);
        device.EnableFog(fog);
    } else {
        device.DisableFog();
    }

    Program* vertexProgram = m_Programs[kVertexProgramSlot];
    Program* fragmentProgram = m_Programs[kFragmentProgramSlot];
    device.SetGpuPrograms(vertexProgram != nullptr ? vertexProgram->GetActiveSubProgram() : nullptr,
        fragmentProgram != nullptr ? fragmentProgram->GetActiveSubProgram() : nullptr, sheet);
    device.SetFixedFunctionLighting(m_Lighting, m_SeparateSpecular, m_ColorMaterial);
    // Material colours and shininess are sent only when lighting is on or a vertex program is set.
    if (m_Lighting || vertexProgram != nullptr) {
        device.SetMaterial(ToColor(ResolveVectorValue(m_Ambient, sheet)), ToColor(ResolveVectorValue(m_Diffuse, sheet)),
            ToColor(ResolveVectorValue(m_Specular, sheet)), ToColor(ResolveVectorValue(m_Emission, sheet)),
            ResolveFloatValue(m_Shininess, sheet));
    }
    device.SetColor(ToColor(ResolveVectorValue(m_Color, sheet)));
    device.SetBlendState(m_BlendState, ResolveFloatValue(m_AlphaRef, sheet));
    device.SetDepthState(m_DepthState);
    device.SetRasterState(m_RasterState);
}

// ---- Pass ----

Pass::Pass(PassType type)
    : m_PassType(type)
{
}

Pass::~Pass()
{
    // Combiners are deleted only while a device still exists to own them.
    if (m_Combiners != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

LightMode Pass::EvaluateLightMode()
{
    static const char* const kNames[kLightModeCount] = {"ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",
        "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};
    // Lighting alone gives Vertex, otherwise Always. A LIGHTMODE tag overrides this by its
    // position in kNames, so the order of kNames must follow the LightMode enum.
    LightMode mode = m_State.m_Lighting ? kLightModeVertex : kLightModeAlways;
    if (const auto tag = m_Tags.find(GetTagID("LIGHTMODE")); tag != m_Tags.end()) {
        const char* value = GetTagName(tag->second);
        const auto* match = std::find_if(std::begin(kNames), std::end(kNames),
            [value](const char* name) { return strcasecmp(name, value) == 0; });
        if (match != std::end(kNames)) {
            mode = static_cast<LightMode>(match - std::begin(kNames));
        } else {
            // An unknown LIGHTMODE value is logged and falls back to Always, even when lighting is
            // on.
            mode = kLightModeAlways;
            LogFormatted(kLogModeError, 0, kPassSource, __LINE__, "Invalid lightMode: %s", value);
        }
    }
    // The mode sits in bits 16 and up, and bit 0 records SOFTVEGETATION. FORWARDADD (index 5)
    // gives 0x50000, or 0x50001 with the option.
    m_LightModeAndOptions = static_cast<int32_t>(mode) << 16;
    if (const auto tag = m_Tags.find(GetTagID("REQUIREOPTIONS")); tag != m_Tags.end()) {
        std::string value = GetTagName(tag->second);
        // Upper-casing the value makes the substring test case-insensitive.
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
        if (value.find("SOFTVEGETATION") != std::string::npos)
            m_LightModeAndOptions |= 1;
    }
    return mode;
}

bool Pass::HasTagValue(int tag, int valueA, int valueB) const
{
    const auto it = m_Tags.find(tag);
    return it != m_Tags.end() && (it->second == valueA || it->second == valueB);
}

bool Pass::IsShadowPass() const
{
    // Compares ids; since the registry ignores case, any spelling of these tag values matches.
    return HasTagValue(GetTagID("LIGHTMODE"), GetTagID("SHADOWCASTER"), GetTagID("SHADOWCOLLECTOR"));
}

bool Pass::IsSupported(const ShaderPropertySheet* sheet)
{
    if (m_PassType == kPassGrab) {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // A grab pass needs render-to-texture and npotSupport of at least 1.
        return caps.hasRenderToTexture && caps.npotSupport >= 1;
    }
    if (m_PassType != kPassNormal)
        return false;
    // Fixed-function passes are available on both GL devices, so a pass needs
    // no programs.
    if (!m_State.IsSupported())
        return false;
    // Combiners are created once; a null result means unsupported and is tried again on the next
    // call.
    if (m_Combiners != nullptr)
        return true;
    m_Combiners = GetGfxDevice().CreateTextureCombiners(
        static_cast<int>(m_TextureStages.size()), m_TextureStages.data(), sheet);
    return m_Combiners != nullptr;
}

const ChannelAssignments* Pass::ApplyPass(const ShaderPropertySheet* sheet)
{
    switch (m_PassType) {
    case kPassNormal: {
        m_State.Apply(sheet);
        GfxDevice& device = GetGfxDevice();
        // Texture combiners are bound only when no GPU program is bound, i.e. for fixed-function
        // texturing.
        if (!device.IsGpuProgramBound())
            device.SetTextureCombiners(m_Combiners, sheet);
        // Normal passes return their channel assignments, while grab and other passes return null.
        return &m_Channels;
    }
    case kPassGrab:
        ApplyGrab();
        return nullptr;
    default:
        return nullptr;
    }
}

void Pass::ApplyGrab()
{
    GrabCamera camera;
    // Without a grab camera, nothing is grabbed or bound.
    if (!GetRenderViewQueries().GetCurrentGrabCamera(camera))
        return;
    int width = RoundToInt(camera.screenViewport.width);
    int height = RoundToInt(camera.screenViewport.height);
    // An active render texture's size replaces the viewport size.
    if (RenderTexture* active = RenderTexture::GetActive()) {
        width = active->GetWidth();
        height = active->GetHeight();
    }

    GrabTextures& grabs = Grabs();
    RenderTexture* texture = nullptr;
    bool grab = false;
    FastPropertyName name = m_GrabTextureName;
    // The unnamed grab releases and re-acquires the default texture and captures the screen on
    // every apply.
    if (!name.IsValid()) {
        // Looked up again: the registry may have been rebuilt since start-up.
        name = FastPropertyName::LookupOrRegister("_GrabTexture");
        GetRenderBufferManager().ReleaseTempBuffer(grabs.defaultTexture);
        grabs.defaultTexture = GetRenderBufferManager().GetTempBuffer(width, height, 2, 0, false, false);
        texture = grabs.defaultTexture;
        grab = true;
    } else {
        auto entry = std::find_if(grabs.named.begin(), grabs.named.end(),
            [name](const auto& named) { return named.first == name; });
        // A named grab reuses the texture already stored for that property, without capturing the
        // screen again.
        if (entry != grabs.named.end() && entry->second != nullptr) {
            texture = entry->second;
        } else {
            texture = GetRenderBufferManager().GetTempBuffer(width, height, 2, 0, false, false);
            // A fresh capture happens only when the property has no entry yet; the new texture is
            // then recorded under that name.
            grab = entry == grabs.named.end();
            if (grab)
                grabs.named.emplace_back(name, texture);
            else
                entry->second = texture;
        }
    }
    if (texture == nullptr)
        return;

    if (grab) {
        const Rectf& rect = camera.renderTargetRect;
        // The target rectangle's origin and size are rounded to whole pixels before the copy.
        texture->GrabScreenRect(static_cast<int>(std::floor(rect.x + 0.5f)), static_cast<int>(std::floor(rect.y + 0.5f)),
            RoundToInt(rect.width), RoundToInt(rect.height));
    }
    texture->SetFilterMode(kTexFilterBilinear);
    TexEnv* env = SetGlobalTexture(name, texture);

    // Projects clip space back onto the screen texture: x, y, z to 0..1.
    Matrix4x4f scaleBias = Matrix4x4f::identity;
    // Maps clip-space -1..1 to 0..1 on x, y and z, e.g. x = -1 gives 0.5 * -1 + 0.5 = 0. Elements
    // 12 to 14 hold the 0.5 translation.
    scaleBias[0] = 0.5f;
    // A y scale of +0.5 keeps the image upright, while -0.5 would flip it vertically.
    scaleBias[5] = kRenderTexturesKeepOrientation || GetGfxDevice().QueryFlag6() ? 0.5f : -0.5f;
    scaleBias[10] = 0.5f;
    scaleBias[12] = scaleBias[13] = scaleBias[14] = 0.5f;
    Matrix4x4f matrix;
    // With eye-linear texgen, this matrix turns eye positions into screen texture coordinates of
    // the grabbed image.
    MultiplyMatrices4x4(scaleBias, camera.projection, matrix);
    env->SetMatrix(matrix);
    env->SetTexGen(kTexGenEyeLinear);
}

void Pass::ComputeChannels(ChannelAssignments& output, const ShaderPropertySheet* sheet)
{
    const Program* vertexProgram = m_State.m_Programs[ShaderState::kVertexProgramSlot];
    const Program* fragmentProgram = m_State.m_Programs[ShaderState::kFragmentProgramSlot];
    // Bindings are built only while the pass has none. Vertex is always bound, normals for
    // lighting, colour for colour material, and coordinates for each texture stage.
    if (m_Channels.GetTargetMask() == 0) {
        m_Channels.Bind(kSourceVertex, kTargetVertex);
        if (m_State.m_Lighting)
            m_Channels.Bind(kSourceNormal, kTargetNormal);
        if (m_State.m_ColorMaterial != kColorMaterialDisabled)
            m_Channels.Bind(kSourceColor, kTargetColor);
        for (size_t i = 0; i < m_TextureStages.size(); ++i)
            BindStageCoords(m_Channels, m_TextureStages[i].texture, static_cast<int>(i), sheet);
        // With only a fragment program, each of its textures binds coordinates by its index, and
        // the index starts again at 0 for each sub-program.
        if (fragmentProgram != nullptr && vertexProgram == nullptr) {
            for (GpuProgram* const* sub = fragmentProgram->SubProgramsBegin(); sub != fragmentProgram->SubProgramsEnd();
                 ++sub) {
                const GpuProgramParams* params = (*sub)->GetParams();
                if (params == nullptr)
                    continue;
                int index = 0;
                for (const GpuProgramParams::TextureParam& texture : params->GetTextureParams())
                    BindStageCoords(m_Channels, texture.nameID, index++, sheet);
            }
        }
    } else if (vertexProgram != nullptr) {
        // Once bindings exist and a vertex program is set, the generic TexCoord target is dropped.
        m_Channels.Unbind(kTargetTexCoord);
    } else if (const int source = m_Channels.GetSourceForTarget(kTargetTexCoord); source >= 0) {
        // Without a vertex program, the generic TexCoord source is copied to each stage whose tex
        // env uses no texgen, and then the generic target is removed.
        for (size_t i = 0; i < m_TextureStages.size(); ++i) {
            const TexEnv* env = sheet != nullptr ? sheet->FindTexEnv(m_TextureStages[i].texture) : nullptr;
            if (env != nullptr && env->GetTexGen() == kTexGenNone)
                m_Channels.Bind(source, kTargetTexCoord0 + static_cast<int>(i));
        }
        m_Channels.Unbind(kTargetTexCoord);
    }
    // The pass's own bindings persist in m_Channels and are added to the caller's set.
    output.Merge(m_Channels);
}

// ---- Globals ----

TexEnv& GetPassTexEnv(const TextureStage& stage, const ShaderPropertySheet* sheet)
{
    // The texture property resolves for any dimension, and the stage's matrix property is attached
    // only when it is valid.
    TexEnv& env = ShaderPropertySheet::ResolveTexEnv(sheet, stage.texture, kTexDimAny);
    if (stage.matrix.IsValid())
        env.SetMatrixProperty(stage.matrix);
    return env;
}

void ReleaseGrabTextures()
{
    GrabTextures& grabs = Grabs();
    // Releases whatever temp buffers are managed, then forgets every cached pointer so the next
    // grab acquires afresh.
    ReleaseTempBufferIfManaged(grabs.defaultTexture);
    for (auto& [name, texture] : grabs.named)
        ReleaseTempBufferIfManaged(texture);
    grabs.defaultTexture = nullptr;
    grabs.named.clear();
}

void ResetGrabTextures()
{
    // Drops the cached pointers without releasing the textures.
    Grabs().defaultTexture = nullptr;
    Grabs().named.clear();
}

} // namespace Velto::ShaderText
