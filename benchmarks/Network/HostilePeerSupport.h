#pragma once
// What the hostile-peer benchmarks share: a server manager in this process
// that moves a drone every frame, its log counted (and kept out of the
// console), raw clients that join by hand, and the well-behaved player that
// follows the drone and notes how closely it kept up.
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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Velto::HostilePeers {

constexpr const char* kServerHost = "127.0.0.1";
constexpr uint32_t kServerAddressHost = 0x7F000001u;
constexpr auto kFrame = std::chrono::microseconds(33333);   // the server runs 30 frames a second
// The drone's state goes out 15 times a second: a gap of more than this
// between two of its messages is a stall.
constexpr uint64_t kStallMs = 200;

// ---- The server's log ----

// Lines reported, and the bytes the console wrote for them (with their
// source lines), as the player's log file would hold them.
inline std::atomic<uint64_t> g_LogLines {0};
inline std::FILE* g_LogFile = nullptr;

inline void CountLog(const std::string&, const std::string&, LogType)
{
    ++g_LogLines;
}

// Counts every line from now on and writes the console to path (empty: a
// temporary file).
inline void CaptureLog(const std::string& path)
{
    g_LogFile = path.empty() ? std::tmpfile() : std::fopen(path.c_str(), "w");
    SetConsoleStreamOverride(g_LogFile);
    SetLogMessageCallback(&CountLog, true);
}

// The server's log lines and the bytes the console wrote for them, and with
// seconds (> 0) the bytes a minute.
struct LogTotals {
    uint64_t lines = 0;
    uint64_t bytes = 0;
    void Print(double seconds = 0.0) const
    {
        std::printf("  server log: %llu lines, %llu bytes", static_cast<unsigned long long>(lines),
                    static_cast<unsigned long long>(bytes));
        if (seconds > 0.0)
            std::printf(" (%.0f bytes a minute)", static_cast<double>(bytes) * 60.0 / seconds);
        std::printf("\n");
    }
};

// Stops counting and writing; what was logged since CaptureLog.
inline LogTotals EndLogCapture()
{
    LogTotals totals;
    totals.lines = g_LogLines;
    SetLogMessageCallback(nullptr, true);
    SetConsoleStreamOverride(nullptr);
    if (g_LogFile != nullptr) {
        std::fflush(g_LogFile);
        totals.bytes = static_cast<uint64_t>(std::max(std::ftell(g_LogFile), 0L));
        std::fclose(g_LogFile);
    }
    g_LogFile = nullptr;
    return totals;
}

// ---- Raw clients ----

inline std::vector<uint8_t> ClientInitialization()
{
    BitStream stream;
    stream.WriteUInt8(kIDClientInitialization);
    stream.WriteInt32(NetworkManager::kProtocolVersion);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

inline bool SendReliable(NetworkPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& target)
{
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0, target,
                     false);
}

// The identifier of a received packet: the byte after a timestamp when it has one.
inline uint8_t IdentifierOf(const NetworkPacket& packet)
{
    if (packet.data.size() > kTimestampedIDOffset && packet.data[0] == kIDTimestamp)
        return packet.data[kTimestampedIDOffset];
    return packet.data.empty() ? 0 : packet.data[0];
}

// The first packet of the peer that onPacket takes (true), handing every
// packet to it; false when none came before the deadline or stop.
inline bool WaitFor(NetworkPeer& peer, uint32_t deadlineMs, const std::function<bool(const NetworkPacket&)>& onPacket,
                    const std::atomic<bool>* stop = nullptr)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (NetworkPeer::GetTime() < end && (stop == nullptr || !*stop)) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive()) {
            if (onPacket(*packet))
                return true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The first connection event of the peer (14 accepted, or a refusal); 0
// when none came in time.
inline uint8_t WaitForOutcome(NetworkPeer& peer, uint32_t deadlineMs)
{
    uint8_t outcome = 0;
    WaitFor(peer, deadlineMs, [&](const NetworkPacket& packet) {
        outcome = packet.data.empty() ? 0 : packet.data[0];
        return true;
    });
    return outcome;
}

// The script RPC the scenarios send; every player knows it (and ignores it).
constexpr const char* kRPCName = "Ping";

// Connects from host and asks to be a player: the milliseconds until the
// server's initialisation came, or -1 (after deadlineMs). The peer stays
// connected.
inline int64_t JoinAsPlayer(NetworkPeer& peer, const char* host, uint16_t port, uint32_t deadlineMs)
{
    const uint64_t start = NetworkPeer::GetTime();
    peer.RegisterRPC(kRPCName, [](const RPCParameters&, void*) {}, nullptr);
    if (!peer.Startup(1, 0, host) || !peer.Connect(kServerHost, port, ""))
        return -1;
    if (WaitForOutcome(peer, deadlineMs) != kIDConnectionRequestAccepted)
        return -1;
    if (!SendReliable(peer, ClientInitialization(), {kServerAddressHost, port}))
        return -1;
    const uint64_t left = start + deadlineMs > NetworkPeer::GetTime() ? start + deadlineMs - NetworkPeer::GetTime() : 0;
    const bool joined = WaitFor(peer, static_cast<uint32_t>(left), [](const NetworkPacket& packet) {
        return IdentifierOf(packet) == kIDServerInitialization;
    });
    return joined ? static_cast<int64_t>(NetworkPeer::GetTime() - start) : -1;
}

// ---- The well-behaved player ----

struct PlayerCounts {
    std::atomic<int64_t> joinMs {-1};
    std::atomic<uint64_t> stateMessages {0};
    std::atomic<uint64_t> stalls {0};   // gaps longer than kStallMs
    std::atomic<uint64_t> longestGapMs {0};
    std::atomic<uint64_t> otherBytes {0};   // everything else it was sent (relayed RPCs ...)
    std::atomic<bool> connected {false};
};

// Joins once from host and reads the drone's state until stop.
inline void Play(const char* host, uint16_t port, const std::atomic<bool>& stop, PlayerCounts& counts)
{
    const SystemAddress server {kServerAddressHost, port};
    NetworkPeer player;
    counts.joinMs = JoinAsPlayer(player, host, port, 5000);
    if (counts.joinMs < 0) {
        std::fprintf(stderr, "hostile peers: the well-behaved player could not join\n");
        return;
    }
    uint64_t last = NetworkPeer::GetTime();
    while (!stop) {
        while (std::unique_ptr<NetworkPacket> packet = player.Receive()) {
            const uint8_t identifier = IdentifierOf(*packet);
            if (identifier != kIDStateUpdate && identifier != kIDStateInitial) {
                counts.otherBytes += packet->data.size();
                continue;
            }
            const uint64_t now = NetworkPeer::GetTime();
            counts.longestGapMs = std::max<uint64_t>(counts.longestGapMs, now - last);
            counts.stalls += now - last > kStallMs ? 1 : 0;
            last = now;
            ++counts.stateMessages;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    counts.connected = player.IsConnected(server);
    player.Shutdown(100);
}

inline void PrintPlayer(const char* name, const PlayerCounts& counts)
{
    std::printf("  %s: joined in %lld ms, %llu state messages, %llu stalls over %llu ms, longest gap %llu ms, "
                "%llu other bytes, connected at the end %s\n",
                name, static_cast<long long>(counts.joinMs.load()),
                static_cast<unsigned long long>(counts.stateMessages.load()),
                static_cast<unsigned long long>(counts.stalls.load()), static_cast<unsigned long long>(kStallMs),
                static_cast<unsigned long long>(counts.longestGapMs.load()),
                static_cast<unsigned long long>(counts.otherBytes.load()), counts.connected ? "yes" : "no");
}

// ---- The server ----

// A server manager in its slot with a drone (scene view 1) that moves every
// frame, 30 frames a second.
class DroneServer {
public:
    static constexpr NetworkViewID kDroneView {0, 1, NetworkViewID::kTypeScene};

    DroneServer()
    {
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        m_Drone = &CreateGameObjectWithComponents("Drone", {"Transform", "NetworkView"});
        NetworkView* view = m_Drone->QueryComponent<NetworkView>();
        view->SetObserved(m_Drone->GetTransformPtr());
        view->SetViewID(kDroneView);
    }
    ~DroneServer()
    {
        m_Manager->Disconnect(0, true);
        DestroyGameObjectHierarchy(*m_Drone);
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
    }

    bool Start(int32_t maxConnections)
    {
        if (m_Manager->InitializeServer(0, maxConnections, kServerHost))
            return true;
        std::fprintf(stderr, "hostile peers: the server did not start\n");
        return false;
    }
    NetworkManager& Manager() { return *m_Manager; }
    // Ends the session (its last log lines with it).
    void Stop() { m_Manager->Disconnect(0, true); }
    uint16_t Port() const { return m_Manager->GetPort(); }
    int Frames() const { return m_Frame; }

    // Runs frames until done() holds (asked once a frame) or seconds passed.
    void Run(double seconds, const std::function<bool()>& done = {})
    {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        for (auto next = start; std::chrono::steady_clock::now() < end; next += kFrame) {
            ++m_Frame;
            m_Drone->GetTransformPtr()->SetLocalPosition(Vector3f(static_cast<float>(m_Frame % 100), 0.0f, 0.0f));
            m_Manager->NetworkUpdate();
            if (done && done())
                return;
            std::this_thread::sleep_until(next + kFrame);
        }
    }

private:
    Testing::ObjectModelReady m_Ready;
    Testing::ScopedObject<NetworkManager> m_Manager = Testing::ScopedObject<NetworkManager>::Create();
    GameObject* m_Drone = nullptr;
    int m_Frame = 0;
};

// ---- The machine ----

inline double LoadAverage()
{
    double load = -1.0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    return load;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unread.
inline long StatusKilobytes(const char* field)
{
    long value = -1;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t length = std::strlen(field);
        while (std::fgets(line, sizeof(line), file) != nullptr) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                value = std::atol(line + length + 1);
                break;
            }
        }
        std::fclose(file);
    }
    return value;
}

} // namespace Velto::HostilePeers
