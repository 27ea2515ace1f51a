#include "Runtime/GUI/IDList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Velto {
namespace {

// The IDs one pass hands out for its hints, from the list's start.
std::vector<int32_t> RunPass(IDList& list, const std::vector<int32_t>& hints)
{
    list.ResetIdx();
    std::vector<int32_t> ids;
    for (const int32_t hint : hints)
        ids.push_back(list.NextIDFromHintList(hint));
    return ids;
}

constexpr int32_t kA = 11;
constexpr int32_t kB = 22;
constexpr int32_t kC = 33;
constexpr int32_t kX = 44;

TEST(IDListTests, AnEmptyListHandsOutTheCounterAndReusesItAfterAReset)
{
    IDList list;
    const int32_t counter = GetGlobalGUIState().nextControlID;
    EXPECT_EQ(list.NextIDFromHintList(kA), counter);
    EXPECT_EQ(GetGlobalGUIState().nextControlID, counter + 1);
    list.ResetIdx();
    EXPECT_EQ(list.NextIDFromHintList(kA), counter);
    EXPECT_EQ(GetGlobalGUIState().nextControlID, counter + 1);
}

// A, B, C; then A, X, B, C: A keeps its ID, X, B and C get new ones; the pass
// after that is stable again.
TEST(IDListTests, AControlComingInKeepsEarlierIDsAndIsStableFromTheNextPass)
{
    IDList list;
    const std::vector<int32_t> first = RunPass(list, {kA, kB, kC});
    EXPECT_EQ(RunPass(list, {kA, kB, kC}), first);

    const std::vector<int32_t> grown = RunPass(list, {kA, kX, kB, kC});
    EXPECT_EQ(grown[0], first[0]);
    for (size_t i = 1; i < grown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(first, testing::Not(testing::Contains(grown[i])));
    }
    EXPECT_EQ(RunPass(list, {kA, kX, kB, kC}), grown);
    EXPECT_EQ(RunPass(list, {kA, kX, kB, kC}), grown);
}

TEST(IDListTests, AControlDroppingOutLeavesTheOthersTheirIDs)
{
    IDList list;
    const std::vector<int32_t> first = RunPass(list, {kA, kB, kC});
    EXPECT_EQ(RunPass(list, {kA, kC}), (std::vector<int32_t>{first[0], first[2]}));
    EXPECT_EQ(RunPass(list, {kA, kB, kC}), first);
}

TEST(IDListTests, SkipToControlIDMovesToThePairButNotPastIt)
{
    IDList list;
    const std::vector<int32_t> ids = RunPass(list, {kA, kB, kA, kC});
    list.ResetIdx();
    list.SkipToControlID(ids[2]);
    EXPECT_EQ(list.position, 2u);
    EXPECT_EQ(list.NextIDFromHintList(kA), ids[2]);   // the second A, not the first
    list.SkipToControlID(ids[0]);   // behind the position: not found
    EXPECT_EQ(list.position, 3u);
    list.SkipToControlID(-5);
    EXPECT_EQ(list.position, 3u);
}

TEST(IDListTests, APairWithIDZeroGetsAFreshPair)
{
    IDList list;
    list.entries.push_back(IDList::Entry{kA, 0});
    const int32_t id = list.NextIDFromHintList(kA);
    EXPECT_NE(id, 0);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[1].controlID, id);
    EXPECT_EQ(list.position, 2u);
}

} // namespace
} // namespace Velto
