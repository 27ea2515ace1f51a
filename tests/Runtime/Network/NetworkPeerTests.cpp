#include "Runtime/Network/NetworkPeer.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
constexpr uint32_t kLoopbackHost = 0x7F000001u;
constexpr uint32_t kEventDeadlineMs = 5000;

// The next packet, polling until the deadline; null when none came.
std::unique_ptr<NetworkPacket> WaitForPacket(NetworkPeer& peer, uint32_t deadlineMs = kEventDeadlineMs)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (true) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive())
            return packet;
        if (NetworkPeer::GetTime() >= end)
            return nullptr;
        std::this_thread::yield();
    }
}

// The identifier of the next packet, or -1 when none came.
int WaitForID(NetworkPeer& peer, uint32_t deadlineMs = kEventDeadlineMs)
{
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(peer, deadlineMs);
    return packet != nullptr && !packet->data.empty() ? packet->data[0] : -1;
}

SystemAddress LoopbackAddress(const NetworkPeer& peer)
{
    return {kLoopbackHost, peer.GetOwnAddress().port};
}

std::unique_ptr<NetworkPeer> StartPeer(uint16_t maxConnections, uint64_t guid = 0)
{
    auto peer = std::make_unique<NetworkPeer>(guid);
    EXPECT_TRUE(peer->Startup(maxConnections, 0, kLoopback));
    return peer;
}

// A server and a connected client; both have seen the accept.
struct ConnectedPair {
    std::unique_ptr<NetworkPeer> server = StartPeer(4);
    std::unique_ptr<NetworkPeer> client = StartPeer(1);

    explicit ConnectedPair(uint32_t timeoutMs = NetworkPeer::kDefaultTimeoutMs)
    {
        server->SetTimeout(timeoutMs);
        client->SetTimeout(timeoutMs);
        EXPECT_TRUE(client->Connect(kLoopback, server->GetOwnAddress().port, ""));
        EXPECT_EQ(WaitForID(*client), kIDConnectionRequestAccepted);
        EXPECT_EQ(WaitForID(*server), kIDNewIncomingConnection);
    }
    SystemAddress ServerAddress() const { return LoopbackAddress(*server); }
    SystemAddress ClientAddress() const { return LoopbackAddress(*client); }
};

std::vector<uint8_t> Message(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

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
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(peer.Startup(2, 0, kLoopback));
        EXPECT_FALSE(peer.Startup(2, 0, kLoopback));   // already active
        EXPECT_TRUE(peer.IsActive());
        EXPECT_EQ(peer.GetMaximumPeers(), 2);
        EXPECT_EQ(peer.GetOwnAddress().host, kLoopbackHost);
        EXPECT_NE(peer.GetOwnAddress().port, 0);
        peer.Shutdown(100);
        EXPECT_FALSE(peer.IsActive());
    }
    EXPECT_FALSE(peer.Startup(1, 0, "not an address"));
}

TEST(NetworkPeer, ResolvesAddressesInText)
{
    uint32_t host = 0;
    EXPECT_TRUE(NetworkPeer::ResolveHost("127.0.0.1", host));
    EXPECT_EQ(host, kLoopbackHost);
    EXPECT_TRUE(NetworkPeer::ResolveHost("10.1.2.3", host));
    EXPECT_EQ(host, 0x0A010203u);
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
    bool occupyWithSameGuid;      // another client with the connecting client's GUID connects first
    bool occupyWithOtherGuid;     // another client connects first
    int clientResult;
    int serverResult;             // -1: the server reports nothing
};

TEST(NetworkPeer, ConnectionResults)
{
    const ConnectionCase cases[] = {
        {"accepted", 4, "", "", false, false, kIDConnectionRequestAccepted, kIDNewIncomingConnection},
        {"accepted with a password", 4, "secret", "secret", false, false, kIDConnectionRequestAccepted,
         kIDNewIncomingConnection},
        {"wrong password", 4, "secret", "guess", false, false, kIDInvalidPassword, -1},
        {"server full", 1, "", "", false, true, kIDNoFreeIncomingConnections, -1},
        {"same GUID twice", 4, "", "", true, false, kIDAlreadyConnected, -1},
    };
    constexpr uint64_t kGuid = 0x1234567890ABCDEFull;
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NetworkPeer> server = StartPeer(c.serverSlots);
        server->SetIncomingPassword(c.serverPassword);
        const uint16_t port = server->GetOwnAddress().port;
        std::unique_ptr<NetworkPeer> first;
        if (c.occupyWithSameGuid || c.occupyWithOtherGuid) {
            first = StartPeer(1, c.occupyWithSameGuid ? kGuid : 0);
            ASSERT_TRUE(first->Connect(kLoopback, port, c.serverPassword));
            ASSERT_EQ(WaitForID(*first), kIDConnectionRequestAccepted);
            ASSERT_EQ(WaitForID(*server), kIDNewIncomingConnection);
        }
        std::unique_ptr<NetworkPeer> client = StartPeer(1, kGuid);
        ASSERT_TRUE(client->Connect(kLoopback, port, c.clientPassword));
        std::unique_ptr<NetworkPacket> result = WaitForPacket(*client);
        ASSERT_NE(result, nullptr);
        EXPECT_THAT(result->data, testing::ElementsAre(c.clientResult));
        EXPECT_EQ(result->sender, (SystemAddress {kLoopbackHost, port}));
        EXPECT_EQ(result->guid, server->GetGuid());
        if (c.serverResult >= 0) {
            std::unique_ptr<NetworkPacket> incoming = WaitForPacket(*server);
            ASSERT_NE(incoming, nullptr);
            EXPECT_THAT(incoming->data, testing::ElementsAre(c.serverResult));
            EXPECT_EQ(incoming->guid, kGuid);
            EXPECT_TRUE(server->IsConnected(LoopbackAddress(*client)));
        } else {
            EXPECT_FALSE(server->IsConnected(LoopbackAddress(*client)));
            EXPECT_EQ(server->GetConnectionCount(), first != nullptr ? 1 : 0);
        }
        // A refused client sees no further event for the refusal.
        if (c.clientResult != kIDConnectionRequestAccepted) {
            EXPECT_EQ(WaitForPacket(*client, 300), nullptr);
        }
    }
}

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
    ASSERT_TRUE(client->Connect(kLoopback, silentPort, ""));
    EXPECT_EQ(WaitForID(*client, 9000), kIDConnectionAttemptFailed);
    EXPECT_LT(NetworkPeer::GetTime() - start, 9000u);
}

TEST(NetworkPeer, GracefulCloseAndLostPeer)
{
    {
        SCOPED_TRACE("server closes with notice");
        ConnectedPair pair;
        pair.server->CloseConnection(pair.ClientAddress(), true);
        EXPECT_EQ(WaitForID(*pair.client), kIDDisconnectionNotification);
        EXPECT_FALSE(pair.client->IsConnected(pair.ServerAddress()));
    }
    {
        SCOPED_TRACE("client shuts down");
        ConnectedPair pair;
        pair.client->Shutdown(500);
        EXPECT_EQ(WaitForID(*pair.server), kIDDisconnectionNotification);
        EXPECT_EQ(pair.server->GetConnectionCount(), 0);
    }
    {
        SCOPED_TRACE("client drops the connection without a word");
        ConnectedPair pair(500);
        pair.client->CloseConnection(pair.ServerAddress(), false);
        EXPECT_EQ(WaitForID(*pair.server), kIDConnectionLost);
    }
}

// ---- Messages ----

TEST(NetworkPeer, DeliversEachReliability)
{
    ConnectedPair pair;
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
            EXPECT_THAT(packet->data, testing::ElementsAre(200, i));
            EXPECT_EQ(packet->sender, pair.ClientAddress());
            EXPECT_EQ(packet->guid, pair.client->GetGuid());
        }
    }
}

TEST(NetworkPeer, LargeUnreliableArrivesWholeAndOversizeIsRefused)
{
    ConnectedPair pair;
    std::vector<uint8_t> large(3000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 7);
    large[0] = 201;
    ASSERT_TRUE(pair.server->Send(large.data(), large.size(), PacketPriority::High,
                                  PacketReliability::UnreliableSequenced, 0, pair.ClientAddress(), false));
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.client);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data, large);

    const std::vector<uint8_t> oversize(NetworkPeer::kMaxPacketSize + 1, 202);
    EXPECT_FALSE(pair.server->Send(oversize.data(), oversize.size(), PacketPriority::High,
                                   PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
    const std::vector<uint8_t> small = {203, 1};
    ASSERT_TRUE(pair.server->Send(small.data(), small.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, pair.ClientAddress(), false));
    EXPECT_EQ(WaitForID(*pair.client), 203);   // the channel still flows

    struct RefusalCase {
        const char* name;
        size_t size;
        uint8_t channel;
        SystemAddress target;
    };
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
    ASSERT_EQ(stamped->data.size(), 11u);
    EXPECT_EQ(stamped->data[0], kIDTimestamp);
    EXPECT_EQ(stamped->data[kTimestampedIDOffset], 130);
    EXPECT_THAT(WaitForPacket(*pair.server)->data, testing::ElementsAre(127));
    EXPECT_TRUE(pair.server->IsConnected(pair.ClientAddress()));
}

// ---- Remote procedure calls ----

struct ReceivedCall {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t bitLength = 0;
    uint64_t timestamp = 0;
    SystemAddress sender;
};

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
    pair.server->RegisterRPC("__RPCTest", &RecordCall, &call);
    BitStream parameters;
    parameters.WriteBit(true);
    parameters.WriteUInt8(0x42);   // 9 bits
    const uint64_t stamp = 123456789012ull;

    struct CallCase {
        const char* name;
        const uint64_t* timestamp;
    };
    const CallCase cases[] = {{"without timestamp", nullptr}, {"with timestamp", &stamp}};
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        call = {};
        ASSERT_TRUE(pair.client->RPC("__RPCTest", &parameters, PacketPriority::High,
                                     PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), false,
                                     c.timestamp));
        std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.server);
        ASSERT_NE(packet, nullptr);
        ASSERT_EQ(packet->data[0], kIDRPC);
        std::string error = "unset";
        ASSERT_TRUE(pair.server->HandleRPCPacket(packet->data.data(), packet->data.size(), packet->sender, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(call.name, "__RPCTest");
        EXPECT_EQ(call.bitLength, 9u);
        EXPECT_THAT(call.data, testing::ElementsAre(0xA1, 0x00));
        EXPECT_EQ(call.timestamp, c.timestamp != nullptr ? stamp : 0u);
        EXPECT_EQ(call.sender, pair.ClientAddress());
    }

    // A call for a name the server does not know never reaches it; handing
    // such a frame to the handler answers with the reason.
    ASSERT_TRUE(pair.client->RPC("__RPCUnknown", nullptr, PacketPriority::High, PacketReliability::ReliableOrdered,
                                 0, pair.ServerAddress(), false, nullptr));
    const std::vector<uint8_t> marker = {210};
    ASSERT_TRUE(pair.client->Send(marker.data(), marker.size(), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), false));
    EXPECT_EQ(WaitForID(*pair.server), 210);
    RPCFrame unknown;
    unknown.name = "__RPCUnknown";
    std::vector<uint8_t> frame;
    ASSERT_TRUE(EncodeRPCFrame(unknown, frame));
    std::string error;
    EXPECT_FALSE(pair.server->HandleRPCPacket(frame.data(), frame.size(), pair.ClientAddress(), error));
    EXPECT_THAT(error, testing::HasSubstr("__RPCUnknown"));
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
    ASSERT_TRUE(pair.client->ProxiedRPC("__RPCRelayed", &parameters, PacketPriority::High,
                                        PacketReliability::ReliableOrdered, 0, pair.ServerAddress(), finalTarget,
                                        &stamp));
    std::unique_ptr<NetworkPacket> packet = WaitForPacket(*pair.server);
    ASSERT_NE(packet, nullptr);
    ASSERT_EQ(packet->data[0], kIDProxiedRPC);
    SystemAddress target;
    RPCFrame frame;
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
    ASSERT_EQ(packet->data.size(), 9u);
    EXPECT_EQ(packet->data[0], kIDPong);
    EXPECT_EQ(packet->sender, LoopbackAddress(*answering));
    uint64_t sentAt = 0;
    for (int i = 1; i < 9; ++i)
        sentAt = (sentAt << 8) | packet->data[i];
    EXPECT_GE(sentAt, before);
    EXPECT_EQ(asking->Receive(), nullptr);   // the unasked pong left nothing
    EXPECT_EQ(answering->Receive(), nullptr);
    EXPECT_FALSE(asking->Ping("", 1));
}

// ---- Frames ----

TEST(NetworkPeerFrames, DecodersCheckEveryLength)
{
    RPCFrame call;
    call.name = "__RPCName";
    call.hasTimestamp = true;
    call.timestamp = 5;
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
    lying[rpc.size() - 3] = 0xFF;   // low byte of the bit length: 0x00FF bits
    EXPECT_FALSE(DecodeRPCFrame(lying.data(), lying.size(), decoded));

    HandshakeFrame tooLong;
    tooLong.password = std::string(kMaxPasswordLength + 1, 'p');
    EXPECT_FALSE(EncodeHandshake(tooLong, handshake));

    PingKind kind;
    uint64_t time = 0;
    uint8_t ping[kPingFrameSize];
    EncodePingFrame(PingKind::Ping, 0x0102030405060708ull, ping);
    EXPECT_TRUE(DecodePingFrame(ping, sizeof(ping), kind, time));
    EXPECT_EQ(time, 0x0102030405060708ull);
    EXPECT_FALSE(DecodePingFrame(ping, sizeof(ping) - 1, kind, time));
    ping[8] = 4;
    EXPECT_FALSE(DecodePingFrame(ping, sizeof(ping), kind, time));
    // A punch frame carries the sender's GUID.
    EncodePingFrame(PingKind::Punch, 0x1112131415161718ull, ping);
    EXPECT_TRUE(DecodePingFrame(ping, sizeof(ping), kind, time));
    EXPECT_EQ(kind, PingKind::Punch);
    EXPECT_EQ(time, 0x1112131415161718ull);

    // NAT punch-through frames: exact sizes, known identifiers, a 0/1 flag.
    std::vector<uint8_t> connectAt;
    EncodeNatConnectAt({7, {0x7F000001u, 4000}, true}, connectAt);
    ASSERT_EQ(connectAt.size(), kNatConnectAtFrameSize);
    NatConnectAtFrame natFrame;
    EXPECT_TRUE(DecodeNatConnectAt(connectAt.data(), connectAt.size(), natFrame));
    EXPECT_EQ(natFrame.guid, 7u);
    EXPECT_EQ(natFrame.address, (SystemAddress {0x7F000001u, 4000}));
    EXPECT_TRUE(natFrame.initiator);
    for (size_t size = 0; size < connectAt.size(); ++size)
        EXPECT_FALSE(DecodeNatConnectAt(connectAt.data(), size, natFrame)) << size;
    connectAt.back() = 2;
    EXPECT_FALSE(DecodeNatConnectAt(connectAt.data(), connectAt.size(), natFrame));
    std::vector<uint8_t> guidFrame;
    EncodeNatGuidFrame(kIDNatTargetNotConnected, 9, guidFrame);
    uint64_t guid = 0;
    EXPECT_TRUE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size(), kIDNatTargetNotConnected, guid));
    EXPECT_EQ(guid, 9u);
    EXPECT_FALSE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size(), kIDNatTargetUnresponsive, guid));
    EXPECT_FALSE(DecodeNatGuidFrame(guidFrame.data(), guidFrame.size() - 1, kIDNatTargetNotConnected, guid));
}

TEST(NetworkPeerFrames, ConstantTimeEqualsComparesWholeSecrets)
{
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(ConstantTimeEquals("secret", "secret2"));
    EXPECT_FALSE(ConstantTimeEquals("", "x"));
    EXPECT_FALSE(ConstantTimeEquals(std::string("a\0", 2), "a"));
}

} // namespace
} // namespace Velto
