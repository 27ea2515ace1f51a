// Network views and state synchronisation: the real manager (in its manager
// slot) against a raw peer in this process on 127.0.0.1, as a scripted client
// of a server manager or a scripted server of a client manager. Time is a
// manual clock, so every update is one send period.
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Word.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kLoopbackHost = 0x7F000001u;
constexpr uint32_t kDeadlineMs = 5000;
const NetworkViewID kSceneView {0, 1, NetworkViewID::kTypeScene};

struct TransformState {
    Vector3f position {0.0f, 0.0f, 0.0f};
    Quaternionf rotation {0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f scale {1.0f, 1.0f, 1.0f};
};

// A state message as the owner of a transform view writes it.
std::vector<uint8_t> StateMessage(uint8_t identifier, const NetworkViewID& viewID, TransformState state,
                                  std::vector<uint8_t>* newState = nullptr,
                                  const std::vector<uint8_t>& previous = {})
{
    BitStream stream;
    stream.WriteUInt8(kIDTimestamp);
    stream.WriteUInt64(1234);
    stream.WriteUInt8(identifier);
    viewID.Write(stream);
    std::vector<uint8_t> scratch;
    {
        StatePacker packer(stream, newState != nullptr ? newState : &scratch, previous.data(),
                           static_cast<uint32_t>(previous.size()), false);
        packer.Serialize(state.position, 1e-5f);
        packer.Serialize(state.rotation, 1e-4f);
        packer.Serialize(state.scale, 1e-5f);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A received state message, read as the receiving view would.
struct ReadMessage {
    uint8_t identifier = 0;
    NetworkViewID viewID;
    TransformState state;
    std::vector<uint8_t> newState;
    bool ok = false;
};

ReadMessage ParseStateMessage(const NetworkPacket& packet, bool delta, const std::vector<uint8_t>& previous)
{
    ReadMessage message;
    BitStream stream(packet.data.data(), packet.data.size(), false);
    uint8_t first = 0;
    uint64_t time = 0;
    if (!stream.ReadUInt8(first) || first != kIDTimestamp || !stream.ReadUInt64(time) ||
        !stream.ReadUInt8(message.identifier) || !message.viewID.Read(stream))
        return message;
    if (delta) {
        StatePacker packer(stream, &message.newState, previous.data(), static_cast<uint32_t>(previous.size()), true);
        packer.Serialize(message.state.position, 1e-5f);
        packer.Serialize(message.state.rotation, 1e-4f);
        packer.Serialize(message.state.scale, 1e-5f);
        message.ok = packer.IsOk();
    } else {
        StatePacker packer(stream, true);
        packer.Serialize(message.state.position, 1e-5f);
        packer.Serialize(message.state.rotation, 1e-4f);
        packer.Serialize(message.state.scale, 1e-5f);
        message.ok = packer.IsOk();
    }
    return message;
}

// The next packet of the raw peer, skipping RPC frames; null when none came in time.
std::unique_ptr<NetworkPacket> NextPacket(NetworkPeer& peer, uint32_t deadlineMs = 1000)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (NetworkPeer::GetTime() < end) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive())
            return packet;
        std::this_thread::yield();
    }
    return nullptr;
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// The manager in slot 15 with a networked game object observed through its transform.
class StateSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        // Deliver's marker is a message the manager refuses: every one must
        // be logged.
        m_Manager->SetBadMessageLimits({1000, 1000, 10.0, 1000, 60.0});
        m_Drone = &CreateGameObjectWithComponents("Drone", {"Transform", "NetworkView"});
        m_View = m_Drone->QueryComponent<NetworkView>();
        m_View->SetObserved(m_Drone->GetTransformPtr());
    }
    void TearDown() override
    {
        if (m_Drone != nullptr)
            DestroyObjectImmediately(m_Drone);
        m_Manager->Disconnect(0, true);
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
    }

    Transform& DroneTransform() { return *m_Drone->GetTransformPtr(); }

    // ---- Server side: a raw client as player 1 ----
    // The raw client binds to clientHost (another loopback address makes it
    // another host than a peer on 127.0.0.1).
    void StartServerWithClient(const char* clientHost = kLoopback)
    {
        ASSERT_TRUE(m_Manager->InitializeServer(0, 4, kLoopback));
        m_View->SetViewID(kSceneView);
        // No state goes out until the test's first send period.
        const float rate = m_Manager->GetSendRate();
        m_Manager->SetSendRate(0.0f);
        ASSERT_TRUE(m_Peer->Startup(1, 0, clientHost));
        ASSERT_TRUE(m_Peer->Connect(kLoopback, m_Manager->GetPort(), ""));
        std::unique_ptr<NetworkPacket> packet;
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return (packet = m_Peer->Receive()) != nullptr; }));
        ASSERT_EQ(packet->data[0], kIDConnectionRequestAccepted);
        ASSERT_TRUE(SendToManager(Int32Message(kIDClientInitialization, {1})));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return (packet = m_Peer->Receive()) != nullptr; }));
        ASSERT_EQ(packet->data[0], kIDServerInitialization);
        m_Manager->SetSendRate(rate);
    }
    bool SendToManager(const std::vector<uint8_t>& bytes, bool reliable = true)
    {
        return m_Peer->Send(bytes.data(), bytes.size(), PacketPriority::High,
                            reliable ? PacketReliability::ReliableOrdered : PacketReliability::UnreliableSequenced, 0,
                            ManagerAddress(), false);
    }
    // One send period, then the state message the raw client got (null: none).
    std::unique_ptr<NetworkPacket> SendPeriod()
    {
        m_Clock.now += 1.0;
        m_Manager->NetworkUpdate();
        std::unique_ptr<NetworkPacket> packet = NextPacket(*m_Peer, 300);
        return packet;
    }

    // ---- Client side: a raw server that has initialised the manager ----
    void StartClientOfRawServer()
    {
        ASSERT_TRUE(m_Peer->Startup(4, 0, kLoopback));
        ASSERT_EQ(m_Manager->ConnectToServer(kLoopback, m_Peer->GetOwnAddress().port, ""), 0);
        std::unique_ptr<NetworkPacket> packet;
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
            packet = m_Peer->Receive();
            return packet != nullptr && packet->data[0] == kIDClientInitialization;
        }));
        m_ClientAddress = packet->sender;
        ASSERT_TRUE(SendToClient(Int32Message(kIDServerInitialization, {1, 0, 1, 50, 2, 0, 1})));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->IsClient(); }));
        m_View->SetViewID(kSceneView);
    }
    bool SendToClient(const std::vector<uint8_t>& bytes)
    {
        return m_Peer->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                            m_ClientAddress, false);
    }
    // Sends a message to the client manager and lets it handle it.
    void Deliver(const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(SendToClient(bytes));
        // The marker's report reaches the log each time (the console counts a
        // repeat within the second).
        const size_t before = m_Console.Reports().size();
        // Reliable ordered: a following marker message proves this one was handled.
        ASSERT_TRUE(SendToClient({250}));
        ASSERT_TRUE(
            PumpManagerUntil(*m_Manager, [&] { return m_Console.CountReports("Unhandled message 250", before) > 0; }));
    }

    SystemAddress ManagerAddress() const { return {kLoopbackHost, m_Manager->GetPort()}; }

    // After a flood: the raw client is still connected as player 1, the only
    // player, and receives the drone's next move (a delta on base, the state
    // it last had); nothing the flood sent moved the drone.
    // Moves the drone to x = 1 and sends its initial state to player 1: the
    // state it holds, the base of its later updates (empty when none came).
    std::vector<uint8_t> SendInitialDroneState()
    {
        DroneTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        std::unique_ptr<NetworkPacket> initial = SendPeriod();
        return initial != nullptr ? ParseStateMessage(*initial, true, {}).newState : std::vector<uint8_t> {};
    }
    void ExpectPlayerOneStaysInStep(const std::vector<uint8_t>& base)
    {
        ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
        EXPECT_EQ(m_Manager->GetPlayers()[0].GetPlayerID(), 1);
        EXPECT_TRUE(m_Peer->IsConnected(ManagerAddress()));
        DroneTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
        std::unique_ptr<NetworkPacket> update;
        for (int period = 0; period < 5 && update == nullptr; ++period)
            update = SendPeriod();
        ASSERT_NE(update, nullptr);
        const ReadMessage message = ParseStateMessage(*update, true, base);
        ASSERT_TRUE(message.ok);
        EXPECT_EQ(message.identifier, kIDStateUpdate);
        EXPECT_TRUE(Near(message.state.position, Vector3f(2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(2.0f, 0.0f, 0.0f))) << "the flood moved nothing";
    }

    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
    ManualClock m_Clock;
    ScopedObject<NetworkManager> m_Manager = ScopedObject<NetworkManager>::Create();
    std::unique_ptr<NetworkPeer> m_Peer = std::make_unique<NetworkPeer>();
    GameObject* m_Drone = nullptr;
    NetworkView* m_View = nullptr;
    SystemAddress m_ClientAddress;
};

// ---- Sending ----

TEST_F(StateSyncTest, InitialThenDeltaStateForATransform)
{
    StartServerWithClient();
    DroneTransform().SetLocalPosition(Vector3f(-4.0f, 2.0f, 0.0f));
    std::unique_ptr<NetworkPacket> initial = SendPeriod();
    ASSERT_NE(initial, nullptr);
    ReadMessage first = ParseStateMessage(*initial, true, {});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.identifier, kIDStateInitial);
    EXPECT_EQ(first.viewID, kSceneView);
    EXPECT_TRUE(Near(first.state.position, Vector3f(-4.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(Near(first.state.scale, Vector3f(1.0f, 1.0f, 1.0f)));

    struct Step {
        const char* name;
        Vector3f position;
        bool sends;
    };
    const Step kSteps[] = {
        {"moved", Vector3f(-3.0f, 2.0f, 0.0f), true},
        {"within the threshold", Vector3f(-3.0f, 2.000001f, 0.0f), false},
        {"moved again", Vector3f(-2.0f, 2.0f, 0.5f), true},
    };
    std::vector<uint8_t> previous = first.newState;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        DroneTransform().SetLocalPosition(step.position);
        std::unique_ptr<NetworkPacket> update = SendPeriod();
        ASSERT_EQ(update != nullptr, step.sends);
        if (update == nullptr)
            continue;
        ReadMessage message = ParseStateMessage(*update, true, previous);
        ASSERT_TRUE(message.ok);
        EXPECT_EQ(message.identifier, kIDStateUpdate);
        EXPECT_TRUE(Near(message.state.position, step.position));
        EXPECT_LT(update->data.size(), initial->data.size()) << "only the changed values";
        previous = message.newState;
    }
}

// Every view's message of one period arrives, in the order the views
// registered, initial states first and updates after; the per-view log lines
// come at debug level 2 only.
TEST_F(StateSyncTest, EveryViewOfAPeriodArrivesInRegistrationOrder)
{
    constexpr uint32_t kViewCount = 5;
    std::vector<GameObject*> drones {m_Drone};
    for (uint32_t i = 1; i < kViewCount; ++i) {
        GameObject& drone = CreateGameObjectWithComponents("Drone", {"Transform", "NetworkView"});
        drone.QueryComponent<NetworkView>()->SetObserved(drone.GetTransformPtr());
        drones.push_back(&drone);
    }
    StartServerWithClient();
    for (uint32_t i = 1; i < kViewCount; ++i)
        drones[i]->QueryComponent<NetworkView>()->SetViewID({0, i + 1, NetworkViewID::kTypeScene});
    struct Period {
        const char* name;
        int32_t debugLevel;
        uint8_t identifier;
        const char* logLine;
    };
    const Period kPeriods[] = {
        {"initial states, logged", 2, kIDStateInitial, "Sending generic initial state update, broadcast on"},
        {"updates, not logged", 0, kIDStateUpdate, "Sending generic state update"},
        {"updates, logged", 2, kIDStateUpdate, "Sending generic state update, broadcast on"},
    };
    std::vector<std::vector<uint8_t>> previous(kViewCount);
    for (size_t p = 0; p < std::size(kPeriods); ++p) {
        const Period& period = kPeriods[p];
        SCOPED_TRACE(period.name);
        m_Manager->SetDebugLevel(period.debugLevel);
        const auto placeOf = [&](uint32_t i) { return Vector3f(static_cast<float>(i), static_cast<float>(p), 0.0f); };
        for (uint32_t i = 0; i < kViewCount; ++i)
            drones[i]->GetTransformPtr()->SetLocalPosition(placeOf(i));
        const size_t before = m_Console.Text().size();
        std::unique_ptr<NetworkPacket> packet = SendPeriod();
        for (uint32_t i = 0; i < kViewCount; ++i) {
            SCOPED_TRACE(i);
            if (i > 0)
                packet = NextPacket(*m_Peer);
            ASSERT_NE(packet, nullptr);
            const ReadMessage message = ParseStateMessage(*packet, true, previous[i]);
            ASSERT_TRUE(message.ok);
            EXPECT_EQ(message.identifier, period.identifier);
            EXPECT_EQ(message.viewID, (NetworkViewID {0, i + 1, NetworkViewID::kTypeScene}));
            EXPECT_TRUE(Near(message.state.position, placeOf(i)));
            previous[i] = message.newState;
        }
        const int logged = period.debugLevel >= 2 ? static_cast<int>(kViewCount) : 0;
        EXPECT_EQ(CountOf(m_Console.Text(), period.logLine, before), logged);
    }
    for (uint32_t i = 1; i < kViewCount; ++i)
        DestroyObjectImmediately(drones[i]);
}

// ---- Through the relay proxy (the raw peer plays the proxy) ----

TEST_F(StateSyncTest, AServerSendsAProxiedPlayersStateThroughTheProxy)
{
    ASSERT_TRUE(m_Peer->Startup(4, 0, kLoopback));
    const SystemAddress proxy {kLoopbackHost, m_Peer->GetOwnAddress().port};
    m_Manager->GetServices().SetProxy(kLoopback, proxy.port);
    m_Manager->GetServices().SetUseProxy(true);
    m_Manager->SetSendRate(0.0f);
    ASSERT_TRUE(m_Manager->InitializeServer(0, 4, kLoopback));
    m_View->SetViewID(kSceneView);
    std::unique_ptr<NetworkPacket> packet;
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        packet = m_Peer->Receive();
        return packet != nullptr && packet->data[0] == kIDProxyRegistration;
    }));
    m_ClientAddress = packet->sender;
    const SystemAddress client {kLoopbackHost, 4321};
    std::vector<uint8_t> relayed;
    AppendRelayHeader(kIDProxyRelayed, client, relayed);
    BitStream initialization;
    initialization.WriteUInt8(kIDClientInitialization);
    initialization.WriteUInt32(1);   // the proxy's version
    initialization.WriteUInt32(1);   // the protocol's
    initialization.WriteBit(false);  // no password
    relayed.insert(relayed.end(), initialization.GetData(),
                   initialization.GetData() + initialization.GetNumberOfBytesUsed());
    ASSERT_TRUE(SendToClient(relayed));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        packet = m_Peer->Receive();
        return packet != nullptr && packet->data[0] == kIDProxyRelay;
    }));
    SystemAddress destination;
    ASSERT_TRUE(ReadRelayHeader(packet->data.data(), packet->data.size(), kIDProxyRelay, destination));
    EXPECT_EQ(destination, client);
    EXPECT_EQ(packet->data[kRelayHeaderSize], kIDServerInitialization);
    ASSERT_NE(m_Manager->FindPlayerByAddress(client), nullptr);
    EXPECT_TRUE(m_Manager->FindPlayerByAddress(client)->IsProxied());

    m_Manager->SetDebugLevel(2);
    m_Manager->SetSendRate(15.0f);
    std::unique_ptr<NetworkPacket> state = SendPeriod();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(ReadRelayHeader(state->data.data(), state->data.size(), kIDProxyRelay, destination));
    EXPECT_EQ(destination, client);
    NetworkPacket inner;
    inner.data.assign(state->data.begin() + kRelayHeaderSize, state->data.end());
    const ReadMessage message = ParseStateMessage(inner, true, {});
    ASSERT_TRUE(message.ok);
    EXPECT_EQ(message.identifier, kIDStateInitial);
    EXPECT_TRUE(m_Console.Contains("Sending initial state relay message through proxy, destination is 127.0.0.1:4321"));
}

TEST_F(StateSyncTest, AClientThroughTheProxyMarksItsStateWith133)
{
    ASSERT_TRUE(m_Peer->Startup(4, 0, kLoopback));
    m_Manager->GetServices().SetProxy(kLoopback, m_Peer->GetOwnAddress().port);
    m_Manager->GetServices().SetUseProxy(true);
    ASSERT_EQ(m_Manager->ConnectToServer(kLoopback, 4000, "pw"), 0);
    std::unique_ptr<NetworkPacket> packet;
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        packet = m_Peer->Receive();
        return packet != nullptr && packet->data[0] == kIDProxyClientInitialization;
    }));
    ProxyClientInitialization request;
    ASSERT_TRUE(ReadProxyClientInitialization(packet->data.data(), packet->data.size(), request));
    EXPECT_EQ(request.server, (SystemAddress {kLoopbackHost, 4000}));
    EXPECT_TRUE(request.hasPassword);
    EXPECT_EQ(request.password, "pw");
    m_ClientAddress = packet->sender;
    ASSERT_TRUE(SendToClient(Int32Message(kIDServerInitialization, {1, 0, 1, 50, 2, 0, 1})));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->IsClient(); }));
    EXPECT_EQ(m_Manager->GetServerAddress(), (SystemAddress {kLoopbackHost, m_Peer->GetOwnAddress().port}));
    m_View->SetViewID(kSceneView);

    m_View->SendState(m_Manager->GetServerAddress(), false);
    std::unique_ptr<NetworkPacket> state = NextPacket(*m_Peer, 1000);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->data[0], kIDProxyStatePrefix);
    NetworkPacket inner;
    inner.data.assign(state->data.begin() + 1, state->data.end());
    EXPECT_TRUE(ParseStateMessage(inner, true, {}).ok);
}

TEST_F(StateSyncTest, UnreliableViewsSendEveryPeriodInFull)
{
    m_View->SetStateSynchronization(NetworkView::kUnreliable);
    StartServerWithClient();
    DroneTransform().SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    std::unique_ptr<NetworkPacket> initial = SendPeriod();
    ASSERT_NE(initial, nullptr);
    EXPECT_TRUE(ParseStateMessage(*initial, false, {}).ok);
    for (int period = 0; period < 3; ++period) {
        SCOPED_TRACE(period);
        std::unique_ptr<NetworkPacket> update = SendPeriod();
        ASSERT_NE(update, nullptr) << "sent although nothing changed";
        ReadMessage message = ParseStateMessage(*update, false, {});
        ASSERT_TRUE(message.ok);
        EXPECT_EQ(message.identifier, kIDStateUpdate);
        EXPECT_TRUE(Near(message.state.position, Vector3f(1.0f, 2.0f, 3.0f)));
    }
}

TEST_F(StateSyncTest, OutOfScopeGetsNothingThenTheInitialState)
{
    StartServerWithClient();
    m_Manager->SetDebugLevel(1);
    m_View->SetScope(0, false);
    EXPECT_EQ(SendPeriod(), nullptr);
    EXPECT_EQ(SendPeriod(), nullptr);
    m_View->SetScope(0, true);
    std::unique_ptr<NetworkPacket> packet = SendPeriod();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(ParseStateMessage(*packet, true, {}).identifier, kIDStateInitial);
    // A slot beyond the known ones is new; a known one is not.
    m_View->SetScope(3, false);
    EXPECT_TRUE(m_Console.Contains("New scope index 3 is now out of scope for ")) << m_Console.Text();
    EXPECT_TRUE(m_Console.Contains("Scope index 0 is now in scope for ")) << m_Console.Text();
    EXPECT_FALSE(m_Console.Contains("New Scope index")) << m_Console.Text();
}

TEST_F(StateSyncTest, UnsupportedObservedKindReportsAndSendsNothing)
{
    StartServerWithClient();
    Component* light = AddComponentByClassName(*m_Drone, "Light");
    ASSERT_NE(light, nullptr);
    m_View->SetObserved(light);
    EXPECT_EQ(SendPeriod(), nullptr);
    EXPECT_EQ(SendPeriod(), nullptr);
    const std::string text = m_Console.Text();
    const std::string error = "Network View synchronization of  Light is not supported.";
    const size_t first = text.find(error);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find(error, first + 1), std::string::npos) << "on every send period";
}

// ---- Receiving ----

TEST_F(StateSyncTest, TheServerRefusesStateFromANonOwner)
{
    StartServerWithClient();
    DroneTransform().SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(SendToManager(StateMessage(kIDStateInitial, kSceneView, {{9.0f, 9.0f, 9.0f}})));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Console.Contains("who does not own it"); }));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(5.0f, 0.0f, 0.0f)));
}

TEST_F(StateSyncTest, AClientAppliesStateFromTheServer)
{
    StartClientOfRawServer();
    std::vector<uint8_t> base;
    Deliver(StateMessage(kIDStateInitial, kSceneView, {{1.0f, 2.0f, 3.0f}}, &base));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(m_View->GetLastReceivedState(), base);
    std::vector<uint8_t> next;
    Deliver(StateMessage(kIDStateUpdate, kSceneView, {{1.0f, 2.5f, 3.0f}}, &next, base));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(1.0f, 2.5f, 3.0f)));
    EXPECT_EQ(m_View->GetLastReceivedState(), next);
}

TEST_F(StateSyncTest, AClientRefusesStateForAViewItOwns)
{
    StartClientOfRawServer();
    m_View->SetOwnerAddress(m_Manager->GetOwnAddress().host != 0 ? m_Manager->GetOwnAddress()
                                                                   : SystemAddress {kLoopbackHost, 1});
    Deliver(StateMessage(kIDStateInitial, kSceneView, {{1.0f, 2.0f, 3.0f}}));
    EXPECT_TRUE(m_Console.Contains("State update for an object this players owns has been received"));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST_F(StateSyncTest, BadValuesLeaveTheTransformAndTheDeltaBase)
{
    StartClientOfRawServer();
    std::vector<uint8_t> base;
    Deliver(StateMessage(kIDStateInitial, kSceneView, {{1.0f, 2.0f, 3.0f}}, &base));
    ASSERT_EQ(m_View->GetLastReceivedState(), base);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> truncated = StateMessage(kIDStateUpdate, kSceneView, {{7.0f, 8.0f, 9.0f}}, nullptr, base);
    truncated.resize(truncated.size() - 6);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case kCases[] = {
        {"NaN position", StateMessage(kIDStateUpdate, kSceneView, {{nan, 2.0f, 3.0f}}, nullptr, base)},
        {"infinite scale",
         StateMessage(kIDStateUpdate, kSceneView,
                      {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {std::numeric_limits<float>::infinity(), 1, 1}},
                      nullptr, base)},
        {"zero rotation",
         StateMessage(kIDStateUpdate, kSceneView, {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}, nullptr, base)},
        {"truncated", truncated},
        {"NaN initial state", StateMessage(kIDStateInitial, kSceneView, {{nan, 2.0f, 3.0f}})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Deliver(c.bytes);
        EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
        EXPECT_EQ(DroneTransform().GetLocalScale().x, 1.0f);
        EXPECT_EQ(m_View->GetLastReceivedState(), base) << "the delta base stays";
    }
    // The next good update still decodes against the kept base.
    Deliver(StateMessage(kIDStateUpdate, kSceneView, {{1.0f, 4.0f, 3.0f}}, nullptr, base));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(1.0f, 4.0f, 3.0f)));
}

TEST_F(StateSyncTest, UpdatesBeforeTheInitialStateAreRefused)
{
    StartClientOfRawServer();
    Deliver(StateMessage(kIDStateUpdate, kSceneView, {{1.0f, 2.0f, 3.0f}}));
    EXPECT_TRUE(m_Console.Contains("but no initial state has ever been sent"));
    EXPECT_TRUE(Near(DroneTransform().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f)));
}

// ---- Floods ----

// A player that floods the server with messages it refuses is disconnected
// once past its budget, with a few lines in the log; the other player stays
// connected and its view in step.
TEST_F(StateSyncTest, AFloodingPlayerIsDisconnectedWhileTheOtherStaysInStep)
{
    StartServerWithClient();
    m_Manager->SetBadMessageLimits(BadMessageLimiter::Limits {});
    const std::vector<uint8_t> base = SendInitialDroneState();
    ASSERT_FALSE(base.empty());

    NetworkPeer flooder;
    ASSERT_TRUE(flooder.Startup(1, 0, kLoopback));
    ASSERT_TRUE(flooder.Connect(kLoopback, m_Manager->GetPort(), ""));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return flooder.IsConnected(ManagerAddress()); }));
    const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
    ASSERT_TRUE(flooder.Send(hello.data(), hello.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                             ManagerAddress(), false));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 2; }));
    const std::string flooderText = AddressToString({kLoopbackHost, flooder.GetOwnAddress().port});

    // Unknown messages, and state for the server's own view: 1000 of each.
    const size_t before = m_Console.Text().size();
    const size_t reportsBefore = m_Console.Reports().size();
    const std::vector<uint8_t> bad[] = {{200}, StateMessage(kIDStateUpdate, kSceneView, {{9.0f, 9.0f, 9.0f}})};
    const auto flood = [&] {
        for (int round = 0; round < 1000; ++round) {
            for (const std::vector<uint8_t>& bytes : bad)
                ASSERT_TRUE(flooder.Send(bytes.data(), bytes.size(), PacketPriority::High,
                                         PacketReliability::ReliableOrdered, 0, ManagerAddress(), false));
        }
    };
    flood();
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 1; }));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return !flooder.IsConnected(ManagerAddress()); }));
    // Connected again from the same address, the flooder is disconnected at
    // its first refusal, without another line; what it sent after that
    // refusal is dropped unread (its client initialisation makes no player).
    // The server's transport may still be repeating the old connection's
    // close to this port: a stale close can end the new attempt, and the
    // flooder then tries again, as any client would (Connect refuses while an
    // attempt is under way).
    ASSERT_TRUE(flooder.Connect(kLoopback, m_Manager->GetPort(), ""));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        flooder.Connect(kLoopback, m_Manager->GetPort(), "");
        return flooder.IsConnected(ManagerAddress());
    }));
    ASSERT_TRUE(flooder.Send(bad[0].data(), bad[0].size(), PacketPriority::High, PacketReliability::ReliableOrdered,
                             0, ManagerAddress(), false));
    ASSERT_TRUE(flooder.Send(hello.data(), hello.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                             ManagerAddress(), false));
    flood();
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return !flooder.IsConnected(ManagerAddress()); }));
    EXPECT_FALSE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() != 1; }, 200));
    // The rest of the period's refusals come to one summary when it ends.
    m_Clock.now += 10.0;
    m_Manager->NetworkUpdate();
    const std::string log = m_Console.Text().substr(before);
    // Ten lines reach the log (the console counts a repeat within the second).
    EXPECT_EQ(m_Console.CountReports("Unhandled message 200 from " + flooderText, reportsBefore) +
                  m_Console.CountReports("was received from player 2, who does not own it", reportsBefore),
              10)
        << log;
    EXPECT_EQ(CountOf(log, "Disconnecting " + flooderText + ": it sent more than 100 bad messages within 10 "
                              "seconds"),
              1)
        << log;
    EXPECT_EQ(CountOf(log, "more bad messages from 127.0.0.1 were refused without a line each"), 1) << log;
    EXPECT_EQ(CountOf(log, "; it was disconnected 2 times"), 1) << log;
    EXPECT_LT(log.size(), 4096u) << log;

    ExpectPlayerOneStaysInStep(base);
}

// A player that floods the server and, once disconnected, joins again from a
// new port each time: its address keeps its count, so every new connection
// is cut off at its first refusal without a line of its own, and past a few
// joins the address may not join at all (one line says so). A player on
// another address stays connected and its view in step.
TEST_F(StateSyncTest, AFlooderJoiningFromNewPortsIsCutOffWhileAPlayerElsewhereStaysInStep)
{
    constexpr int kJoins = 8;
    constexpr int kJoinBurst = 4;
    StartServerWithClient("127.0.0.2");
    m_Manager->SetBadMessageLimits(BadMessageLimiter::Limits {});
    m_Manager->GetPeer().LimitJoins(JoinLimiter::Limits {kJoinBurst, 1e-6, 60.0});
    const std::vector<uint8_t> base = SendInitialDroneState();
    ASSERT_FALSE(base.empty());

    const size_t before = m_Console.Text().size();
    const size_t reportsBefore = m_Console.Reports().size();
    const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
    const std::vector<uint8_t> unknown {200};
    int accepted = 0;
    std::vector<std::string> flooderTexts;
    for (int join = 0; join < kJoins; ++join) {
        SCOPED_TRACE(join);
        NetworkPeer flooder;   // a new port each time
        ASSERT_TRUE(flooder.Startup(1, 0, kLoopback));
        ASSERT_TRUE(flooder.Connect(kLoopback, m_Manager->GetPort(), ""));
        uint8_t outcome = 0;
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
            if (std::unique_ptr<NetworkPacket> packet = flooder.Receive())
                outcome = packet->data[0];
            return outcome != 0;
        }));
        if (outcome != kIDConnectionRequestAccepted) {
            EXPECT_GE(join, kJoinBurst) << "refused with " << int(outcome);
            continue;
        }
        ++accepted;
        flooderTexts.push_back(AddressToString({kLoopbackHost, flooder.GetOwnAddress().port}));
        const auto send = [&](const std::vector<uint8_t>& bytes) {
            return flooder.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered,
                                0, ManagerAddress(), false);
        };
        ASSERT_TRUE(send(hello));
        for (int message = 0; message < 150; ++message)
            ASSERT_TRUE(send(unknown));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return !flooder.IsConnected(ManagerAddress()); }));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 1; }));
    }
    EXPECT_EQ(accepted, kJoinBurst);
    m_Clock.now += 10.0;
    m_Manager->NetworkUpdate();
    const std::string log = m_Console.Text().substr(before);
    // Ten lines reach the log (the console counts a repeat within the second).
    EXPECT_EQ(m_Console.CountReports("Unhandled message 200 from 127.0.0.1:", reportsBefore), 10) << log;
    EXPECT_EQ(CountOf(log, "Disconnecting 127.0.0.1:"), 1) << log;
    ASSERT_FALSE(flooderTexts.empty());
    EXPECT_EQ(CountOf(log, "Disconnecting " + flooderTexts[0] + ":"), 1) << log;
    EXPECT_EQ(CountOf(log, "Refused a connection from 127.0.0.1:"), 1) << log;
    EXPECT_EQ(CountOf(log, "; it was disconnected " + std::to_string(kJoinBurst) + " times"), 1) << log;
    EXPECT_LT(log.size(), 4096u) << log;

    // The player on 127.0.0.2 is the only one left, and in step.
    ExpectPlayerOneStaysInStep(base);
}

// Players joining and leaving on many addresses, each within the joins its
// address may make: at debug level 1 the informational lines of a period
// stop at its budget, and one line counts the rest once the period is over.
// The player elsewhere stays in step.
TEST_F(StateSyncTest, ChurnOverManyAddressesLogsAtMostABudgetOfInformationalLines)
{
    constexpr int kAddresses = 50;
    constexpr int kJoinsPerAddress = 2;
    StartServerWithClient("127.0.0.2");
    m_Manager->SetDebugLevel(1);
    const std::vector<uint8_t> base = SendInitialDroneState();
    ASSERT_FALSE(base.empty());

    const size_t before = m_Console.Text().size();
    const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
    for (int address = 1; address <= kAddresses; ++address) {
        const std::string host = "127.0.3." + std::to_string(address);
        for (int join = 0; join < kJoinsPerAddress; ++join) {
            SCOPED_TRACE(host);
            NetworkPeer player;
            ASSERT_TRUE(player.Startup(1, 0, host));
            ASSERT_TRUE(player.Connect(kLoopback, m_Manager->GetPort(), ""));
            ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return player.IsConnected(ManagerAddress()); }));
            ASSERT_TRUE(player.Send(hello.data(), hello.size(), PacketPriority::High,
                                    PacketReliability::ReliableOrdered, 0, ManagerAddress(), false));
            ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 2; }));
            player.Shutdown(500);
            ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 1; }));
        }
    }
    const auto informational = [](const std::string& log) {
        int lines = 0;
        for (const char* text : {"New connection established", "Sent initalization to player", "scope for SceneID",
                                 "A client has disconnected from this server"})
            lines += CountOf(log, text);
        return lines;
    };
    const int32_t budget = m_Manager->GetInfoLineLimits().linesPerPeriod;
    EXPECT_LE(informational(m_Console.Text().substr(before)), budget);
    EXPECT_EQ(CountOf(m_Console.Text(), "Left out ", before), 0) << "the period is not over yet";
    m_Clock.now += m_Manager->GetInfoLineLimits().periodSeconds;
    m_Manager->NetworkUpdate();
    const std::string log = m_Console.Text().substr(before);
    EXPECT_EQ(CountOf(log, "Left out "), 1) << log;
    EXPECT_NE(log.find("informational network lines: at most " + std::to_string(budget) + " are written every 60 "
                       "seconds"),
              std::string::npos);

    ExpectPlayerOneStaysInStep(base);
}

// Players on many addresses, each joining, sending more bad messages than it
// may and being disconnected: every address stays within its own lines, and
// the lines of all addresses together stop at their budget; one line counts
// the rest once the interval is over. The player elsewhere stays in step.
TEST_F(StateSyncTest, BadMessagesFromManyAddressesLogAtMostABudgetOfLines)
{
    constexpr int kAddresses = 50;
    constexpr int kBadMessages = 150;
    StartServerWithClient("127.0.0.2");
    m_Manager->SetBadMessageLimits(BadMessageLimiter::Limits {});
    const BadMessageLimiter::Limits& limits = m_Manager->GetBadMessageLimiter().GetLimits();
    const std::vector<uint8_t> base = SendInitialDroneState();
    ASSERT_FALSE(base.empty());

    // The lines are counted as the log callback hears them: the console
    // writes a line repeated from one place within a second once, then its
    // count.
    const size_t before = m_Console.Reports().size();
    const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
    const std::vector<uint8_t> unknown {200};
    for (int address = 1; address <= kAddresses; ++address) {
        const std::string host = "127.0.4." + std::to_string(address);
        SCOPED_TRACE(host);
        NetworkPeer player;
        ASSERT_TRUE(player.Startup(1, 0, host));
        ASSERT_TRUE(player.Connect(kLoopback, m_Manager->GetPort(), ""));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return player.IsConnected(ManagerAddress()); }));
        for (int message = 0; message <= kBadMessages; ++message) {
            const std::vector<uint8_t>& bytes = message == 0 ? hello : unknown;
            ASSERT_TRUE(player.Send(bytes.data(), bytes.size(), PacketPriority::High,
                                    PacketReliability::ReliableOrdered, 0, ManagerAddress(), false));
        }
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return !player.IsConnected(ManagerAddress()); }));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 1; }));
    }
    const auto badMessageLines = [&] {
        int lines = 0;
        for (const char* text : {"Unhandled message 200 from 127.0.4.", "Disconnecting 127.0.4.",
                                 "more bad messages from 127.0.4."})
            lines += m_Console.CountReports(text, before);
        return lines;
    };
    EXPECT_EQ(badMessageLines(), limits.linesPerInterval);
    EXPECT_EQ(m_Console.CountReports("Left out ", before), 0) << "the interval is not over yet";
    // Every address's period ends within the next interval, with a summary
    // each; the lines left out in the first come to one line.
    m_Clock.now += limits.logIntervalSeconds;
    m_Manager->NetworkUpdate();
    EXPECT_EQ(badMessageLines(), limits.linesPerInterval + kAddresses) << m_Console.Text();
    const int wanted = kAddresses * (limits.loggedPerPeriod + 1);   // each address's lines and its disconnection
    EXPECT_EQ(m_Console.CountReports(FormatString("Left out %d lines about bad messages: at most %d are written "
                                                  "every 60 seconds for all addresses together",
                                                  wanted - limits.linesPerInterval, limits.linesPerInterval),
                                     before),
              1)
        << m_Console.Text();

    ExpectPlayerOneStaysInStep(base);
}

// ---- View IDs ----

TEST_F(StateSyncTest, TheUnassignedIDNamesNoView)
{
    m_View->SetViewID(NetworkViewID {});
    EXPECT_EQ(m_Manager->ViewIDToNetworkView(NetworkViewID {}), nullptr);
    m_View->SetViewID(kSceneView);
    EXPECT_EQ(m_Manager->ViewIDToNetworkView(kSceneView), m_View);
}

TEST_F(StateSyncTest, SceneViewIDsAreAllocatedAndValidated)
{
    m_View->SetViewID(NetworkViewID {0, 7, NetworkViewID::kTypeScene});
    EXPECT_EQ(m_Manager->AllocateSceneViewID(), (NetworkViewID {0, 8, NetworkViewID::kTypeScene}));
    EXPECT_EQ(m_Manager->ValidateSceneViewID(*m_View, m_View->GetViewID()), m_View->GetViewID());
    GameObject& other = CreateGameObjectWithComponents("Other", {"Transform", "NetworkView"});
    NetworkView* second = other.QueryComponent<NetworkView>();
    EXPECT_EQ(m_Manager->ValidateSceneViewID(*second, m_View->GetViewID()),
              (NetworkViewID {0, 8, NetworkViewID::kTypeScene}))
        << "a colliding ID is replaced";
    EXPECT_EQ(m_Manager->ValidateSceneViewID(*second, NetworkViewID {0, 0, NetworkViewID::kTypeScene}).m_ID, 8u);
    DestroyObjectImmediately(&other);
}

} // namespace
} // namespace Velto::Testing
