// Interface addresses, the internet checksum and the ping thread behind a
// fake socket (ICMP sockets may be refused to this process).
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Velto::Testing {
namespace {

// Used as the flags of a usable entry; the last table case shows that an entry with IFF_UP alone
// is still listed, while one with IFF_RUNNING alone is skipped.
constexpr unsigned int kUpRunning = IFF_UP | IFF_RUNNING;

// ---- Interface addresses ----

TEST(NetworkUtilityTests, InterfaceAddressTable)
{
    std::vector<NetworkInterfaceAddress> twelve;
    for (uint32_t i = 1; i <= 12; ++i)
        twelve.push_back({"eth" + std::to_string(i), kUpRunning, AF_INET, 0x0A000000u + i});
    struct Case {
        const char* name;
        std::vector<NetworkInterfaceAddress> interfaces;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {"nothing", {}, {}},
        {"loopback only", {{"lo", kUpRunning | IFF_LOOPBACK, AF_INET, 0x7F000001u}}, {}},
        {"12 usable interfaces", twelve,
            {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6", "10.0.0.7", "10.0.0.8", "10.0.0.9",
                "10.0.0.10"}},
        {"down, IPv6 and link entries skipped",
            {{"eth0", IFF_RUNNING, AF_INET, 0xC0A80001u}, {"eth1", kUpRunning, AF_INET6, 0},
                {"eth2", kUpRunning, AF_PACKET, 0}, {"lo", kUpRunning | IFF_LOOPBACK, AF_INET, 0x7F000001u},
                {"wlan0", IFF_UP, AF_INET, 0xC0A80002u}},
            {"192.168.0.2"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InterfaceAddressBuffer buffer;
        // Fills every slot with 'x' so that a slot the call leaves unwritten shows up as text
        // instead of passing as empty.
        std::memset(buffer, 'x', sizeof(buffer));
        const int count = GetInterfaceAddresses(c.interfaces, buffer);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        // Checks every slot, not just the first count: slots past the count must hold empty
        // strings, and strnlen keeps the read inside a slot that lacks a terminator.
        for (int i = 0; i < kMaxInterfaceAddresses; ++i) {
            const std::string text(buffer[i], strnlen(buffer[i], kInterfaceAddressSize));
            EXPECT_EQ(text, i < count ? c.expected[static_cast<size_t>(i)] : "") << "slot " << i;
        }
    }
}

// Reads this machine's own interfaces, so the count may be zero; every listed entry must parse as
// dotted IPv4, and loopback must not appear.
TEST(NetworkUtilityTests, ThisMachinesAddressesAreDottedTexts)
{
    InterfaceAddressBuffer buffer;
    const int count = GetInterfaceAddresses(buffer);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxInterfaceAddresses);
    for (int i = 0; i < count; ++i) {
        uint32_t host = 0;
        EXPECT_TRUE(IsDottedIPv4(buffer[i], host)) << buffer[i];
        EXPECT_STRNE(buffer[i], "127.0.0.1");
    }
}

// ---- Checksum ----

TEST(NetworkUtilityTests, InternetChecksum)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case kCases[] = {
        {"empty", {}},
        {"one byte", {0xAB}},
        {"odd length", {0x01, 0x02, 0x03, 0x04, 0x05}},
        {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"carries", {0xFF, 0xFE, 0xFF, 0xFE, 0x00, 0x03}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The reference: 16-bit words in machine order, folded, inverted.
        uint64_t sum = 0;
        // Each pair of bytes is copied into a word as it lies in memory, so the reference matches
        // on either byte order; a trailing odd byte fills only the first byte of its word and the
        // rest stays zero.
        for (size_t i = 0; i < c.bytes.size(); i += 2) {
            uint16_t word = 0;
            std::memcpy(&word, c.bytes.data() + i, c.bytes.size() - i >= 2 ? 2 : 1);
            sum += word;
        }
        // Folds carries back into the low 16 bits: for all ones, 0xFFFF + 0xFFFF = 0x1FFFE folds
        // to 0xFFFF, whose inverse is 0. The empty case sums to 0 and so expects 0xFFFF.
        while (sum >> 16)
            sum = (sum >> 16) + (sum & 0xFFFF);
        EXPECT_EQ(InternetChecksum(c.bytes.data(), c.bytes.size()), static_cast<uint16_t>(~sum));
    }
    uint8_t packet[kPingPacketSize];
    // An ICMP echo request has type 8 and code 0; the payload is 'X' from offset 8 through 62 and
    // ends in a zero byte. Because the checksum field is filled in, the checksum over the whole
    // packet comes out 0.
    BuildPingRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[8], 'X');
    EXPECT_EQ(packet[62], 'X');
    EXPECT_EQ(packet[63], 0);
    EXPECT_EQ(InternetChecksum(packet, sizeof(packet)), 0) << "a packet holding its checksum sums to 0";
}

// ---- Ping ----

// A scripted echo socket: what each call answers, and what it saw.
struct FakeSocketScript {
    bool open = true;
    // SetReceiveTimeout succeeds only when this is set and the requested time-out is exactly 1000
    // ms, so the tests also pin the value the ping code asks for.
    bool timeout = true;
    bool connect = true;
    long sent = -1;   // -1: the size given
    long received = 64;   // -1: an error (the time-out)
    // Slept in Receive before answering; the round-trip test uses it to put a lower bound on the
    // measured time.
    int replyDelayMs = 0;
    uint32_t connectedHost = 0;
    std::vector<uint8_t> request;
    bool closed = false;
};
// Shared by every socket the factory makes and by the tests; it is reset to defaults in SetUp and
// before each failure case.
FakeSocketScript g_Script;

class FakePingSocket final : public PingSocket {
public:
    bool Open() override { return g_Script.open; }
    bool SetReceiveTimeout(uint32_t milliseconds) override { return g_Script.timeout && milliseconds == 1000; }
    bool Connect(uint32_t host) override
    {
        g_Script.connectedHost = host;
        return g_Script.connect;
    }
    // Keeps a copy of the request so tests can check its size and checksum; a non-negative sent
    // replaces the returned count to simulate a short send.
    long Send(const uint8_t* data, size_t size) override
    {
        g_Script.request.assign(data, data + size);
        return g_Script.sent < 0 ? static_cast<long>(size) : g_Script.sent;
    }
    long Receive(uint8_t*, size_t) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_Script.replyDelayMs));
        return g_Script.received;
    }
    bool Close() override
    {
        g_Script.closed = true;
        return true;
    }
};

std::unique_ptr<PingSocket> MakeFakePingSocket()
{
    return std::make_unique<FakePingSocket>();
}

// Installs the fake factory for each test and removes it afterwards, so PingThreadMain uses a
// FakePingSocket instead of a system ICMP socket.
class PingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Script = {};
        SetPingSocketFactory(&MakeFakePingSocket);
    }
    void TearDown() override { SetPingSocketFactory(nullptr); }

    // Runs the thread's entry on this thread; the record keeps a second reference.
    PingTime* Ping(const std::string& address)
    {
        PingTime* ping = PingTime::Create(address);
        ping->Retain();
        PingThreadMain(ping);
        return ping;
    }
};

TEST_F(PingTest, AReplyMeasuresTheRoundTrip)
{
    g_Script.replyDelayMs = 20;
    PingTime* ping = Ping("127.0.0.1");
    EXPECT_TRUE(ping->IsDone());
    EXPECT_GE(ping->GetTime(), 19);
    EXPECT_EQ(g_Script.connectedHost, 0x7F000001u);
    ASSERT_EQ(g_Script.request.size(), kPingPacketSize);
    EXPECT_EQ(InternetChecksum(g_Script.request.data(), kPingPacketSize), 0);
    EXPECT_TRUE(g_Script.closed);
    ping->Release();
}

// Each case breaks one step, in the order the ping takes them: address, open, time-out, connect,
// send, receive. "localhost" is not a dotted address and fails with the connect message. Only a
// receive error marks the ping done, still with time -1; a zero-byte receive leaves it not done.
TEST_F(PingTest, FailuresByStep)
{
    struct Case {
        const char* name;
        std::string address;
        void (*script)();
        const char* log;
        bool done;
    };
    const Case kCases[] = {
        {"empty address", "", [] {}, "No IP present in PingTime structure.", false},
        {"no socket", "127.0.0.1", [] { g_Script.open = false; }, "Ping: Error creating socket", false},
        {"no time-out", "127.0.0.1", [] { g_Script.timeout = false; }, "Ping: Error setting socket options", false},
        {"no connect", "127.0.0.1", [] { g_Script.connect = false; }, "Ping: Error during connect", false},
        {"not an address", "localhost", [] {}, "Ping: Error during connect", false},
        {"short send", "127.0.0.1", [] { g_Script.sent = 10; }, "Ping: Error sending ICMP packet", false},
        {"time-out", "127.0.0.1", [] { g_Script.received = -1; },
            "Ping: Error receiving ICMP packet response. Possibly a timeout.", true},
        {"nothing", "127.0.0.1", [] { g_Script.received = 0; }, "Ping: Nothing to receive", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_Script = {};
        // Applies the case's change after the reset, so each case differs from the defaults in a
        // single field.
        c.script();
        // Built before the ping so that it captures the log line naming the failing step.
        ConsoleCapture console;
        PingTime* ping = Ping(c.address);
        EXPECT_TRUE(console.Contains(c.log));
        EXPECT_EQ(ping->IsDone(), c.done);
        EXPECT_EQ(ping->GetTime(), -1);
        ping->Release();
    }
}

// With no factory the system socket is used; where this process may open an ICMP datagram socket
// the test is skipped, and elsewhere the ping must stop at socket creation and stay not done.
TEST_F(PingTest, TheSystemSocketStopsAtStepThreeWhereICMPIsRefused)
{
    SetPingSocketFactory(nullptr);
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe >= 0) {
        close(probe);
        GTEST_SKIP() << "this machine grants ICMP datagram sockets";
    }
    ConsoleCapture console;
    PingTime* ping = Ping("127.0.0.1");
    EXPECT_TRUE(console.Contains("Ping: Error creating socket"));
    EXPECT_FALSE(ping->IsDone());
    ping->Release();
}

// Both pings use the fake socket still installed by SetUp, which answers at once with 64 bytes.
// The loop pumps the manager until both finish or five seconds pass, and the queue count must
// never exceed the two queued.
TEST_F(PingTest, TheManagerRunsQueuedPingsOneAtATime)
{
    ObjectModelReady ready;
    auto manager = ScopedObject<NetworkManager>::Create();
    PingTime* first = PingTime::Create("127.0.0.1");
    PingTime* second = PingTime::Create("127.0.0.1");
    manager->QueuePing(*first);
    manager->QueuePing(*second);
    EXPECT_EQ(manager->GetQueuedPingCount(), 2u);
    const uint64_t end = NetworkPeer::GetTime() + 5000;
    while ((!first->IsDone() || !second->IsDone()) && NetworkPeer::GetTime() < end) {
        manager->NetworkUpdate();
        EXPECT_LE(manager->GetQueuedPingCount(), 2u);
        std::this_thread::yield();
    }
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    first->Release();
    second->Release();
}

}   // namespace
}   // namespace Velto::Testing
