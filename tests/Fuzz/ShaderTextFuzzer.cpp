// libFuzzer target: treats arbitrary bytes as a ShaderText text and runs the
// whole parse entry over it, conversion included, on a recording ES 2.0
// device. Shaders named by UsePass or Fallback are all one small stand-in
// shader. Bad text must end in messages, never in a crash or a leak.
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "SerializedFileInspector.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

Velto::ShaderText::IntShader* g_StandIn = nullptr;

// Every name a fallback or UsePass gives finds the stand-in shader.
class StandInLookup final : public Velto::ShaderText::ParsedShaderLookup {
public:
    const char* GetName() const override { return "stand-in shader lookup"; }

    bool FindParsedShader(const std::string&, Velto::ShaderText::IntShader*& outShader, int32_t& outInstanceID) override
    {
        outShader = g_StandIn;
        outInstanceID = 0;
        return g_StandIn != nullptr;
    }
};

StandInLookup g_StandInLookup;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Velto;
    static const bool ready = [] {
        SetConsoleStreamOverride(std::fopen("/dev/null", "w"));
        InitializeObjectModelForTools();
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        ShaderText::InitializeGlobals();
        const char standIn[] = "Shader \"S\" { SubShader { Pass { Name \"P\" SetTexture [_A] { combine texture } } } }";
        ShaderText::ShaderErrors errors;
        std::unique_ptr<ShaderText::ParsedShader> parsed;
        g_StandIn = ShaderText::ParseShader(standIn, sizeof(standIn) - 1, parsed, errors).release();
        ShaderText::SetParsedShaderLookup(&g_StandInLookup);
        return true;
    }();
    (void)ready;
    ShaderText::ShaderErrors errors;
    std::unique_ptr<ShaderText::ParsedShader> parsed;
    std::unique_ptr<ShaderText::IntShader> shader =
        ShaderText::ParseShader(reinterpret_cast<const char*>(data), size, parsed, errors);
    if (shader != nullptr) {
        shader->EvaluateTags();
        std::unique_ptr<ShaderText::ShaderPropertySheet> sheet = shader->CreateProperties();
        (void)sheet;
    }
    return 0;
}
