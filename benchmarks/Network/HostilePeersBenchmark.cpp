// Hostile peers against a server manager in this process, in real time, on
// loopback; a well-behaved player (127.0.0.2) follows the server's drone
// meanwhile. One scenario a run:
//
//   velto_hostile_peers buffered-rpcs [--joins 5] [--calls 1000] [--call-bytes 200000]
//       One address (127.0.0.3) joins again and again; each time its player
//       buffers the calls (relayed to every player) and leaves. The attacker
//       runs in a child process, so that the server's memory is this
//       process's; the server's bad-message budget is lifted, since its
//       drone has no script for the calls. Then a later player (127.0.0.4)
//       joins and takes the buffer. Prints the server's resident memory
//       before, at its peak and after, the buffer, and how the players fared.
//   velto_hostile_peers unfinished-connects [--bursts 3] [--every 25] [--connects 18] [--addresses 1]
//       Bursts of transport connects from each of that many addresses
//       (127.0.0.5 up) that never finish (one datagram each), every so many
//       seconds while the scenario runs; a player (127.0.0.2) joins right
//       after a burst, then again after the next burst once it has joined,
//       bursts times. Prints how long each join took.
//   velto_hostile_peers churn [--addresses 50] [--seconds 60] [--bad-messages 0]
//       Players on that many addresses (127.0.1.1 up) join and leave as fast
//       as the server lets them; with --bad-messages, each player first sends
//       that many messages the server refuses (an unknown identifier) and
//       waits, up to 2 s, for the server to disconnect it. Prints the joins
//       and the bytes the server logged a minute.
//
// Every scenario also takes [--debug-level N] (the server's, default 1 as
// the demo bundle sets) and [--log FILE] (the server's log lines; default
// none).
#include "benchmarks/Network/HostilePeerSupport.h"
#include "tests/Runtime/Network/NetworkTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

using namespace Velto;
using namespace Velto::HostilePeers;

constexpr const char* kPlayerHost = "127.0.0.2";

struct Options {
    std::string scenario;
    std::map<std::string, double> values;
    std::string logPath;
    double Get(const std::string& name, double fallback) const
    {
        const auto found = values.find(name);
        return found != values.end() ? found->second : fallback;
    }
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.scenario = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0)
            return false;
        if (name == "--log") {
            options.logPath = argv[i + 1];
            continue;
        }
        static const char* const kNames[] = {"--joins",     "--calls",   "--call-bytes",  "--bursts",
                                             "--every",     "--connects", "--addresses",  "--seconds",
                                             "--debug-level", "--bad-messages"};
        if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
            return false;
        char* end = nullptr;
        const double value = std::strtod(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0' || value < 0.0)
            return false;
        options.values[name.substr(2)] = value;
    }
    return argc % 2 == 0;
}

// ---- Buffered RPCs ----

BitStream BufferedCall(size_t argumentBytes)
{
    BitStream payload;
    DroneServer::kDroneView.Write(payload);
    payload.WriteBitsRightAligned(2 + NetworkManager::kBufferedRPCModeBit, 3);   // every other player, buffered
    const std::vector<uint8_t> argument(argumentBytes, 0x5A);
    payload.WriteBytes(argument.data(), argument.size());
    return payload;
}

// The child process: joins from one address, buffers, leaves, again.
int BufferAndLeave(int portPipe, int joins, int calls, size_t callBytes)
{
    uint16_t port = 0;
    if (read(portPipe, &port, sizeof(port)) != sizeof(port))
        return 1;
    const BitStream payload = BufferedCall(callBytes);
    const SystemAddress server {kServerAddressHost, port};
    int joined = 0;
    uint64_t sent = 0;
    const uint64_t start = NetworkPeer::GetTime();
    for (int join = 0; join < joins; ++join) {
        NetworkPeer attacker;
        if (JoinAsPlayer(attacker, "127.0.0.3", port, 10000) < 0)
            continue;
        ++joined;
        const uint64_t stamp = NetworkPeer::GetTime();
        for (int call = 0; call < calls; ++call) {
            sent += attacker.RPC(kRPCName, &payload, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                 server, false, &stamp)
                ? 1
                : 0;
        }
        attacker.Shutdown(600000);   // once everything went out (or the server closed the connection)
    }
    std::printf("  attacker (127.0.0.3): %d joins, %llu calls of %zu bytes sent in %.1f s\n", joined,
                static_cast<unsigned long long>(sent), static_cast<size_t>(payload.GetNumberOfBytesUsed()),
                static_cast<double>(NetworkPeer::GetTime() - start) / 1000.0);
    std::fflush(stdout);
    return 0;
}

struct LateJoiner {
    std::atomic<int64_t> joinMs {-1};
    std::atomic<int64_t> bufferMs {-1};   // until the last buffered call arrived
    std::atomic<uint64_t> calls {0};
    std::atomic<bool> done {false};
};

void JoinLate(uint16_t port, size_t expectedCalls, const std::atomic<bool>& stop, LateJoiner& late)
{
    NetworkPeer peer;
    const uint64_t start = NetworkPeer::GetTime();
    late.joinMs = JoinAsPlayer(peer, "127.0.0.4", port, 10000);
    if (late.joinMs >= 0) {
        WaitFor(peer, 120000, [&](const NetworkPacket& packet) {
            late.calls += IdentifierOf(packet) == kIDRPC ? 1 : 0;
            return late.calls >= expectedCalls;
        }, &stop);
        if (late.calls >= expectedCalls)
            late.bufferMs = static_cast<int64_t>(NetworkPeer::GetTime() - start);
    }
    late.done = true;
    peer.Shutdown(100);
}

int RunBufferedRPCs(const Options& options)
{
    const int joins = static_cast<int>(options.Get("joins", 5));
    const int calls = static_cast<int>(options.Get("calls", 1000));
    const size_t callBytes = static_cast<size_t>(options.Get("call-bytes", 200000));
    int portPipe[2];
    if (pipe(portPipe) != 0)
        return 1;
    std::fflush(stdout);
    const pid_t attacker = fork();
    if (attacker == 0) {
        close(portPipe[1]);
        _exit(BufferAndLeave(portPipe[0], joins, calls, callBytes));
    }
    close(portPipe[0]);

    DroneServer server;
    server.Manager().SetDebugLevel(static_cast<int32_t>(options.Get("debug-level", 1)));
    server.Manager().RegisterRPC(kRPCName);
    // The drone has no script with the RPC: the server's own call of each
    // one is refused as a bad message of its sender, which would cut the
    // attacker off after a hundred. The bounds alone are measured.
    server.Manager().SetBadMessageLimits({10, 1 << 30, 10.0});
    CaptureLog(options.logPath);
    if (!server.Start(32))
        return 1;
    const uint16_t port = server.Port();
    std::atomic<bool> stop {false};
    PlayerCounts play;
    std::thread player([&] { Play(kPlayerHost, port, stop, play); });
    server.Run(1.0);
    const long before = StatusKilobytes("VmRSS");
    const uint64_t attackStart = NetworkPeer::GetTime();
    if (write(portPipe[1], &port, sizeof(port)) != sizeof(port))
        return 1;
    close(portPipe[1]);
    int status = 0;
    server.Run(3600.0, [&] { return waitpid(attacker, &status, WNOHANG) == attacker; });
    const double attackSeconds = static_cast<double>(NetworkPeer::GetTime() - attackStart) / 1000.0;
    const long afterAttack = StatusKilobytes("VmRSS");
    const int attackFrames = server.Frames();

    const std::vector<BufferedRPC>& buffer = server.Manager().GetBufferedRPCs();
    size_t bufferBytes = 0;
    for (const BufferedRPC& entry : buffer)
        bufferBytes += entry.data.size();
    const size_t buffered = buffer.size();
    LateJoiner late;
    std::thread joiner([&] { JoinLate(port, buffered, stop, late); });
    server.Run(120.0, [&] { return late.done.load(); });
    server.Run(2.0);
    stop = true;
    joiner.join();
    player.join();
    server.Stop();
    const LogTotals log = EndLogCapture();

    std::printf("buffered RPCs: %d joins from one address, %d calls of %zu bytes each, for %.1f s (%d server "
                "frames):\n",
                joins, calls, callBytes, attackSeconds, attackFrames);
    std::printf("  server resident memory: %.0f MB before, %.0f MB after the attack, %.0f MB at the end, peak "
                "%.0f MB (growth %.0f MB)\n",
                before / 1024.0, afterAttack / 1024.0, StatusKilobytes("VmRSS") / 1024.0,
                StatusKilobytes("VmHWM") / 1024.0, (StatusKilobytes("VmHWM") - before) / 1024.0);
    std::printf("  buffer after the attack: %zu calls, %.1f MB of payload\n", buffered,
                static_cast<double>(bufferBytes) / (1024.0 * 1024.0));
    PrintPlayer("well-behaved player", play);
    std::printf("  later player (127.0.0.4): joined in %lld ms, %llu buffered calls received, all of them in "
                "%lld ms\n",
                static_cast<long long>(late.joinMs.load()), static_cast<unsigned long long>(late.calls.load()),
                static_cast<long long>(late.bufferMs.load()));
    log.Print();
    return 0;
}

// ---- Unfinished connects ----

int RunUnfinishedConnects(const Options& options)
{
    const int bursts = static_cast<int>(options.Get("bursts", 3));
    const double every = options.Get("every", 25.0);
    const int connects = static_cast<int>(options.Get("connects", 18));
    const int addresses = static_cast<int>(options.Get("addresses", 1));
    if (addresses < 1 || addresses > 250 || !(every > 0.0))
        return 2;
    DroneServer server;
    server.Manager().SetDebugLevel(static_cast<int32_t>(options.Get("debug-level", 1)));
    CaptureLog(options.logPath);
    if (!server.Start(16))   // as the player's --server
        return 1;
    const uint16_t port = server.Port();
    std::atomic<int> burstsSent {0};
    std::atomic<uint64_t> lastBurstAt {0};
    std::atomic<bool> done {false};
    std::thread attack([&] {
        uint32_t connectID = 1;
        for (uint64_t next = NetworkPeer::GetTime(); !done; next += static_cast<uint64_t>(every * 1000.0)) {
            while (!done && NetworkPeer::GetTime() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const uint64_t start = NetworkPeer::GetTime();
            for (int address = 0; address < addresses; ++address) {
                const std::string host = "127.0.0." + std::to_string(5 + address);
                Testing::SendUnfinishedConnects(host.c_str(), port, connects, connectID);
            }
            connectID += static_cast<uint32_t>(connects);
            lastBurstAt = start;
            ++burstsSent;
        }
    });
    // Right after a burst the player joins, trying again whenever an attempt
    // fails, for up to 40 s; then it waits for the next burst, bursts times.
    std::vector<int64_t> joinMs(static_cast<size_t>(bursts), -1);
    std::thread player([&] {
        for (int burst = 0; burst < bursts; ++burst) {
            const int seen = burst == 0 ? 0 : burstsSent.load();
            while (burstsSent.load() == seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const uint64_t start = lastBurstAt;
            while (NetworkPeer::GetTime() < start + 40000) {
                NetworkPeer peer;
                const bool joined = JoinAsPlayer(peer, kPlayerHost, port, 40000) >= 0;
                const uint64_t at = NetworkPeer::GetTime();
                peer.Shutdown(100);
                if (joined) {
                    joinMs[static_cast<size_t>(burst)] = static_cast<int64_t>(at - start);
                    break;
                }
            }
        }
        done = true;
    });
    server.Run(3600.0, [&] { return done.load(); });
    player.join();
    attack.join();
    server.Stop();
    const LogTotals log = EndLogCapture();

    std::printf("unfinished connects: bursts of %d from each of %d addresses, %.1f s apart (%d server frames):\n",
                connects, addresses, every, server.Frames());
    for (int burst = 0; burst < bursts; ++burst)
        std::printf("  join %d: the player joined %lld ms after the burst before it\n", burst + 1,
                    static_cast<long long>(joinMs[static_cast<size_t>(burst)]));
    log.Print();
    return 0;
}

// ---- Churn ----

// Joins from host, becomes a player, sends the bad messages and waits to be
// disconnected for them, leaves; again until stop.
void Churn(const std::string& host, uint16_t port, int badMessages, const std::atomic<bool>& stop,
           std::atomic<uint64_t>& joins, std::atomic<uint64_t>& refused)
{
    const SystemAddress server {kServerAddressHost, port};
    const std::vector<uint8_t> bad {200};
    while (!stop) {
        NetworkPeer peer;
        const bool joined = JoinAsPlayer(peer, host.c_str(), port, 3000) >= 0;
        if (joined && badMessages > 0) {
            for (int i = 0; i < badMessages; ++i)
                SendReliable(peer, bad, server);
            WaitFor(peer, 2000, [](const NetworkPacket& packet) {
                return IdentifierOf(packet) == kIDDisconnectionNotification || IdentifierOf(packet) == kIDConnectionLost;
            }, &stop);
        }
        peer.Shutdown(100);
        if (joined) {
            ++joins;
            continue;
        }
        ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // as a client would before trying again
    }
}

int RunChurn(const Options& options)
{
    const int addresses = static_cast<int>(options.Get("addresses", 50));
    const double seconds = options.Get("seconds", 60.0);
    const int badMessages = static_cast<int>(options.Get("bad-messages", 0));
    if (addresses < 1 || addresses > 250 || !(seconds > 0.0))
        return 2;
    DroneServer server;
    server.Manager().SetDebugLevel(static_cast<int32_t>(options.Get("debug-level", 1)));
    CaptureLog(options.logPath);
    if (!server.Start(addresses + 8))
        return 1;
    const uint16_t port = server.Port();
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> joins {0};
    std::atomic<uint64_t> refused {0};
    PlayerCounts play;
    std::thread player([&] { Play(kPlayerHost, port, stop, play); });
    std::vector<std::thread> churners;
    for (int i = 0; i < addresses; ++i)
        churners.emplace_back([&, i] {
            Churn("127.0.1." + std::to_string(i + 1), port, badMessages, stop, joins, refused);
        });
    server.Run(seconds);
    stop = true;
    for (std::thread& churner : churners)
        churner.join();
    player.join();
    server.Stop();
    const LogTotals log = EndLogCapture();

    std::printf("churn: players on %d addresses joining, sending %d bad messages and leaving, for %.0f s (%d "
                "server frames):\n",
                addresses, badMessages, seconds, server.Frames());
    std::printf("  joins %llu, not let in %llu\n", static_cast<unsigned long long>(joins.load()),
                static_cast<unsigned long long>(refused.load()));
    log.Print(seconds);
    PrintPlayer("well-behaved player", play);
    std::printf("  load average (1 min) at the end: %.2f\n", LoadAverage());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: velto_hostile_peers buffered-rpcs|unfinished-connects|churn [--NAME VALUE]... "
                             "[--log FILE]\n");
        return 2;
    }
    if (options.scenario == "buffered-rpcs")
        return RunBufferedRPCs(options);
    if (options.scenario == "unfinished-connects")
        return RunUnfinishedConnects(options);
    if (options.scenario == "churn")
        return RunChurn(options);
    std::fprintf(stderr, "hostile peers: no scenario \"%s\"\n", options.scenario.c_str());
    return 2;
}
