/*
 * Runs NetworkPeer end to end on loopback. Peers connect, refuse, close and time out; they carry
 * each reliability and priority, make remote procedure calls and answer unconnected pings. The
 * wire frame encoders and decoders are also checked at every length. The helpers poll Receive
 * until a packet or a deadline arrives, so a test waits only as long as each event takes.
 * ConnectedPair starts a server and client and consumes the accept events on both sides before a
 * test body runs. Relay forwards UDP between a client and a server on its own thread and can hold
 * or drop datagrams, which controls acknowledgement and loss; the join-limiter tests count lines
 * in the captured console text.
 */
#include "Runtime/Network/NetworkPeer.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Two peers in one process on 127.0.0.1 with ephemeral ports. Every wait is
// for an event, up to a deadline.
namespace Velto {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// The same loopback address as a host-order 32-bit value; ResolvesAddressesInText checks that
// resolving kLoopback gives exactly this.
constexpr uint32_t kLoopbackHost = 0x7F000001u;
// The deadline for a single expected event. Checks that expect no event pass a much shorter
// deadline instead.
constexpr uint32_t kEventDeadlineMs = 5000;

// The next packet, polling until the deadline; null when none came.
std::unique_ptr<NetworkPacket> WaitForPacket(NetworkPeer& peer, uint32_t deadlineMs = kEventDeadlineMs)
{
    // The deadline is added to GetTime, so both count in the same unit, milliseconds here.
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (true) {
        // Receive is tried before the clock is read, so a packet already queued is returned even
        // when the deadline is zero.
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive())
            return packet;
        if (NetworkPeer::GetTime() >= end)
            return nullptr;
        // Yielding instead of sleeping a fixed time lets the loop notice a packet as soon as
        // Receive can return it.
        std::this_thread::yield();
    }
}

// The identifier of the next packet, or -1 when none came.
int WaitForID(NetworkPeer& peer, uint32_t deadlineMs = kEventDeadlineMs)
{
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(peer, deadlineMs);
    // Byte 0 is the message identifier. A timeout and an empty packet both give -1, which no byte
    // value (0..255) can equal, so a comparison with any kID constant fails rather than passing by
    // accident.
    return packet != nullptr && !packet->data.empty() ? packet->data[0] : -1;
}

// Peers bind to loopback, so their own port with the fixed loopback host is the address other
// peers use for them and the sender field the tests expect.
SystemAddress LoopbackAddress(const NetworkPeer& peer)
{
    return {kLoopbackHost, peer.GetOwnAddress().port};
}

// Port 0 asks for an ephemeral port. EXPECT_TRUE rather than ASSERT_TRUE reports a failed start
// but still returns the peer. ConnectionResults relies on a peer started with guid 0 having a GUID
// other than its fixed kGuid.
std::unique_ptr<NetworkPeer> StartPeer(uint16_t maxConnections, uint64_t guid = 0)
{
    auto peer = std::make_unique<NetworkPeer>(guid);
    EXPECT_TRUE(peer->Startup(maxConnections, 0, kLoopback));
    return peer;
}

// A server and a connected client; both have seen the accept.
struct ConnectedPair {
    // Members initialise in declaration order, so the server exists and has a port before the
    // constructor body connects the client to it.
    std::unique_ptr<NetworkPeer> server = StartPeer(4);
    std::unique_ptr<NetworkPeer> client = StartPeer(1);

    // The timeout goes to both sides. GracefulCloseAndLostPeer passes 500 ms so that a connection
    // dropped without notice is reported as lost well inside the event deadline.
    explicit ConnectedPair(uint32_t timeoutMs = NetworkPeer::kDefaultTimeoutMs)
    {
        server->SetTimeout(timeoutMs);
        client->SetTimeout(timeoutMs);
        EXPECT_TRUE(client->Connect(kLoopback, server->GetOwnAddress().port, ""));
        // Both accept events are consumed here, so every test body starts with empty receive
        // queues on both peers.
        EXPECT_EQ(WaitForID(*client), kIDConnectionRequestAccepted);
        EXPECT_EQ(WaitForID(*server), kIDNewIncomingConnection);
    }
    SystemAddress ServerAddress() const { return LoopbackAddress(*server); }
    SystemAddress ClientAddress() const { return LoopbackAddress(*client); }
};

// A brace list of bytes becomes a vector, so arrays of messages of different lengths can be
// written inline.
std::vector<uint8_t> Message(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

// A peer that was never started has no address and still a nonzero GUID. It refuses to connect and
// yields no packet.
TEST(NetworkPeer, CreatingOpensNothing)
{
    NetworkPeer peer;
    EXPECT_FALSE(peer.IsActive());
    EXPECT_EQ(peer.GetOwnAddress(), SystemAddress {});
    EXPECT_NE(peer.GetGuid(), 0u);
    EXPECT_FALSE(peer.Connect(kLoopback, 1, ""));
    EXPECT_EQ(peer.Receive(), nullptr);
}

TEST(NetworkPeer, StartsAgainAfterShutdown)
{
    NetworkPeer peer;
    // Two rounds show that Shutdown leaves the peer ready for another Startup. A second Startup
    // while active fails and leaves the running one alone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(peer.Startup(2, 0, kLoopback));
        EXPECT_FALSE(peer.Startup(2, 0, kLoopback));   // already active
        EXPECT_TRUE(peer.IsActive());
        EXPECT_EQ(peer.GetMaximumPeers(), 2);
        EXPECT_EQ(peer.GetOwnAddress().host, kLoopbackHost);
        // Startup was given port 0, so a nonzero port here is the ephemeral port that was actually
        // bound.
        EXPECT_NE(peer.GetOwnAddress().port, 0);
        peer.Shutdown(100);
        EXPECT_FALSE(peer.IsActive());
    }
    // A bind address that does not parse makes Startup fail.
    EXPECT_FALSE(peer.Startup(1, 0, "not an address"));
}

TEST(NetworkPeer, ResolvesAddressesInText)
{
    uint32_t host = 0;
    EXPECT_TRUE(NetworkPeer::ResolveHost("127.0.0.1", host));
    EXPECT_EQ(host, kLoopbackHost);
    EXPECT_TRUE(NetworkPeer::ResolveHost("10.1.2.3", host));
    EXPECT_EQ(host, 0x0A010203u);
    // The output is preset to 7 so the test can see that a failed resolve leaves it untouched.
    host = 7;
    EXPECT_FALSE(NetworkPeer::ResolveHost("", host));
    EXPECT_EQ(host, 7u);
}

// ---- Connection results ----

struct ConnectionCase {
    const char* name;
    uint16_t serverSlots;
    std::string serverPassword;
    std::string clientPassword;
    // This occupier is what makes the connecting client a duplicate, although it connects from a
    // different port.
    bool occupyWithSameGuid;      // another client with the connecting client's GUID connects first
    bool occupyWithOtherGuid;     // another client connects first
    // The single byte of the first packet the connecting client receives.
    int clientResult;
    int serverResult;             // -1: the server reports nothing
};

TEST(NetworkPeer, ConnectionResults)
{
    // Rows give server slots, both passwords and an occupier. "server full" fills the only slot
    // with a peer of another GUID. "same GUID twice" fills a slot with a peer already holding
    // kGuid, so the second peer with that GUID is refused.
    const ConnectionCase cases[] = {
        {"accepted", 4, "", "", false, false, kIDConnectionRequestAccepted, kIDNewIncomingConnection},
        {"accepted with a password", 4, "secret", "secret", false, false, kIDConnectionRequestAccepted,
         kIDNewIncomingConnection},
        {"wrong password", 4, "secret", "guess", false, false, kIDInvalidPassword, -1},
        {"server full", 1, "", "", false, true, kIDNoFreeIncomingConnections, -1},
        {"same GUID twice", 4, "", "", true, false, kIDAlreadyConnected, -1},
    };
    // The connecting client always has this GUID, and the occupier has it only in the same-GUID
    // row.
    constexpr uint64_t kGuid = 0x1234567890ABCDEFull;
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh server, so no connection or password carries over from an earlier
        // row.
        std::unique_ptr<NetworkPeer> server = StartPeer(c.serverSlots);
        server->SetIncomingPassword(c.serverPassword);
        const uint16_t port = server->GetOwnAddress().port;
        std::unique_ptr<NetworkPeer> first;
        if (c.occupyWithSameGuid || c.occupyWithOtherGuid) {
            first = StartPeer(1, c.occupyWithSameGuid ? kGuid : 0);
            // The occupier sends the server's own password, so it is let in before the client
            // under test tries.
            ASSERT_TRUE(first->Connect(kLoopback, port, c.serverPassword));
            ASSERT_EQ(WaitForID(*first), kIDConnectionRequestAccepted);
            ASSERT_EQ(WaitForID(*server), kIDNewIncomingConnection);
        }
        std::unique_ptr<NetworkPeer> client = StartPeer(1, kGuid);
        ASSERT_TRUE(client->Connect(kLoopback, port, c.clientPassword));
        std::unique_ptr<NetworkPacket> result = WaitForPacket(*client);
        ASSERT_NE(result, nullptr);
        // ElementsAre with one value also checks that the reply is exactly one byte long.
        EXPECT_THAT(result->data, testing::ElementsAre(c.clientResult));
        // Refusals and acceptances alike come from the server's loopback address and carry the
        // server's GUID.
        EXPECT_EQ(result->sender, (SystemAddress {kLoopbackHost, port}));
        EXPECT_EQ(result->guid, server->GetGuid());
        if (c.serverResult >= 0) {
            std::unique_ptr<NetworkPacket> incoming = WaitForPacket(*server);
            ASSERT_NE(incoming, nullptr);
            EXPECT_THAT(incoming->data, testing::ElementsAre(c.serverResult));
            EXPECT_EQ(incoming->guid, kGuid);
            // On acceptance the server also records the client under its loopback address.
            EXPECT_TRUE(server->IsConnected(LoopbackAddress(*client)));
        } else {
            EXPECT_FALSE(server->IsConnected(LoopbackAddress(*client)));
            // A refusal adds no connection: the count is 1 in the full and same-GUID rows (the
            // occupier) and 0 for the wrong password.
            EXPECT_EQ(server->GetConnectionCount(), first != nullptr ? 1 : 0);
        }
        // A refused client sees no further event for the refusal.
        if (c.clientResult != kIDConnectionRequestAccepted) {
            // The short 300 ms wait checks that the single refusal byte is all the client gets.
            EXPECT_EQ(WaitForPacket(*client, 300), nullptr);
        }
    }
}

// A connect to a port with no listener ends in ConnectionAttemptFailed, reported within nine
// seconds.
TEST(NetworkPeer, SilentPortFailsTheConnect)
{
    uint16_t silentPort = 0;
    {
        NetworkPeer closed;
        ASSERT_TRUE(closed.Startup(1, 0, kLoopback));
        silentPort = closed.GetOwnAddress().port;
        closed.Shutdown(0);
    }
    std::unique_ptr<NetworkPeer> client = StartPeer(1);
    const uint64_t start = NetworkPeer::GetTime();
    // Connect returns true because it only starts the attempt; the failure arrives later as a
    // packet.
    ASSERT_TRUE(client->Connect(kLoopback, silentPort, ""));
    EXPECT_EQ(WaitForID(*client, 9000), kIDConnectionAttemptFailed);
    // The bound is measured from before Connect, so it also covers the time Connect itself takes.
    EXPECT_LT(NetworkPeer::GetTime() - start, 9000u);
}

TEST(NetworkPeer, GracefulCloseAndLostPeer)
{
    {
        SCOPED_TRACE("server closes with notice");
        ConnectedPair pair;
        // With notice (true) the client receives DisconnectionNotification and no longer counts
        // the server as connected.
        pair.server->CloseConnection(pair.ClientAddress(), true);
        EXPECT_EQ(WaitForID(*pair.client), kIDDisconnectionNotification);
        EXPECT_FALSE(pair.client->IsConnected(pair.ServerAddress()));
    }
    {
        SCOPED_TRACE("client shuts down");
        ConnectedPair pair;
        // Shutdown from the client also notifies the server, which then holds no connection.
        pair.client->Shutdown(500);
        EXPECT_EQ(WaitForID(*pair.server), kIDDisconnectionNotification);
        EXPECT_EQ(pair.server->GetConnectionCount(), 0);
    }
    {
        SCOPED_TRACE("client drops the connection without a word");
        // A 500 ms timeout lets the server, given no notice (false), report ConnectionLost well
        // within the five-second wait.
        ConnectedPair pair(500);
        pair.client->CloseConnection(pair.ServerAddress(), false);
        EXPECT_EQ(WaitForID(*pair.server), kIDConnectionLost);
    }
}

// ---- Unfinished connects ----

// Bursts of transport connects from one address that never finish (one
// datagram each, as many as the server has transport slots): the address
// holds only a few slots with them, so a client elsewhere still joins; the
// rest are counted, not logged one by one, and the ones held are closed once
// their time is up, counted in the next line.
TEST(NetworkPeer, UnfinishedConnectsFromOneAddressLeaveRoomForOthers)
{
    // Captures the log output so that refusal and summary lines can be counted below.
    Testing::ConsoleCapture console;
    std::unique_ptr<NetworkPeer> server = StartPeer(16);   // 18 transport slots
    JoinLimiter::Limits limits;
    // One-second log interval and half a second to finish connecting. The 1500 ms sleep before the
    // second burst is longer than both.
    limits.logIntervalSeconds = 1.0;
    limits.unfinishedSeconds = 0.5;
    server->LimitJoins(limits);
    const uint16_t port = server->GetOwnAddress().port;
    // The refusal line names 4 as the number of unfinished connections this one address is left
    // holding.
    const std::string refused = "Refused a connection from 127.0.0.2: 4 of its connections have not finished "
                                "connecting";
    std::vector<std::unique_ptr<NetworkPeer>> clients;
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        // Past the time to finish connecting and the interval between lines.
        if (burst > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_EQ(Testing::SendUnfinishedConnects("127.0.0.2", port, 18, static_cast<uint32_t>(burst * 18 + 1)), 18);
        // Each joined client is kept in the vector, so its connection stays open while the next
        // burst comes.
        NetworkPeer& client = *clients.emplace_back(StartPeer(1));
        ASSERT_TRUE(client.Connect(kLoopback, port, ""));
        EXPECT_EQ(WaitForID(client), kIDConnectionRequestAccepted);
        EXPECT_EQ(WaitForID(*server), kIDNewIncomingConnection);
        // Only one refusal line per burst: 1 after the first burst and 2 after the second. Further
        // refusals in a burst are only counted.
        EXPECT_EQ(Testing::CountOf(console.Text(), refused), burst + 1) << console.Text();
    }
    // Worked count for the first burst's 18 connects: 4 are held and 14 refused. The first refusal
    // had its own line, so 13 are counted. The 4 held ones are closed after half a second, making
    // 17 in the summary written during the second burst.
    EXPECT_EQ(Testing::CountOf(console.Text(), "(17 refused since the last line: 0 joined too often, 13 past the "
                                               "unfinished connections allowed, 4 closed unfinished)"),
              1)
        << console.Text();
}

// Bursts of connects that never finish from ten addresses, every 2 seconds:
// together they would take every transport slot, but the unfinished
// connections of all addresses are bounded too, and a connect from an
// address that has none pushes out one of an address that has two more. So
// clients elsewhere join at once, however long they were to wait for the
// unfinished connections to time out.
TEST(NetworkPeer, UnfinishedConnectsFromManyAddressesLeaveRoomForOthers)
{
    constexpr int kAddresses = 10;
    // Ten addresses with eighteen connects each is 180 unfinished connects per burst, ten times
    // the server's eighteen transport slots.
    constexpr int kConnects = 18;
    Testing::ConsoleCapture console;   // keeps the refusals out of the output
    std::unique_ptr<NetworkPeer> server = StartPeer(16);   // 18 transport slots
    // Default limits: this test depends on the built-in bounds, not on tuned values.
    server->LimitJoins(JoinLimiter::Limits {});
    const uint16_t port = server->GetOwnAddress().port;
    // Each burst gives every address the start value number * 18 + 1, so no two bursts reuse a
    // range.
    const auto burst = [&](uint32_t number) {
        for (int address = 0; address < kAddresses; ++address) {
            const std::string host = "127.0.0." + std::to_string(10 + address);
            Testing::SendUnfinishedConnects(host.c_str(), port, kConnects, number * kConnects + 1);
        }
    };
    burst(0);
    // Gives the server time to take in the first burst, so the slots are already crowded when the
    // clients start joining.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the server takes them in
    std::atomic<bool> stop {false};
    // A background thread repeats the burst about every two seconds (200 waits of 10 ms). It
    // checks stop every 10 ms, so the join below returns quickly.
    std::thread attack([&] {
        for (uint32_t number = 1; !stop; ++number) {
            for (int wait = 0; wait < 200 && !stop; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            burst(number);
        }
    });
    std::vector<std::unique_ptr<NetworkPeer>> clients;
    for (int join = 0; join < 3; ++join) {
        SCOPED_TRACE(join);
        NetworkPeer& client = *clients.emplace_back(StartPeer(1));
        EXPECT_TRUE(client.Connect(kLoopback, port, ""));
        // The 15-second deadline spans several bursts, and the client must still be accepted while
        // they arrive.
        EXPECT_EQ(WaitForID(client, 15000), kIDConnectionRequestAccepted);
        EXPECT_EQ(WaitForID(*server), kIDNewIncomingConnection);
    }
    // The thread captures the local port and server by reference, so it is stopped and joined
    // before those locals go away.
    stop = true;
    attack.join();
}

// ---- Messages ----

TEST(NetworkPeer, DeliversEachReliability)
{
    ConnectedPair pair;
    // For each kind, ten two-byte messages go on channel 3, and the server must receive them in
    // send order with the client's address and GUID.
    const PacketReliability reliabilities[] = {PacketReliability::UnreliableSequenced, PacketReliability::Reliable,
                                               PacketReliability::ReliableOrdered};
    for (const PacketReliability reliability : reliabilities) {
        SCOPED_TRACE(static_cast<int>(reliability));
        for (uint8_t i = 0; i < 10; ++i) {
            const std::vector<uint8_t> message = {200, i};
            ASSERT_TRUE(pair.client->Send(message.data(), message.size(), PacketPriority::High, reliability, 3,
                                          pair.ServerAddress(), false));
        }
        for (uint8_t i = 0; i < 10; ++i) {
            std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.server);
            ASSERT_NE(packet, nullptr);
            // The delivered data is exactly the sent bytes: identifier 200 and the index.
            EXPECT_THAT(packet->data, testing::ElementsAre(200, i));
            EXPECT_EQ(packet->sender, pair.ClientAddress());
            EXPECT_EQ(packet->guid, pair.client->GetGuid());
        }
    }
}

TEST(NetworkPeer, LargeUnreliableArrivesWholeAndOversizeIsRefused)
{
    ConnectedPair pair;
    // Bytes follow i * 7, so a misplaced or missing byte changes the comparison. Byte 0 is
    // overwritten with identifier 201.
    std::vector<uint8_t> large(3000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 7);
    large[0] = 201;
    ASSERT_TRUE(pair.server->Send(large.data(), large.size(), PacketPriority::High,
                                  PacketReliability::UnreliableSequenced, 0, pair.ClientAddress(), false));
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.client);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data, large);

    // One byte past kMaxPacketSize makes Send refuse the whole message.
    const std::vector<uint8_t> oversize(NetworkPeer::kMaxPacketSize + 1, 202);
    EXPECT_FALSE(pair.server->Send(oversize.data(), oversize.size(), PacketPriority::High,
                                   PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
    const std::vector<uint8_t> small = {203, 1};
    ASSERT_TRUE(pair.server->Send(small.data(), small.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
    // A later message on channel 0 still arrives, so the refused one left no gap in that channel's
    // ordering.
    EXPECT_EQ(WaitForID(*pair.client), 203);   // the channel still flows

    struct RefusalCase {
        const char* name;
        size_t size;
        uint8_t channel;
        SystemAddress target;
    };
    // Each row is refused: a zero size, a channel equal to kOrderingChannels (valid channels run
    // below it), and port 1, where no connection exists.
    const RefusalCase refusals[] = {
        {"empty", 0, 0, pair.ClientAddress()},
        {"channel out of range", 2, NetworkPeer::kOrderingChannels, pair.ClientAddress()},
        {"no such connection", 2, 0, {kLoopbackHost, 1}},
    };
    for (const RefusalCase& c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pair.server->Send(small.data(), c.size, PacketPriority::Low, PacketReliability::Reliable,
                                       c.channel, c.target, false));
    }
}

TEST(NetworkPeer, DropsPacketsThatPassForLayerEvents)
{
    ConnectedPair pair;
    // Messages whose identifier belongs to the layer are dropped, also behind a timestamp header,
    // where the identifier sits at kTimestampedIDOffset (9 here). A timestamp with nothing after
    // it is dropped too. Only 130 behind a timestamp and a plain 127 reach the server.
    const std::vector<uint8_t> sent[] = {
        Message({kIDDisconnectionNotification}),
        Message({kIDConnectionLost, 1, 2}),
        Message({kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, kIDDisconnectionNotification}),
        Message({kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 1}),
        Message({kIDRPC, 3, 'a', 'b'}),
        Message({kIDPong, 0, 0, 0, 0, 0, 0, 0, 0}),
        Message({kIDTimestamp, 0, 0, 0, 0, 0, 0, 0, 2, 130, 9}),   // delivered: identifier 130 at offset 9
        Message({127}),
    };
    for (const std::vector<uint8_t>& message : sent) {
        ASSERT_TRUE(pair.client->Send(message.data(), message.size(), PacketPriority::High,
                                      PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), false));
    }
    std::unique_ptr<NetworkPacket> stamped = WaitForPacket(*pair.server);
    ASSERT_NE(stamped, nullptr);
    // 11 bytes: 1 timestamp identifier, 8 timestamp bytes, 130 and 9.
    ASSERT_EQ(stamped->data.size(), 11u);
    EXPECT_EQ(stamped->data[0], kIDTimestamp);
    EXPECT_EQ(stamped->data[kTimestampedIDOffset], 130);
    // 127 is next because every dropped message left nothing in the ordered channel.
    EXPECT_THAT(WaitForPacket(*pair.server)->data, testing::ElementsAre(127));
    // Dropping a message does not close the connection that sent it.
    EXPECT_TRUE(pair.server->IsConnected(pair.ClientAddress()));
}

// One line tells of the first message dropped from a connection; the
// lines of all connections together are bounded too, so that clients joining
// from many addresses, each sending one such message, cannot grow the log
// without end: past the bound they are left out, and one line counts them
// once the interval is over.
TEST(NetworkPeer, DroppedMessageLinesOfAllConnectionsAreBounded)
{
    constexpr int kClients = 5;
    Testing::ConsoleCapture console;
    std::unique_ptr<NetworkPeer> server = StartPeer(kClients);
    JoinLimiter::Limits limits;
    // At most three lines per one-second interval, so five clients each dropping one message
    // exceed the bound by two.
    limits.linesPerInterval = 3;
    limits.logIntervalSeconds = 1.0;
    server->LimitJoins(limits);
    // Each client sends one reserved message, then 127 as a sentinel that shows the server has
    // handled the first.
    const std::vector<uint8_t> sent[] = {Message({kIDDisconnectionNotification}), Message({127})};
    for (int client = 1; client <= kClients; ++client) {
        SCOPED_TRACE(client);
        NetworkPeer peer;
        ASSERT_TRUE(peer.Startup(1, 0, "127.0.0." + std::to_string(40 + client)));
        ASSERT_TRUE(peer.Connect(kLoopback, server->GetOwnAddress().port, ""));
        ASSERT_EQ(WaitForID(peer), kIDConnectionRequestAccepted);
        for (const std::vector<uint8_t>& message : sent) {
            ASSERT_TRUE(peer.Send(message.data(), message.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, LoopbackAddress(*server), false));
        }
        // The message after the dropped one: the server is past it.
        std::unique_ptr<NetworkPacket> packet;
        // Other packets, such as NewIncomingConnection, are skipped until 127 arrives. Both
        // messages went reliable ordered on channel 0, so the reserved one was handled first.
        do
            packet = WaitForPacket(*server);
        while (packet != nullptr && packet->data != sent[1]);
        ASSERT_NE(packet, nullptr);
    }
    const std::string dropped = "Dropped a message with a reserved identifier";
    // Five drops give three lines, the bound.
    EXPECT_EQ(Testing::CountOf(console.Text(), dropped), 3) << console.Text();
    // "Left out 2" is the five drops minus the three lines written.
    const std::string leftOut = "Left out 2 lines about dropped messages: at most 3 are written every 1 seconds";
    const uint64_t end = NetworkPeer::GetTime() + kEventDeadlineMs;
    // The summary is written only after the interval ends, so the loop polls for it up to the
    // event deadline.
    while (console.Text().find(leftOut) == std::string::npos && NetworkPeer::GetTime() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Testing::CountOf(console.Text(), leftOut), 1) << console.Text();
}

// ---- Priorities and unordered delivery ----

constexpr uint8_t kBulkID = 210;
// Identifiers 210 and 211 let ReceiveMessages pick the test's own messages out from connection
// events.
constexpr uint8_t kMarkerID = 211;

// A message of the given identifier, a 16-bit sequence number and padding to size.
std::vector<uint8_t> Numbered(uint8_t identifier, uint16_t number, size_t size)
{
    // Byte 0 is the identifier and bytes 1-2 the number, high byte first: 300 becomes 0x01, 0x2C.
    // The 0x5A padding fills the rest, so size must be at least 3.
    std::vector<uint8_t> message(size, 0x5A);
    message[0] = identifier;
    message[1] = static_cast<uint8_t>(number >> 8);
    message[2] = static_cast<uint8_t>(number);
    return message;
}

// The packets of the given identifiers the peer receives, in arrival order,
// until count arrived or the deadline passed.
std::vector<std::vector<uint8_t>> ReceiveMessages(NetworkPeer& peer, size_t count, uint32_t deadlineMs = 10000)
{
    // Packets with other identifiers are consumed and discarded. The result can be shorter than
    // count when the deadline passes.
    std::vector<std::vector<uint8_t>> received;
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (received.size() < count && NetworkPeer::GetTime() < end) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive()) {
            if (!packet->data.empty() && (packet->data[0] == kBulkID || packet->data[0] == kMarkerID))
                received.push_back(std::move(packet->data));
        } else {
            std::this_thread::yield();
        }
    }
    return received;
}

// A UDP relay between a peer that connects to its front port and the peer
// behind it. It drops the first datagram holding the marker (when given) from
// the front, and while held keeps what comes from the front until released.
class Relay {
public:
    // The client talks to the front socket. The back socket sends to the peer behind, which
    // therefore sees the relay's back port as the client's address. The thread starts last, after
    // every field it reads is set.
    explicit Relay(uint16_t behindPort, std::vector<uint8_t> marker = {})
        : m_Marker(std::move(marker))
    {
        m_Front = Bind();
        m_Back = Bind();
        m_Behind.sin_family = AF_INET;
        m_Behind.sin_addr.s_addr = htonl(kLoopbackHost);
        m_Behind.sin_port = htons(behindPort);
        m_Thread = std::thread([this] { Run(); });
    }
    // Stop and join come before closing the sockets, so Run never polls a closed descriptor.
    ~Relay()
    {
        m_Stop = true;
        m_Thread.join();
        close(m_Front);
        close(m_Back);
    }
    uint16_t FrontPort() const
    {
        sockaddr_in address {};
        socklen_t length = sizeof(address);
        // Reads back the ephemeral port the kernel chose when the front socket was bound to port
        // 0.
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    bool Dropped() const { return m_Dropped; }
    void Hold(bool hold) { m_Held = hold; }

private:
    // Binds to loopback on port 0, an ephemeral port.
    static int Bind()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopbackHost);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        const int bufferSize = 4 * 1024 * 1024;   // a burst of a whole send window never overflows
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
        return fd;
    }

    void Run()
    {
        // 65536 bytes covers the largest UDP datagram.
        std::vector<uint8_t> buffer(65536);
        // The last sender seen on the front socket; replies from behind go there. Its port stays 0
        // until the first front datagram arrives, and replies before then are discarded.
        sockaddr_in front {};
        pollfd sockets[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
        while (!m_Stop) {
            // The 1 ms timeout means m_Stop is checked at least every millisecond, even when
            // nothing arrives.
            poll(sockets, 2, 1);
            sockaddr_in from {};
            socklen_t length = sizeof(from);
            ssize_t got = 0;
            // Drains every datagram queued on the front socket without blocking.
            while ((got = recvfrom(m_Front, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length)) > 0) {
                front = from;
                const auto end = buffer.begin() + got;
                // Only the first datagram containing the marker is dropped. m_Dropped then stays
                // true, so the resend passes through.
                if (!m_Marker.empty() && !m_Dropped &&
                    std::search(buffer.begin(), end, m_Marker.begin(), m_Marker.end()) != end)
                    m_Dropped = true;
                else
                    m_Waiting.emplace_back(buffer.begin(), end);
                // recvfrom overwrites length with the size of the sender address, so it is reset
                // before the next call.
                length = sizeof(from);
            }
            // While held, front datagrams pile up in m_Waiting. On release they go behind in
            // arrival order.
            for (; !m_Held && !m_Waiting.empty(); m_Waiting.pop_front())
                sendto(m_Back, m_Waiting.front().data(), m_Waiting.front().size(), 0,
                       reinterpret_cast<const sockaddr*>(&m_Behind), sizeof(m_Behind));
            // Traffic from behind is never held; only the front-to-behind direction is.
            while ((got = recv(m_Back, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) {
                if (front.sin_port != 0)
                    sendto(m_Front, buffer.data(), static_cast<size_t>(got), 0,
                           reinterpret_cast<const sockaddr*>(&front), sizeof(front));
            }
        }
    }

    std::vector<uint8_t> m_Marker;
    int m_Front = -1;
    int m_Back = -1;
    sockaddr_in m_Behind {};
    std::atomic<bool> m_Stop {false};
    std::atomic<bool> m_Dropped {false};
    std::atomic<bool> m_Held {false};
    // Touched only by the relay thread, so it needs no lock.
    std::deque<std::vector<uint8_t>> m_Waiting;   // from the front, not yet passed on
    std::thread m_Thread;
};

struct PriorityCase {
    const char* name;
    PacketPriority priority;
    PacketReliability reliability;
    uint8_t channel;    // the bulk goes on channel 1, reliable ordered
    bool goesAhead;     // else it arrives after the whole bulk
};

// Each row sends one marker after a queued low-priority bulk. goesAhead tells whether the marker
// must arrive near the front or after all 300 bulk messages.
constexpr PriorityCase kPriorityCases[] = {
    {"a high message on another channel goes ahead of waiting low ones", PacketPriority::High,
     PacketReliability::ReliableOrdered, 2, true},
    {"so does a high unordered one", PacketPriority::High, PacketReliability::Reliable, 1, true},
    {"a low one waits its turn", PacketPriority::Low, PacketReliability::ReliableOrdered, 2, false},
    {"a high one keeps its place on the bulk's own ordered channel", PacketPriority::High,
     PacketReliability::ReliableOrdered, 1, false},
    {"an unreliable one never waits for the send window, even low", PacketPriority::Low,
     PacketReliability::UnreliableSequenced, 1, true},
};

TEST(NetworkPeer, HighPriorityGoesAheadOfWaitingLowPriorityMessages)
{
    // 300 messages of 4096 bytes.
    constexpr uint16_t kBulk = 300;   // 1.2 MB: far more than one send window
    for (const PriorityCase& c : kPriorityCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NetworkPeer> server = StartPeer(1);
        std::unique_ptr<NetworkPeer> client = StartPeer(1);
        Relay relay(server->GetOwnAddress().port);
        ASSERT_TRUE(client->Connect(kLoopback, relay.FrontPort(), ""));
        ASSERT_EQ(WaitForID(*client), kIDConnectionRequestAccepted);
        ASSERT_EQ(WaitForID(*server), kIDNewIncomingConnection);
        // The connection was made through the relay, so the client addresses the server by the
        // relay's front port.
        const SystemAddress serverAddress {kLoopbackHost, relay.FrontPort()};
        // Nothing is acknowledged while the messages are queued: the first
        // window's worth is all the transport takes until then.
        relay.Hold(true);
        // The relay holds these datagrams, so the client receives no acknowledgements while the
        // bulk and the marker are queued.
        for (uint16_t i = 0; i < kBulk; ++i) {
            const std::vector<uint8_t> bulk = Numbered(kBulkID, i, 4096);
            ASSERT_TRUE(client->Send(bulk.data(), bulk.size(), PacketPriority::Low,
                                     PacketReliability::ReliableOrdered, 1, serverAddress, false));
        }
        const std::vector<uint8_t> marker = Numbered(kMarkerID, 0, 16);
        ASSERT_TRUE(client->Send(marker.data(), marker.size(), c.priority, c.reliability, c.channel, serverAddress,
                                 false));
        relay.Hold(false);
        // The default ten-second deadline covers the whole 1.2 MB after release.
        const std::vector<std::vector<uint8_t>> received = ReceiveMessages(*server, kBulk + 1);
        ASSERT_EQ(received.size(), kBulk + 1u);
        size_t markerAt = received.size();
        uint16_t expected = 0;
        for (size_t i = 0; i < received.size(); ++i) {
            if (received[i][0] == kMarkerID) {
                markerAt = i;
                continue;
            }
            // Whatever the marker does, the bulk must arrive in its own sequence.
            EXPECT_EQ((received[i][1] << 8) | received[i][2], expected);   // the bulk in its order
            ++expected;
        }
        // Going ahead means the marker is among the first 50 messages. Otherwise it must come
        // after the bulk, at index 300 exactly.
        if (c.goesAhead)
            EXPECT_LT(markerAt, 50u);   // right behind the first window
        else
            EXPECT_EQ(markerAt, static_cast<size_t>(kBulk));
    }
}

// Reliable messages sent inside a batch stay with the sender until its
// outermost end, then all of them arrive, in order, also more than a send
// window holds. Unreliable ones arrive too.
TEST(NetworkPeer, ASendBatchHoldsReliableMessagesUntilItsEnd)
{
    struct BatchCase {
        const char* name;
        PacketReliability reliability;
        uint16_t count;
        size_t size;
        bool held;   // nothing arrives before the outermost end
    };
    // 100 messages of 1500 bytes is 150,000 bytes, more than one send window holds.
    const BatchCase kCases[] = {
        {"ordered, beyond one window", PacketReliability::ReliableOrdered, 100, 1500, true},
        {"unordered", PacketReliability::Reliable, 20, 64, true},
        {"unreliable", PacketReliability::UnreliableSequenced, 20, 64, false},
    };
    for (const BatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ConnectedPair pair;
        // Two nested begins: the first EndSendBatch closes only the inner one, so reliable
        // messages are still held.
        pair.client->BeginSendBatch();
        pair.client->BeginSendBatch();
        for (uint16_t i = 0; i < c.count; ++i) {
            const std::vector<uint8_t> message = Numbered(kBulkID, i, c.size);
            ASSERT_TRUE(pair.client->Send(message.data(), message.size(), PacketPriority::High, c.reliability, 2,
                                          pair.ServerAddress(), false));
        }
        pair.client->EndSendBatch();
        if (c.held) {
            // A 200 ms wait with nothing arriving shows the reliable messages stayed with the
            // sender after the inner end.
            EXPECT_EQ(WaitForPacket(*pair.server, 200), nullptr) << "sent before the outermost end";
        }
        pair.client->EndSendBatch();
        // A third end with no batch open must change nothing.
        pair.client->EndSendBatch();   // unmatched: ignored
        const std::vector<std::vector<uint8_t>> received = ReceiveMessages(*pair.server, c.count);
        ASSERT_EQ(received.size(), c.count);
        std::vector<uint16_t> numbers;
        for (const std::vector<uint8_t>& message : received) {
            EXPECT_EQ(message.size(), c.size);
            numbers.push_back(static_cast<uint16_t>((message[1] << 8) | message[2]));
        }
        // Unordered kinds may arrive in any order, so their numbers are sorted before the
        // comparison. Ordered ones must come exactly as sent.
        if (c.reliability != PacketReliability::ReliableOrdered)
            std::sort(numbers.begin(), numbers.end());
        for (uint16_t i = 0; i < c.count; ++i)
            EXPECT_EQ(numbers[i], i);
    }
}

TEST(NetworkPeer, ClosingWithNoticeFirstSendsWhatIsQueued)
{
    // 150 messages of 4096 bytes, queued at low priority before the close.
    constexpr uint16_t kBulk = 150;
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "shut down" : "connection closed");
        ConnectedPair pair;
        for (uint16_t i = 0; i < kBulk; ++i) {
            const std::vector<uint8_t> bulk = Numbered(kBulkID, i, 4096);
            ASSERT_TRUE(pair.server->Send(bulk.data(), bulk.size(), PacketPriority::Low,
                                          PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
        }
        if (shutdown)
            pair.server->Shutdown(5000);
        else
            pair.server->CloseConnection(pair.ClientAddress(), true);
        const std::vector<uint8_t> late = Numbered(kBulkID, kBulk, 16);
        // Once the close with notice has begun, Send to that client fails even at high priority.
        EXPECT_FALSE(pair.server->Send(late.data(), late.size(), PacketPriority::High,
                                       PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
        // All 150 queued messages still arrive, and only then the disconnection notice.
        EXPECT_EQ(ReceiveMessages(*pair.client, kBulk).size(), kBulk);
        EXPECT_EQ(WaitForID(*pair.client), kIDDisconnectionNotification);
    }
}

TEST(NetworkPeer, AReliableMessageDoesNotWaitForALostOneUnlessOrdered)
{
    // The relay marker below is this message without its identifier byte, so the relay drops its
    // first datagram once and the resend gets through.
    const std::vector<uint8_t> first = {kBulkID, 'L', 'O', 'S', 'T', '-', 'O', 'N', 'C', 'E'};
    const std::vector<uint8_t> second = {kMarkerID, 'S', 'E', 'C', 'O', 'N', 'D'};
    for (const PacketReliability reliability : {PacketReliability::Reliable, PacketReliability::ReliableOrdered}) {
        const bool ordered = reliability == PacketReliability::ReliableOrdered;
        SCOPED_TRACE(ordered ? "reliable ordered" : "reliable");
        std::unique_ptr<NetworkPeer> server = StartPeer(1);
        std::unique_ptr<NetworkPeer> client = StartPeer(1);
        Relay relay(server->GetOwnAddress().port, std::vector<uint8_t>(first.begin() + 1, first.end()));
        ASSERT_TRUE(client->Connect(kLoopback, relay.FrontPort(), ""));
        ASSERT_EQ(WaitForID(*client), kIDConnectionRequestAccepted);
        ASSERT_EQ(WaitForID(*server), kIDNewIncomingConnection);
        const SystemAddress serverAddress {kLoopbackHost, relay.FrontPort()};
        ASSERT_TRUE(client->Send(first.data(), first.size(), PacketPriority::High, reliability, 0, serverAddress,
                                 false));
        ASSERT_TRUE(client->Send(second.data(), second.size(), PacketPriority::High, reliability, 0, serverAddress,
                                 false));
        const std::vector<std::vector<uint8_t>> received = ReceiveMessages(*server, 2);
        EXPECT_TRUE(relay.Dropped());
        // Two arrivals mean the dropped message was sent again. Unordered, the second message is
        // delivered before the resend. Ordered, it waits for the first.
        ASSERT_EQ(received.size(), 2u);   // the lost one was sent again
        EXPECT_EQ(received[0], ordered ? first : second);
        EXPECT_EQ(received[1], ordered ? second : first);
    }
}

// ---- Remote procedure calls ----

struct ReceivedCall {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t bitLength = 0;
    uint64_t timestamp = 0;
    SystemAddress sender;
};

// userData is the ReceivedCall given at registration. It copies (bitLength + 7) / 8 bytes, so 9
// bits copy 2 bytes.
void RecordCall(const RPCParameters& parameters, void* userData)
{
    ReceivedCall& call = *static_cast<ReceivedCall*>(userData);
    call.name = parameters.name;
    call.data.assign(parameters.data, parameters.data + (parameters.bitLength + 7) / 8);
    call.bitLength = parameters.bitLength;
    call.timestamp = parameters.remoteTimestamp;
    call.sender = parameters.sender;
}

TEST(NetworkPeer, CallsRegisteredRPCsByName)
{
    ConnectedPair pair;
    ReceivedCall call;
    // Passing &call as userData makes RecordCall write into this test's local.
    pair.server->RegisterRPC("__RPCTest", &RecordCall, &call);
    BitStream parameters;
    parameters.WriteBit(true);
    // One true bit followed by 0x42 is 1 0100 0010. Packed from the high bit this gives 1010 0001,
    // then 0, which is 0xA1, 0x00 as checked below.
    parameters.WriteUInt8(0x42);   // 9 bits
    const uint64_t stamp = 123456789012ull;

    struct CallCase {
        const char* name;
        const uint64_t* timestamp;
    };
    const CallCase cases[] = {{"without timestamp", nullptr}, {"with timestamp", &stamp}};
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, so fields from the first call cannot satisfy the second.
        call = {};
        ASSERT_TRUE(pair.client->RPC("__RPCTest", &parameters, PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), false,
                                     c.timestamp));
        std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.server);
        ASSERT_NE(packet, nullptr);
        ASSERT_EQ(packet->data[0], kIDRPC);
        std::string error = "unset";
        // RPC frames arrive through Receive as kIDRPC packets. They run only when passed to
        // HandleRPCPacket, which sets error to empty on success.
        ASSERT_TRUE(pair.server->HandleRPCPacket(packet->data.data(), packet->data.size(), packet->sender, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(call.name, "__RPCTest");
        EXPECT_EQ(call.bitLength, 9u);
        EXPECT_THAT(call.data, testing::ElementsAre(0xA1, 0x00));
        // Without a timestamp, remoteTimestamp is 0.
        EXPECT_EQ(call.timestamp, c.timestamp != nullptr ? stamp : 0u);
        EXPECT_EQ(call.sender, pair.ClientAddress());
    }

    // A call for a name the server does not know never reaches it; handing
    // such a frame to the handler answers with the reason.
    ASSERT_TRUE(pair.client->RPC("__RPCUnknown", nullptr, PacketPriority::High, PacketReliability::ReliableOrdered,
                                 0, pair.ServerAddress(), false, nullptr));
    const std::vector<uint8_t> marker = {210};
    // The marker follows the unknown call on the same ordered channel. When it is the next packet,
    // the unknown call came first and produced no packet.
    ASSERT_TRUE(pair.client->Send(marker.data(), marker.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), false));
    EXPECT_EQ(WaitForID(*pair.server), 210);
    RPCFrame unknown;
    unknown.name = "__RPCUnknown";
    std::vector<uint8_t> frame;
    ASSERT_TRUE(EncodeRPCFrame(unknown, frame));
    std::string error;
    // Passing a frame for an unregistered name directly returns false and names the call in the
    // error.
    EXPECT_FALSE(pair.server->HandleRPCPacket(frame.data(), frame.size(), pair.ClientAddress(), error));
    EXPECT_THAT(error, testing::HasSubstr("__RPCUnknown"));
    // A 256-character name is refused by RPC before anything is sent.
    EXPECT_FALSE(pair.client->RPC(std::string(256, 'n'), nullptr, PacketPriority::High,
                                  PacketReliability::Reliable, 0, pair.ServerAddress(), false, nullptr));
}

TEST(NetworkPeer, ProxiedRPCWrapsTheFrameForTheRelay)
{
    ConnectedPair pair;   // the server stands in for the relay proxy
    BitStream parameters;
    parameters.WriteUInt32(7);
    const SystemAddress finalTarget {0x0A000005u, 25001};
    const uint64_t stamp = 99;
    // The frame goes to the server's address but names finalTarget. The server plays the relay, so
    // it only decodes what arrived.
    ASSERT_TRUE(pair.client->ProxiedRPC("__RPCRelayed", &parameters, PacketPriority::High,
                                        PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), finalTarget,
                                        &stamp));
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.server);
    ASSERT_NE(packet, nullptr);
    ASSERT_EQ(packet->data[0], kIDProxiedRPC);
    SystemAddress target;
    RPCFrame frame;
    // The decoder yields the final target and the inner frame. The timestamp pointer became
    // hasTimestamp with 99, and WriteUInt32 made 32 bits.
    ASSERT_TRUE(DecodeProxiedRPCFrame(packet->data.data(), packet->data.size(), target, frame));
    EXPECT_EQ(target, finalTarget);
    EXPECT_EQ(frame.name, "__RPCRelayed");
    EXPECT_TRUE(frame.hasTimestamp);
    EXPECT_EQ(frame.timestamp, 99u);
    EXPECT_EQ(frame.bitLength, 32u);
}

// ---- Unconnected ping ----

TEST(NetworkPeer, AnswersPingsAndTakesOnlyPongsItAskedFor)
{
    std::unique_ptr<NetworkPeer> answering = StartPeer(1);
    std::unique_ptr<NetworkPeer> asking = StartPeer(1);

    // A pong nobody asked for, from a plain socket.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopbackHost);
    to.sin_port = htons(asking->GetOwnAddress().port);
    uint8_t pong[kPingFrameSize];
    EncodePingFrame(PingKind::Pong, 5, pong);
    ASSERT_EQ(sendto(raw, pong, sizeof(pong), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(sizeof(pong)));
    close(raw);

    const uint64_t before = NetworkPeer::GetTime();
    ASSERT_TRUE(asking->Ping(kLoopback, answering->GetOwnAddress().port));
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(*asking);
    ASSERT_NE(packet, nullptr);
    // 9 bytes: the pong identifier, then 8 bytes of time.
    ASSERT_EQ(packet->data.size(), 9u);
    EXPECT_EQ(packet->data[0], kIDPong);
    EXPECT_EQ(packet->sender, LoopbackAddress(*answering));
    uint64_t sentAt = 0;
    for (int i = 1; i < 9; ++i)
        sentAt = (sentAt << 8) | packet->data[i];
    EXPECT_GE(sentAt, before);
    EXPECT_EQ(asking->Receive(), nullptr);   // the unasked pong left nothing
    // Answering a ping gives the answering peer no packet of its own.
    EXPECT_EQ(answering->Receive(), nullptr);
    // An empty host makes Ping fail.
    EXPECT_FALSE(asking->Ping("", 1));
}

// ---- Frames ----

TEST(NetworkPeerFrames, DecodersCheckEveryLength)
{
    RPCFrame call;
    call.name = "__RPCName";
    call.hasTimestamp = true;
    call.timestamp = 5;
    // Nine bits in two bytes; the second byte carries one used bit, 0x80.
    const uint8_t bits[2] = {0xFF, 0x80};
    call.bits = bits;
    call.bitLength = 9;
    std::vector<uint8_t> rpc;
    ASSERT_TRUE(EncodeRPCFrame(call, rpc));
    HandshakeFrame hello;
    hello.password = "pw";
    hello.guid = 77;
    std::vector<uint8_t> handshake;
    ASSERT_TRUE(EncodeHandshake(hello, handshake));
    std::vector<uint8_t> reply;
    EncodeHandshakeReply({kIDInvalidPassword, 9}, reply);

    struct DecoderCase {
        const char* name;
        // Held by reference to the vectors above, which outlive the case array.
        const std::vector<uint8_t>& bytes;
        std::function<bool(const uint8_t*, size_t)> decode;
    };
    const DecoderCase cases[] = {
        {"rpc", rpc, [](const uint8_t* d, size_t n) { RPCFrame f; return DecodeRPCFrame(d, n, f); }},
        {"handshake", handshake, [](const uint8_t* d, size_t n) { HandshakeFrame f; return DecodeHandshake(d, n, f); }},
        {"reply", reply, [](const uint8_t* d, size_t n) { HandshakeReplyFrame f; return DecodeHandshakeReply(d, n, f); }},
    };
    for (const DecoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.decode(c.bytes.data(), c.bytes.size()));
        // Every shorter prefix, from zero bytes up, must fail, as must the full frame plus one
        // trailing byte.
        for (size_t size = 0; size < c.bytes.size(); ++size)
            EXPECT_FALSE(c.decode(c.bytes.data(), size)) << size << " bytes";
        std::vector<uint8_t> longer = c.bytes;
        longer.push_back(0);
        EXPECT_FALSE(c.decode(longer.data(), longer.size()));
    }

    RPCFrame decoded;
    ASSERT_TRUE(DecodeRPCFrame(rpc.data(), rpc.size(), decoded));
    EXPECT_EQ(decoded.name, "__RPCName");
    EXPECT_EQ(decoded.bitLength, 9u);
    EXPECT_THAT(std::vector<uint8_t>(decoded.bits, decoded.bits + 2), testing::ElementsAre(0xFF, 0x80));

    // A bit length claiming more than the bytes present.
    std::vector<uint8_t> lying = rpc;
    // The bit length ends three bytes before the frame end, ahead of the 2 data bytes. 0x00FF bits
    // need (255 + 7) / 8 = 32 bytes, but only 2 follow, so decoding must fail.
    lying[rpc.size() - 3] = 0xFF;   // low byte of the bit length: 0x00FF bits
    EXPECT_FALSE(DecodeRPCFrame(lying.data(), lying.size(), decoded));

    HandshakeFrame tooLong;
    // One character past kMaxPasswordLength makes EncodeHandshake refuse.
    tooLong.password = std::string(kMaxPasswordLength + 1, 'p');
    EXPECT_FALSE(EncodeHandshake(tooLong, handshake));

    PingKind kind;
    uint64_t time = 0;
    uint8_t ping[kPingFrameSize];
    EncodePingFrame(PingKind::Ping, 0x0102030405060708ull, ping);
    EXPECT_TRUE(DecodePingFrame(ping, sizeof(ping), kind, time));
    EXPECT_EQ(time, 0x0102030405060708ull);
    // One byte short of kPingFrameSize is refused.
    EXPECT_FALSE(DecodePingFrame(ping, sizeof(ping) - 1, kind, time));
    // A value of 4 at byte 8 makes an otherwise valid ping frame fail to decode.
    ping[8] = 4;
    EXPECT_FALSE(DecodePingFrame(ping, sizeof(ping), kind, time));
    // A punch frame carries the sender's GUID.
    EncodePingFrame(PingKind::Punch, 0x1112131415161718ull, ping);
    EXPECT_TRUE(DecodePingFrame(ping, sizeof(ping), kind, time));
    EXPECT_EQ(kind, PingKind::Punch);
    EXPECT_EQ(time, 0x1112131415161718ull);

    // NAT punch-through frames: exact sizes, known identifiers, a 0/1 flag.
    std::vector<uint8_t> connectAt;
    // The encoded guid, address and initiator flag must come back unchanged from the decoder.
    EncodeNatConnectAt({7, {0x7F000001u, 4000}, true}, connectAt);
    ASSERT_EQ(connectAt.size(), kNatConnectAtFrameSize);
    NatConnectAtFrame natFrame;
    EXPECT_TRUE(DecodeNatConnectAt(connectAt.data(), connectAt.size(), natFrame));
    EXPECT_EQ(natFrame.guid, 7u);
    EXPECT_EQ(natFrame.address, (SystemAddress {0x7F000001u, 4000}));
    EXPECT_TRUE(natFrame.initiator);
    for (size_t size = 0; size < connectAt.size(); ++size)
        EXPECT_FALSE(DecodeNatConnectAt(connectAt.data(), size, natFrame)) << size;
    // The flag byte is last, and 2 is neither 0 nor 1, so decoding fails.
    connectAt.back() = 2;
    EXPECT_FALSE(DecodeNatConnectAt(connectAt.data(), connectAt.size(), natFrame));
    std::vector<uint8_t> guidFrame;
    // The frame carries its identifier and a GUID. Decoding with a different expected identifier,
    // or one byte short, fails.
    EncodeNatGuidFrame(kIDNatTargetNotConnected, 9, guidFrame);
    uint64_t guid = 0;
    EXPECT_TRUE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size(), kIDNatTargetNotConnected, guid));
    EXPECT_EQ(guid, 9u);
    EXPECT_FALSE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size(), kIDNatTargetUnresponsive, guid));
    EXPECT_FALSE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size() - 1, kIDNatTargetNotConnected, guid));
}

TEST(NetworkPeerFrames, ConstantTimeEqualsComparesWholeSecrets)
{
    // Two empty strings are equal. Any difference in a byte or in length is not.
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(ConstantTimeEquals("secret", "secret2"));
    EXPECT_FALSE(ConstantTimeEquals("", "x"));
    // The embedded NUL counts as a byte, so "a\0" of length 2 differs from "a".
    EXPECT_FALSE(ConstantTimeEquals(std::string("a\0", 2), "a"));
}

} // namespace
} // namespace Velto
