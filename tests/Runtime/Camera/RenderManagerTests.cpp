/*
 * Tests the render manager's camera lists, render loop, window rectangle, current camera, queued
 * renderables and OnRenderObject walk. CameraWorld replaces the per-camera steps: it answers depth
 * and offscreen state from maps keyed by instance ID, and logs each cull and render into a trace
 * instead of doing them. NewCamera creates a camera and fills those maps. RenderFrame clears the
 * trace, renders offscreen cameras and then onscreen ones, and returns the trace. The fixture
 * installs the steps on the manager and then puts the manager in its slot, so the free render
 * functions reach it.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velto {

namespace Testing {

// A behaviour on the render manager's "OnRenderObject" list that runs an
// action when called.
class RenderObjectProbe : public Behaviour {
    // Class ID 182; TestRenderer in RenderTestSupport.h uses 181, so the two test classes do not
    // share an ID.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(RenderObjectProbe, Behaviour, 182)
public:
    using Super::Super;
    void RenderObject() override
    {
        // The call is counted before the action runs, so a probe that unlinks itself during its
        // call still records it.
        ++calls;
        if (action)
            action();
    }

    // Links this probe into the manager's OnRenderObject list; the test moves it in and out with
    // PushBack and Unlink.
    ListNode<Behaviour> node{this};
    int calls = 0;
    std::function<void()> action;

protected:
    ~RenderObjectProbe() override = default;
};

VELTO_IMPLEMENT_OBJECT_CLASS(RenderObjectProbe, ClassKind::Concrete)

namespace {
// Passes DeclareClass to a TestClassDeclaration, the same pattern RenderTestSupport.cpp uses for
// TestRenderer.
const TestClassDeclaration kRenderObjectProbe(&RenderObjectProbe::DeclareClass);
}

} // namespace Testing

namespace {

// What the test cameras answer and what rendering them did: the render
// manager's steps for each camera, recorded instead of carried out.
struct CameraWorld final : CameraRenderSteps {
    // operator[] inserts 0.0f for an ID that has no entry, so a camera not made through NewCamera
    // reads depth 0.
    float GetDepth(Camera& camera) override { return depth[camera.GetInstanceID()]; }
    // A camera counts as offscreen only while its ID is in the set, so a test can switch this by
    // inserting the ID.
    bool HasTargetTexture(Camera& camera) override { return offscreen.count(camera.GetInstanceID()) != 0; }
    // Logs the cull first, then runs any onCull action, which lets a test change the manager from
    // inside the render loop.
    void Cull(Camera& camera) override
    {
        trace.push_back("cull " + names[camera.GetInstanceID()]);
        auto action = onCull.find(camera.GetInstanceID());
        if (action != onCull.end())
            action->second();
    }
    // Only cameras that get past the checks after their cull reach this, so a missing "render"
    // entry shows that a camera was skipped.
    void Render(Camera& camera) override { trace.push_back("render " + names[camera.GetInstanceID()]); }
    // Counts the aspect updates for each camera, for the window rectangle test.
    void UpdateImplicitAspect(Camera& camera) override { ++aspectUpdates[camera.GetInstanceID()]; }

    std::map<InstanceID, float> depth;
    std::set<InstanceID> offscreen;
    std::vector<std::string> trace;
    std::map<InstanceID, std::function<void()>> onCull;
    std::map<InstanceID, int> aspectUpdates;
    std::map<InstanceID, std::string> names;
};

class RenderManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        m_Manager->SetCameraRenderSteps(&m_World);
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
    }
    void TearDown() override
    {
        // The manager leaves its slot before the cameras are deleted.
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        for (Camera* camera : m_Cameras)
            DeleteObjectInstance(camera);
    }

    Camera& NewCamera(const char* name, float depth, bool offscreen = false)
    {
        Camera* camera = CreateObjectOfClass<Camera>();
        m_Cameras.push_back(camera);
        m_World.depth[camera->GetInstanceID()] = depth;
        m_World.names[camera->GetInstanceID()] = name;
        if (offscreen)
            m_World.offscreen.insert(camera->GetInstanceID());
        return *camera;
    }
    void Destroy(Camera& camera)
    {
        // The camera is erased from m_Cameras first, so TearDown does not delete it a second time.
        std::erase(m_Cameras, &camera);
        DeleteObjectInstance(&camera);
    }
    std::vector<std::string> RenderFrame()
    {
        m_World.trace.clear();
        RenderOffscreenCameras();
        RenderOnscreenCameras();
        return m_World.trace;
    }

    Testing::ObjectModelReady m_ObjectModel;
    // Members are built in declaration order, so the object model is ready before the manager is
    // created.
    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    CameraWorld m_World;
    std::vector<Camera*> m_Cameras;
};

using Trace = std::vector<std::string>;

// "back" (depth -1) comes first. "first" and "second" share depth 1 and keep the order they were
// added in.
TEST_F(RenderManagerTests, CamerasRenderInDepthOrderAndEqualDepthsKeepTheirOrder)
{
    m_Manager->AddCamera(NewCamera("first", 1.0f));
    m_Manager->AddCamera(NewCamera("back", -1.0f));
    m_Manager->AddCamera(NewCamera("second", 1.0f));
    EXPECT_EQ(RenderFrame(), (Trace{"cull back", "render back", "cull first", "render first", "cull second",
                                    "render second"}));
}

// Without recording steps the manager asks the cameras themselves: their
// own depths order them, and one without a target texture is on-screen.
TEST_F(RenderManagerTests, WithoutRecordingStepsTheCamerasOwnDepthsOrderThem)
{
    // With null steps the manager reads each camera's own SetDepth value. The depths stored in
    // CameraWorld are ignored.
    m_Manager->SetCameraRenderSteps(nullptr);
    Camera& front = NewCamera("front", 0.0f);
    Camera& back = NewCamera("back", 0.0f);
    front.SetDepth(2.0f);
    back.SetDepth(-1.0f);
    m_Manager->AddCamera(front);
    m_Manager->AddCamera(back);
    // Ordered by the cameras' own depths: back (-1) before front (2).
    EXPECT_EQ(m_Manager->GetOnscreenCameras(), (std::vector<InstanceID>{back.GetInstanceID(), front.GetInstanceID()}));
    EXPECT_TRUE(m_Manager->GetOffscreenCameras().empty());
}

TEST_F(RenderManagerTests, OffscreenCamerasRenderBeforeOnscreenOnes)
{
    Camera& screen = NewCamera("screen", -5.0f);
    Camera& texture = NewCamera("texture", 3.0f);
    m_Manager->AddCamera(screen);
    m_Manager->AddCamera(texture);
    // Both cameras are onscreen here, so depth alone orders them: -5 before 3.
    EXPECT_EQ(RenderFrame(), (Trace{"cull screen", "render screen", "cull texture", "render texture"}));
    // A target texture assigned, then the camera registered again.
    m_World.offscreen.insert(texture.GetInstanceID());
    // Offscreen state is read when a camera is added. Removing and re-adding the camera moves it
    // to the offscreen list, and it then renders before "screen" despite its higher depth.
    m_Manager->RemoveCamera(texture);
    m_Manager->AddCamera(texture);
    EXPECT_EQ(m_Manager->GetOffscreenCameras().size(), 1u);
    EXPECT_EQ(RenderFrame(), (Trace{"cull texture", "render texture", "cull screen", "render screen"}));
}

TEST_F(RenderManagerTests, ChangesDuringRenderingWaitForTheLoopToEnd)
{
    Camera& a = NewCamera("a", 0.0f);
    Camera& b = NewCamera("b", 1.0f);
    Camera& late = NewCamera("late", 2.0f);
    m_Manager->AddCamera(a);
    m_Manager->AddCamera(b);
    // "a" adds a camera and removes "b" from its OnPreCull.
    m_World.onCull[a.GetInstanceID()] = [&] {
        m_Manager->AddCamera(late);
        m_Manager->RemoveCamera(b);
        EXPECT_EQ(m_Manager->GetOnscreenCameras().size(), 2u) << "unchanged while rendering";
    };
    // "b" still renders in this frame, and "late" does not.
    EXPECT_EQ(RenderFrame(), (Trace{"cull a", "render a", "cull b", "render b"}));
    m_World.onCull.clear();
    // The deferred changes took effect after the loop: "b" is gone, and "late" (depth 2) follows
    // "a" (depth 0).
    EXPECT_EQ(RenderFrame(), (Trace{"cull a", "render a", "cull late", "render late"}));
}

TEST_F(RenderManagerTests, ACameraDisabledOrDestroyedInItsCullIsNotRendered)
{
    Camera& disabled = NewCamera("disabled", 0.0f);
    Camera& destroyed = NewCamera("destroyed", 1.0f);
    Camera& last = NewCamera("last", 2.0f);
    for (Camera* camera : {&disabled, &destroyed, &last})
        m_Manager->AddCamera(*camera);
    // Disabled during its own cull: it is not rendered but stays listed.
    m_World.onCull[disabled.GetInstanceID()] = [&] { disabled.SetEnabled(false); };
    m_World.onCull[destroyed.GetInstanceID()] = [&] {
        m_Manager->RemoveCamera(destroyed);
        // Destroy also drops the camera from m_Cameras, so TearDown does not delete it again.
        Destroy(destroyed);
    };
    // Neither changed camera gets a "render" entry, and "last" still renders.
    EXPECT_EQ(RenderFrame(), (Trace{"cull disabled", "cull destroyed", "cull last", "render last"}));
    // Three cameras minus the destroyed one leaves 2. The disabled camera is still counted.
    EXPECT_EQ(m_Manager->GetOnscreenCameras().size(), 2u) << "the destroyed camera left after the loop";
    EXPECT_EQ(RenderFrame(), (Trace{"cull last", "render last"})) << "a disabled camera is skipped";
}

TEST_F(RenderManagerTests, TheWindowRectangleUpdatesOnscreenCamerasOnly)
{
    Camera& screen = NewCamera("screen", 0.0f);
    Camera& texture = NewCamera("texture", 0.0f, true);
    m_Manager->AddCamera(screen);
    m_Manager->AddCamera(texture);
    // Before any SetWindowRect the window rectangle is 128 by 128 at the origin.
    EXPECT_EQ(m_Manager->GetWindowRect(), Rectf(0, 0, 128, 128));
    m_Manager->SetWindowRect(Rectf(10, 20, 480, 320));
    EXPECT_EQ(m_Manager->GetDisplayRect(), Rectf(10, 20, 480, 320));
    // Same size as the window, with the offset (10, 20) dropped.
    EXPECT_EQ(m_Manager->GetWindowRectAtOrigin(), Rectf(0, 0, 480, 320));
    const Rectf display(0, 0, 240, 160);
    // Given a display rectangle, the manager reports it as the display rect instead of the window
    // rectangle.
    m_Manager->SetWindowRect(Rectf(0, 0, 480, 320), &display);
    EXPECT_EQ(m_Manager->GetDisplayRect(), display);
    // Each of the two SetWindowRect calls updates the onscreen camera once. The offscreen camera
    // is never updated.
    EXPECT_EQ(m_World.aspectUpdates[screen.GetInstanceID()], 2);
    EXPECT_EQ(m_World.aspectUpdates[texture.GetInstanceID()], 0);
}

TEST_F(RenderManagerTests, RemovingTheCurrentCameraFallsBackToTheFirstOnscreenCamera)
{
    Camera& first = NewCamera("first", 0.0f);
    Camera& second = NewCamera("second", 1.0f);
    m_Manager->AddCamera(first);
    m_Manager->AddCamera(second);
    m_Manager->SetCurrentCamera(&second);
    m_Manager->RemoveCamera(second);
    // Removing the current camera falls back to the first onscreen camera left.
    EXPECT_EQ(m_Manager->GetCurrentCamera(), &first);
    m_Manager->SetCurrentCamera(&first);
    m_Manager->RemoveCamera(first);
    // No onscreen camera is left, so the current camera becomes null.
    EXPECT_EQ(m_Manager->GetCurrentCamera(), nullptr);
}

struct CountingRenderable : Renderable {
    // Only records the queue; the test checks the manager's list and never draws.
    void RenderRenderable(int queue) override { lastQueue = queue; }
    int lastQueue = 0;
};

TEST_F(RenderManagerTests, RenderablesKeepQueueOrderAndInsertionOrder)
{
    CountingRenderable a, b, c;
    m_Manager->AddCameraRenderable(a, 3000);
    m_Manager->AddCameraRenderable(b, 2000);
    m_Manager->AddCameraRenderable(c, 3000);
    // Adding "a" again with another queue makes a second entry rather than replacing the first.
    m_Manager->AddCameraRenderable(a, 4000);
    using Entry = std::pair<int, Renderable*>;
    // Sorted by queue, and ties keep insertion order: a before c at 3000.
    EXPECT_EQ(m_Manager->GetRenderables(), (std::vector<Entry>{{2000, &b}, {3000, &a}, {3000, &c}, {4000, &a}}));
    // Removing "a" drops both of its entries.
    m_Manager->RemoveCameraRenderable(a);
    EXPECT_EQ(m_Manager->GetRenderables(), (std::vector<Entry>{{2000, &b}, {3000, &c}}));
}

TEST_F(RenderManagerTests, OnRenderObjectReachesEveryListedBehaviourWhileTheyLeaveAndJoin)
{
    using Testing::RenderObjectProbe;
    Testing::ScopedObject<RenderObjectProbe> first = Testing::ScopedObject<RenderObjectProbe>::Create();
    Testing::ScopedObject<RenderObjectProbe> second = Testing::ScopedObject<RenderObjectProbe>::Create();
    Testing::ScopedObject<RenderObjectProbe> joiner = Testing::ScopedObject<RenderObjectProbe>::Create();
    List<Behaviour>& list = m_Manager->GetOnRenderObjectList();
    // An empty list is walked without any calls.
    m_Manager->InvokeOnRenderObject();   // empty: nothing
    list.PushBack(first->node);
    list.PushBack(second->node);
    // The first leaves and brings another in during its call.
    first->action = [&] {
        first->node.Unlink();
        list.PushBack(joiner->node);
    };
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(first->calls, 1);
    // "second" is still reached although the node before it left mid-walk.
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(joiner->calls, 0) << "joined during the walk";
    // On the next walk "first" is gone and "joiner" is called.
    m_Manager->InvokeOnRenderObject();
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 2);
    EXPECT_EQ(joiner->calls, 1);
}

} // namespace
} // namespace Velto
