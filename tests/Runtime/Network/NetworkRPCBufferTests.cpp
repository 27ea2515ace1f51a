#include "Runtime/Network/NetworkRPCBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Velto {
namespace {

const NetworkViewID kBufferedViewOne {0, 1, NetworkViewID::kTypeAllocated};
const NetworkViewID kBufferedViewTwo {0, 2, NetworkViewID::kTypeAllocated};

BufferedRPC BufferedCall(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group)
{
    BufferedRPC entry;
    entry.name = name;
    entry.playerID = playerID;
    entry.viewID = viewID;
    entry.group = group;
    return entry;
}

// a: player 1, view one, group 0; b: player 2, view one, group 1; c: player
// 1, view two, group 1.
NetworkRPCBuffer ThreeBufferedCalls()
{
    NetworkRPCBuffer buffer;
    buffer.Add(BufferedCall("a", 1, kBufferedViewOne, 0));
    buffer.Add(BufferedCall("b", 2, kBufferedViewOne, 1));
    buffer.Add(BufferedCall("c", 1, kBufferedViewTwo, 1));
    return buffer;
}

std::vector<std::string> NamesOf(const std::vector<BufferedRPC>& entries)
{
    std::vector<std::string> names;
    for (const BufferedRPC& entry : entries)
        names.push_back(entry.name);
    return names;
}

TEST(NetworkRPCBufferTests, RemovesTheCallsMatchingPlayerViewAndGroups)
{
    struct Case {
        const char* name;
        int32_t playerID;
        NetworkViewID viewID;
        uint32_t groupMask;
        std::vector<std::string> removed;
        std::vector<std::string> kept;
    };
    const Case kCases[] = {
        {"everything", -1, NetworkViewID {}, ~0u, {"a", "b", "c"}, {}},
        {"one player's", 1, NetworkViewID {}, ~0u, {"a", "c"}, {"b"}},
        {"one view's", -1, kBufferedViewOne, ~0u, {"a", "b"}, {"c"}},
        {"one group's", -1, NetworkViewID {}, 1u << 1, {"b", "c"}, {"a"}},
        {"all three must match", 1, kBufferedViewOne, 1u << 1, {}, {"a", "b", "c"}},
        {"no group", -1, NetworkViewID {}, 0u, {}, {"a", "b", "c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NetworkRPCBuffer buffer = ThreeBufferedCalls();
        EXPECT_EQ(NamesOf(buffer.Remove(c.playerID, c.viewID, c.groupMask)), c.removed);
        EXPECT_EQ(NamesOf(buffer.GetEntries()), c.kept);
    }
}

// Host A's players 1 and 2 hold three calls of 10 bytes, host B's player 3
// one; A is at its bound, and one more call fills the buffer.
TEST(NetworkRPCBufferTests, ACallMustFitEveryBound)
{
    constexpr uint32_t kHostA = 0x7F000001u;
    constexpr uint32_t kHostB = 0x7F000002u;
    constexpr uint32_t kHostC = 0x7F000003u;
    const size_t call = NetworkRPCBuffer::CostOf("a", 10);
    NetworkRPCBuffer::Limits limits;
    limits.callsPerPlayer = 2;
    limits.bytesPerCall = 1000;
    limits.bytesPerHost = 3 * call;
    limits.bytesInAll = 5 * call;
    NetworkRPCBuffer buffer;
    buffer.SetLimits(limits);
    for (const auto& [playerID, host] : {std::pair {1, kHostA}, {1, kHostA}, {2, kHostA}, {3, kHostB}}) {
        BufferedRPC entry = BufferedCall("a", playerID, kBufferedViewOne, 0);
        entry.host = host;
        entry.data.assign(10, 0);
        buffer.Add(std::move(entry));
    }
    EXPECT_EQ(buffer.BytesOf(kHostA), 3 * call);
    EXPECT_EQ(buffer.GetBytes(), 4 * call);

    using Room = NetworkRPCBuffer::Room;
    struct Case {
        const char* name;
        int32_t playerID;
        uint32_t host;
        size_t payloadBytes;
        Room room;
    };
    const Case kCases[] = {
        {"player 1 holds its two calls", 1, kHostA, 10, Room::PlayerFull},
        {"host A's players hold its bytes, whichever player sends", 4, kHostA, 10, Room::HostFull},
        {"host B has room", 3, kHostB, 10, Room::Fits},
        {"a payload past its bound, anywhere", 5, kHostC, 1001, Room::CallTooLarge},
        {"host C has room for one call", 5, kHostC, 10, Room::Fits},
        {"but not for two in one", 5, kHostC, 10 + call, Room::BufferFull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buffer.Check(c.playerID, c.host, "a", c.payloadBytes), c.room);
    }

    // Removing player 1's calls gives their bytes back to host A and the buffer.
    EXPECT_EQ(buffer.Remove(1, NetworkViewID {}, ~0u).size(), 2u);
    EXPECT_EQ(buffer.BytesOf(kHostA), call);
    EXPECT_EQ(buffer.GetBytes(), 2 * call);
    EXPECT_EQ(buffer.Check(4, kHostA, "a", 10), Room::Fits);
    buffer.Clear();
    EXPECT_EQ(buffer.BytesOf(kHostB), 0u);
    EXPECT_EQ(buffer.GetBytes(), 0u);
}

// Players 1 and 3 have left and player 2 is present: a, c and d are the
// calls of players that left. They make room for a call in the whole buffer,
// oldest first and no more of them than it takes; none are dropped when all
// of theirs would not make room, nor when there is room already.
TEST(NetworkRPCBufferTests, TheCallsOfPlayersThatLeftMakeRoomOldestFirst)
{
    const size_t call = NetworkRPCBuffer::CostOf("a", 10);
    struct Case {
        const char* name;
        size_t spare;   // room beyond the four calls
        size_t cost;    // of the call to make room for
        std::vector<std::string> dropped;
        std::vector<std::string> kept;
    };
    const Case kCases[] = {
        {"room for one call", 0, call, {"a"}, {"b", "c", "d"}},
        {"room for less than one call", 0, 1, {"a"}, {"b", "c", "d"}},
        {"room for two calls", 0, 2 * call, {"a", "c"}, {"b", "d"}},
        {"room for all three that left hold", 0, 3 * call, {"a", "c", "d"}, {"b"}},
        {"more room than those that left hold", 0, 3 * call + 1, {}, {"a", "b", "c", "d"}},
        {"half a call spare, room for one", call / 2, call, {"a"}, {"b", "c", "d"}},
        {"one call spare, room for one", call, call, {}, {"a", "b", "c", "d"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NetworkRPCBuffer::Limits limits;
        limits.bytesInAll = 4 * call + c.spare;
        NetworkRPCBuffer buffer;
        buffer.SetLimits(limits);
        for (const auto& [name, playerID] : {std::pair {"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}}) {
            BufferedRPC entry = BufferedCall(name, playerID, kBufferedViewOne, 0);
            entry.host = 0x7F000001u + static_cast<uint32_t>(playerID);
            entry.data.assign(10, 0);
            buffer.Add(std::move(entry));
        }
        buffer.PlayerLeft(1);
        buffer.PlayerLeft(3);
        buffer.PlayerLeft(1);   // told twice, counted once
        EXPECT_EQ(NamesOf(buffer.MakeRoom(c.cost)), c.dropped);
        EXPECT_EQ(NamesOf(buffer.GetEntries()), c.kept);
        EXPECT_EQ(buffer.GetBytes(), c.kept.size() * call);
        size_t held = 0;
        for (uint32_t host = 0x7F000002u; host <= 0x7F000004u; ++host)
            held += buffer.BytesOf(host);
        EXPECT_EQ(held, buffer.GetBytes());
    }
}

} // namespace
} // namespace Velto
