/*
 * Tests Remapper, the two-way table between (file, local ID) pairs and instance IDs. Stored
 * objects get even IDs, each 2 above the highest handed out so far, and removed IDs are never
 * given out again. A preallocated range serves one file's local IDs 0..n by arithmetic, without
 * table entries. The tests cover raising the highest ID, refusing ranges that would overflow,
 * running out of even IDs, and a long random comparison against two std::maps.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace Velto {
namespace {

TEST(RemapperTests, StoredObjectsGetGrowingEvenIDs)
{
    Remapper remapper;
    // The first ID is 2, then 4; asking again for a known pair returns its ID.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 2}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 2);
    FileLocalID found;
    ASSERT_TRUE(remapper.GetFileLocalID(4, found));
    EXPECT_EQ(found, (FileLocalID{0, 2}));
    EXPECT_FALSE(remapper.GetFileLocalID(6, found));
    // A failed lookup resets the output to {-1, 0}.
    EXPECT_EQ(found, (FileLocalID{-1, 0}));

    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 1}), 10002);
    // Raising to a value below the current highest changes nothing, so the next ID is 10004.
    remapper.RaiseHighestInstanceID(5000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 2}), 10004);
}

TEST(RemapperTests, RemovedIDsAreNeverHandedOutAgain)
{
    Remapper remapper;
    const InstanceID first = remapper.GetOrCreateInstanceID({3, 9});
    // Removing an ID that was never handed out changes nothing.
    remapper.Remove(12345);   // unknown: nothing happens
    EXPECT_EQ(remapper.GetEntryCount(), 1u);
    remapper.Remove(first);
    EXPECT_FALSE(remapper.IsKnown(first));
    // The same pair comes back with a new, larger ID.
    EXPECT_GT(remapper.GetOrCreateInstanceID({3, 9}), first);
}

TEST(RemapperTests, PreallocatedRangeServesOnlyItsOwnLocalIDs)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    // Local IDs 0 to 7 of file 3 map to 10002 + 2 × local ID, so 7 gives 10002 + 14 = 10016.
    ASSERT_TRUE(remapper.PreallocateIDs(3, 7));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 0}), 10002);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 7}), 10016);
    EXPECT_EQ(remapper.GetEntryCount(), 0u) << "no map entry for the range";
    FileLocalID found;
    ASSERT_TRUE(remapper.GetFileLocalID(10016, found));
    EXPECT_EQ(found, (FileLocalID{3, 7}));

    // Another file, and a local ID beyond the range, go through the maps and
    // get IDs after the range, never IDs that lie past its end.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 7}), 10018);
    const InstanceID beyond = remapper.GetOrCreateInstanceID({3, 8});
    EXPECT_EQ(beyond, 10020);
    // Local ID 8 lies outside the range and goes through the table; it gets the next free ID,
    // 10020, not the 10018 the range formula would give.
    EXPECT_NE(beyond, 10002 + 2 * 8);
    // Negative local IDs also go through the table.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, -1}), 10022);

    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(remapper.GetFileLocalID(10016, found)) << "range IDs no longer look up";
    ASSERT_TRUE(remapper.GetFileLocalID(beyond, found));
    EXPECT_EQ(found, (FileLocalID{3, 8}));
    // IDs in the cleared range are not reused: counting goes on from 10022.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({9, 1}), 10024);
}

TEST(RemapperTests, RangeThatCannotFitIsRefused)
{
    Remapper remapper;
    // 2 + 2 × 0x7FFFFFFF does not fit in an int32, so the range is refused.
    EXPECT_FALSE(remapper.PreallocateIDs(0, 0x7FFFFFFF));
    EXPECT_FALSE(remapper.HasPreallocatedIDs());
    EXPECT_FALSE(remapper.PreallocateIDs(0, -1));
    // Refused ranges do not move the counter: the first ID is still 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 2);
}

TEST(RemapperTests, NoIDIsHandedOutOnceTheLastEvenIDIsUsed)
{
    Remapper remapper;
    // The largest range that fits ends at 2147483644: one ID is left after it.
    ASSERT_TRUE(remapper.PreallocateIDs(3, 1073741821));
    ASSERT_EQ(remapper.GetPreallocatedEnd(), 2147483644);
    remapper.ClearPreallocatedIDs();
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1}), 2147483646);

    Testing::ConsoleCapture capture;
    // Once the last even ID is used, new pairs get 0; the shortage is reported only once, for the
    // first pair that missed out.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 2}), 0);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 3}), 0);
    ASSERT_EQ(capture.Reports().size(), 1u) << "reported once";
    EXPECT_EQ(capture.Reports()[0].message,
              "No instance IDs are left for stored objects (file 4, local ID 2 is not loaded)");
    // Known pairs still get their IDs after the shortage.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1}), 2147483646) << "known objects keep their IDs";
    EXPECT_EQ(remapper.GetHighestInstanceID(), 2147483646);
    // 0 is never entered into the table.
    EXPECT_FALSE(remapper.IsKnown(0));
}

// The tables against a plain two-way map model: every step of a long random
// mix of lookups, new entries, removals and preallocated ranges answers the
// same IDs and the same (file, local ID) pairs as the model.
TEST(RemapperTests, TablesAgreeWithATwoWayMapModel)
{
    // The model counts IDs the same way: each new pair, or each range, advances highest.
    struct Model {
        std::map<FileLocalID, InstanceID> forward;
        std::map<InstanceID, FileLocalID> reverse;
        InstanceID highest = 0;
    };
    Remapper remapper;
    Model model;
    // A fixed seed makes every run, and every failure, repeat the same steps.
    std::mt19937 random(1234);
    std::vector<InstanceID> handedOut;
    for (int step = 0; step < 200000; ++step) {
        SCOPED_TRACE(step);
        // 70% of steps look up or create, 20% look up IDs in reverse, 9% remove, and the rest, or
        // any step while nothing has been handed out yet, preallocate a range.
        const uint32_t choice = random() % 100;
        if (choice < 70) {
            // Small local IDs, a few negative and a few huge ones, in five files.
            const int32_t file = static_cast<int32_t>(random() % 5);
            int32_t local = static_cast<int32_t>(random() % 4000);
            // About one lookup in 200 uses a local ID near the int32 maximum, and some of the rest
            // use negative local IDs.
            if (random() % 200 == 0)
                local = std::numeric_limits<int32_t>::max() - local;
            else if (random() % 50 == 0)
                local = -local;
            const FileLocalID key{file, local};
            const auto known = model.forward.find(key);
            InstanceID expected = 0;
            if (known != model.forward.end()) {
                expected = known->second;
            } else {
                model.highest += 2;
                expected = model.highest;
                model.forward.emplace(key, expected);
                model.reverse.emplace(expected, key);
                handedOut.push_back(expected);
            }
            ASSERT_EQ(remapper.GetOrCreateInstanceID(key), expected);
        } else if (choice < 90 && !handedOut.empty()) {
            // handedOut also keeps removed IDs, so reverse lookups of removed IDs are tested as
            // well and must fail with {-1, 0}.
            const InstanceID id = handedOut[random() % handedOut.size()];
            FileLocalID found;
            const auto known = model.reverse.find(id);
            ASSERT_EQ(remapper.GetFileLocalID(id, found), known != model.reverse.end());
            ASSERT_EQ(found, (known != model.reverse.end() ? known->second : FileLocalID{-1, 0}));
        } else if (choice < 99 && !handedOut.empty()) {
            const InstanceID id = handedOut[random() % handedOut.size()];
            // Removing an ID that was already removed must be a no-op in both tables.
            remapper.Remove(id);
            const auto known = model.reverse.find(id);
            if (known != model.reverse.end()) {
                model.forward.erase(known->second);
                model.reverse.erase(known);
            }
        } else {
            // A whole-file range: its IDs look up during the range only and
            // are never handed out again.
            const int32_t largest = static_cast<int32_t>(random() % 100);
            ASSERT_TRUE(remapper.PreallocateIDs(7, largest));
            // The range starts 2 above the highest ID so far.
            ASSERT_EQ(remapper.GetPreallocatedStart(), model.highest + 2);
            // Example: highest 40 and largest 3 give a start of 42 and an end of 48, so highest
            // becomes 48.
            model.highest += 2 + 2 * largest;
            FileLocalID found;
            ASSERT_TRUE(remapper.GetFileLocalID(model.highest, found));
            ASSERT_EQ(found, (FileLocalID{7, largest}));
            ASSERT_EQ(remapper.GetOrCreateInstanceID({7, largest}), model.highest);
            remapper.ClearPreallocatedIDs();
            // After clearing, the range end no longer looks up.
            ASSERT_FALSE(remapper.IsKnown(model.highest));
        }
        // Range IDs never create table entries, so the entry count equals the model's forward map.
        ASSERT_EQ(remapper.GetEntryCount(), model.forward.size());
        ASSERT_EQ(remapper.GetHighestInstanceID(), model.highest);
    }
}

// IDs that were never handed out are unknown: 0, negatives, odd numbers, 4 (only 2 was handed out)
// and both int32 limits. Removing them is a no-op.
TEST(RemapperTests, IDsOfNoStoredObjectAreUnknown)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID({0, 1});
    for (const InstanceID id : {0, -1, -2, -3, 1, 3, 4, std::numeric_limits<InstanceID>::min(),
                                std::numeric_limits<InstanceID>::max()}) {
        SCOPED_TRACE(id);
        FileLocalID found;
        EXPECT_FALSE(remapper.GetFileLocalID(id, found));
        EXPECT_EQ(found, (FileLocalID{-1, 0}));
        remapper.Remove(id);
    }
    EXPECT_EQ(remapper.GetEntryCount(), 1u);
}

} // namespace
} // namespace Velto
