// Network views observing a script that packs its own state
// (managed/NetworkScripts.cs), with the real manager in its slot and a raw
// peer in this process on 127.0.0.1.
#include "BehaviourTestSupport.h"
#include "NetworkTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Vector3.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kLoopbackHost = 0x7F000001u;
// The one view ID both sides use: scene ID 1 with level prefix 0; ParseCounter rejects packets
// that name any other view.
const NetworkViewID kSceneView {0, 1, NetworkViewID::kTypeScene};

// What SyncedCounter packs.
struct CounterState {
    int32_t count = 0;
    Vector3f offset {0.0f, 0.0f, 0.0f};
};

// Builds a state message without a timestamp: the identifier, the view ID, then the count and
// offset packed with no previous state to compare against.
std::vector<uint8_t> CounterMessage(uint8_t identifier, CounterState state)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    kSceneView.Write(stream);
    std::vector<uint8_t> newState;
    {
        StatePacker packer(stream, &newState, nullptr, 0, false);
        packer.Serialize(state.count);
        packer.Serialize(state.offset, 1e-5f);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

struct ReadCounter {
    uint8_t identifier = 0;
    CounterState state;
    std::vector<uint8_t> newState;
    bool ok = false;
};

// Expects a timestamp byte and a 64-bit time before the identifier and view ID; any mismatch
// returns with ok false. The state is then read against previous, the newState of the last packet,
// as the base of a delta, and newState collects the base for the next packet.
ReadCounter ParseCounter(const NetworkPacket& packet, const std::vector<uint8_t>& previous)
{
    ReadCounter read;
    BitStream stream(packet.data.data(), packet.data.size(), false);
    uint8_t first = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    if (!stream.ReadUInt8(first) || first != kIDTimestamp || !stream.ReadUInt64(time) ||
        !stream.ReadUInt8(read.identifier) || !viewID.Read(stream) || !(viewID == kSceneView))
        return read;
    StatePacker packer(stream, &read.newState, previous.data(), static_cast<uint32_t>(previous.size()), true);
    packer.Serialize(read.state.count);
    packer.Serialize(read.state.offset, 1e-5f);
    read.ok = packer.IsOk();
    return read;
}

class NetworkViewScriptTest : public ScriptBehaviourTest {
protected:
    // Puts the real manager into the manager slot so the view sends and receives through it; a
    // send rate of 0 keeps the manager from sending states on its own. The view observes the
    // SyncedCounter script.
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        m_Manager->SetSendRate(0.0f);   // the tests send the state themselves
        GameObject& counter = NewGameObject("Counter");
        MonoBehaviour& script = AddScript(counter, "SyncedCounter");
        m_View = static_cast<NetworkView*>(AddComponent(counter, ClassIDs::NetworkView));
        ASSERT_NE(m_View, nullptr);
        m_View->SetObserved(&script);
    }
    void TearDown() override
    {
        // Destroys the view and script while the manager is still in its slot, then disconnects
        // and clears the slot.
        DestroyTestObjects();
        m_Manager->Disconnect(0, true);
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
        ScriptBehaviourTest::TearDown();
    }

    // Declared first, so it is built before the manager and peer and destroyed after them,
    // capturing their output for the whole test.
    ConsoleCapture m_Console;
    ScopedObject<NetworkManager> m_Manager = ScopedObject<NetworkManager>::Create();
    std::unique_ptr<NetworkPeer> m_Peer = std::make_unique<NetworkPeer>();
    NetworkView* m_View = nullptr;
};

TEST_F(NetworkViewScriptTest, InitialThenDeltaStateOfAScript)
{
    // Port 0 lets the manager take a free port, read back with GetPort. The first packet the peer
    // receives ends the connect, and the client initialization sent next is answered with a server
    // initialization.
    ASSERT_TRUE(m_Manager->InitializeServer(0, 4, kLoopback));
    m_View->SetViewID(kSceneView);
    ASSERT_TRUE(m_Peer->Startup(1, 0, kLoopback));
    ASSERT_TRUE(m_Peer->Connect(kLoopback, m_Manager->GetPort(), ""));
    std::unique_ptr<NetworkPacket> packet;
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return (packet = m_Peer->Receive()) != nullptr; }));
    const SystemAddress server {kLoopbackHost, m_Manager->GetPort()};
    const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
    ASSERT_TRUE(m_Peer->Send(hello.data(), hello.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                             server, false));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return (packet = m_Peer->Receive()) != nullptr; }));
    ASSERT_EQ(packet->data[0], kIDServerInitialization);

    struct Step {
        uint8_t identifier;
        int32_t count;
    };
    std::vector<uint8_t> previous;
    // The first send is an initial state and the next two are updates, each decoded against the
    // state the previous packet left. The expected counts 5, 6 and 7 require the script to advance
    // its count on each send, while the y of the offset stays 2.
    for (const Step& step : {Step {kIDStateInitial, 5}, Step {kIDStateUpdate, 6}, Step {kIDStateUpdate, 7}}) {
        SCOPED_TRACE(step.count);
        m_View->SendStateToAll();
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return (packet = m_Peer->Receive()) != nullptr; }));
        ReadCounter read = ParseCounter(*packet, step.identifier == kIDStateInitial ? std::vector<uint8_t>() : previous);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.identifier, step.identifier);
        EXPECT_EQ(read.state.count, step.count);
        EXPECT_EQ(read.state.offset.y, 2.0f);
        previous = read.newState;
    }
}

TEST_F(NetworkViewScriptTest, AScriptReadsStateAndAKeptStreamThrows)
{
    // The roles are swapped here: the raw peer listens and the manager connects as a client, and
    // the test answers the client initialization with a server initialization so that IsClient
    // turns true.
    ASSERT_TRUE(m_Peer->Startup(4, 0, kLoopback));
    ASSERT_EQ(m_Manager->ConnectToServer(kLoopback, m_Peer->GetOwnAddress().port, ""), 0);
    std::unique_ptr<NetworkPacket> packet;
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        packet = m_Peer->Receive();
        return packet != nullptr && packet->data[0] == kIDClientInitialization;
    }));
    const SystemAddress client = packet->sender;
    auto send = [&](const std::vector<uint8_t>& bytes) {
        return m_Peer->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                            client, false);
    };
    ASSERT_TRUE(send(Int32Message(kIDServerInitialization, {1, 0, 1, 50, 2, 0, 1})));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->IsClient(); }));
    m_View->SetViewID(kSceneView);

    // An initial state with count 42 must reach the script, which logs the value, the sending
    // player 0 and the text of the view ID.
    ASSERT_TRUE(send(CounterMessage(kIDStateInitial, {42, Vector3f(0.0f, 1.0f, 0.0f)})));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Console.Contains("SyncedCounter read 42"); }));
    EXPECT_TRUE(m_Console.Contains("SyncedCounter read 42 from player 0 for SceneID: 1 Level Prefix: 0"));

    // Between frames, the stream the script kept from its read becomes unusable: using it must
    // throw NullReferenceException and never reach the success line.
    Frame();   // the script tries the stream it kept
    EXPECT_TRUE(m_Console.Contains("kept stream: NullReferenceException"));
    EXPECT_FALSE(m_Console.Contains("kept stream still works"));
}

} // namespace
} // namespace Velto::Testing
