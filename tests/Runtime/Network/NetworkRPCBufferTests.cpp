#include "Runtime/Network/NetworkRPCBuffer.h"

#include <gtest/gtest.h>

#include <string>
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

TEST(NetworkRPCBufferTests, EachPlayerHoldsABoundedNumberOfCalls)
{
    NetworkRPCBuffer buffer = ThreeBufferedCalls();
    buffer.SetMaxPerPlayer(2);
    EXPECT_EQ(buffer.CountOf(1), 2);
    EXPECT_FALSE(buffer.HasRoomFor(1));
    EXPECT_TRUE(buffer.HasRoomFor(2));
    EXPECT_TRUE(buffer.HasRoomFor(3));
}

} // namespace
} // namespace Velto
