// The bloom and the blur-and-composite effects on a headless OpenGL ES 2.0
// context, run by their scripts over a known picture and read back against
// the formulas their shaders document.
#include "BehaviourTestSupport.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/File.h"
#include "Support/GlesDeviceTarget.h"
#include "tests/Runtime/Camera/BuiltinShaderSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Velto {
namespace {

using ShaderFields = std::initializer_list<std::pair<const char*, const char*>>;

class GlowBlurEffectsGLTest : public Testing::ScriptBehaviourTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        Testing::ScriptBehaviourTest::SetUp();
        if (!m_Target.Open(false, kSize, true))
            GTEST_SKIP() << "no headless ES 2.0 context";
        ShaderText::InitializeGlobals();
        InitRenderBufferManager();
        // The plain copies' built-in shader from its source file.
        m_Environment.findBuiltinShader = &Testing::LoadBuiltinShader;
    }

    void TearDown() override
    {
        Testing::ScriptBehaviourTest::TearDown();
        for (Material* material : m_Materials)
            DeleteObjectInstance(material);
        RenderTexture::SetActive(nullptr, -1, 0);
        if (IsRenderBufferManagerCreated())
            CleanupRenderBufferManager();
        CleanupImageFilters();
        Testing::DeleteBuiltinShaders();
        m_Target.Close();
    }

    static RenderTexture* Temporary(int width, int height)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, 0, 0, false, false);
    }

    // Fills a rectangle of a render texture with a grey level (raw GL clear).
    static void Fill(RenderTexture& texture, int x, int y, int width, int height, float grey)
    {
        RenderTexture::SetActive(&texture, -1, 0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static MonoClassField* FindField(MonoObject* instance, const char* name)
    {
        for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass)) {
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        }
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }

    template<class T> static void Set(MonoBehaviour& effect, const char* name, T value)
    {
        if (MonoClassField* field = FindField(effect.GetInstance(), name))
            mono_field_set_value(effect.GetInstance(), field, &value);
    }

    // The effect on a camera, its shaders read from the effects' folder and
    // assigned by field name.
    MonoBehaviour& NewEffect(const char* className, ShaderFields shaders)
    {
        GameObject& owner = NewGameObject("Camera");
        AddComponentByClassName(owner, "Camera");
        MonoBehaviour& effect = AddScript(owner, className);
        for (const auto& [field, file] : shaders) {
            std::string text;
            EXPECT_TRUE(ReadFileToString(text, std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file)) << file;
            Material* holder = Material::CreateFromShaderText(text, 0);
            m_Materials.push_back(holder);
            if (MonoClassField* slot = FindField(effect.GetInstance(), field))
                mono_field_set_value(effect.GetInstance(), slot, GetManagedTwin(holder->GetShader()));
        }
        return effect;
    }

    // One frame of the effect from source into a new kSize x kSize texture;
    // its pixels as RGBA bytes, bottom row first.
    std::vector<uint8_t> Render(MonoBehaviour& effect, RenderTexture& source)
    {
        RenderTexture* destination = Temporary(kSize, kSize);
        EXPECT_NE(destination, nullptr);
        if (destination == nullptr)
            return {};
        Fill(*destination, 0, 0, kSize, kSize, 0.0f);
        MonoMethod* render = Testing::MethodOf(Testing::ScriptClass("EffectCalls"), "RenderImage", 3);
        void* arguments[] = {effect.GetInstance(), GetManagedTwin(&source), GetManagedTwin(destination)};
        MonoObject* exception = nullptr;
        InvokeManagedMethod(render, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << "the effect threw";
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        RenderTexture::SetActive(destination, -1, 0);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        RenderTexture::SetActive(nullptr, -1, 0);
        GetRenderBufferManager().ReleaseTempBuffer(destination);
        return pixels;
    }

    static int Channel(const std::vector<uint8_t>& pixels, int x, int y, int c) { return pixels[(y * kSize + x) * 4 + c]; }

    Testing::GlesDeviceTarget m_Target;
    std::vector<Material*> m_Materials;
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
};

const ShaderFields kGlowShaders = {
    {"screenBlendShader", "GlowScreenBlend.shader"}, {"lensFlareShader", "LensFlareGhosts.shader"},
    {"vignetteShader", "EdgeDarken.shader"},         {"blurShader", "SeparableBlur.shader"},
    {"addShader", "GlowAdd.shader"},                 {"anamorphicShader", "AnamorphicFlare.shader"},
    {"brightPassShader", "GlowBrightPass.shader"}};

// A uniform grey picture: every downsampling and blur of it is the identity,
// so the bloom is the bright filter of the grey, max(g - t, 0) / (1 - t) x
// mix(1, alpha, mask), blended by the composite pass: screen 1 - (1 - g)(1 -
// b s) or add g + b s.
TEST_F(GlowBlurEffectsGLTest, BloomOnUniformGreyFollowsItsClosedForm)
{
    struct Case {
        const char* name;
        int compositePass;
        float threshold;
        float mask;
        float strength;
    };
    const Case cases[] = {
        {"screen, defaults", 0, 0.5f, 0.5f, 1.0f},
        {"screen, high threshold", 0, 0.7f, 1.0f, 0.8f},
        {"add", 1, 0.5f, 0.0f, 0.25f},
        {"threshold above the grey", 0, 0.9f, 0.5f, 1.0f},
    };
    constexpr float kGrey = 0.8f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBehaviour& effect = NewEffect("GlowFlaresProbe", kGlowShaders);
        Set(effect, "compositePass", c.compositePass);
        Set(effect, "glowThreshold", c.threshold);
        Set(effect, "glowMaskAmount", c.mask);
        Set(effect, "glowStrength", c.strength);
        RenderTexture* source = Temporary(kSize, kSize);
        ASSERT_NE(source, nullptr);
        Fill(*source, 0, 0, kSize, kSize, kGrey);
        const std::vector<uint8_t> pixels = Render(effect, *source);
        GetRenderBufferManager().ReleaseTempBuffer(source);
        ASSERT_FALSE(pixels.empty());

        const float bright = std::max(kGrey - c.threshold, 0.0f) / (1.0f - c.threshold);   // alpha 1: no mask
        const float bloom = std::clamp(bright * c.strength, 0.0f, 1.0f);
        const float expected = c.compositePass == 0 ? 1.0f - (1.0f - kGrey) * (1.0f - bloom) : kGrey + bright * c.strength;
        const int want = static_cast<int>(std::lround(std::clamp(expected, 0.0f, 1.0f) * 255.0f));
        for (int y : {0, kSize / 2, kSize - 1}) {
            for (int x : {0, kSize / 3, kSize - 1}) {
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(Channel(pixels, x, y, ch), want, 3) << x << "," << y << " channel " << ch;
            }
        }
    }
}

// A picture black on the left half and white on the right: each effect
// blends a blur of it over it, which keeps the mean (the blurs and the blends
// are symmetric about grey) and leaves values between black and white at the
// edge.
TEST_F(GlowBlurEffectsGLTest, BlurCompositesKeepTheMeanAndSoftenTheEdge)
{
    struct Case {
        const char* className;
        ShaderFields shaders;
        std::function<void(MonoBehaviour&)> configure;
    };
    const Case cases[] = {
        {"QuarterBlurProbe",
         {{"compositeShader", "BlurComposite.shader"}, {"blurShader", "SeparableBlur.shader"}},
         [](MonoBehaviour&) {}},
        {"DepthPrepassProbe",
         {{"blurShader", "SeparableBlur.shader"},
          {"prepassShader", "DepthBlurPrepass.shader"},
          {"combineShader", "DepthBlurCombine.shader"}},
         [](MonoBehaviour& effect) {
             Set(effect, "spread", 16.0f);
             Set(effect, "blurRounds", 2);
         }},
        {"BlurOverlayProbe",
         {{"compositeShader", "OverlayComposite.shader"},
          {"blurShader", "SeparableBlur.shader"},
          {"prepareShader", "OverlayPrepare.shader"}},
         [](MonoBehaviour& effect) { Set(effect, "spread", 16.0f); }},
    };
    // The depth pre-pass reads the camera's depth texture: all far plane
    // (the clear value 1 with near 1 and far 100 makes a linear depth of 1).
    RenderTexture* depth = Temporary(kSize, kSize);
    ASSERT_NE(depth, nullptr);
    Fill(*depth, 0, 0, kSize, kSize, 1.0f);
    ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister("_CameraDepthTexture"), depth);
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecZBufferParams, Vector4f(-99.0f, 100.0f, -0.99f, 1.0f));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        MonoBehaviour& effect = NewEffect(c.className, c.shaders);
        c.configure(effect);
        RenderTexture* source = Temporary(kSize, kSize);
        ASSERT_NE(source, nullptr);
        Fill(*source, 0, 0, kSize / 2, kSize, 0.0f);
        Fill(*source, kSize / 2, 0, kSize / 2, kSize, 1.0f);
        const std::vector<uint8_t> pixels = Render(effect, *source);
        GetRenderBufferManager().ReleaseTempBuffer(source);
        ASSERT_FALSE(pixels.empty());

        for (int ch = 0; ch < 3; ++ch) {
            double sum = 0.0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x)
                    sum += Channel(pixels, x, y, ch);
            }
            EXPECT_NEAR(sum / (kSize * kSize), 127.5, 2.0) << "channel " << ch;
        }
        // Far from the edge the picture stays black and white.
        EXPECT_LE(Channel(pixels, 2, kSize / 2, 0), 2);
        EXPECT_GE(Channel(pixels, kSize - 3, kSize / 2, 0), 253);
        int intermediate = 0;
        for (int x = kSize / 2 - 4; x < kSize / 2 + 4; ++x) {
            const int value = Channel(pixels, x, kSize / 2, 0);
            intermediate += value > 10 && value < 245 ? 1 : 0;
        }
        EXPECT_GE(intermediate, 2) << "soft values at the edge";
    }
    ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister("_CameraDepthTexture"), nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(depth);
}

} // namespace
} // namespace Velto
