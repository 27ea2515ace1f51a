// The managed Texture, Texture2D, RenderTexture, GL, Material and Shader
// classes over their internal calls on the recording device: tested from C#
// (TextureTests.cs, GLTests.cs, MaterialTests.cs), and the bindings' argument checks from here, one managed call
// per row (GraphicsArgumentCalls.cs).
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Support/ConsoleCapture.h"
#include "Support/RenderTextureTestCaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Velto::Testing {

namespace {

// The device the fixture installs (null outside a test).
RecordingGfxDevice* g_Device = nullptr;

// ---- Hooks (TextureTests.cs) ----

MonoString* GraphicsTestHooks_TakeDeviceCalls()
{
    // Joins the recorded calls with newlines and no trailing one, so "A" and "B" give "A\nB". It
    // then clears the record, so each take returns only the calls made since the one before.
    std::string text;
    if (g_Device != nullptr) {
        for (const std::string& call : g_Device->GetCalls())
            text += (text.empty() ? "" : "\n") + call;
        g_Device->ClearCalls();
    }
    return CreateManagedString(text);
}

MonoObject* GraphicsTestHooks_MakeLoadedTexture(MonoString* name, ScriptingBool readable, ScriptingBool readAllowed)
{
    // A 4 × 4 ARGB32 texture; readable and read-allowed are set separately, so tests can mix them.
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->ResetToDefaults();
    texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
    texture->SetName(ManagedStringToString(name).c_str());
    texture->SetIsReadable(readable != 0);
    texture->SetReadAllowed(readAllowed != 0);
    return GetManagedTwin(texture);
}

int32_t GraphicsTestHooks_TextureCount()
{
    // With no output vector this only counts the objects.
    return FindObjectsOfClass(ClassIDs::Texture2D, nullptr, false);
}

MonoString* GraphicsTestHooks_Settings(MonoObject* handle)
{
    const Texture* texture = ResolveManagedHandle<Texture>(handle);
    // A handle that does not resolve gives "none"; otherwise the filter mode, wrap mode and aniso
    // level are printed as three integers separated by spaces.
    if (texture == nullptr)
        return CreateManagedString("none");
    char text[64];
    std::snprintf(text, sizeof(text), "%d %d %d", texture->GetFilterMode(), texture->GetWrapMode(),
                  texture->GetAnisoLevel());
    return CreateManagedString(text);
}

ScriptingBool GraphicsTestHooks_HasImageData(MonoObject* handle)
{
    const Texture2D* texture = ResolveManagedHandle<Texture2D>(handle);
    // False both for a handle that does not resolve and for a texture without image data.
    return texture != nullptr && texture->HasImageData() ? 1 : 0;
}

MonoString* GraphicsTestHooks_Describe(MonoObject* handle)
{
    const RenderTexture* texture = ResolveManagedHandle<RenderTexture>(handle);
    if (texture == nullptr)
        return CreateManagedString("none");
    char text[64];
    // The color and depth formats are printed as integers, followed by "script" or "engine" and
    // "created" or "uncreated".
    std::snprintf(text, sizeof(text), "%d %d %s %s", texture->GetColorFormat(), texture->GetDepthFormat(),
                  texture->IsCreatedFromScript() ? "script" : "engine", texture->IsCreated() ? "created" : "uncreated");
    return CreateManagedString(text);
}

ScriptingBool GraphicsTestHooks_IsActive(MonoObject* handle)
{
    const RenderTexture* texture = ResolveManagedHandle<RenderTexture>(handle);
    return texture != nullptr && RenderTexture::GetActive() == texture ? 1 : 0;
}

enum DeviceMatrixKind { kDeviceWorld = 0, kDeviceView = 1, kDeviceProjection = 2 };

void GraphicsTestHooks_DeviceMatrix(int32_t which, Matrix4x4f& outMatrix)
{
    // Any value other than 0 or 1 selects the projection matrix.
    if (which == kDeviceWorld)
        outMatrix = g_Device->GetWorldMatrix();
    else if (which == kDeviceView)
        outMatrix = g_Device->GetViewMatrix();
    else
        outMatrix = g_Device->GetProjectionMatrix();
}

void GraphicsTestHooks_SetDeviceMatrix(int32_t which, const Matrix4x4f& matrix)
{
    // As in DeviceMatrix, any value other than 0 or 1 writes the projection matrix.
    if (which == kDeviceWorld)
        g_Device->SetWorldMatrix(matrix);
    else if (which == kDeviceView)
        g_Device->SetViewMatrix(matrix);
    else
        g_Device->SetProjectionMatrix(matrix);
}

// ---- Hooks (MaterialTests.cs) ----

const ShaderText::ShaderPropertySheet* SheetOf(MonoObject* handle)
{
    // A handle that does not resolve gives a null sheet, so the hooks below treat a missing
    // material like a missing property.
    Material* const material = ResolveManagedHandle<Material>(handle);
    return material != nullptr ? material->GetPropertySheet() : nullptr;
}

FastPropertyName PropertyOf(MonoString* name)
{
    // Looking a name up registers it if it is new.
    return FastPropertyName::LookupOrRegister(ManagedStringToString(name).c_str());
}

MonoString* MaterialTestHooks_ColorOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const Vector4f* value = sheet != nullptr ? sheet->FindVector(PropertyOf(name)) : nullptr;
    if (value == nullptr)
        return CreateManagedString("none");
    char text[96];
    // Each component is printed with %g, so (1, 0.5, 0, 1) prints "1 0.5 0 1".
    std::snprintf(text, sizeof(text), "%g %g %g %g", value->x, value->y, value->z, value->w);
    return CreateManagedString(text);
}

float MaterialTestHooks_FloatOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const float* value = sheet != nullptr ? sheet->FindFloat(PropertyOf(name)) : nullptr;
    // -12345 marks a property that could not be found.
    return value != nullptr ? *value : -12345.0f;
}

// The device texture ID the property holds; 0 without one, -1 without the property.
int32_t MaterialTestHooks_TextureIDOf(MonoObject* material, MonoString* name)
{
    const ShaderText::ShaderPropertySheet* sheet = SheetOf(material);
    const ShaderText::TextureProperty* entry = sheet != nullptr ? sheet->FindTexture(PropertyOf(name)) : nullptr;
    // An entry without a texture environment also gives -1.
    return entry != nullptr && entry->texEnv != nullptr ? entry->texEnv->GetAssignedTextureID() : -1;
}

int32_t MaterialTestHooks_TextureID(MonoObject* texture)
{
    const Texture* resolved = ResolveManagedHandle<Texture>(texture);
    // A texture handle that does not resolve gives 0.
    return resolved != nullptr ? resolved->GetTextureID() : 0;
}

// A shader of the text, registered with the script mapper under its name.
void MaterialTestHooks_RegisterShader(MonoString* name, MonoString* text)
{
    // The shader is named only through the mapper entry; the object itself gets no name here.
    Shader* shader = CreateObjectOfClass<Shader>();
    shader->SetScriptText(ManagedStringToString(text));
    GetScriptMapperNoCheck()->AddShader(shader, ManagedStringToString(name));
}

// Whether the handle's object is marked to survive level loads.
ScriptingBool MaterialTestHooks_SurvivesLevelLoads(MonoObject* handle)
{
    const InstanceID id = InstanceIDOfManagedObject(handle);
    // An ID of 0 means the managed object has no native object.
    return id != 0 && GetDontDestroyOnLoadObjects().count(id) != 0 ? 1 : 0;
}

int32_t MaterialTestHooks_MaterialCount()
{
    return FindObjectsOfClass(ClassIDs::Material, nullptr, false);
}

void DestroyEveryTexture()
{
    // The textures are gathered before any is destroyed, so the search finishes before the
    // registry changes.
    std::vector<Object*> textures;
    FindObjectsOfClass(ClassIDs::Texture, &textures, false);
    for (Object* texture : textures)
        DestroyObjectImmediately(texture);
}

// The script fixture with the recording device (render textures of ARGB32 up
// to 2048 pixels) and the temporary render-texture pool.
class GraphicsBindingTests : public ScriptBehaviourTest {
protected:
    static void SetUpTestSuite()
    {
        // The table is static, so it stays valid however the registry holds it.
        static const InternalCall kCalls[] = {
            {"GraphicsTestHooks::TakeDeviceCalls", &GraphicsTestHooks_TakeDeviceCalls},
            {"GraphicsTestHooks::MakeLoadedTexture", &GraphicsTestHooks_MakeLoadedTexture},
            {"GraphicsTestHooks::TextureCount", &GraphicsTestHooks_TextureCount},
            {"GraphicsTestHooks::Settings", &GraphicsTestHooks_Settings},
            {"GraphicsTestHooks::HasImageData", &GraphicsTestHooks_HasImageData},
            {"GraphicsTestHooks::Describe", &GraphicsTestHooks_Describe},
            {"GraphicsTestHooks::IsActive", &GraphicsTestHooks_IsActive},
            {"GraphicsTestHooks::DeviceMatrix", &GraphicsTestHooks_DeviceMatrix},
            {"GraphicsTestHooks::SetDeviceMatrix", &GraphicsTestHooks_SetDeviceMatrix},
            {"MaterialTestHooks::ColorOf", &MaterialTestHooks_ColorOf},
            {"MaterialTestHooks::FloatOf", &MaterialTestHooks_FloatOf},
            {"MaterialTestHooks::TextureIDOf", &MaterialTestHooks_TextureIDOf},
            {"MaterialTestHooks::TextureID", &MaterialTestHooks_TextureID},
            {"MaterialTestHooks::RegisterShader", &MaterialTestHooks_RegisterShader},
            {"MaterialTestHooks::MaterialCount", &MaterialTestHooks_MaterialCount},
            {"MaterialTestHooks::SurvivesLevelLoads", &MaterialTestHooks_SurvivesLevelLoads},
        };
        // A static local is initialized once, so the calls are registered once per process however
        // often the suite is set up.
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        SetRenderTextureTestCaps();
        // The raw pointer is taken before the move, because after the move the unique_ptr is
        // empty.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        g_Device = device.get();
        SetGfxDevice(std::move(device));
        InitRenderBufferManager();
        // A mapper is made only if none is installed; a non-null m_Mapper marks one this fixture
        // owns and removes in TearDown.
        if (GetScriptMapperNoCheck() == nullptr) {
            m_Mapper = CreateObjectOfClass<ScriptMapper>();
            SetManagerByIndex(kScriptMapperSlot, m_Mapper);
        }
    }

    void TearDown() override
    {
        // The device is destroyed only after the render textures, materials, shaders and textures.
        // g_Device is cleared with it, so TakeDeviceCalls returns an empty string afterwards.
        CleanupRenderBufferManager();
        ReleaseAllRenderTextures();
        DestroyEveryObjectOfClass(ClassIDs::Material);
        DestroyEveryObjectOfClass(ClassIDs::Shader);
        if (m_Mapper != nullptr) {
            SetManagerByIndex(kScriptMapperSlot, nullptr);
            DestroyObjectImmediately(m_Mapper);
            m_Mapper = nullptr;
        }
        DestroyEveryTexture();
        DestroyGfxDevice();
        g_Device = nullptr;
        // Puts back default caps, replacing those set by SetRenderTextureTestCaps.
        GetGraphicsCaps() = GraphicsCaps();
        ScriptBehaviourTest::TearDown();
    }

    ScriptMapper* m_Mapper = nullptr;
};

// Each line runs the named C# test class under this fixture.
VELTO_MANAGED_TEST_F(GraphicsBindingTests, TextureTests)
VELTO_MANAGED_TEST_F(GraphicsBindingTests, GLTests)
VELTO_MANAGED_TEST_F(GraphicsBindingTests, MaterialTests)

// ---- Argument checks ----

// What a managed call ended with: its result text, or the class and message
// of the exception it threw.
struct CallOutcome {
    // Empty when the call threw.
    std::string result;
    std::string exceptionClass;
    std::string message;
};

// Runs the static, parameterless method of GraphicsArgumentCalls with no instance. If it throws,
// the outcome takes the exception's class name and its Message text in place of a result.
CallOutcome RunArgumentCall(const char* method)
{
    CallOutcome outcome;
    MonoMethod* handle = MethodOf(ScriptClass("GraphicsArgumentCalls"), method, 0);
    EXPECT_NE(handle, nullptr) << method;
    // A missing method is recorded as a failure that does not stop the test, so the remaining rows
    // still run.
    if (handle == nullptr)
        return outcome;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(handle, nullptr, nullptr, &exception);
    if (exception == nullptr) {
        outcome.result = ResultText(result);
        return outcome;
    }
    MonoClass* klass = mono_object_get_class(exception);
    outcome.exceptionClass = mono_class_get_name(klass);
    // Message is looked up on the base exception class, so this works for any exception subclass.
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* message = mono_property_get_value(property, exception, nullptr, nullptr);
    outcome.message = ResultText(message);
    return outcome;
}

struct ArgumentCase {
    const char* method;
    const char* result;           // for calls that return
    const char* exceptionClass;   // "" when nothing is thrown
    const char* message;
    const char* report;           // a console report the call must make, "" for none at all
    // Both flags only add checks; false leaves device calls or texture counts unchecked.
    bool noDeviceCall;            // the device hears nothing
    bool noTextureLeft;           // the call leaves no new texture behind
};

constexpr ArgumentCase kArgumentCases[] = {
    {"GetPixelsNegativeWidth", "", "VeltoException",
     "Texture2D.GetPixels: the block size -3 x 2 is negative; width and height must be 0 or more", "", false, false},
    // Wrapped to 0 in 32 bits; refused as negative before any size is computed.
    {"GetPixelsNegativeBoth", "", "VeltoException",
     "Texture2D.GetPixels: the block size -65536 x -65536 is negative; width and height must be 0 or more", "",
     false, false},
    {"GetPixelsHugeBlock", "null", "", "", "", false, false},
    {"GetPixelsOutside", "array 4", "", "", "Texture rectangle is out of bounds (3 + 2 > 4)", false, false},
    {"SetPixelsNegativeHeight", "", "VeltoException",
     "Texture2D.SetPixels: the block size 2 x -1 is negative; width and height must be 0 or more", "", false,
     false},
    {"SetPixelsShortArray", "", "", "", "Array size must be at least width*height", false, false},
    {"CreateTooWide", "", "VeltoException", "Failed to create texture because of invalid parameters.",
     "Texture has out of range widht / height", false, true},
    {"CreateUnknownFormat", "", "VeltoException", "Failed to create texture because of invalid parameters.",
     "TextureFormat is invalid!", false, true},
    {"WidthOfDestroyed", "", "NullReferenceException", "", "", false, false},
    {"BeginInvalidMode", "", "VeltoException", "Invalid mode for GL.Begin", "", true, true},
    {"BlitWithoutMaterial", "", "", "", "Graphics.Blit: material is null", true, true},
    {"BlitMultiTapWithoutMaterial", "", "", "", "Graphics.BlitMultiTap: material is null", true, true},
    {"ClearWithSkyboxWithoutCamera", "", "", "", "", true, true},
    {"ReleaseNullTemporary", "", "", "", "", true, true},
    {"ActivateDestroyedRenderTexture", "", "", "", "", false, false},
};

// Each row starts from an empty device record, a texture count taken beforehand and a fresh
// console capture.
TEST_F(GraphicsBindingTests, ArgumentChecksRaiseOrReportAndNeverCrash)
{
    for (const ArgumentCase& c : kArgumentCases) {
        SCOPED_TRACE(c.method);
        g_Device->ClearCalls();
        const int texturesBefore = GraphicsTestHooks_TextureCount();
        ConsoleCapture capture;
        const CallOutcome outcome = RunArgumentCall(c.method);
        EXPECT_EQ(outcome.exceptionClass, c.exceptionClass);
        // A result is compared only when nothing was thrown. An empty expected message, as for
        // NullReferenceException, leaves the exception's message unchecked.
        if (outcome.exceptionClass.empty()) {
            EXPECT_EQ(outcome.result, c.result);
        } else if (c.message[0] != '\0') {
            EXPECT_EQ(outcome.message, c.message);
        }
        if (c.report[0] == '\0') {
            EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
        } else {
            // The fatal assertion ends the whole test on a wrong count, so the rows after it do
            // not run.
            ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
            EXPECT_NE(capture.Reports()[0].message.find(c.report), std::string::npos) << capture.Reports()[0].message;
        }
        if (c.noDeviceCall) {
            // The streamed text is evaluated only when the check fails, so front() is read only
            // when the list is non-empty.
            EXPECT_TRUE(g_Device->GetCalls().empty()) << g_Device->GetCalls().front();
        }
        if (c.noTextureLeft) {
            // Compared with the count taken before the call, so textures from earlier rows do not
            // matter.
            EXPECT_EQ(GraphicsTestHooks_TextureCount(), texturesBefore);
        }
    }
}

} // namespace

} // namespace Velto::Testing
