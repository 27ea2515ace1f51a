// Colour correction by curves and the first family's single-pass effects
// (multi-mode, depth-and-normals edges, aspect strength) in the script host
// on the recording device: their ramps baked from the curves, the shaders,
// passes and values of their blits through the blit trace, the texture
// settings they leave behind and their device checks at Start.
#include "EffectTraceTestSupport.h"
#include "Support/TestPaths.h"

#include "Support/CameraEnvironmentTestSupport.h"

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ConsoleCapture;
using Testing::CountPass;
using Testing::EffectShader;
using Testing::ParseTrace;
using Testing::TracedBlit;

// The traced effects with calls into their probes and frames from a picture
// the test holds.
class SinglePassTraceTest : public Testing::EffectTraceTest {
protected:
    // A method of the effect (or a base) with the given arguments; null and a
    // failure when it is missing or threw.
    static MonoObject* Invoke(MonoBehaviour& effect, const char* name, std::initializer_list<void*> arguments = {})
    {
        MonoMethod* method = nullptr;
        for (MonoClass* klass = mono_object_get_class(effect.GetInstance()); klass != nullptr && method == nullptr;
             klass = mono_class_get_parent(klass))
            method = mono_class_get_method_from_name(klass, name, static_cast<int>(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        std::vector<void*> values(arguments);
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeManagedMethod(method, effect.GetInstance(), values.data(), &exception);
        EXPECT_EQ(exception, nullptr) << name << " threw";
        return result;
    }

    // One traced frame of the effect from source into the screen; false
    // when it threw. Every borrowed texture must be back.
    static bool RenderFrameFrom(MonoBehaviour& effect, RenderTexture& source)
    {
        const size_t taken = GetRenderBufferManager().GetTakenCount();
        void* arguments[] = {GetManagedTwin(&source), nullptr};
        SetBlitTraceEnabled(true);
        const bool ran = Call(effect, "OnRenderImage", arguments);
        SetBlitTraceEnabled(false);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "borrowed textures left out";
        return ran;
    }
};

const std::initializer_list<std::pair<const char*, const char*>> kCurvesShaders = {
    {"simpleShader", "CurvesRamp.shader"},
    {"depthShader", "CurvesRampDepth.shader"},
    {"selectiveShader", "ColourReplace.shader"}};
const std::initializer_list<std::pair<const char*, const char*>> kMultiModeShaders = {
    {"mode0Shader", "MultiModeTint.shader"},      {"mode1Shader", "MultiModeSharpen.shader"},
    {"mode2Shader", "MultiModeInvert.shader"},    {"mode3Shader", "MultiModeLines.shader"},
    {"mode4Shader", "MultiModePosterize.shader"}, {"mode5Shader", "MultiModeRelief.shader"}};
const std::initializer_list<std::pair<const char*, const char*>> kEdgeShaders = {{"edgeShader", "NormalsEdge.shader"}};
const std::initializer_list<std::pair<const char*, const char*>> kWarpShaders = {{"warpShader", "BarrelWarp.shader"}};

const char kCurvesName[] = "Velto/ImageEffects/CurvesRamp";
const char kCurvesDepthName[] = "Velto/ImageEffects/CurvesRampDepth";
const char kReplaceName[] = "Velto/ImageEffects/ColourReplace";

MonoObject* ManagedText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

// Every value a traced blit shows is a property its shader declares (a name
// the shader does not know would be set silently and do nothing).
void ExpectDeclared(const std::vector<TracedBlit>& blits,
                    std::initializer_list<std::pair<const char*, const char*>> shaders)
{
    std::string texts;
    for (const auto& [field, file] : shaders)
        texts += EffectShader(file);
    const std::regex value(" ([A-Za-z_][A-Za-z0-9_]*)=");
    for (const TracedBlit& blit : blits) {
        if (blit.shader.rfind("Velto/ImageEffects/", 0) != 0)
            continue;
        for (auto it = std::sregex_iterator(blit.values.begin(), blit.values.end(), value);
             it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            EXPECT_NE(texts.find("\t" + name + " ("), std::string::npos) << blit.shader << " sets " << name;
        }
    }
}

// ---- Colour correction by curves ----

class CurvesColourCorrection : public SinglePassTraceTest {
protected:
    int RampValue(MonoBehaviour& effect, const char* ramp, int x, int row)
    {
        int32_t column = x;
        int32_t line = row;
        MonoObject* result = Invoke(effect, "RampValue", {ManagedText(ramp), &column, &line});
        return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -1;
    }

    std::string EveryRampMismatch(MonoBehaviour& effect, bool depthAndFar)
    {
        mono_bool all = depthAndFar;
        return Testing::ResultText(Invoke(effect, "EveryRampMismatch", {&all}));
    }
};

TEST_F(CurvesColourCorrection, CurvesBeyondTheRangeBakeItsEnds)
{
    MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
    Invoke(effect, "UseClampedCurves");
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
    for (int x : {0, 1, 128, 254, 255}) {
        EXPECT_EQ(RampValue(effect, "rgbRamp", x, 0), 255) << "1.3 bakes as 1, column " << x;
        EXPECT_EQ(RampValue(effect, "rgbRamp", x, 1), 0) << "-0.2 bakes as 0, column " << x;
    }
    EXPECT_EQ(EveryRampMismatch(effect, false), "");
}

// Every column 0..255 of each ramp, both ends included, holds its curve at
// x / 255: with the main curves only, and with all seven.
TEST_F(CurvesColourCorrection, EveryColumnHoldsItsCurve)
{
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all curves" : "main curves");
        MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
        Invoke(effect, all ? "UseAllCurves" : "UseMainCurves");
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
        EXPECT_EQ(EveryRampMismatch(effect, all), "");
        EXPECT_EQ(RampValue(effect, "rgbRamp", 255, 0), 0) << "red 1 - t at the white end";
        EXPECT_EQ(RampValue(effect, "rgbRamp", 0, 0), 255);
    }
}

// With only the main curves (no depth or far curves) the effect runs every
// frame: the ramps are baked once, the flag clears and the picture arrives.
TEST_F(CurvesColourCorrection, WithOnlyTheMainCurvesTheEffectRuns)
{
    MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
    Invoke(effect, "UseMainCurves");
    for (int frame = 0; frame < 2; ++frame) {
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
        EXPECT_FALSE(capture.Contains("Exception")) << capture.Text();
        EXPECT_FALSE(Get<bool>(effect, "rampsDirty"));
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        ASSERT_EQ(blits.size(), 1u) << capture.Text();
        EXPECT_EQ(blits[0].shader, kCurvesName);
        EXPECT_EQ(blits[0].destination, "screen");
        EXPECT_NE(blits[0].values.find("_RgbRampTex=256x4"), std::string::npos) << blits[0].values;
    }
}

// The ramps follow a changed curve only after rampsDirty is set again.
TEST_F(CurvesColourCorrection, TheRampsAreRebuiltOnlyWhenDirty)
{
    MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
    Invoke(effect, "UseMainCurves");
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
    EXPECT_EQ(RampValue(effect, "rgbRamp", 0, 0), 255);
    float quarter = 0.25f;
    Invoke(effect, "SetRedConstant", {&quarter});
    ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
    EXPECT_EQ(RampValue(effect, "rgbRamp", 0, 0), 255) << "not rebuilt while clean";
    Set(effect, "rampsDirty", true);
    ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
    EXPECT_NEAR(RampValue(effect, "rgbRamp", 0, 0), 64, 1) << "rebuilt after rampsDirty";
    EXPECT_FALSE(Get<bool>(effect, "rampsDirty"));
    // RebuildRamps bakes at once.
    Invoke(effect, "UseMainCurves");
    Invoke(effect, "RebuildRamps");
    EXPECT_EQ(RampValue(effect, "rgbRamp", 0, 0), 255);
}

// RebuildRamps before the first frame makes the ramps and bakes them.
TEST_F(CurvesColourCorrection, RebuildRampsWorksBeforeTheFirstFrame)
{
    MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
    Invoke(effect, "UseAllCurves");
    Invoke(effect, "RebuildRamps");
    EXPECT_EQ(EveryRampMismatch(effect, true), "");
}

// Both options off: one blit through the simple material. The depth variant
// asks the camera for its depth texture; the selective stage goes through a
// borrowed texture into the destination.
TEST_F(CurvesColourCorrection, TheOptionsChooseTheBlits)
{
    struct Case {
        bool depthDependent;
        bool replaceColour;
        std::vector<std::pair<const char*, std::string>> blits;   // shader, destination
    };
    const Case cases[] = {
        {false, false, {{kCurvesName, "screen"}}},
        {true, false, {{kCurvesDepthName, "screen"}}},
        {false, true, {{kCurvesName, "64x32"}, {kReplaceName, "screen"}}},
        {true, true, {{kCurvesDepthName, "64x32"}, {kReplaceName, "screen"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depthDependent) + std::to_string(c.replaceColour));
        MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
        Invoke(effect, "UseAllCurves");
        Set(effect, "depthDependent", c.depthDependent);
        Set(effect, "replaceColour", c.replaceColour);
        Set(effect, "colourToReplace", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        Set(effect, "replacementColour", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        ASSERT_EQ(blits.size(), c.blits.size()) << capture.Text();
        for (size_t i = 0; i < blits.size(); ++i) {
            EXPECT_EQ(blits[i].shader, c.blits[i].first);
            EXPECT_EQ(blits[i].destination, c.blits[i].second);
        }
        if (c.depthDependent) {
            EXPECT_NE(blits[0].values.find("_DepthRampTex=256x1"), std::string::npos) << blits[0].values;
            EXPECT_NE(blits[0].values.find("_FarRgbRampTex=256x4"), std::string::npos) << blits[0].values;
        }
        if (c.replaceColour) {
            EXPECT_NE(blits[1].values.find("_FromColor=(1, 0, 0, 1)"), std::string::npos) << blits[1].values;
            EXPECT_NE(blits[1].values.find("_ToColor=(0, 0, 1, 1)"), std::string::npos) << blits[1].values;
        }
        const Camera& camera = *effect.GetGameObject().QueryComponent<Camera>();
        EXPECT_EQ(camera.GetDepthTextureMode(), c.depthDependent ? 1 : 0);
        ExpectDeclared(blits, kCurvesShaders);
    }
}

// ---- Single-pass effects ----

using FirstFamilySinglePass = SinglePassTraceTest;

const char kMultiModePrefix[] = "Velto/ImageEffects/MultiMode";

// Each mode's material and pass (-1: every pass), and mode 5's borrowed
// texture between its two blits.
TEST_F(FirstFamilySinglePass, EachModeBlitsThroughItsMaterialAndPass)
{
    struct Case {
        int mode;
        bool mode3SecondPass;
        bool mode5AltPass;
        std::vector<std::pair<std::string, int>> blits;   // shader name after the prefix, pass
    };
    const Case cases[] = {
        {-2, false, false, {{"Tint", -1}}},
        {0, false, false, {{"Tint", -1}}},
        {1, false, false, {{"Sharpen", -1}}},
        {2, false, false, {{"Invert", -1}}},
        {3, false, false, {{"Lines", 0}}},
        {3, true, false, {{"Lines", 1}}},
        {4, false, false, {{"Posterize", -1}}},
        {5, false, false, {{"Relief", 0}, {"Relief", 1}}},
        {5, false, true, {{"Relief", 0}, {"Relief", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.mode3SecondPass || c.mode5AltPass ? " alternative" : ""));
        MonoBehaviour& effect = NewEffect("MultiModeProbe", kMultiModeShaders);
        Set(effect, "mode", c.mode);
        Set(effect, "mode3SecondPass", c.mode3SecondPass);
        Set(effect, "mode5AltPass", c.mode5AltPass);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 48, 32, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        ASSERT_EQ(blits.size(), c.blits.size()) << capture.Text();
        for (size_t i = 0; i < blits.size(); ++i) {
            EXPECT_EQ(blits[i].shader, kMultiModePrefix + c.blits[i].first);
            EXPECT_EQ(blits[i].pass, c.blits[i].second);
        }
        EXPECT_EQ(blits.back().destination, "screen");
        if (c.mode == 5) {
            EXPECT_EQ(blits[0].destination, "48x32");
        }
        if (c.mode == 3) {
            EXPECT_NE(blits[0].values.find("_LineCount=18 _LineStrength=0.2"), std::string::npos) << blits[0].values;
        }
        ExpectDeclared(blits, kMultiModeShaders);
    }
}

// The plain copy's built-in shader for the blits without a material, while
// the object lives.
Shader* g_CopyShader = nullptr;

class ScopedCopyShader {
public:
    explicit ScopedCopyShader(Shader& shader)
    {
        g_CopyShader = &shader;
        m_Environment.findBuiltinShader = [](const char* file) -> Shader* {
            return std::string(file) == "Internal-BlitCopy.shader" ? g_CopyShader : nullptr;
        };
    }
    ~ScopedCopyShader() { g_CopyShader = nullptr; }
    ScopedCopyShader(const ScopedCopyShader&) = delete;
    ScopedCopyShader& operator=(const ScopedCopyShader&) = delete;

private:
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
};

// Above 5 the picture is copied as it is, through no material of the effect.
TEST_F(FirstFamilySinglePass, Mode7CopiesWithNoMaterial)
{
    std::string copyText;
    ASSERT_TRUE(ReadFileToString(copyText, VELTO_BUILTIN_SHADER_DIR + "/Internal-BlitCopy.shader"));
    ScopedCopyShader copy(NewShader(copyText));
    MonoBehaviour& effect = NewEffect("MultiModeProbe", kMultiModeShaders);
    Set(effect, "mode", 7);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 48, 32, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    ASSERT_EQ(blits.size(), 1u) << capture.Text();
    EXPECT_EQ(blits[0].shader.find("Velto/ImageEffects/"), std::string::npos) << blits[0].shader;
    EXPECT_EQ(blits[0].source, "48x32");
    EXPECT_EQ(blits[0].destination, "screen");
}

// Modes 1, 3 and 5 leave the source's anisotropic level at 0 whatever it
// was; the others leave it alone.
TEST_F(FirstFamilySinglePass, TheSourcesAnisotropyAfterEachMode)
{
    struct Case {
        int mode;
        int anisoAfter;
    };
    const Case cases[] = {{0, 3}, {1, 0}, {2, 3}, {3, 0}, {4, 3}, {5, 0}, {7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MonoBehaviour& effect = NewEffect("MultiModeProbe", kMultiModeShaders);
        Set(effect, "mode", c.mode);
        RenderTexture* source = GetRenderBufferManager().GetTempBuffer(48, 32, 0, 7, false, false);
        source->GetSettings().m_Aniso = 3;
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrameFrom(effect, *source)) << capture.Text();
        EXPECT_EQ(source->GetAnisoLevel(), c.anisoAfter);
        GetRenderBufferManager().ReleaseTempBuffer(source);
    }
}

// The edge shader gets (depth, normal, 1, normal), the sample distance and
// the background colour; mode 0 draws through pass 0, any other mode pass 1;
// the source is left in point filtering.
TEST_F(FirstFamilySinglePass, NormalsEdgeValuesPassAndPointFiltering)
{
    for (int mode : {0, 1, -3}) {
        SCOPED_TRACE(mode);
        MonoBehaviour& effect = NewEffect("NormalsEdgeProbe", kEdgeShaders);
        Set(effect, "mode", mode);
        Set(effect, "depthWeight", 2.0f);
        Set(effect, "normalWeight", 0.5f);
        Set(effect, "sampleSpan", 1.5f);
        Set(effect, "backgroundColor", ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        RenderTexture* source = GetRenderBufferManager().GetTempBuffer(48, 32, 0, 7, false, false);
        source->GetSettings().m_FilterMode = 1;
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrameFrom(effect, *source)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        ASSERT_EQ(blits.size(), 1u) << capture.Text();
        EXPECT_EQ(blits[0].shader, "Velto/ImageEffects/NormalsEdge");
        EXPECT_EQ(blits[0].pass, mode == 0 ? 0 : 1);
        EXPECT_NE(blits[0].values.find("_EdgeBackground=(0.25, 0.5, 0.75, 1)"), std::string::npos) << blits[0].values;
        EXPECT_NE(blits[0].values.find("_EdgeSensitivity=(2, 0.5, 1, 0.5)"), std::string::npos) << blits[0].values;
        EXPECT_NE(blits[0].values.find("_SampleDistance=1.5"), std::string::npos) << blits[0].values;
        EXPECT_EQ(source->GetFilterMode(), 0) << "point filtering";
        ExpectDeclared(blits, kEdgeShaders);
        GetRenderBufferManager().ReleaseTempBuffer(source);
    }
}

// The strength vector at 480 x 320 with the default strengths, exactly.
TEST_F(FirstFamilySinglePass, AspectStrengthAt480By320)
{
    MonoBehaviour& effect = NewEffect("AspectStrengthProbe", kWarpShaders);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    ASSERT_EQ(blits.size(), 1u) << capture.Text();
    EXPECT_EQ(blits[0].shader, "Velto/ImageEffects/BarrelWarp");
    EXPECT_EQ(blits[0].pass, -1);
    ExpectDeclared(blits, kWarpShaders);
    MonoObject* managed = nullptr;
    mono_field_get_value(effect.GetInstance(), Field(effect, "warpMaterial"), &managed);
    Material* material = ResolveManagedHandle<Material>(managed);
    ASSERT_NE(material, nullptr);
    const auto& vectors = material->GetSavedProperties().m_Colors;
    const auto it = vectors.find(FastPropertyName::LookupOrRegister("_AddStrength"));
    ASSERT_NE(it, vectors.end());
    EXPECT_EQ(it->second.r, 0.01171875f);
    EXPECT_EQ(it->second.g, 0.0078125f);
    EXPECT_EQ(it->second.b, 0.01171875f);
    EXPECT_EQ(it->second.a, 0.0078125f);
}

// ---- Device checks ----

// Without the depth format the curves effect switches off at Start even
// with depthDependent off, and so does the edge effect; the others stay on.
// The edge effect asks for the depth-and-normals texture when enabled.
TEST_F(SinglePassTraceTest, CurvesAndSinglePassDeviceChecksAtStart)
{
    struct Case {
        const char* className;
        std::initializer_list<std::pair<const char*, const char*>> shaders;
        bool needsDepth;
        int depthMode;   // the camera's depth-texture mode after Start
    };
    const Case cases[] = {
        {"CurvesProbe", kCurvesShaders, true, 0},
        {"NormalsEdgeProbe", kEdgeShaders, true, 2},
        {"MultiModeProbe", kMultiModeShaders, false, 0},
        {"AspectStrengthProbe", kWarpShaders, false, 0},
    };
    for (bool depthFormat : {true, false}) {
        GetGraphicsCaps().supportsRenderTextureFormat[RTFormatDepth] = depthFormat;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + (depthFormat ? " with" : " without"));
            MonoBehaviour& effect = NewEffect(c.className, c.shaders);
            const Camera& camera = *effect.GetGameObject().QueryComponent<Camera>();
            EXPECT_EQ(camera.GetDepthTextureMode(), c.depthMode) << "asked for when enabled";
            ConsoleCapture capture;
            ASSERT_TRUE(Call(effect, "Start"));
            EXPECT_EQ(camera.GetDepthTextureMode(), c.depthMode);
            EXPECT_EQ(effect.GetEnabled(), depthFormat || !c.needsDepth);
        }
    }
}

// A depth-dependent curves effect asks for the depth texture when enabled.
TEST_F(CurvesColourCorrection, DepthDependentAsksForTheDepthTextureWhenEnabled)
{
    MonoBehaviour& effect = NewEffect("CurvesProbe", kCurvesShaders);
    const Camera& camera = *effect.GetGameObject().QueryComponent<Camera>();
    EXPECT_EQ(camera.GetDepthTextureMode(), 0);
    Set(effect, "depthDependent", true);
    effect.SetEnabled(false);
    effect.SetEnabled(true);
    EXPECT_EQ(camera.GetDepthTextureMode(), 1);
}

} // namespace
} // namespace Velto
