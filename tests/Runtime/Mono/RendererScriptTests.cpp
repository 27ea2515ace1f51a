// The visibility messages of renderers as scripts receive them.
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Quaternion.h"

#include <gmock/gmock.h>

namespace Velto {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Gives each test its own Scene and RenderManager in the manager slots, plus a registered cull
// result set, so that Pass can cull the traced renderers and drive their visibility messages.
class RendererScriptTests : public Testing::ScriptBehaviourTest {
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        m_Scene = CreateObjectOfClass<Scene>();
        m_Manager = CreateObjectOfClass<RenderManager>();
        SetManagerByIndex(kSceneSlot, m_Scene);
        SetManagerByIndex(kRenderManagerSlot, m_Manager);
        Culler::RegisterResults(m_Results);
    }
    // Undoes SetUp in reverse. The results are unregistered first, and the test objects are
    // destroyed and their queued renderer updates flushed while the scene and manager are still in
    // their slots. Only then are the slots cleared and the two objects deleted.
    void TearDown() override
    {
        Culler::UnregisterResults(m_Results);
        DestroyTestObjects();
        // Flushes the renderer updates that the destruction queued, while the scene is still the
        // current one.
        UpdateQueuedRenderers();
        SetManagerByIndex(kSceneSlot, nullptr);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        DeleteObjectInstance(m_Scene);
        DeleteObjectInstance(m_Manager);
        ScriptBehaviourTest::TearDown();
    }

    // A traced game object with a mesh renderer at the position.
    GameObject& NewRendered(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransformPtr()->SetLocalPosition(position);
        AddComponentByClassName(gameObject, "MeshRenderer");
        AddScript(gameObject, "VisibilityTracer");
        return gameObject;
    }
    // One pass: the start-of-pass release, then a camera at the origin
    // looking down -z, turned by yaw degrees.
    void Pass(float yawDegrees)
    {
        // Ends visibility for the frame culled last, then advances the frame number that this
        // pass's Cull is tagged with.
        m_Scene->EndFrameVisibility(m_Frame);
        ++m_Frame;
        UpdateQueuedRenderers();
        Matrix4x4f projection;
        // A field of view of 60 degrees, aspect 1.5, near plane 0.3 and far plane 100. A renderer
        // at z = -10 lies inside this view while the camera faces -z, and one at z = 10 lies
        // behind it.
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
        Matrix4x4f view;
        // Converts degrees to radians. A yaw of 180 turns the camera to face +z, so Back at z = 10
        // comes into view. A yaw of 90 faces along the x axis, where neither renderer is seen.
        view.SetTRInverse(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * 3.1415927f / 180.0f));
        Matrix4x4f worldToClip;
        MultiplyMatrices4x4(projection, view, worldToClip);
        // Zero offset for every culling layer.
        const float offsets[kCullingLayerCount] = {};
        Culler::Cull(m_Results, Vector3f(0, 0, 0), worldToClip, ~0u, offsets, nullptr, m_Visible, false, m_Frame);
    }

    Scene* m_Scene = nullptr;
    RenderManager* m_Manager = nullptr;
    CullResults m_Results;
    std::vector<VisibleNode*> m_Visible;
    int16_t m_Frame = 0;
};

TEST_F(RendererScriptTests, VisibilityMessagesArriveOncePerChange)
{
    NewRendered("Front", Vector3f(0, 0, -10));
    NewRendered("Back", Vector3f(0, 0, 10));
    TakeTrace();
    Pass(0.0f);
    EXPECT_THAT(TakeTrace(), ElementsAre("Front.OnBecameVisible", "Front.OnWillRenderObject"));
    Pass(0.0f);
    EXPECT_THAT(TakeTrace(), ElementsAre("Front.OnWillRenderObject")) << "still visible: no second message";
    // Turned round: Back is seen; Front hears it is invisible at the start
    // of the pass after the first one that missed it.
    Pass(180.0f);
    EXPECT_THAT(TakeTrace(), ElementsAre("Back.OnBecameVisible", "Back.OnWillRenderObject"));
    Pass(180.0f);
    EXPECT_THAT(TakeTrace(), ElementsAre("Front.OnBecameInvisible", "Back.OnWillRenderObject"));
    // At 90 neither renderer is in view. Back, missed by this cull, is only told at the start of
    // the following pass.
    Pass(90.0f);
    EXPECT_THAT(TakeTrace(), IsEmpty());
    Pass(90.0f);
    EXPECT_THAT(TakeTrace(), ElementsAre("Back.OnBecameInvisible"));
}

TEST_F(RendererScriptTests, ADisabledVisibleRendererIsToldOnce)
{
    GameObject& front = NewRendered("Front", Vector3f(0, 0, -10));
    TakeTrace();
    Pass(0.0f);
    TakeTrace();
    // Disabling the renderer sends OnBecameInvisible at once, without a pass, and the later passes
    // that miss it send nothing more.
    front.QueryComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_THAT(TakeTrace(), ElementsAre("Front.OnBecameInvisible"));
    Pass(180.0f);
    Pass(180.0f);
    EXPECT_THAT(TakeTrace(), IsEmpty());
}

TEST_F(RendererScriptTests, OnRenderObjectReachesEnabledBehavioursOnly)
{
    GameObject& front = NewRendered("Front", Vector3f(0, 0, -10));
    NewRendered("Back", Vector3f(0, 0, 10));
    TakeTrace();
    // No pass has run, yet both behaviours are called, including Back, which lies behind the
    // camera.
    m_Manager->InvokeOnRenderObject();
    EXPECT_THAT(TakeTrace(), ElementsAre("Front.OnRenderObject", "Back.OnRenderObject"));
    // Disabling the script behaviour, not the renderer, is what drops Front from the call.
    front.QueryComponent<MonoBehaviour>()->SetEnabled(false);
    m_Manager->InvokeOnRenderObject();
    EXPECT_THAT(TakeTrace(), ElementsAre("Back.OnRenderObject"));
}

} // namespace
} // namespace Velto
