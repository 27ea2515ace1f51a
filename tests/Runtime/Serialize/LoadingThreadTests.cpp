/*
 * Exercises PersistentManager's loading-thread path, where file objects are read, sometimes on a
 * separate std::thread, into a queue of thread-loaded objects that are not yet in the object
 * registry. The main thread later integrates that queue, fully or within a time budget, once the
 * loading thread has allowed it. ResolvingAsset records which thread read its data, what its
 * reference resolved to during the read, how many reads happened and which activation mode it
 * received. HeldAsset stops inside its read on two semaphores, so the main thread can observe an
 * incomplete record. Files are written with BundleBuilder and addressed through instance IDs the
 * manager derives from path and local ID.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Velto {
namespace {

using Testing::BundleBuilder;

// An asset that resolves its reference as soon as its data is read (on the
// loading thread for background reads) and records how it was activated.
class ResolvingAsset : public NamedObject {
    // Class ID 188; its transfer adds a single reference field after the base fields.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ResolvingAsset, NamedObject, 188)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    void AfterDataRead() override
    {
        // Recorded so a test can tell a background read from a synchronous one.
        readOnMainThread = CurrentThreadIsMainThread();
        // Resolved during the read, before integration, so this finds the target only if the
        // thread-safe lookup also sees objects still in the thread-loaded queue.
        resolved = ResolveInstanceIDThreadSafe(m_Reference.GetInstanceID());
        ++readCount;
    }
    // Keeps the mode the manager passes, so tests can check the object went through thread-loaded
    // integration.
    void ActivateAfterLoad(int loadMode) override { activationMode = loadMode; }

    PPtr<Object> m_Reference;
    Object* resolved = nullptr;
    bool readOnMainThread = true;
    int activationMode = -1;
    // Atomic because reads can run on the loading thread while the test thread resets or reads the
    // count.
    static std::atomic<int> readCount;

protected:
    ~ResolvingAsset() override = default;
};

std::atomic<int> ResolvingAsset::readCount{0};

VELTO_IMPLEMENT_OBJECT_CLASS(ResolvingAsset, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ResolvingAsset)

template<class TransferFunction>
void ResolvingAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Reference, "m_Reference");
}

const Testing::TestClassDeclaration kDeclaration(&ResolvingAsset::DeclareClass);

// An asset whose data read signals the test and then waits until the test lets
// it finish, so that the main thread sees its record while it is incomplete.
class HeldAsset : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(HeldAsset, NamedObject, 189)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    void AfterDataRead() override
    {
        // Signals the test that the read has started, then blocks until the test posts release;
        // with null pointers both steps are skipped, so a HeldAsset read elsewhere never blocks.
        if (s_Reached != nullptr)
            s_Reached->Post();
        if (s_Release != nullptr)
            s_Release->Wait();
    }

    // Point at semaphores local to one test, which clears them before those semaphores go out of
    // scope.
    static Semaphore* s_Reached;
    static Semaphore* s_Release;

protected:
    ~HeldAsset() override = default;
};

Semaphore* HeldAsset::s_Reached = nullptr;
Semaphore* HeldAsset::s_Release = nullptr;

VELTO_IMPLEMENT_OBJECT_CLASS(HeldAsset, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(HeldAsset)

template<class TransferFunction>
void HeldAsset::Transfer(TransferFunction& transfer)
{
    // No fields of its own; the pause happens in AfterDataRead, not in the transfer.
    Super::Transfer(transfer);
}

const Testing::TestClassDeclaration kHeldDeclaration(&HeldAsset::DeclareClass);

class LoadingThreadTests : public testing::Test {
protected:
    // Writes count ResolvingAssets (local IDs 1 ... count) to a file; asset i
    // refers to asset references[i] (0: none).
    std::string WriteAssets(const std::string& name, const std::vector<int32_t>& references)
    {
        BundleBuilder builder;
        std::vector<ResolvingAsset*> assets;
        for (size_t i = 0; i < references.size(); ++i)
            assets.push_back(&builder.AddObject<ResolvingAsset>(name));
        // References are set only after every asset exists, so one can point forward; {2, 1} makes
        // asset 0 refer to assets[1] and asset 1 refer to assets[0].
        for (size_t i = 0; i < references.size(); ++i) {
            if (references[i] != 0)
                assets[i]->m_Reference = PPtr<Object>(assets[static_cast<size_t>(references[i] - 1)]);
        }
        EXPECT_TRUE(builder.Write());
        // The name is also the path later passed to the manager.
        return name;
    }

    InstanceID IDOf(const std::string& path, int32_t localID)
    {
        return m_Environment.Manager().InstanceIDForPathAndLocalID(path, localID);
    }

    ResolvingAsset* Queued(InstanceID instanceID)
    {
        // Yields nullptr when the ID is not in the thread-loaded queue, so tests use it both to
        // fetch a queued object and to check absence.
        return static_cast<ResolvingAsset*>(m_Environment.Manager().FindThreadLoadedObject(instanceID));
    }

    Testing::LoadingTestEnvironment m_Environment;
};

TEST_F(LoadingThreadTests, APreallocatedBatchTakesAFreshRangeAndNoRemapperEntries)
{
    const std::string path = WriteAssets("assets", {0, 0, 0, 0, 0});
    PersistentManager& manager = m_Environment.Manager();
    // After this reservation the remapper's highest instance ID stands at 10000.
    manager.ReserveStartupIDRange();
    ASSERT_EQ(manager.GetRemapper().GetHighestInstanceID(), 10000);

    const std::vector<int32_t> localIDs = {1, 5};
    std::vector<InstanceID> instanceIDs;
    // The last argument asks for preallocated IDs; only local IDs 1 and 5 of the five written
    // assets are read, and 0 signals success.
    ASSERT_EQ(manager.ReadFileObjectsForLoadingThread(path, &localIDs, instanceIDs, true), 0);
    // The batch takes fresh IDs above 10000 and the highest ID moves to the last of them, while
    // the remapper records no entry for them.
    EXPECT_EQ(instanceIDs, (std::vector<InstanceID>{10004, 10012}));
    EXPECT_EQ(manager.GetRemapper().GetHighestInstanceID(), 10012);
    EXPECT_FALSE(manager.GetRemapper().IsKnown(10004));
    EXPECT_EQ(FindObjectInRegistry(10004), nullptr) << "not registered before integration";
    EXPECT_TRUE(manager.IsThreadLoading(10004));
    // Queued objects count as available although they are not registered yet.
    EXPECT_TRUE(IsObjectAvailable(10012));

    manager.ActivateThreadLoadedObjects();
    EXPECT_FALSE(manager.HasThreadLoadedObjects());
    for (const InstanceID instanceID : instanceIDs) {
        SCOPED_TRACE(instanceID);
        ResolvingAsset* const asset = DynamicObjectCast<ResolvingAsset>(FindObjectInRegistry(instanceID));
        ASSERT_NE(asset, nullptr);
        // Objects with preallocated IDs integrate as non-persistent, unlike the path-mapped
        // objects in the other tests.
        EXPECT_FALSE(asset->IsPersistent());
        EXPECT_EQ(asset->activationMode, kActivateIntegratedFromLoadingThread);
    }
}

TEST_F(LoadingThreadTests, ObjectsReferringToEachOtherAreReadOnceOnTheLoadingThread)
{
    const std::string path = WriteAssets("pair", {2, 1});
    ResolvingAsset::readCount = 0;
    std::vector<InstanceID> instanceIDs;
    std::thread loadingThread(
        [&] { m_Environment.Manager().ReadFileObjectsForLoadingThread(path, nullptr, instanceIDs, false); });
    loadingThread.join();

    ASSERT_EQ(instanceIDs.size(), 2u);
    EXPECT_EQ(ResolvingAsset::readCount, 2);
    ResolvingAsset* const first = Queued(instanceIDs[0]);
    ResolvingAsset* const second = Queued(instanceIDs[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->readOnMainThread);
    // Each resolves its reference to the other queued object while both are still outside the
    // registry.
    EXPECT_EQ(first->resolved, second);
    EXPECT_EQ(second->resolved, first) << "a reference back finds the object being read";
    EXPECT_TRUE(first->IsPersistent());
    m_Environment.Manager().ActivateThreadLoadedObjects();
    // Integration registers the very object that was read, not a new one.
    EXPECT_EQ(FindObjectInRegistry(instanceIDs[1]), second);
}

TEST_F(LoadingThreadTests, TimedIntegrationWaitsForTheLoadingThreadsLeaveThenDrainsInOrder)
{
    const std::string path = WriteAssets("batch", {0, 0, 0});
    PersistentManager& manager = m_Environment.Manager();
    Semaphore read;
    Semaphore allow;
    std::vector<InstanceID> instanceIDs;
    std::thread loadingThread([&] {
        manager.ReadFileObjectsForLoadingThread(path, nullptr, instanceIDs, false);
        read.Post();
        allow.Wait();
        // The hand-over waits for the test's permission, so the first timed integration below
        // finds nothing it may integrate.
        manager.AllowIntegrationAndWait();
    });
    ASSERT_TRUE(read.Wait());
    // Even a one-second budget integrates nothing, because the loading thread has not called
    // AllowIntegrationAndWait yet.
    manager.ActivateThreadLoadedObjectsTimed(1.0);
    EXPECT_EQ(FindObjectInRegistry(instanceIDs[0]), nullptr) << "nothing is integrated until the thread allows it";

    allow.Post();
    std::vector<InstanceID> integrated;
    // A zero budget must still make progress on each call or this loop would never end; each pass
    // notes IDs the first time they appear in the registry, which yields the integration order.
    while (manager.HasThreadLoadedObjects()) {
        manager.ActivateThreadLoadedObjectsTimed(0.0);
        for (const InstanceID instanceID : instanceIDs) {
            if (FindObjectInRegistry(instanceID) != nullptr &&
                std::find(integrated.begin(), integrated.end(), instanceID) == integrated.end())
                integrated.push_back(instanceID);
        }
    }
    loadingThread.join();
    // Objects integrate in the order the file read produced them.
    EXPECT_EQ(integrated, instanceIDs);
    for (const InstanceID instanceID : instanceIDs)
        EXPECT_EQ(static_cast<ResolvingAsset*>(FindObjectInRegistry(instanceID))->activationMode,
                  kActivateIntegratedFromLoadingThread);
}

TEST_F(LoadingThreadTests, AllowingIntegrationWakesAMainThreadWaitingForLoading)
{
    const std::string path = WriteAssets("batch", {0, 0});
    PersistentManager& manager = m_Environment.Manager();
    // The hand-over event is global, so a signal left by an earlier test could otherwise satisfy
    // the wait below.
    ThreadEvent& handOver = GetLoadingHandOverEvent();
    handOver.WaitFor(0.0);   // forget an earlier hand-over
    Semaphore read;
    std::vector<InstanceID> instanceIDs;
    std::thread loadingThread([&] {
        manager.ReadFileObjectsForLoadingThread(path, nullptr, instanceIDs, false);
        read.Post();
        manager.AllowIntegrationAndWait();
    });
    ASSERT_TRUE(read.Wait());
    // A bound only a lost wake-up reaches.
    ASSERT_TRUE(handOver.WaitFor(10.0));
    // After the loading thread allowed integration the manager reports integrable objects, and
    // reports none once the queue is drained.
    EXPECT_TRUE(manager.HasIntegrableObjects());
    while (manager.HasThreadLoadedObjects())
        manager.ActivateThreadLoadedObjectsTimed(1.0);
    loadingThread.join();
    EXPECT_FALSE(manager.HasIntegrableObjects());
    for (const InstanceID instanceID : instanceIDs)
        EXPECT_NE(FindObjectInRegistry(instanceID), nullptr);
}

TEST_F(LoadingThreadTests, AnOnDemandLoadTakesAQueuedObjectInsteadOfReadingItAgain)
{
    const std::string path = WriteAssets("assets", {0, 0});
    PersistentManager& manager = m_Environment.Manager();
    ResolvingAsset::readCount = 0;
    std::vector<InstanceID> instanceIDs;
    // Read synchronously on the test thread; both objects end up queued, not registered.
    ASSERT_EQ(manager.ReadFileObjectsForLoadingThread(path, nullptr, instanceIDs, false), 0);
    ResolvingAsset* const queued = Queued(instanceIDs[1]);
    ASSERT_NE(queued, nullptr);

    // Resolving the second object on demand returns the queued instance: there is no third read,
    // it is activated with the integrated-from-loading-thread mode and leaves the queue while the
    // first stays queued.
    EXPECT_EQ(PPtrToObject(instanceIDs[1]), queued);
    EXPECT_EQ(ResolvingAsset::readCount, 2);
    EXPECT_EQ(queued->activationMode, kActivateIntegratedFromLoadingThread);
    EXPECT_FALSE(manager.IsThreadLoading(instanceIDs[1]));
    EXPECT_TRUE(manager.IsThreadLoading(instanceIDs[0]));
    // Drains the remaining queued object before the test ends.
    manager.ActivateThreadLoadedObjects();
}

TEST_F(LoadingThreadTests, ListReadsSkipLoadedQueuedAndUnknownObjects)
{
    const std::string path = WriteAssets("assets", {0, 0, 0});
    PersistentManager& manager = m_Environment.Manager();
    const InstanceID loaded = IDOf(path, 1);
    const InstanceID queued = IDOf(path, 2);
    const InstanceID fresh = IDOf(path, 3);
    // Loaded on demand before any thread read, so this object is already registered.
    ASSERT_NE(PPtrToObject(loaded), nullptr);
    const std::vector<int32_t> second = {2};
    std::vector<InstanceID> ignored;
    // Queues only local ID 2.
    manager.ReadFileObjectsForLoadingThread(path, &second, ignored, false);
    ResolvingAsset* const queuedObject = Queued(queued);

    ResolvingAsset::readCount = 0;
    // The list holds an already loaded ID, a queued ID, an ID the manager does not know, 0 and the
    // fresh ID twice; 6 is the element count.
    const InstanceID list[] = {loaded, queued, 999998, 0, fresh, fresh};
    manager.ReadObjectsForLoadingThread(list, 6);
    EXPECT_EQ(ResolvingAsset::readCount, 1) << "only the fresh object is read, once";
    EXPECT_EQ(Queued(queued), queuedObject);
    EXPECT_NE(Queued(fresh), nullptr);
    EXPECT_EQ(Queued(loaded), nullptr);
    manager.ActivateThreadLoadedObjects();
}

TEST_F(LoadingThreadTests, AnObjectStillBeingReadIsNeitherActivatedNorIntegrated)
{
    BundleBuilder builder;
    builder.AddObject<HeldAsset>("held");
    ASSERT_TRUE(builder.Write());
    PersistentManager& manager = m_Environment.Manager();
    // Taken before the read starts, so the object can be queried while that read is blocked.
    const InstanceID held = IDOf("held", 1);
    Semaphore reached;
    Semaphore release;
    HeldAsset::s_Reached = &reached;
    HeldAsset::s_Release = &release;
    std::vector<InstanceID> instanceIDs;
    std::thread loadingThread([&] { manager.ReadFileObjectsForLoadingThread("held", nullptr, instanceIDs, false); });
    // Returns once the loading thread is inside AfterDataRead, with the object's record present
    // but incomplete.
    EXPECT_TRUE(reached.Wait());

    {
        Testing::ConsoleCapture capture;
        // Activating the incomplete record fails with a single console report and leaves the
        // object queued as thread loading.
        EXPECT_EQ(manager.ActivateIfThreadLoaded(held), nullptr);
        EXPECT_TRUE(manager.IsThreadLoading(held));
        EXPECT_EQ(capture.Reports().size(), 1u);
        EXPECT_TRUE(capture.Contains(
            "Internal thread activation error. Activating object that has not been fully thread loaded."));
    }

    // Once the loading thread allows integration, the timed integration stops
    // at the incomplete record instead of registering it.
    std::thread waiter([&] { manager.AllowIntegrationAndWait(); });
    {
        // AllowIntegrationAndWait runs on its own thread because the loading thread is blocked in
        // the read; this loop stops at the first console report, which must be the stall message
        // alone.
        Testing::ConsoleCapture capture;
        while (capture.Reports().empty())
            manager.ActivateThreadLoadedObjectsTimed(1.0);
        EXPECT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "Stalling Integration because ThreadAwake for object is not completed");
        EXPECT_EQ(FindObjectInRegistry(held), nullptr);
    }

    // Lets the read finish, after which the loading thread returns and the record becomes
    // integrable.
    release.Post();
    loadingThread.join();
    while (manager.HasThreadLoadedObjects())
        manager.ActivateThreadLoadedObjectsTimed(1.0);
    waiter.join();
    // The static pointers are cleared before the local semaphores are destroyed.
    HeldAsset::s_Reached = nullptr;
    HeldAsset::s_Release = nullptr;
    EXPECT_NE(FindObjectInRegistry(held), nullptr) << "integrated once its read completed";
}

TEST_F(LoadingThreadTests, AFileThatCannotBeOpenedQueuesNothing)
{
    std::vector<InstanceID> instanceIDs;
    // A missing file returns 1 even with preallocation requested, and leaves no preallocated IDs
    // behind.
    EXPECT_EQ(m_Environment.Manager().ReadFileObjectsForLoadingThread("missing", nullptr, instanceIDs, true), 1);
    EXPECT_FALSE(m_Environment.Manager().HasThreadLoadedObjects());
    EXPECT_FALSE(m_Environment.Manager().GetRemapper().HasPreallocatedIDs());
}

} // namespace
} // namespace Velto
