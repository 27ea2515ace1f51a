// State synchronisation of the rigidbody and animation kinds of observed
// component: one view packs its component's state as the owner sends it, a
// second view of the same kind reads it as a receiver, with and without delta.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/RigidbodyNetworkState.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "../Dynamics/PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Velto::Testing {
namespace {

// Both views get this ID, so the view ID the sender writes into its message is the receiver's own.
const NetworkViewID kView {0, 3, NetworkViewID::kTypeScene};
// Used to put non-finite values into a sender's state, which the receiver must refuse.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A view that observes the component, with the view ID both sides use.
NetworkView& ObserveWith(GameObject& gameObject, Component& observed)
{
    auto* view = static_cast<NetworkView*>(AddComponent(gameObject, ClassIDs::NetworkView));
    view->SetObserved(&observed);
    view->SetViewID(kView);
    return *view;
}

// The sender's message and its delta base.
struct Packed {
    // The whole message as sent, cut to the bytes the stream used, so that message sizes can be
    // compared.
    std::vector<uint8_t> bytes;
    // The state image PackState produces; the caller passes it back as the delta base of the next
    // update.
    std::vector<uint8_t> newState;
    // PackState's result: false when nothing differs enough from the base to be worth sending.
    bool changed = false;
};

Packed Pack(NetworkView& sender, uint8_t identifier, const std::vector<uint8_t>& previous)
{
    Packed packed;
    BitStream stream;
    packed.changed = sender.PackState(stream, &packed.newState, previous, identifier);
    packed.bytes.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    return packed;
}

// Reads a message as the manager hands it to the view: after the stamp,
// identifier and view ID. dropBits cuts the message short.
void Unpack(NetworkView& receiver, const std::vector<uint8_t>& bytes, uint32_t dropBytes = 0)
{
    // dropBytes removes bytes from the end; the min clamp turns an oversized drop into an empty
    // stream instead of an unsigned underflow. For example, a 20-byte message with dropBytes 3 is
    // read as 17 bytes.
    BitStream stream(bytes.data(), bytes.size() - std::min<size_t>(dropBytes, bytes.size()), true);
    uint8_t first = 0;
    uint64_t time = 0;
    uint8_t identifier = 0;
    NetworkViewID viewID;
    // The cases cut only 2 or 3 bytes from the end, so the header still reads in full and only the
    // state that follows is short. The ASSERT leaves this void helper early if the header fails to
    // read.
    ASSERT_TRUE(stream.ReadUInt8(first) && stream.ReadUInt64(time) && stream.ReadUInt8(identifier) &&
                viewID.Read(stream));
    NetworkMessageInfo info;
    // Only the view ID is filled in; the other fields of the info keep their defaults.
    info.viewID = viewID;
    receiver.UnpackState(stream, info, identifier);
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    // Each component is compared separately with an absolute tolerance of 1e-4.
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// ---- Rigidbody ----

class RigidbodyStateTest : public PhysicsSceneTests {
protected:
    void SetUp() override
    {
        PhysicsSceneTests::SetUp();
        // Views that observe a rigidbody now pack and unpack through the rigidbody network state;
        // TearDown installs nullptr to bring back the fallback.
        SetObservedBodyState(&GetRigidbodyNetworkState());
        for (Side* side : {&m_Sender, &m_Receiver}) {
            side->object = &MakeObject(side == &m_Sender ? "Sender" : "Receiver");
            side->body = &Add<Rigidbody>(*side->object);
            side->body->SetUseGravity(false);
            side->view = &ObserveWith(*side->object, *side->body);
        }
    }
    void TearDown() override
    {
        SetObservedBodyState(nullptr);
        PhysicsSceneTests::TearDown();
    }
    struct Side {
        GameObject* object = nullptr;
        Rigidbody* body = nullptr;
        NetworkView* view = nullptr;
    };
    Side m_Sender;
    Side m_Receiver;
};

TEST_F(RigidbodyStateTest, InitialThenDeltaStateReachesTheBody)
{
    Rigidbody& body = *m_Sender.body;
    body.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    body.SetRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    body.SetVelocity(Vector3f(4.0f, 0.0f, 0.0f));
    body.SetAngularVelocity(Vector3f(0.0f, 1.0f, 0.0f));
    // An initial message with an empty base carries the full state.
    const Packed initial = Pack(*m_Sender.view, kIDStateInitial, {});
    Unpack(*m_Receiver.view, initial.bytes);
    Rigidbody& other = *m_Receiver.body;
    EXPECT_TRUE(Near(other.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_NEAR(other.GetRotation().y, 0.7071068f, 1e-4f);
    EXPECT_TRUE(Near(other.GetVelocity(), Vector3f(4.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(other.GetAngularVelocity(), Vector3f(0.0f, 1.0f, 0.0f)));
    // The receiver keeps the sender's new state as its own base, so later deltas on both sides
    // refer to the same bytes.
    EXPECT_EQ(m_Receiver.view->GetLastReceivedState(), initial.newState);

    struct Step {
        const char* name;
        std::function<void(Rigidbody&)> change;
        bool sends;
        Vector3f velocity;
    };
    // The steps run in order, and each change stays in place for the next step. A velocity of
    // 4.000001 against 4 differs by 1e-6, within the threshold, so nothing is sent. (-1, 0, 2)
    // differs clearly and is sent.
    const Step kSteps[] = {
        {"nothing changed", [](Rigidbody&) {}, false, Vector3f(4.0f, 0.0f, 0.0f)},
        {"velocity within the threshold", [](Rigidbody& b) { b.SetVelocity(Vector3f(4.000001f, 0.0f, 0.0f)); }, false,
         Vector3f(4.0f, 0.0f, 0.0f)},
        {"velocity changed", [](Rigidbody& b) { b.SetVelocity(Vector3f(-1.0f, 0.0f, 2.0f)); }, true,
         Vector3f(-1.0f, 0.0f, 2.0f)},
    };
    std::vector<uint8_t> previous = initial.newState;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        step.change(body);
        const Packed update = Pack(*m_Sender.view, kIDStateUpdate, previous);
        EXPECT_EQ(update.changed, step.sends);
        if (!update.changed)
            continue;
        // A delta that carries only the changed velocity must be shorter than the full initial
        // message.
        EXPECT_LT(update.bytes.size(), initial.bytes.size());
        Unpack(*m_Receiver.view, update.bytes);
        EXPECT_TRUE(Near(other.GetVelocity(), step.velocity));
        // Position is not part of the delta, so the value set by the initial message must survive
        // every update.
        EXPECT_TRUE(Near(other.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
        // The base advances only when a message was sent, so an unsent change is still measured
        // against the last state that was actually sent.
        previous = update.newState;
    }
}

TEST_F(RigidbodyStateTest, BadValuesAndTruncatedMessagesChangeNothing)
{
    m_Sender.body->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    const Packed initial = Pack(*m_Sender.view, kIDStateInitial, {});
    Unpack(*m_Receiver.view, initial.bytes);
    // The receiver's delta base after the good message; a refused message must leave it byte for
    // byte unchanged.
    const std::vector<uint8_t> base = m_Receiver.view->GetLastReceivedState();

    struct Case {
        const char* name;
        std::function<void(Rigidbody&)> change;
        uint32_t dropBytes;
    };
    // Two cases carry a non-finite value in full. The third sets a new position but drops the last
    // 3 bytes, so the state cannot be read completely.
    const Case kCases[] = {
        {"NaN velocity", [](Rigidbody& b) { b.SetVelocity(Vector3f(kNaN, 0.0f, 0.0f)); }, 0},
        {"infinite angular velocity",
         [](Rigidbody& b) { b.SetAngularVelocity(Vector3f(0.0f, std::numeric_limits<float>::infinity(), 0.0f)); }, 0},
        {"truncated", [](Rigidbody& b) { b.SetPosition(Vector3f(9.0f, 9.0f, 9.0f)); }, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh sender state, so that the message carries the bad value in full.
        Rigidbody& sender = *m_Sender.body;
        c.change(sender);
        // Packing as initial with an empty base always writes every field, so the bad value is
        // always part of the message.
        const Packed bad = Pack(*m_Sender.view, kIDStateInitial, {});
        Unpack(*m_Receiver.view, bad.bytes, c.dropBytes);
        EXPECT_TRUE(Near(m_Receiver.body->GetPosition(), Vector3f(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(m_Receiver.body->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f)));
        // The base being unchanged shows that the receiver refused the whole message, not just the
        // bad field.
        EXPECT_EQ(m_Receiver.view->GetLastReceivedState(), base);
        // The sender is reset to the good state so that each case carries only its own bad value.
        sender.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        sender.SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
        sender.SetAngularVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    }
}

// ---- Animation ----

class AnimationStateSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"walk", "run"}) {
            // Two clips, walk at index 0 and run at index 1; both sides share the same clip
            // objects, so their states line up by index.
            m_Clips.push_back(ScopedObject<AnimationClip>::Create());
            m_Clips.back()->SetName(name);
        }
        for (Side* side : {&m_Sender, &m_Receiver}) {
            side->object = &CreateGameObjectWithComponents(side == &m_Sender ? "Sender" : "Receiver", {"Transform"});
            side->animation = static_cast<Animation*>(AddComponent(*side->object, ClassIDs::Animation));
            side->animation->SetClips({PPtr<AnimationClip>(m_Clips[0].Get()), PPtr<AnimationClip>(m_Clips[1].Get())});
            side->view = &ObserveWith(*side->object, *side->animation);
        }
    }
    void TearDown() override
    {
        DestroyObjectImmediately(m_Sender.object);
        DestroyObjectImmediately(m_Receiver.object);
    }
    AnimationState& State(Animation& animation, size_t index)
    {
        // Called before every lookup so the state list exists when it is indexed; the index
        // follows the clip order given in SetUp.
        animation.EnsureAnimationStates();
        return *animation.GetStates()[index];
    }
    struct Side {
        GameObject* object = nullptr;
        Animation* animation = nullptr;
        NetworkView* view = nullptr;
    };
    // Declared before m_Clips, so it is constructed before the clips and destroyed after them.
    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
    std::vector<ScopedObject<AnimationClip>> m_Clips;
    Side m_Sender;
    Side m_Receiver;
};

TEST_F(AnimationStateSyncTest, EveryStateSendsEnabledWeightAndTime)
{
    AnimationState& run = State(*m_Sender.animation, 1);
    run.SetEnabled(true);
    run.weight = 0.75f;
    run.SetTime(0.5);
    const Packed initial = Pack(*m_Sender.view, kIDStateInitial, {});
    Unpack(*m_Receiver.view, initial.bytes);
    AnimationState& received = State(*m_Receiver.animation, 1);
    EXPECT_TRUE(received.enabled);
    EXPECT_FLOAT_EQ(received.weight, 0.75f);
    EXPECT_NEAR(received.time, 0.5, 1e-6);
    // The walk state was never enabled on the sender, so the initial message must leave it
    // disabled on the receiver.
    EXPECT_FALSE(State(*m_Receiver.animation, 0).enabled);
    // Two states of 1 + 4 + 4 bytes, no count.
    EXPECT_EQ(initial.newState.size(), 18u);

    struct Step {
        const char* name;
        float weight;
        bool sends;
    };
    // The weight before the first step is 0.75. 0.755 differs by 0.005, under 0.01, so nothing is
    // sent. 0.5 differs by 0.25, so it is sent.
    const Step kSteps[] = {
        {"a weight change under 0.01", 0.755f, false},
        {"a weight change over 0.01", 0.5f, true},
    };
    std::vector<uint8_t> previous = initial.newState;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        run.weight = step.weight;
        const Packed update = Pack(*m_Sender.view, kIDStateUpdate, previous);
        EXPECT_EQ(update.changed, step.sends);
        if (!update.changed)
            continue;
        Unpack(*m_Receiver.view, update.bytes);
        // received still refers to the receiver's run state looked up before the loop, so it shows
        // each unpacked weight.
        EXPECT_FLOAT_EQ(received.weight, step.weight);
        previous = update.newState;
    }
}

TEST_F(AnimationStateSyncTest, BadValuesAndTruncatedMessagesChangeNothing)
{
    const Packed initial = Pack(*m_Sender.view, kIDStateInitial, {});
    Unpack(*m_Receiver.view, initial.bytes);
    const std::vector<uint8_t> base = m_Receiver.view->GetLastReceivedState();
    struct Case {
        const char* name;
        float weight;
        uint32_t dropBytes;
    };
    // A NaN weight sent in full, then a good weight of 0.5 whose message loses its last 2 bytes.
    const Case kCases[] = {
        {"NaN weight", kNaN, 0},
        {"truncated", 0.5f, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The sender's walk state is enabled with the case's weight. If the message were accepted,
        // the receiver's walk state would become enabled with that weight; the checks below
        // require that it stays disabled at weight 0.
        State(*m_Sender.animation, 0).SetEnabled(true);
        State(*m_Sender.animation, 0).weight = c.weight;
        const Packed bad = Pack(*m_Sender.view, kIDStateInitial, {});
        Unpack(*m_Receiver.view, bad.bytes, c.dropBytes);
        EXPECT_FALSE(State(*m_Receiver.animation, 0).enabled);
        EXPECT_FLOAT_EQ(State(*m_Receiver.animation, 0).weight, 0.0f);
        EXPECT_EQ(m_Receiver.view->GetLastReceivedState(), base);
    }
}

} // namespace
} // namespace Velto::Testing
