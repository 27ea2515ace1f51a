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
#include "benchmarks/Network/HostilePeerSupport.h"

namespace {

using namespace Velto;
using namespace Velto::HostilePeers;

constexpr const char* kFlooderHost = "127.0.0.1";
constexpr const char* kPlayerHost = "127.0.0.2";
constexpr int kBadMessagesPerJoin = 150;

struct FloodCounts {
    std::atomic<uint64_t> attempts {0};
    std::atomic<uint64_t> accepted {0};
    std::atomic<uint64_t> refused {0};
    std::atomic<uint64_t> madePlayer {0};   // got its server initialisation
};

// Joins, initialises, floods and joins again until stop.
void Flood(uint16_t port, const std::atomic<bool>& stop, FloodCounts& counts)
{
    const SystemAddress server {kServerAddressHost, port};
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
                player = player || IdentifierOf(*packet) == kIDServerInitialization;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        counts.madePlayer += player ? 1 : 0;
        flooder.Shutdown(0);
    }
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

    DroneServer server;
    CaptureLog(std::string());
    if (!server.Start(32))
        return 1;
    const uint16_t port = server.Port();
    std::atomic<bool> stop {false};
    FloodCounts flood;
    PlayerCounts play;
    std::thread player([&] { Play(kPlayerHost, port, stop, play); });
    std::thread flooder([&] { Flood(port, stop, flood); });
    server.Run(seconds);
    const int32_t players = server.Manager().GetPlayerCount();
    stop = true;
    flooder.join();
    player.join();
    server.Stop();
    const LogTotals log = EndLogCapture();

    std::printf("reconnect flood for %.0f s (%d server frames):\n", seconds, server.Frames());
    std::printf("  joins tried %llu, accepted %llu, refused %llu; flooder made a player %llu times\n",
                static_cast<unsigned long long>(flood.attempts.load()),
                static_cast<unsigned long long>(flood.accepted.load()),
                static_cast<unsigned long long>(flood.refused.load()),
                static_cast<unsigned long long>(flood.madePlayer.load()));
    log.Print(seconds);
    PrintPlayer("well-behaved player", play);
    std::printf("  players at the end %d; load average (1 min) at the end: %.2f\n", players, LoadAverage());
    return 0;
}
