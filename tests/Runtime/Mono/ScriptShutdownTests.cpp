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

class ScriptShutdownTests : public ScriptBehaviourTest {
protected:
    // The runtime is gone at the end: the usual leak checks cannot run.
    void TearDown() override {}
};

TEST_F(ScriptShutdownTests, QueuedReleasesRunBeforeShutdownAndFinalizersDoNothingDuringIt)
{
    // A finished coroutine whose record only its managed handle keeps.
    GameObject& gameObject = NewGameObject("S");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOther"), nullptr);
    Frames(2);
    DestroyObjectImmediately(&gameObject);
    const int kept = Coroutine::GetLiveCount();
    EXPECT_GE(kept, 1);

    QueueFinalizerRelease([](void*) { g_QueuedReleaseRan = true; }, nullptr);
    DestroyTestObjects();
    MonoTestEnvironment::Get().TearDown();
    EXPECT_TRUE(g_QueuedReleaseRan);
    EXPECT_TRUE(IsScriptRuntimeShuttingDown());
    EXPECT_FALSE(IsScriptRuntimeRunning());
    // Finalizers that ran while the runtime shut down touched nothing: the
    // record is neither freed nor queued.
    EXPECT_EQ(GetQueuedFinalizerReleaseCount(), 0);
    EXPECT_LE(Coroutine::GetLiveCount(), kept);
}

} // namespace

} // namespace Velto::Testing
