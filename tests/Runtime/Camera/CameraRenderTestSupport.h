#pragma once
#include "External/shadertext/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "RenderTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Velto::Testing {

// A scene, a render manager with a 480 x 320 window and the recording device
// (ES 2.0, so cameras render forward), with materials made from shader text
// and a camera on its own game object, in a test camera environment.
// Renderers write their draws into m_Draws.
class CameraRenderTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        TestRenderer::drawLog = &m_Draws;
    }

    void TearDown() override
    {
        TestRenderer::drawLog = nullptr;
        SceneTest::TearDown();
        for (Material* material : m_Materials)
            DeleteObjectInstance(material);
        for (Shader* shader : m_Shaders)
            DeleteObjectInstance(shader);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        CleanupShaderSystem();
        DestroyGfxDevice();
    }

    Material& NewMaterial(const std::string& shaderText)
    {
        Material* material = Material::CreateFromShaderText(shaderText, 0);
        m_Materials.push_back(material);
        m_Shaders.push_back(material->GetShader());
        return *material;
    }

    Shader& NewShader(const std::string& text)
    {
        Shader* shader = CreateObjectOfClass<Shader>();
        shader->SetScriptText(text);
        m_Shaders.push_back(shader);
        return *shader;
    }

    // A camera at the position looking along +z (identity rotation), enabled and registered.
    Camera& NewCamera(const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("camera", {"Camera"});
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        m_GameObjects.push_back(&gameObject);
        return *gameObject.QueryComponent<Camera>();
    }

    // A named test renderer at the position with the materials in its slots.
    TestRenderer& NewDrawnRenderer(const char* name, const Vector3f& position, std::vector<Material*> materials)
    {
        TestRenderer& renderer = NewRenderer(position);
        renderer.name = name;
        renderer.SetMaterialCount(static_cast<int>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterialAt(materials[i], static_cast<int>(i));
        return renderer;
    }

    // Culls and renders every camera as the player loop does.
    void RenderFrame()
    {
        UpdateQueuedRenderers();
        RenderOffscreenCameras();
        RenderOnscreenCameras();
    }

    TestCameraEnvironment m_Environment;
    ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    RecordingGfxDevice* m_Device = nullptr;
    std::vector<std::string> m_Draws;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
};

// Shader texts: one pass of a queue.
inline std::string QueueShader(const char* name, const char* queue)
{
    return std::string("Shader \"") + name + "\" { SubShader { Tags { \"Queue\" = \"" + queue + "\" } Pass { } } }";
}

} // namespace Velto::Testing
