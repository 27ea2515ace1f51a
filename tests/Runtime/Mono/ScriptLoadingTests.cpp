#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>

namespace Velto::Testing {

namespace {

using testing::ElementsAre;

// Script behaviours meeting background loading: a data folder with a level
// ("level0", index 1: probe "one"), the build settings listing it, and the
// persistent manager. What a level switch leaves behind (its scene, the
// managers it fills in) goes at the end; the script manager stays.
class ScriptLoadingTests : public ScriptBehaviourTest {
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        m_Levels.Start({"Assets/Menu.scene", "Assets/One.scene"});
        BundleBuilder builder;
        builder.AddObject<PreloadData>("sharedassets1.assets", 1);
        builder.AddProbe("level0", "one");
        ASSERT_TRUE(builder.Write());
    }

    void TearDown() override
    {
        DeletePreloadManager();
        std::vector<InstanceID> gameObjects;
        FindInstanceIDsOfClass(ClassIDs::GameObject, &gameObjects, false);
        for (const InstanceID instanceID : gameObjects)
            DestroyObjectImmediately(FindObjectInRegistry(instanceID));
        ScriptBehaviourTest::TearDown();
        m_Levels.Finish();
    }

    ScriptLevelsEnvironment m_Levels;
};

// ---- Coroutines ----

TEST_F(ScriptLoadingTests, CoroutineYieldingALevelLoadGoesOnOnceTheLevelIsIntegrated)
{
    GameObject& keeper = NewGameObject("Keeper");
    MonoBehaviour& behaviour = AddScript(keeper, "CoroutineWaits");
    RegisterDontDestroyOnLoad(&keeper);
    Frame();
    TakeTrace();

    AsyncOperation* operation = LoadLevelAsync(nullptr, 1, false, true);
    ASSERT_NE(operation, nullptr);
    MonoObject* handle = CreateManagedAsyncOperation(operation);
    ASSERT_NE(handle, nullptr);
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOperation"), handle);
    EXPECT_TRUE(operation->HasCompletionCallback());

    // The load must complete in the next pass: its integration point replaces
    // the scene and keeps the marked game object with its coroutine. The
    // completion follows with the finished operations, which the loading
    // thread hands over as it leaves the operation: in that pass or at the
    // latest at the next one's integration point, before its frame-start calls.
    m_Integrate = &IntegrateLoadedOperations;
    Frame();
    EXPECT_TRUE(operation->IsDone());
    Frame();
    const std::vector<std::string> trace = TakeTrace();
    const auto resumed = std::find(trace.begin(), trace.end(), "operation 2");
    ASSERT_NE(resumed, trace.end()) << testing::PrintToString(trace);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "operation 2"), 1);
    EXPECT_EQ(*std::prev(resumed), "[frame]") << testing::PrintToString(trace);
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(FindObjectInRegistry(keeper.GetInstanceID()), &keeper);
    EXPECT_TRUE(keeper.IsActive());
    EXPECT_EQ(LiveObjectsOfClass(LevelProbe::kClassID).size(), 1u) << "the level's probe";
    EXPECT_EQ(Coroutine::GetLiveCount(), 0);
    operation->Release();
}

// ---- The unused-asset collection with the script runtime ----

TEST_F(ScriptLoadingTests, ScriptableObjectOnlyScriptsHoldFollowsTheScriptReferenceRule)
{
    struct Case {
        const char* name;
        bool includeScriptReferences;
        bool stays;
    };
    const Case cases[] = {
        {"script references included", true, true},
        {"script references not included", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBehaviour* settings = CreateObjectOfClass<MonoBehaviour>();
        settings->SetScript(PPtr<MonoScript>(&Script("SettingsAsset")));
        ASSERT_TRUE(settings->IsManagedInstanceBound());
        const InstanceID instanceID = settings->GetInstanceID();
        MonoObject* instance = settings->GetInstance();
        SetStaticObject("HeldObjects", "s_Held", instance);
        TakeTrace();

        ConsoleCapture capture;
        GarbageCollectSharedAssets(c.includeScriptReferences);
        if (c.stays) {
            EXPECT_THAT(TakeTrace(), ElementsAre());
            ASSERT_EQ(FindObjectInRegistry(instanceID), settings);
            EXPECT_EQ(settings->GetInstance(), instance) << "the same managed instance, held strongly again";
            EXPECT_TRUE(settings->IsManagedInstanceBound()) << "the instance points back to its behaviour";
            DestroyObjectImmediately(settings);
        } else {
            EXPECT_THAT(TakeTrace(), ElementsAre("SettingsAsset.OnDisable"));
            EXPECT_EQ(FindObjectInRegistry(instanceID), nullptr);
        }
        SetStaticObject("HeldObjects", "s_Held", nullptr);
        TakeTrace();
    }
}

} // namespace

} // namespace Velto::Testing
