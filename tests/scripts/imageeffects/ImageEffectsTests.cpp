// The image-effect scripts of both modules in the script host, drawing on the
// recording device: device checks, materials, the drawing operations (their
// corners and a balanced matrix stack), the single-pass effects (their
// material values through the blit trace) and timed self-destruction.
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"
#include "Support/TestPaths.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace Velto {
namespace {

using Testing::ConsoleCapture;

// Reads the whole file into a string; a path that cannot be opened gives an empty string rather
// than an error, which the property test catches with its non-empty check.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Joins the build-configured shader directory and the file name with a slash, so callers pass only
// a bare name such as "InvertBlend.shader".
std::string ModuleShader(const char* file)
{
    return ReadText(std::string(VELTO_IMAGE_EFFECT_SHADER_DIR) + "/" + file);
}

// The field of the instance's class or of a base class.
MonoClassField* FindField(MonoObject* instance, const char* name)
{
    // Walks from the instance's own class up through every parent until the chain ends, so a field
    // declared on a base class of a probe is still found; the first match wins, so a derived field
    // hides a base field of the same name.
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass)) {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
    }
    // No class in the chain has the name; the setters below turn this into a failed assertion
    // naming the field.
    return nullptr;
}

// Each test gets a fresh recording device, adjusted graphics caps and a started render buffer
// manager; TearDown undoes all of it in reverse so one test's globals never leak into the next.
class ImageEffectsTest : public Testing::ScriptBehaviourTest {
protected:
    void SetUp() override
    {
        Testing::ScriptBehaviourTest::SetUp();
        // The recording device keeps the calls it receives as text, which the drawing tests read
        // back through m_Device.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        // The raw pointer is taken before the move, because the unique_ptr is empty once ownership
        // passes to SetGfxDevice.
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        // The caps are copied before any change so TearDown can restore them whole; index 1 of
        // supportsRenderTextureFormat is the entry the depth-format test toggles per case.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        GetGraphicsCaps().supportsRenderTextureFormat[1] = true;
        // Started only after the device and caps are in place; TearDown cleans it up.
        InitRenderBufferManager();
    }

    void TearDown() override
    {
        // The blit trace and render-texture switch are reset here too, so a test that stopped
        // early on an ASSERT still leaves tracing off and render textures on.
        SetBlitTraceEnabled(false);
        SetRenderTexturesEnabled(true);
        Testing::ScriptBehaviourTest::TearDown();
        // A material made by NewMaterial is deleted only while the registry still maps its ID to
        // the same pointer; one already destroyed during the test is skipped, so it is never
        // deleted twice.
        for (Material* material : m_Materials) {
            if (FindObjectInRegistry(material->GetInstanceID()) == material)
                DeleteObjectInstance(material);
        }
        // No render texture stays active once its manager is cleaned up.
        RenderTexture::SetActive(nullptr, -1, 0);
        CleanupRenderBufferManager();
        CleanupImageFilters();
        // The caps go back to their saved values before the device they describe is destroyed
        // last.
        GetGraphicsCaps() = m_SavedCaps;
        DestroyGfxDevice();
    }

    // Every material made here is recorded so TearDown can delete it; tests use the returned
    // reference only to reach its shader or pass it to scripts.
    Material& NewMaterial(const std::string& shaderText)
    {
        Material* material = Material::CreateFromShaderText(shaderText, 0);
        m_Materials.push_back(material);
        return *material;
    }

    // Writes a managed object field: a native object is stored as its managed twin, and a null
    // value clears the field. The ASSERT only returns from this helper, so the calling test
    // continues.
    static void SetObjectField(MonoBehaviour& behaviour, const char* name, Object* value)
    {
        MonoClassField* field = FindField(behaviour.GetInstance(), name);
        ASSERT_NE(field, nullptr) << name;
        MonoObject* twin = value != nullptr ? GetManagedTwin(value) : nullptr;
        mono_field_set_value(behaviour.GetInstance(), field, twin);
    }

    // mono_field_set_value copies a value-type field from a pointer, so the float's address is
    // passed rather than a boxed object.
    static void SetFloatField(MonoBehaviour& behaviour, const char* name, float value)
    {
        MonoClassField* field = FindField(behaviour.GetInstance(), name);
        ASSERT_NE(field, nullptr) << name;
        mono_field_set_value(behaviour.GetInstance(), field, &value);
    }

    // The engine message OnRenderImage, as the camera sends it; false when it threw.
    static bool RenderImage(MonoBehaviour& effect, RenderTexture* source, RenderTexture* destination)
    {
        // The static EffectCalls.RenderImage takes the effect and both textures as its three
        // arguments; being static, it is invoked with no instance.
        MonoMethod* method = Testing::MethodOf(Testing::ScriptClass("EffectCalls"), "RenderImage", 3);
        void* arguments[] = {effect.GetInstance(), GetManagedTwin(source), GetManagedTwin(destination)};
        MonoObject* exception = nullptr;
        InvokeManagedMethod(method, nullptr, arguments, &exception);
        // Success means only that no managed exception came back in the out-parameter; the
        // method's return value is ignored.
        return exception == nullptr;
    }

    // Calls an instance method of the effect with at most one boxed argument.
    static MonoObject* Call(MonoBehaviour& effect, const char* name, void* argument = nullptr)
    {
        // The method is searched from the instance's class up through its parents, matching one
        // parameter when an argument is given and zero otherwise; for example, Call(effect,
        // "VerifyDeviceSupport", &needsDepth) finds the one-parameter form.
        MonoClass* klass = mono_object_get_class(effect.GetInstance());
        MonoMethod* method = nullptr;
        for (; klass != nullptr && method == nullptr; klass = mono_class_get_parent(klass))
            method = mono_class_get_method_from_name(klass, name, argument != nullptr ? 1 : 0);
        EXPECT_NE(method, nullptr) << name;
        // With a zero-parameter method the array is passed but its single slot is not read.
        void* arguments[] = {argument};
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeManagedMethod(method, effect.GetInstance(), arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name << " threw";
        return result;
    }

    // A render texture borrowed from the manager; each test gives back every one it takes with
    // ReleaseTempBuffer before it ends.
    RenderTexture* Temporary(int width, int height)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, 0, 0, false, false);
    }

    // Non-owning: the device belongs to the global set by SetGfxDevice and is destroyed in
    // TearDown.
    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<Material*> m_Materials;
};

VELTO_MANAGED_TEST_F(ImageEffectsTest, ScreenGridMeshTests)
VELTO_MANAGED_TEST_F(ImageEffectsTest, ScreenEffectCoreTests)

// The depth format matters only to effects that need depth.
TEST_F(ImageEffectsTest, VerifyDeviceSupportWithoutTheDepthFormat)
{
    struct Case {
        bool depthFormat;
        bool renderTextures;
        bool needsDepth;
        bool expected;
    };
    // The expected answer is true only when render textures are on and either the depth format
    // exists or the effect does not need depth; for example, {false, true, true} fails because
    // depth is needed but missing.
    const Case cases[] = {
        {true, true, false, true},   {true, true, true, true},    {false, true, false, true},
        {false, true, true, false},  {true, false, false, false},
    };
    for (const Case& c : cases) {
        GetGraphicsCaps().supportsRenderTextureFormat[1] = c.depthFormat;
        SetRenderTexturesEnabled(c.renderTextures);
        // A new object and script for each case, so an effect switched off by one case cannot
        // affect the next.
        GameObject& owner = NewGameObject("Effect");
        MonoBehaviour& effect = AddScript(owner, "CoreEffectProbe");
        ConsoleCapture capture;
        // A local mono_bool, so that its address can be the method's single value argument.
        mono_bool needsDepth = c.needsDepth;
        MonoObject* result = Call(effect, "VerifyDeviceSupport", &needsDepth);
        ASSERT_NE(result, nullptr);
        // The returned bool arrives boxed and is read through mono_object_unbox.
        const bool answer = *static_cast<mono_bool*>(mono_object_unbox(result)) != 0;
        EXPECT_EQ(answer, c.expected) << c.depthFormat << c.renderTextures << c.needsDepth;
        EXPECT_EQ(effect.GetEnabled(), c.expected) << "switched off exactly when unsupported";
        // The "not supported" message appears exactly in the cases that answer false.
        EXPECT_EQ(capture.Contains("is not supported on this device"), !c.expected);
        // Render textures are turned back on inside the loop, so the next case starts from its own
        // setting alone.
        SetRenderTexturesEnabled(true);
    }
}

// A missing shader: the effect switches off with a message and no material.
TEST_F(ImageEffectsTest, AMissingShaderSwitchesTheEffectOff)
{
    GameObject& owner = NewGameObject("Effect");
    MonoBehaviour& effect = AddScript(owner, "CoreEffectProbe");
    // The same parent-walking search as Call, repeated here because CreateEffectMaterial takes two
    // parameters, which Call cannot pass.
    MonoClass* klass = mono_object_get_class(effect.GetInstance());
    MonoMethod* method = nullptr;
    for (; klass != nullptr && method == nullptr; klass = mono_class_get_parent(klass))
        method = mono_class_get_method_from_name(klass, "CreateEffectMaterial", 2);
    ASSERT_NE(method, nullptr);
    // Both arguments are null.
    void* arguments[] = {nullptr, nullptr};
    MonoObject* exception = nullptr;
    ConsoleCapture capture;
    // A missing shader yields no material, yet no exception escapes the method.
    EXPECT_EQ(InvokeManagedMethod(method, effect.GetInstance(), arguments, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(effect.GetEnabled());
    EXPECT_TRUE(capture.Contains("shader is missing"));
}

// A one-texel frame: left, right, bottom, top quads per pass, v = 1 at y1.
TEST_F(ImageEffectsTest, PaintFrameOnA4By2Target)
{
    // Three empty passes; each pass draws the whole frame once.
    Material& material = NewMaterial("Shader \"Frame\" { SubShader { Pass { } Pass { } Pass { } } }");
    RenderTexture* target = Temporary(4, 2);
    ASSERT_NE(target, nullptr);
    // Both module classes expose PaintFrame and must draw the same vertices, so the device log is
    // cleared at the start of each run.
    for (const char* className : {"EffectDrawing", "EffectQuads"}) {
        m_Device->ClearCalls();
        // The script-language module: the image of the effect base.
        MonoImage* image = mono_class_get_image(mono_class_get_parent(Testing::ScriptClass("CoreEffectProbe")));
        // Static PaintFrame(target, material), looked up by name and a count of two parameters in
        // the module's image.
        MonoMethod* paint = Testing::MethodOf(mono_class_from_name(image, "", className), "PaintFrame", 2);
        ASSERT_NE(paint, nullptr) << className;
        void* arguments[] = {GetManagedTwin(target), GetManagedTwin(&material)};
        MonoObject* exception = nullptr;
        InvokeManagedMethod(paint, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr) << className;
        const std::vector<std::string> vertices = m_Device->CallsNamed("ImmediateVertex");
        // 3 passes × 4 quads × 4 corners = 48. On a 4×2 target one texel is 1/4 of the width and
        // 1/2 of the height of the 0..1 space.
        ASSERT_EQ(vertices.size(), 48u) << "three passes of four quads";
        EXPECT_EQ(vertices[0], "ImmediateVertex(0, 0, 0.1)");
        EXPECT_EQ(vertices[1], "ImmediateVertex(0.25, 0, 0.1)") << "the left quad is 0.25 wide";
        // Vertex 4 opens the right quad, whose x starts at 1 − 0.25 = 0.75.
        EXPECT_EQ(vertices[4], "ImmediateVertex(0.75, 0, 0.1)");
        // Vertices 8 to 11 are the bottom quad, spanning x 0..1 and y 0..0.5; vertex 10 is its
        // third corner (x2, y2) = (1, 0.5).
        EXPECT_EQ(vertices[10], "ImmediateVertex(1, 0.5, 0.1)") << "the bottom quad is 0.5 high";
        // Vertex 14 is the top quad's third corner, (1, 1), since that quad spans y 0.5..1.
        EXPECT_EQ(vertices[14], "ImmediateVertex(1, 1, 0.1)");
        const std::vector<std::string> coords = m_Device->CallsNamed("ImmediateTexCoordAll");
        ASSERT_FALSE(coords.empty());
        EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0, 1)") << "v is 1 at y1";
    }
    // One target serves both classes and is released after the loop.
    GetRenderBufferManager().ReleaseTempBuffer(target);
}

// ---- Drawing operations ----

// A static method of the script-language module (the image of the effect base).
MonoMethod* ModuleMethod(const char* className, const char* name, int argumentCount)
{
    // The module's image is reached through the parent class of CoreEffectProbe, so no module name
    // needs to be known here.
    MonoImage* image = mono_class_get_image(mono_class_get_parent(Testing::ScriptClass("CoreEffectProbe")));
    // Module classes live in the empty namespace.
    return Testing::MethodOf(mono_class_from_name(image, "", className), name, argumentCount);
}

// Turns recorded call text back into numbers. On a format mismatch the EXPECT fails, and the
// zero-initialised array keeps zeros for the fields that were not read.
std::array<float, 3> ParseVertex(const std::string& call)
{
    std::array<float, 3> v{};
    EXPECT_EQ(std::sscanf(call.c_str(), "ImmediateVertex(%f, %f, %f)", &v[0], &v[1], &v[2]), 3) << call;
    return v;
}

// Each pass draws the quad's corners (x1, y1), (x2, y1), (x2, y2), (x1, y2)
// with v = 1 at y1.
void ExpectQuads(const RecordingGfxDevice& device, int passes, float x1, float x2, float y1, float y2, float z)
{
    const std::vector<std::string> vertices = device.CallsNamed("ImmediateVertex");
    const std::vector<std::string> coords = device.CallsNamed("ImmediateTexCoordAll");
    // An ASSERT here returns only from this helper, so the calling test goes on to its next
    // checks.
    ASSERT_EQ(vertices.size(), 4u * passes);
    ASSERT_EQ(coords.size(), 4u * passes);
    // i % 4 picks the corner, so each pass is checked against the same four corners and uvs in the
    // same order.
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    const char* const uvs[4] = {"ImmediateTexCoordAll(0, 1)", "ImmediateTexCoordAll(1, 1)",
                                "ImmediateTexCoordAll(1, 0)", "ImmediateTexCoordAll(0, 0)"};
    for (size_t i = 0; i < vertices.size(); ++i) {
        const std::array<float, 3> v = ParseVertex(vertices[i]);
        // A tolerance of 1e-5 absorbs the decimal rounding of the recorded text.
        EXPECT_NEAR(v[0], corners[i % 4][0], 1e-5f) << vertices[i];
        EXPECT_NEAR(v[1], corners[i % 4][1], 1e-5f) << vertices[i];
        EXPECT_NEAR(v[2], z, 1e-5f) << vertices[i];
        EXPECT_EQ(coords[i], uvs[i % 4]);
    }
}

// DrawQuad: one quad per pass at depth 0.1 in the 0..1 space, the source as
// the material's main texture.
TEST_F(ImageEffectsTest, DrawQuadDrawsItsCornersWithEveryPass)
{
    // _MainTex is declared so that DrawQuad has a slot to bind the source into; the two passes
    // double the vertex count.
    Material& material = NewMaterial("Shader \"Two\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                                     "SubShader { Pass { } Pass { } } }");
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* target = Temporary(8, 8);
    float x1 = 0.25f, x2 = 0.75f, y1 = 0.1f, y2 = 0.9f;
    // Float arguments go by address, the form mono_runtime_invoke-style calls take value-type
    // arguments in; objects go as their managed twins.
    void* arguments[] = {&x1, &x2, &y1, &y2, GetManagedTwin(source), GetManagedTwin(target), GetManagedTwin(&material)};
    m_Device->ClearCalls();
    MonoObject* exception = nullptr;
    InvokeManagedMethod(ModuleMethod("EffectDrawing", "DrawQuad", 7), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    // Two passes give 8 vertices at x 0.25..0.75 and y 0.1..0.9.
    ExpectQuads(*m_Device, 2, x1, x2, y1, y2, 0.1f);
    EXPECT_EQ(material.GetTexture(FastPropertyName::LookupOrRegister("_MainTex")), source);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// DrawQuadAtDistance fills the camera's view at that distance: x from
// -aspect to aspect and y from -1 to 1 over cot(fov / 2), times the
// distance, at z = -distance.
TEST_F(ImageEffectsTest, DrawQuadAtDistanceFillsTheCamerasView)
{
    struct Case {
        float distance;
        float fov;
        float aspect;
    };
    // Three fields of view, all below 180, so the tangent stays finite and positive.
    const Case cases[] = {{1.0f, 90.0f, 2.0f}, {3.0f, 60.0f, 1.5f}, {0.5f, 120.0f, 0.75f}};
    Material& material = NewMaterial("Shader \"Two\" { SubShader { Pass { } Pass { } } }");
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* target = Temporary(8, 8);
    GameObject& owner = NewGameObject("Camera");
    Camera* camera = static_cast<Camera*>(AddComponentByClassName(owner, "Camera"));
    ASSERT_NE(camera, nullptr);
    for (const Case& c : cases) {
        // Tags any failure with the field of view of the case that produced it.
        SCOPED_TRACE(c.fov);
        camera->SetFov(c.fov);
        camera->SetAspect(c.aspect);
        float distance = c.distance;
        void* arguments[] = {&distance, GetManagedTwin(source), GetManagedTwin(target), GetManagedTwin(&material),
                             GetManagedTwin(camera)};
        m_Device->ClearCalls();
        MonoObject* exception = nullptr;
        InvokeManagedMethod(ModuleMethod("EffectDrawing", "DrawQuadAtDistance", 5), nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        // Half-height = tan(fov/2) × distance, with degrees turned to radians; for example, fov
        // 60, distance 3 gives tan 30° × 3 ≈ 1.732, so with aspect 1.5 x spans about ±2.598, at z
        // = −3.
        const float half = std::tan(c.fov * 0.5f * 0.017453292f) * c.distance;
        ExpectQuads(*m_Device, 2, -c.aspect * half, c.aspect * half, -half, half, -c.distance);
    }
    // Distance 1, field of view 90, aspect 2: x from -2 to 2, y from -1 to 1.
    camera->SetFov(90.0f);
    // This repeats the first case with literal bounds rather than ones computed through tan, so a
    // mistake shared by the formula above and the script would still be caught.
    camera->SetAspect(2.0f);
    // A named local, so that its address can be passed as the float argument.
    float one = 1.0f;
    void* arguments[] = {&one, GetManagedTwin(source), GetManagedTwin(target), GetManagedTwin(&material),
                         GetManagedTwin(camera)};
    m_Device->ClearCalls();
    MonoObject* exception = nullptr;
    InvokeManagedMethod(ModuleMethod("EffectDrawing", "DrawQuadAtDistance", 5), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    ExpectQuads(*m_Device, 2, -2.0f, 2.0f, -1.0f, 1.0f, -1.0f);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// Every drawing operation pops what it pushes, with passes or with none: a
// caller's own push and pop around it restore the caller's projection, and
// nothing reports an empty or full matrix stack.
TEST_F(ImageEffectsTest, TheDrawingOperationsLeaveTheMatrixStackBalanced)
{
    // Every shader the parser builds has a pass (one without gets the
    // default's): the material's shader is cut to none of its pass.
    Material& zeroPasses = NewMaterial("Shader \"None\" { SubShader { Pass { } } }");
    // Support is checked before the edit, because the edit below changes the parsed shader itself.
    ASSERT_TRUE(zeroPasses.GetShader()->IsSupported());
    // The shader's first subshader is forced to report no passes.
    zeroPasses.GetShader()->GetIntShader()->m_SubShaders.front()->m_PassCount = 0;
    Material& twoPasses = NewMaterial("Shader \"Two\" { SubShader { Pass { } Pass { } } }");
    // Confirms the material sees the forced count of zero.
    ASSERT_EQ(zeroPasses.GetPassCount(), 0);
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* target = Temporary(8, 8);
    GameObject& owner = NewGameObject("Camera");
    Camera* camera = static_cast<Camera*>(AddComponentByClassName(owner, "Camera"));
    ASSERT_NE(camera, nullptr);
    // The outer projection has distinct 3 and 5 on its diagonal, and the inner one has 7, so any
    // matrix left behind differs from outer in at least one element.
    Matrix4x4f outer = Matrix4x4f::identity;
    outer.Get(0, 0) = 3.0f;
    outer.Get(1, 1) = 5.0f;
    Matrix4x4f inner = Matrix4x4f::identity;
    inner.Get(0, 0) = 7.0f;
    // DrawInsideOwnPush receives an operation index, source, target, material, camera and the
    // inner matrix as its six arguments.
    MonoMethod* draw = Testing::MethodOf(Testing::ScriptClass("EffectCalls"), "DrawInsideOwnPush", 6);
    ASSERT_NE(draw, nullptr);
    for (Material* material : {&zeroPasses, &twoPasses}) {
        // Operations 0 to 2 select the three drawing operations inside the script.
        for (int32_t operation = 0; operation < 3; ++operation) {
            SCOPED_TRACE(std::to_string(material->GetPassCount()) + " passes, operation " + std::to_string(operation));
            // The outer projection is set anew before each run, so every iteration starts from the
            // same state whatever the previous one left.
            GetGfxDevice().SetProjectionMatrix(outer);
            m_Device->ClearCalls();
            ConsoleCapture capture;
            void* arguments[] = {&operation, GetManagedTwin(source), GetManagedTwin(target), GetManagedTwin(material),
                                 GetManagedTwin(camera), &inner};
            MonoObject* exception = nullptr;
            InvokeManagedMethod(draw, nullptr, arguments, &exception);
            ASSERT_EQ(exception, nullptr);
            // A material with zero passes must draw no vertices; the two-pass one must draw some.
            EXPECT_EQ(m_Device->CallsNamed("ImmediateVertex").empty(), material == &zeroPasses);
            const Matrix4x4f after = GetGfxDevice().GetProjectionMatrix();
            // All 16 elements are compared exactly (i % 4 is the row, i / 4 the column), because a
            // restored matrix must match the one pushed.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(after.Get(i % 4, i / 4), outer.Get(i % 4, i / 4)) << "element " << i;
            // Empty or full stack reports contain the text "Matrix stack".
            EXPECT_FALSE(capture.Contains("Matrix stack")) << capture.Text();
        }
    }
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// FloatParamPass hands amount squared to its material.
TEST_F(ImageEffectsTest, FloatParamPassSquaresItsAmount)
{
    // The holder material exists only to load the module shader; the effect is given that shader
    // and makes its own material from it.
    Material& holder = NewMaterial(ModuleShader("InvertBlend.shader"));
    GameObject& owner = NewGameObject("Camera");
    MonoBehaviour& effect = AddScript(owner, "FloatPassProbe");
    SetObjectField(effect, "shader", holder.GetShader());
    // Squaring −0.3 gives 0.09, which the blit trace must show.
    SetFloatField(effect, "amount", -0.3f);
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* destination = Temporary(4, 4);
    ConsoleCapture capture;
    // Tracing is on only around the render, so the single report is that blit's trace line.
    SetBlitTraceEnabled(true);
    ASSERT_TRUE(RenderImage(effect, source, destination));
    SetBlitTraceEnabled(false);
    // Exactly one report: the trace of the single blit, with no warnings alongside it.
    ASSERT_EQ(capture.Reports().size(), 1u) << capture.Text();
    EXPECT_NE(capture.Reports()[0].message.find("_InvertAmount=0.09"), std::string::npos)
        << capture.Reports()[0].message;
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// Every property an effect sets on its material is one its shader declares
// (a name the shader does not know would be set silently and do nothing).
TEST_F(ImageEffectsTest, EveryPropertyAnEffectSetsIsDeclaredByItsShader)
{
    struct Case {
        const char* probe;
        std::string shaderText;
        bool ramp;
    };
    // The ramp flag marks the probes that also need their rampTexture field set.
    const Case cases[] = {
        {"LookupTintProbe", ModuleShader("LookupTint.shader"), true},
        {"FloatPassProbe", ModuleShader("InvertBlend.shader"), false},
        {"TexFloatProbe", ModuleShader("RampBlend.shader"), true},
        {"PlainPassProbe", ReadText(VELTO_DEMO_GREYSCALE_SHADER), false},
    };
    Material& rampHolder = NewMaterial("Shader \"Ramp\" { SubShader { Pass { } } }");
    // An 8×1 temporary serves as the ramp texture.
    RenderTexture* ramp = Temporary(8, 1);
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* destination = Temporary(4, 4);
    (void)rampHolder;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.shaderText.empty()) << c.probe;
        Material& holder = NewMaterial(c.shaderText);
        GameObject& owner = NewGameObject("Camera");
        MonoBehaviour& effect = AddScript(owner, c.probe);
        SetObjectField(effect, "shader", holder.GetShader());
        if (c.ramp)
            SetObjectField(effect, "rampTexture", ramp);
        ConsoleCapture capture;
        SetBlitTraceEnabled(true);
        ASSERT_TRUE(RenderImage(effect, source, destination)) << c.probe;
        SetBlitTraceEnabled(false);
        ASSERT_EQ(capture.Reports().size(), 1u) << c.probe << ": " << capture.Text();
        const std::string line = capture.Reports()[0].message;
        // Captures each name that follows a space and precedes '='; for example, "
        // _InvertAmount=0.09" yields _InvertAmount.
        const std::regex value(" ([A-Za-z_][A-Za-z0-9_]*)=");
        int names = 0;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), value); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            ++names;
            // A declaration is searched for as a tab, the name, a space and '(' — for example
            // "\t_InvertAmount (" — which relies on the shader files indenting their properties
            // with tabs.
            EXPECT_NE(c.shaderText.find("\t" + name + " ("), std::string::npos)
                << c.probe << " sets " << name << ", which its shader does not declare";
        }
        // At least one name must be found, so a trace line without properties cannot pass with
        // nothing checked.
        EXPECT_GE(names, 1) << line;
    }
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
    GetRenderBufferManager().ReleaseTempBuffer(ramp);
}

// Disabling destroys the material; the next frame after re-enabling makes a
// new one and the effect keeps working.
TEST_F(ImageEffectsTest, ReEnablingMakesAFreshMaterial)
{
    Material& holder = NewMaterial(ModuleShader("InvertBlend.shader"));
    GameObject& owner = NewGameObject("Camera");
    MonoBehaviour& effect = AddScript(owner, "FloatPassProbe");
    SetObjectField(effect, "shader", holder.GetShader());
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* destination = Temporary(4, 4);
    // Reads the CurrentMaterial getter, resolves the managed twin to a native Material, and
    // returns its instance ID, or 0 when there is none.
    auto currentMaterial = [&]() -> InstanceID {
        MonoObject* twin = Call(effect, "get_CurrentMaterial");
        Object* material = twin != nullptr ? ResolveManagedHandle(twin, ClassIDs::Material) : nullptr;
        return material != nullptr ? material->GetInstanceID() : 0;
    };
    ASSERT_TRUE(RenderImage(effect, source, destination));
    const InstanceID first = currentMaterial();
    // The first render must have created a material.
    ASSERT_NE(first, 0);
    effect.SetEnabled(false);
    // Looked up by ID, not by pointer, because the object is gone once destroyed.
    EXPECT_EQ(FindObjectInRegistry(first), nullptr) << "OnDisable destroys the material";
    effect.SetEnabled(true);
    ASSERT_TRUE(RenderImage(effect, source, destination));
    const InstanceID second = currentMaterial();
    EXPECT_NE(second, 0);
    // A different ID shows that a new object was made rather than the old one revived.
    EXPECT_NE(second, first);
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// Start switches an effect off, quietly, without a shader or without
// image-effect support.
TEST_F(ImageEffectsTest, StartSwitchesUnrunnableEffectsOff)
{
    struct Case {
        const char* probe;
        bool withShader;
        bool renderTextures;
        bool staysOn;
    };
    // Only PlainPassProbe with both a shader and render textures stays on; every other case must
    // switch off.
    const Case cases[] = {
        {"PlainPassProbe", true, true, true},     {"PlainPassProbe", false, true, false},
        {"PlainPassProbe", true, false, false},   {"FloatPassProbe", true, false, false},
        {"LookupTintProbe", true, false, false},  {"TexFloatProbe", true, false, false},
    };
    // The demo greyscale shader is shared by every case that sets a shader.
    Material& holder = NewMaterial(ReadText(VELTO_DEMO_GREYSCALE_SHADER));
    for (const Case& c : cases) {
        SetRenderTexturesEnabled(c.renderTextures);
        GameObject& owner = NewGameObject("Camera");
        MonoBehaviour& effect = AddScript(owner, c.probe);
        if (c.withShader)
            SetObjectField(effect, "shader", holder.GetShader());
        ConsoleCapture capture;
        // One frame runs each new script's Start.
        Frame();
        EXPECT_EQ(effect.GetEnabled(), c.staysOn) << c.probe << " " << c.withShader << c.renderTextures;
        // "Quietly" means no report of any kind, warnings included.
        EXPECT_TRUE(capture.Reports().empty()) << "nothing is logged: " << capture.Text();
        SetRenderTexturesEnabled(true);
    }
}

// An effect whose Start switched it off while the camera was sending it its
// first image: OnRenderImage does not run, the picture is copied through.
TEST_F(ImageEffectsTest, AnEffectSwitchedOffByItsStartDoesNotRender)
{
    GameObject& owner = NewGameObject("Camera");
    MonoBehaviour& effect = AddScript(owner, "PlainPassProbe");   // no shader: Start switches it off
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* destination = Temporary(4, 4);
    ConsoleCapture capture;
    SetBlitTraceEnabled(true);
    // This calls the native entry the camera uses rather than the managed helper, so the engine
    // itself decides whether OnRenderImage runs.
    effect.RenderImageFilter(source, destination);
    SetBlitTraceEnabled(false);
    EXPECT_FALSE(effect.GetEnabled());
    EXPECT_FALSE(capture.Contains("Exception")) << capture.Text();
    // No report may come from the effect's shader or category path.
    for (const Testing::ConsoleCapture::Report& report : capture.Reports())
        EXPECT_EQ(report.message.find("Velto/ImageEffects"), std::string::npos) << report.message;
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// An effect whose material cannot be made passes the picture through before
// it borrows anything: no exception, no temporary left out.
TEST_F(ImageEffectsTest, AnEffectWithoutItsMaterialPassesThePictureThrough)
{
    GameObject& owner = NewGameObject("Camera");
    MonoBehaviour& effect = AddScript(owner, "FailingMaterialEffect");
    RenderTexture* source = Temporary(4, 4);
    RenderTexture* destination = Temporary(4, 4);
    // The count of taken buffers is recorded after the test's own two temporaries, so any change
    // afterwards comes from the effect.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    ConsoleCapture capture;
    EXPECT_TRUE(RenderImage(effect, source, destination));
    // An unchanged count means the effect released every buffer it borrowed, or never borrowed
    // any.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken);
    EXPECT_FALSE(effect.GetEnabled());
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// With releaseChildren the child outlives its parent.
TEST_F(ImageEffectsTest, TimedSelfDestructKeepsAReleasedChild)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    child.QueryComponent<Transform>()->ReparentTransform(parent.QueryComponent<Transform>(), true);
    // The IDs are taken now, because the objects' references cannot be used after they are
    // destroyed.
    const InstanceID parentID = parent.GetInstanceID();
    const InstanceID childID = child.GetInstanceID();
    AddScript(parent, "TimedSelfDestructProbe");
    // After four frames the parent must be gone while the released child remains in the registry.
    Frames(4);
    EXPECT_EQ(FindObjectInRegistry(parentID), nullptr);
    EXPECT_NE(FindObjectInRegistry(childID), nullptr);
}

} // namespace
} // namespace Velto
