/*
 * A fixture for tests that draw camera-space geometry on the recording mesh device. SetUp installs
 * the device, puts a scene and a render manager in their slots, makes a new camera the current one
 * and routes the test environment's built-in shader lookup to the source-file loader; TearDown
 * undoes these steps in roughly reverse order. Tests read results back through Chunks, the
 * device's DrawChunk log lines, and LastVertices, the last dynamic vertex bytes read as
 * CameraSpaceVertex. m_InstalledEnvironment is declared after m_Environment, so the environment it
 * installs exists first and is destroyed after it.
 */
#pragma once
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Support/CameraEnvironmentTestSupport.h"
#include "Runtime/Camera/CameraSpaceVertex.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "BuiltinShaderSource.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Velto::Testing {

// The recording mesh device, a scene and a render manager in their slots, a
// camera at the origin looking down +z as the current camera, and the
// built-in shaders read from their source files (or none, to show that
// nothing is drawn without them).
class CameraSpaceDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto device = std::make_unique<MeshTestDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        // The camera's viewport is sized from this 480 x 320 window.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        m_Camera = cameraObject.QueryComponent<Camera>();
        // The camera is made current in SetUp, so every test draws through it without setting it
        // up again.
        m_Manager->SetCurrentCamera(m_Camera);
        UseBuiltinShaders(true);
    }

    void TearDown() override
    {
        // The current camera is cleared before its game object is destroyed below, so the manager
        // does not keep pointing at a deleted camera.
        m_Manager->SetCurrentCamera(nullptr);
        // Objects are destroyed newest first, the reverse of creation.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediately(*it);
        m_GameObjects.clear();
        // Runs after the objects are gone and before the built-in shaders and the slots are torn
        // down.
        UpdateQueuedRenderers();
        // Deletes every shader loaded during the test and empties the name map, so the next test
        // reads the files again.
        DeleteBuiltinShaders();
        SetManagerByIndex(kSceneSlot, nullptr);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        DestroyGfxDevice();
    }

    // With `available` false the built-in shader lookup fails.
    void UseBuiltinShaders(bool available)
    {
        // A null lookup makes every built-in shader request fail, for tests that show nothing is
        // drawn without them.
        if (available)
            m_Environment.findBuiltinShader = &LoadBuiltinShader;
        else
            m_Environment.findBuiltinShader = nullptr;
    }

    // A game object at the position, destroyed after the test.
    GameObject& NewObject(const char* name, const Vector3f& position, std::initializer_list<const char*> classes)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, classes);
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    std::vector<std::string> Chunks() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : m_Device->GetLog()) {
            // rfind from position 0 is a prefix test: only lines that start with "DrawChunk" are
            // kept.
            if (line.rfind("DrawChunk", 0) == 0)
                draws.push_back(line);
        }
        return draws;
    }

    // The vertices of the last drawn chunk.
    std::vector<CameraSpaceVertex> LastVertices() const
    {
        const std::vector<uint8_t>& bytes = m_Device->GetTestDynamicVBO().lastVertices;
        // Integer division drops any trailing partial vertex; with no bytes the vector is empty
        // and the copy is skipped.
        std::vector<CameraSpaceVertex> vertices(bytes.size() / sizeof(CameraSpaceVertex));
        if (!vertices.empty())
            std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(CameraSpaceVertex));
        return vertices;
    }

    // Declared first, so it is constructed before the scene and render manager below are created
    // and destroyed after them.
    ObjectModelReady m_ObjectModel;
    ScopedObject<Scene> m_Scene = ScopedObject<Scene>::Create();
    ScopedObject<RenderManager> m_Manager = ScopedObject<RenderManager>::Create();
    MeshTestDevice* m_Device = nullptr;
    Camera* m_Camera = nullptr;
    TestCameraEnvironment m_Environment;
    ScopedCameraEnvironment m_InstalledEnvironment{m_Environment};
    std::vector<GameObject*> m_GameObjects;
};

} // namespace Velto::Testing
