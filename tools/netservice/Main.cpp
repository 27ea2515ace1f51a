// velto-netservice [--master ADDRESS [--motd TEXT] [--redirect MASTER FACILITATOR]]
//                  [--facilitator ADDRESS] [--proxy ADDRESS [--relay-ports FIRST-LAST|none]
//                  [--password TEXT]] [--tester ADDRESS [--no-connect-back] [--nat-type N]]
//                  [--seconds S]
// Runs the local test services; ADDRESS is HOST:PORT or PORT (127.0.0.1),
// port 0 for any free port. Prints one line per role once it listens.
#include "ConnectionTesterServer.h"
#include "Facilitator.h"
#include "MasterServer.h"
#include "RelayProxy.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Written by the signal handler and read by the main loop; being atomic makes the store from the
// handler visible to the loop.
std::atomic<bool> g_Stop {false};

void OnSignal(int)
{
    g_Stop = true;
}

// Prints what was wrong with the command line, then the usage; exit status 2.
int Usage(const std::string& problem)
{
    // The specific problem comes first, then the full usage text, all on stderr.
    std::fprintf(stderr, "velto-netservice: %s\n", problem.c_str());
    std::fprintf(stderr,
        "usage: velto-netservice [--master ADDRESS [--motd TEXT] [--redirect MASTER FACILITATOR]]\n"
        "                        [--facilitator ADDRESS]\n"
        "                        [--proxy ADDRESS [--relay-ports FIRST-LAST|none] [--password TEXT]]\n"
        "                        [--tester ADDRESS [--no-connect-back] [--nat-type N]] [--seconds S]\n"
        "ADDRESS is HOST:PORT or PORT (127.0.0.1), port 0 for any free port; N is 1 to 4.\n"
        "Exit status: 0 when stopped or at the end of --seconds, 1 when a role cannot listen, 2 on a usage error.\n");
    return 2;
}

// The NAT types the tester answers with (the connection tester's codes).
constexpr unsigned long kFirstNatType = 1;
constexpr unsigned long kLastNatType = 4;

// For example, ("--seconds", "x", "a number") gives "--seconds: 'x' is not a number".
std::string BadValue(const std::string& option, const char* value, const char* expected)
{
    return option + ": '" + value + "' is not " + expected;
}

// The options that take values, for the message when a value is missing.
bool IsKnownOption(const std::string& argument)
{
    // The options here need values; each one's own branch in main also requires a value, so an
    // option given last on the line ends up here. "--redirect" is listed too, so it gets "needs a
    // value" when fewer than two values follow it.
    static const char* const kOptions[] = {"--master", "--facilitator", "--proxy", "--tester", "--relay-ports",
                                           "--password", "--nat-type", "--motd", "--redirect", "--seconds"};
    for (const char* option : kOptions) {
        if (argument == option)
            return true;
    }
    return false;
}

bool ParseAddress(const char* text, Velto::SystemAddress& outAddress)
{
    std::string host;
    uint16_t port = 0;
    uint32_t value = 0;
    // Beyond what ParseServiceAddress accepts, the host must be a dotted IPv4 address, because it
    // becomes the numeric host of a SystemAddress.
    if (!Velto::ParseServiceAddress(text, host, port) || !Velto::IsDottedIPv4(host, value))
        return false;
    outAddress = {value, port};
    return true;
}

bool ParseNumber(const std::string& text, unsigned long maximum, unsigned long& outValue)
{
    // At most five digits, with no sign and no spaces. "123456" fails on length, while "70000"
    // fits the length and is then refused by the maximum check.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Five decimal digits cannot overflow unsigned long, so strtoul needs no error check here.
    outValue = std::strtoul(text.c_str(), nullptr, 10);
    return outValue <= maximum;
}

// "FIRST-LAST" (1-65535, FIRST <= LAST) or "none".
bool ParseRelayPorts(const std::string& text, Velto::RelayProxyOptions& options)
{
    if (text == "none") {
        options.relayPorts = false;
        return true;
    }
    // The text is split at the first dash. "10-20" gives 10 and 20; "-5" leaves an empty first
    // part and is refused; in "10-20-30" the second part holds a dash and is refused.
    const size_t dash = text.find('-');
    unsigned long first = 0;
    unsigned long last = 0;
    // first must be at least 1 and no greater than last, which also keeps last at 1 or more.
    if (dash == std::string::npos || !ParseNumber(text.substr(0, dash), 0xFFFF, first) ||
        !ParseNumber(text.substr(dash + 1), 0xFFFF, last) || first == 0 || first > last)
        return false;
    options.relayPorts = true;
    options.firstRelayPort = static_cast<uint16_t>(first);
    options.lastRelayPort = static_cast<uint16_t>(last);
    return true;
}

// One running role: its name, bound host and the calls the loop makes.
struct Role {
    const char* name;
    std::string bindHost;
    std::function<bool()> start;
    std::function<uint16_t()> port;
    std::function<void()> service;
    std::function<void()> stop;
};

template<class Service>
Role MakeRole(const char* name, const std::string& bindHost, Service& service)
{
    // The lambdas capture the service by reference, so the service objects must outlive the Role.
    return {name, bindHost, [&service] { return service.Start(); }, [&service] { return service.GetPort(); },
            [&service] { service.Service(); }, [&service] { service.Stop(); }};
}

}   // namespace

int main(int argc, char** argv)
{
    // Platform services are installed before any peer is created.
    Velto::InstallLinuxPlatformServices();
    Velto::MasterServerOptions masterOptions;
    Velto::LocalServiceOptions facilitatorOptions;
    Velto::RelayProxyOptions proxyOptions;
    Velto::ConnectionTesterServerOptions testerOptions;
    bool master = false;
    bool facilitator = false;
    bool proxy = false;
    bool tester = false;
    // A negative value means no time limit: the program runs until a signal arrives.
    double seconds = -1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A value is taken only when another argument follows; otherwise the option falls through
        // to the missing-value message.
        const bool hasValue = i + 1 < argc;
        if (argument == "--master" && hasValue) {
            // ++i consumes the value, so argv[i] in the message is the rejected value. A repeated
            // role option overwrites the earlier address.
            if (!Velto::ParseServiceAddress(argv[++i], masterOptions.bindHost, masterOptions.port))
                return Usage(BadValue(argument, argv[i], "an address HOST:PORT or PORT"));
            master = true;
        } else if (argument == "--facilitator" && hasValue) {
            if (!Velto::ParseServiceAddress(argv[++i], facilitatorOptions.bindHost, facilitatorOptions.port))
                return Usage(BadValue(argument, argv[i], "an address HOST:PORT or PORT"));
            facilitator = true;
        } else if (argument == "--proxy" && hasValue) {
            if (!Velto::ParseServiceAddress(argv[++i], proxyOptions.bindHost, proxyOptions.port))
                return Usage(BadValue(argument, argv[i], "an address HOST:PORT or PORT"));
            proxy = true;
        } else if (argument == "--tester" && hasValue) {
            if (!Velto::ParseServiceAddress(argv[++i], testerOptions.bindHost, testerOptions.port))
                return Usage(BadValue(argument, argv[i], "an address HOST:PORT or PORT"));
            tester = true;
        } else if (argument == "--relay-ports" && hasValue) {
            if (!ParseRelayPorts(argv[++i], proxyOptions))
                return Usage(BadValue(argument, argv[i], "FIRST-LAST (1 to 65535) or none"));
        } else if (argument == "--password" && hasValue) {
            // The password is set only on the proxy's options. Its length is checked after it is
            // stored; an overlong one exits with a usage error.
            proxyOptions.password = argv[++i];
            if (proxyOptions.password.size() > Velto::kMaxPasswordLength)
                return Usage("--password: longer than " + std::to_string(Velto::kMaxPasswordLength) + " characters");
        } else if (argument == "--no-connect-back") {
            testerOptions.connectBack = false;
        } else if (argument == "--nat-type" && hasValue) {
            unsigned long code = 0;
            // The parse caps the code at 4 and the second test sets the floor of 1, so "0" and "5"
            // are both refused.
            if (!ParseNumber(argv[++i], kLastNatType, code) || code < kFirstNatType)
                return Usage(BadValue(argument, argv[i], "a NAT type from 1 to 4"));
            testerOptions.natType = static_cast<uint8_t>(code);
        } else if (argument == "--motd" && hasValue) {
            masterOptions.messageOfTheDay = argv[++i];
        } else if (argument == "--redirect" && i + 2 < argc) {
            // Both values are read without advancing i; i moves past them only once both parse.
            if (!ParseAddress(argv[i + 1], masterOptions.redirectMaster)
                || !ParseAddress(argv[i + 2], masterOptions.redirectFacilitator))
                return Usage("--redirect: expected two dotted IPv4 addresses HOST:PORT");
            masterOptions.redirect = true;
            i += 2;
        } else if (argument == "--seconds" && hasValue) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // The whole argument must be a number. The negated test also refuses NaN, which
            // compares false with everything.
            if (end == argv[i] || *end != '\0' || !(seconds >= 0.0))
                return Usage(BadValue(argument, argv[i], "a number of seconds, 0 or more"));
        } else if (IsKnownOption(argument)) {
            return Usage(argument + ": needs a value");
        } else {
            return Usage("unknown option: " + argument);
        }
    }
    // Options that only tune a role, such as --motd without --master, parse fine but have no
    // effect without that role.
    if (!master && !facilitator && !proxy && !tester)
        return Usage("no role given (--master, --facilitator, --proxy or --tester)");

    // Declared before roles, so these objects are destroyed after the lambdas that refer to them.
    std::unique_ptr<Velto::MasterServer> masterServer;
    std::unique_ptr<Velto::Facilitator> facilitatorServer;
    std::unique_ptr<Velto::RelayProxy> proxyServer;
    std::unique_ptr<Velto::ConnectionTesterServer> testerServer;
    std::vector<Role> roles;
    // Roles start in a fixed order (master, facilitator, proxy, tester), whatever the order on the
    // command line.
    if (master) {
        masterServer = std::make_unique<Velto::MasterServer>(masterOptions);
        roles.push_back(MakeRole("master", masterOptions.bindHost, *masterServer));
    }
    if (facilitator) {
        facilitatorServer = std::make_unique<Velto::Facilitator>(facilitatorOptions);
        roles.push_back(MakeRole("facilitator", facilitatorOptions.bindHost, *facilitatorServer));
    }
    if (proxy) {
        proxyServer = std::make_unique<Velto::RelayProxy>(proxyOptions);
        roles.push_back(MakeRole("proxy", proxyOptions.bindHost, *proxyServer));
    }
    if (tester) {
        testerServer = std::make_unique<Velto::ConnectionTesterServer>(testerOptions);
        roles.push_back(MakeRole("tester", testerOptions.bindHost, *testerServer));
    }
    for (const Role& role : roles) {
        // The first role that cannot bind ends the program with status 1. Roles already started
        // are not stopped by this loop; their objects are destroyed on return.
        if (!role.start()) {
            std::fprintf(stderr, "velto-netservice: %s cannot listen on %s\n", role.name, role.bindHost.c_str());
            return 1;
        }
        // The port is read after Start, so a requested port 0 prints the port actually bound.
        std::printf("velto-netservice: %s listening on %s:%u\n", role.name, role.bindHost.c_str(), role.port());
    }
    // Flushed so that a process reading stdout sees every listening line before serving begins.
    std::fflush(stdout);

    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);
    // Seconds are truncated to milliseconds, so 0.0015 gives 1. With 0, end is the current time,
    // so the loop below never services a role.
    const uint64_t end = Velto::NetworkPeer::GetTime() + (seconds >= 0.0 ? static_cast<uint64_t>(seconds * 1000.0) : 0);
    // Each pass drains every role's pending packets in turn, then sleeps 5 ms.
    while (!g_Stop && (seconds < 0.0 || Velto::NetworkPeer::GetTime() < end)) {
        for (const Role& role : roles)
            role.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Roles are stopped in the order they started.
    for (const Role& role : roles)
        role.stop();
    return 0;
}
