#pragma once
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/channels.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velto {

class GpuProgram;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct TextureCombiners;

namespace ShaderText {

class TexEnv;

// Light modes of a pass, from its "LIGHTMODE" tag.
enum LightMode : int32_t {
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrepassBase = 6,
    kLightModePrepassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeCount = 10,
};

enum PassType : int32_t {
    kPassNormal = 0,
    kPassUse = 1,   // a parse-tree kind only; never runs
    kPassGrab = 2,
};

// Fog of a pass; Global follows the render settings.
enum PassFogMode : int32_t {
    kPassFogGlobal = -1,
    kPassFogOff = 0,
    kPassFogLinear = 1,
    kPassFogExp = 2,
    kPassFogExp2 = 3,
};

// One SetTexture block of a fixed-function pass. The combiner words are
// encoded by the shader text and interpreted by the device.
struct TextureStage {
    FastPropertyName texture;
    FastPropertyName matrix;   // -1: none
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    VectorValue constantColor;
    bool hasConstantColor = false;
};

// One Program block reduced to this device's sub-programs, one per shader
// keyword combination. Shared by reference count.
class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Takes over the reference; null is ignored, a missing or unsupported
    // program marks the whole program unusable (and is released).
    void AddSubProgram(GpuProgram* program, uint32_t keywordMask);
    bool IsUsable() const { return m_HasSubPrograms && !m_HasUnsupported; }
    int GetSubProgramCount() const { return static_cast<int>(m_SubPrograms.size()); }
    GpuProgram* const* SubProgramsBegin() const { return m_SubPrograms.data(); }
    GpuProgram* const* SubProgramsEnd() const { return m_SubPrograms.data() + m_SubPrograms.size(); }
    // The sub-program that best fits the active keyword set (cached per set);
    // null without sub-programs.
    GpuProgram* GetActiveSubProgram();
    // The index that best fits keyword set active: score = active keywords
    // it has - 16 x inactive keywords it needs; the earlier one wins a tie.
    int ChooseSubProgram(uint32_t active) const;
    void UpdateShadowKeywordUse();
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    // Merges every sub-program's channel assignment into channels.
    void GetChannels(ChannelAssignments& channels);

private:
    ~Program();

    std::vector<GpuProgram*> m_SubPrograms;
    std::vector<uint32_t> m_KeywordMasks;
    uint32_t m_CachedKeywords = 0;
    int32_t m_CachedIndex = -1;
    int32_t m_RefCount = 1;
    bool m_HasSubPrograms = false;
    bool m_HasUnsupported = false;
    bool m_UsesShadowKeywords = false;
};

// The render state of one pass. State objects belong to the device.
struct ShaderState {
    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // A usable program is stored (with a reference) and its channels merged;
    // an unusable one marks the state unsupported.
    void SetProgram(int slot, Program* program, ChannelAssignments& channels);
    bool IsSupported() const;
    bool UsesShadowKeywords() const;
    // Fog, programs, lighting, material, colour, blend, depth, raster, in
    // that order.
    void Apply(const ShaderPropertySheet* sheet) const;

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    FloatValue m_AlphaRef;
    FloatValue m_Shininess;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    VectorValue m_Color;
    VectorValue m_Diffuse;
    VectorValue m_Ambient;
    VectorValue m_Specular;
    VectorValue m_Emission;
    bool m_SeparateSpecular = false;
    FloatValue m_FogStart;
    FloatValue m_FogEnd;
    FloatValue m_FogDensity;
    VectorValue m_FogColor;
    int32_t m_FogMode = kPassFogOff;
    int32_t m_ColorMaterial = 0;
    static constexpr int kVertexProgramSlot = 1;
    static constexpr int kFragmentProgramSlot = 2;
    Program* m_Programs[3] = {};
    bool m_HasUnsupportedProgram = false;
};

// One drawing step of a subshader. Shared by reference count between
// subshaders, fallback copies and UsePass users; the last release frees it
// and its device combiners.
class Pass {
public:
    explicit Pass(PassType type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Reads the "LIGHTMODE" and "REQUIREOPTIONS" tags into
    // m_LightModeAndOptions and returns the light mode.
    LightMode EvaluateLightMode();
    LightMode GetLightMode() const { return static_cast<LightMode>(m_LightModeAndOptions >> 16); }
    bool HasTagValue(int tag, int valueA, int valueB) const;
    bool IsShadowPass() const;
    // Whether the device can run it; creates the combiners on first call.
    bool IsSupported(const ShaderPropertySheet* sheet);
    // Applies the pass; the channels a mesh must supply for a normal pass,
    // null for a grab pass or a pass of type UsePass.
    const ChannelAssignments* ApplyPass(const ShaderPropertySheet* sheet);
    void ComputeChannels(ChannelAssignments& output, const ShaderPropertySheet* sheet);

    ShaderState m_State;
    ChannelAssignments m_Channels;
    std::string m_PassName;
    PassType m_PassType;
    std::vector<TextureStage> m_TextureStages;
    TextureCombiners* m_Combiners = nullptr;
    int32_t m_LightModeAndOptions = 0;
    std::map<int, int> m_Tags;
    FastPropertyName m_GrabTextureName;

private:
    ~Pass();
    void ApplyGrab();

    int32_t m_RefCount = 1;
};

// A stage's environment in the sheet; with a matrix property the property is
// written into it.
TexEnv& GetPassTexEnv(const TextureStage& stage, const ShaderPropertySheet* sheet);

// ---- Tag registry: case-insensitive, shared by tag names and values ----
int GetTagID(const std::string& name);
// "<unknown tag>" for an ID never handed out.
const char* GetTagName(int id);
void ClearTagRegistry();

// ---- Grab textures ----
// Returns every grab texture of the camera to the render-buffer pool.
void ReleaseGrabTextures();
// Forgets them without releasing (teardown).
void ResetGrabTextures();

} // namespace ShaderText
} // namespace Velto
