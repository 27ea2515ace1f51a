/*
 * Turns a ShaderText source into a runtime IntShader in two stages. ParseText drives the scanner
 * and parser through module-wide settings (renderer kind, shader name, error sink, parse target),
 * which it sets before the scan and clears after it. ParseShader rejects texts with errors, or any
 * text when there is no graphics device, and hands the parse tree to BuildIntShader.
 * BuildIntShader fills the Properties sheet and builds each subshader. BuildSubShader makes passes
 * with BuildPass, BuildGrabPass, or by copying named passes from another shader for UsePass, and
 * BuildPass gets device state from BuildShaderState and programs from BuildProgram.
 */
#include "External/shadertext/Library/shaderparser.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/lexer.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstdio>

namespace Velto::ShaderText {

namespace {

int CurrentRendererKind()
{
    // Without a device the parse is done for the kGfxRendererOpenGLES20 kind.
    return IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererOpenGLES20;
}

} // namespace

std::unique_ptr<ParsedShader> ParseText(const char* text, size_t length, int rendererKind, ShaderErrors& errors)
{
    // The scanner and parser read these module-wide settings. The pointers are reset to null after
    // the scan, so no later scan writes into this call's errors or tree.
    SetParseRendererKind(rendererKind);
    CurrentShaderName.clear();
    SetScanErrors(&errors);
    auto parsed = std::make_unique<ParsedShader>();
    SetParseTarget(parsed.get());
    BeginScan(text, length);
    // On a non-zero result the partly built tree is discarded, and only the messages in errors
    // remain.
    const int result = ParseTokens();
    EndScan();
    SetParseTarget(nullptr);
    SetScanErrors(nullptr);
    if (result != 0)
        return nullptr;
    return parsed;
}

std::unique_ptr<IntShader> ParseShader(const char* text, size_t length, std::unique_ptr<ParsedShader>& outParsed,
    ShaderErrors& errors)
{
    // Entries flagged keep survive a re-parse; every other message left behind comes from this
    // parse.
    errors.ClearTransient();
    outParsed = ParseText(text, length, CurrentRendererKind(), errors);
    // HasErrors ignores warnings, so a text that has only warnings still goes on to be built.
    if (outParsed == nullptr || errors.HasErrors())
        return nullptr;
    // Without a graphics device nothing can run (tools, early start-up).
    if (!IsGfxDeviceCreated())
        return nullptr;
    // Messages from the build go into the same errors object but are not checked again. These are
    // a self fallback, GPU program messages and a UsePass that has no shader/pass split. Only an
    // empty subshader list makes the result null.
    std::unique_ptr<IntShader> shader = BuildIntShader(*outParsed, errors);
    // Every subshader can be gone, because BuildSubShader returns null when a UsePass adds
    // nothing. The warning is skipped when the text turned fallback off.
    if (shader->m_SubShaders.empty()) {
        if (!outParsed->fallbackOff)
            errors.AddMessage("No subshaders can run on this graphics card", -1, true);
        return nullptr;
    }
    return shader;
}

std::unique_ptr<IntShader> BuildIntShader(const ParsedShader& parsed, ShaderErrors& errors)
{
    auto shader = std::make_unique<IntShader>();
    if (parsed.fallbackName.empty() || parsed.fallbackName != parsed.name) {
        shader->m_FallbackName = parsed.fallbackName;
    } else {
        errors.AddMessage("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    }
    shader->m_Dependencies = parsed.dependencies;

    // The Properties block becomes the shader's default sheet. Colours and vectors keep all four
    // values, floats and ranges keep value[0] only, and every other property type becomes a new
    // texture environment.
    auto sheet = std::make_unique<ShaderPropertySheet>();
    for (const ParserProperty& property : parsed.properties) {
        const FastPropertyName id = FastPropertyName::LookupOrRegister(property.name.c_str());
        switch (property.type) {
        case kPropertyColor:
        case kPropertyVector:
            sheet->SetVector(id, property.value[0], property.value[1], property.value[2], property.value[3]);
            break;
        case kPropertyFloat:
        case kPropertyRange:
            sheet->SetFloat(id, property.value[0]);
            break;
        default: {
            TexEnvDescription description;
            description.matrixName = property.texEnv.matrixName;
            description.defaultTextureName = property.texEnv.defaultTextureName;
            description.dimension = property.texEnv.dimension;
            description.texGen = property.texEnv.texGen;
            sheet->AddTexEnv(id, description);
            break;
        }
        }
    }
    shader->m_Properties = std::move(sheet);

    // Subshaders keep their text order, and a null result is left out of the list.
    for (const auto& subShader : parsed.subShaders) {
        std::unique_ptr<SubShader> built = BuildSubShader(*subShader, shader->m_DependencyShaders, errors);
        if (built != nullptr)
            shader->m_SubShaders.push_back(std::move(built));
    }
    // Runs only after every subshader has added its UsePass shader ids to m_DependencyShaders.
    shader->ResolveFallback(parsed.name);
    shader->ResolveDependencies(parsed.name);
    return shader;
}

std::unique_ptr<SubShader> BuildSubShader(const ParserSubShader& parsed, std::vector<int>& dependencyShaders,
    ShaderErrors& errors)
{
    auto subShader = std::make_unique<SubShader>();
    for (const auto& basePass : parsed.passes) {
        switch (basePass->type) {
        case kPassNormal:
            subShader->AddPass(BuildPass(static_cast<const ParserPass&>(*basePass), errors));
            break;
        case kPassGrab:
            subShader->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*basePass)));
            break;
        default: {
            // "Shader/Name/PASS": the shader name may hold slashes itself.
            const std::string& name = static_cast<const ParserUsePass&>(*basePass).name;
            // The last slash splits the name: "A/B/PASS" gives shader "A/B" and pass "PASS". A
            // name with no slash, or with only a leading one as in "/PASS", is reported as an
            // error.
            const size_t slash = name.rfind('/');
            // Pass count before the copy, compared below to learn whether this UsePass added
            // anything.
            const int before = subShader->m_PassCount;
            if (slash == std::string::npos || slash == 0) {
                errors.AddMessage("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
            } else {
                const std::string shaderName = name.substr(0, slash);
                const std::string passName = name.substr(slash + 1);
                IntShader* found = nullptr;
                int32_t instanceID = 0;
                // A shader that is not found adds nothing and gives no message, so this subshader
                // is dropped.
                if (LookupParsedShader(shaderName, found, instanceID) && found != nullptr) {
                    // An instance id of 0 is not recorded as a dependency.
                    if (instanceID != 0)
                        dependencyShaders.push_back(instanceID);
                    // Passes are copied only from the first subshader of the named shader.
                    if (!found->m_SubShaders.empty())
                        found->m_SubShaders.front()->CollectPassesByName(passName, *subShader);
                }
            }
            // One UsePass that matched no pass makes the whole subshader null, even when passes
            // were built before it.
            if (subShader->m_PassCount == before)
                return nullptr;
            break;
        }
        }
    }
    subShader->m_Tags = parsed.tags;
    subShader->m_LOD = parsed.lod;
    return subShader;
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* const pass = new Pass(kPassNormal);
    BuildShaderState(pass->m_State, parsed.state);
    // The channels are copied and recomputed before the programs are set, because SetProgram
    // receives pass->m_Channels.
    pass->m_Channels = parsed.state.m_Channels;
    pass->m_Channels.RecomputeDirectlyMappable();
    pass->m_Tags = parsed.state.m_Tags;
    pass->m_PassName = parsed.state.m_Name;
    // There are three program slots, and an absent slot is skipped.
    for (int slot = 0; slot < 3; ++slot) {
        if (parsed.programs[slot] == nullptr)
            continue;
        Program* const program = BuildProgram(*parsed.programs[slot], errors);
        pass->m_State.SetProgram(slot, program, pass->m_Channels);
        // Releases this function's own reference once SetProgram has the program.
        program->Release();
    }
    pass->m_TextureStages = parsed.textureStages;
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* const pass = new Pass(kPassGrab);
    pass->m_PassName = parsed.name;
    pass->m_Tags = parsed.tags;
    // Without a texture name, m_GrabTextureName keeps its default value.
    if (!parsed.textureName.empty())
        pass->m_GrabTextureName = FastPropertyName::LookupOrRegister(parsed.textureName.c_str());
    return pass;
}

void BuildShaderState(ShaderState& state, const ParserState& parsed)
{
    state.m_AlphaRef = parsed.m_AlphaRef;
    state.m_Shininess = parsed.m_Shininess;
    state.m_Lighting = parsed.m_Lighting;
    state.m_Color = parsed.m_Color;
    state.m_Diffuse = parsed.m_Diffuse;
    state.m_Ambient = parsed.m_Ambient;
    state.m_Specular = parsed.m_Specular;
    state.m_Emission = parsed.m_Emission;
    state.m_SeparateSpecular = parsed.m_SeparateSpecular;
    state.m_FogStart = parsed.m_FogStart;
    state.m_FogEnd = parsed.m_FogEnd;
    state.m_FogDensity = parsed.m_FogDensity;
    state.m_FogColor = parsed.m_FogColor;
    state.m_FogMode = parsed.m_FogMode;
    state.m_ColorMaterial = parsed.m_ColorMaterial;
    state.m_AlphaToMask = parsed.m_AlphaToMask;
    // Without a device only the fixed-function values are copied, and the blend, depth and raster
    // state objects are not created.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    GfxBlendState blend;
    blend.srcBlend = parsed.m_SrcBlend;
    blend.dstBlend = parsed.m_DstBlend;
    blend.srcBlendAlpha = parsed.m_SrcBlendAlpha;
    blend.dstBlendAlpha = parsed.m_DstBlendAlpha;
    blend.renderTargetWriteMask = parsed.m_ColorMask;
    blend.alphaTest = parsed.m_AlphaTest;
    blend.alphaToMask = parsed.m_AlphaToMask ? 1 : 0;
    state.m_BlendState = device.CreateBlendState(blend);
    GfxDepthState depth;
    depth.depthWrite = parsed.m_ZWrite ? 1 : 0;
    depth.depthFunc = parsed.m_ZTest;
    state.m_DepthState = device.CreateDepthState(depth);
    GfxRasterState raster;
    raster.cullMode = parsed.m_Cull;
    // Offset units become an integer depth bias, while the offset factor stays a float
    // slope-scaled bias.
    raster.depthBias = NumberToInt32(parsed.m_OffsetUnits);
    raster.slopeScaledDepthBias = parsed.m_OffsetFactor;
    state.m_RasterState = device.CreateRasterState(raster);
}

Program* BuildProgram(const ParserProgram& parsed, ShaderErrors& errors)
{
    Program* const program = new Program();
    for (const auto& subProgram : parsed.subPrograms) {
        // Sub-programs the current device cannot use are skipped, so a Program can end up with no
        // sub-programs.
        if (!CheckGpuProgramUsable(subProgram->programText.c_str()))
            continue;
        std::vector<std::string> messages;
        GpuProgram* const gpuProgram = CreateGpuProgram(subProgram->programText, messages);
        // Every compiler message is added as an error (not a warning) with no line.
        for (const std::string& message : messages)
            errors.AddMessage(message, -1, false);
        // Added with its keyword mask even when messages were reported.
        program->AddSubProgram(gpuProgram, subProgram->keywordMask);
    }
    return program;
}

} // namespace Velto::ShaderText
