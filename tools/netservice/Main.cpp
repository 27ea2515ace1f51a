// velto-netservice --master ADDRESS [--motd TEXT] [--redirect MASTER FACILITATOR]
//                  [--seconds S]
// Runs the local test services; ADDRESS is HOST:PORT or PORT (127.0.0.1),
// port 0 for any free port. Prints one line per role once it listens.
#include "MasterServer.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkUtility.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_Stop {false};

void OnSignal(int)
{
    g_Stop = true;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: velto-netservice --master ADDRESS [--motd TEXT] [--redirect MASTER FACILITATOR] "
        "[--seconds S]\n");
    return 2;
}

bool ParseAddress(const char* text, Velto::SystemAddress& outAddress)
{
    std::string host;
    uint16_t port = 0;
    uint32_t value = 0;
    if (!Velto::ParseServiceAddress(text, host, port) || !Velto::IsDottedIPv4(host, value))
        return false;
    outAddress = {value, port};
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    Velto::InstallLinuxPlatformServices();
    Velto::MasterServerOptions options;
    bool master = false;
    double seconds = -1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--master" && hasValue) {
            if (!Velto::ParseServiceAddress(argv[++i], options.bindHost, options.port))
                return Usage();
            master = true;
        } else if (argument == "--motd" && hasValue) {
            options.messageOfTheDay = argv[++i];
        } else if (argument == "--redirect" && i + 2 < argc) {
            if (!ParseAddress(argv[i + 1], options.redirectMaster)
                || !ParseAddress(argv[i + 2], options.redirectFacilitator))
                return Usage();
            options.redirect = true;
            i += 2;
        } else if (argument == "--seconds" && hasValue) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(seconds >= 0.0))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (!master)
        return Usage();

    Velto::MasterServer server(options);
    if (!server.Start()) {
        std::fprintf(stderr, "velto-netservice: cannot listen on %s:%u\n", options.bindHost.c_str(), options.port);
        return 1;
    }
    std::printf("velto-netservice: master listening on %s:%u\n", options.bindHost.c_str(), server.GetPort());
    std::fflush(stdout);

    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);
    const uint64_t end = Velto::NetworkPeer::GetTime() + (seconds >= 0.0 ? static_cast<uint64_t>(seconds * 1000.0) : 0);
    while (!g_Stop && (seconds < 0.0 || Velto::NetworkPeer::GetTime() < end)) {
        server.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.Stop();
    return 0;
}
