#pragma once
#include "External/shadertext/Library/channels.h"
#include "Runtime/Utilities/WarningOnce.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velto::ShaderText {

class Pass;
class ShaderPropertySheet;

// One alternative of a runtime shader: an ordered list of shared passes.
// Drawing code uses the first m_PassCount passes only.
class SubShader {
public:
    SubShader() = default;
    // A fallback copy: passes (with a reference each), pass count, tags,
    // channels and LOD; light-mode mask and flags cleared.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    // Takes over one reference of the pass.
    void AddPass(Pass* pass);
    void AddPassAtFront(Pass* pass);
    // Appends (with a reference) every pass named exactly name to target.
    void CollectPassesByName(const std::string& name, SubShader& target) const;
    void ComputeLightModeMask();
    // Drops what the device cannot run; false when the whole subshader must go.
    bool RemoveUnsupportedPasses(const ShaderPropertySheet* sheet);
    void ComputeChannels(ChannelAssignments& output, const ShaderPropertySheet* sheet);

    std::vector<Pass*> m_Passes;
    int32_t m_PassCount = 0;
    std::map<int, int> m_Tags;
    ChannelAssignments m_Channels;
    int32_t m_LOD = 0;
    // Bit 1 Vertex, 2 VertexLM, 4 Forward, 8 Prepass; 5 for Always-only.
    int32_t m_LightModeMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardAddUsesShadows = false;
    bool m_OnlyShadowPasses = false;
};

// A shader text converted for drawing: subshader alternatives, the
// Properties defaults, render queue, fallback and dependencies. Owned by the
// shader asset. Main thread.
class IntShader {
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    void ResolveFallback(const std::string& shaderName);
    // Looks up the dependencies, drops unsupported subshaders (last to first)
    // and computes the channels of the rest.
    void ResolveDependencies(const std::string& shaderName);
    // Light-mode masks, subshader per render-path group, queue, projector.
    void EvaluateTags();
    // The tag's value ID from the first subshader (firstOnly) or the first
    // that has it; -1 when none.
    int GetTag(int tag, bool firstOnly) const;
    // A new sheet holding the Properties defaults.
    std::unique_ptr<ShaderPropertySheet> CreateProperties() const;

    std::vector<std::unique_ptr<SubShader>> m_SubShaders;
    // Group 0 Vertex, 1 VertexLM, 2 Forward, 3 Prepass; -1 none.
    int32_t m_PathSubShader[4] = {-1, -1, -1, -1};
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;   // -1: the global maximum
    bool m_IgnoreProjector = false;
    std::unique_ptr<ShaderPropertySheet> m_Properties;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    // Instance IDs of the fallback and every dependency shader found.
    std::vector<int32_t> m_DependencyShaders;
};

// "Background", "Geometry", "AlphaTest", "Transparent", "Overlay" (any case),
// alone or followed by a number read as strtol reads it and added with
// saturation to the int32 range. False when nothing matches.
bool ParseRenderQueue(const char* value, int32_t& outQueue);

// Where fallbacks, UsePass and dependencies find the shaders they name: the
// loaded shaders of the script mapper. Player start-up installs its answers
// (InstallEngineInterfaces); until then NullParsedShaderLookup finds none. Main
// thread only.
class ParsedShaderLookup {
public:
    virtual ~ParsedShaderLookup() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The loaded shader of that name (parsed first when needed) as its
    // runtime shader and instance ID; false when there is none.
    virtual bool FindParsedShader(const std::string& name, IntShader*& outShader, int32_t& outInstanceID) = 0;
};

// Never null: the installed implementation or NullParsedShaderLookup.
ParsedShaderLookup& GetParsedShaderLookup();
// Installs the implementation (not owned; it outlives every parse); null
// brings back the null implementation.
void SetParsedShaderLookup(ParsedShaderLookup* lookup);
// True while NullParsedShaderLookup answers.
bool IsNullParsedShaderLookupInstalled();

// The answer without loaded shaders: none found. Logs once, on its first
// question, that no parsed shader lookup is installed.
class NullParsedShaderLookup final : public ParsedShaderLookup {
public:
    const char* GetName() const override { return "null parsed shader lookup"; }

    bool FindParsedShader(const std::string& name, IntShader*& outShader, int32_t& outInstanceID) override;

private:
    WarningOnce m_Warning;
};

// Asks the installed lookup with the answers cleared first: false (null, 0)
// when it finds none.
bool LookupParsedShader(const std::string& name, IntShader*& outShader, int32_t& outInstanceID);

} // namespace Velto::ShaderText
