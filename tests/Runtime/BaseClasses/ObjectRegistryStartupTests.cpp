// The registry's behaviour from a fresh process: the first runtime IDs, the
// table's starting size and its resizing. Every test here must run in a
// process of its own (or first); the tests that need a fresh registry after
// another test run as death tests, which re-run this program for that test alone.
#include "Runtime/BaseClasses/ObjectRegistry.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Velto
