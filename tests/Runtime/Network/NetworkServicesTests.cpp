// The network manager with the local facilitator, relay proxy and tester
// server, all in this process on 127.0.0.1 with ephemeral ports. Every wait
// pumps the managers and the services until the awaited state holds or a
// deadline passes.
#include "Runtime/Network/NetworkManager.h"

#include "ConnectionTesterServer.h"
#include "Facilitator.h"
#include "RelayProxy.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NatPunchthroughClient.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

// Tests drive the network manager's relay proxy, password, NAT punch-through, internal-connect and
// connection-tester paths end to end against the in-process services, with script notifications
// recorded in g_Notifications and log lines caught by ConsoleCapture. NetworkServicesTest keeps
// raw pointers to every manager and service a test makes, and Pump services each of them in turn.
// A pointer must leave m_Managers or m_Services before the object it names is destroyed. Each
// derived fixture starts one service, and RawPeer stands in for a client or target that talks to
// the services by hand, so forged or silent traffic can be sent. Timeouts are reached by advancing
// a ManualClock rather than by waiting.
constexpr const char* kLoopback = "127.0.0.1";
// Host value for SystemAddress comparisons; it must name the same host as kLoopback, because
// addresses built from it are compared with the ones the managers and services report.
constexpr uint32_t kLoopbackHost = 0x7F000001u;
// Default wait for Pump; the proxy-loss and facilitator-reconnect tests pass 10000 instead.
constexpr uint32_t kDeadlineMs = 5000;

// True only if a notification with both this message and this value was recorded; a matching
// message with another value does not count.
bool Notified(const std::string& message, int32_t value)
{
    return std::find(g_Notifications.begin(), g_Notifications.end(), Notification {message, value}) !=
           g_Notifications.end();
}

// Matches on the message alone, for waits where the value varies by case (OnServerInitialized is
// -2 or -1 in ServerRegistration).
bool NotifiedAny(const std::string& message)
{
    return std::any_of(g_Notifications.begin(), g_Notifications.end(),
                       [&](const Notification& notification) { return notification.message == message; });
}

// Only the bind host is set; the other options keep their defaults.
// AServerReconnectsToItsFacilitator sets the port by hand to reuse one.
LocalServiceOptions Loopback()
{
    LocalServiceOptions options;
    options.bindHost = kLoopback;
    return options;
}

class NetworkServicesTest : public ::testing::Test {
protected:
    // Each test starts with no recorded notifications and routes network messages to
    // RecordNotification so the helpers above can see them.
    void SetUp() override
    {
        g_Notifications.clear();
        g_OnNotification = nullptr;
        SetNetworkMessageDelivery(&RecordNotification);
    }
    // Puts back delivery to the active game objects so later tests outside this fixture see normal
    // behaviour.
    void TearDown() override { SetNetworkMessageDelivery(&SendMessageToAllActiveGameObjects); }

    // The manager is owned by the returned ScopedObject, while m_Managers keeps a raw pointer for
    // Pump. Loops that make a manager per case pop it from m_Managers before the object leaves
    // scope.
    ScopedObject<NetworkManager> MakeManager()
    {
        auto manager = ScopedObject<NetworkManager>::Create();
        manager->SetDebugLevel(2);
        m_Managers.push_back(manager.Get());
        return manager;
    }
    // Only a pointer is kept; the caller owns the service and must clear m_Services before
    // replacing or destroying it.
    void Serve(LocalService& service) { m_Services.push_back(&service); }

    // Pumps every manager and service until until() holds or the deadline passes.
    bool Pump(const std::function<bool()>& until, uint32_t deadlineMs = kDeadlineMs)
    {
        // The deadline is fixed from the time at entry. Services are serviced before managers in
        // each round, and until() is checked after every round, so it is tested at least once even
        // with a zero deadline.
        const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
        while (true) {
            for (LocalService* service : m_Services)
                service->Service();
            for (NetworkManager* manager : m_Managers)
                manager->NetworkUpdate();
            if (until())
                return true;
            if (NetworkPeer::GetTime() >= end)
                return false;
            std::this_thread::yield();
        }
    }
    // until() never holds, so this runs the full period and returns false; it gives late effects
    // time to show before a negative check.
    void PumpFor(uint32_t milliseconds) { Pump([] { return false; }, milliseconds); }
    // Reports that reached the log (the console counts a repeat within the
    // second instead of writing it).
    size_t CountInLog(const std::string& line) const { return m_Console.CountReports(line); }

    // Held for the whole fixture, so whatever it prepares covers every manager made in the test.
    ObjectModelReady m_Ready;
    // Source for Contains, CountReports, Text and Reports in the checks below.
    ConsoleCapture m_Console;
    std::vector<NetworkManager*> m_Managers;
    std::vector<LocalService*> m_Services;
};

// ---- Relay proxy ----

class ProxyTest : public NetworkServicesTest {
protected:
    // The cast assignment copies only the base LocalServiceOptions part from Loopback(), leaving
    // the relay fields to be set next. A new proxy replaces and destroys any earlier one, so
    // callers that restart it clear m_Services first.
    void StartProxy(bool relayPorts = true, const std::string& password = std::string())
    {
        RelayProxyOptions options;
        static_cast<LocalServiceOptions&>(options) = Loopback();
        options.relayPorts = relayPorts;
        options.password = password;
        m_Proxy = std::make_unique<RelayProxy>(options);
        ASSERT_TRUE(m_Proxy->Start());
        Serve(*m_Proxy);
    }
    SystemAddress ProxyAddress() const { return {kLoopbackHost, m_Proxy->GetPort()}; }
    // All three settings are written on every call, so a manager that used another proxy password
    // gets this one, empty by default.
    void UseProxy(NetworkManager& manager, const std::string& proxyPassword = std::string())
    {
        manager.GetServices().SetProxy(kLoopback, m_Proxy->GetPort());
        manager.GetServices().SetUseProxy(true);
        manager.GetServices().SetProxyPassword(proxyPassword);
    }
    // A server registered with the proxy.
    ScopedObject<NetworkManager> MakeProxiedServer(const std::string& password = std::string())
    {
        // The incoming password is set before InitializeServer, so it is already in force when the
        // server registers with the proxy.
        auto server = MakeManager();
        UseProxy(*server);
        server->GetPeer().SetIncomingPassword(password);
        // Port 0 asks for an ephemeral port; 4 is the connection limit used throughout this file.
        EXPECT_TRUE(server->InitializeServer(0, 4, kLoopback));
        // Waits on the message alone because the value reports the relay outcome, which
        // ServerRegistration checks per case.
        EXPECT_TRUE(Pump([] { return NotifiedAny("OnServerInitialized"); }));
        return server;
    }

    std::unique_ptr<RelayProxy> m_Proxy;
};

TEST_F(ProxyTest, ServerRegistration)
{
    struct Case {
        bool relayPorts;
        int32_t notified;
        const char* line;
    };
    // With relay ports the proxy hands out port 20000 and the notification carries -2; without
    // them registration fails with -1 and the relay port stays 0.
    const Case cases[] = {
        {true, -2, "Successfully initialized relay service from proxy server. Using port 20000."},
        {false, -1, "Failed to initialize relay service from proxy server. No available ports reported."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.relayPorts ? "relay ports" : "none");
        // The previous case's server and proxy are already gone by here, so their stale pointers
        // are dropped before anything is pumped again.
        g_Notifications.clear();
        m_Services.clear();
        m_Managers.clear();
        StartProxy(test.relayPorts);
        auto server = MakeProxiedServer();
        EXPECT_TRUE(Notified("OnServerInitialized", test.notified));
        EXPECT_TRUE(m_Console.Contains(test.line));
        EXPECT_TRUE(m_Console.Contains("Sending init req. to proxy server at"));
        EXPECT_EQ(server->GetServices().GetRelayPort(), test.relayPorts ? 20000 : 0);
    }
}

TEST_F(ProxyTest, AServerWithoutProxySupportDoesNotRegister)
{
    StartProxy();
    auto server = MakeManager();
    // InitializeServer comes before the proxy address is set, and use of the proxy is never turned
    // on.
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback));
    // The proxy address is known but the proxy is not in use.
    server->GetServices().SetProxy(kLoopback, m_Proxy->GetPort());
    EXPECT_EQ(server->GetServices().ResolveProxyAddress(), ProxyAddress());
    // The server's own peer connects to the proxy, so the proxy sees a connection that never asks
    // to register; its server count must stay 0.
    ASSERT_TRUE(server->GetPeer().Connect(kLoopback, m_Proxy->GetPort(), ""));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("Connected to proxy server but proxy support not enabled."); }));
    EXPECT_EQ(m_Proxy->GetServerCount(), 0u);
}

TEST_F(ProxyTest, AnUnsetProxyHostIsNeverContacted)
{
    auto client = MakeManager();
    // Use of the proxy is on but no proxy host was ever set, so ConnectToServer fails with -2 at
    // once and the peer is never started.
    client->GetServices().SetUseProxy(true);
    EXPECT_EQ(client->ConnectToServer(kLoopback, 4000, ""), -2);
    EXPECT_TRUE(m_Console.Contains("Cannot resolve proxy address"));
    EXPECT_TRUE(m_Console.Contains("Failed to connect to proxy server at"));
    EXPECT_FALSE(client->GetPeer().IsActive());
}

TEST_F(ProxyTest, AClientThroughTheProxyJoinsAndLeaves)
{
    StartProxy();
    auto server = MakeProxiedServer();
    struct Case {
        const char* name;
        bool byRelayPort;
    };
    // The client may name the server by its own port or by the relay port the proxy gave it;
    // either way it must end up connected through the proxy.
    for (const Case& test : {Case {"server address", false}, Case {"relay port", true}}) {
        SCOPED_TRACE(test.name);
        g_Notifications.clear();
        auto client = MakeManager();
        UseProxy(*client);
        const uint16_t port = test.byRelayPort ? server->GetServices().GetRelayPort() : server->GetPort();
        ASSERT_EQ(client->ConnectToServer(kLoopback, port, ""), 0);
        ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
        EXPECT_TRUE(Notified("OnConnectedToServer", 0));
        // The client's server address is the proxy's, not the server's, since all its traffic goes
        // through the proxy.
        EXPECT_EQ(client->GetServerAddress(), ProxyAddress());
        EXPECT_TRUE(m_Console.Contains("relayed through proxy"));
        // The server keys the player by the client's own loopback address and port, not by the
        // proxy it arrived from.
        const SystemAddress behindProxy {kLoopbackHost, client->GetPort()};
        const NetworkConnection* record = server->FindPlayerByAddress(behindProxy);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsProxied());
        EXPECT_TRUE(m_Console.Contains("Registering new proxied client"));
        const int32_t playerID = record->GetPlayerID();

        // Its departure reaches the server through the proxy.
        client->Disconnect(200, true);
        EXPECT_TRUE(Pump([&] { return Notified("OnPlayerDisconnected", playerID); }));
        EXPECT_EQ(server->GetPlayerCount(), 0);
        // Dropped from m_Managers before the client leaves scope at the end of the iteration, so
        // the next case's pumps never touch it.
        m_Managers.pop_back();
    }
}

// A client made of a bare peer, talking to the proxy by hand.
struct RawPeer {
    // Unlike a NetworkManager, it runs no script logic, so tests can send raw bytes or stay silent
    // on purpose.
    std::unique_ptr<NetworkPeer> peer = std::make_unique<NetworkPeer>();
    std::vector<std::unique_ptr<NetworkPacket>> received;

    SystemAddress Address() const { return {kLoopbackHost, peer->GetOwnAddress().port}; }
    // Both overloads send high priority, reliable ordered, on channel 0.
    bool Send(const std::vector<uint8_t>& bytes, const SystemAddress& target)
    {
        return peer->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                          target, false);
    }
    bool Send(const BitStream& stream, const SystemAddress& target)
    {
        return peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, target, false);
    }
    // Keeps what arrives; true once a packet with the identifier is there.
    bool Has(uint8_t identifier)
    {
        // Drains everything pending and keeps it, so a packet that arrived while waiting for
        // another identifier can still be found later.
        while (std::unique_ptr<NetworkPacket> packet = peer->Receive())
            received.push_back(std::move(packet));
        return std::any_of(received.begin(), received.end(),
                           [&](const auto& packet) { return MessageIdentifierOf(*packet) == identifier; });
    }
    // Looks only at packets already taken in by Has; it reads nothing new, so call Has first.
    const NetworkPacket* Find(uint8_t identifier) const
    {
        for (const auto& packet : received) {
            if (MessageIdentifierOf(*packet) == identifier)
                return packet.get();
        }
        return nullptr;
    }
};

// Registered as "Ping" on the raw proxied peer so the RPCs sent to it have a target there; it does
// nothing.
void IgnoreRPC(const RPCParameters&, void*) {}

class ProxiedTrafficTest : public ProxyTest {
protected:
    // A raw client joined to the server through the proxy; a direct raw client as player 1.
    void SetUp() override
    {
        // The order matters: the direct peer joins and initialises first, so it becomes player 1
        // and the proxied client becomes player 2.
        ProxyTest::SetUp();
        StartProxy();
        // Held in an optional because the ScopedObject can only be made here, after the proxy is
        // running; m_Server is a plain pointer into it.
        m_ServerObject.emplace(MakeProxiedServer());
        m_Server = m_ServerObject->Get();
        ASSERT_TRUE(m_Direct.peer->Startup(1, 0, kLoopback));
        ASSERT_TRUE(m_Direct.peer->Connect(kLoopback, m_Server->GetPort(), ""));
        ASSERT_TRUE(Pump([&] { return m_Direct.Has(kIDConnectionRequestAccepted); }));
        // Client initialisation goes straight to the server, so this player has no proxy
        // involvement.
        ASSERT_TRUE(m_Direct.Send(Int32Message(kIDClientInitialization, {1}), ServerAddress()));
        ASSERT_TRUE(Pump([&] { return m_Direct.Has(kIDServerInitialization); }));

        m_Proxied.peer->RegisterRPC("Ping", &IgnoreRPC, nullptr);
        ASSERT_TRUE(m_Proxied.peer->Startup(1, 0, kLoopback));
        ASSERT_TRUE(m_Proxied.peer->Connect(kLoopback, m_Proxy->GetPort(), ""));
        ASSERT_TRUE(Pump([&] { return m_Proxied.Has(kIDConnectionRequestAccepted); }));
        // The proxied peer names the server in the proxy's own initialisation message; the proxy
        // then registers it with that server.
        ProxyClientInitialization message;
        message.server = ServerAddress();
        BitStream stream;
        WriteProxyClientInitialization(stream, message);
        ASSERT_TRUE(m_Proxied.Send(stream, ProxyAddress()));
        ASSERT_TRUE(Pump([&] { return m_Proxied.Has(kIDServerInitialization); }));
        // Two players: the direct one and the proxied one.
        ASSERT_EQ(m_Server->GetPlayerCount(), 2);
        // Cleared so each test sees only the notifications it causes.
        g_Notifications.clear();
    }
    SystemAddress ServerAddress() const { return {kLoopbackHost, m_Server->GetPort()}; }
    // Dereferences without a check; valid only while the proxied player is registered, which SetUp
    // asserts and the tests keep.
    const NetworkConnection& ProxiedRecord() { return *m_Server->FindPlayerByAddress(m_Proxied.Address()); }
    // A message as the proxy would relay it from the client at address.
    NetworkPacket Relayed(const SystemAddress& client, const std::vector<uint8_t>& message)
    {
        NetworkPacket packet;
        AppendRelayHeader(kIDProxyRelayed, client, packet.data);
        packet.data.insert(packet.data.end(), message.begin(), message.end());
        packet.sender = ProxyAddress();
        return packet;
    }

    std::optional<ScopedObject<NetworkManager>> m_ServerObject;
    NetworkManager* m_Server = nullptr;
    RawPeer m_Direct;
    RawPeer m_Proxied;
};

TEST_F(ProxiedTrafficTest, TheProxiedClientIsAPlayerOfItsOwn)
{
    const NetworkConnection& record = ProxiedRecord();
    EXPECT_TRUE(record.IsProxied());
    // Player 2 because the direct peer took player 1 in SetUp.
    EXPECT_EQ(record.GetPlayerID(), 2);
    const NetworkPacket* reply = m_Proxied.Find(kIDServerInitialization);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->sender, ProxyAddress()) << "the 134-prefixed reply arrives unwrapped from the proxy";
}

TEST_F(ProxiedTrafficTest, RPCsAndStateReachTheProxiedClientThrough134)
{
    BitStream parameters;
    parameters.WriteInt32(7);
    // Mode 1 from the direct player: relayed to every other player.
    m_Server->SendRPCToPlayers("Ping", parameters, m_Direct.Address(), 0, nullptr);
    EXPECT_TRUE(Pump([&] { return m_Proxied.Has(kIDRPC); }));
    // Targets the proxied player by ID, which the server must route through the proxy, as the
    // checked log line says.
    m_Server->RelayRPCToPlayer("Ping", parameters, ProxiedRecord().GetPlayerID());
    EXPECT_TRUE(m_Console.Contains("Server sending proxied relay specific target RPC 'Ping'"));

    const std::vector<uint8_t> state = {kIDStateUpdate, 1, 2, 3};
    ASSERT_TRUE(m_Server->SendToPlayer(ProxiedRecord(), state.data(), state.size(),
                                       PacketReliability::ReliableOrdered));
    ASSERT_TRUE(Pump([&] { return m_Proxied.Has(kIDStateUpdate); }));
    // The state message arrives unchanged but with the proxy as its sender, so the proxy strips
    // its wrapping before delivery.
    EXPECT_EQ(m_Proxied.Find(kIDStateUpdate)->data, state);
    EXPECT_EQ(m_Proxied.Find(kIDStateUpdate)->sender, ProxyAddress());
}

TEST_F(ProxiedTrafficTest, TheProxiedClientsStateAndRPCsReachTheServer)
{
    // 133, then a stamped state message: relayed as 135 whose inner message starts with 27.
    BitStream state;
    state.WriteUInt8(kIDProxyStatePrefix);
    state.WriteUInt8(kIDTimestamp);
    state.WriteUInt64(1234);
    state.WriteUInt8(kIDStateUpdate);
    state.WriteUInt16(0x8005);
    ASSERT_TRUE(m_Proxied.Send(state, ProxyAddress()));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("through proxy"); }));
    // The log names the client's own address, so the server credits the state to the proxied
    // player rather than to the proxy.
    EXPECT_TRUE(m_Console.Contains("State update from client " + AddressToString(m_Proxied.Address()) +
                                   ", through proxy"));

    BitStream parameters;
    // The RPC goes to the proxy address, not the server; the server's error shows it was relayed,
    // reached the RPC handler and was rejected by name.
    ASSERT_TRUE(m_Proxied.peer->RPC("Unregistered", &parameters, PacketPriority::High,
                                    PacketReliability::ReliableOrdered, 0, ProxyAddress(), false, nullptr));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("Error receiving proxy RPC: Unknown RPC function Unregistered"); }));
}

TEST_F(ProxiedTrafficTest, ARelayedStampedMessageIsDispatchedOnByte16)
{
    // Payload is kIDTimestamp, an 8-byte stamp, then the state identifier: 12 bytes in all.
    std::vector<uint8_t> stamped = {kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 9, kIDStateInitial, 0x80, 0x05};
    m_Server->HandlePacket(Relayed(m_Proxied.Address(), stamped));
    EXPECT_TRUE(m_Console.Contains("State update from client"));
    // Too short to hold the stamped identifier: dropped.
    stamped.resize(9);
    m_Server->HandlePacket(Relayed(m_Proxied.Address(), stamped));
    // A 9-byte payload logs 16 bytes, so the relay header is 7 bytes. The stamped identifier
    // therefore sits at byte 16: 7 header bytes plus kIDTimestamp and its 8-byte stamp. Nine
    // payload bytes end just before it.
    EXPECT_TRUE(m_Console.Contains("Dropped a relayed message of 16 bytes"));
}

TEST_F(ProxiedTrafficTest, HostileRelayMessagesAreIgnored)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* line;
    };
    // The proxied player that the forged and stray messages try to affect.
    const SystemAddress victim = m_Proxied.Address();
    const Case cases[] = {
        {"a direct client forges 135 naming the proxied player",
         [&] {
             NetworkPacket forged = Relayed(victim, {kIDDisconnectionNotification});
             // Well formed, but it comes from a direct client rather than the proxy, so it must be
             // ignored.
             m_Direct.Send(forged.data, ServerAddress());
         },
         "Ignored a relayed message from"},
        {"a direct client forges 136",
         [&] { m_Direct.Send({kIDProxyRegistration, 0, 0, 0, 1, 0x4E, 0x20}, ServerAddress()); },
         "Ignored a proxy registration reply from"},
        {"a direct client sends a 6-byte 135",
         [&] { m_Direct.Send({kIDProxyRelayed, 1, 2, 3, 4, 5}, ServerAddress()); },
         "Ignored a relayed message from"},
        {"the proxy relays a 6-byte 135",
         [&] {
             NetworkPacket packet;
             packet.data = {kIDProxyRelayed, 1, 2, 3, 4, 5};
             packet.sender = ProxyAddress();
             // Six bytes is shorter than the relay header, so nothing can be read and the packet
             // is dropped.
             m_Server->HandlePacket(packet);
         },
         "Dropped a relayed message of 6 bytes"},
        {"the proxy relays a departure of a direct player",
         [&] { m_Server->HandlePacket(Relayed(m_Direct.Address(), {kIDDisconnectionNotification})); },
         "Ignored relayed message 19 for"},
        {"the proxy relays RPCs and state of an unknown address",
         [&] {
             // Port 9 belongs to no player, so both the RPC and the state message are refused.
             m_Server->HandlePacket(Relayed({kLoopbackHost, 9}, {kIDRPC, 1, 'x', 0, 0, 0, 0, 0}));
             m_Server->HandlePacket(Relayed({kLoopbackHost, 9}, {kIDStateUpdate, 0x80, 0x05}));
         },
         "Ignored relayed message 127 for"},
        {"the proxy relays a second initialisation of the proxied player",
         [&] { m_Server->HandlePacket(Relayed(victim, Int32Message(kIDClientInitialization, {1, 1}))); },
         "Ignored a relayed client initialisation for"},
    };
    // CountInLog is compared with its value before each case because some lines recur across
    // cases, and Contains would already be true from an earlier one.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const size_t before = CountInLog(test.line);
        test.send();
        // A new report of the expected line shows that this case's message reached the server and
        // was refused.
        EXPECT_TRUE(Pump([&] { return CountInLog(test.line) > before; }));
        PumpFor(50);
        // After each case both players remain and no departure or server-initialisation
        // notification has fired.
        EXPECT_EQ(m_Server->GetPlayerCount(), 2);
        EXPECT_FALSE(NotifiedAny("OnPlayerDisconnected"));
        EXPECT_FALSE(NotifiedAny("OnServerInitialized"));
    }
    // The victim keeps its proxied record after all the forged traffic.
    EXPECT_TRUE(m_Server->FindPlayerByAddress(victim)->IsProxied());
}

TEST_F(ProxyTest, ALostProxyEndsTheClientsConnection)
{
    StartProxy();
    auto server = MakeProxiedServer();
    auto client = MakeManager();
    UseProxy(*client);
    ASSERT_EQ(client->ConnectToServer(kLoopback, server->GetPort(), ""), 0);
    ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
    g_Notifications.clear();
    // Stopping the proxy cuts the client's only link to the server.
    m_Proxy->Stop();
    // Twice the default wait, to leave room for the lost connection to be noticed.
    EXPECT_TRUE(Pump([&] { return !client->IsClient(); }, 10000));
    EXPECT_TRUE(Notified("OnDisconnectedFromServer", kIDDisconnectionNotification));
    EXPECT_TRUE(m_Console.Contains("Lost connection to proxy server at"));
    EXPECT_TRUE(server->IsServer()) << "the server only loses its relay";
}

// ---- Passwords ----

TEST_F(ProxyTest, APasswordProtectedServerDirectAndThroughTheProxy)
{
    StartProxy();
    const std::string password = "s3cret-Word";
    // The same server takes both direct and proxied clients, and one password guards both paths.
    auto server = MakeProxiedServer(password);
    struct Case {
        const char* name;
        bool proxied;
        const char* given;
        bool joins;
    };
    const Case cases[] = {
        {"direct, right", false, "s3cret-Word", true},  {"direct, wrong", false, "guess-W0rd", false},
        {"direct, none", false, "", false},             {"proxied, right", true, "s3cret-Word", true},
        {"proxied, wrong", true, "guess-W0rd", false},  {"proxied, none", true, "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        g_Notifications.clear();
        // Every case starts from an empty server, since the end of each iteration waits for the
        // player count to return to 0.
        const int32_t players = 0;
        auto client = MakeManager();
        if (test.proxied)
            UseProxy(*client);
        // ConnectToServer returns 0 even for a wrong password; the refusal only arrives later as a
        // notification.
        ASSERT_EQ(client->ConnectToServer(kLoopback, server->GetPort(), test.given), 0);
        if (test.joins) {
            EXPECT_TRUE(Pump([&] { return client->IsClient(); }));
            EXPECT_EQ(server->GetPlayerCount(), players + 1);
        } else {
            EXPECT_TRUE(Pump([&] { return Notified("OnFailedToConnect", kIDInvalidPassword); }));
            PumpFor(100);
            EXPECT_FALSE(client->IsClient());
            EXPECT_EQ(server->GetPlayerCount(), players);
            EXPECT_TRUE(m_Console.Contains("The remote system is using a password and has refused our connection"));
        }
        // Removed from m_Managers before the client leaves scope, then the server is pumped until
        // the departure is counted, so the next case begins clean.
        client->Disconnect(100, true);
        m_Managers.pop_back();
        EXPECT_TRUE(Pump([&] { return server->GetPlayerCount() == 0; }));
    }
    // Neither the right nor a wrong password may appear in the captured text or in any single
    // report.
    const std::string log = m_Console.Text();
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("guess"), std::string::npos);
    for (const ConsoleCapture::Report& report : m_Console.Reports()) {
        EXPECT_EQ(report.message.find("s3cret"), std::string::npos);
        EXPECT_EQ(report.message.find("guess"), std::string::npos);
    }
}

TEST_F(ProxyTest, TheProxysOwnPasswordRefusesAClient)
{
    StartProxy(true, "proxy-pass");
    auto server = MakeManager();
    // The server gives the proxy's password and registers; only the client gives the wrong one.
    UseProxy(*server, "proxy-pass");
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback));
    ASSERT_TRUE(Pump([] { return NotifiedAny("OnServerInitialized"); }));
    auto client = MakeManager();
    UseProxy(*client, "not-it");
    ASSERT_EQ(client->ConnectToServer(kLoopback, server->GetPort(), ""), 0);
    EXPECT_TRUE(Pump([&] { return Notified("OnFailedToConnect", kIDInvalidPassword); }));
    EXPECT_TRUE(m_Console.Contains("The proxy server is using a password and has refused our connection"));
    // The proxy's password must not be echoed to the log either.
    EXPECT_FALSE(m_Console.Contains("proxy-pass"));
}

TEST_F(ProxyTest, ARefusalFromAnyoneButTheProxyIsIgnored)
{
    auto server = MakeManager();
    // No proxy is involved here, so the raw peer is just another connected system.
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback));
    RawPeer raw;
    ASSERT_TRUE(raw.peer->Startup(1, 0, kLoopback));
    ASSERT_TRUE(raw.peer->Connect(kLoopback, server->GetPort(), ""));
    ASSERT_TRUE(Pump([&] { return raw.Has(kIDConnectionRequestAccepted); }));
    // A password refusal sent by a connected peer that is not the proxy must not end any
    // connection or be reported to scripts.
    ASSERT_TRUE(raw.Send({kIDInvalidPassword}, {kLoopbackHost, server->GetPort()}));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("Ignored a password refusal from"); }));
    EXPECT_FALSE(NotifiedAny("OnFailedToConnect"));
}

// ---- NAT punch-through ----

class NatTest : public NetworkServicesTest {
protected:
    // A new facilitator on an ephemeral port for every test.
    void SetUp() override
    {
        NetworkServicesTest::SetUp();
        m_Facilitator = std::make_unique<Facilitator>(Loopback());
        ASSERT_TRUE(m_Facilitator->Start());
        Serve(*m_Facilitator);
    }
    // Only sets the address; the server in each test still has to start with NAT enabled to
    // connect to it.
    void UseFacilitator(NetworkManager& manager) { manager.GetServices().SetFacilitator(kLoopback, m_Facilitator->GetPort()); }

    std::unique_ptr<Facilitator> m_Facilitator;
};

TEST_F(NatTest, TheInitiatorPunchesThroughAndJoins)
{
    auto server = MakeManager();
    UseFacilitator(*server);
    // The trailing true makes the server connect to the facilitator, which the peer count then
    // confirms.
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback, true));
    ASSERT_TRUE(Pump([&] { return m_Facilitator->GetPeerCount() == 1; }));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("Connected to facilitator at"); }));

    auto client = MakeManager();
    UseFacilitator(*client);
    // The target is named by the server peer's GUID, not by its address.
    ASSERT_EQ(client->ConnectThroughNat(server->GetPeer().GetGuid(), ""), 0);
    ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
    EXPECT_TRUE(m_Console.Contains("Doing NAT punch through to"));
    EXPECT_TRUE(m_Console.Contains("Successfully performed NAT punchthrough to 127.0.0.1:" +
                                   std::to_string(server->GetPort())));
    EXPECT_TRUE(m_Console.Contains("Successfully accepted NAT punchthrough connection from"));
    EXPECT_TRUE(Notified("OnConnectedToServer", 0));
    // After punch-through the client is connected straight to the server's port, not through the
    // facilitator.
    EXPECT_EQ(client->GetServerAddress(), (SystemAddress {kLoopbackHost, server->GetPort()}));
}

TEST_F(NatTest, AnAbsentTargetGives69)
{
    auto client = MakeManager();
    UseFacilitator(*client);
    // GUID 12345 belongs to no peer at the facilitator; the call still returns 0 and the failure
    // comes back as a notification.
    ASSERT_EQ(client->ConnectThroughNat(12345, ""), 0);
    EXPECT_TRUE(Pump([&] { return Notified("OnFailedToConnect", kIDNatTargetNotConnected); }));
    EXPECT_TRUE(m_Console.Contains("NAT target 12345 not connected to NAT facilitator 127.0.0.1:"));
}

TEST_F(NatTest, ASilentTargetGives73WithinTheAttemptTime)
{
    ManualClock clock;
    RawPeer silent;   // connected to the facilitator, but it never punches
    ASSERT_TRUE(silent.peer->Startup(1, 0, kLoopback));
    ASSERT_TRUE(silent.peer->Connect(kLoopback, m_Facilitator->GetPort(), ""));
    ASSERT_TRUE(Pump([&] { return m_Facilitator->GetPeerCount() == 1; }));

    auto client = MakeManager();
    UseFacilitator(*client);
    ASSERT_EQ(client->ConnectThroughNat(silent.peer->GetGuid(), ""), 0);
    ASSERT_TRUE(Pump([&] { return m_Console.Contains("Doing NAT punch through to"); }));
    // 200 ms of real time is far short of the attempt timeout, so no failure may show yet.
    PumpFor(200);
    EXPECT_FALSE(NotifiedAny("OnFailedToConnect"));
    // Moves the clock 0.5 s past the attempt timeout, so the next pumps must report the failed
    // punch-through.
    clock.now += NatPunchthroughClient::kAttemptTimeoutSeconds + 0.5;
    EXPECT_TRUE(Pump([&] { return Notified("OnFailedToConnect", kIDNatPunchthroughFailed); }));
    EXPECT_TRUE(m_Console.Contains("Initiating NAT punchthrough attempt to target " +
                                   std::to_string(silent.peer->GetGuid()) + " failed"));
}

TEST_F(NatTest, ATargetThatLeavesGives71)
{
    RawPeer leaving;
    ASSERT_TRUE(leaving.peer->Startup(1, 0, kLoopback));
    ASSERT_TRUE(leaving.peer->Connect(kLoopback, m_Facilitator->GetPort(), ""));
    ASSERT_TRUE(Pump([&] { return m_Facilitator->GetPeerCount() == 1; }));
    auto client = MakeManager();
    UseFacilitator(*client);
    ASSERT_EQ(client->ConnectThroughNat(leaving.peer->GetGuid(), ""), 0);
    ASSERT_TRUE(Pump([&] { return m_Console.Contains("Doing NAT punch through to"); }));
    PumpFor(200);
    // The target leaves after the attempt has started, so the failure is the lost-target one
    // rather than a timeout.
    leaving.peer->Shutdown(200);
    EXPECT_TRUE(Pump([&] { return Notified("OnFailedToConnect", kIDNatTargetUnresponsive); }));
    EXPECT_TRUE(m_Console.Contains("Connection to target " + std::to_string(leaving.peer->GetGuid()) + " lost"));
}

TEST_F(NatTest, FacilitatorMessagesAreTakenFromTheFacilitatorOnly)
{
    auto server = MakeManager();
    UseFacilitator(*server);
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback, true));
    ASSERT_TRUE(Pump([&] { return m_Facilitator->GetPeerCount() == 1; }));
    RawPeer raw;
    ASSERT_TRUE(raw.peer->Startup(1, 0, kLoopback));
    ASSERT_TRUE(raw.peer->Connect(kLoopback, server->GetPort(), ""));
    ASSERT_TRUE(Pump([&] { return raw.Has(kIDConnectionRequestAccepted); }));
    std::vector<uint8_t> connectAt;
    // These frames come from a connected peer that is not the facilitator, so the server must
    // ignore each one.
    EncodeNatConnectAt({1, {kLoopbackHost, 9}, false}, connectAt);
    std::vector<uint8_t> notConnected;
    EncodeNatGuidFrame(kIDNatTargetNotConnected, 1, notConnected);
    const SystemAddress target {kLoopbackHost, server->GetPort()};
    ASSERT_TRUE(raw.Send(connectAt, target));
    ASSERT_TRUE(raw.Send(notConnected, target));
    // 73 and 74 are made by a peer for itself: never delivered from outside.
    ASSERT_TRUE(raw.Send({kIDNatPunchthroughSucceeded, 1}, target));
    EXPECT_TRUE(Pump([&] { return m_Console.Contains("Ignored NAT punch-through result 69 from"); }));
    EXPECT_TRUE(m_Console.Contains("Ignored a NAT punch-through message from"));
    PumpFor(100);
    // The forged success must not be taken as a finished punch-through.
    EXPECT_FALSE(m_Console.Contains("Successfully performed NAT punchthrough"));
    EXPECT_FALSE(NotifiedAny("OnFailedToConnect"));
}

TEST_F(NatTest, AServerReconnectsToItsFacilitator)
{
    auto server = MakeManager();
    UseFacilitator(*server);
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback, true));
    // Both ends must have seen the connection: until the server has, losing the
    // facilitator is a failed connection attempt, not a lost connection.
    ASSERT_TRUE(Pump([&] {
        return m_Facilitator->GetPeerCount() == 1 && m_Console.Contains("Connected to facilitator at");
    }));
    // The facilitator goes and comes back on the same port.
    const uint16_t port = m_Facilitator->GetPort();
    // The stale service pointer is cleared before the facilitator is destroyed, so Pump never
    // services it.
    m_Services.clear();
    m_Facilitator.reset();
    ASSERT_TRUE(Pump([&] { return m_Console.Contains("Connection lost to NAT facilitator, reconnecting."); }));
    LocalServiceOptions options = Loopback();
    // The same port is reused so the server's stored facilitator address still works when the
    // facilitator comes back.
    options.port = port;
    m_Facilitator = std::make_unique<Facilitator>(options);
    ASSERT_TRUE(m_Facilitator->Start());
    Serve(*m_Facilitator);
    // The server connects again on its own; it stays a server with no players, so the facilitator
    // is never counted as one.
    EXPECT_TRUE(Pump([&] { return m_Facilitator->GetPeerCount() == 1; }, 10000));
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetPlayerCount(), 0);
}

TEST_F(NatTest, AnUnsetFacilitatorIsNeverContacted)
{
    auto client = MakeManager();
    // No facilitator host was set, so the call fails with -2 at once and the peer never starts.
    EXPECT_EQ(client->ConnectThroughNat(1, ""), -2);
    EXPECT_TRUE(m_Console.Contains("Cannot resolve facilitator address"));
    EXPECT_FALSE(client->GetPeer().IsActive());
}

TEST_F(NetworkServicesTest, QuitRestoresTheServiceDefaults)
{
    ScopedObject<InputManager> input = ScopedObject<InputManager>::Create();
    // Installs the input manager whose QuitApplication the quit handling consults; the slot is
    // emptied again at the end.
    SetManagerByIndex(kInputManagerSlot, input.Get());
    auto manager = MakeManager();
    manager->GetServices().SetFacilitator(kLoopback, 1);
    manager->GetServices().SetProxy(kLoopback, 2);
    manager->GetServices().SetUseProxy(true);
    manager->GetServices().SetProxyPassword("x");
    manager->GetServices().SetConnectionTester(kLoopback, 3);
    manager->GetServices().SetUseNat(true);
    ASSERT_TRUE(manager->InitializeServer(0, 4, kLoopback));
    // Starts a test against a port nothing serves; -1 is the status while no result has arrived,
    // as the tester tests wait for it to change.
    EXPECT_EQ(manager->GetServices().TestConnection(false), -1);
    input->QuitApplication();
    // The manager is never pumped, so these checks see only what OnPlayerQuit itself reset.
    manager->OnPlayerQuit();
    EXPECT_FALSE(manager->GetServices().GetUseNat());
    EXPECT_FALSE(manager->GetServices().GetUseProxy());
    EXPECT_EQ(manager->GetServices().GetProxyAddress(), SystemAddress {});
    EXPECT_EQ(manager->GetServices().GetFacilitatorAddress(), SystemAddress {});
    EXPECT_EQ(manager->GetServices().GetConnectionTester(), nullptr);
    EXPECT_EQ(manager->GetServices().GetTestStatus(), -1);
    // With the host cleared, the facilitator address can no longer be resolved and comes back
    // empty.
    EXPECT_EQ(manager->GetServices().ResolveFacilitatorAddress(true), SystemAddress {}) << "the host is unset again";
    SetManagerByIndex(kInputManagerSlot, nullptr);
}

// ---- Internal connect ----

TEST_F(NetworkServicesTest, APongStartsTheInternalConnect)
{
    auto server = MakeManager();
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback));
    auto client = MakeManager();
    // The client tries each listed host; the pong from the server is what starts the real
    // connection.
    ASSERT_EQ(client->ConnectInternally({"127.0.0.1"}, server->GetPort(), ""), 0);
    ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
    EXPECT_TRUE(m_Console.Contains("Received pong from 127.0.0.1:" + std::to_string(server->GetPort())));
}

TEST_F(NetworkServicesTest, NoPongWithinFiveSecondsGivesMinus5)
{
    ManualClock clock;
    RawPeer silent;   // a socket that is there, but nothing answers pings on it
    ASSERT_TRUE(silent.peer->Startup(1, 0, kLoopback));
    // The peer starts only to take a free port and is shut down at once, so pings to that port get
    // no answer.
    const uint16_t port = silent.peer->GetOwnAddress().port;
    silent.peer->Shutdown(0);
    auto client = MakeManager();
    ASSERT_EQ(client->ConnectInternally({"127.0.0.1"}, port, ""), 0);
    // 4.9 s is just under the five-second limit, so no failure is reported yet.
    clock.now += 4.9;
    client->NetworkUpdate();
    EXPECT_FALSE(NotifiedAny("OnFailedToConnect"));
    // 4.9 + 0.2 = 5.1 s passes the limit, and the next update reports -5.
    clock.now += 0.2;
    client->NetworkUpdate();
    EXPECT_TRUE(Notified("OnFailedToConnect", -5));
    EXPECT_TRUE(m_Console.Contains("Unable to connect internally to NAT target(s), no response."));
}

// ---- Connection tester ----

class TesterTest : public NetworkServicesTest {
protected:
    // The new tester replaces and destroys any earlier one, and m_Services is cleared so only this
    // one is serviced.
    void StartTester(bool connectBack, uint8_t natType = 1)
    {
        ConnectionTesterServerOptions options;
        static_cast<LocalServiceOptions&>(options) = Loopback();
        options.connectBack = connectBack;
        options.natType = natType;
        m_Tester = std::make_unique<ConnectionTesterServer>(options);
        ASSERT_TRUE(m_Tester->Start());
        m_Services.clear();
        Serve(*m_Tester);
    }
    // The server is started before the tester address is set; the test itself begins only when
    // TestConnection is called.
    ScopedObject<NetworkManager> MakeTestedServer(uint16_t testerPort)
    {
        auto server = MakeManager();
        EXPECT_TRUE(server->InitializeServer(0, 4, kLoopback));
        server->GetServices().SetConnectionTester(kLoopback, testerPort);
        return server;
    }

    std::unique_ptr<ConnectionTesterServer> m_Tester;
};

TEST_F(TesterTest, Reachability)
{
    struct Case {
        bool connectBack;
        int32_t status;
    };
    // A tester that connects back gives status 2; one that does not gives status 3.
    for (const Case& test : {Case {true, 2}, Case {false, 3}}) {
        SCOPED_TRACE(test.connectBack ? "connects back" : "no connect-back");
        m_Managers.clear();
        StartTester(test.connectBack);
        auto server = MakeTestedServer(m_Tester->GetPort());
        EXPECT_EQ(server->GetServices().TestConnection(false), -1);
        EXPECT_TRUE(Pump([&] { return server->GetServices().GetTestStatus() != -1; }));
        EXPECT_EQ(server->GetServices().GetTestStatus(), test.status);
        EXPECT_TRUE(m_Console.Contains("Connection Tester requesting test on external IP and port " +
                                       std::to_string(server->GetPort())));
        PumpFor(100);
        // The tester's connection-back must not be counted as a player, and the status must not
        // change afterwards.
        EXPECT_EQ(server->GetPlayerCount(), 0) << "the tester server is no player";
        EXPECT_EQ(server->GetServices().GetTestStatus(), test.status);
    }
}

TEST_F(TesterTest, SilenceEndsWithMinus2AfterTenSeconds)
{
    ManualClock clock;
    RawPeer silent;   // accepts the tester's connection and never answers
    // Up to 4 connections, so it accepts the tester's connection but never answers it.
    ASSERT_TRUE(silent.peer->Startup(4, 0, kLoopback));
    auto server = MakeTestedServer(silent.peer->GetOwnAddress().port);
    EXPECT_EQ(server->GetServices().TestConnection(false), -1);
    PumpFor(200);
    EXPECT_EQ(server->GetServices().GetTestStatus(), -1);
    // Half a second before the timeout the status is still -1; one more second puts it 0.5 s past,
    // and it becomes -2.
    clock.now += ConnectionTester::kTimeoutSeconds - 0.5;
    server->NetworkUpdate();
    EXPECT_EQ(server->GetServices().GetTestStatus(), -1);
    clock.now += 1.0;
    server->NetworkUpdate();
    EXPECT_EQ(server->GetServices().GetTestStatus(), -2);
    EXPECT_TRUE(m_Console.Contains("Timeout during connection test"));
}

TEST_F(TesterTest, NatTypes)
{
    struct Case {
        uint8_t code;
        int32_t status;
    };
    // Each NAT type code the tester reports maps to a status; 9 is not one of the known codes and
    // gives -2.
    const Case cases[] = {{1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        m_Managers.clear();
        StartTester(true, test.code);
        auto server = MakeTestedServer(m_Tester->GetPort());
        // The true argument asks for the NAT test, confirmed by the log line below.
        EXPECT_EQ(server->GetServices().TestConnection(true), -1);
        EXPECT_TRUE(Pump([&] { return server->GetServices().GetTestStatus() != -1; }));
        EXPECT_EQ(server->GetServices().GetTestStatus(), test.status);
        EXPECT_TRUE(m_Console.Contains("Starting NAT connection test"));
    }
    // Logged once for code 9, the only code in the table that gives -2.
    EXPECT_TRUE(m_Console.Contains("Connection Tester returned invalid NAT type."));
}

TEST_F(TesterTest, AnUnsetTesterFailsAtOnce)
{
    auto server = MakeManager();
    ASSERT_TRUE(server->InitializeServer(0, 4, kLoopback));
    // No tester address was set, so the call fails with -2 at once and no tester object is made.
    EXPECT_EQ(server->GetServices().TestConnection(false), -2);
    EXPECT_EQ(server->GetServices().GetConnectionTester(), nullptr);
}

}   // namespace
}   // namespace Velto::Testing
