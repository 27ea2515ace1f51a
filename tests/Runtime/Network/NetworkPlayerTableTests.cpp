/*
 * Tests for NetworkPlayerTable, covering how slots are handed out and reused as players join and
 * leave, and how a player is looked up by network address along with its receiving groups. In each
 * join, AllocateSlot picks the slot and Add then stores the record under that slot. Clear and
 * ClearSlots are checked separately, because clearing the players leaves their slots taken.
 */
#include "Runtime/Network/NetworkPlayerTable.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// Every record shares the loopback host and differs only by port, so each player's address is
// unique.
NetworkConnection PlayerRecord(int32_t playerID, int32_t slot, uint16_t port)
{
    return NetworkConnection(playerID, slot, {0x7F000001u, port});
}

// Player IDs are never reused; slots are, lowest first, and a slot is
// appended only when every one is in use.
TEST(NetworkPlayerTableTests, SlotsAreReusedLowestFirst)
{
    // A step with leaves set to 0 is a join, and joins, slot and appended are only read on those
    // steps.
    struct Step {
        const char* name;
        int32_t joins;    // a player ID that joins, or 0
        int32_t leaves;   // a player ID that leaves, or 0
        int32_t slot;     // the joining player's slot
        bool appended;
    };
    const Step kSteps[] = {
        {"the first player", 1, 0, 0, true},
        {"the second", 2, 0, 1, true},
        {"the first leaves", 0, 1, 0, false},
        {"the third takes the first's slot", 3, 0, 0, false},
        {"the fourth gets a new one", 4, 0, 2, true},
    };
    NetworkPlayerTable table;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        // Leave steps skip allocation, so slot and appended go unchecked for them.
        if (step.leaves != 0) {
            table.Remove(step.leaves);
            EXPECT_EQ(table.Find(step.leaves), nullptr);
            continue;
        }
        // Tracing the steps: once player 1 leaves, slot 0 is free, so player 3 gets it without an
        // append; slots 0 and 1 are then both held, so player 4 gets slot 2 as an append.
        const NetworkPlayerTable::Slot slot = table.AllocateSlot();
        EXPECT_EQ(slot.index, step.slot);
        EXPECT_EQ(slot.appended, step.appended);
        table.Add(PlayerRecord(step.joins, slot.index, static_cast<uint16_t>(4000 + step.joins)));
    }
    // Players 2, 3 and 4 remain, and they hold all three slots.
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetSlotCount(), 3u);
    table.Clear();
    EXPECT_TRUE(table.IsEmpty());
    // Slots 0 to 2 still count as used after Clear, so the next slot is a fresh one, number 3.
    EXPECT_EQ(table.AllocateSlot().index, 3) << "cleared players keep their slots until ClearSlots";
    table.ClearSlots();
    EXPECT_EQ(table.AllocateSlot().index, 0);
}

TEST(NetworkPlayerTableTests, PlayersAreFoundByAddressWithTheirGroups)
{
    NetworkPlayerTable table;
    NetworkConnection record = PlayerRecord(7, 0, 4007);
    // Only group 3 is set, so any other group must read as not receiving.
    for (int32_t group = 0; group < 32; ++group)
        record.SetReceivingGroup(group, group == 3);
    table.Add(record);
    EXPECT_EQ(table.GetPlayerID(record.GetAddress()), 7);
    EXPECT_EQ(table.GetPlayerID({0x7F000001u, 4008}), -1) << "another port of the same host is another player";
    struct Case {
        int32_t group;
        bool receiving;
    };
    // -1 and 32 fall outside the 32 groups set above and must give false, not an out-of-range
    // read.
    for (const Case& c : {Case {3, true}, Case {2, false}, Case {-1, false}, Case {32, false}}) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(table.IsReceivingGroup(record.GetAddress(), c.group), c.receiving);
    }
    // An unknown address gives false even for a group the known player receives.
    EXPECT_FALSE(table.IsReceivingGroup({0x7F000001u, 4008}, 3));
}

} // namespace
} // namespace Velto
