/*
 * Checks the global object registry: how runtime IDs are handed out, lookup by ID and by class,
 * refusal of invalid or duplicate insertions, removal on destruction, and the routing of file-ID
 * loads through the persistent-object services. A fake of those services counts loads and file
 * detachments so the tests can see whether the registry asked for them. ScopedObject creates an
 * object and destroys it either at scope end or on an explicit Destroy. Other objects may already
 * hold runtime IDs in the same process, so ID checks here are relative, not exact.
 */
#include "Runtime/BaseClasses/ObjectRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/ConsoleCapture.h"
#include "Support/FakePersistentObjectServices.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace Velto {
namespace {

using Testing::ScopedObject;

class ObjectRegistryTests : public testing::Test {
protected:
    // Every test starts from an initialised object model; IDs already handed out are not reset.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

TEST_F(ObjectRegistryTests, RuntimeIDsStepDownByTwo)
{
    ScopedObject<EditorExtension> first = ScopedObject<EditorExtension>::Create();
    ScopedObject<EditorExtension> second = ScopedObject<EditorExtension>::Create();
    // Runtime IDs are negative, even and below -10; the exact value depends on what ran earlier,
    // so only the step of two is checked exactly.
    EXPECT_LT(first->GetInstanceID(), -10);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
}

TEST_F(ObjectRegistryTests, IDsThatAreNeverStoredAreNeverFound)
{
    ScopedObject<EditorExtension> object = ScopedObject<EditorExtension>::Create();
    // 0, -1 and -2 are never stored, so both lookup forms must miss them.
    for (const InstanceID id : {0, -1, -2}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FindObjectInRegistry(id), nullptr);
        EXPECT_EQ(FindObjectInRegistryLocked(id), nullptr);
    }
    // Captures console output while the refused insertion below runs.
    Testing::ConsoleCapture capture;
    Object* const raw = object.Get();
    const InstanceID kept = raw->GetInstanceID();
    // Forces an ID the registry never stores onto an already-registered object to check that
    // insertion refuses it.
    raw->SetInstanceID(-2);
    EXPECT_FALSE(AddObjectToRegistry(raw));
    EXPECT_EQ(FindObjectInRegistry(-2), nullptr);
    // Restores the real ID so the scoped destruction removes the entry the object was registered
    // under.
    raw->SetInstanceID(kept);
}

TEST_F(ObjectRegistryTests, DuplicateInsertionKeepsTheFirstObject)
{
    // Positive IDs are file IDs; this object takes 6000 and is registered.
    ScopedObject<EditorExtension> first = ScopedObject<EditorExtension>::Create(6000);
    // Read for the loading thread: it has the ID but is not registered yet.
    ScopedObject<EditorExtension> second(
        CreateObjectOfClass<EditorExtension>(6000, AllocatorLabel(), kCreateObjectOnLoadingThread));
    // The second object with ID 6000 is refused.
    EXPECT_FALSE(AddObjectToRegistry(second.Get()));
    // The first registration stays in place.
    EXPECT_EQ(FindObjectInRegistry(6000), first.Get());

    // The refused object's destruction must leave the first one registered.
    second.Destroy();
    EXPECT_EQ(FindObjectInRegistry(6000), first.Get());
    first.Destroy();
    EXPECT_EQ(FindObjectInRegistry(6000), nullptr);
}

TEST_F(ObjectRegistryTests, DestroyedObjectsLeaveTheRegistry)
{
    ScopedObject<EditorExtension> object = ScopedObject<EditorExtension>::Create();
    const InstanceID id = object->GetInstanceID();
    EXPECT_EQ(FindObjectInRegistry(id), object.Get());
    object.Destroy();
    EXPECT_EQ(FindObjectInRegistry(id), nullptr);
    EXPECT_FALSE(IsObjectAvailable(id));
    // Deleting null is accepted and must not crash.
    DeleteObjectInstance(nullptr);
}

TEST_F(ObjectRegistryTests, FindsObjectsOfAClassSortedRuntimeIDsFirst)
{
    ScopedObject<Material> fileObject = ScopedObject<Material>::Create(12);
    ScopedObject<Material> runtimeA = ScopedObject<Material>::Create();
    ScopedObject<Material> fileObject2 = ScopedObject<Material>::Create(4);
    ScopedObject<Material> runtimeB = ScopedObject<Material>::Create();
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();

    std::vector<Object*> materials;
    // Four materials; the texture has another class and is left out.
    EXPECT_EQ(FindObjectsOfClass(ClassIDs::Material, &materials, true), 4);
    // Sorted by ascending ID: runtimeB was created after runtimeA, so it has the lower, more
    // negative ID and comes first; then file IDs 4 and 12.
    EXPECT_THAT(materials, testing::ElementsAre(runtimeB.Get(), runtimeA.Get(), fileObject2.Get(), fileObject.Get()));

    std::vector<InstanceID> ids;
    EXPECT_EQ(FindInstanceIDsOfClass(ClassIDs::Material, &ids, true), 4);
    EXPECT_THAT(ids, testing::ElementsAre(runtimeB->GetInstanceID(), runtimeA->GetInstanceID(), 4, 12));

    // A base class finds every derived object; class 0 every object.
    EXPECT_EQ(FindObjectsOfClass(ClassIDs::NamedObject, nullptr, false), 5);
    std::vector<Object*> everything;
    // Class Object matches every live object, including ones other code may hold, so only a lower
    // bound is checked.
    const int total = FindObjectsOfClass(ClassIDs::Object, &everything, true);
    EXPECT_GE(total, 5);
    EXPECT_EQ(static_cast<int>(everything.size()), total);
    EXPECT_TRUE(std::is_sorted(everything.begin(), everything.end(), [](Object* a, Object* b) {
        return a->GetInstanceID() < b->GetInstanceID();
    }));
}

// 7000 is registered, 7002 is not, and the third ID is the object's own.
TEST_F(ObjectRegistryTests, ClearsLoadedInstanceIDs)
{
    ScopedObject<EditorExtension> loaded = ScopedObject<EditorExtension>::Create(7000);
    InstanceID ids[] = {7000, 7002, loaded->GetInstanceID(), 0};
    {
        // ClearLoadedInstanceIDs runs with the registry lock held; the braces release it before
        // the checks.
        ObjectRegistryAutoLock lock;
        // Zeroes each listed ID that is registered: 7000 and the object's own ID become 0, 7002
        // stays and 0 stays 0.
        ClearLoadedInstanceIDs(ids, 4);
    }
    EXPECT_THAT(ids, testing::ElementsAre(0, 7002, 0, 0));
}

TEST_F(ObjectRegistryTests, PersistentLoadsGoThroughThePersistentManager)
{
    Testing::FakePersistentObjectServices persistent;
    ScopedObject<EditorExtension> onDisk(CreateObjectOfClass<EditorExtension>(0));
    // The fake maps file ID 8000 to onDisk, which is registered under its own ID.
    persistent.loadable[8000] = onDisk.Get();

    // Negative and zero IDs never reach the persistent services, so loadCount stays 0.
    EXPECT_EQ(LoadPersistentObject(-20), nullptr);
    EXPECT_EQ(LoadPersistentObject(0), nullptr);
    EXPECT_EQ(persistent.loadCount, 0);
    // A file ID that is not registered triggers exactly one load.
    EXPECT_EQ(LoadPersistentObject(8000), onDisk.Get());
    EXPECT_EQ(persistent.loadCount, 1);
    // 8002 is not in the fake's map.
    EXPECT_EQ(LoadPersistentObject(8002), nullptr);

    // Available covers both a loadable file ID and a registered ID.
    EXPECT_TRUE(IsObjectAvailable(8000));
    EXPECT_TRUE(IsObjectAvailable(onDisk->GetInstanceID()));
    EXPECT_FALSE(IsObjectAvailable(8002));

    // On the main thread the registry comes first.
    EXPECT_EQ(ResolveInstanceIDThreadSafe(onDisk->GetInstanceID()), onDisk.Get());
    EXPECT_EQ(ResolveInstanceIDThreadSafe(8000), onDisk.Get());
    // Another thread takes the lock and asks for a loading-thread read.
    Object* fromThread = nullptr;
    // The same resolve from another thread must reach the same object.
    std::thread([&] { fromThread = ResolveInstanceIDThreadSafe(8000); }).join();
    EXPECT_EQ(fromThread, onDisk.Get());
}

// The fake persistent manager, given an entry for loads after a registry
// miss once the test turns it on.
class FakeWithUnregisteredLoads final : public Testing::FakePersistentObjectServices {
public:
    // While the entry is off, this defers to the base fake; once on, it counts each call and
    // answers only for 8100.
    Object* LoadUnregisteredObjectOnMainThread(InstanceID instanceID) override
    {
        if (!hasUnregisteredEntry)
            return FakePersistentObjectServices::LoadUnregisteredObjectOnMainThread(instanceID);
        ++unregisteredLoads;
        return instanceID == 8100 ? onDisk : nullptr;
    }

    bool hasUnregisteredEntry = false;
    int unregisteredLoads = 0;
    Object* onDisk = nullptr;
};

TEST_F(ObjectRegistryTests, LoadsAfterARegistryMissUseTheUnregisteredEntryWhenThereIsOne)
{
    FakeWithUnregisteredLoads persistent;
    ScopedObject<EditorExtension> onDisk(CreateObjectOfClass<EditorExtension>(0));
    persistent.loadable[8100] = onDisk.Get();

    // Without the entry: the ordinary load.
    EXPECT_EQ(LoadUnregisteredPersistentObject(0), nullptr);
    EXPECT_EQ(LoadUnregisteredPersistentObject(-20), nullptr);
    EXPECT_EQ(persistent.loadCount, 0);
    // With the entry off, the base behaviour ends in the ordinary load and loadCount reaches 1.
    EXPECT_EQ(LoadUnregisteredPersistentObject(8100), onDisk.Get());
    EXPECT_EQ(persistent.loadCount, 1);

    // With it: the entry alone, for PPtr resolution and main-thread resolves.
    persistent.onDisk = onDisk.Get();
    persistent.hasUnregisteredEntry = true;
    EXPECT_EQ(LoadUnregisteredPersistentObject(8100), onDisk.Get());
    EXPECT_EQ(PPtrToObject(8100), onDisk.Get());
    EXPECT_EQ(ResolveInstanceIDThreadSafe(8100), onDisk.Get());
    EXPECT_EQ(PPtrToObject(8102), nullptr);
    // One unregistered load per registry miss above: the two calls for 8100, the resolve and the
    // PPtr to 8102; loadCount is untouched.
    EXPECT_EQ(persistent.unregisteredLoads, 4);
    EXPECT_EQ(persistent.loadCount, 1);
    // A registered object is found without a load.
    EXPECT_EQ(PPtrToObject(onDisk->GetInstanceID()), onDisk.Get());
    EXPECT_EQ(persistent.unregisteredLoads, 4);
    // The ordinary entry is still the one LoadPersistentObject uses.
    EXPECT_EQ(LoadPersistentObject(8100), onDisk.Get());
    // The ordinary path still counts on loadCount.
    EXPECT_EQ(persistent.loadCount, 2);
}

TEST_F(ObjectRegistryTests, PersistentObjectsAreDetachedFromTheirFileBeforeDeletion)
{
    Testing::FakePersistentObjectServices persistent;
    ScopedObject<EditorExtension> transient = ScopedObject<EditorExtension>::Create();
    ScopedObject<EditorExtension> persistentObject = ScopedObject<EditorExtension>::Create(9000);
    persistentObject->SetIsPersistent(true);
    // A transient object is deleted without a detach.
    transient.Destroy();
    EXPECT_EQ(persistent.detachCount, 0);
    persistentObject.Destroy();
    // A persistent object is detached from its file once on deletion.
    EXPECT_EQ(persistent.detachCount, 1);
}

TEST_F(ObjectRegistryTests, FlagWordKeepsPersistenceHideFlagsAndMarkApart)
{
    ScopedObject<EditorExtension> object = ScopedObject<EditorExtension>::Create();
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_EQ(object->GetScratchMark(), 0u);
    object->SetIsPersistent(true);
    // The 0x30 bits are dropped; the value read back is 13.
    object->SetHideFlags(13 | 0x30);
    // Only the low eight bits are kept: 0x1A5 reads back as 0xA5.
    object->SetScratchMark(0x1A5);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetHideFlags(), 13);
    EXPECT_EQ(object->GetScratchMark(), 0xA5u);
    // Clearing hide flags leaves persistence and the mark as they were.
    object->ClearHideFlags();
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetScratchMark(), 0xA5u);
    // Clears persistence so the scoped destruction takes the transient path.
    object->SetIsPersistent(false);
}

TEST_F(ObjectRegistryTests, DisallowImmediateDestroyFlag)
{
    // Off by default.
    EXPECT_FALSE(GetDisallowImmediateDestroy());
    SetDisallowImmediateDestroy(true);
    EXPECT_TRUE(GetDisallowImmediateDestroy());
    // Reset so later tests in the process see the default.
    SetDisallowImmediateDestroy(false);
}

} // namespace
} // namespace Velto
