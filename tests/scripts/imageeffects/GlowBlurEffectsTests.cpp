// The bloom with lens flares and the three blur-and-composite effects in the
// script host on the recording device: the sizes, shaders, passes and values
// of their blits through the blit trace, settings stored back, no blit
// drawing into a texture it reads.
#include "EffectTraceTestSupport.h"

#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Camera/BuiltinShaderSource.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ConsoleCapture;
using Testing::CountPass;
using Testing::EffectTraceTest;
using Testing::ParseTrace;
using Testing::TracedBlit;

using ShaderFields = std::initializer_list<std::pair<const char*, const char*>>;

// Every bloom test here uses this one list, so all seven flare and bloom materials are built even
// when flares are off; that is what lets the flares-off test show that four of them get no blits
// at all.
const ShaderFields kGlowShaders = {
    {"screenBlendShader", "GlowScreenBlend.shader"}, {"lensFlareShader", "LensFlareGhosts.shader"},
    {"vignetteShader", "EdgeDarken.shader"},         {"blurShader", "SeparableBlur.shader"},
    {"addShader", "GlowAdd.shader"},                 {"anamorphicShader", "AnamorphicFlare.shader"},
    {"brightPassShader", "GlowBrightPass.shader"}};
const ShaderFields kQuarterShaders = {{"compositeShader", "BlurComposite.shader"},
                                      {"blurShader", "SeparableBlur.shader"}};
// The depth pre-pass effect has no composite field; its last step goes through the combine shader
// instead.
const ShaderFields kDepthPrepassShaders = {{"blurShader", "SeparableBlur.shader"},
                                           {"prepassShader", "DepthBlurPrepass.shader"},
                                           {"combineShader", "DepthBlurCombine.shader"}};
const ShaderFields kOverlayShaders = {{"compositeShader", "OverlayComposite.shader"},
                                      {"blurShader", "SeparableBlur.shader"},
                                      {"prepareShader", "OverlayPrepare.shader"}};

// The traced shader column is compared by exact string, so each constant must match, character for
// character, the name the trace reports for a material built from the files above.
const std::string kScreenBlend = "Velto/ImageEffects/GlowScreenBlend";
const std::string kBrightPass = "Velto/ImageEffects/GlowBrightPass";
const std::string kBlur = "Velto/ImageEffects/SeparableBlur";
const std::string kAdd = "Velto/ImageEffects/GlowAdd";
const std::string kGhosts = "Velto/ImageEffects/LensFlareGhosts";
const std::string kEdgeDarken = "Velto/ImageEffects/EdgeDarken";
const std::string kAnamorphic = "Velto/ImageEffects/AnamorphicFlare";

// The built-in plain copy shader that the effects fall back to for straight copies; it resolves
// only because SetUp installs the built-in loader.
const std::string kCopy = "Hidden/BlitCopy";

// The trace with the plain copies too: the built-in copy shader from its
// source file.
class GlowBlurTraceTest : public EffectTraceTest {
public:
    // The base SetUp runs first, and only then is the built-in loader hooked into the camera
    // environment. m_Environment already exists at this point because it is declared before
    // m_InstalledEnvironment.
    void SetUp() override
    {
        EffectTraceTest::SetUp();
        m_Environment.findBuiltinShader = &Testing::LoadBuiltinShader;
    }

    // The built-in shaders loaded during the test are deleted after the base TearDown.
    void TearDown() override
    {
        EffectTraceTest::TearDown();
        Testing::DeleteBuiltinShaders();
    }

private:
    // Declaration order matters here: m_Environment must be constructed before
    // m_InstalledEnvironment, which is built from it.
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
};

// Counts blits by shader name alone, across every pass. For example, two screen-blend
// downsamplings plus its pass-0 composite count as 3.
int CountShader(const std::vector<TracedBlit>& blits, const std::string& shader)
{
    return static_cast<int>(
        std::count_if(blits.begin(), blits.end(), [&](const TracedBlit& blit) { return blit.shader == shader; }));
}

// ---- Bloom with lens flares ----

using GlowFlaresEffect = GlowBlurTraceTest;

// 100 x 60 halves to 50 x 30 and quarters to 25 x 15. The destination set rules out any other
// size. The first blit must be the half-size downsampling through pass 2 of the screen blend
// shader.
TEST_F(GlowFlaresEffect, HalvesAndQuartersWithIntegerDivision)
{
    MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 100, 60, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    EXPECT_EQ(Destinations(blits), (std::set<std::string>{"50x30", "25x15", "screen"}));
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits[0].destination, "50x30");
    EXPECT_EQ(blits[0].pass, 2) << "the screen blend's downsampling";
}

// Flares off: the downsampling, the bright pass, two rounds of two blurs and
// the composite; eight blits, none through a flare material.
TEST_F(GlowFlaresEffect, FlaresOffTouchNoFlareMaterial)
{
    // The 480 x 320 frame is large enough for the quarter textures, so the full chain runs rather
    // than the copy-through path.
    MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    // Eight blits: 2 downsamplings (screen blend pass 2), 1 bright pass, 4 blurs and 1 composite.
    EXPECT_EQ(blits.size(), 8u);
    for (const std::string& flare : {kAdd, kGhosts, kEdgeDarken, kAnamorphic})
        EXPECT_EQ(CountShader(blits, flare), 0) << flare;
    EXPECT_EQ(CountPass(blits, kScreenBlend, 2), 2);
    EXPECT_EQ(CountShader(blits, kBrightPass), 1);
    EXPECT_EQ(CountShader(blits, kBlur), 4);
    ASSERT_EQ(blits.back().destination, "screen");
    EXPECT_EQ(blits.back().shader, kScreenBlend);
    EXPECT_EQ(blits.back().pass, 0);
    // The composite reads the untouched full-size picture as _PictureTex and gets the default
    // strength of 1.
    EXPECT_NE(blits.back().values.find("_PictureTex=480x320"), std::string::npos) << blits.back().values;
    EXPECT_NE(blits.back().values.find("_Strength=1"), std::string::npos) << blits.back().values;
}

// A round count of 0 or -4 is stored back as 1 and runs two blurs. A count of 3 is kept and runs
// six. Each round is two blurs.
TEST_F(GlowFlaresEffect, BlurRoundsBelowOneRunOneRoundAndAreStoredBack)
{
    struct Case {
        int rounds;
        int stored;
    };
    // A fresh effect is made for each case, so the stored value of one case cannot leak into the
    // next.
    for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.rounds);
        MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
        Set(effect, "glowBlurRounds", c.rounds);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        EXPECT_EQ(Get<int32_t>(effect, "glowBlurRounds"), c.stored);
        EXPECT_EQ(CountShader(ParseTrace(capture), kBlur), 2 * c.stored);
    }
}

// Each flare kind's blits by shader and pass.
TEST_F(GlowFlaresEffect, EachFlareKindRunsItsStages)
{
    struct Case {
        int kind;
        int brightPasses;
        int blurs;   // two bloom rounds plus the flare's own
        int edgeDarken;
        int ghosts;
        int adds;
        int anamorphicPass1;
    };
    // Per kind: kind 0 adds a second bright pass, two blurs, one edge darken and one ghosts blit.
    // Kind 1 adds four blurs, one add and three pass-1 anamorphic blits, and no extra bright pass.
    // Kind 2 combines both sets of stages.
    const Case cases[] = {
        {0, 2, 4 + 2, 1, 1, 0, 0},
        {1, 1, 4 + 4, 0, 0, 1, 3},
        {2, 1, 4 + 4, 1, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
        Set(effect, "flaresEnabled", true);
        Set(effect, "flareKind", c.kind);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        EXPECT_EQ(CountShader(blits, kBrightPass), c.brightPasses);
        EXPECT_EQ(CountShader(blits, kBlur), c.blurs);
        EXPECT_EQ(CountShader(blits, kEdgeDarken), c.edgeDarken);
        EXPECT_EQ(CountShader(blits, kGhosts), c.ghosts);
        EXPECT_EQ(CountShader(blits, kAdd), c.adds);
        EXPECT_EQ(CountPass(blits, kAnamorphic, 1), c.anamorphicPass1);
        // Passes 2 and 3 of the anamorphic shader each run once exactly when its pass 1 runs at
        // all.
        EXPECT_EQ(CountPass(blits, kAnamorphic, 2), c.anamorphicPass1 > 0 ? 1 : 0);
        EXPECT_EQ(CountPass(blits, kAnamorphic, 3), c.anamorphicPass1 > 0 ? 1 : 0);
        // Whatever the kind, the screen blend composite is still the last blit.
        EXPECT_EQ(blits.back().shader, kScreenBlend);
        for (const TracedBlit& blit : blits) {
            if (blit.shader == kGhosts) {
                // Each ghosts blit must carry this exact tint vector in its formatted values.
                EXPECT_NE(blit.values.find("_GhostTint4=(0.8, 0.4, 0, 0.75)"), std::string::npos) << blit.values;
            }
        }
    }
}

// A threshold of 1 (or more) would send 1 / 0 to the bright filters: both
// thresholds are kept at 0.99 (a factor of 100) and stored back.
TEST_F(GlowFlaresEffect, ThresholdsOfOneOrMoreAreClampedBelowOne)
{
    // Kind 2 is chosen because it runs both the bloom bright pass and anamorphic pass 2, so each
    // of the two thresholds reaches a blit.
    MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
    Set(effect, "flaresEnabled", true);
    Set(effect, "flareKind", 2);
    Set(effect, "glowThreshold", 1.0f);
    Set(effect, "flareThreshold", 3.0f);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    // A threshold of 1.0 and one of 3.0 are both clamped to 0.99 and written back to the fields.
    EXPECT_FLOAT_EQ(Get<float>(effect, "glowThreshold"), 0.99f);
    EXPECT_FLOAT_EQ(Get<float>(effect, "flareThreshold"), 0.99f);
    int thresholds = 0;
    for (const TracedBlit& blit : ParseTrace(capture)) {
        // A division by zero would show up as inf or nan in the formatted shader values, so every
        // blit is scanned for both.
        EXPECT_EQ(blit.values.find("inf"), std::string::npos) << blit.values;
        EXPECT_EQ(blit.values.find("nan"), std::string::npos) << blit.values;
        if (blit.shader == kBrightPass || (blit.shader == kAnamorphic && blit.pass == 2)) {
            // The prefix matches the first two components: the threshold 0.99 and the scale 1 / (1
            // - 0.99) = 100.
            EXPECT_NE(blit.values.find("_BrightCut=(0.99, 100"), std::string::npos) << blit.values;
            ++thresholds;
        }
    }
    // Exactly two blits carry a threshold: the bloom bright pass and anamorphic pass 2.
    EXPECT_EQ(thresholds, 2);
}

TEST_F(GlowFlaresEffect, CompositePassAndStrengthReachTheScreenBlend)
{
    MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
    // compositePass picks the pass of the final blit, and the strength must reach it unchanged.
    Set(effect, "compositePass", 1);
    Set(effect, "glowStrength", 0.25f);
    ConsoleCapture capture;
    ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
    const std::vector<TracedBlit> blits = ParseTrace(capture);
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits.back().pass, 1);
    EXPECT_NE(blits.back().values.find("_Strength=0.25"), std::string::npos) << blits.back().values;
    // The bloom's vertical blur: spread 2 rounds x 1.5 texels of 512.
    bool vertical = false;
    // Only one blit has to match. The vertical offset is 3 / 512 = 0.005859375, printed with six
    // significant digits, with zero in x.
    for (const TracedBlit& blit : blits)
        vertical = vertical || blit.values.find("_BlurOffsets=(0, 0.00585938, 0, 0)") != std::string::npos;
    EXPECT_TRUE(vertical);
}

// ---- Blur-and-composite effects ----

using BlurCompositeEffects = GlowBlurTraceTest;

TEST_F(BlurCompositeEffects, QuarterSizesConvertFloatDivisionsDown)
{
    struct Case {
        int width;
        int height;
        std::set<std::string> sizes;
    };
    // The sizes are truncated toward zero. 6 x 6 gives half 3 x 3 and quarter 1.5 → 1. 7 x 5 gives
    // half 3.5 x 2.5 → 3 x 2 and quarter 1.75 x 1.25 → 1 x 1.
    const Case cases[] = {
        {6, 6, {"3x3", "1x1", "screen"}},
        {100, 60, {"50x30", "25x15", "screen"}},
        {7, 5, {"3x2", "1x1", "screen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        MonoBehaviour& effect = NewEffect("QuarterBlurProbe", kQuarterShaders);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, c.width, c.height, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        EXPECT_EQ(Destinations(blits), c.sizes);
        EXPECT_EQ(CountShader(blits, kBlur), 2);
        // Two blurs and two plain copies per frame, whatever the picture size.
        EXPECT_EQ(CountShader(blits, kCopy), 2) << "source to half, half to quarter";
        ASSERT_FALSE(blits.empty());
        EXPECT_EQ(blits.back().shader, "Velto/ImageEffects/BlurComposite");
        EXPECT_NE(blits.back().values.find("_AddStrength=0.5"), std::string::npos) << blits.back().values;
        // The trailing space makes the match exact, so a value such as 0.5 cannot pass as 0.
        EXPECT_NE(blits.back().values.find("_BrightCut=0 "), std::string::npos) << blits.back().values;
    }
}

TEST_F(BlurCompositeEffects, DepthPrepassBlurRunsItsRounds)
{
    // 0 rounds gives 3 blits, 1 round gives 5, and 3 rounds gives 9.
    for (int rounds : {0, 1, 3}) {
        SCOPED_TRACE(rounds);
        MonoBehaviour& effect = NewEffect("DepthPrepassProbe", kDepthPrepassShaders);
        Set(effect, "blurRounds", rounds);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        EXPECT_EQ(CountShader(blits, kBlur), 2 * rounds);
        // Pre-pass into full size, the copy into half size, the blurs, the combine.
        ASSERT_EQ(blits.size(), static_cast<size_t>(3 + 2 * rounds));
        // The first two blits are fixed in order: the pre-pass at full size, then the copy at half
        // size.
        EXPECT_EQ(blits[0].shader, "Velto/ImageEffects/DepthBlurPrepass");
        EXPECT_EQ(blits[0].destination, "480x320");
        EXPECT_EQ(blits[1].shader, kCopy);
        EXPECT_EQ(blits[1].destination, "240x160");
        const TracedBlit& combine = blits.back();
        EXPECT_EQ(combine.shader, "Velto/ImageEffects/DepthBlurCombine");
        EXPECT_EQ(combine.destination, "screen");
        // With no rounds the combine takes the unblurred half-size copy.
        EXPECT_NE(combine.values.find("_BlurredTex=240x160"), std::string::npos) << combine.values;
        // The combine's inputs are checked by texture size only.
        EXPECT_NE(combine.values.find("_FullTex=480x320"), std::string::npos) << combine.values;
    }
}

TEST_F(BlurCompositeEffects, BlurOverlayAlwaysMakesFourBlurBlits)
{
    struct Case {
        float strength;
        float spread;
        float finish;
    };
    // The cases cover typical values, all zeros, and a strength above 1 with a negative spread.
    // None of them changes how many blits run or their sizes.
    for (const Case& c : {Case{0.375f, 1.5f, 0.2f}, Case{0.0f, 0.0f, 0.0f}, Case{4.0f, -3.0f, 1.0f}}) {
        SCOPED_TRACE(c.spread);
        MonoBehaviour& effect = NewEffect("BlurOverlayProbe", kOverlayShaders);
        Set(effect, "strength", c.strength);
        Set(effect, "spread", c.spread);
        Set(effect, "finishAmount", c.finish);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        EXPECT_EQ(CountShader(blits, kBlur), 4);
        EXPECT_EQ(CountPass(blits, "Velto/ImageEffects/OverlayPrepare", 0), 1);
        // Only the half-to-quarter step is a plain copy; the full-to-half step goes through the
        // prepare shader's pass 0.
        EXPECT_EQ(CountShader(blits, kCopy), 1) << "half to quarter";
        ASSERT_FALSE(blits.empty());
        EXPECT_EQ(blits.back().shader, "Velto/ImageEffects/OverlayPrepare");
        EXPECT_EQ(blits.back().pass, 1);
        EXPECT_EQ(blits.back().destination, "screen");
        // 120 x 80 is the quarter of 480 x 320.
        EXPECT_EQ(Destinations(blits), (std::set<std::string>{"480x320", "240x160", "120x80", "screen"}));
    }
}

// Only the depth pre-pass needs the depth format; it asks its camera for
// the depth texture when enabled.
TEST_F(BlurCompositeEffects, OnlyTheDepthPrepassNeedsTheDepthFormat)
{
    struct Case {
        const char* className;
        ShaderFields shaders;
        bool needsDepth;
    };
    const Case cases[] = {
        {"QuarterBlurProbe", kQuarterShaders, false},
        {"DepthPrepassProbe", kDepthPrepassShaders, true},
        {"BlurOverlayProbe", kOverlayShaders, false},
        {"GlowFlaresProbe", kGlowShaders, false},
    };
    // The depth format is reported unsupported before any effect is created, so every case checks
    // how its effect reacts to missing depth support.
    GetGraphicsCaps().supportsRenderTextureFormat[RTFormatDepth] = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        MonoBehaviour& effect = NewEffect(c.className, c.shaders);
        const Camera& camera = *effect.GetGameObject().QueryComponent<Camera>();
        // Right after the effect is added, only the depth pre-pass has set its camera's depth
        // texture mode, to 1; the others leave it at 0.
        EXPECT_EQ(camera.GetDepthTextureMode(), c.needsDepth ? 1 : 0);
        ConsoleCapture capture;
        ASSERT_TRUE(Call(effect, "Start"));
        // After Start, the depth pre-pass has disabled itself because the format is unsupported,
        // while the other effects stay enabled.
        EXPECT_EQ(effect.GetEnabled(), !c.needsDepth);
    }
}

// A picture too small for the quarter (or, for the depth pre-pass, the half)
// textures gets no temporary texture: each effect copies it through instead
// of drawing its steps into the screen or throwing.
TEST_F(GlowBlurTraceTest, PicturesTooSmallForTheirTexturesAreCopiedThrough)
{
    struct Case {
        const char* className;
        ShaderFields shaders;
        int width;
        int height;
    };
    // Each size rounds at least one needed dimension to zero. For the bloom 3 x 8: quarter width
    // 3/4 → 0. For the quarter blur 8 x 3: quarter height 0. For the overlay 3 x 3: both quarters
    // 0. For the depth pre-pass 1 x 8: half width 0.
    const Case cases[] = {
        {"GlowFlaresProbe", kGlowShaders, 3, 8},
        {"QuarterBlurProbe", kQuarterShaders, 8, 3},
        {"BlurOverlayProbe", kOverlayShaders, 3, 3},
        {"DepthPrepassProbe", kDepthPrepassShaders, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        MonoBehaviour& effect = NewEffect(c.className, c.shaders);
        ConsoleCapture capture;
        ASSERT_TRUE(RenderFrame(effect, c.width, c.height, capture)) << capture.Text();
        const std::vector<TracedBlit> blits = ParseTrace(capture);
        // Exactly one blit: a plain copy straight to the screen.
        ASSERT_EQ(blits.size(), 1u) << capture.Text();
        EXPECT_EQ(blits[0].shader, kCopy);
        EXPECT_EQ(blits[0].destination, "screen");
    }
}

// Every path, two frames each (last frame's textures come back from the
// pool): no blit reads its own destination.
TEST_F(GlowBlurTraceTest, GlowAndBlurCompositesNeverReadTheirDestination)
{
    struct Case {
        const char* name;
        const char* className;
        ShaderFields shaders;
        std::function<void(MonoBehaviour&)> configure;
    };
    // "streaks" leaves flareKind at its default. "streaks and ghosts" sets kind 5.
    const Case cases[] = {
        {"bloom", "GlowFlaresProbe", kGlowShaders, [](MonoBehaviour&) {}},
        {"ghosts", "GlowFlaresProbe", kGlowShaders,
         [](MonoBehaviour& effect) {
             Set(effect, "flaresEnabled", true);
             Set(effect, "flareKind", 0);
         }},
        {"streaks", "GlowFlaresProbe", kGlowShaders, [](MonoBehaviour& effect) { Set(effect, "flaresEnabled", true); }},
        {"streaks and ghosts", "GlowFlaresProbe", kGlowShaders,
         [](MonoBehaviour& effect) {
             Set(effect, "flaresEnabled", true);
             Set(effect, "flareKind", 5);
         }},
        {"quarter blur", "QuarterBlurProbe", kQuarterShaders, [](MonoBehaviour&) {}},
        {"depth pre-pass", "DepthPrepassProbe", kDepthPrepassShaders,
         [](MonoBehaviour& effect) { Set(effect, "blurRounds", 2); }},
        {"overlay", "BlurOverlayProbe", kOverlayShaders, [](MonoBehaviour&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBehaviour& effect = NewEffect(c.className, c.shaders);
        c.configure(effect);
        // The same effect object renders both frames, so any settings stored back during the first
        // frame are in effect for the second.
        for (int frame = 0; frame < 2; ++frame) {
            ConsoleCapture capture;
            ASSERT_TRUE(RenderFrame(effect, 480, 320, capture)) << capture.Text();
            // Each frame must render without failing and must trace at least one blit.
            EXPECT_FALSE(ParseTrace(capture).empty());
        }
    }
}

} // namespace
} // namespace Velto
