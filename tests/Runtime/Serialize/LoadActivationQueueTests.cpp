/*
 * Checks that a LoadActivationQueue activates its objects group by group in a fixed class rank.
 * Inside a group it keeps the order of Add unless told to sort by instance ID, and it skips
 * entries that no longer resolve. It also runs each object's consistency check right before that
 * object's activation. The fixture installs a persistence service that answers main-thread loads
 * from the objects the test read, so the sequence of requested IDs in s_Loaded shows the
 * activation order. Objects are created as if read on the loading thread, and TearDown frees them
 * after the service is detached.
 */
#include "Runtime/Serialize/LoadActivationQueue.h"

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/NullPersistentObjectServices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;

// An asset that records its consistency check and its activation.
class CheckedAsset : public NamedObject {
    // Class ID 187 is registered for these tests through kDeclaration; both overrides append to
    // the shared events list, tagged with the instance ID, so the interleaving of checks and
    // activations can be compared.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(CheckedAsset, NamedObject, 187)
public:
    using Super::Super;
    void CheckConsistency() override { events.push_back("check " + std::to_string(GetInstanceID())); }
    void ActivateAfterLoad(int) override { events.push_back("activate " + std::to_string(GetInstanceID())); }
    // Static, so every instance writes to one list; it outlives each test, which is why the check
    // test clears it first.
    static inline std::vector<std::string> events;
};
VELTO_IMPLEMENT_OBJECT_CLASS(CheckedAsset, ClassKind::Concrete)
const Testing::TestClassDeclaration kDeclaration(&CheckedAsset::DeclareClass);

// Objects read for a batch but not registered yet: each activation resolves
// its entry through the persistent manager, whose loads are recorded here.
class LoadActivationQueueTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        // Both recording maps are static and outlive a test, so they are emptied before the
        // service that uses them is installed.
        s_Loaded.clear();
        s_Objects.clear();
        SetPersistentObjectServices(&m_Persistent);
    }
    void TearDown() override
    {
        SetPersistentObjectServices(nullptr);
        // Every object ReadObject made is freed here, whether or not a queue activated it; the
        // tests never delete read objects themselves.
        for (const auto& [instanceID, object] : s_Objects)
            DeleteObjectWithAllocator(object);
    }

    static Object& ReadObject(ClassID classID, InstanceID instanceID)
    {
        // Created with the loading-thread flag, as a file read would, and kept by ID so the
        // persistence service can return it and TearDown can free it.
        Object* const object =
            CreateObjectOfClass(classID, instanceID, AllocatorLabel(), kCreateObjectOnLoadingThread);
        s_Objects[instanceID] = object;
        return *object;
    }

    // Static because the nested persistence class reads and appends to them without any pointer to
    // the fixture.
    static inline std::vector<InstanceID> s_Loaded;
    static inline std::map<InstanceID, Object*> s_Objects;

private:
    // Loads on the main thread from s_Objects, recorded in s_Loaded.
    class RecordingPersistence final : public NullPersistentObjectServices {
    public:
        Object* LoadObjectOnMainThread(InstanceID instanceID) override
        {
            // Every request is recorded, including those for IDs it cannot return, which get
            // nullptr.
            s_Loaded.push_back(instanceID);
            const auto found = s_Objects.find(instanceID);
            return found != s_Objects.end() ? found->second : nullptr;
        }
    };
    RecordingPersistence m_Persistent;
};

TEST_F(LoadActivationQueueTests, ClassGroupsActivateInRankOrder)
{
    LoadActivationQueue queue;
    // Six objects are added after reserving five, and all six are expected back, so the
    // reservation is not a limit.
    queue.Reserve(5);
    queue.Add(ReadObject(ClassIDs::GameObject, 2));
    queue.Add(ReadObject(ClassIDs::Transform, 4));
    queue.Add(ReadObject(ClassIDs::Rigidbody, 6));
    queue.Add(ReadObject(ClassIDs::MonoBehaviour, 8));
    queue.Add(ReadObject(ClassIDs::Mesh, 10));
    queue.Add(ReadObject(ClassIDs::BoxCollider, 12));
    queue.ActivateAll(kActivateInstantiated);
    // The expected order implies the ranks: Mesh first, then Rigidbody, then GameObject and
    // Transform in the order added, then BoxCollider, then MonoBehaviour, although MonoBehaviour
    // was added before BoxCollider.
    EXPECT_THAT(s_Loaded, ElementsAre(10, 6, 2, 4, 12, 8));
}

TEST_F(LoadActivationQueueTests, SortingOrdersEachGroupByInstanceID)
{
    LoadActivationQueue sorted;
    sorted.Add(ReadObject(ClassIDs::Transform, 8));
    sorted.Add(ReadObject(ClassIDs::GameObject, 6));
    sorted.Add(ReadObject(ClassIDs::Mesh, 20));
    sorted.Add(ReadObject(ClassIDs::Texture2D, 14));
    sorted.SortAndActivateAll(kActivateIntegratedFromLoadingThread);
    // Texture2D 14 precedes Mesh 20 and GameObject 6 precedes Transform 8: sorting orders each
    // group by instance ID while the Mesh group stays ahead of the GameObject group.
    EXPECT_THAT(s_Loaded, ElementsAre(14, 20, 6, 8));

    s_Loaded.clear();
    LoadActivationQueue unsorted;
    // The same two objects, reused from the first queue, added with the Transform first.
    unsorted.Add(*s_Objects[8]);
    unsorted.Add(*s_Objects[6]);
    unsorted.ActivateAll(kActivateInstantiated);
    // Without sorting, the shared group keeps the order of Add, so 8 comes before 6.
    EXPECT_THAT(s_Loaded, ElementsAre(8, 6));
}

TEST_F(LoadActivationQueueTests, EntriesThatNoLongerResolveAreSkipped)
{
    LoadActivationQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    queue.ActivateAll(kActivateInstantiated);   // empty: nothing happens
    EXPECT_TRUE(s_Loaded.empty());

    // Made at runtime rather than read, so it is absent from s_Objects.
    Object* const runtime = CreateObjectOfClass(ClassIDs::GameObject);
    queue.Add(*runtime);
    queue.Add(ReadObject(ClassIDs::Mesh, 30));
    // Deleting it before activation leaves the queue holding an entry that no longer resolves.
    DeleteObjectInstance(runtime);
    queue.ActivateAll(kActivateInstantiated);
    EXPECT_THAT(s_Loaded, ElementsAre(30));   // the runtime entry is not looked up in any file
    // ActivateAll does not drain the queue; its entries remain afterwards.
    EXPECT_FALSE(queue.IsEmpty());
}

TEST_F(LoadActivationQueueTests, ReadObjectsAreCheckedBeforeTheirActivation)
{
    CheckedAsset::events.clear();
    LoadActivationQueue queue;
    queue.Add(ReadObject(CheckedAsset::kClassID, 40));
    queue.Add(ReadObject(CheckedAsset::kClassID, 42));
    // Sorted activation runs check then activate for each object in turn, not all checks first.
    queue.SortAndActivateAll(kActivateIntegratedFromLoadingThread);
    // A single object activated outside any queue follows the same check-then-activate order.
    ActivateObjectAfterLoad(ReadObject(CheckedAsset::kClassID, 44), kActivateLoadedOnMainThread);
    EXPECT_THAT(CheckedAsset::events,
                ElementsAre("check 40", "activate 40", "check 42", "activate 42", "check 44", "activate 44"));
}

} // namespace
} // namespace Velto
