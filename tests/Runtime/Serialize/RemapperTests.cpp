#include "Runtime/Serialize/Remapper.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

TEST(RemapperTests, StoredObjectsGetGrowingEvenIDs)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 2}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), 2);
    FileLocalID found;
    ASSERT_TRUE(remapper.GetFileLocalID(4, found));
    EXPECT_EQ(found, (FileLocalID{0, 2}));
    EXPECT_FALSE(remapper.GetFileLocalID(6, found));
    EXPECT_EQ(found, (FileLocalID{-1, 0}));

    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 1}), 10002);
    remapper.RaiseHighestInstanceID(5000);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 2}), 10004);
}

TEST(RemapperTests, RemovedIDsAreNeverHandedOutAgain)
{
    Remapper remapper;
    const InstanceID first = remapper.GetOrCreateInstanceID({3, 9});
    remapper.Remove(12345);   // unknown: nothing happens
    EXPECT_EQ(remapper.GetEntryCount(), 1u);
    remapper.Remove(first);
    EXPECT_FALSE(remapper.IsKnown(first));
    EXPECT_GT(remapper.GetOrCreateInstanceID({3, 9}), first);
}

TEST(RemapperTests, PreallocatedRangeServesOnlyItsOwnLocalIDs)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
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
    EXPECT_NE(beyond, 10002 + 2 * 8);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, -1}), 10022);

    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(remapper.GetFileLocalID(10016, found)) << "range IDs no longer look up";
    ASSERT_TRUE(remapper.GetFileLocalID(beyond, found));
    EXPECT_EQ(found, (FileLocalID{3, 8}));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({9, 1}), 10024);
}

TEST(RemapperTests, RangeThatCannotFitIsRefused)
{
    Remapper remapper;
    EXPECT_FALSE(remapper.PreallocateIDs(0, 0x7FFFFFFF));
    EXPECT_FALSE(remapper.HasPreallocatedIDs());
    EXPECT_FALSE(remapper.PreallocateIDs(0, -1));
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
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 2}), 0);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 3}), 0);
    ASSERT_EQ(capture.Reports().size(), 1u) << "reported once";
    EXPECT_EQ(capture.Reports()[0].message,
              "No instance IDs are left for stored objects (file 4, local ID 2 is not loaded)");
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1}), 2147483646) << "known objects keep their IDs";
    EXPECT_EQ(remapper.GetHighestInstanceID(), 2147483646);
    EXPECT_FALSE(remapper.IsKnown(0));
}

} // namespace
} // namespace Velto
