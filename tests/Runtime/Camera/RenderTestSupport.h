#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto::Testing {

// A renderer with a settable local box that counts its visibility calls
// (the messages to the game object still go out) and writes each draw as
// "name:subset" into drawLog when one is set; drawHook, when set, draws.
class TestRenderer : public Renderer {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestRenderer, Renderer, 181)
public:
    using Super::Super;

    void Render(int subset, const ChannelAssigns&) override
    {
        if (drawLog != nullptr)
            drawLog->push_back(name + ":" + std::to_string(subset));
        if (drawHook != nullptr)
            drawHook(subset);
    }
    void GetLocalAABB(AABB& outBounds) override { outBounds = localBounds; }
    bool ApplyCustomProperties(int) override { return customProperties; }
    void RendererBecameVisible() override
    {
        ++becameVisible;
        Renderer::RendererBecameVisible();
    }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        Renderer::RendererBecameInvisible();
    }

    AABB localBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)};
    int becameVisible = 0;
    int becameInvisible = 0;
    bool customProperties = false;   // ApplyCustomProperties answers true
    std::string name;
    static inline std::vector<std::string>* drawLog = nullptr;
    // Draws the renderer's geometry on a real device (GL tests).
    static inline void (*drawHook)(int subset) = nullptr;

protected:
    ~TestRenderer() override = default;
};

// A level scene in its slot; game objects made through it are destroyed
// before the scene.
class SceneTest : public testing::Test {
protected:
    void SetUp() override { SetManagerByIndex(kSceneSlot, m_Scene.Get()); }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        m_GameObjects.clear();
        UpdateQueuedRenderers();
        SetManagerByIndex(kSceneSlot, nullptr);
    }

    // An active game object with a test renderer at the position.
    TestRenderer& NewRenderer(const Vector3f& position, int layer = 0)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("renderer", {"TestRenderer"});
        gameObject.SetLayer(static_cast<uint32_t>(layer));
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        m_GameObjects.push_back(&gameObject);
        return *gameObject.QueryComponent<TestRenderer>();
    }

    Scene& GetTestScene() { return *m_Scene; }

    ObjectModelReady m_ObjectModel;
    ScopedObject<Scene> m_Scene = ScopedObject<Scene>::Create();
    std::vector<GameObject*> m_GameObjects;
};

// A camera at the position looking down -z after turning by yaw degrees about
// y: the world-to-clip matrix of a 60 degree perspective.
inline Matrix4x4f MakeWorldToClip(const Vector3f& position, float yawDegrees, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, zNear, zFar);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), yawDegrees * 3.1415927f / 180.0f);
    Matrix4x4f view;
    view.SetTRInverse(position, rotation);
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(projection, view, worldToClip);
    return worldToClip;
}

} // namespace Velto::Testing
