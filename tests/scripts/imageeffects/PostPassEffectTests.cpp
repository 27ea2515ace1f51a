// The C# copies of the camera image effects (scripts/imageeffects/
// Assembly-CSharp) on a headless ES 2.0 context: their settings, the values
// they hand to their materials, their start checks, and (label gfx) the
// pixels they write. The effects' sources are compiled into the test
// assembly with the test classes (managed/), which reach the engine side
// through the hooks below.
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "BundleBuilder.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/XorshiftRandom.h"
#include "Support/ConsoleCapture.h"
#include "Support/GlesDeviceTarget.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

class PostPassEffectTests;
PostPassEffectTests* g_Fixture = nullptr;
Shader* g_CopyShader = nullptr;

// ---- Hooks (EffectTestHooks in managed/EffectTestSupport.cs) ----

// A shader of the module's shader folder, by file name.
MonoObject* EffectTestHooks_LoadShader(MonoString* file)
{
    const std::string path = std::string(VELTO_TEST_EFFECT_SHADER_DIR) + "/" + ManagedStringToString(file);
    std::ifstream stream(path);
    if (!stream) {
        ADD_FAILURE() << "no shader file " << path;
        return nullptr;
    }
    std::stringstream text;
    text << stream.rdbuf();
    Shader* shader = CreateObjectOfClass<Shader>();
    shader->SetScriptText(text.str());
    return GetManagedTwin(shader);
}

MonoObject* EffectTestHooks_ShaderFromText(MonoString* text)
{
    Shader* shader = CreateObjectOfClass<Shader>();
    shader->SetScriptText(ManagedStringToString(text));
    return GetManagedTwin(shader);
}

const ShaderText::ShaderPropertySheet* SheetOf(MonoObject* handle)
{
    Material* const material = ResolveManagedHandle<Material>(handle);
    return material != nullptr ? material->GetPropertySheet() : nullptr;
}

FastPropertyName PropertyOf(MonoString* name)
{
    return FastPropertyName::LookupOrRegister(ManagedStringToString(name).c_str());
}

// The float property; NaN when the material has none of that name.
float EffectTestHooks_FloatOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const float* value = sheet != nullptr ? sheet->FindFloat(PropertyOf(name)) : nullptr;
    return value != nullptr ? *value : std::numeric_limits<float>::quiet_NaN();
}

// The vector (or colour) property; NaN components when there is none.
void EffectTestHooks_VectorOf(MonoObject* material, MonoString* name, Vector4f& outValue)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const Vector4f* value = sheet != nullptr ? sheet->FindVector(PropertyOf(name)) : nullptr;
    const float none = std::numeric_limits<float>::quiet_NaN();
    outValue = value != nullptr ? *value : Vector4f(none, none, none, none);
}

// The matrix property; all NaN when there is none.
void EffectTestHooks_MatrixOf(MonoObject* material, MonoString* name, Matrix4x4f& outValue)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const Matrix4x4f* value = sheet != nullptr ? sheet->FindMatrix(PropertyOf(name)) : nullptr;
    if (value != nullptr) {
        outValue = *value;
        return;
    }
    for (int i = 0; i < 16; ++i)
        outValue.m_Data[i] = std::numeric_limits<float>::quiet_NaN();
}

// The device texture ID the property holds; 0 without one, -1 without the property.
int32_t EffectTestHooks_TextureIDOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const ShaderText::TextureProperty* entry = sheet != nullptr ? sheet->FindTexture(PropertyOf(name)) : nullptr;
    return entry != nullptr && entry->texEnv != nullptr ? entry->texEnv->GetAssignedTextureID() : -1;
}

int32_t EffectTestHooks_TextureID(MonoObject* texture)
{
    const Texture* resolved = ResolveManagedHandle<Texture>(texture);
    return resolved != nullptr ? resolved->GetTextureID() : 0;
}

// Render textures of our GL device are never stored upside down; the flip
// branch of the effects is reached by giving a texture a negative texel
// height, as a flipping device would.
struct TexelSizeAccess : Texture {
    static void Set(Texture& texture, float x, float y)
    {
        constexpr void (Texture::*setter)(float, float) = &TexelSizeAccess::SetTexelSize;
        (texture.*setter)(x, y);
    }
};

void EffectTestHooks_StoreUpsideDown(MonoObject* handle)
{
    if (RenderTexture* texture = ResolveManagedHandle<RenderTexture>(handle))
        TexelSizeAccess::Set(*texture, texture->GetTexelSizeX(), -std::abs(texture->GetTexelSizeY()));
}

void EffectTestHooks_SeedRandom(int32_t seed)
{
    GetScriptRandomGenerator().Seed(static_cast<uint32_t>(seed));
}

// The next frame's delta time (Time.deltaTime) becomes seconds.
void EffectTestHooks_StepTime(float seconds)
{
    if (auto* clock = dynamic_cast<ManualClock*>(&GetTimeManagerClock()))
        clock->now += seconds;
    GetTimeManager()->UpdateFrameTime();
}

void EffectTestHooks_SetRenderTexturesEnabled(ScriptingBool enabled)
{
    SetRenderTexturesEnabled(enabled != 0);
}

void EffectTestHooks_SetDepthFormatSupported(ScriptingBool supported)
{
    GetGraphicsCaps().supportsRenderTextureFormat[1] = supported != 0;
}

// RGBA (0-255) of one pixel of a render texture.
void EffectTestHooks_ReadPixel(MonoObject* handle, int32_t x, int32_t y, Vector4f& outValue)
{
    RenderTexture* texture = ResolveManagedHandle<RenderTexture>(handle);
    if (texture == nullptr) {
        outValue = Vector4f(-1, -1, -1, -1);
        return;
    }
    // False also when the texture was already the target.
    RenderTexture::SetActive(texture, 0, 0);
    const std::array<int, 4> pixel = GlesDeviceTarget::ReadPixel(x, y);
    outValue = Vector4f(static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2]),
                        static_cast<float>(pixel[3]));
    RenderTexture::SetActive(nullptr, 0, 0);
}

// The messages the content tool's strict shader check gives the text on both
// GL devices, one a line; empty when it accepts it.
MonoString* EffectTestHooks_CheckShaderText(MonoString* text)
{
    std::unique_ptr<ShaderText::ParsedShader> parsed;
    std::vector<std::string> errors;
    const bool ok = CheckShaderText(ManagedStringToString(text), "literal", parsed, errors);
    std::string joined = ok ? "" : "refused";
    for (const std::string& error : errors)
        joined += (joined.empty() ? "" : "\n") + error;
    return CreateManagedString(joined);
}

// Scripts can set these but not read them.
ScriptingBool EffectTestHooks_IsEnabled(MonoObject* handle)
{
    const Behaviour* behaviour = ResolveManagedHandle<Behaviour>(handle);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1 : 0;
}

int32_t EffectTestHooks_HideFlagsOf(MonoObject* handle)
{
    const Object* object = ResolveManagedHandle<Object>(handle);
    return object != nullptr ? object->GetHideFlags() : -1;
}

void EffectTestHooks_SetFarClipPlane(MonoObject* handle, float distance)
{
    if (Camera* camera = ResolveManagedHandle<Camera>(handle))
        camera->SetFar(distance);
}

// The blit trace (one log line per blit) from StartBlits to TakeBlits.
std::unique_ptr<ConsoleCapture> g_BlitCapture;

void EffectTestHooks_StartBlits()
{
    g_BlitCapture = std::make_unique<ConsoleCapture>();
    SetBlitTraceEnabled(true);
}

MonoString* EffectTestHooks_TakeBlits()
{
    SetBlitTraceEnabled(false);
    std::string text;
    if (g_BlitCapture != nullptr) {
        for (const ConsoleCapture::Report& report : g_BlitCapture->Reports())
            text += (text.empty() ? "" : "\n") + report.message;
    }
    g_BlitCapture.reset();
    return CreateManagedString(text);
}

MonoObject* EffectTestHooks_NewEffect(MonoString* className);

// The behaviour fixture on a headless ES 2.0 context with the temporary
// render-texture pool, a 480 x 320 screen and render window, and the test
// hooks. Skipped where no ES 2.0 context can be had.
class PostPassEffectTests : public ScriptBehaviourTest {
public:
    MonoObject* NewEffect(const std::string& className)
    {
        GameObject& gameObject = NewGameObject("Effect Camera");
        std::string error;
        if (AddComponentByClassName(gameObject, "Camera", &error) == nullptr) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        return GetManagedTwin(&AddScript(gameObject, className.c_str()));
    }

protected:
    static void SetUpTestSuite()
    {
        static const InternalCall kCalls[] = {
            {"EffectTestHooks::LoadShader", &EffectTestHooks_LoadShader},
            {"EffectTestHooks::ShaderFromText", &EffectTestHooks_ShaderFromText},
            {"EffectTestHooks::FloatOf", &EffectTestHooks_FloatOf},
            {"EffectTestHooks::VectorOf", &EffectTestHooks_VectorOf},
            {"EffectTestHooks::MatrixOf", &EffectTestHooks_MatrixOf},
            {"EffectTestHooks::TextureIDOf", &EffectTestHooks_TextureIDOf},
            {"EffectTestHooks::TextureID", &EffectTestHooks_TextureID},
            {"EffectTestHooks::StoreUpsideDown", &EffectTestHooks_StoreUpsideDown},
            {"EffectTestHooks::SeedRandom", &EffectTestHooks_SeedRandom},
            {"EffectTestHooks::StepTime", &EffectTestHooks_StepTime},
            {"EffectTestHooks::SetRenderTexturesEnabled", &EffectTestHooks_SetRenderTexturesEnabled},
            {"EffectTestHooks::SetDepthFormatSupported", &EffectTestHooks_SetDepthFormatSupported},
            {"EffectTestHooks::ReadPixel", &EffectTestHooks_ReadPixel},
            {"EffectTestHooks::CheckShaderText", &EffectTestHooks_CheckShaderText},
            {"EffectTestHooks::NewEffect", &EffectTestHooks_NewEffect},
            {"EffectTestHooks::StartBlits", &EffectTestHooks_StartBlits},
            {"EffectTestHooks::TakeBlits", &EffectTestHooks_TakeBlits},
            {"EffectTestHooks::IsEnabled", &EffectTestHooks_IsEnabled},
            {"EffectTestHooks::HideFlagsOf", &EffectTestHooks_HideFlagsOf},
            {"EffectTestHooks::SetFarClipPlane", &EffectTestHooks_SetFarClipPlane},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
        // One context for the suite: the device's state caches outlive a
        // context, so each test does not get a new one.
        s_Target = new GlesDeviceTarget();
        if (s_Target->Open(false, 64, true)) {
            ShaderText::InitializeGlobals();
        } else {
            delete s_Target;
            s_Target = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        delete s_Target;
        s_Target = nullptr;
    }

    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        if (s_Target == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 2.0 context";
        InitRenderBufferManager();
        if (GetScriptMapperNoCheck() == nullptr) {
            m_Mapper = CreateObjectOfClass<ScriptMapper>();
            SetManagerByIndex(kScriptMapperSlot, m_Mapper);
        }
        // The plain copy blit's built-in shader.
        std::ifstream copyText(VELTO_BUILTIN_SHADER_DIR + "/Internal-BlitCopy.shader");
        std::stringstream text;
        text << copyText.rdbuf();
        g_CopyShader = CreateObjectOfClass<Shader>();
        g_CopyShader->SetScriptText(text.str());
        m_Environment.findBuiltinShader = [](const char* file) -> Shader* {
            return std::string(file) == "Internal-BlitCopy.shader" ? g_CopyShader : nullptr;
        };
        SetManagerByIndex(kRenderManagerSlot, m_RenderManager.Get());
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        CreateScreenManager();
        m_ScreenManager = true;
        GetScreenManager()->SetScreenSize(480, 320);
        m_DepthFormat = GetGraphicsCaps().supportsRenderTextureFormat[1];
        g_Fixture = this;
    }

    void TearDown() override
    {
        g_Fixture = nullptr;
        SetBlitTraceEnabled(false);
        g_BlitCapture.reset();
        if (m_ScreenManager)
            DestroyScreenManager();
        m_ScreenManager = false;
        DestroyTestObjects();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        CleanupImageFilters();
        g_CopyShader = nullptr;
        CleanupRenderBufferManager();
        ReleaseAllRenderTextures();
        DestroyEveryObjectOfClass(ClassIDs::Material);
        DestroyEveryObjectOfClass(ClassIDs::Shader);
        if (m_Mapper != nullptr) {
            SetManagerByIndex(kScriptMapperSlot, nullptr);
            DestroyObjectImmediately(m_Mapper);
            m_Mapper = nullptr;
        }
        SetRenderTexturesEnabled(true);
        GetGraphicsCaps().supportsRenderTextureFormat[1] = m_DepthFormat;
        ScriptBehaviourTest::TearDown();
    }

    static GlesDeviceTarget* s_Target;
    bool m_DepthFormat = false;
    ScriptMapper* m_Mapper = nullptr;
    bool m_ScreenManager = false;
    Testing::TestCameraEnvironment m_Environment;
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    ScopedObject<RenderManager> m_RenderManager = ScopedObject<RenderManager>::Create();
};

GlesDeviceTarget* PostPassEffectTests::s_Target = nullptr;

MonoObject* EffectTestHooks_NewEffect(MonoString* className)
{
    return g_Fixture != nullptr ? g_Fixture->NewEffect(ManagedStringToString(className)) : nullptr;
}

// The test classes share their names with the effects they test, so they
// live in the namespace EffectTests.
#define EFFECT_TEST(className)                                                                                         \
    TEST_F(PostPassEffectTests, className)                                                                             \
    {                                                                                                                  \
        RunManagedTestClass("EffectTests." #className);                                                              \
    }

EFFECT_TEST(WarpPasses)
EFFECT_TEST(ConeBlurAndGlow)
EFFECT_TEST(ContrastAdaptPass)
EFFECT_TEST(TrailBlendPass)
EFFECT_TEST(GrainPass)
EFFECT_TEST(DepthShadePass)
EFFECT_TEST(EffectsWithoutRenderTextures)

// Without render textures an effect switches itself off at Start and the
// camera's frame equals the one it draws with no effect at all; with them
// the same effect turns the frame into its negative.
TEST_F(PostPassEffectTests, WithoutRenderTexturesTheFrameEqualsTheUnfilteredOne)
{
    const ColorRGBAf background(51.0f / 255.0f, 77.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    auto newCamera = [&]() -> GameObject& {
        GameObject& owner = NewGameObject("Effect Camera");
        Camera* camera = static_cast<Camera*>(AddComponentByClassName(owner, "Camera"));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(background);
        return owner;
    };
    // The effect blends fully towards the negative (amount 1).
    auto addEffect = [&](GameObject& owner) -> MonoBehaviour& {
        MonoBehaviour& effect = AddScript(owner, "FloatParamPass");
        MonoObject* shader = EffectTestHooks_LoadShader(CreateManagedString("InvertBlend.shader"));
        MonoClass* klass = mono_object_get_class(effect.GetInstance());
        mono_field_set_value(effect.GetInstance(), mono_class_get_field_from_name(klass, "shader"), shader);
        float amount = 1.0f;
        mono_field_set_value(effect.GetInstance(), mono_class_get_field_from_name(klass, "amount"), &amount);
        MonoObject* exception = nullptr;
        InvokeManagedMethod(Method(effect, "Start"), effect.GetInstance(), nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        return effect;
    };
    auto frame = [](GameObject& owner) {
        owner.QueryComponent<Camera>()->Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        RenderTexture::SetActive(nullptr, -1, 0);
        return GlesDeviceTarget::ReadPixel(2, 2);
    };
    const std::array<int, 4> unfiltered = frame(newCamera());
    EXPECT_NEAR(unfiltered[0], 51, 1);
    EXPECT_NEAR(unfiltered[1], 77, 1);
    EXPECT_NEAR(unfiltered[2], 128, 1);

    GameObject& filteredCamera = newCamera();
    EXPECT_TRUE(addEffect(filteredCamera).GetEnabled());
    const std::array<int, 4> filtered = frame(filteredCamera);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(filtered[c], 255 - unfiltered[c], 2) << "the negative, channel " << c;

    SetRenderTexturesEnabled(false);
    GameObject& plainCamera = newCamera();
    EXPECT_FALSE(addEffect(plainCamera).GetEnabled()) << "switched off at Start";
    const std::array<int, 4> withoutTextures = frame(plainCamera);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(withoutTextures[c], unfiltered[c]) << "channel " << c;
    SetRenderTexturesEnabled(true);
}

} // namespace
} // namespace Velto::Testing
