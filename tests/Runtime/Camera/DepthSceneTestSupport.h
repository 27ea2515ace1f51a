/*
 * Base fixture for tests that render real depth and depth-normals textures on a headless OpenGL ES
 * 2.0 target and read the pixels back. SetUp opens the target or skips the test, installs a render
 * manager with a 32 x 32 window, starts the render buffer manager and loads the two depth shaders,
 * which a camera environment hands out by name. Every test renderer draws through one hook as a 4
 * x 4 quad facing the camera. Render builds a camera, hooks the caller's filter into its image
 * filters, culls and renders, then unhooks the filter. TearDown undoes SetUp, deleting each object
 * the fixture recorded and closing the target last.
 */
#pragma once
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Velto::Testing {

// A scene on a headless OpenGL ES 2.0 context whose camera (at the origin,
// looking down +z, near 1, far 100, 60 degrees) renders its depth textures
// through the built-in depth shaders (read from shaderDir). A filter given to
// Render runs as the camera's image filter, while the depth textures exist.
class DepthSceneTest : public SceneTest {
public:
    // Width and height in pixels of both the target and the window.
    static constexpr int kSize = 32;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 100.0f;
    static constexpr float kFieldOfView = 60.0f;
    using Filter = std::function<void(RenderTexture* source, RenderTexture* destination)>;

protected:
    explicit DepthSceneTest(std::string shaderDir) : m_ShaderDir(std::move(shaderDir)) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        // GTEST_SKIP only leaves SetUp and TearDown still runs, so m_Open records whether the
        // render buffer manager needs cleaning up.
        if (!m_Target.Open(false, kSize, true))
            GTEST_SKIP() << "no headless ES 2.0 context";
        m_Open = true;
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        InitRenderBufferManager();
        s_DepthShader = LoadShader(m_ShaderDir + "/Camera-DepthTexture.shader");
        s_DepthNormalsShader = LoadShader(m_ShaderDir + "/Camera-DepthNormalTexture.shader");
        // The lambda captures nothing, so it reaches the shaders through the static pointers; any
        // other name gets nullptr.
        m_Environment.findShader = [](const char* name) -> Shader* {
            const std::string wanted(name);
            if (wanted == "Hidden/Camera-DepthTexture")
                return s_DepthShader;
            return wanted == "Hidden/Camera-DepthNormalTexture" ? s_DepthNormalsShader : nullptr;
        };
        // From here on, every TestRenderer draws as the facing quad.
        TestRenderer::drawHook = &DrawFacingQuad;
    }

    void TearDown() override
    {
        TestRenderer::drawHook = nullptr;
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        // Objects are deleted only after the scene is torn down and the render manager is
        // unregistered.
        for (Object* object : m_Objects)
            DeleteObjectInstance(object);
        m_Objects.clear();
        if (m_Open) {
            RenderTexture::SetActive(nullptr, -1, 0);
            CleanupRenderBufferManager();
        }
        s_DepthShader = s_DepthNormalsShader = nullptr;
        m_Target.Close();
    }

    // A shader from its file, supported on this device; freed at the end.
    Shader* LoadShader(const std::string& path)
    {
        std::string text;
        // These checks are non-fatal, so a shader that fails to read or is unsupported is still
        // returned and still freed at the end.
        EXPECT_TRUE(ReadFileToString(text, path)) << path;
        Shader* shader = CreateObjectOfClass<Shader>();
        shader->SetScriptText(text);
        EXPECT_TRUE(shader->IsSupported()) << path;
        m_Objects.push_back(shader);
        return shader;
    }

    Material& NewMaterial(const std::string& text)
    {
        // A material made from text brings its own shader, so both are freed at the end. The
        // overload below records only the material and leaves the shader to whoever passed it in.
        Material* material = Material::CreateFromShaderText(text, 0);
        m_Objects.push_back(material);
        m_Objects.push_back(material->GetShader());
        return *material;
    }

    Material& NewMaterial(Shader& shader)
    {
        Material* material = Material::CreateWithShader(&shader, 0);
        m_Objects.push_back(material);
        return *material;
    }

    // An opaque quad of the colour, 4 x 4, facing the camera at the position.
    TestRenderer& AddQuad(const Vector3f& position, const char* color = "(1,1,1,1)")
    {
        // The colour string is spliced into the pass as its fixed colour, so "(1,0,0,1)" yields
        // "Color (1,0,0,1)".
        Material& opaque = NewMaterial(std::string("Shader \"Opaque\" { SubShader { Tags { \"RenderType\" = "
                                                   "\"Opaque\" } Pass { Color ") + color + " } } }");
        TestRenderer& renderer = NewRenderer(position);
        // Extents 2, 2 and 0.1 match the 4 x 4 face the draw hook produces, 0.2 deep.
        renderer.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 0.1f));
        renderer.SetMaterialAt(&opaque, 0);
        return renderer;
    }

    // The camera clears to the colour, renders the scene with the depth
    // texture mode, and the filter makes the picture; false when the filter
    // did not run.
    bool Render(int depthMode, const Filter& filter, const ColorRGBAf& clear = ColorRGBAf(0, 0, 0, 1))
    {
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(clear);
        camera.SetNear(kNear);
        camera.SetFar(kFar);
        camera.SetDepthTextureMode(depthMode);
        m_Camera = &camera;
        m_Filter = filter;
        m_Filtered = false;
        // The record's context is this fixture, so ApplyFilter can reach m_Filter; the third entry
        // always returns 0.
        const ImageFilterRecord record{this, &ApplyFilter, [](void*) { return 0; }};
        camera.GetImageFilters().AddImageFilter(record);
        // Renderers added since the last update must reach the scene before the cull sees them.
        UpdateQueuedRenderers();
        m_Manager->SetCurrentCamera(&camera);
        // The camera is made current before it culls and renders.
        camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
        camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        camera.GetImageFilters().RemoveImageFilter(record);
        return m_Filtered;
    }

    static std::array<int, 4> ReadPixel(int x, int y) { return GlesDeviceTarget::ReadPixel(x, y); }
    // A 0..1 value written in 16 bits over r and g.
    static float Unpack(const std::array<int, 4>& pixel)
    {
        // r carries the high part and g the low part: r 128 and g 64 give 128/255 + 64/65025 ≈
        // 0.5030.
        return pixel[0] / 255.0f + pixel[1] / (255.0f * 255.0f);
    }

    Camera* m_Camera = nullptr;

private:
    // A 4 x 4 quad around the renderer's origin, facing the camera (normal -z).
    static void DrawFacingQuad(int)
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
        // Each vertex gets the -z normal before its position, in the order the corners are listed.
        for (const auto& corner : corners) {
            device.ImmediateNormal(0.0f, 0.0f, -1.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
    }

    static void ApplyFilter(void* context, RenderTexture* source, RenderTexture* destination)
    {
        auto* self = static_cast<DepthSceneTest*>(context);
        // The flag is set after the filter returns, so Render reports true only when the filter
        // has run.
        self->m_Filter(source, destination);
        self->m_Filtered = true;
    }

    // Static so that the capture-free findShader lambda can reach them; they are reset in
    // TearDown.
    static inline Shader* s_DepthShader = nullptr;
    static inline Shader* s_DepthNormalsShader = nullptr;
    std::string m_ShaderDir;
    ScopedObject<RenderManager> m_Manager = ScopedObject<RenderManager>::Create();
    GlesDeviceTarget m_Target;
    Testing::TestCameraEnvironment m_Environment;
    // Built from m_Environment, which is declared above it and so is constructed first.
    Testing::ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    std::vector<Object*> m_Objects;
    Filter m_Filter;
    bool m_Filtered = false;
    bool m_Open = false;
};

} // namespace Velto::Testing
