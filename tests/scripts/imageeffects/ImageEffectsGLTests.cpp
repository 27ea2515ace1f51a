// The single-pass effects on a headless OpenGL ES 2.0 context: each effect
// reads a known four-colour source and its output is read back against the
// formula of its shader; the curves effect maps a grey step image through
// the ramps it bakes.
#include "BehaviourTestSupport.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Colour = std::array<float, 3>;   // 0-255

// Reads a whole file into a string. A missing file yields an empty string, which the callers
// assert against.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Walks from the object's own class up through its parents, so a field declared in a base class is
// found too. Returns null when no class in the chain has the field.
MonoClassField* FindField(MonoObject* instance, const char* name)
{
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass)) {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
    }
    return nullptr;
}

// Rec. 601 weights on 0-255 channels, giving a result from 0 to 1. For example, (51, 77, 128)
// gives (15.249 + 45.199 + 14.592) / 255 ≈ 0.2943.
float Luminance(const Colour& c)
{
    return (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]) / 255.0f;
}

// The source's four 2 x 2 quadrants: bottom-left, bottom-right, top-left, top-right.
constexpr std::array<Colour, 4> kSource = {{{0, 0, 0}, {0, 0, 255}, {255, 255, 0}, {51, 77, 128}}};
// The pixel read from each quadrant, in the same order as kSource. Each is the quadrant's outer
// corner, as far as possible from the borders between colours.
constexpr std::array<std::array<int, 2>, 4> kQuadrantPixel = {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}};
// The ramp's two texels.
constexpr Colour kRampLow = {255, 0, 0};
// Red at the ramp's low end (u = 0.25) and green at its high end (u = 0.75).
constexpr Colour kRampHigh = {0, 255, 0};

class ImageEffectsGLTest : public Testing::ScriptBehaviourTest {
protected:
    // A 4 x 4 picture, so each kSource quadrant covers 2 x 2 pixels.
    static constexpr int kSize = 4;

    // The test is skipped, not failed, when no ES 2.0 context can be opened. This fixture installs
    // no built-in shader loader.
    void SetUp() override
    {
        Testing::ScriptBehaviourTest::SetUp();
        if (!m_Target.Open(false, kSize, true))
            GTEST_SKIP() << "no headless ES 2.0 context";
        ShaderText::InitializeGlobals();
        InitRenderBufferManager();
    }

    // The render target is reset before the buffer manager is cleaned up, and the GL target is
    // closed last.
    void TearDown() override
    {
        Testing::ScriptBehaviourTest::TearDown();
        for (Material* material : m_Materials)
            DeleteObjectInstance(material);
        RenderTexture::SetActive(nullptr, -1, 0);
        if (IsRenderBufferManagerCreated())
            CleanupRenderBufferManager();
        CleanupImageFilters();
        m_Target.Close();
    }

    // Fills rectangles of a render texture with colours (raw GL clears).
    static void Fill(RenderTexture& texture, const std::vector<std::pair<std::array<int, 4>, Colour>>& rects)
    {
        // Each rectangle is one scissored clear. Later rectangles overwrite earlier ones where
        // they overlap. The scissor is switched off at the end so later draws are not clipped.
        RenderTexture::SetActive(&texture, -1, 0);
        glEnable(GL_SCISSOR_TEST);
        for (const auto& [rect, colour] : rects) {
            glScissor(rect[0], rect[1], rect[2], rect[3]);
            glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    RenderTexture* Temporary(int width, int height)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, 0, 0, false, false);
    }

    // Runs the effect on the four-colour source and compares each quadrant
    // with expected(source colour).
    void ExpectEffect(const char* probe, const std::string& shaderPath, const std::function<void(MonoBehaviour&)>& configure,
                      const std::function<Colour(const Colour&)>& expected)
    {
        // Wraps the single shader under the script field named "shader".
        ExpectEffect(probe, {{"shader", shaderPath}}, configure, expected);
    }

    // The same with the effect's shader fields given as (field, path).
    void ExpectEffect(const char* probe, std::initializer_list<std::pair<const char*, std::string>> shaders,
                      const std::function<void(MonoBehaviour&)>& configure,
                      const std::function<Colour(const Colour&)>& expected)
    {
        // No Camera component is added; the effect is run directly through
        // EffectCalls.RenderImage.
        GameObject& owner = NewGameObject("Camera");
        MonoBehaviour& effect = AddScript(owner, probe);
        for (const auto& [field, path] : shaders) {
            const std::string text = ReadText(path);
            ASSERT_FALSE(text.empty()) << path;
            Material* holder = Material::CreateFromShaderText(text, 0);
            m_Materials.push_back(holder);
            mono_field_set_value(effect.GetInstance(), FindField(effect.GetInstance(), field),
                                 GetManagedTwin(holder->GetShader()));
        }
        RenderTexture* source = Temporary(kSize, kSize);
        RenderTexture* destination = Temporary(kSize, kSize);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        Fill(*source, {{{0, 0, 2, 2}, kSource[0]}, {{2, 0, 2, 2}, kSource[1]}, {{0, 2, 2, 2}, kSource[2]},
                       {{2, 2, 2, 2}, kSource[3]}});
        // The destination starts white, so a pass that draws nothing leaves 255 and fails at any
        // quadrant where a lower value is expected, for example the black quadrant under
        // greyscale.
        Fill(*destination, {{{0, 0, kSize, kSize}, {255, 255, 255}}});

        // configure runs after the shaders are assigned and the textures are filled, and before
        // the render.
        configure(effect);
        // A static three-argument managed call taking the effect, the source and the destination.
        // Its exception is collected through the out parameter.
        MonoMethod* render = Testing::MethodOf(Testing::ScriptClass("EffectCalls"), "RenderImage", 3);
        void* arguments[] = {effect.GetInstance(), GetManagedTwin(source), GetManagedTwin(destination)};
        MonoObject* exception = nullptr;
        InvokeManagedMethod(render, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr) << probe << " threw";

        // The destination must be the active target for ReadPixel to read it. Each channel may
        // differ from the formula by 2 levels.
        RenderTexture::SetActive(destination, -1, 0);
        for (size_t q = 0; q < kSource.size(); ++q) {
            const std::array<int, 4> pixel = Testing::GlesDeviceTarget::ReadPixel(kQuadrantPixel[q][0], kQuadrantPixel[q][1]);
            const Colour want = expected(kSource[q]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], want[c], 2.0f) << probe << " quadrant " << q << " channel " << c;
        }
        RenderTexture::SetActive(nullptr, -1, 0);
        GetRenderBufferManager().ReleaseTempBuffer(destination);
        GetRenderBufferManager().ReleaseTempBuffer(source);
    }

    // The ramp is kept in m_Ramp because the caller releases it only after ExpectEffect returns.
    void SetRamp(MonoBehaviour& effect)
    {
        m_Ramp = Temporary(2, 1);
        ASSERT_NE(m_Ramp, nullptr);
        Fill(*m_Ramp, {{{0, 0, 1, 1}, kRampLow}, {{1, 0, 1, 1}, kRampHigh}});
        mono_field_set_value(effect.GetInstance(), FindField(effect.GetInstance(), "rampTexture"), GetManagedTwin(m_Ramp));
    }

    static void SetFloat(MonoBehaviour& effect, const char* name, float value)
    {
        mono_field_set_value(effect.GetInstance(), FindField(effect.GetInstance(), name), &value);
    }

    // The ramp sampled at u = luminance: bilinear between its texel centres
    // (0.25 and 0.75), clamped beyond them.
    static Colour RampOf(const Colour& c)
    {
        // Worked values: the blue quadrant (luminance 0.114) clamps to t = 0, giving pure red. The
        // yellow quadrant (0.886) clamps to t = 1, giving pure green. (51, 77, 128) gives t =
        // (0.2943 - 0.25) / 0.5 ≈ 0.0885, which is about (232.4, 22.6, 0).
        const float t = std::clamp((Luminance(c) - 0.25f) / 0.5f, 0.0f, 1.0f);
        Colour out;
        for (int i = 0; i < 3; ++i)
            out[i] = kRampLow[i] * (1.0f - t) + kRampHigh[i] * t;
        return out;
    }

    Testing::GlesDeviceTarget m_Target;
    std::vector<Material*> m_Materials;
    RenderTexture* m_Ramp = nullptr;
};

TEST_F(ImageEffectsGLTest, PlainShaderPassTurnsThePictureGrey)
{
    ExpectEffect("PlainPassProbe", VELTO_DEMO_GREYSCALE_SHADER, [](MonoBehaviour&) {},
                 [](const Colour& c) {
                     // For example, pure blue (0, 0, 255) becomes about 29.1 in every channel.
                     const float grey = Luminance(c) * 255.0f;
                     return Colour{grey, grey, grey};
                 });
}

TEST_F(ImageEffectsGLTest, FloatParamPassBlendsTowardsTheNegative)
{
    ExpectEffect("FloatPassProbe", VELTO_IMAGE_EFFECT_SHADER_DIR + "/InvertBlend.shader",
                 [](MonoBehaviour& effect) { SetFloat(effect, "amount", -0.5f); },   // 0.25 reaches the shader
                 [](const Colour& c) {
                     Colour out;
                     for (int i = 0; i < 3; ++i)
                         out[i] = c[i] + (255.0f - 2.0f * c[i]) * 0.25f;
                     return out;
                 });
}

TEST_F(ImageEffectsGLTest, LookupTintPassReadsTheRampByLuminance)
{
    ExpectEffect("LookupTintProbe", VELTO_IMAGE_EFFECT_SHADER_DIR + "/LookupTint.shader",
                 [this](MonoBehaviour& effect) { SetRamp(effect); }, &RampOf);
    // Released here because SetRamp took it from the pool during the call above.
    GetRenderBufferManager().ReleaseTempBuffer(m_Ramp);
}

TEST_F(ImageEffectsGLTest, TexFloatPassBlendsTowardsTheRamp)
{
    ExpectEffect("TexFloatProbe", VELTO_IMAGE_EFFECT_SHADER_DIR + "/RampBlend.shader",
                 [this](MonoBehaviour& effect) {
                     SetRamp(effect);
                     SetFloat(effect, "amount", 0.5f);
                 },
                 [](const Colour& c) {
                     const Colour ramp = RampOf(c);
                     Colour out;
                     for (int i = 0; i < 3; ++i)
                         out[i] = c[i] * 0.5f + ramp[i] * 0.5f;
                     return out;
                 });
    GetRenderBufferManager().ReleaseTempBuffer(m_Ramp);
}

// ---- The multi-mode effect ----

std::string MultiModeShader(const char* file)
{
    return std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file;
}

// The modes whose look depends on the pixel alone, each by its shader's
// formula.
TEST_F(ImageEffectsGLTest, MultiModeEffectFollowsEachModesFormula)
{
    struct Case {
        int mode;
        std::function<Colour(const Colour&)> expected;
    };
    // Rounds to the nearest of five levels, 0 to 4 quarters. 51 → floor(0.8 + 0.5) = 1 → 63.75.
    // 128 → floor(2.008 + 0.5) = 2 → 127.5.
    auto posterize = [](float v) { return std::floor(v / 255.0f * 4.0f + 0.5f) / 4.0f * 255.0f; };
    const Case cases[] = {
        {0,
         [](const Colour& c) {
             const float l = Luminance(c) * 255.0f;
             // Tint: red is scaled up by 1.1 and capped at 255, green is the plain luminance, and
             // blue is scaled by 0.8.
             return Colour{std::min(l * 1.1f, 255.0f), l, l * 0.8f};
         }},
        {2, [](const Colour& c) { return Colour{255.0f - c[0], 255.0f - c[1], 255.0f - c[2]}; }},
        {4, [&](const Colour& c) { return Colour{posterize(c[0]), posterize(c[1]), posterize(c[2])}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // All six mode shaders are assigned in every case; only the mode field differs.
        ExpectEffect("MultiModeProbe",
                     {{"mode0Shader", MultiModeShader("MultiModeTint.shader")},
                      {"mode1Shader", MultiModeShader("MultiModeSharpen.shader")},
                      {"mode2Shader", MultiModeShader("MultiModeInvert.shader")},
                      {"mode3Shader", MultiModeShader("MultiModeLines.shader")},
                      {"mode4Shader", MultiModeShader("MultiModePosterize.shader")},
                      {"mode5Shader", MultiModeShader("MultiModeRelief.shader")}},
                     [&](MonoBehaviour& effect) {
                         // Passed as a 32-bit int to match the managed field's storage.
                         int32_t mode = c.mode;
                         mono_field_set_value(effect.GetInstance(), FindField(effect.GetInstance(), "mode"), &mode);
                     },
                     c.expected);
    }
}

// The curves effect with known curves (red 1 - t, green 0.2 + 0.6 t, blue
// eased 3t^2 - 2t^3) maps each step of a grey step image as its ramps say:
// the shader reads each channel's ramp row at the texel of its value.
TEST_F(ImageEffectsGLTest, CurvesMapAGreyStepImageThroughTheRamps)
{
    const std::pair<const char*, const char*> shaders[] = {{"simpleShader", "CurvesRamp.shader"},
                                                           {"depthShader", "CurvesRampDepth.shader"},
                                                           {"selectiveShader", "ColourReplace.shader"}};
    GameObject& owner = NewGameObject("Camera");
    MonoBehaviour& effect = AddScript(owner, "CurvesProbe");
    for (const auto& [field, file] : shaders) {
        const std::string text = ReadText(std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file);
        ASSERT_FALSE(text.empty()) << file;
        Material* holder = Material::CreateFromShaderText(text, 0);
        m_Materials.push_back(holder);
        mono_field_set_value(effect.GetInstance(), FindField(effect.GetInstance(), field),
                             GetManagedTwin(holder->GetShader()));
    }
    // Found by name on the probe's own class with no arguments, and invoked on the effect
    // instance. It must run before rendering, because the expected values below assume the curves
    // it sets.
    MonoMethod* useCurves = mono_class_get_method_from_name(mono_object_get_class(effect.GetInstance()), "UseMainCurves", 0);
    ASSERT_NE(useCurves, nullptr);
    MonoObject* exception = nullptr;
    InvokeManagedMethod(useCurves, effect.GetInstance(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);

    // One grey level per pixel column, the same in every row.
    constexpr std::array<float, kSize> kSteps = {0, 64, 191, 255};
    RenderTexture* source = Temporary(kSize, kSize);
    RenderTexture* destination = Temporary(kSize, kSize);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    std::vector<std::pair<std::array<int, 4>, Colour>> columns;
    for (int x = 0; x < kSize; ++x)
        columns.push_back({{x, 0, 1, kSize}, {kSteps[x], kSteps[x], kSteps[x]}});
    Fill(*source, columns);
    // The destination starts at mid grey, so a column the effect never writes cannot match, for
    // example, the (255, 51, 0) expected at step 0.
    Fill(*destination, {{{0, 0, kSize, kSize}, {128, 128, 128}}});

    MonoMethod* render = Testing::MethodOf(Testing::ScriptClass("EffectCalls"), "RenderImage", 3);
    void* arguments[] = {effect.GetInstance(), GetManagedTwin(source), GetManagedTwin(destination)};
    InvokeManagedMethod(render, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr) << "the curves effect threw";

    RenderTexture::SetActive(destination, -1, 0);
    for (int x = 0; x < kSize; ++x) {
        const float t = kSteps[x] / 255.0f;
        // For step 64, t ≈ 0.251 and the expected colour is about (191.0, 89.4, 40.1): blue is
        // 3(0.063) - 2(0.0158) ≈ 0.157 of 255.
        const Colour want = {255.0f * (1.0f - t), 255.0f * (0.2f + 0.6f * t), 255.0f * (3.0f * t * t - 2.0f * t * t * t)};
        // The bottom and top rows are both checked, since every row of a column holds the same
        // input.
        for (int y : {0, kSize - 1}) {
            const std::array<int, 4> pixel = Testing::GlesDeviceTarget::ReadPixel(x, y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], want[c], 2.0f) << "step " << kSteps[x] << " row " << y << " channel " << c;
        }
    }
    // The target is reset before the textures go back to the pool.
    RenderTexture::SetActive(nullptr, -1, 0);
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

} // namespace
} // namespace Velto
