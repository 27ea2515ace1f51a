// The network manager against raw peers acting as scripted clients and
// servers, all in this process on 127.0.0.1 with ephemeral ports. Every wait
// pumps the manager's per-frame update until the awaited packet arrives or a
// deadline passes.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

// The managers and raw peers all bind to this host.
constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kLoopbackHost = 0x7F000001u;
// The upper bound for any single wait, in milliseconds of NetworkPeer time.
constexpr uint32_t kDeadlineMs = 5000;

// ---- Raw peers ----

// Pumps the managers until until() holds or the deadline passes.
bool PumpUntil(std::initializer_list<NetworkManager*> managers, const std::function<bool()>& until,
               uint32_t deadlineMs = kDeadlineMs)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (true) {
        // Every listed manager is updated before each check, so two managers talking to each other
        // both make progress; the condition gets one more check after the last update before the
        // call gives up.
        for (NetworkManager* manager : managers)
            manager->NetworkUpdate();
        if (until())
            return true;
        if (NetworkPeer::GetTime() >= end)
            return false;
        std::this_thread::yield();
    }
}

// The next packet of a raw peer while the manager runs; null when none came.
std::unique_ptr<NetworkPacket> PumpForPacket(NetworkManager& manager, NetworkPeer& peer,
                                             uint32_t deadlineMs = kDeadlineMs)
{
    std::unique_ptr<NetworkPacket> packet;
    // The assignment inside the condition keeps the packet; on timeout it stays null.
    PumpUntil({&manager}, [&] { return (packet = peer.Receive()) != nullptr; }, deadlineMs);
    return packet;
}

// What a server's message 129 holds.
struct ServerInitialization {
    // Fields are in wire order, after the identifier byte; the batch count sits between batchSize
    // and batches.
    int32_t protocol = 0;
    int32_t serverPlayerID = 0;
    int32_t playerID = 0;
    int32_t batchSize = 0;
    std::vector<int32_t> batches;
};

bool ParseServerInitialization(const NetworkPacket& packet, ServerInitialization& out)
{
    BitStream stream(packet.data.data(), packet.data.size(), false);
    uint8_t identifier = 0;
    int32_t count = 0;
    // Fails on the wrong identifier or short data, and caps the count at 100, so a corrupt count
    // cannot force a huge resize; on failure, out may already be partly filled.
    if (!stream.ReadUInt8(identifier) || identifier != kIDServerInitialization || !stream.ReadInt32(out.protocol) ||
        !stream.ReadInt32(out.serverPlayerID) || !stream.ReadInt32(out.playerID) ||
        !stream.ReadInt32(out.batchSize) || !stream.ReadInt32(count) || count < 0 || count > 100)
        return false;
    // Each batch is read as one more 32-bit value, in order.
    out.batches.resize(static_cast<size_t>(count));
    for (int32_t& batch : out.batches) {
        if (!stream.ReadInt32(batch))
            return false;
    }
    return true;
}

// A client made of a bare peer, speaking the manager's protocol by hand.
struct RawClient {
    // Kept behind a pointer so RawClient objects can be held in a std::vector.
    std::unique_ptr<NetworkPeer> peer = std::make_unique<NetworkPeer>();

    // Connects to the manager's server; true once both sides saw it.
    bool Connect(NetworkManager& server)
    {
        // The peer allows one connection and binds to loopback.
        if (!peer->Startup(1, 0, kLoopback) || !peer->Connect(kLoopback, server.GetPort(), ""))
            return false;
        // Only the server is pumped while waiting; the first packet the client sees must be the
        // accept.
        std::unique_ptr<NetworkPacket> accepted = PumpForPacket(server, *peer);
        return accepted != nullptr && accepted->data[0] == kIDConnectionRequestAccepted;
    }
    SystemAddress ServerAddress(const NetworkManager& server) const { return {kLoopbackHost, server.GetPort()}; }
    bool Send(NetworkManager& server, const std::vector<uint8_t>& bytes)
    {
        // Reliable and ordered on channel 0, so two Sends from one client are handled in the order
        // they were sent.
        return peer->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                          ServerAddress(server), false);
    }
    // Sends 131 and waits for the 129 reply.
    bool Initialize(NetworkManager& server, ServerInitialization& out)
    {
        // Message 131 carrying 1, the only version the server accepts.
        if (!Send(server, Int32Message(kIDClientInitialization, {1})))
            return false;
        std::unique_ptr<NetworkPacket> reply = PumpForPacket(server, *peer);
        return reply != nullptr && ParseServerInitialization(*reply, out);
    }
    // The address the server records for this client: the loopback host with the peer's bound
    // port.
    SystemAddress Address() const { return {kLoopbackHost, peer->GetOwnAddress().port}; }
};

NetworkPacket MakePacket(std::vector<uint8_t> bytes, SystemAddress sender = {kLoopbackHost, 4000})
{
    NetworkPacket packet;
    packet.data = std::move(bytes);
    packet.sender = sender;
    return packet;
}

class NetworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Script notifications go to the recorder instead of game objects, and the record starts
        // empty for each test.
        g_Notifications.clear();
        g_OnNotification = nullptr;
        SetNetworkMessageDelivery(&RecordNotification);
    }
    void TearDown() override
    {
        // Restores real delivery and drops any callback, so no test's hooks reach the next one.
        g_OnNotification = nullptr;
        SetNetworkMessageDelivery(&SendMessageToAllActiveGameObjects);
    }

    ScopedObject<NetworkManager> MakeServer()
    {
        auto manager = ScopedObject<NetworkManager>::Create();
        manager->SetDebugLevel(1);
        // Port 0 with up to 4 connections; the test checks elsewhere that the port becomes
        // non-zero.
        EXPECT_TRUE(manager->InitializeServer(0, 4, kLoopback));
        return manager;
    }

    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
};

// ---- Server start ----

TEST_F(NetworkManagerTest, CreatingOpensNoSocket)
{
    // A created manager has its defaults until a server or client is started.
    auto manager = ScopedObject<NetworkManager>::Create();
    EXPECT_FALSE(manager->GetPeer().IsActive());
    EXPECT_EQ(manager->GetPeerType(), kNetworkPeerNone);
    EXPECT_EQ(manager->GetOwnPlayerID(), -1);
    EXPECT_EQ(manager->GetPort(), 0);
    EXPECT_EQ(manager->GetSendRate(), 15.0f);
    EXPECT_EQ(manager->GetDebugLevel(), 0);
}

TEST_F(NetworkManagerTest, ServerStartSetsWhatTheClientsNeed)
{
    auto server = MakeServer();
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetOwnPlayerID(), 0);
    EXPECT_EQ(server->GetSendGroupMask(), ~0u);
    EXPECT_EQ(server->GetMaxConnections(), 4);
    EXPECT_NE(server->GetPort(), 0);
    EXPECT_EQ(server->GetViewIDAllocator().GetOwnPlayerID(), 0);
    EXPECT_EQ(server->GetViewIDAllocator().GetServerPlayerID(), 0);
    // A second start on a running manager is refused.
    EXPECT_FALSE(server->InitializeServer(0, 4, kLoopback)) << "a running server does not start twice";
}

TEST_F(NetworkManagerTest, ServerStartRefusesBadValues)
{
    struct Case {
        int32_t port;
        int32_t connections;
    };
    // Zero or negative connection counts, a negative port and a port above 65535 are each refused,
    // and each leaves no peer open and the peer type unchanged.
    for (const Case& c : {Case {0, 0}, Case {0, -1}, Case {-1, 4}, Case {70000, 4}}) {
        SCOPED_TRACE(testing::Message() << c.port << " " << c.connections);
        auto manager = ScopedObject<NetworkManager>::Create();
        EXPECT_FALSE(manager->InitializeServer(c.port, c.connections, kLoopback));
        EXPECT_FALSE(manager->GetPeer().IsActive());
        EXPECT_EQ(manager->GetPeerType(), kNetworkPeerNone);
    }
}

// ---- Players ----

TEST_F(NetworkManagerTest, PlayerIDsAreNeverReusedSlotsAre)
{
    auto server = MakeServer();
    struct Step {
        const char* name;
        int32_t playerID;
        int32_t slot;
        std::vector<int32_t> batches;
    };
    // Player IDs keep counting up while the slot freed by the first client is given to the third;
    // batches continue 0 to 5 across all three players, two per player.
    const Step kSteps[] = {
        {"first client", 1, 0, {0, 1}},
        {"second client", 2, 1, {2, 3}},
        {"third client, after the first left", 3, 0, {4, 5}},
    };
    std::vector<RawClient> clients(3);
    for (size_t i = 0; i < 3; ++i) {
        const Step& step = kSteps[i];
        SCOPED_TRACE(step.name);
        if (i == 2) {
            // Shuts the first client's peer down, then pumps until the server has dropped that
            // player.
            clients[0].peer->Shutdown(500);
            ASSERT_TRUE(PumpUntil({server.Get()}, [&] { return server->GetPlayerCount() == 1; }));
        }
        ASSERT_TRUE(clients[i].Connect(*server));
        ServerInitialization reply;
        ASSERT_TRUE(clients[i].Initialize(*server, reply));
        EXPECT_EQ(reply.protocol, 1);
        EXPECT_EQ(reply.serverPlayerID, 0);
        EXPECT_EQ(reply.playerID, step.playerID);
        EXPECT_EQ(reply.batchSize, 50);
        EXPECT_EQ(reply.batches, step.batches);
        const NetworkConnection* record = server->FindPlayer(step.playerID);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetSlot(), step.slot);
        // The record's address must equal the client's loopback host and bound port.
        EXPECT_EQ(record->GetAddress(), clients[i].Address()) << "players are told apart by host and port";
    }
    // The first player's disconnect is reported between the second and third connects, with each
    // player's ID as the argument.
    const std::vector<Notification> expected = {{"OnPlayerConnected", 1},
                                                {"OnPlayerConnected", 2},
                                                {"OnPlayerDisconnected", 1},
                                                {"OnPlayerConnected", 3}};
    EXPECT_EQ(g_Notifications, expected);
    EXPECT_TRUE(m_Console.Contains("Sent initalization to player 1"));
    // With batch size 50, ID 149 lies in batch 149 / 50 = 2, which went to player 2.
    EXPECT_EQ(server->GetViewIDAllocator().FindOwner({0, 149, NetworkViewID::kTypeAllocated}), 2);
}

// ---- Dispatch ----

TEST_F(NetworkManagerTest, ConnectionCodesReachTheScripts)
{
    struct Case {
        uint8_t identifier;
        const char* message;
    };
    // Each code goes to a fresh manager, and the script is told with the code itself as the
    // argument.
    const Case kCases[] = {
        {15, "OnFailedToConnect"}, {16, "OnFailedToConnect"}, {18, "OnFailedToConnect"},
        {21, "OnFailedToConnect"}, {22, "OnFailedToConnect"}, {23, "OnFailedToConnect"},
        {19, "OnDisconnectedFromServer"}, {20, "OnDisconnectedFromServer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.identifier));
        g_Notifications.clear();
        auto manager = ScopedObject<NetworkManager>::Create();
        // A single-byte packet holding only the identifier.
        manager->HandlePacket(MakePacket({c.identifier}));
        const std::vector<Notification> expected = {{c.message, c.identifier}};
        EXPECT_EQ(g_Notifications, expected);
    }
}

TEST_F(NetworkManagerTest, UnhandledPackets)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    // A 27 followed by eight bytes is treated as a prefix: with nothing after it, 27 itself is
    // reported; with a tenth byte, that byte, 200, is reported.
    const Case kCases[] = {
        {"9 bytes starting with 27", {27, 0, 0, 0, 0, 0, 0, 0, 1}, "Unhandled message 27 from 127.0.0.1:4000"},
        {"10 bytes starting with 27", {27, 0, 0, 0, 0, 0, 0, 0, 1, 200}, "Unhandled message 200 from"},
        {"an unknown engine message", {200}, "Unhandled message 200 from 127.0.0.1:4000"},
        // Handled now, but only from whom may send them.
        {"a NAT result from anyone", {71}, "Ignored NAT punch-through result 71 from 127.0.0.1:4000"},
        {"a proxy message from anyone", {135}, "Ignored a relayed message from 127.0.0.1:4000"},
        {"a proxy reply from anyone", {136}, "Ignored a proxy registration reply from 127.0.0.1:4000"},
        {"a pong", {28, 0, 0, 0, 0, 0, 0, 0, 0}, "Received pong from 127.0.0.1:4000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto manager = ScopedObject<NetworkManager>::Create();
        manager->HandlePacket(MakePacket(c.bytes));
        EXPECT_TRUE(m_Console.Contains(c.log));
    }
    // None of these packets notify the scripts.
    EXPECT_TRUE(g_Notifications.empty());
}

TEST_F(NetworkManagerTest, AStoppedQueueLeavesPacketsForALaterFrame)
{
    auto server = MakeServer();
    RawClient client;
    ASSERT_TRUE(client.Connect(*server));
    // A script stops the queue when the player connects: the message after
    // the client's initialisation stays in the peer.
    g_OnNotification = [&](const Notification&) { server->SetMessageQueueRunning(false); };
    // The callback runs inside the update that handles this 131, so the 200 sent next is still
    // waiting when the queue stops.
    ASSERT_TRUE(client.Send(*server, Int32Message(kIDClientInitialization, {1})));
    ASSERT_TRUE(client.Send(*server, {200}));
    ASSERT_TRUE(PumpUntil({server.Get()}, [&] { return server->GetPlayerCount() == 1; }));
    // Gives the 200 time to reach the peer, so the next update really has it available and must
    // leave it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));   // both messages have arrived
    // One update with the queue stopped must not handle the waiting message.
    server->NetworkUpdate();
    EXPECT_FALSE(m_Console.Contains("Unhandled message 200"));
    server->SetMessageQueueRunning(true);
    // Once the queue runs again, a later update handles the held message.
    EXPECT_TRUE(PumpUntil({server.Get()}, [&] { return m_Console.Contains("Unhandled message 200"); }));
}

// ---- Periodic state ----

TEST_F(NetworkManagerTest, SendRatesThatNeverSend)
{
    // Each case moves the manual clock one second on and runs a single update; a send shows up as
    // a changed last-send time.
    ManualClock clock;
    auto server = MakeServer();
    RawClient client;
    ASSERT_TRUE(client.Connect(*server));
    ServerInitialization reply;
    ASSERT_TRUE(client.Initialize(*server, reply));
    struct Case {
        const char* name;
        float rate;
        bool sends;
    };
    // Zero, negative, NaN and infinite rates never send; 15 per second does, since one second is
    // more than one send interval of 1/15 s.
    const Case kCases[] = {
        {"zero", 0.0f, false},
        {"negative", -1.0f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
        {"infinite", std::numeric_limits<float>::infinity(), false},
        {"15 per second", 15.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        server->SetSendRate(c.rate);
        const double before = server->GetLastStateSendTime();
        clock.now += 1.0;
        server->NetworkUpdate();
        EXPECT_EQ(server->GetLastStateSendTime() != before, c.sends);
    }
}

TEST_F(NetworkManagerTest, NoPlayersNoSend)
{
    ManualClock clock;
    auto server = MakeServer();
    clock.now += 10.0;
    server->NetworkUpdate();
    // -1.0 means never sent; with no players nothing goes out, even ten seconds on.
    EXPECT_EQ(server->GetLastStateSendTime(), -1.0);
}

// ---- Refused messages ----

TEST_F(NetworkManagerTest, ASecondClientInitializationIsIgnored)
{
    auto server = MakeServer();
    RawClient client;
    ASSERT_TRUE(client.Connect(*server));
    ServerInitialization reply;
    ASSERT_TRUE(client.Initialize(*server, reply));
    // The same player sends 131 again after being initialised.
    ASSERT_TRUE(client.Send(*server, Int32Message(kIDClientInitialization, {1})));
    EXPECT_TRUE(PumpUntil({server.Get()}, [&] { return m_Console.Contains("Ignored a second client initialisation"); }));
    EXPECT_EQ(server->GetPlayerCount(), 1);
    EXPECT_EQ(g_Notifications.size(), 1u);
    // Still one player and one connect notification, with no second reply waiting.
    EXPECT_EQ(client.peer->Receive(), nullptr) << "no second reply";
}

TEST_F(NetworkManagerTest, ClientInitializationNeedsAServerAndVersionOne)
{
    auto none = ScopedObject<NetworkManager>::Create();
    // A manager that is not a server refuses 131 and makes no player.
    none->HandlePacket(MakePacket(Int32Message(kIDClientInitialization, {1})));
    EXPECT_TRUE(m_Console.Contains("this peer is not a server"));
    EXPECT_EQ(none->GetPlayerCount(), 0);

    auto server = MakeServer();
    // Version 2, and a 131 whose single extra byte cannot hold the 32-bit version, are both
    // answered by ending the connection.
    for (const std::vector<uint8_t>& bytes : {Int32Message(kIDClientInitialization, {2}), std::vector<uint8_t> {131, 0}}) {
        RawClient client;
        ASSERT_TRUE(client.Connect(*server));
        ASSERT_TRUE(client.Send(*server, bytes));
        std::unique_ptr<NetworkPacket> answer = PumpForPacket(*server, *client.peer);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->data[0], kIDDisconnectionNotification) << "the connection is ended, no player made";
    }
    EXPECT_EQ(server->GetPlayerCount(), 0);
    EXPECT_TRUE(g_Notifications.empty());
}

// A manager connecting to a raw server peer.
struct ConnectingClient {
    // The roles are reversed here: a raw peer plays the server and a manager connects to it.
    std::unique_ptr<NetworkPeer> server = std::make_unique<NetworkPeer>();
    ScopedObject<NetworkManager> client = ScopedObject<NetworkManager>::Create();
    SystemAddress clientAddress;

    bool Connect()
    {
        client->SetDebugLevel(1);
        // ConnectToServer returns 0 when the attempt starts; the raw server allows up to 4
        // connections.
        if (!server->Startup(4, 0, kLoopback) ||
            client->ConnectToServer(kLoopback, server->GetOwnAddress().port, "") != 0)
            return false;
        // The client answers the accept with its 131.
        std::unique_ptr<NetworkPacket> packet;
        // Skips other packets the raw server receives, such as its own incoming-connection notice,
        // until the manager's 131 arrives; a null at the deadline ends the loop.
        while ((packet = PumpForPacket(*client, *server)) != nullptr) {
            if (packet->data[0] == kIDClientInitialization) {
                // Replies must go to the client as the raw server sees it.
                clientAddress = packet->sender;
                return true;
            }
        }
        return false;
    }
    SystemAddress ServerAddress() const { return {kLoopbackHost, server->GetOwnAddress().port}; }
    bool Reply(const std::vector<uint8_t>& bytes)
    {
        return server->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                            clientAddress, false);
    }
};

TEST_F(NetworkManagerTest, ServerInitializationIsTakenOnceFromTheServer)
{
    ConnectingClient c;
    ASSERT_TRUE(c.Connect());
    // From anyone else, it is ignored.
    c.client->HandlePacket(MakePacket(Int32Message(kIDServerInitialization, {1, 0, 5, 50, 1, 0})));
    EXPECT_EQ(c.client->GetPeerType(), kNetworkPeerNone);
    EXPECT_TRUE(m_Console.Contains("Ignored a server initialisation from 127.0.0.1:4000"));

    // Protocol 1, server 0, player ID 7, batch size 50, and two batches: 4 and 9.
    ASSERT_TRUE(c.Reply(Int32Message(kIDServerInitialization, {1, 0, 7, 50, 2, 4, 9})));
    ASSERT_TRUE(PumpUntil({c.client.Get()}, [&] { return c.client->IsClient(); }));
    EXPECT_EQ(c.client->GetOwnPlayerID(), 7);
    EXPECT_EQ(c.client->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t> {4, 9}));
    // ID 460 lies in batch 460 / 50 = 9, one of the batches the client received, so player 7 owns
    // it.
    EXPECT_EQ(c.client->GetViewIDAllocator().FindOwner({0, 460, NetworkViewID::kTypeAllocated}), 7);
    EXPECT_EQ(c.client->GetSendGroupMask(), ~0u);
    EXPECT_TRUE(m_Console.Contains("Set player ID to 7"));
    const std::vector<Notification> expected = {{"OnConnectedToServer", 0}};
    EXPECT_EQ(g_Notifications, expected);

    // A second one, once connected, changes nothing.
    ASSERT_TRUE(c.Reply(Int32Message(kIDServerInitialization, {1, 0, 8, 10, 1, 3})));
    // Once the client is connected, a second 129 from the server is logged and ignored, and the
    // first one's values stand.
    EXPECT_TRUE(PumpUntil({c.client.Get()}, [&] { return m_Console.Contains("Ignored a server initialisation from"); }));
    EXPECT_EQ(c.client->GetOwnPlayerID(), 7);
    EXPECT_EQ(c.client->GetViewIDAllocator().GetBatchSize(), 50);
}

TEST_F(NetworkManagerTest, BadServerInitializationsEndTheConnection)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Batch size 0 or negative, 17 batches, a batch number past the ID range, and a count of 2
    // with only one batch present are each refused.
    const Case kCases[] = {
        {"batch size 0", Int32Message(kIDServerInitialization, {1, 0, 1, 0, 1, 0})},
        {"negative batch size", Int32Message(kIDServerInitialization, {1, 0, 1, -50, 1, 0})},
        {"17 batches", Int32Message(kIDServerInitialization,
                                    {1, 0, 1, 50, 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"a batch beyond the IDs", Int32Message(kIDServerInitialization, {1, 0, 1, 50, 1, 20000000})},
        {"truncated", Int32Message(kIDServerInitialization, {1, 0, 1, 50, 2, 0})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ConnectingClient connection;
        ASSERT_TRUE(connection.Connect());
        ASSERT_TRUE(connection.Reply(c.bytes));
        // Each bad 129 makes the client end the connection, reset its peer type and drop its
        // player ID.
        std::unique_ptr<NetworkPacket> answer = PumpForPacket(*connection.client, *connection.server);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->data[0], kIDDisconnectionNotification);
        EXPECT_EQ(connection.client->GetPeerType(), kNetworkPeerNone);
        EXPECT_EQ(connection.client->GetOwnPlayerID(), -1);
    }
    EXPECT_TRUE(g_Notifications.empty());
}

TEST_F(NetworkManagerTest, AServerIgnoresServerInitialization)
{
    auto server = MakeServer();
    server->HandlePacket(MakePacket(Int32Message(kIDServerInitialization, {1, 0, 5, 10, 1, 3})));
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetOwnPlayerID(), 0);
    // Batch size 50 is the server's own value, so the 10 in the packet did not replace it.
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchSize(), 50);
}

TEST_F(NetworkManagerTest, ViewIDBatchRequestsStopAt64)
{
    auto server = MakeServer();
    RawClient client;
    // A handler under the grant's RPC name is registered on the raw client before it connects.
    client.peer->RegisterRPC("__RPCReceiveViewIDBatch", [](const RPCParameters&, void*) {}, nullptr);
    ASSERT_TRUE(client.Connect(*server));
    ServerInitialization reply;
    ASSERT_TRUE(client.Initialize(*server, reply));
    constexpr int kRequests = 70;
    // Asks for more batches than the 64 a player may hold.
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(client.peer->RPC("__RPCRequestViewIDBatch", nullptr, PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, client.ServerAddress(*server), false,
                                     nullptr));
    }
    std::vector<uint32_t> granted;
    ASSERT_TRUE(PumpUntil({server.Get()}, [&] {
        while (std::unique_ptr<NetworkPacket> packet = client.peer->Receive()) {
            RPCFrame frame;
            // Each grant is an RPC frame whose parameter bits start with the batch number; the bit
            // length is rounded up to whole bytes, e.g. 32 bits give (32 + 7) / 8 = 4 bytes.
            if (packet->data[0] == kIDRPC && DecodeRPCFrame(packet->data.data(), packet->data.size(), frame)) {
                BitStream stream(frame.bits, (frame.bitLength + 7) / 8, false);
                uint32_t batch = 0;
                if (stream.ReadUInt32(batch))
                    granted.push_back(batch);
            }
        }
        // Waits for both the refusal log and 62 grants, since grants and refusals can arrive over
        // several updates.
        return m_Console.Text().find("already holds 64 batches") != std::string::npos && granted.size() >= 62;
    }));
    // Batches 0 and 1 came with the initialisation, so the grants start at 2, and 2 + 62 reaches
    // the cap of 64; the remaining 8 requests are refused.
    EXPECT_EQ(granted.size(), 62u) << "2 batches came with the connection";
    EXPECT_EQ(granted.front(), 2u);
    EXPECT_EQ(server->GetViewIDAllocator().CountBatchesOf(1), 64);

    // A sender that is not a player gets nothing.
    RPCFrame request;
    request.name = "__RPCRequestViewIDBatch";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeRPCFrame(request, bytes));
    server->HandlePacket(MakePacket(bytes));
    // The expected text has no name between "to" and "because".
    EXPECT_TRUE(m_Console.Contains("Failed to send RPC batch to because he is not in the player list!"));
    EXPECT_EQ(server->GetViewIDAllocator().CountBatchesOf(-1), 0);
}

TEST_F(NetworkManagerTest, QuitRestoresTheDefaults)
{
    // OnPlayerQuit reads the quit flag from the input manager in this slot; the slot is cleared at
    // the end.
    ScopedObject<InputManager> input = ScopedObject<InputManager>::Create();
    SetManagerByIndex(kInputManagerSlot, input.Get());
    auto server = MakeServer();
    RawClient client;
    ASSERT_TRUE(client.Connect(*server));
    ServerInitialization reply;
    ASSERT_TRUE(client.Initialize(*server, reply));

    // Called without the quit flag set, it changes nothing.
    server->OnPlayerQuit();
    EXPECT_TRUE(server->IsServer()) << "without the quit flag nothing happens";

    input->QuitApplication();
    g_Notifications.clear();
    server->OnPlayerQuit();
    EXPECT_FALSE(server->GetPeer().IsActive());
    EXPECT_EQ(server->GetPeerType(), kNetworkPeerNone);
    EXPECT_EQ(server->GetOwnPlayerID(), -1);
    EXPECT_EQ(server->GetPlayerCount(), 0);
    EXPECT_EQ(server->GetPort(), 0);
    EXPECT_EQ(server->GetMaxConnections(), 0);
    EXPECT_EQ(server->GetSendGroupMask(), 0u);
    EXPECT_EQ(server->GetLastStateSendTime(), -1.0);
    // After a quit, every field shown is back at its default, including 100 as the minimum number
    // of available view IDs.
    EXPECT_EQ(server->GetMinimumAvailableViewIDs(), 100);
    const std::vector<Notification> expected = {{"OnDisconnectedFromServer", 19}};
    EXPECT_EQ(g_Notifications, expected);
    std::unique_ptr<NetworkPacket> goodbye;
    const uint64_t end = NetworkPeer::GetTime() + kDeadlineMs;
    // Only the raw client is polled, because the goodbye was already sent during OnPlayerQuit.
    while (goodbye == nullptr && NetworkPeer::GetTime() < end)
        goodbye = client.peer->Receive();
    ASSERT_NE(goodbye, nullptr);
    EXPECT_EQ(goodbye->data[0], kIDDisconnectionNotification);
    SetManagerByIndex(kInputManagerSlot, nullptr);
}

// ---- Two managers ----

TEST_F(NetworkManagerTest, TwoManagersOnLoopback)
{
    auto server = MakeServer();
    auto client = ScopedObject<NetworkManager>::Create();
    client->SetDebugLevel(1);
    ASSERT_EQ(client->ConnectToServer(kLoopback, server->GetPort(), ""), 0);
    // Both managers are pumped together, so the handshake and the 131 and 129 exchange can
    // complete.
    ASSERT_TRUE(PumpUntil({server.Get(), client.Get()}, [&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetOwnPlayerID(), 1);
    EXPECT_EQ(client->GetServerAddress(), (SystemAddress {kLoopbackHost, server->GetPort()}));
    EXPECT_TRUE(m_Console.Contains("Sent initalization to player 1"));
    EXPECT_TRUE(m_Console.Contains("Set player ID to 1"));
    // The server's player-connected notice comes before the client's connected notice.
    const std::vector<Notification> connected = {{"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}};
    EXPECT_EQ(g_Notifications, connected);

    // The server shuts down: the client learns of it.
    g_Notifications.clear();
    // The server shuts down and tells its clients.
    server->Disconnect(200, true);
    ASSERT_TRUE(PumpUntil({client.Get()}, [&] { return !client->IsClient(); }));
    // Both the server and the client report code 19.
    const std::vector<Notification> ended = {{"OnDisconnectedFromServer", 19}, {"OnDisconnectedFromServer", 19}};
    EXPECT_EQ(g_Notifications, ended) << "the server's own, then the client's";
}

TEST_F(NetworkManagerTest, ConnectRefusesWhatCannotBeReached)
{
    auto client = ScopedObject<NetworkManager>::Create();
    EXPECT_EQ(client->ConnectToServer("", 4000, ""), -3);
    // An empty host and port 0 are both refused with -3 before any connection is attempted.
    EXPECT_EQ(client->ConnectToServer(kLoopback, 0, ""), -3);
    EXPECT_TRUE(m_Console.Contains("Failed to connect. This is caused by an incorrect parameters"));
}

// ---- Settings ----

TEST_F(NetworkManagerTest, PrefabAssetMapKeepsTheFirstGuidOfAPrefab)
{
    // GUIDs 1 and 2 both map to prefab 40, and GUID 3 maps to prefab 42.
    std::map<GUID, PPtr<GameObject>, GUIDLess> map;
    PPtr<GameObject> prefab;
    prefab.SetInstanceID(40);
    PPtr<GameObject> other;
    other.SetInstanceID(42);
    map[GUID {{1, 0, 0, 0}}] = prefab;
    map[GUID {{2, 0, 0, 0}}] = prefab;
    map[GUID {{3, 0, 0, 0}}] = other;
    auto manager = ScopedObject<NetworkManager>::Create();
    manager->SetAssetToPrefab(map);
    manager->RebuildPrefabAssetMap();
    ASSERT_EQ(manager->GetPrefabToAsset().size(), 2u);
    // Of the two GUIDs for prefab 40, the reverse map keeps 1, the first in the map's order.
    EXPECT_EQ(manager->GetPrefabToAsset().at(40).data[0], 1u);
    EXPECT_EQ(manager->GetPrefabToAsset().at(42).data[0], 3u);
}

TEST(NetworkUtility, SplitsHostAndPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // Accepted only with a non-empty host, a colon, and a digits-only port from 1 to 65535; port
    // 0, 65536, an empty host or port, no colon, or a trailing letter are each refused.
    const Case kCases[] = {
        {"127.0.0.1:25000", true, "127.0.0.1", 25000}, {"localhost:1", true, "localhost", 1},
        {"127.0.0.1:0", false, "", 0},                 {"127.0.0.1:65536", false, "", 0},
        {":25000", false, "", 0},                      {"127.0.0.1:", false, "", 0},
        {"127.0.0.1", false, "", 0},                   {"127.0.0.1:25x", false, "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string host;
        int port = 0;
        EXPECT_EQ(SplitHostAndPort(c.text, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    // The numeric loopback host prints as dotted text with its port.
    EXPECT_EQ(AddressToString({0x7F000001u, 25000}), "127.0.0.1:25000");
}

} // namespace
} // namespace Velto::Testing
