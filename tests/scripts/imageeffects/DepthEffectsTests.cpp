// The depth-reading image effects (bokeh and two-layer depth of field, light
// shafts, fog) in the script host on the recording device: their settings
// clamped and stored back, the sizes, passes and values of their blits
// through the blit trace, no blit drawing into a texture it reads, and the
// switch-off on a device without the depth format.
#include "BehaviourTestSupport.h"
#include "EffectTraceTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ConsoleCapture;
using Testing::CountPass;
using Testing::EffectShader;
using Testing::ParseTrace;
using Testing::TracedBlit;
using DepthEffectsTest = Testing::EffectTraceTest;

// Each pair names the effect field NewEffect fills and the shader file loaded into it; the bokeh
// sprite shader is not in the list, so bokeh has no shader unless a test assigns one with
// SetObject.
const std::initializer_list<std::pair<const char*, const char*>> kBokehShaders = {
    {"blurShader", "DepthOfFieldBlur.shader"}, {"dofShader", "BokehDepthOfField.shader"}};
// Shader names as the blit trace reports them; tests compare them with TracedBlit::shader and pass
// them to CountPass.
const char kBokehName[] = "Velto/ImageEffects/BokehDepthOfField";
const char kTwoLayerName[] = "Velto/ImageEffects/TwoLayerDepthOfField";
const char kShaftsName[] = "Velto/ImageEffects/RadialShafts";

// ---- Depth of field with bokeh ----

using BokehDepthOfField = DepthEffectsTest;

// With the default settings at 480 x 320, the intermediate textures are half size (240x160) and
// quarter size (120x80), and no other size may appear.
TEST_F(BokehDepthOfField, ResolutionLevel4HalvesAndQuartersThePicture)
{
    MonoBehaviour& effect = NewEffect("BokehProbe", kBokehShaders);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    // Destinations gives the set of destination strings, so each size counts once however many
    // blits draw into it.
    const std::set<std::string> sizes = Destinations(blits);
    EXPECT_TRUE(sizes.count("240x160")) << "medium and final defocus";
    EXPECT_TRUE(sizes.count("120x80")) << "low";
    // Only full size, half, quarter or the screen may appear; a divisor other than 2 or 4 would
    // give a size such as 160x106 and fail here.
    for (const std::string& size : sizes)
        EXPECT_TRUE(size == "480x320" || size == "240x160" || size == "120x80" || size == "screen") << size;
}

// Pass 0 is the composite, run exactly once into the screen; passes 1, 4 and 5 must not appear at
// quality 1.
TEST_F(BokehDepthOfField, QualityLevel1MakesOneCompositeAndNoForeground)
{
    MonoBehaviour& effect = NewEffect("BokehProbe", kBokehShaders);
    Set(effect, "focusDistance", 10.0f);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    ASSERT_EQ(CountPass(blits, kBokehName, 0), 1);
    for (const TracedBlit& blit : blits) {
        if (blit.shader == kBokehName && blit.pass == 0) {
            EXPECT_EQ(blit.destination, "screen");
        }
        // The foreground passes (extract, composites) never run.
        EXPECT_FALSE(blit.shader == kBokehName && (blit.pass == 1 || blit.pass == 4 || blit.pass == 5)) << blit.pass;
    }
    // With quality 2 the foreground composite draws into the screen instead.
    Set(effect, "qualityLevel", 2);
    // A second capture, so the trace of the quality-2 frame is parsed apart from the first frame's
    // blits.
    ConsoleCapture second;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, second)) << second.Text();
    const std::vector<TracedBlit> withForeground = ParseTrace(second);
    // At quality 2 each foreground composite pass (4 and 5) runs exactly once in the frame.
    EXPECT_EQ(CountPass(withForeground, kBokehName, 4), 1);
    EXPECT_EQ(CountPass(withForeground, kBokehName, 5), 1);
}

// curveFactor -1 is stored back as 0 and bokehReduction 0 as 1; bokehEnabled stays true because a
// runnable sprite shader is assigned, unlike the next test.
TEST_F(BokehDepthOfField, OutOfRangeSettingsAreStoredBack)
{
    MonoBehaviour& effect = NewEffect("BokehProbe", kBokehShaders);
    // NewShader builds a shader object from the file's text; SetObject puts it into the effect's
    // bokehShader field.
    SetObject(effect, "bokehShader", &NewShader(EffectShader("BokehSprites.shader")));
    Set(effect, "bokehEnabled", true);
    Set(effect, "curveFactor", -1.0f);
    Set(effect, "bokehReduction", 0);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    EXPECT_EQ(Get<float>(effect, "curveFactor"), 0.0f);
    EXPECT_EQ(Get<int32_t>(effect, "bokehReduction"), 1);
    EXPECT_TRUE(Get<bool>(effect, "bokehEnabled"));
}

// A bokeh shader the device cannot run, or none at all, turns bokeh off
// (stored back) and the frame still renders.
TEST_F(BokehDepthOfField, AnUnsupportedOrMissingBokehShaderTurnsBokehOff)
{
    // Each case gives either shader text for bokehShader or null, in which case nothing is
    // assigned and the field keeps its default.
    struct Case {
        const char* name;
        const char* shader;   // null: none assigned
    };
    // The unsupported case's single pass asks for a cull mode that is not a standard one, which
    // the test expects the device to reject.
    const Case cases[] = {
        {"unsupported", "Shader \"Broken\" { SubShader { Pass { Cull Sideways } } }"},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBehaviour& effect = NewEffect("BokehProbe", kBokehShaders);
        if (c.shader != nullptr)
            SetObject(effect, "bokehShader", &NewShader(c.shader));
        Set(effect, "bokehEnabled", true);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        EXPECT_FALSE(Get<bool>(effect, "bokehEnabled"));
        // The frame still completes: the composite pass 0 runs exactly once even though bokeh was
        // switched off during it.
        EXPECT_EQ(CountPass(ParseTrace(capture), kBokehName, 0), 1);
    }
}

// ---- Two-layer depth of field ----

using TwoLayerDepthOfField = DepthEffectsTest;

// divider is clamped into 1..4 and blurIterations into 0..4, and both are stored back. At 480 x
// 320 divider 3 gives 480/3 x 320/3 = 160x106 (truncated); 9 becomes 4 (120x80) and 0 becomes 1
// (480x320).
TEST_F(TwoLayerDepthOfField, DividerAndIterationsAreClampedAndStoredBack)
{
    struct Case {
        int divider;
        int blurIterations;
        int storedDivider;
        int storedIterations;
        const char* lowSize;
    };
    const Case cases[] = {
        {9, -3, 4, 0, "120x80"},
        {0, 2, 1, 2, "480x320"},
        {3, 9, 3, 4, "160x106"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divider);
        // The two-layer effect has a single shader field, so its list is written inline here and
        // in the later tests.
        MonoBehaviour& effect = NewEffect("TwoLayerProbe", {{"dofShader", "TwoLayerDepthOfField.shader"}});
        Set(effect, "divider", c.divider);
        Set(effect, "blurIterations", c.blurIterations);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        EXPECT_EQ(Get<int32_t>(effect, "divider"), c.storedDivider);
        EXPECT_EQ(Get<int32_t>(effect, "blurIterations"), c.storedIterations);
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        // Two background blurs per round; none leaves the plain downsampled copy.
        EXPECT_EQ(CountPass(blits, kTwoLayerName, 6), 2 * c.storedIterations);
        // The low-resolution texture size derived from the stored divider must be among the
        // destinations.
        EXPECT_TRUE(Destinations(blits).count(c.lowSize));
    }
}

// Pass 7 and pass 0 each run once with the front layer and never without it; pass 1 runs once in
// both cases.
TEST_F(TwoLayerDepthOfField, WithoutTheFrontLayerPass7NeverRuns)
{
    for (bool frontLayer : {true, false}) {
        SCOPED_TRACE(frontLayer);
        MonoBehaviour& effect = NewEffect("TwoLayerProbe", {{"dofShader", "TwoLayerDepthOfField.shader"}});
        Set(effect, "frontLayer", frontLayer);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        EXPECT_EQ(CountPass(blits, kTwoLayerName, 7), frontLayer ? 1 : 0);
        EXPECT_EQ(CountPass(blits, kTwoLayerName, 0), frontLayer ? 1 : 0);
        EXPECT_EQ(CountPass(blits, kTwoLayerName, 1), 1);
    }
}

// ---- Light shafts ----

using RadialShafts = DepthEffectsTest;

// The shafts effect uses two shaders: the radial blur and the clearing shader.
const std::initializer_list<std::pair<const char*, const char*>> kShaftShaders = {
    {"shaftsShader", "RadialShafts.shader"}, {"clearShader", "ShaftsClear.shader"}};

// workSize 0 divides both sides by 4: 480/4 = 120 and 320/4 = 80, so every intermediate blit draws
// at 120x80 and only the last goes to the screen.
TEST_F(RadialShafts, WorkSize0GivesQuarterSizeTextures)
{
    MonoBehaviour& effect = NewEffect("ShaftsProbe", kShaftShaders);
    Set(effect, "workSize", 0);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::set<std::string> sizes = Destinations(ParseTrace(capture));
    // An exact set: any other intermediate size, or a full-size texture, fails the comparison.
    EXPECT_EQ(sizes, (std::set<std::string>{"120x80", "screen"}));
}

// radialRounds 7 is clamped to 4 and stored back; pass 1 runs twice per round, so 4 rounds give 8
// blits.
TEST_F(RadialShafts, RadialRounds7RunsFourRounds)
{
    MonoBehaviour& effect = NewEffect("ShaftsProbe", kShaftShaders);
    Set(effect, "radialRounds", 7);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    EXPECT_EQ(Get<int32_t>(effect, "radialRounds"), 4);
    EXPECT_EQ(CountPass(ParseTrace(capture), kShaftsName, 1), 8);
}

// The light is placed at z = -10 and z = 10; only z < 0 is expected to give the zero tint, so the
// check fails both if the zero tint is missing for -10 and if it appears for 10.
TEST_F(RadialShafts, ALightBehindTheCameraGivesAZeroColour)
{
    for (float z : {-10.0f, 10.0f}) {
        SCOPED_TRACE(z);
        MonoBehaviour& effect = NewEffect("ShaftsProbe", kShaftShaders);
        GameObject& light = NewGameObject("Light");
        light.GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, z));
        SetObject(effect, "lightTransform", light.GetTransformPtr());
        Set(effect, "shaftColor", ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        Set(effect, "shaftStrength", 1.0f);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        ASSERT_EQ(CountPass(blits, kShaftsName, 0), 1);
        // Written in the trace's value format, "(r, g, b, a)", for the zero colour.
        const std::string zero = "_ShaftTint=(0, 0, 0, 0)";
        for (const TracedBlit& blit : blits) {
            if (blit.shader == kShaftsName && blit.pass == 0) {
                EXPECT_EQ(blit.values.find(zero) != std::string::npos, z < 0.0f) << blit.values;
            }
        }
    }
}

// ---- Fog ----

using DepthFog = DepthEffectsTest;

VELTO_MANAGED_TEST_F(DepthFog, DepthEffectTests)

// A fog starting at the camera hands the shader a large but finite
// reciprocal; the height fall-off too.
TEST_F(DepthFog, ZeroStartAndFallOffGiveFiniteValues)
{
    // Zero for fogStart and heightFalloff would make a plain reciprocal infinite; the material
    // must instead hold 10000 for both.
    MonoBehaviour& effect = NewEffect("FogProbe", {{"fogShader", "DepthFog.shader"}});
    Set(effect, "fogStart", 0.0f);
    Set(effect, "heightFalloff", 0.0f);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 64, 32, capture)) << capture.Text();
    MonoObject* managed = nullptr;
    // The material is read through the effect's own field, so the check sees the values set during
    // the frame rather than the shader defaults.
    mono_field_get_value(effect.GetInstance(), Field(effect, "fogMaterial"), &managed);
    Material* material = ResolveManagedHandle<Material>(managed);
    ASSERT_NE(material, nullptr);
    for (const char* name : {"_FogStartParams", "_FogHeightParams"}) {
        const auto& colors = material->GetSavedProperties().m_Colors;
        const auto it = colors.find(FastPropertyName::LookupOrRegister(name));
        ASSERT_NE(it, colors.end()) << name;
        EXPECT_TRUE(std::isfinite(it->second.r) && std::isfinite(it->second.g)) << name;
        // The character at index 4 tells the names apart ('S' in _FogStartParams, 'H' in
        // _FogHeightParams): the start reciprocal is expected in r, the height one in g.
        EXPECT_FLOAT_EQ(name[4] == 'S' ? it->second.r : it->second.g, 10000.0f) << name;
    }
}


// Every path of each effect, traced: ParseTrace fails any blit that reads
// its own destination (the source into itself, a blur reading the texture it
// blurs into, a layer property left on the texture being drawn). Two frames
// each, so that last frame's textures come back from the pool.
TEST_F(DepthEffectsTest, NoBlitReadsItsDestination)
{
    struct Case {
        const char* name;
        const char* className;
        std::initializer_list<std::pair<const char*, const char*>> shaders;
        // configure receives the fixture as well, because SetObject and NewShader are fixture
        // members, while Set can be called without it.
        std::function<void(DepthEffectsTest&, MonoBehaviour&)> configure;
    };
    const Case cases[] = {
        {"bokeh, both layers", "BokehProbe", kBokehShaders,
         [](DepthEffectsTest& test, MonoBehaviour& effect) {
             test.SetObject(effect, "bokehShader", &test.NewShader(EffectShader("BokehSprites.shader")));
             Set(effect, "bokehEnabled", true);
             // Three bokeh layers with quality 2 exercise both foreground and background sprite
             // paths in one frame.
             Set(effect, "bokehLayers", 3);
             Set(effect, "qualityLevel", 2);
             Set(effect, "focusDistance", 10.0f);
             Set(effect, "blurIterations", 3);
         }},
        {"depth of field, showing focus", "BokehProbe", kBokehShaders,
         [](DepthEffectsTest&, MonoBehaviour& effect) {
             Set(effect, "qualityLevel", 2);
             Set(effect, "focusDistance", 10.0f);
             Set(effect, "showFocus", true);
             // resolutionLevel 0 keeps intermediates at full size, where a texture is most likely
             // to be shared with the source.
             Set(effect, "resolutionLevel", 0);
         }},
        {"two layers", "TwoLayerProbe", {{"dofShader", "TwoLayerDepthOfField.shader"}},
         [](DepthEffectsTest&, MonoBehaviour&) {}},
        {"two layers without the front", "TwoLayerProbe", {{"dofShader", "TwoLayerDepthOfField.shader"}},
         [](DepthEffectsTest&, MonoBehaviour& effect) { Set(effect, "frontLayer", false); }},
        {"shafts from depth", "ShaftsProbe", kShaftShaders, [](DepthEffectsTest&, MonoBehaviour&) {}},
        {"shafts from the skybox", "ShaftsProbe", kShaftShaders,
         [](DepthEffectsTest&, MonoBehaviour& effect) { Set(effect, "maskFromDepth", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBehaviour& effect = NewEffect(c.className, c.shaders);
        c.configure(*this, effect);
        for (int frame = 0; frame < 2; ++frame) {
            ConsoleCapture capture;
            ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
            // An empty trace would mean the effect drew nothing, which would make the destination
            // check vacuous.
            EXPECT_FALSE(ParseTrace(capture).empty());
        }
    }
}

// ---- All four ----

// Without the depth format every effect switches itself off at Start (the
// camera then passes its picture on unfiltered); with it they stay on.
TEST_F(DepthEffectsTest, WithoutTheDepthFormatEveryEffectSwitchesOffAtStart)
{
    struct Case {
        const char* className;
        std::initializer_list<std::pair<const char*, const char*>> shaders;
        // The light shafts request depth only in Start, so their mode before Start is 0 while the
        // other three already show 1.
        bool asksForDepthOnEnable;   // the light shafts ask in Start
    };
    const Case cases[] = {
        {"BokehProbe", kBokehShaders, true},
        {"TwoLayerProbe", {{"dofShader", "TwoLayerDepthOfField.shader"}}, true},
        {"ShaftsProbe", kShaftShaders, false},
        {"FogProbe", {{"fogShader", "DepthFog.shader"}}, true},
    };
    for (bool depthFormat : {true, false}) {
        // The caps flag is set before each batch and applies to every effect created in it; the
        // false batch runs last.
        GetGraphicsCaps().supportsRenderTextureFormat[RTFormatDepth] = depthFormat;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + (depthFormat ? " with" : " without"));
            MonoBehaviour& effect = NewEffect(c.className, c.shaders);
            const Camera& camera = *effect.GetGameObject().QueryComponent<Camera>();
            // The depth texture is asked for before the camera next renders.
            EXPECT_EQ(camera.GetDepthTextureMode(), c.asksForDepthOnEnable ? 1 : 0);
            ConsoleCapture capture;
            ASSERT_TRUE(Call(effect, "Start"));
            // After Start every effect leaves the camera in depth mode 1, whether or not it then
            // switches itself off.
            EXPECT_EQ(camera.GetDepthTextureMode(), 1);
            EXPECT_EQ(effect.GetEnabled(), depthFormat);
            // A console report appears exactly when the depth format is missing, and none when it
            // is present.
            EXPECT_EQ(capture.Reports().empty(), depthFormat) << capture.Text();
        }
    }
}

} // namespace
} // namespace Velto
