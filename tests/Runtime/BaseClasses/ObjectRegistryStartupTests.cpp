// The registry's behaviour from a fresh process: the first runtime IDs, the
// table's starting size and its resizing. Every test here must run in a
// process of its own (or first); the tests that need a fresh registry after
// another test run as death tests, which re-run this program for that test alone.
#include "Runtime/BaseClasses/ObjectRegistry.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Velto {
namespace {

using Testing::CreateObjects;
using Testing::DestroyObjects;

class ObjectRegistryStartupTests : public testing::Test {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// In a fresh process: the first runtime objects get -12, -14, ..., and the
// persistent manager's start after at most 4994 of them moves the next to -10002.
void CheckFirstRuntimeIDsAndLoweredCounter()
{
    if (GetObjectRegistryStatistics().liveEntries != 0)
        std::exit(2);
    std::vector<Object*> objects = CreateObjects(3);
    if (objects[0]->GetInstanceID() != -12 || objects[1]->GetInstanceID() != -14 ||
        objects[2]->GetInstanceID() != -16)
        std::exit(3);
    std::vector<Object*> more = CreateObjects(4994 - 3);
    if (more.back()->GetInstanceID() != -10 - 2 * 4994)
        std::exit(4);
    LowerRuntimeInstanceIDCounter();
    std::vector<Object*> next = CreateObjects(1);
    if (next[0]->GetInstanceID() != -10002)
        std::exit(5);
    DestroyObjects(objects);
    DestroyObjects(more);
    DestroyObjects(next);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, FirstRuntimeIDsAndTheLoweredCounter)
{
    EXPECT_EXIT(CheckFirstRuntimeIDsAndLoweredCounter(), testing::ExitedWithCode(0), "");
}

// After more than 4994 runtime IDs the counter is already below -9999 and stays.
void CheckCounterLeftAfterManyIDs()
{
    std::vector<Object*> objects = CreateObjects(4996);
    if (objects.back()->GetInstanceID() != -10002)
        std::exit(2);
    LowerRuntimeInstanceIDCounter();
    std::vector<Object*> next = CreateObjects(1);
    if (next[0]->GetInstanceID() != -10004)
        std::exit(3);
    DestroyObjects(objects);
    DestroyObjects(next);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, CounterIsLeftAfterManyRuntimeIDs)
{
    EXPECT_EXIT(CheckCounterLeftAfterManyIDs(), testing::ExitedWithCode(0), "");
}

// The table starts with 131072 buckets and grows only past half of them in
// use (deleted buckets counted), to the next size that keeps it under half.
void CheckStartingSizeAndGrowth()
{
    const ObjectRegistryStatistics start = GetObjectRegistryStatistics();
    if (start.bucketCount != 131072 || start.growLoadFactor != 0.5f || start.shrinkLoadFactor != 0.2f ||
        start.liveEntries != 0)
        std::exit(2);
    std::vector<Object*> objects = CreateObjects(65536);
    if (GetObjectRegistryStatistics().bucketCount != 131072)
        std::exit(3);
    std::vector<Object*> oneMore = CreateObjects(1);
    if (GetObjectRegistryStatistics().bucketCount != 262144)
        std::exit(4);
    DestroyObjects(objects);
    DestroyObjects(oneMore);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, StartsWith131072BucketsAndGrowsPastHalf)
{
    EXPECT_EXIT(CheckStartingSizeAndGrowth(), testing::ExitedWithCode(0), "");
}

// After an erase, the next insertion shrinks a table whose live entries are
// below a fifth of its buckets: halved while above 32 buckets and the live
// entries stay below a fifth. Lookups still find every object.
void CheckShrinkAfterErase()
{
    std::vector<Object*> objects = CreateObjects(10);
    DeleteObjectInstance(objects.back());
    objects.pop_back();
    if (GetObjectRegistryStatistics().bucketCount != 131072)
        std::exit(2);
    objects.push_back(CreateObjectOfClass(ClassIDs::EditorExtension));
    // 9 live entries before the insertion: 131072 halves while the live
    // entries stay below a fifth of the size, down to the floor of 32.
    if (GetObjectRegistryStatistics().bucketCount != 32)
        std::exit(3);
    for (Object* object : objects) {
        if (FindObjectInRegistry(object->GetInstanceID()) != object)
            std::exit(4);
    }
    DestroyObjects(objects);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, ShrinksOnTheInsertionAfterAnErase)
{
    EXPECT_EXIT(CheckShrinkAfterErase(), testing::ExitedWithCode(0), "");
}

// Reserving room for a file's objects sizes the table once (after a pending
// shrink), so loading them needs no rebuild; lookups still find every object.
void CheckReserveSizesOnce()
{
    std::vector<Object*> objects = CreateObjects(10);
    DeleteObjectInstance(objects.back());
    objects.pop_back();
    ReserveObjectRegistry(70000);
    // 70009 entries stay under half of 262144 buckets.
    if (GetObjectRegistryStatistics().bucketCount != 262144)
        std::exit(2);
    std::vector<Object*> loaded = CreateObjects(70000);
    if (GetObjectRegistryStatistics().bucketCount != 262144)
        std::exit(3);
    for (const std::vector<Object*>* list : {&objects, &loaded}) {
        for (Object* object : *list) {
            if (FindObjectInRegistry(object->GetInstanceID()) != object)
                std::exit(4);
        }
    }
    ReserveObjectRegistry(0);
    if (GetObjectRegistryStatistics().bucketCount != 262144)
        std::exit(5);
    DestroyObjects(objects);
    DestroyObjects(loaded);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, ReservingSizesTheTableOnce)
{
    EXPECT_EXIT(CheckReserveSizesOnce(), testing::ExitedWithCode(0), "");
}

// A level of 100,000 game objects holds 200,000 objects, three times what the
// starting table is sized for: the table grows to keep them under half its
// buckets, and every object is found by its ID, also IDs beyond the range the
// direct table covers, and listed once in ID order; destroyed, none is left.
struct LevelIDRange {
    const char* name;
    InstanceID first;
    int count;
};
constexpr LevelIDRange kLevelIDRanges[] = {
    {"a level's file IDs", 10002, 200000},
    {"IDs past the direct table", (1 << 22) + 2, 1000},
    {"negative IDs past the direct table", -(1 << 22) - 1000000, 1000},
};

void CheckLevelOf200000Objects()
{
    std::vector<Object*> objects;
    for (const LevelIDRange& range : kLevelIDRanges) {
        for (int i = 0; i < range.count; ++i) {
            Object* object = CreateObjectOfClass(ClassIDs::EditorExtension, range.first + 2 * i);
            if (object == nullptr || object->GetInstanceID() != range.first + 2 * i)
                std::exit(2);
            objects.push_back(object);
        }
    }
    const ObjectRegistryStatistics grown = GetObjectRegistryStatistics();
    if (grown.liveEntries != objects.size() || grown.bucketCount != 524288)
        std::exit(3);
    for (Object* object : objects) {
        if (FindObjectInRegistry(object->GetInstanceID()) != object ||
            FindObjectInRegistryLocked(object->GetInstanceID()) != object)
            std::exit(4);
    }
    for (const LevelIDRange& range : kLevelIDRanges) {
        if (FindObjectInRegistry(range.first - 2) != nullptr || FindObjectInRegistry(range.first + 2 * range.count) != nullptr)
            std::exit(5);
    }
    std::vector<InstanceID> listed;
    if (FindInstanceIDsOfClass(ClassIDs::EditorExtension, &listed, true) != static_cast<int>(objects.size()) ||
        listed.size() != objects.size() || !std::is_sorted(listed.begin(), listed.end()) ||
        std::adjacent_find(listed.begin(), listed.end()) != listed.end())
        std::exit(6);
    std::vector<InstanceID> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    DestroyObjects(objects);
    for (InstanceID id : ids) {
        if (FindObjectInRegistry(id) != nullptr)
            std::exit(7);
    }
    if (GetObjectRegistryStatistics().liveEntries != 0)
        std::exit(8);
    std::exit(0);
}

TEST_F(ObjectRegistryStartupTests, ALevelOf200000ObjectsGrowsTheTableAndIsFoundWhole)
{
    EXPECT_EXIT(CheckLevelOf200000Objects(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Velto
