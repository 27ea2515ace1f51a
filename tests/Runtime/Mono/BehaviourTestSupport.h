#pragma once
#include "MonoTestEnvironment.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Support/ManualClock.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Velto {
class DelayedCallManager;
class TimeManager;
}

namespace Velto::Testing {

// The call trace of the behaviour scripts (Trace.Add) with the frame markers
// of the harness, in order.
std::vector<std::string>& BehaviourTrace();

// Destroys every root game object (with its children), or every object of
// the class, at once.
void DestroyEveryGameObject();
void DestroyEveryObjectOfClass(ClassID classID);

// The collector scans native stacks conservatively: stale addresses that
// deeper calls left in stack memory would keep objects alive. Zeroes the
// stack below the caller (CollectGarbage does so first).
void ClearStackBelow();

// Destroys every root game object (with its children) / every object of the
// class, as a scene change would.
void DestroyEveryGameObject();
void DestroyEveryObjectOfClass(ClassID classID);

// A fixture for script behaviours: a time manager whose fixed step and frame
// are both FrameStep() (0.25 s unless a fixture gives another; exactly one
// fixed step per frame), a delayed-call manager, script assets made on
// request and game objects destroyed at the end.
//
// Frame() steps one player-loop pass with these markers in the trace:
//   "[frame]"   before the frame-start delayed calls (loads are integrated here)
//   "[fixed]"   before FixedUpdate, "[physics]" after it, before the
//               delayed calls of the fixed step
//   "[update]"  after the fixed steps, before Update
//   "[late]"    after Update and its delayed calls, before LateUpdate
//   "[end]"     after LateUpdate and its delayed calls, before the
//               end-of-frame delayed calls
class ScriptBehaviourTest : public testing::Test {
protected:
    void SetUp() override;
    // Destroys what the test made, then checks that no coroutine record and
    // no deferred behaviour is left once finalizers have run.
    void TearDown() override;
    void DestroyTestObjects();

    // A script asset of a test-script class (namespace "" unless given).
    MonoScript& Script(const char* className, const char* space = "", bool editorScript = false);
    // A game object with a Transform, active or not, destroyed at the end.
    GameObject& NewGameObject(const char* name, bool active = true);
    // Adds a script behaviour the way AddComponent does.
    MonoBehaviour& AddScript(GameObject& gameObject, const char* className);
    // A game object as a level load leaves it before integration: active, its
    // behaviours bound but not yet activated. IntegrateLoaded then activates
    // it as the loader does (mode 3).
    GameObject& NewLoadedGameObject(const char* name, std::initializer_list<const char*> scripts);
    void IntegrateLoaded(GameObject& gameObject);

    // One player-loop pass (markers above).
    void Frame();
    // The same pass after the given real time instead of the fixture's frame.
    void FrameAfter(double seconds);
    void Frames(int count);
    // The trace so far, then cleared.
    std::vector<std::string> TakeTrace();

    // Sets a static string field of a test-script class.
    static void SetStaticString(const char* className, const char* field, const char* value);
    static void SetStaticObject(const char* className, const char* field, MonoObject* value);
    // Calls a static method of a test-script class with up to two object
    // arguments; the result as text (strings) or null.
    static std::string CallStatic(const char* className, const char* method, std::initializer_list<void*> arguments);
    static MonoMethod* Method(MonoBehaviour& behaviour, const char* name);
    // Runs the managed collector and waits for finalizers.
    static void CollectGarbage();

    // The frame's duration and fixed step, read once by SetUp.
    virtual float FrameStep() const { return 0.25f; }

    // The hook run at the frame's integration point (after "[frame]").
    void (*m_Integrate)() = nullptr;
    // Run before the frame's time update (platform input), and in each fixed
    // step after "[physics]" (the physics step).
    void (*m_BeforeFrame)() = nullptr;
    void (*m_FixedStep)() = nullptr;

private:
    ManualClock m_Clock;
    float m_Step = 0.25f;
    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    std::map<std::string, MonoScript*> m_Scripts;
    std::vector<InstanceID> m_GameObjects;
};

} // namespace Velto::Testing
