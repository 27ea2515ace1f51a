// A reconnecting flood against a server manager in this process, in real
// time: a flooder on 127.0.0.1 joins, initialises as a player and sends
// messages the server refuses, and once disconnected joins again from a new
// port, over and over; a well-behaved player on 127.0.0.2 meanwhile follows a
// drone the server moves every frame. The server runs 30 frames a second.
// Prints the joins the server accepted and refused, the bytes the server
// logged, and how closely the well-behaved player kept up: the state
// messages it got, the longest gap between two, and whether it was still
// connected at the end.
//
//   velto_reconnect_flood [--seconds N]   (default 60)
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector3.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Velto;

constexpr const char* kServerHost = "127.0.0.1";
constexpr const char* kFlooderHost = "127.0.0.1";
constexpr const char* kPlayerHost = "127.0.0.2";
constexpr int kBadMessagesPerJoin = 150;
constexpr auto kFrame = std::chrono::microseconds(33333);

std::atomic<uint64_t> g_LogBytes {0};
std::atomic<uint64_t> g_LogLines {0};

void CountLog(const std::string& message, const std::string&, LogType)
{
    g_LogBytes += message.size() + 1;
    ++g_LogLines;
}

std::vector<uint8_t> ClientInitialization()
{
    BitStream stream;
    stream.WriteUInt8(kIDClientInitialization);
    stream.WriteInt32(NetworkManager::kProtocolVersion);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool SendReliable(NetworkPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0, target,
                     false);
}

// The first connection event of the peer (14 accepted, or a refusal); 0
// when none came in time.
uint8_t WaitForOutcome(NetworkPeer& peer, uint32_t deadlineMs)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (NetworkPeer::GetTime() < end) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive())
            return packet->data.empty() ? 0 : packet->data[0];
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 0;
}

struct FloodCounts {
    std::atomic<uint64_t> attempts {0};
    std::atomic<uint64_t> accepted {0};
    std::atomic<uint64_t> refused {0};
    std::atomic<uint64_t> madePlayer {0};   // got its server initialisation
};

// Joins, initialises, floods and joins again until stop.
void Flood(uint16_t port, const std::atomic<bool>& stop, FloodCounts& counts)
{
    const SystemAddress server {0x7F000001u, port};
    const std::vector<uint8_t> hello = ClientInitialization();
    const std::vector<uint8_t> bad {200};
    while (!stop) {
        NetworkPeer flooder;
        if (!flooder.Startup(1, 0, kFlooderHost) || !flooder.Connect(kServerHost, port, ""))
            continue;
        ++counts.attempts;
        if (WaitForOutcome(flooder, 2000) != kIDConnectionRequestAccepted) {
            ++counts.refused;
            continue;
        }
        ++counts.accepted;
        SendReliable(flooder, hello, server);
        for (int i = 0; i < kBadMessagesPerJoin; ++i)
            SendReliable(flooder, bad, server);
        const uint64_t end = NetworkPeer::GetTime() + 2000;
        bool player = false;
        while (!stop && flooder.IsConnected(server) && NetworkPeer::GetTime() < end) {
            while (std::unique_ptr<NetworkPacket> packet = flooder.Receive())
                player = player || (!packet->data.empty() && packet->data[0] == kIDServerInitialization);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        counts.madePlayer += player ? 1 : 0;
        flooder.Shutdown(0);
    }
}

struct PlayerCounts {
    std::atomic<uint64_t> stateMessages {0};
    std::atomic<uint64_t> longestGapMs {0};
    std::atomic<bool> initialised {false};
    std::atomic<bool> connected {false};
};

// The well-behaved player: joins once and reads the drone's state.
void Play(uint16_t port, const std::atomic<bool>& stop, PlayerCounts& counts)
{
    const SystemAddress server {0x7F000001u, port};
    NetworkPeer player;
    if (!player.Startup(1, 0, kPlayerHost) || !player.Connect(kServerHost, port, "") ||
        WaitForOutcome(player, 5000) != kIDConnectionRequestAccepted) {
        std::fprintf(stderr, "reconnect flood: the well-behaved player could not join\n");
        return;
    }
    SendReliable(player, ClientInitialization(), server);
    uint64_t last = 0;
    while (!stop) {
        while (std::unique_ptr<NetworkPacket> packet = player.Receive()) {
            const uint8_t identifier = packet->data.size() > kTimestampedIDOffset && packet->data[0] == kIDTimestamp
                ? packet->data[kTimestampedIDOffset]
                : packet->data[0];
            if (identifier == kIDServerInitialization)
                counts.initialised = true;
            if (identifier != kIDStateUpdate && identifier != kIDStateInitial)
                continue;
            const uint64_t now = NetworkPeer::GetTime();
            if (last != 0)
                counts.longestGapMs = std::max<uint64_t>(counts.longestGapMs, now - last);
            last = now;
            ++counts.stateMessages;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    counts.connected = player.IsConnected(server);
    player.Shutdown(100);
}

double LoadAverage()
{
    double load[1] = {0.0};
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (file != nullptr) {
        if (std::fscanf(file, "%lf", &load[0]) != 1)
            load[0] = -1.0;
        std::fclose(file);
    }
    return load[0];
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "usage: velto_reconnect_flood [--seconds N]\n");
        return 2;
    }
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "reconnect flood: --seconds takes a positive number\n");
        return 2;
    }

    Testing::ObjectModelReady ready;
    Testing::ScopedObject<NetworkManager> manager = Testing::ScopedObject<NetworkManager>::Create();
    SetManagerByIndex(kNetworkManagerSlot, manager.Get());
    GameObject& drone = CreateGameObjectWithComponents("Drone", {"Transform", "NetworkView"});
    NetworkView* view = drone.QueryComponent<NetworkView>();
    view->SetObserved(drone.GetTransformPtr());
    view->SetViewID(NetworkViewID {0, 1, NetworkViewID::kTypeScene});
    if (!manager->InitializeServer(0, 32, kServerHost)) {
        std::fprintf(stderr, "reconnect flood: the server did not start\n");
        return 1;
    }
    const uint16_t port = manager->GetPort();
    SetLogMessageCallback(&CountLog, true);

    std::atomic<bool> stop {false};
    FloodCounts flood;
    PlayerCounts play;
    std::thread player([&] { Play(port, stop, play); });
    std::thread flooder([&] { Flood(port, stop, flood); });
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    int frame = 0;
    for (auto next = start; std::chrono::steady_clock::now() < end; next += kFrame) {
        ++frame;
        drone.GetTransformPtr()->SetLocalPosition(Vector3f(static_cast<float>(frame % 100), 0.0f, 0.0f));
        manager->NetworkUpdate();
        std::this_thread::sleep_until(next + kFrame);
    }
    const int32_t players = manager->GetPlayerCount();
    stop = true;
    flooder.join();
    player.join();
    SetLogMessageCallback(nullptr, true);

    std::printf("reconnect flood for %.0f s (%d server frames):\n", seconds, frame);
    std::printf("  joins tried %llu, accepted %llu, refused %llu; flooder made a player %llu times\n",
                static_cast<unsigned long long>(flood.attempts.load()),
                static_cast<unsigned long long>(flood.accepted.load()),
                static_cast<unsigned long long>(flood.refused.load()),
                static_cast<unsigned long long>(flood.madePlayer.load()));
    std::printf("  server log: %llu lines, %llu bytes (%.0f bytes a minute)\n",
                static_cast<unsigned long long>(g_LogLines.load()), static_cast<unsigned long long>(g_LogBytes.load()),
                static_cast<double>(g_LogBytes.load()) * 60.0 / seconds);
    std::printf("  well-behaved player: initialised %s, %llu state messages, longest gap %llu ms, connected at "
                "the end %s; players at the end %d\n",
                play.initialised ? "yes" : "no", static_cast<unsigned long long>(play.stateMessages.load()),
                static_cast<unsigned long long>(play.longestGapMs.load()), play.connected ? "yes" : "no", players);
    std::printf("  load average (1 min) at the end: %.2f\n", LoadAverage());
    manager->Disconnect(0, true);
    DestroyGameObjectHierarchy(drone);
    SetManagerByIndex(kNetworkManagerSlot, nullptr);
    return 0;
}
