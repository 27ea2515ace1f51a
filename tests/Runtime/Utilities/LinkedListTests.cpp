/*
 * Tests an intrusive linked list: each Item embeds a ListNode that points back to it, and a List
 * head links those nodes. Values walks a list with First and Next and reads each owner's value, so
 * every test checks order through it. The tests cover moving nodes between lists, nodes unlinking
 * when their owner dies, a head releasing its nodes when it dies, swapping and splicing whole
 * lists, and a SafeListIterator that survives changes made during a walk.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;

struct Item {
    // The node is given its owner, so GetOwner() in Values returns this Item.
    explicit Item(int v) : value(v), node(this) {}
    int value;
    ListNode<Item> node;
};

std::vector<int> Values(const List<Item>& list)
{
    std::vector<int> values;
    // The walk ends when Next gives nullptr, so an empty list yields an empty vector.
    for (ListNode<Item>* node = list.First(); node != nullptr; node = list.Next(node))
        values.push_back(node->GetOwner()->value);
    return values;
}

TEST(LinkedListTests, InsertBeforeMovesANodeBetweenLists)
{
    List<Item> a;
    List<Item> b;
    Item one(1), two(2), three(3);
    a.PushBack(one.node);
    a.PushBack(two.node);
    b.PushBack(three.node);
    b.PushBack(one.node);   // unlinked from a first
    EXPECT_THAT(Values(a), ElementsAre(2));
    EXPECT_THAT(Values(b), ElementsAre(3, 1));
    // two is inserted ahead of three and taken out of a, giving b 2, 3, 1 and leaving a empty.
    three.node.InsertBefore(two.node);
    EXPECT_THAT(Values(b), ElementsAre(2, 3, 1));
    EXPECT_TRUE(a.IsEmpty());
    two.node.InsertNodeBefore(two.node);   // itself: nothing
    EXPECT_THAT(Values(b), ElementsAre(2, 3, 1));
    EXPECT_EQ(b.CountList(), 3u);
}

TEST(LinkedListTests, NodesUnlinkThemselvesAndHeadsCutTheirElementsLoose)
{
    Item kept(1);
    {
        List<Item> list;
        auto gone = std::make_unique<Item>(2);
        list.PushBack(kept.node);
        list.PushBack(gone->node);
        // Destroying the Item takes its node out of the list, so only 1 remains.
        gone.reset();
        EXPECT_THAT(Values(list), ElementsAre(1));
    }
    // The head was destroyed at the closing brace, and kept's node is no longer in any list.
    EXPECT_FALSE(kept.node.IsInList());
    kept.node.Unlink();   // not linked: nothing
}

TEST(LinkedListTests, SwapAndAppendKeepOrderAndEmptyHeads)
{
    List<Item> a;
    List<Item> b;
    Item one(1), two(2), three(3);
    a.PushBack(one.node);
    a.PushBack(two.node);
    a.SwapLists(b);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_THAT(Values(b), ElementsAre(1, 2));
    a.PushBack(three.node);
    // Inserting before the head node adds the elements at the end: a holds 3, and b's 1, 2 follow
    // it.
    a.GetHead().InsertListBefore(b);
    EXPECT_THAT(Values(a), ElementsAre(3, 1, 2));
    EXPECT_TRUE(b.IsEmpty());
    Item four(4), five(5);
    b.PushBack(four.node);
    b.PushBack(five.node);
    // Splicing before node one puts b's 4, 5 between 3 and 1.
    one.node.InsertListBefore(b);
    EXPECT_THAT(Values(a), ElementsAre(3, 4, 5, 1, 2));
    a.ClearList();
    EXPECT_FALSE(one.node.IsInList());
    EXPECT_TRUE(a.IsEmpty());
}

TEST(LinkedListTests, SafeIteratorToleratesRemovalAndDestruction)
{
    List<Item> list;
    auto items = std::vector<std::unique_ptr<Item>>();
    for (int i = 0; i < 5; ++i) {
        items.push_back(std::make_unique<Item>(i));
        list.PushBack(items.back()->node);
    }
    Item added(99);
    std::vector<int> visited;
    {
        SafeListIterator<Item> iterator(list);
        // Trace: visiting 0 destroys item 2, unlinks item 3 and appends 99. Visiting 1 destroys
        // item 1. Only 4 is left to visit, so the walk sees 0, 1, 4.
        while (iterator.Next()) {
            Item& current = *iterator.Current().GetOwner();
            visited.push_back(current.value);
            if (current.value == 0) {
                items[2].reset();                 // destroyed before it is reached
                items[3]->node.Unlink();          // removed before it is reached
                list.PushBack(added.node);        // added during the walk: not visited
            }
            if (current.value == 1)
                items[1].reset();                 // destroys itself
        }
    }
    EXPECT_THAT(visited, ElementsAre(0, 1, 4));
    // Of the five items, 1 and 2 were destroyed and 3 was unlinked, so 0, 99, 4 remain.
    EXPECT_THAT(Values(list), ElementsAre(0, 99, 4));
}

TEST(LinkedListTests, ElementsNotReachedReturnToTheSource)
{
    List<Item> list;
    Item one(1), two(2), three(3);
    list.PushBack(one.node);
    list.PushBack(two.node);
    list.PushBack(three.node);
    {
        SafeListIterator<Item> iterator(list);
        // The iterator stops after the first node, and the list must still hold all three in their
        // order once the iterator is gone.
        ASSERT_TRUE(iterator.Next());
    }
    EXPECT_THAT(Values(list), ElementsAre(1, 2, 3));
}

} // namespace
} // namespace Velto
