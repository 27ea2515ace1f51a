// One connection of the session on its own: its group bits, and what it
// sends to its peer over loopback, directly or through a relay proxy (the
// receiving peer stands in for the proxy).
#include "Runtime/Network/NetworkConnection.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/ProxyMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace Velto::Testing {
namespace {

// Both peers bind to this host, so every packet in these tests stays on the machine.
constexpr const char* kConnectionLoopback = "127.0.0.1";
// The same loopback host as a number, paired with a peer's bound port to build the SystemAddress
// the sender uses to reach the receiver.
constexpr uint32_t kConnectionLoopbackHost = 0x7F000001u;
// The address a proxied connection stands for; it only shows up inside the expected relay header,
// because every send still goes to the receiver's real address.
const SystemAddress kBehindProxy {0x0A000009u, 7000};

// Polls the peer's queue until 5000 ms of peer time have passed, yielding between polls; returns
// the first packet, or null at the deadline, so a lost message fails an assertion instead of
// hanging the test.
std::unique_ptr<NetworkPacket> NextConnectionPacket(NetworkPeer& peer)
{
    const uint64_t end = NetworkPeer::GetTime() + 5000;
    while (NetworkPeer::GetTime() < end) {
        if (std::unique_ptr<NetworkPacket> packet = peer.Receive())
            return packet;
        std::this_thread::yield();
    }
    return nullptr;
}

TEST(NetworkConnectionTests, GroupBitsStayWithinTheirGroup)
{
    // The steps run in order on one connection, and after each one both masks are compared over
    // all 32 groups, so a change that leaks into the other direction or into a neighbouring group
    // fails.
    struct Step {
        const char* name;
        bool receiving;   // else sending
        int32_t group;
        bool enabled;
        uint32_t receiveGroups;   // the groups 0-31 receiving after the step, as bits
        uint32_t sendGroups;
    };
    // The first step enables group 40, which is out of range, so it only shows that both masks
    // start full; later steps build on each other, e.g. the last leaves sending at ~(1u << 31) &
    // ~1u = 0x7FFFFFFE.
    const Step kSteps[] = {
        {"both masks start full", true, 40, true, ~0u, ~0u},
        {"receiving group 3 off", true, 3, false, ~(1u << 3), ~0u},
        {"sending group 31 off", false, 31, false, ~(1u << 3), ~(1u << 31)},
        {"a group past 31 changes nothing", false, 32, false, ~(1u << 3), ~(1u << 31)},
        {"a negative group changes nothing", true, -1, false, ~(1u << 3), ~(1u << 31)},
        {"receiving group 3 on again", true, 3, true, ~0u, ~(1u << 31)},
        {"sending group 0 off", false, 0, false, ~0u, ~(1u << 31) & ~1u},
    };
    NetworkConnection connection(2, 1, {kConnectionLoopbackHost, 4000});
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.receiving)
            connection.SetReceivingGroup(step.group, step.enabled);
        else
            connection.SetSendingGroup(step.group, step.enabled);
        for (int32_t group = 0; group < 32; ++group) {
            EXPECT_EQ(connection.IsReceivingGroup(group), (step.receiveGroups & (1u << group)) != 0) << group;
            EXPECT_EQ(connection.IsSendingGroup(group), (step.sendGroups & (1u << group)) != 0) << group;
        }
        // Out-of-range groups must read as false even while every in-range bit is set, so the
        // queries check the range rather than just shifting.
        for (const int32_t outside : {-1, 32, 1000}) {
            EXPECT_FALSE(connection.IsReceivingGroup(outside));
            EXPECT_FALSE(connection.IsSendingGroup(outside));
        }
    }
}

TEST(NetworkConnectionTests, ItsMessagesReachItsPeerDirectlyOrBehindARelayHeader)
{
    NetworkPeer sender;
    NetworkPeer receiver;
    ASSERT_TRUE(sender.Startup(4, 0, kConnectionLoopback));
    ASSERT_TRUE(receiver.Startup(1, 0, kConnectionLoopback));
    // The receiver dials the sender, and both handshake packets are drained first, so the later
    // receives see only the messages under test.
    ASSERT_TRUE(receiver.Connect(kConnectionLoopback, sender.GetOwnAddress().port, ""));
    std::unique_ptr<NetworkPacket> accepted = NextConnectionPacket(receiver);
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(accepted->data[0], kIDConnectionRequestAccepted);
    std::unique_ptr<NetworkPacket> incoming = NextConnectionPacket(sender);
    ASSERT_NE(incoming, nullptr);
    ASSERT_EQ(incoming->data[0], kIDNewIncomingConnection);
    // Built from the loopback host and the receiver's bound port, so it names the receiver exactly
    // as the sender reaches it.
    const SystemAddress receiverAddress {kConnectionLoopbackHost, receiver.GetOwnAddress().port};

    BitStream message;
    message.WriteUInt8(kIDStateUpdate);
    message.WriteInt32(0x01020304);
    // An identifier byte followed by one 32-bit value, copied so the same bytes are both sent and
    // expected.
    const std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());

    struct Case {
        const char* name;
        bool proxied;
        bool initialization;   // the server's initialisation, else the bytes above
    };
    const Case kCases[] = {
        {"bytes to a direct player", false, false},
        {"bytes to a proxied player", true, false},
        {"the initialisation of a direct player", false, true},
        {"the initialisation of a proxied player", true, true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // A proxied player's address is the one behind the proxy; the receiver is the proxy.
        const NetworkConnection connection(5, 0, test.proxied ? kBehindProxy : receiverAddress, test.proxied, 77);
        // The last constructor argument comes back from GetGuid as its decimal text.
        EXPECT_EQ(connection.GetGuid(), "77");
        std::vector<uint8_t> expected;
        // A proxied message must be the relay header naming the address behind the proxy, followed
        // by the unchanged payload.
        if (test.proxied)
            AppendRelayHeader(kIDProxyRelay, kBehindProxy, expected);
        if (test.initialization) {
            ASSERT_TRUE(connection.SendServerInitialization(sender, receiverAddress, 1, 0, 100, {3, 4}));
            BitStream initialization;
            initialization.WriteUInt8(kIDServerInitialization);
            // Wire order: protocol 1, server player 0, the connection's own 5 as player ID, batch
            // size 100, then the count 2 before batches 3 and 4.
            for (const int32_t value : {1, 0, 5, 100, 2, 3, 4})
                initialization.WriteInt32(value);
            expected.insert(expected.end(), initialization.GetData(),
                            initialization.GetData() + initialization.GetNumberOfBytesUsed());
        } else {
            ASSERT_TRUE(connection.Send(sender, receiverAddress, bytes.data(), bytes.size(),
                                        PacketReliability::ReliableOrdered));
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        std::unique_ptr<NetworkPacket> packet = NextConnectionPacket(receiver);
        ASSERT_NE(packet, nullptr);
        // Whole-packet byte equality, so any extra framing or any change to the payload fails.
        EXPECT_EQ(packet->data, expected);
    }
}

} // namespace
} // namespace Velto::Testing
