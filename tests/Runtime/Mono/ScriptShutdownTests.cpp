// The shutdown of the runtime, in a binary of its own: the test shuts down the
// runtime the whole binary shares.
#include "BehaviourTestSupport.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

namespace Velto::Testing {

namespace {

bool g_QueuedReleaseRan = false;

// Counts the releases of a record that is an int.
void CountRelease(void* record)
{
    ++*static_cast<int*>(record);
}

class ScriptShutdownTests : public ScriptBehaviourTest {
protected:
    // The runtime is gone at the end: the usual leak checks cannot run.
    void TearDown() override {}
};

TEST_F(ScriptShutdownTests, QueuedReleasesAndAdoptedRecordsRunAtShutdownAndFinalizersDoNothingDuringIt)
{
    // A finished coroutine whose record only its managed handle keeps.
    GameObject& gameObject = NewGameObject("S");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOther"), nullptr);
    Frames(2);
    DestroyObjectImmediately(&gameObject);
    const int kept = Coroutine::GetLiveCount();
    EXPECT_GE(kept, 1);

    // Two records made for managed objects: the first one's finalizer
    // released it, the second one's object is still alive, and its finalizer
    // runs during the shutdown, when releases are not run: the shutdown
    // releases the record once the runtime has stopped.
    static int releases[2] = {};
    for (int& record : releases)
        AdoptManagedRecord(&record, CountRelease);
    ReleaseOnMainThread(CountRelease, &releases[0]);
    EXPECT_EQ(releases[0], 1);
    EXPECT_EQ(releases[1], 0);

    QueueFinalizerRelease([](void*) { g_QueuedReleaseRan = true; }, nullptr);
    DestroyTestObjects();
    MonoTestEnvironment::Get().TearDown();
    EXPECT_TRUE(g_QueuedReleaseRan);
    EXPECT_EQ(releases[0], 1) << "released once, by its finalizer";
    EXPECT_EQ(releases[1], 1) << "released by the shutdown";
    EXPECT_TRUE(IsScriptRuntimeShuttingDown());
    EXPECT_FALSE(IsScriptRuntimeRunning());
    // Finalizers that ran while the runtime shut down touched nothing: the
    // record is neither freed nor queued.
    EXPECT_EQ(GetQueuedFinalizerReleaseCount(), 0);
    EXPECT_LE(Coroutine::GetLiveCount(), kept);
}

} // namespace

} // namespace Velto::Testing
