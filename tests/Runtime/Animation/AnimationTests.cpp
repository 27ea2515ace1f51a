/*
 * Tests for the Animation component on a small object hierarchy: playback with cross-fade and
 * queued clips on a bone chain, binding of clip curves to transforms and materials, animation
 * events and callbacks that rewind or destroy, generic versus optimised weight blending, logging
 * of unknown names, the four culling types with an animation manager and scene in place, material
 * instancing by material curves, and named serialization transfers. The fixture swaps in a script
 * host that records every animation event into the shared FiredEvents list. The test-set g_OnEvent
 * hook lets a test act from inside an event callback. Clips made by the helpers are owned by the
 * fixture and are destroyed when it ends.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Animation/AnimationState.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedGameObject;
using Testing::ScopedObject;

// A function-local static so that every test and the script host share one list; SetUp clears it
// before each test.
std::vector<std::string>& FiredEvents()
{
    static std::vector<std::string> events;
    return events;
}

// Runs after each event is recorded. It is a plain function pointer, so tests pass capture-free
// lambdas and reach their objects through statics; SetUp resets it to null.
void (*g_OnEvent)(AnimationEvent&, AnimationState&) = nullptr;

// The name is recorded before the hook runs, so an event whose callback destroys the animation or
// clip is still counted.
void RecordEvent(Component&, AnimationEvent& event, AnimationState& state)
{
    FiredEvents().push_back(event.functionName);
    if (g_OnEvent != nullptr)
        g_OnEvent(event, state);
}

// The script host of these tests: each animation event a script behaviour
// would receive is recorded; everything else answers as without scripts.
class EventRecordingScriptHost final : public NullScriptHost {
public:
    // Every animation event the Animation sends to a script behaviour comes through here.
    void SendAnimationEvent(Component& behaviour, AnimationEvent& event, AnimationState& state) override
    {
        RecordEvent(behaviour, event, state);
    }
};

// One static instance, so it stays alive while it is installed and after the fixture restores the
// previous host.
EventRecordingScriptHost& GetEventRecordingScriptHost()
{
    static EventRecordingScriptHost host;
    return host;
}

// Both keys use the secant slope as their in- and out-tangents, so the Hermite evaluation
// reproduces the straight line. For example, LinearX(0, 0, 2, 4) has slope 2 and x = 1 at t = 0.5.
// The two times must differ.
AnimationCurveVec3 LinearX(float t0, float x0, float t1, float x1)
{
    const float slope = (x1 - x0) / (t1 - t0);
    const Vector3f tangent(slope, 0.0f, 0.0f);
    const std::vector<KeyframeTpl<Vector3f>> keys = {{t0, Vector3f(x0, 0, 0), tangent, tangent},
                                                     {t1, Vector3f(x1, 0, 0), tangent, tangent}};
    AnimationCurveVec3 curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

class AnimationTests : public testing::Test {
protected:
    // The previous host is saved only when a real one is installed, and TearDown puts it back. The
    // recording host must be in place before the MonoBehaviour is attached to the root.
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        FiredEvents().clear();
        g_OnEvent = nullptr;
        m_SavedScriptHost = IsNullScriptHostInstalled() ? nullptr : &GetScriptHost();
        SetScriptHost(&GetEventRecordingScriptHost());
        // A script behaviour (without script) to receive the events.
        m_Script = ProduceAndAttachComponent(*m_Root, ClassIDs::MonoBehaviour, nullptr, nullptr);
    }
    void TearDown() override { SetScriptHost(m_SavedScriptHost); }

    // A clip moving the paths' x from 0 to the given end over length seconds.
    AnimationClip& MakeClip(const char* name, std::vector<std::pair<std::string, float>> paths, float length,
                            int32_t wrapMode = 0)
    {
        // The clip is kept in m_Clips so it lives until the fixture ends. Each (path, end) pair
        // becomes one position curve whose x goes from 0 to end over length seconds.
        m_Clips.push_back(ScopedObject<AnimationClip>::Create());
        AnimationClip& clip = *m_Clips.back().Get();
        clip.SetName(name);
        clip.SetWrapMode(wrapMode);
        for (const auto& [path, end] : paths) {
            Vector3Curve curve;
            curve.path = path;
            curve.curve = LinearX(0.0f, 0.0f, length, end);
            clip.GetPositionCurves().push_back(curve);
        }
        return clip;
    }
    // Adds the Animation to the root object, so clip paths are resolved relative to "Root".
    Animation& MakeAnimation(std::initializer_list<AnimationClip*> clips)
    {
        auto* animation = static_cast<Animation*>(AddComponent(*m_Root, ClassIDs::Animation));
        std::vector<PPtr<AnimationClip>> references;
        for (AnimationClip* clip : clips)
            references.emplace_back(clip);
        animation->SetClips(references);
        return *animation;
    }
    Transform& Bone(const char* name, Transform& father)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        gameObject.GetTransformPtr()->ReparentTransform(&father, false);
        return *gameObject.GetTransformPtr();
    }

    // Members are constructed in declaration order, so the object model is ready before m_Root
    // creates its game object and is torn down after it.
    Testing::ObjectModelReady m_Ready;
    ScopedGameObject m_Root {"Root"};
    Component* m_Script = nullptr;
    ScriptHost* m_SavedScriptHost = nullptr;
    // Declared last and so destroyed first, before the root's components that reference these
    // clips.
    std::vector<ScopedObject<AnimationClip>> m_Clips;
};

// Three bones, two clips: play, cross-fade 0.3 s, then a queued play, stepped
// at 30 fps for 3 s. Each bone's x is checked against the clips' lines and
// the fade's linear weights.
TEST_F(AnimationTests, ThreeBonesTwoClipsPlayCrossFadeAndQueue)
{
    Transform& root = *m_Root->GetTransformPtr();
    Transform& hips = Bone("Hips", root);
    Transform& spine = Bone("Spine", hips);
    Transform& head = Bone("Head", spine);
    // walk loops over 2 seconds and moves all three bones; run plays once over 1 second and has no
    // Spine curve.
    AnimationClip& walk = MakeClip("walk", {{"Hips", 2.0f}, {"Hips/Spine", 4.0f}, {"Hips/Spine/Head", 6.0f}}, 2.0f,
                                   kWrapModeLoop);
    AnimationClip& run = MakeClip("run", {{"Hips", -1.0f}, {"Hips/Spine/Head", -3.0f}}, 1.0f, kWrapModeOnce);
    Animation& animation = MakeAnimation({&walk, &run});

    // Both clips already have states, one per clip; the queued clone appears only later.
    animation.Play("walk", kPlayStopSameLayer);
    ASSERT_EQ(animation.GetStates().size(), 2u);
    // The expected x on each clip's line: walk wraps every 2 s, e.g. t = 2.5 gives end · 0.25, and
    // run holds its end after 1 s.
    auto lineWalk = [](double t, float end) { return end * static_cast<float>(std::fmod(t, 2.0) / 2.0); };
    auto lineRun = [](double t, float end) { return end * static_cast<float>(std::min(t, 1.0)); };

    // 90 steps of 1/30 s cover 3 seconds, with the cross-fade at frame 30 (t = 1.0) and the queued
    // play at frame 31.
    const double dt = 1.0 / 30.0;
    double fadeStart = -1.0;
    for (int frame = 1; frame <= 90; ++frame) {
        const double now = frame * dt;
        if (frame == 30) {
            animation.CrossFadeByName("run", 0.3f, kPlayStopSameLayer);
            // Enabling takes the time manager's time (none here): the previous frame's.
            animation.FindStateByName("run")->lastGlobalTime = now - dt;
            fadeStart = now - dt;
        }
        // Queuing creates a "walk - Queued Clone" state that waits until run finishes.
        if (frame == 31)
            animation.Play("walk", kPlayQueued);
        // As for run at frame 30, while the clone is still disabled its last global time is held
        // one frame behind the current step.
        if (AnimationState* clone = animation.FindStateByName("walk - Queued Clone"); clone != nullptr && !clone->enabled)
            clone->lastGlobalTime = now - dt;
        animation.UpdateAnimation(now);
        AnimationState* walkState = animation.FindStateByName("walk");
        AnimationState* runState = animation.FindStateByName("run");
        if (frame < 30) {
            EXPECT_NEAR(hips.GetLocalPosition().x, lineWalk(now, 2.0f), 1e-5) << frame;
            EXPECT_NEAR(spine.GetLocalPosition().x, lineWalk(now, 4.0f), 1e-5) << frame;
            EXPECT_NEAR(head.GetLocalPosition().x, lineWalk(now, 6.0f), 1e-5) << frame;
        } else if (frame <= 37) {   // frame 38 ends the fade (walk's weight reaches about 0)
            // Fading: weights move linearly by 1 / 0.3 per second; both add to 1.
            const double faded = (now - fadeStart);
            // Frame 30 gives faded = 1/30 and w = 1/9; frame 37 gives faded = 8/30 and w ≈ 0.889.
            const float w = static_cast<float>(std::min(faded / 0.3, 1.0));
            EXPECT_NEAR(runState->weight, w, 1e-4) << frame;
            EXPECT_NEAR(walkState->weight, 1.0f - w, 1e-4) << frame;
            const double runTime = runState->time;
            // Hips is animated by both clips, so each line is evaluated at its own state's time
            // and mixed by the fade weights.
            const float expected = w * lineRun(runTime, -1.0f) + (1.0f - w) * lineWalk(walkState->time, 2.0f);
            EXPECT_NEAR(hips.GetLocalPosition().x, expected, 1e-4) << frame;
            // Spine is animated by walk only: it follows walk alone.
            EXPECT_NEAR(spine.GetLocalPosition().x, lineWalk(walkState->time, 4.0f), 1e-5) << frame;
        }
        if (frame == 60) {
            // run (once, 1 s) ended near 1.3 s; the queued walk clone then plays.
            EXPECT_FALSE(runState->enabled);
            EXPECT_TRUE(animation.IsPlaying("walk"));
        }
    }
    // After 3 s the clone is the playing walk, and the bones follow its time.
    AnimationState* clone = animation.FindStateByName("walk - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->enabled);
    EXPECT_NEAR(hips.GetLocalPosition().x, lineWalk(clone->time, 2.0f), 1e-5);
    EXPECT_NEAR(head.GetLocalPosition().x, lineWalk(clone->time, 6.0f), 1e-5);
}

TEST_F(AnimationTests, TwoClipsAnimatingOneChannelShareABoundCurve)
{
    Bone("A", *m_Root->GetTransformPtr());
    // "Missing" names no child of the root, and the empty path of "two" animates the root itself.
    AnimationClip& one = MakeClip("one", {{"A", 1.0f}, {"Missing", 1.0f}}, 1.0f);
    AnimationClip& two = MakeClip("two", {{"A", 2.0f}, {"", 3.0f}}, 1.0f);
    Animation& animation = MakeAnimation({&one, &two});
    // States are created and bound without any sampling.
    animation.EnsureAnimationStates();
    animation.RebuildStateForEverything();
    // "Missing" is dropped and the rest renumbered without gaps.
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);
    const AnimationState& first = *animation.FindStateByName("one");
    const AnimationState& second = *animation.FindStateByName("two");
    // Slot 0 is the curve on A, which both clips share; slot 1 is the root curve, which only "two"
    // has.
    EXPECT_NE(first.curves[0], nullptr);
    EXPECT_EQ(first.curves[1], nullptr);
    EXPECT_NE(second.curves[0], nullptr);
    EXPECT_NE(second.curves[1], nullptr);
    EXPECT_EQ(animation.GetChannelMask(), 1);
}

// ---- Events ----

struct EventCase {
    const char* name;
    int32_t wrapMode;
    std::vector<std::pair<float, const char*>> events;
    // Each global time is passed in turn to UpdateAnimation, starting from a last global time of
    // 0.
    std::vector<double> steps;       // global times
    float speedAtStart;
    std::vector<std::string> expected;
};

// Ping-pong: the step from 0.4 to 1.2 passes middle and the turn at 1.0, then the step to 1.6 goes
// back from 0.8 to 0.4 past middle again. Once: the step to 2.0 stops at the end, so only b
// follows a.
const EventCase kEventCases[] = {
    {"loop wrap fires the end event before the start event", kWrapModeLoop, {{0.0f, "start"}, {1.0f, "end"}},
     {0.5, 1.2}, 1.0f, {"start", "end", "start"}},
    {"ping-pong turn at the end fires its event once", kWrapModePingPong, {{0.5f, "middle"}, {1.0f, "end"}},
     {0.4, 1.2, 1.6}, 1.0f, {"middle", "end", "middle"}},
    {"once fires up to the end", kWrapModeOnce, {{0.25f, "a"}, {0.75f, "b"}}, {0.5, 2.0}, 1.0f, {"a", "b"}},
    {"speed 0 never fires", kWrapModeLoop, {{0.25f, "a"}}, {0.5, 1.0}, 0.0f, {}},
};

TEST_F(AnimationTests, EventsFireInOrder)
{
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        FiredEvents().clear();
        // A fresh holder with its own script per case, so the animations and receivers of earlier
        // cases are gone.
        ScopedGameObject holder("Holder", {"Transform"});
        ProduceAndAttachComponent(*holder, ClassIDs::MonoBehaviour, nullptr, nullptr);
        auto* animation = static_cast<Animation*>(AddComponent(*holder, ClassIDs::Animation));
        AnimationClip& clip = MakeClip(c.name, {{"", 1.0f}}, 1.0f, c.wrapMode);
        for (const auto& [time, name] : c.events) {
            AnimationEvent event;
            event.time = time;
            event.functionName = name;
            clip.GetEvents().push_back(event);
        }
        // The events are added before ActivateAfterLoad, as in every event test here.
        clip.ActivateAfterLoad(0);
        animation->SetClips({PPtr<AnimationClip>(&clip)});
        animation->Play(c.name, kPlayStopSameLayer);
        AnimationState& state = *animation->FindStateByName(c.name);
        // With the last global time at 0, the first step spans from 0 to the first listed time.
        state.lastGlobalTime = 0.0;
        state.SetSpeed(c.speedAtStart);
        for (double t : c.steps)
            animation->UpdateAnimation(t);
        EXPECT_EQ(FiredEvents(), c.expected);
    }
}

TEST_F(AnimationTests, CallbackRewindingTimeEndsThePass)
{
    AnimationClip& clip = MakeClip("rewind", {{"", 1.0f}}, 1.0f, kWrapModeLoop);
    for (const auto& [time, name] : {std::pair<float, const char*>{0.2f, "first"}, {0.4f, "second"}}) {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        clip.GetEvents().push_back(event);
    }
    clip.ActivateAfterLoad(0);
    Animation& animation = MakeAnimation({&clip});
    animation.Play("rewind", kPlayStopSameLayer);
    // Called after "first" at 0.2 has been recorded; it moves the state back to 0.1 before
    // "second" at 0.4 is reached.
    g_OnEvent = [](AnimationEvent& event, AnimationState& state) {
        if (event.functionName == "first")
            state.SetTime(0.1);
    };
    animation.FindStateByName("rewind")->lastGlobalTime = 0.0;
    animation.UpdateAnimation(0.5);
    EXPECT_EQ(FiredEvents(), std::vector<std::string>({"first"}));
    // The step to 0.5 did not continue after the rewind, so the state stays at 0.1.
    EXPECT_FLOAT_EQ(animation.FindStateByName("rewind")->wrappedTime, 0.1f);
}

TEST_F(AnimationTests, CallbackDestroyingTheAnimationEndsTheUpdate)
{
    AnimationClip& clip = MakeClip("boom", {{"", 1.0f}}, 1.0f, kWrapModeLoop);
    for (float time : {0.2f, 0.4f}) {
        AnimationEvent event;
        event.time = time;
        event.functionName = "destroy";
        clip.GetEvents().push_back(event);
    }
    clip.ActivateAfterLoad(0);
    Animation& animation = MakeAnimation({&clip});
    animation.Play("boom", kPlayStopSameLayer);
    // A static so that the capture-free callback can reach the animation.
    static Animation* s_Victim;
    s_Victim = &animation;
    // The first event destroys the animation, so the second event in the same step is never sent.
    g_OnEvent = [](AnimationEvent&, AnimationState&) { DestroyObjectImmediately(s_Victim); };
    animation.FindStateByName("boom")->lastGlobalTime = 0.0;
    animation.UpdateAnimation(0.5);
    EXPECT_EQ(FiredEvents().size(), 1u);
    EXPECT_EQ(m_Root->QueryComponentOfClass(ClassIDs::Animation), nullptr);
}

// ---- Blending ----

TEST_F(AnimationTests, ThirtyThreeStatesBlendLikeTheOptimisedPath)
{
    Transform& bone = Bone("Bone", *m_Root->GetTransformPtr());
    std::vector<AnimationClip*> clips;
    // Clip names run from clip100 to clip132, so name.substr(4) minus 99 recovers the end value i
    // + 1.
    for (int i = 0; i < 33; ++i) {
        const std::string name = "clip" + std::to_string(100 + i);
        clips.push_back(&MakeClip(name.c_str(), {{"Bone", static_cast<float>(i + 1)}}, 1.0f, kWrapModeLoop));
    }
    auto* animation = static_cast<Animation*>(AddComponent(*m_Root, ClassIDs::Animation));
    std::vector<PPtr<AnimationClip>> references(clips.begin(), clips.end());
    animation->SetClips(references);
    animation->EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : animation->GetStates()) {
        state->SetEnabled(true);
        // The index comes from the element's position in the state vector, giving weights 0.5,
        // 0.51, …, 0.82.
        state->SetWeight(0.5f + 0.01f * static_cast<float>(&state - &animation->GetStates()[0]), false);
        state->SetTime(0.5);
    }
    // At time 0.5 each clip's x is half its end value.
    animation->SampleInternal();   // binds; 33 playing states: generic path
    // False here marks the generic path taken with 33 enabled states.
    EXPECT_FALSE(animation->UpdateActiveStates());
    const float generic = bone.GetLocalPosition().x;

    // One layer: every state keeps a share well above the threshold, so the
    // generic path must give exactly the optimised path's rule (checked below
    // on 32 states).
    std::vector<const AnimationState*> states;
    for (const std::unique_ptr<AnimationState>& state : animation->GetStates())
        states.push_back(state.get());
    std::vector<float> weights(states.size());
    // Layer 0 holds every state, and the helper fills one normalised weight per state in the same
    // order.
    NormalizeLayerWeightsForCurve(states.data(), static_cast<int>(states.size()), 0, weights.data());
    float expected = 0.0f;
    for (size_t i = 0; i < states.size(); ++i) {
        const float end = static_cast<float>(std::stoi(states[i]->name.substr(4)) - 99);
        expected += weights[i] * end * 0.5f;
    }
    EXPECT_NEAR(generic, expected, 1e-4f);

    // With one state disabled the optimised path runs and agrees with the same rule.
    animation->GetStates().back()->SetEnabled(false);
    // After disabling the last state, 32 remain enabled.
    animation->SampleInternal();
    EXPECT_GT(animation->GetActiveStateCount(), 0);
    // The expected value is recomputed with the same helper after the state change.
    NormalizeLayerWeightsForCurve(states.data(), static_cast<int>(states.size()), 0, weights.data());
    expected = 0.0f;
    for (size_t i = 0; i < states.size(); ++i)
        expected += weights[i] * static_cast<float>(std::stoi(states[i]->name.substr(4)) - 99) * 0.5f;
    EXPECT_NEAR(bone.GetLocalPosition().x, expected, 1e-4f);
}

// ---- Errors ----

TEST_F(AnimationTests, UnknownNamesAreLoggedAndChangeNothing)
{
    AnimationClip& clip = MakeClip("idle", {{"", 1.0f}}, 1.0f);
    Animation& animation = MakeAnimation({&clip});
    Testing::ConsoleCapture console;
    // Play with an unknown name logs this message and changes no state.
    animation.Play("nope", kPlayStopSameLayer);
    EXPECT_TRUE(console.Contains("The animation state nope could not be played because it couldn't be found!"));
    // QueueCrossFadeByName reports the unknown name by returning null.
    EXPECT_EQ(animation.QueueCrossFadeByName("nope", 0.2f, false, kPlayStopSameLayer), nullptr);
    EXPECT_FALSE(animation.IsPlaying("idle"));
    EXPECT_EQ(animation.FindStateByName("nope"), nullptr);
    // Only the "idle" state exists; the failed calls created none.
    EXPECT_EQ(animation.GetStates().size(), 1u);
}

// The first script's callback destroys the clip (and with it the clip's
// events); the second script still receives the whole event.
TEST_F(AnimationTests, CallbackDestroyingTheClipLeavesTheEventForTheOtherScripts)
{
    // A second script on the root, so each event goes to two receivers.
    ProduceAndAttachComponent(*m_Root, ClassIDs::MonoBehaviour, nullptr, nullptr);
    static AnimationClip* s_Clip;
    // Made outside m_Clips, so no fixture owner destroys the clip again after the callback has
    // destroyed it.
    s_Clip = CreateObjectOfClass<AnimationClip>();
    s_Clip->SetName("vanishing");
    s_Clip->SetWrapMode(kWrapModeLoop);
    Vector3Curve curve;
    curve.curve = LinearX(0.0f, 0.0f, 1.0f, 1.0f);
    s_Clip->GetPositionCurves().push_back(curve);
    AnimationEvent event;
    event.time = 0.2f;
    event.functionName = std::string(64, 'v');   // longer than any in-place string
    s_Clip->GetEvents().push_back(event);
    s_Clip->ActivateAfterLoad(0);
    Animation& animation = MakeAnimation({s_Clip});
    animation.Play("vanishing", kPlayStopSameLayer);
    // std::exchange clears the static first, so only the first receiver's callback destroys the
    // clip.
    g_OnEvent = [](AnimationEvent&, AnimationState&) {
        if (s_Clip != nullptr)
            DestroyObjectImmediately(std::exchange(s_Clip, nullptr));
    };
    animation.FindStateByName("vanishing")->lastGlobalTime = 0.0;
    animation.UpdateAnimation(0.5);
    // Both receivers got the full 64-character name, even though the clip holding the event was
    // destroyed after the first delivery.
    EXPECT_EQ(FiredEvents(), std::vector<std::string>(2, std::string(64, 'v')));
    EXPECT_EQ(animation.FindStateByName("vanishing")->clip, nullptr);
    animation.UpdateAnimation(0.6);   // a state without clip steps quietly
}

// Records the meta flags in force at each reference and leaves it unchanged.
// ---- Culling ----

// An animation manager and a scene in their slots; the culled animations sit
// on game objects each test makes (and destroys) itself.
class AnimationCullingTests : public AnimationTests {
protected:
    // The manager and scene are installed after the base SetUp and removed before the base
    // TearDown, in reverse order.
    void SetUp() override
    {
        AnimationTests::SetUp();
        SetManagerByIndex(kAnimationManagerSlot, m_Manager.Get());
        SetManagerByIndex(kSceneSlot, m_Scene.Get());
    }
    void TearDown() override
    {
        SetManagerByIndex(kSceneSlot, nullptr);
        SetManagerByIndex(kAnimationManagerSlot, nullptr);
        AnimationTests::TearDown();
    }

    // A looping animation of one clip with the culling type, activated and playing.
    Animation& MakeCulled(GameObject& gameObject, int32_t cullingType)
    {
        // The clip bounds are centred at (0, 1, 0) with extent 1 on each axis, in the animation's
        // local space.
        AnimationClip& clip = MakeClip("loop", {{"", 1.0f}}, 1.0f, kWrapModeLoop);
        clip.SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
        auto* animation = static_cast<Animation*>(AddComponent(gameObject, ClassIDs::Animation));
        animation->SetClips({PPtr<AnimationClip>(&clip)});
        animation->SetCullingType(cullingType);
        // Activated before Play.
        animation->ActivateAfterLoad(0);
        animation->Play("loop", kPlayStopSameLayer);
        return *animation;
    }
    // Being in the manager's list means the animation is stepped each frame.
    static bool IsStepped(Animation& animation) { return animation.GetManagerNode().IsInList(); }

    // Created as member initialisers, before SetUp installs them.
    ScopedObject<AnimationManager> m_Manager = ScopedObject<AnimationManager>::Create();
    ScopedObject<Scene> m_Scene = ScopedObject<Scene>::Create();
};

struct CullingCase {
    const char* name;
    int32_t type;
    bool steppedAtFirst;   // before anything was seen
    bool inScene;          // culled by the scene's bounds test
};
constexpr CullingCase kCullingCases[] = {
    {"0 always animates", kCullAlways, true, false},
    {"1 waits for a renderer (none here)", kCullByRenderers, false, false},
    {"2 waits for the clips' bounds", kCullByClipBounds, false, true},
    {"3 waits for the user box", kCullByUserBounds, false, true},
};

TEST_F(AnimationCullingTests, EachCullingTypeStepsOnlyWhileVisible)
{
    for (const CullingCase& c : kCullingCases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject owner("Culled");
        Animation& animation = MakeCulled(*owner, c.type);
        // The renderer type has no renderer on this object and the bounds types have not been seen
        // yet, so only type 0 starts stepped.
        EXPECT_EQ(IsStepped(animation), c.steppedAtFirst);
        EXPECT_EQ(animation.cullingNode.IsInList(), c.inScene);
        if (!c.inScene)
            continue;
        // A camera sees it: stepped at once, so the first visible frame is up to date.
        AnimationState& state = *animation.FindStateByName("loop");
        state.lastGlobalTime = 0.0;
        // The last global time is reset before the animation becomes visible.
        animation.SetVisibleByCulling(true);
        EXPECT_TRUE(IsStepped(animation));
        // A pass in which no camera saw it ends its stepping.
        animation.visibleThisFrame = 0;
        // visibleThisFrame is cleared first, so the scene's end-of-frame pass sees no camera hit.
        m_Scene->EndFrameVisibility(1);
        EXPECT_FALSE(animation.IsVisible());
        EXPECT_FALSE(IsStepped(animation));
    }
}

TEST_F(AnimationCullingTests, BoundsCullingUsesTheClipsOrTheUserBoxInWorldSpace)
{
    ScopedGameObject owner("Culled");
    // The owner is moved before the animation is made.
    owner->GetTransformPtr()->SetWorldPosition(Vector3f(10, 0, 0));
    Animation& byClips = MakeCulled(*owner, kCullByClipBounds);
    AABB world = byClips.GetWorldCullingBounds();
    // The clip box centre (0,1,0) is offset by the owner's position (10,0,0); with no rotation or
    // scale the extent is unchanged.
    EXPECT_EQ(world.m_Center, Vector3f(10, 1, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(1, 1, 1));

    ScopedGameObject other("User Box");
    other->GetTransformPtr()->SetWorldPosition(Vector3f(0, 0, -4));
    Animation& byUserBox = MakeCulled(*other, kCullByUserBounds);
    // The default user box is a point at the animation's own position.
    world = byUserBox.GetWorldCullingBounds();
    EXPECT_EQ(world.m_Center, Vector3f(0, 0, -4));
    EXPECT_EQ(world.m_Extent, Vector3f::zero);
    // The user box centre (1,0,0) is offset by the owner's position (0,0,-4).
    byUserBox.SetUserAABB(AABB(Vector3f(1, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(byUserBox.GetWorldCullingBounds().m_Center, Vector3f(1, 0, -4));
}

TEST_F(AnimationCullingTests, RendererCullingFollowsTheRenderersBelow)
{
    ScopedGameObject owner("Character");
    ScopedGameObject body("Body");
    body->GetTransformPtr()->ReparentTransform(owner->GetTransformPtr(), false);
    // The renderer sits on a child, so the animation on the parent finds it by looking below
    // itself.
    auto* renderer = static_cast<Renderer*>(AddComponent(*body, ClassIDs::MeshRenderer));
    ASSERT_NE(renderer, nullptr);
    Animation& animation = MakeCulled(*owner, kCullByRenderers);
    ASSERT_EQ(animation.GetCullingRenderers(), std::vector<Renderer*>{renderer});
    EXPECT_EQ(renderer->GetCullingListener(), &animation);
    EXPECT_FALSE(IsStepped(animation));

    // The renderer is seen: stepped; it stops being seen: not.
    renderer->RendererBecameVisible();
    // RendererBecameVisible starts stepping, and RendererBecameInvisible stops it.
    EXPECT_TRUE(IsStepped(animation));
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(IsStepped(animation));

    // A second renderer-culling animation over the same renderer turns its own culling off.
    Testing::ConsoleCapture capture;
    // The inner animation sits on the object that holds the renderer, and that renderer already
    // reports to the outer one.
    Animation& inner = MakeCulled(*body, kCullByRenderers);
    EXPECT_EQ(inner.GetCullingType(), kCullAlways);
    EXPECT_TRUE(IsStepped(inner));
    // The culling-conflict message is captured; on failure the output stream shows all captured
    // console text.
    EXPECT_TRUE(capture.Contains("Multiple visibility culling animations in the same hierarchy")) << capture.Text();
    EXPECT_EQ(renderer->GetCullingListener(), &animation);

    // A destroyed renderer leaves the list.
    DestroyObjectImmediately(renderer);
    // Destroying the renderer leaves the culling renderer list empty.
    EXPECT_TRUE(animation.GetCullingRenderers().empty());
}

// ---- Material curves ----

struct MaterialAttributeCase {
    // The attribute names an optional material slot in brackets, then the property, then an
    // optional component or texture field.
    const char* attribute;
    bool binds;
    int32_t type;
    int32_t component;
    int32_t materialIndex;
    const char* property;
};

TEST_F(AnimationTests, MaterialAttributesNameTheSlotPropertyAndComponent)
{
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Root, ClassIDs::MeshRenderer));
    ASSERT_NE(renderer, nullptr);
    // r/g/b/a and x/y/z/w both select components 0 to 3. Texture scale x and y map to 0 and 1, and
    // offset x and y to 2 and 3. A bracket index selects the material slot. Refused: an unknown
    // selector, a trailing dot, no dot after the bracket, an unclosed bracket, an empty or
    // non-digit index, and an index too large.
    const MaterialAttributeCase cases[] = {
        {"_Gloss", true, kBindMaterialFloat, 0, 0, "_Gloss"},
        {"_Color.r", true, kBindMaterialColor, 0, 0, "_Color"},
        {"_Color.g", true, kBindMaterialColor, 1, 0, "_Color"},
        {"_Color.y", true, kBindMaterialColor, 1, 0, "_Color"},
        {"_Color.b", true, kBindMaterialColor, 2, 0, "_Color"},
        {"_Color.z", true, kBindMaterialColor, 2, 0, "_Color"},
        {"_Color.a", true, kBindMaterialColor, 3, 0, "_Color"},
        {"_Color.w", true, kBindMaterialColor, 3, 0, "_Color"},
        {"_Color.x", true, kBindMaterialColor, 0, 0, "_Color"},
        {"[1]._Color.a", true, kBindMaterialColor, 3, 1, "_Color"},
        {"[12]._Gloss", true, kBindMaterialFloat, 0, 12, "_Gloss"},
        {"_MainTex.rotation", true, kBindMaterialTexEnvScalar, 0, 0, "_MainTex"},
        {"_MainTex.offset.x", true, kBindMaterialScaleOffset, 2, 0, "_MainTex"},
        {"_MainTex.offset.y", true, kBindMaterialScaleOffset, 3, 0, "_MainTex"},
        {"_MainTex.scale.x", true, kBindMaterialScaleOffset, 0, 0, "_MainTex"},
        {"_MainTex.scale.y", true, kBindMaterialScaleOffset, 1, 0, "_MainTex"},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"_Color.", false, 0, 0, 0, nullptr},
        {"[1]_Color", false, 0, 0, 0, nullptr},
        {"[1", false, 0, 0, 0, nullptr},
        {"[]._Color.r", false, 0, 0, 0, nullptr},
        {"[x]._Color.r", false, 0, 0, 0, nullptr},
        {"[99999999999]._Color.r", false, 0, 0, 0, nullptr},
    };
    for (const MaterialAttributeCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        // Binding is resolved against the renderer alone, with no Animation involved.
        const bool binds = AnimationBindingCache::CalculateTarget(ClassIDs::Material, *renderer, c.attribute, bound);
        ASSERT_EQ(binds, c.binds);
        if (!binds)
            continue;
        EXPECT_EQ(bound.type, c.type);
        EXPECT_EQ(bound.component, c.component);
        EXPECT_EQ(bound.materialIndex, c.materialIndex);
        // The property is compared by its registered name index.
        EXPECT_EQ(bound.propertyID, FastPropertyName::LookupOrRegister(c.property).index);
        EXPECT_EQ(bound.targetObject, renderer);
    }
}

class AnimationMaterialCurveTests : public AnimationTests {
protected:
    void SetUp() override
    {
        AnimationTests::SetUp();
        // The recording graphics device and shader text globals are set before any shader is
        // created; TearDown undoes them in reverse order.
        SetGfxDevice(std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20));
        ShaderText::InitializeGlobals();
        m_Shader = CreateObjectOfClass<Shader>();
        // The shader declares _Gloss = 0.7, a white _Color and a _MainTex texture; these are the
        // shared materials' starting values.
        m_Shader->SetScriptText("Shader \"Painted\" { Properties { _Gloss (\"G\", Float) = 0.7 "
                                "_Color (\"C\", Color) = (1,1,1,1) _MainTex (\"T\", 2D) = \"white\" {} } "
                                "SubShader { Pass { } } }");
    }
    void TearDown() override
    {
        // Instances made by animation are pushed to m_Materials by the tests, so they are
        // destroyed here too.
        for (Material* material : m_Materials)
            DestroyObjectImmediately(material);
        DeleteObjectInstance(m_Shader);
        CleanupShaderSystem();
        DestroyGfxDevice();
        AnimationTests::TearDown();
    }

    // A renderer on the child "Body" holding count shared materials.
    Renderer& MakeRenderer(int count)
    {
        Transform& body = Bone("Body", *m_Root->GetTransformPtr());
        auto* renderer = static_cast<Renderer*>(AddComponent(body.GetGameObject(), ClassIDs::MeshRenderer));
        // Kept for tests that do not hold the returned reference.
        m_Renderer = renderer;
        renderer->SetMaterialCount(count);
        for (int i = 0; i < count; ++i) {
            // Each slot gets its own material on the shared shader, recorded for destruction in
            // TearDown.
            Material* material = Material::CreateWithShader(m_Shader, 0);
            m_Materials.push_back(material);
            renderer->SetMaterialAt(material, i);
        }
        return *renderer;
    }
    // A clip whose float curves go linearly from the first to the second
    // value over one second, each on path "Body", class Material.
    AnimationClip& MakeMaterialClip(const char* name,
                                    std::vector<std::tuple<std::string, float, float>> curves)
    {
        m_Clips.push_back(ScopedObject<AnimationClip>::Create());
        AnimationClip& clip = *m_Clips.back().Get();
        clip.SetName(name);
        // Clamp-forever keeps the end values after one second.
        clip.SetWrapMode(kWrapModeClampForever);
        for (const auto& [attribute, from, to] : curves) {
            FloatCurve curve;
            curve.path = "Body";
            curve.classID = ClassIDs::Material;
            curve.attribute = attribute;
            // Over a length of 1 the secant slope is just the difference, so with these tangents
            // the value at t is from + (to - from)·t.
            const float slope = to - from;
            const std::vector<KeyframeTpl<float>> keys = {{0.0f, from, slope, slope}, {1.0f, to, slope, slope}};
            curve.curve.Assign(keys.data(), keys.data() + keys.size());
            clip.GetFloatCurves().push_back(curve);
        }
        return clip;
    }
    static FastPropertyName Name(const char* name) { return FastPropertyName::LookupOrRegister(name); }
    static Vector4f ColorOf(Material& material)
    {
        return ShaderText::ShaderPropertySheet::GetVector(material.GetPropertySheet(), Name("_Color"));
    }
    static float GlossOf(Material& material)
    {
        return ShaderText::ShaderPropertySheet::GetFloat(material.GetPropertySheet(), Name("_Gloss"));
    }
    // Every state of the animation at the time, enabled with the weight.
    static void Pose(Animation& animation, double time, std::initializer_list<float> weights)
    {
        // States are created first, so that the loop finds one per clip.
        animation.EnsureAnimationStates();
        // Weights are taken in state order; the list must have at least as many entries as there
        // are states.
        auto weight = weights.begin();
        for (const std::unique_ptr<AnimationState>& state : animation.GetStates()) {
            state->SetEnabled(true);
            state->SetWeight(*weight++, false);
            state->SetTime(time);
        }
        // Samples once at the set times without advancing time.
        animation.SampleInternal();
    }

    Shader* m_Shader = nullptr;
    Renderer* m_Renderer = nullptr;
    std::vector<Material*> m_Materials;
};

TEST_F(AnimationMaterialCurveTests, ColourAndFloatCurvesAnimateTheRenderersOwnMaterial)
{
    Renderer& renderer = MakeRenderer(1);
    Material& shared = *m_Materials[0];
    // At t = 0.25: r 0→1 gives 0.25, a 1→0 gives 0.75, gloss 0→2 gives 0.5, offset.y 0→4 gives 1,
    // scale.x 1→3 gives 1.5 and rotation 0→90 gives 22.5.
    AnimationClip& clip = MakeMaterialClip("glow", {{"_Color.r", 0.0f, 1.0f}, {"_Color.a", 1.0f, 0.0f},
                                                    {"_Gloss", 0.0f, 2.0f}, {"_MainTex.offset.y", 0.0f, 4.0f},
                                                    {"_MainTex.scale.x", 1.0f, 3.0f},
                                                    {"_MainTex.rotation", 0.0f, 90.0f}});
    Animation& animation = MakeAnimation({&clip});
    Pose(animation, 0.25, {1.0f});
    // All six curves share one renderer slot, hence a single material binding.
    ASSERT_EQ(animation.GetBoundCurves().size(), 6u);
    ASSERT_EQ(animation.GetMaterialBindings().size(), 1u);

    // The renderer now holds its own instance; the shared material is untouched.
    Material* instance = renderer.GetMaterial(0).Get();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance, &shared);
    EXPECT_STREQ(instance->GetName(), "Painted (Instance)");
    // Added for TearDown to destroy.
    m_Materials.push_back(instance);
    EXPECT_NEAR(ColorOf(*instance).x, 0.25f, 1e-6f);
    EXPECT_NEAR(ColorOf(*instance).w, 0.75f, 1e-6f);
    EXPECT_NEAR(ColorOf(*instance).y, 1.0f, 1e-6f);   // not animated: the shared value
    EXPECT_NEAR(GlossOf(*instance), 0.5f, 1e-6f);
    const VeltoTexEnv& texture = instance->GetSavedProperties().m_TexEnvs.at(Name("_MainTex"));
    EXPECT_NEAR(texture.m_Offset.y, 1.0f, 1e-6f);
    EXPECT_NEAR(texture.m_Scale.x, 1.5f, 1e-6f);
    EXPECT_NEAR(texture.m_Rotation, 22.5f, 1e-4f);
    // The shared material keeps the shader defaults: white colour, gloss 0.7 and offset 0.
    EXPECT_NEAR(ColorOf(shared).x, 1.0f, 1e-6f);
    EXPECT_NEAR(ColorOf(shared).w, 1.0f, 1e-6f);
    EXPECT_NEAR(GlossOf(shared), 0.7f, 1e-6f);
    EXPECT_NEAR(shared.GetSavedProperties().m_TexEnvs.at(Name("_MainTex")).m_Offset.y, 0.0f, 1e-6f);

    // The next frame writes the same instance.
    Pose(animation, 0.5, {1.0f});
    // The second sample reuses the instance instead of making another.
    EXPECT_EQ(renderer.GetMaterial(0).Get(), instance);
    EXPECT_NEAR(ColorOf(*instance).x, 0.5f, 1e-6f);
    EXPECT_NEAR(GlossOf(*instance), 1.0f, 1e-6f);
}

TEST_F(AnimationMaterialCurveTests, MaterialCurvesBlendByTheStatesWeights)
{
    MakeRenderer(1);
    AnimationClip& dim = MakeMaterialClip("dim", {{"_Color.g", 0.0f, 0.0f}, {"_Gloss", 0.0f, 0.0f}});
    AnimationClip& lit = MakeMaterialClip("lit", {{"_Color.g", 1.0f, 1.0f}});
    Animation& animation = MakeAnimation({&dim, &lit});
    // One layer, weights 1 and 3: 25 % dim, 75 % lit; _Gloss is animated by
    // dim alone, which then drives it fully.
    Pose(animation, 0.5, {1.0f, 3.0f});
    Material* instance = m_Renderer->GetMaterial(0).Get();
    ASSERT_NE(instance, nullptr);
    m_Materials.push_back(instance);
    // Normalised weights 0.25 and 0.75 give 0.25·0 + 0.75·1.
    EXPECT_NEAR(ColorOf(*instance).y, 0.75f, 1e-6f);
    EXPECT_NEAR(GlossOf(*instance), 0.0f, 1e-6f);

    // Additive states leave material values alone.
    animation.FindStateByName("lit")->blendMode = 1;
    // With lit additive, only dim's 0 reaches _Color.g.
    animation.SampleInternal();
    EXPECT_NEAR(ColorOf(*instance).y, 0.0f, 1e-6f);

}

TEST_F(AnimationMaterialCurveTests, ThirtyThreeStatesBlendAMaterialCurveGenerically)
{
    MakeRenderer(1);
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i) {
        const std::string name = "c" + std::to_string(100 + i);
        const float value = i % 2 == 0 ? 1.0f : 0.0f;
        clips.push_back(&MakeMaterialClip(name.c_str(), {{"_Color.b", value, value}}));
    }
    auto* animation = static_cast<Animation*>(AddComponent(*m_Root, ClassIDs::Animation));
    animation->SetClips(std::vector<PPtr<AnimationClip>>(clips.begin(), clips.end()));
    animation->EnsureAnimationStates();
    for (const std::unique_ptr<AnimationState>& state : animation->GetStates()) {
        state->SetEnabled(true);
        state->SetWeight(1.0f, false);
        state->SetTime(0.5);
    }
    animation->SampleInternal();
    // 33 enabled states take the generic path, as in the transform test above.
    EXPECT_FALSE(animation->UpdateActiveStates());
    Material* instance = m_Renderer->GetMaterial(0).Get();
    ASSERT_NE(instance, m_Materials[0]);
    m_Materials.push_back(instance);
    // 17 of the 33 equal shares give 1.
    EXPECT_NEAR(ColorOf(*instance).z, 17.0f / 33.0f, 1e-5f);
}

TEST_F(AnimationMaterialCurveTests, MissingRendererSlotOrPropertyWritesNothing)
{
    Renderer& renderer = MakeRenderer(1);
    Material& shared = *m_Materials[0];
    // Material 1 of a one-material renderer; a property the shader lacks; a
    // path without a renderer; a selector that is no component.
    Bone("Bare", *m_Root->GetTransformPtr());
    // The [1] curve targets a slot the renderer lacks, and "_Color.q" has no valid component. A
    // copy of the first curve is then retargeted to "Bare", an object with no renderer.
    AnimationClip& clip = MakeMaterialClip("odd", {{"[1]._Color.a", 0.0f, 1.0f}, {"_Unknown", 0.0f, 1.0f},
                                                   {"_Color.q", 0.0f, 1.0f}});
    FloatCurve bare = clip.GetFloatCurves()[0];
    bare.path = "Bare";
    bare.attribute = "_Color.r";
    clip.GetFloatCurves().push_back(bare);
    Animation& animation = MakeAnimation({&clip});
    Pose(animation, 0.5, {1.0f});

    // "_Color.q" and the renderer-less path are dropped; the other two bind.
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);
    // One binding for slot 1 and one for slot 0, the latter from the "_Unknown" curve.
    ASSERT_EQ(animation.GetMaterialBindings().size(), 2u);
    EXPECT_EQ(animation.GetMaterialBindings()[0].materialIndex, 1);
    // A missing slot yields no material, and the renderer's material count is not grown to make
    // one.
    EXPECT_EQ(GetRendererMaterialAt(animation.GetMaterialBindings()[0]), nullptr);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    // The undeclared property is set on the renderer's own instance only.
    Material* instance = renderer.GetMaterial(0).Get();
    ASSERT_NE(instance, &shared);
    m_Materials.push_back(instance);
    // The slot-1 alpha curve did not write slot 0.
    EXPECT_NEAR(ColorOf(*instance).w, 1.0f, 1e-6f);
    EXPECT_EQ(shared.GetPropertySheet()->FindFloat(Name("_Unknown")), nullptr);

    // A renderer without materials: nothing is made.
    renderer.SetMaterialCount(0);
    // Sampling with no materials creates no instance and does not add slots.
    animation.SampleInternal();
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
}

TEST_F(AnimationMaterialCurveTests, SampleAnimationWritesTheInstance)
{
    Renderer& renderer = MakeRenderer(2);
    // Slots 1 and 2 of a two-material renderer; slot 2 does not exist.
    AnimationClip& clip = MakeMaterialClip("glow", {{"[1]._Color.b", 0.0f, 1.0f}, {"[2]._Color.b", 0.0f, 1.0f}});
    // Sampled once at 0.75 directly on the root, without an Animation component.
    SampleAnimationClip(*m_Root, clip, 0.75f, kWrapModeDefault);
    // Slot 0 has no curve, so it keeps its shared material.
    EXPECT_EQ(renderer.GetMaterial(0).Get(), m_Materials[0]);   // not animated: still shared
    Material* instance = renderer.GetMaterial(1).Get();
    ASSERT_NE(instance, m_Materials[1]);
    m_Materials.push_back(instance);
    EXPECT_NEAR(ColorOf(*instance).z, 0.75f, 1e-6f);
    // The shared slot-1 material keeps the shader's white.
    EXPECT_NEAR(ColorOf(*m_Materials[1]).z, 1.0f, 1e-6f);
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
}

// Records the meta flags in force at each object reference and returns the ID unchanged, so the
// remap pass alters nothing.
class FlagRecorder : public GenerateIDFunctor {
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags metaFlags) override
    {
        flags.push_back(metaFlags);
        return instanceID;
    }
    std::vector<TransferMetaFlags> flags;
};

TEST_F(AnimationTests, NamedTransfersNameTheNodeAndPushTheirFlags)
{
    AnimationClip& clip = MakeClip("idle", {{"", 1.0f}}, 1.0f);
    Animation& animation = MakeAnimation({&clip});
    animation.SetDefaultClip(PPtr<AnimationClip>(&clip));

    TypeTreeNode root;
    // Builds a type tree of the animation's serialised fields into root.
    TypeTreeBuilder builder(root, 0, &animation, static_cast<int32_t>(sizeof(Animation)));
    // TransferNamed names the top node and adds the pushed flag 0x10 to it.
    animation.TransferNamed(builder, "Player", 0x10);
    EXPECT_EQ(root.fieldName, "Player");
    EXPECT_EQ(root.typeName, "Animation");
    EXPECT_EQ(root.metaFlags & 0x10u, 0x10u);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.children)
        names.push_back(child.fieldName);
    EXPECT_NE(std::find(names.begin(), names.end(), "m_Animations"), names.end());
    // m_UserAABB is the last field transferred.
    EXPECT_EQ(names.back(), "m_UserAABB");

    // The game object's reference, then the two clip references, each with
    // the pushed flags added to its own.
    constexpr TransferMetaFlags kHidden = 0x0800;
    // pushed is the flag passed to TransferNamed; expected is the full flag set each clip
    // reference must report.
    struct Case {
        TransferMetaFlags pushed;
        TransferMetaFlags expected;
    };
    for (const Case c : {Case{0, kHidden}, Case{0x10, kHidden | 0x10}}) {
        SCOPED_TRACE(c.pushed);
        FlagRecorder recorder;
        // The remap pass visits each object reference and calls the recorder once per reference.
        ReferenceRemapTransfer remap(0, false);
        remap.SetGenerateIDFunctor(&recorder);
        animation.TransferNamed(remap, "Base", c.pushed);
        ASSERT_EQ(recorder.flags.size(), 3u);
        EXPECT_EQ(recorder.flags[0] & c.pushed, c.pushed);
        // Each clip reference carries its own hidden flag plus whatever was pushed.
        EXPECT_EQ(recorder.flags[1], c.expected);
        EXPECT_EQ(recorder.flags[2], c.expected);
    }
}

} // namespace
} // namespace Velto
