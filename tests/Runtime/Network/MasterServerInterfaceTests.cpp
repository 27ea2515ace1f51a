// The master-server client against the local master server (tools/netservice)
// in this process on 127.0.0.1 with ephemeral ports, and against scripted
// replies. The interface list is injected, so the host rows do not depend on
// this machine's network.
#include "Runtime/Network/MasterServerInterface.h"

#include "MasterServer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <net/if.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// Upper bound for each PumpUntil wait, in milliseconds of peer time.
constexpr uint32_t kDeadlineMs = 5000;
constexpr uint32_t kInjectedHost = 0x0A000005u;   // 10.0.0.5

// ---- Notifications ----

int CountNotifications(const Notification& wanted)
{
    // Counts exact matches among the recorded notifications, so a test can demand that one event
    // fired once among others.
    int count = 0;
    for (const Notification& notification : g_Notifications)
        count += notification == wanted ? 1 : 0;
    return count;
}

// ---- Injected interfaces ----

// The installed platform services with another interface list.
class InterfaceListPlatform final : public PlatformServices {
public:
    // Saves the services installed at construction before installing itself, so the destructor can
    // put them back. Overlapping instances must therefore be destroyed in reverse order of
    // creation.
    explicit InterfaceListPlatform(std::vector<NetworkInterfaceAddress> interfaces)
        : m_Base(GetPlatformServices())
        , m_Interfaces(std::move(interfaces))
    {
        SetPlatformServices(this);
    }
    // Reinstalls the services that were active when this object was built.
    ~InterfaceListPlatform() override { SetPlatformServices(&m_Base); }

    const char* GetName() const override { return "InterfaceListPlatform"; }
    double GetElapsedRealTime() override { return m_Base.GetElapsedRealTime(); }
    std::string GetBundlePath() override { return m_Base.GetBundlePath(); }
    std::string GetDocumentsFolderPath() override { return m_Base.GetDocumentsFolderPath(); }
    std::string GetCachesFolderPath() override { return m_Base.GetCachesFolderPath(); }
    int CountProcessors() override { return m_Base.CountProcessors(); }
    int GetDeviceGeneration() override { return m_Base.GetDeviceGeneration(); }
    bool IsSystemVersionInRange(const char* low, const char* high) override
    {
        return m_Base.IsSystemVersionInRange(low, high);
    }
    int GetSystemLanguage() override { return m_Base.GetSystemLanguage(); }
    int GetInternetReachability() override { return m_Base.GetInternetReachability(); }
    // The only override that does not delegate: it always succeeds and reports the injected list.
    bool ListNetworkInterfaces(std::vector<NetworkInterfaceAddress>& outAddresses) override
    {
        outAddresses = m_Interfaces;
        return true;
    }
    bool SetPreferenceInt(const std::string& key, int value) override { return m_Base.SetPreferenceInt(key, value); }
    int GetPreferenceInt(const std::string& key, int defaultValue) override
    {
        return m_Base.GetPreferenceInt(key, defaultValue);
    }
    bool HasPreferenceKey(const std::string& key) override { return m_Base.HasPreferenceKey(key); }
    void DeletePreferenceKey(const std::string& key) override { m_Base.DeletePreferenceKey(key); }
    bool SavePreferences() override { return m_Base.SavePreferences(); }

private:
    // A reference to the previously installed services, which must outlive this object.
    PlatformServices& m_Base;
    std::vector<NetworkInterfaceAddress> m_Interfaces;
};

// A loopback entry plus eth0 at kInjectedHost, so address discovery has a non-loopback interface,
// unlike the loopback-only list in LoopbackOnlyGivesAMalformedRow.
std::vector<NetworkInterfaceAddress> NonLoopbackInterfaces()
{
    return {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET, 0x7F000001u},
        {"eth0", IFF_UP | IFF_RUNNING, AF_INET, kInjectedHost}};
}

// ---- Scripted replies ----

DatabaseCell Number(double value)
{
    // Only present and number are set; the type stays at DatabaseCell's default.
    DatabaseCell cell;
    cell.present = true;
    cell.number = value;
    return cell;
}

DatabaseCell Bytes(DatabaseCellType type, std::string bytes)
{
    DatabaseCell cell;
    cell.type = type;
    cell.present = true;
    cell.bytes = std::move(bytes);
    return cell;
}

// 16-byte NUL-padded address entries.
std::string IPCell(std::initializer_list<const char*> addresses)
{
    // Each address is padded with NULs or cut to kInterfaceAddressSize bytes, because resize does
    // both. An empty address still gives a full entry of NULs, which is how ip32 gets its empty
    // second entry.
    std::string bytes;
    for (const char* address : addresses) {
        std::string entry(address);
        entry.resize(kInterfaceAddressSize, '\0');
        bytes += entry;
    }
    return bytes;
}

// The defaults describe one valid host. Each case changes a single field so that one row breaks or
// varies.
struct ReplyRow {
    std::string name = "Game";
    std::string ip = IPCell({"10.0.0.5"});
    double port = 25000;
    std::string guid = "42";
    bool comment = true;
};

// Thirteen columns in a fixed order. The cells below are built by position against them, so index
// 11 is Comment and the GUID text fills both GUID and Host GUID.
std::vector<uint8_t> HostListReply(const std::vector<ReplyRow>& rows)
{
    const DatabaseCellType N = DatabaseCellType::Numeric;
    const DatabaseCellType S = DatabaseCellType::String;
    const DatabaseCellType B = DatabaseCellType::Binary;
    DatabaseTable table;
    table.columns = {{"Row ID", N}, {"Address", S}, {"Update time", N}, {"GUID", S}, {"NAT", N}, {"Game name", S},
        {"Connected players", N}, {"Player limit", N}, {"Password protected", N}, {"IP address", B}, {"Port", N},
        {"Comment", S}, {"Host GUID", S}};
    // Row IDs count up from 1 and also fill the first cell.
    uint32_t id = 1;
    for (const ReplyRow& row : rows) {
        DatabaseRow out;
        out.rowID = id++;
        // NAT 1, 2 players, limit 8 and password flag 1 are the values HostListRows expects on
        // every kept host.
        out.cells = {Number(out.rowID), Bytes(S, "127.0.0.1:1"), Number(0), Bytes(S, row.guid), Number(1),
            Bytes(S, row.name), Number(2), Number(8), Number(1), Bytes(B, row.ip), Number(row.port),
            row.comment ? Bytes(S, "hi") : DatabaseCell {}, Bytes(S, row.guid)};
        // A missing comment is a default-constructed cell; only its type is set, to match the
        // String column.
        out.cells[11].type = S;
        table.rows.push_back(out);
    }
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(EncodeDatabaseQueryReply(table, bytes));
    return bytes;
}

// Wraps bytes as if they came from sender, so ProcessPacket can be fed replies with no connection.
NetworkPacket PacketFrom(const SystemAddress& sender, std::vector<uint8_t> bytes)
{
    NetworkPacket packet;
    packet.data = std::move(bytes);
    packet.sender = sender;
    return packet;
}

// ---- Fixture ----

class MasterServerInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Notifications are recorded instead of sent to game objects. The manager slots point at
        // this fixture's objects so the code under test finds them.
        g_Notifications.clear();
        SetNetworkMessageDelivery(&RecordNotification);
        m_Network->SetDebugLevel(1);
        SetManagerByIndex(kNetworkManagerSlot, m_Network.Get());
        SetManagerByIndex(kMasterServerInterfaceSlot, m_Master.Get());
    }
    void TearDown() override
    {
        // The platform wrapper goes first, reinstalling the original services before the managers
        // are unhooked. Default delivery to game objects is restored for later tests.
        m_Platform.reset();
        SetManagerByIndex(kMasterServerInterfaceSlot, nullptr);
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
        SetNetworkMessageDelivery(&SendMessageToAllActiveGameObjects);
    }

    MasterServer* StartMasterServer(MasterServerOptions options = {})
    {
        // Servers live as long as the fixture so Frame can service each of them.
        m_Servers.push_back(std::make_unique<MasterServer>(options));
        EXPECT_TRUE(m_Servers.back()->Start());
        return m_Servers.back().get();
    }
    // The usual set-up: a non-loopback interface, a master server and a
    // running game server that uses it.
    MasterServer* StartGameAndMasterServer()
    {
        // Interfaces are injected first so the list is in place before the servers start.
        InjectInterfaces(NonLoopbackInterfaces());
        MasterServer* server = StartMasterServer();
        UseMasterServer(*server);
        StartGameServer();
        return server;
    }
    void InjectInterfaces(std::vector<NetworkInterfaceAddress> interfaces)
    {
        m_Platform = std::make_unique<InterfaceListPlatform>(std::move(interfaces));
    }
    void UseMasterServer(const MasterServer& server) { m_Master->SetMasterServerAddress(kLoopback, server.GetPort()); }
    void StartGameServer() { ASSERT_TRUE(m_Network->InitializeServer(0, 4, kLoopback)); }

    // One frame of everything: the managers and every local master server.
    void Frame()
    {
        // The local master servers run on this thread, so their side only moves when Frame
        // services them.
        m_Network->NetworkUpdate();
        m_Master->NetworkUpdate();
        for (const std::unique_ptr<MasterServer>& server : m_Servers)
            server->Service();
    }
    bool PumpUntil(const std::function<bool()>& until, uint32_t deadlineMs = kDeadlineMs)
    {
        // The condition is checked after each frame and only then the deadline, so a condition met
        // on the last frame still counts. On timeout it returns false instead of failing, leaving
        // EXPECT or ASSERT to the caller.
        const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
        while (true) {
            Frame();
            if (until())
                return true;
            if (NetworkPeer::GetTime() >= end)
                return false;
            std::this_thread::yield();
        }
    }
    // Registers and waits for the identifier.
    bool Register(const std::string& name, const std::string& comment = "hello")
    {
        m_Master->RegisterHost("velto-test", name, comment);
        // The identifier is -1 until the master server's reply has been processed.
        return PumpUntil([&] { return m_Master->GetHostIdentifier() != -1; });
    }
    bool Query(const std::string& type = "velto-test")
    {
        // The list is cleared first, so a non-empty list means a fresh reply has arrived.
        m_Master->ClearHostList();
        m_Master->QueryHostList(type);
        return PumpUntil([&] { return !m_Master->GetHostList().empty(); });
    }
    SystemAddress MasterAddress() const { return m_Master->GetMasterServerAddress(); }

    // Members are built in declaration order and destroyed in reverse. So m_Ready and m_Console
    // exist before the managers are created and until after they are gone. m_Platform, declared
    // last, is also reset explicitly in TearDown.
    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
    ScopedObject<NetworkManager> m_Network = ScopedObject<NetworkManager>::Create();
    ScopedObject<MasterServerInterface> m_Master = ScopedObject<MasterServerInterface>::Create();
    std::vector<std::unique_ptr<MasterServer>> m_Servers;
    std::unique_ptr<InterfaceListPlatform> m_Platform;
};

// ---- Round trip ----

TEST_F(MasterServerInterfaceTest, RegisterAndQueryRoundTripThroughTheLocalMasterServer)
{
    MasterServer* server = StartGameAndMasterServer();
    ASSERT_TRUE(Register("Velto arena", "first map"));
    EXPECT_TRUE(m_Master->IsRegistered());
    EXPECT_EQ(CountNotifications({"OnMasterServerEvent", 3}), 1);
    EXPECT_EQ(server->GetRowCount("velto-test"), 1);

    ASSERT_TRUE(Query());
    ASSERT_EQ(m_Master->GetHostList().size(), 1u);
    const HostData& host = m_Master->GetHostList()[0];
    EXPECT_EQ(host.useNat, 0);
    EXPECT_EQ(host.gameType, "velto-test");
    EXPECT_EQ(host.gameName, "Velto arena");
    // Connected players counts the server itself, and the limit of 5 is the 4 passed to
    // InitializeServer plus that one.
    EXPECT_EQ(host.connectedPlayers, 1) << "no players, plus the server itself";
    EXPECT_EQ(host.playerLimit, 5);
    // The row carries the injected eth0 address, not loopback.
    EXPECT_EQ(host.ip, std::vector<std::string> {"10.0.0.5"});
    EXPECT_EQ(host.port, m_Network->GetPort());
    EXPECT_FALSE(host.passwordProtected);
    EXPECT_EQ(host.comment, "first map");
    EXPECT_EQ(host.guid, std::to_string(m_Network->GetPeer().GetGuid()));
    EXPECT_EQ(CountNotifications({"OnMasterServerEvent", 4}), 1);

    // Unregistering removes the row; the master server keeps the table.
    m_Master->UnregisterHost();
    // The row goes only once the master server has handled the unregister, so this polls instead
    // of checking at once.
    EXPECT_TRUE(PumpUntil([&] { return server->GetRowCount("velto-test") == 0; }));
    EXPECT_FALSE(m_Master->IsRegistered());
    EXPECT_EQ(m_Master->GetHostIdentifier(), -1);
}

TEST_F(MasterServerInterfaceTest, TheMasterServerConnectionTakesNoPlayersPlace)
{
    InjectInterfaces(NonLoopbackInterfaces());
    MasterServer* server = StartMasterServer();
    UseMasterServer(*server);
    // A single player slot: the player fills it, registration still connects, and a second player
    // is then refused. This shows the master-server link uses no player slot.
    ASSERT_TRUE(m_Network->InitializeServer(0, 1, kLoopback));
    const SystemAddress game {0x7F000001u, m_Network->GetPort()};
    NetworkPeer player;
    ASSERT_TRUE(player.Startup(1, 0, kLoopback));
    ASSERT_TRUE(player.Connect(kLoopback, game.port, ""));
    ASSERT_TRUE(PumpUntil([&] { return player.IsConnected(game); }));
    ASSERT_TRUE(Register("Arena")) << "the one player slot is taken; the master server still connects";
    NetworkPeer refused;
    ASSERT_TRUE(refused.Startup(1, 0, kLoopback));
    ASSERT_TRUE(refused.Connect(kLoopback, game.port, ""));
    std::unique_ptr<NetworkPacket> answer;
    // The refused peer gets an answer rather than waiting out a timeout.
    ASSERT_TRUE(PumpUntil([&] { return (answer = refused.Receive()) != nullptr; }));
    EXPECT_EQ(answer->data[0], kIDNoFreeIncomingConnections);
}

TEST_F(MasterServerInterfaceTest, LoopbackOnlyGivesAMalformedRow)
{
    // With only loopback, registration logs the failure yet still gets an identifier. The row it
    // leaves is rejected as malformed when queried.
    InjectInterfaces({{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET, 0x7F000001u}});
    MasterServer* server = StartMasterServer();
    UseMasterServer(*server);
    StartGameServer();
    ASSERT_TRUE(Register("Velto arena"));
    EXPECT_TRUE(m_Console.Contains("Could not retreive internal IP address. Host registration failed."));
    m_Master->QueryHostList("velto-test");
    EXPECT_TRUE(PumpUntil([&] { return m_Console.Contains("Received malformed data in the host list"); }));
    EXPECT_TRUE(m_Master->GetHostList().empty());
}

TEST_F(MasterServerInterfaceTest, AHostGoesWhenItsServerDisconnects)
{
    MasterServer* server = StartGameAndMasterServer();
    ASSERT_TRUE(Register("Velto arena"));
    // Disconnecting the game server removes its row on the master server without an explicit
    // unregister.
    m_Network->Disconnect(100, true);
    EXPECT_TRUE(PumpUntil([&] { return server->GetRowCount("velto-test") == 0; }));
    // A query for a type never registered gets the unknown-type answer, so the query path still
    // works after the disconnect.
    m_Master->QueryHostList("other-type");
    EXPECT_TRUE(PumpUntil([&] { return m_Console.Contains("Unkown game type"); }));
}

// ---- Scripted replies ----

TEST_F(MasterServerInterfaceTest, HostListRows)
{
    m_Master->SetMasterServerAddress(kLoopback, 23466);
    m_Master->QueryHostList("velto-test");   // stores the type; the connection is never made here
    const SystemAddress from {0x7F000001u, 23466};
    // The fake sender must equal the configured master address for the cases below to test the
    // reply handling.
    ASSERT_TRUE(m_Master->IsMasterServerAddress(from));
    struct Case {
        const char* name;
        std::vector<ReplyRow> rows;
        size_t hosts;
        std::vector<std::vector<std::string>> addresses;
        const char* log;
    };
    // Each variant changes one field. The set covers an empty name, no IP bytes, port 0 and an
    // empty GUID. It also covers a 40-byte IP cell, a 32-byte cell whose second entry is empty, a
    // 16-byte entry with no NUL ahead of a valid one, and a missing comment.
    ReplyRow noName;
    noName.name = "";
    ReplyRow noIP;
    noIP.ip = "";
    ReplyRow noPort;
    noPort.port = 0;
    ReplyRow noGuid;
    noGuid.guid = "";
    ReplyRow ip40;
    ip40.ip = std::string(40, '1');
    ReplyRow ip32;
    ip32.ip = IPCell({"10.1.2.3", ""});
    ReplyRow unterminated;
    unterminated.ip = std::string(16, '7') + IPCell({"10.9.9.9"});
    ReplyRow noComment;
    noComment.comment = false;
    // In the first case only the nameless row is dropped, so rows are rejected one by one. A
    // 40-byte IP cell keeps its host but with no addresses.
    const Case kCases[] = {
        {"three valid rows and one malformed", {{}, {}, noName, {}}, 3, {{"10.0.0.5"}, {"10.0.0.5"}, {"10.0.0.5"}},
            "Received malformed data in the host list from the master server"},
        {"no address bytes", {noIP}, 0, {}, "Received malformed data"},
        {"port 0", {noPort}, 0, {}, "Received malformed data"},
        {"no GUID text", {noGuid}, 0, {}, "Received malformed data"},
        {"IP cell of 40 bytes", {ip40}, 1, {{}}, "Malformed data inside IP information packet. Size was 40"},
        {"IP cell of 32 bytes, second entry empty", {ip32}, 1, {{"10.1.2.3"}}, ""},
        {"an entry without a NUL is skipped", {unterminated}, 1, {{"10.9.9.9"}}, ""},
        {"no comment", {noComment}, 1, {{"10.0.0.5"}}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_Notifications.clear();
        ConsoleCapture console;
        // The list is not cleared between cases, yet its size must equal this case's count, so
        // each reply replaces the list.
        m_Master->ProcessPacket(PacketFrom(from, HostListReply(c.rows)));
        const std::vector<HostData>& hosts = m_Master->GetHostList();
        ASSERT_EQ(hosts.size(), c.hosts);
        // One notification per host kept.
        EXPECT_EQ(CountNotifications({"OnMasterServerEvent", 4}), static_cast<int>(c.hosts));
        for (size_t i = 0; i < hosts.size(); ++i) {
            EXPECT_EQ(hosts[i].ip, c.addresses[i]);
            EXPECT_EQ(hosts[i].gameType, "velto-test");
            EXPECT_EQ(hosts[i].connectedPlayers, 2);
            EXPECT_EQ(hosts[i].playerLimit, 8);
            EXPECT_TRUE(hosts[i].passwordProtected);
            EXPECT_EQ(hosts[i].useNat, 1);
            EXPECT_EQ(hosts[i].port, 25000);
        }
        EXPECT_TRUE(console.Contains(c.log));
    }
}

TEST_F(MasterServerInterfaceTest, MasterServerMessages)
{
    m_Master->SetMasterServerAddress(kLoopback, 23466);
    m_Master->QueryHostList("velto-test");
    const SystemAddress from {0x7F000001u, 23466};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* log;
        std::vector<Notification> notifications;
    };
    // Cases run in order. The identifier 7 set by the first case stays through the rest, as the
    // final check shows, so the truncated identifier does not overwrite it. Control characters are
    // logged as '?', and a stated length past the end logs only the bytes present.
    const Case kCases[] = {
        {"identifier", {200, 0, 0, 0, 7}, "Received identifier 7 from master server", {{"OnMasterServerEvent", 3}}},
        {"truncated identifier", {200, 0, 7}, "Ignored a truncated host identifier", {}},
        {"unknown type", {79}, "Unkown game type", {}},
        {"password", {80}, "Incorrect master server password", {}},
        {"message of the day", {202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello", {}},
        {"a length past the bytes", {202, 0xFF, 0xFF, 0xFF, 0xFF, 'h', 'i'}, "Message from master server: hi", {}},
        {"control characters", {202, 0, 0, 0, 4, 'a', '\n', 'b', 0x1B}, "Message from master server: a?b?", {}},
        {"truncated redirection", {201, 1, 2}, "Ignored a malformed redirection", {}},
        {"banned", {22}, "Temporarily banned from the master server", {{"OnFailedToConnectToMasterServer", 22}}},
        {"already connected", {16}, "Already connected to the master server",
            {{"OnFailedToConnectToMasterServer", 16}}},
        {"unknown", {150}, "Unknown message from master server (127.0.0.1:23466) 150", {}},
        {"disconnected", {19}, "", {{"OnDisconnectedFromMasterServer", 19}}},
        {"lost", {20}, "Connection with master server lost", {{"OnDisconnectedFromMasterServer", 20}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_Notifications.clear();
        ConsoleCapture console;
        m_Master->ProcessPacket(PacketFrom(from, c.bytes));
        EXPECT_TRUE(console.Contains(c.log)) << console.Text();
        // The notifications must match exactly, so a case expecting none also shows nothing was
        // raised.
        EXPECT_EQ(g_Notifications, c.notifications);
    }
    EXPECT_EQ(m_Master->GetHostIdentifier(), 7);
}

TEST_F(MasterServerInterfaceTest, RandomRepliesNeverCrash)
{
    m_Master->SetMasterServerAddress(kLoopback, 23466);
    m_Master->QueryHostList("velto-test");
    const SystemAddress from {0x7F000001u, 23466};
    const std::vector<uint8_t> valid = HostListReply({{}, {}});
    // A fixed seed of 58 gives the same 2000 rounds on every run.
    std::mt19937 random(58);
    ConsoleCapture console;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = valid;
        // Even rounds damage a valid reply; odd rounds use 0 to 63 random bytes.
        if (round % 2 == 0) {
            // A valid reply with a few bytes changed and maybe cut short.
            for (int i = 0; i < 3; ++i)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            // random() % (size + 1) can be 0, so some packets are empty.
            bytes.resize(random() % (bytes.size() + 1));
        } else {
            bytes.resize(random() % 64);
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random());
        }
        // Rounds 1, 5, 9 and so on force the first byte to one of two identifiers: round 1 gets
        // the identifier, round 5 the message, round 9 the identifier again. Their parsers thus
        // see random tails.
        if (!bytes.empty() && round % 4 == 1)
            bytes[0] = (round / 4) % 2 == 0 ? kIDMasterServerIdentifier : kIDMasterServerMessage;
        if (!bytes.empty() && bytes[0] == kIDMasterServerRedirect)
            continue;   // would contact the address it names
        m_Master->ProcessPacket(PacketFrom(from, bytes));
        // Whatever hosts were accepted must keep a game name and at most kMaxInterfaceAddresses *
        // 4 addresses.
        for (const HostData& host : m_Master->GetHostList()) {
            EXPECT_FALSE(host.gameName.empty());
            EXPECT_LE(host.ip.size(), static_cast<size_t>(kMaxInterfaceAddresses) * 4);
        }
    }
}

// ---- Events ----

TEST_F(MasterServerInterfaceTest, RegistrationEvents)
{
    MasterServer* server = StartMasterServer();
    UseMasterServer(*server);
    struct Case {
        const char* type;
        const char* name;
        bool running;
        int32_t event;
        const char* log;
    };
    // Each case raises exactly one event and logs why. The third stops the game server, so the
    // cases only work in this order.
    const Case kCases[] = {
        {"", "Game", true, 0, "Empty game type given during host registration, aborting"},
        {"velto-test", "", true, 1, "Empty game name given during host registration, aborting"},
        {"velto-test", "Game", false, 2, "It's not possible to register a host until it is running."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.log);
        // The server is started once, by the first case that needs it.
        if (c.running && m_Network->GetPort() == 0)
            StartGameServer();
        if (!c.running)
            m_Network->Disconnect(0, true);
        g_Notifications.clear();
        ConsoleCapture console;
        m_Master->RegisterHost(c.type, c.name, "");
        const std::vector<Notification> expected = {{"OnMasterServerEvent", c.event}};
        EXPECT_EQ(g_Notifications, expected);
        EXPECT_TRUE(console.Contains(c.log));
        EXPECT_FALSE(m_Master->IsRegistered());
    }
}

TEST_F(MasterServerInterfaceTest, NoMasterServerIsContactedUnlessOneIsSet)
{
    // No master address is set, so both calls log the resolve failure. No query peer, registration
    // connection or game-peer connection opens.
    StartGameServer();
    m_Master->RegisterHost("velto-test", "Game", "");
    m_Master->QueryHostList("velto-test");
    EXPECT_TRUE(m_Console.Contains("Cannot resolve master server address, you must be connected to the internet"));
    EXPECT_FALSE(m_Master->GetQueryPeer().IsActive());
    EXPECT_FALSE(m_Master->IsConnectingForRegistration());
    EXPECT_EQ(m_Network->GetPeer().GetConnectionCount(), 0);
}

TEST_F(MasterServerInterfaceTest, AClosedPortFailsWithinABoundedTime)
{
    NetworkPeer closed;
    ASSERT_TRUE(closed.Startup(1, 0, kLoopback));
    // A port that was bound and then released, so nothing is bound there when the query tries it.
    const uint16_t port = closed.GetOwnAddress().port;
    closed.Shutdown(0);
    m_Master->SetMasterServerAddress(kLoopback, port);
    // A 1000 ms timeout keeps the failure well inside the 15000 ms wait below.
    m_Master->GetQueryPeer().SetTimeout(1000);
    m_Master->QueryHostList("velto-test");
    EXPECT_TRUE(m_Master->IsQueryPending());
    EXPECT_TRUE(PumpUntil([&] { return !g_Notifications.empty(); }, 15000));
    const std::vector<Notification> expected = {{"OnFailedToConnectToMasterServer", 15}};
    EXPECT_EQ(g_Notifications, expected);
    EXPECT_TRUE(m_Console.Contains("Failed to connect to master server at 127.0.0.1:"));
}

// ---- Timing ----

class MasterServerTimingTest : public MasterServerInterfaceTest {
protected:
    ManualClock m_Clock;   // drives the managers' timers; the peers keep real time
};

TEST_F(MasterServerTimingTest, ASecondRegistrationWithinTwoSecondsIsIgnored)
{
    MasterServer* server = StartGameAndMasterServer();
    ASSERT_TRUE(Register("First"));
    // At 1.5 s after the first registration, the second is ignored silently and the host cells
    // still hold the first name.
    m_Clock.now += 1.5;
    ConsoleCapture console;
    m_Master->RegisterHost("velto-test", "Second", "");
    EXPECT_EQ(console.Text(), "") << "ignored without a message";
    EXPECT_EQ(m_Master->GetHostCells()[1].cell.bytes, "First");
    // At 2.5 s in total the two-second window has passed, so the name is replaced and a new row is
    // sent, making two rows.
    m_Clock.now += 1.0;
    m_Master->RegisterHost("velto-test", "Second", "");
    EXPECT_EQ(m_Master->GetHostCells()[1].cell.bytes, "Second");
    EXPECT_TRUE(PumpUntil([&] { return server->GetRowCount("velto-test") == 2; }))
        << "a registration always sends a new row";
}

TEST_F(MasterServerTimingTest, PeriodicUpdatesOnlyWhenSomethingChanged)
{
    MasterServer* server = StartGameAndMasterServer();
    ASSERT_TRUE(Register("Arena"));
    struct Step {
        const char* name;
        double advance;
        bool dedicated;
        bool sends;
    };
    // Advances add up to 9, 11, 22 and 33 s after registration. A send is expected only once the
    // 10 s interval has passed and the dedicated flag differs from what was last sent. So 9 s
    // waits, 11 s sends, 22 s has nothing new, and 33 s sends the change back.
    const Step kSteps[] = {
        {"9 s, changed", 9.0, true, false},
        {"11 s, changed", 2.0, true, true},
        {"11 s more, unchanged", 11.0, true, false},
        {"11 s more, changed back", 11.0, false, true},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        ConsoleCapture console;
        m_Clock.now += step.advance;
        m_Master->SetDedicatedServer(step.dedicated);
        Frame();
        EXPECT_EQ(console.Contains("Sent host update to master server with identifier"), step.sends);
    }
    // Updates change the existing row, so the count stays at one.
    EXPECT_TRUE(PumpUntil([&] { return server->GetRowCount("velto-test") == 1; })) << "updates keep one row";
}

TEST_F(MasterServerTimingTest, AOneCharacterNameIsNeverUpdated)
{
    StartGameAndMasterServer();
    ASSERT_TRUE(Register("A"));
    // A change plus 30 s would send an update for a longer name, as the previous test shows.
    m_Master->SetDedicatedServer(true);
    m_Clock.now += 30.0;
    ConsoleCapture console;
    Frame();
    EXPECT_FALSE(console.Contains("Sent host update"));
}

TEST_F(MasterServerTimingTest, TheQueryPeerShutsDownAfterTwentyIdleSeconds)
{
    StartGameAndMasterServer();
    ASSERT_TRUE(Register("Arena"));
    m_Master->UnregisterHost();
    m_Master->QueryHostList("velto-test");
    ASSERT_TRUE(PumpUntil([&] { return m_Console.Contains("Incoming host list query response"); }));
    EXPECT_TRUE(m_Master->GetQueryPeer().IsActive());
    // 19 s on the manager clock keeps the query peer up; 2 s more, 21 s in all, passes twenty
    // seconds and shuts it down.
    m_Clock.now += 19.0;
    Frame();
    EXPECT_TRUE(m_Master->GetQueryPeer().IsActive());
    m_Clock.now += 2.0;
    Frame();
    EXPECT_FALSE(m_Master->GetQueryPeer().IsActive());
}

// ---- Redirection ----

TEST_F(MasterServerInterfaceTest, ARedirectedServerRegistersWithTheSecondMasterServer)
{
    InjectInterfaces(NonLoopbackInterfaces());
    MasterServer* second = StartMasterServer();
    MasterServerOptions redirecting;
    // The first master server answers with a redirect to the second server and to a facilitator
    // address that is only compared at the end.
    redirecting.redirect = true;
    redirecting.redirectMaster = second->GetAddress();
    // Only the port comes from the second server's address; the host is set to loopback.
    redirecting.redirectMaster.host = 0x7F000001u;
    redirecting.redirectFacilitator = {0x7F000001u, 50005};
    MasterServer* first = StartMasterServer(redirecting);
    UseMasterServer(*first);
    StartGameServer();
    m_Master->RegisterHost("velto-test", "Arena", "");
    // Registration lands at the second server: its row appears, the identifier is set and the
    // interface's port becomes the second server's.
    EXPECT_TRUE(PumpUntil([&] { return second->GetRowCount("velto-test") == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return m_Master->GetHostIdentifier() != -1; }));
    EXPECT_EQ(m_Master->GetMasterServerPort(), second->GetPort());
    EXPECT_TRUE(m_Console.Contains("Redirecting master server host updates to 127.0.0.1:"));
    EXPECT_EQ(m_Network->GetServices().GetFacilitatorAddress(), redirecting.redirectFacilitator);
    // The link to the first master server is dropped, yet the game server keeps running.
    EXPECT_TRUE(PumpUntil([&] { return !m_Network->GetPeer().IsConnected({0x7F000001u, first->GetPort()}); }));
    EXPECT_TRUE(m_Network->IsServer()) << "the old master server's disconnect is no player's";
}

TEST_F(MasterServerInterfaceTest, ARedirectedClientQueriesTheSecondMasterServer)
{
    InjectInterfaces(NonLoopbackInterfaces());
    MasterServer* second = StartMasterServer();
    MasterServerOptions redirecting;
    redirecting.redirect = true;
    redirecting.redirectMaster = {0x7F000001u, second->GetPort()};
    redirecting.redirectFacilitator = {0x7F000001u, 50005};
    MasterServer* first = StartMasterServer(redirecting);
    // A host registered at the second master server by a raw peer: this
    // process stays a client.
    NetworkPeer host;
    LightweightDatabaseClient hostClient;
    hostClient.Attach(host);
    ASSERT_TRUE(host.Startup(1, 0, kLoopback));
    ASSERT_TRUE(host.Connect(kLoopback, second->GetPort(), ""));
    ASSERT_TRUE(PumpUntil([&] { return host.IsConnected({0x7F000001u, second->GetPort()}); }));
    DatabaseRowUpdate row;
    row.table = "velto-test";
    row.cells = {{"NAT", Number(0)}, {"Game name", Bytes(DatabaseCellType::String, "Arena")},
        {"Connected players", Number(1)}, {"Player limit", Number(4)}, {"Password protected", Number(0)},
        {"IP address", Bytes(DatabaseCellType::Binary, IPCell({"10.0.0.5"}))}, {"Port", Number(25000)},
        {"Comment", Bytes(DatabaseCellType::String, "")}};
    // Sent straight to the second master server, never through the first.
    ASSERT_TRUE(hostClient.UpdateRow(row, {0x7F000001u, second->GetPort()}));
    ASSERT_TRUE(PumpUntil([&] { return second->GetRowCount("velto-test") == 1; }));
    // Only now does the interface point at the first server, whose redirect sends the query to the
    // second.
    UseMasterServer(*first);
    ASSERT_TRUE(Query());
    EXPECT_EQ(m_Master->GetHostList()[0].gameName, "Arena");
    EXPECT_TRUE(m_Console.Contains("Redirecting master server host list queries to 127.0.0.1:"));
}

TEST_F(MasterServerInterfaceTest, TheQueryLinkHearsOnlyTheMasterServer)
{
    MasterServer* server = StartMasterServer();
    UseMasterServer(*server);
    m_Master->QueryHostList("velto-test");
    ASSERT_TRUE(PumpUntil([&] { return m_Console.Contains("Unkown game type"); }));
    NetworkPeer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, kLoopback));
    // The query link is the query peer's own port, opened by the query above.
    const SystemAddress queryLink {0x7F000001u, m_Master->GetQueryPeer().GetOwnAddress().port};
    ASSERT_TRUE(stranger.Connect(kLoopback, queryLink.port, ""));
    // The peers' own threads make the connection; the client reads both the
    // connection and the message in its next frame.
    const uint64_t end = NetworkPeer::GetTime() + kDeadlineMs;
    while (!stranger.IsConnected(queryLink) && NetworkPeer::GetTime() < end)
        std::this_thread::yield();
    ASSERT_TRUE(stranger.IsConnected(queryLink));
    // An identifier sent by a peer that is not the master server must be dropped and its
    // connection closed. The host identifier stays -1 and no event is raised.
    const uint8_t identifier[] = {200, 0, 0, 0, 9};
    ASSERT_TRUE(stranger.Send(
        identifier, sizeof(identifier), PacketPriority::High, PacketReliability::ReliableOrdered, 0, queryLink, false));
    // A pause so the message has arrived before the client's next frames read it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(PumpUntil([&] { return m_Console.Contains("Closed a connection to the master-server query link"); }));
    EXPECT_TRUE(PumpUntil([&] { return !stranger.IsConnected(queryLink); }));
    EXPECT_EQ(m_Master->GetHostIdentifier(), -1);
    EXPECT_EQ(CountNotifications({"OnMasterServerEvent", 3}), 0);
}

TEST_F(MasterServerInterfaceTest, AMessageOfTheDayIsLogged)
{
    MasterServerOptions options;
    // The newline is logged as '?', so the text cannot start a log line of its own.
    options.messageOfTheDay = "welcome\nforged line";
    MasterServer* server = StartMasterServer(options);
    UseMasterServer(*server);
    m_Master->QueryHostList("velto-test");
    EXPECT_TRUE(PumpUntil([&] { return m_Console.Contains("Message from master server: welcome?forged line"); }));
}

TEST_F(MasterServerInterfaceTest, QuitRestoresTheDefaults)
{
    m_Master->SetMasterServerAddress(kLoopback, 1234);
    m_Master->SetUpdateInterval(3);
    m_Master->SetDedicatedServer(true);
    // OnPlayerQuit restores the defaults: no host, port 23466, interval 10, not dedicated, and a
    // stopped query peer.
    m_Master->OnPlayerQuit();
    EXPECT_EQ(m_Master->GetMasterServerHost(), "");
    EXPECT_EQ(m_Master->GetMasterServerPort(), 23466);
    EXPECT_EQ(m_Master->GetUpdateInterval(), 10);
    EXPECT_FALSE(m_Master->IsDedicatedServer());
    EXPECT_FALSE(m_Master->GetQueryPeer().IsActive());
}

}   // namespace
}   // namespace Velto::Testing
