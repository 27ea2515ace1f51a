// Two processes on loopback: velto-player serves the demo bundle
// (--server 0, any free port) and this test plays two clients with bare
// peers. The first instantiates the demo's drone prefab with a view ID of its
// own batch and sends a buffered RPC to the clone; the second, connecting
// later, receives both from the server's buffer. The server's log shows the
// clone's scripts ran.
#include "PlayerRun.h"
#include "../../Runtime/Network/NetworkTestSupport.h"
#include "Support/TestPaths.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Velto {
namespace {

using Testing::CountOf;
using Testing::PollPeer;

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kDronePrefab = "0d7e0e5d000000000000000000000001";
// How long the server may go without writing a line before a wait gives up:
// it logs every frame, so only a server that hangs or fails stays silent that
// long. A slow one (a checked build on a busy machine) is waited for as long
// as it makes progress, up to kLongestWaitMs, well within the test's timeout.
constexpr uint64_t kDeadlineMs = 20000;
constexpr uint64_t kLongestWaitMs = 90000;

// A deadline that moves on while a program's output grows: it passes once the
// output stood still for kDeadlineMs, or kLongestWaitMs after it was set.
class ProgressDeadline {
public:
    explicit ProgressDeadline(std::string outputFile)
        : m_OutputFile(std::move(outputFile))
        , m_Start(NetworkPeer::GetTime())
        , m_LastGrowth(m_Start)
    {
    }
    bool Passed()
    {
        const uint64_t now = NetworkPeer::GetTime();
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(m_OutputFile, error);
        if (!error && size != m_Size) {
            m_Size = size;
            m_LastGrowth = now;
        }
        return now - m_LastGrowth >= kDeadlineMs || now - m_Start >= kLongestWaitMs;
    }

private:
    std::string m_OutputFile;
    uintmax_t m_Size = 0;
    uint64_t m_Start;
    uint64_t m_LastGrowth;
};

// The exit status of the player once it ended; -1 when it did not end before
// its output stood still too long (see ProgressDeadline).
int WaitForExit(PlayerProcess& player)
{
    ProgressDeadline deadline(player.OutputFile());
    int status = 0;
    while (!deadline.Passed()) {
        if (player.HasEnded(status))
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// A client made of a bare peer that records the RPCs the server sends it.
struct ScriptedClient {
    std::unique_ptr<NetworkPeer> peer = std::make_unique<NetworkPeer>();
    std::vector<std::string> rpcs;
    SystemAddress server;
    int32_t playerID = -1;
    int32_t batch = -1;
    int32_t batchSize = 0;
    int stateMessages = 0;   // state updates and initial states received
    std::string serverOutput;

    static void Record(const RPCParameters& parameters, void* client)
    {
        static_cast<ScriptedClient*>(client)->rpcs.push_back(parameters.name);
    }
    void Poll()
    {
        PollPeer(*peer, [&](uint8_t identifier, const NetworkPacket& packet) {
            if (identifier == kIDConnectionRequestAccepted)
                SendInitialization();
            if (identifier == kIDServerInitialization)
                ReadInitialization(packet);
            if (identifier == kIDStateUpdate || identifier == kIDStateInitial)
                ++stateMessages;
        });
    }
    void SendInitialization()
    {
        BitStream stream;
        stream.WriteUInt8(kIDClientInitialization);
        stream.WriteInt32(NetworkManager::kProtocolVersion);
        peer->Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, 0, server, false);
    }
    void ReadInitialization(const NetworkPacket& packet)
    {
        BitStream stream(packet.data.data(), packet.data.size(), false);
        int32_t protocol = 0, serverID = 0, count = 0;
        stream.IgnoreBits(8);
        stream.ReadInt32(protocol);
        stream.ReadInt32(serverID);
        stream.ReadInt32(playerID);
        stream.ReadInt32(batchSize);
        stream.ReadInt32(count);
        stream.ReadInt32(batch);
    }
    // Connects to the server, whose output shows its progress, and waits
    // for the player ID.
    bool Join(uint16_t port, const std::string& serverOutputFile)
    {
        serverOutput = serverOutputFile;
        for (const char* name : {"__RPCNetworkInstantiate", "Signal"})
            peer->RegisterRPC(name, &ScriptedClient::Record, this);
        server = {0x7F000001u, port};
        if (!peer->Startup(1, 0, kLoopback) || !peer->Connect(kLoopback, port, ""))
            return false;
        return Until([&] { return playerID > 0 && batch >= 0; });
    }
    template <class Condition> bool Until(Condition condition)
    {
        ProgressDeadline deadline(serverOutput);
        while (!deadline.Passed()) {
            Poll();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool SendRPC(const char* name, const BitStream& payload,
                 PacketReliability reliability = PacketReliability::ReliableOrdered)
    {
        const uint64_t stamp = NetworkPeer::GetTime();
        return peer->RPC(name, &payload, PacketPriority::High, reliability, 0, server, false, &stamp);
    }
    bool Send(const BitStream& message, PacketReliability reliability)
    {
        return peer->Send(message, PacketPriority::High, reliability, 0, server, false);
    }
};

// "Network: server listening on port N" in the server's output; 0 until then.
uint16_t ListeningPort(const std::string& outputFile)
{
    const std::string text = ReadText(outputFile);
    const size_t at = text.find("Network: server listening on port ");
    unsigned port = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "Network: server listening on port %u", &port) != 1)
        return 0;
    return static_cast<uint16_t>(port);
}

// Starts velto-player as a server on the demo bundle; its port, or 0 when it
// did not start listening in time.
uint16_t StartServer(std::unique_ptr<PlayerProcess>& outServer, const Testing::TemporaryDirectory& scratch)
{
    const std::string output = scratch / "server-output";
    outServer = std::make_unique<PlayerProcess>(
        std::vector<std::string> {"--server", "0", "--output", scratch.Path(), VELTO_DEMO_BUNDLE}, output);
    uint16_t port = 0;
    ProgressDeadline deadline(output);
    while ((port = ListeningPort(output)) == 0 && !deadline.Passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return port;
}

TEST(PlayerNetworkTests, ALaterClientGetsTheInstantiatedDroneAndItsBufferedRPC)
{
    Testing::TemporaryDirectory scratch;
    const std::string output = scratch / "server-output";
    std::unique_ptr<PlayerProcess> server;
    const uint16_t port = StartServer(server, scratch);
    ASSERT_NE(port, 0) << ReadText(output);

    ScriptedClient first;
    ASSERT_TRUE(first.Join(port, output)) << ReadText(output);
    const NetworkViewID drone {
        0, static_cast<uint32_t>(first.batch * first.batchSize) + 1, NetworkViewID::kTypeAllocated};
    BitStream instantiate;
    {
        StatePacker packer(instantiate, false);
        int32_t group = 0;
        packer.Serialize(group);
        GUID asset;
        ASSERT_TRUE(StringToGUID(kDronePrefab, asset));
        for (uint32_t word : asset.data) {
            int32_t value = static_cast<int32_t>(word);
            packer.Serialize(value);
        }
        uint8_t wholePrefab = 255;
        packer.Serialize(wholePrefab);
        Vector3f position(0.0f, 5.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        int32_t count = 1;
        packer.Serialize(count);
        NetworkViewID viewID = drone;
        packer.Serialize(viewID);
    }
    ASSERT_TRUE(first.SendRPC("__RPCNetworkInstantiate", instantiate));
    BitStream signal;
    drone.Write(signal);
    signal.WriteBitsRightAligned(1 + 4, 3);   // to every other player, buffered
    signal.WriteInt32(7);
    ASSERT_TRUE(first.SendRPC("Signal", signal));

    ScriptedClient later;
    ASSERT_TRUE(later.Join(port, output)) << ReadText(output);
    ASSERT_TRUE(later.Until([&] { return later.rpcs.size() >= 2; })) << ReadText(output);
    EXPECT_EQ(later.rpcs, (std::vector<std::string> {"__RPCNetworkInstantiate", "Signal"}));

    first.peer->Shutdown(100);
    later.peer->Shutdown(100);
    // The demo's Drone ends the server's run after 90 frames.
    EXPECT_EQ(WaitForExit(*server), 0) << ReadText(output);
    const std::string log = ReadText(scratch / "player.log");
    EXPECT_NE(log.find("Spawned drone instantiated by player 1 at (0.0, 5.0, 0.0)"), std::string::npos) << log;
    EXPECT_NE(log.find("Spawned drone got signal 7 from player 1"), std::string::npos) << log;
}

// One player floods the server with messages it refuses (unknown messages,
// RPCs to a view that does not exist, state for the server's own Net Drone)
// for half a second; it is disconnected once past its budget and the server's
// log stays small. The other player stays connected and keeps receiving the
// Net Drone's state.
TEST(PlayerNetworkTests, AFloodingPlayerIsDisconnectedWhileTheOtherStaysInStep)
{
    constexpr uint64_t kFloodMs = 500;
    Testing::TemporaryDirectory scratch;
    std::unique_ptr<PlayerProcess> server;
    const uint16_t port = StartServer(server, scratch);
    ASSERT_NE(port, 0) << ReadText(scratch / "server-output");
    ScriptedClient good;
    ASSERT_TRUE(good.Join(port, server->OutputFile())) << ReadText(scratch / "server-output");
    ScriptedClient flooder;
    ASSERT_TRUE(flooder.Join(port, server->OutputFile())) << ReadText(scratch / "server-output");
    ASSERT_TRUE(good.Until([&] { return good.stateMessages > 0; }));

    BitStream unknown;
    unknown.WriteUInt8(200);
    const NetworkViewID netDrone {0, 1, NetworkViewID::kTypeScene};
    BitStream rpcToNoView;
    NetworkViewID {0, 999, NetworkViewID::kTypeScene}.Write(rpcToNoView);
    rpcToNoView.WriteBitsRightAligned(0, 3);
    rpcToNoView.WriteInt32(1);
    BitStream foreignState;
    foreignState.WriteUInt8(kIDStateUpdate);
    netDrone.Write(foreignState);
    foreignState.WriteUInt32(0);
    int sent = 0;
    const uint64_t end = NetworkPeer::GetTime() + kFloodMs;
    while (NetworkPeer::GetTime() < end) {
        sent += flooder.Send(unknown, PacketReliability::UnreliableSequenced) ? 1 : 0;
        sent += flooder.SendRPC("Signal", rpcToNoView, PacketReliability::UnreliableSequenced) ? 1 : 0;
        sent += flooder.Send(foreignState, PacketReliability::UnreliableSequenced) ? 1 : 0;
        flooder.Poll();
    }
    EXPECT_GT(sent, 101);
    EXPECT_TRUE(flooder.Until([&] { return !flooder.peer->IsConnected(flooder.server); }));
    const int stateBefore = good.stateMessages;
    EXPECT_TRUE(good.Until([&] { return good.stateMessages > stateBefore; })) << "the other player stays in step";
    EXPECT_TRUE(good.peer->IsConnected(good.server));

    const std::string flooderAddress = "127.0.0.1:" + std::to_string(flooder.peer->GetOwnAddress().port);
    good.peer->Shutdown(100);
    flooder.peer->Shutdown(100);
    EXPECT_EQ(WaitForExit(*server), 0) << ReadText(server->OutputFile());
    const std::string log = ReadText(scratch / "player.log");
    EXPECT_EQ(CountOf(log, "Disconnecting " + flooderAddress + ": it sent more than 100 bad messages within 10 "
                           "seconds"),
              1)
        << log;
    // Ten reports, each a line or counted in a summary's.
    EXPECT_EQ(CountReportsInLog(log, "Unhandled message 200 from " + flooderAddress).Total() +
                  CountReportsInLog(log, "Could't invoke RPC function 'Signal' because the networkView 'SceneID: 999")
                      .Total() +
                  CountReportsInLog(log, "from player 2, who does not own it").Total() +
                  CountReportsInLog(log, "but the NetworkView doesn't exist").Total(),
              10)
        << log;
    EXPECT_LT(log.size(), 64u * 1024u) << log;
    EXPECT_LT(ReadText(scratch / "server-output").size(), 64u * 1024u);
}

} // namespace
} // namespace Velto
