/*
 * Checks the manager table: which class each slot expects, whether the class is a global or a
 * level manager, and that slots start empty. It also checks how filling, emptying or destroying a
 * manager shows through the index, table and typed getters, and how the player-settings slot
 * drives the console-ready flag. A last pair of tests covers the required getter and how it
 * aborts. Every test works on the one process-wide table, so each test empties any slot it fills
 * before it ends.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::ScopedObject;

class ManagerContextTests : public testing::Test {
protected:
    // Each test begins from a freshly initialized object model, so the table's class IDs are set
    // and its managers empty.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// One expected row per slot: the slot index, the class name reported for it and the class ID the
// table stores for it.
struct SlotCase {
    int slot;
    const char* className;
    ClassID classID;
};
constexpr SlotCase kSlots[] = {
    {kPlayerSettingsSlot, "PlayerSettings", 129},   {kInputManagerSlot, "InputManager", 13},
    {kTagManagerSlot, "TagManager", 78},             {kAudioManagerSlot, "AudioManager", 11},
    {kScriptMapperSlot, "ScriptMapper", 94},         {kMonoManagerSlot, "MonoManager", 116},
    {kRenderManagerSlot, "RenderManager", 30},       {kTimeManagerSlot, "TimeManager", 5},
    {kAnimationManagerSlot, "AnimationManager", 71}, {kDelayedCallManagerSlot, "DelayedCallManager", 98},
    {kPhysicsManagerSlot, "PhysicsManager", 55},     {kBuildSettingsSlot, "BuildSettings", 141},
    {kNotificationManagerSlot, "NotificationManager", 52}, {kQualitySettingsSlot, "QualitySettings", 47},
    {kResourceManagerSlot, "ResourceManager", 147},  {kNetworkManagerSlot, "NetworkManager", 149},
    {kMasterServerInterfaceSlot, "MasterServerInterface", 155}, {kSceneSlot, "Scene", 29},
    {kRenderSettingsSlot, "RenderSettings", 104},    {kHaloManagerSlot, "HaloManager", 127},
    {kLightmapSettingsSlot, "LightmapSettings", 157},
};

TEST_F(ManagerContextTests, SlotsExpectTheirManagerClasses)
{
    // The table must list every slot exactly once, so adding a slot without a row here fails to
    // compile.
    static_assert(std::size(kSlots) == kManagerCount);
    const GameManagerTable& table = GetManagerTable();
    for (const SlotCase& c : kSlots) {
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(GetManagerSlotClassName(c.slot), c.className);
        EXPECT_EQ(table.classIDs[c.slot], c.classID);
        EXPECT_EQ(table.managers[c.slot], nullptr);
        // Slots below kGlobalManagerCount hold global managers and every later slot holds a level
        // manager, so each class must derive from exactly one of the two bases.
        const bool global = c.slot < kGlobalManagerCount;
        EXPECT_EQ(IsDerivedFromClassID(c.classID, ClassIDs::GlobalGameManager), global);
        EXPECT_EQ(IsDerivedFromClassID(c.classID, ClassIDs::LevelGameManager), !global);
    }
    // Indices outside 0..kManagerCount-1 answer null instead of reading past the table.
    EXPECT_EQ(GetManagerByIndex(-1), nullptr);
    EXPECT_EQ(GetManagerByIndex(kManagerCount), nullptr);
}

TEST_F(ManagerContextTests, UnregisteredManagerClassLeavesTheSlotUnexpected)
{
    // A table built by hand has -1 in every class-ID entry until InitManagerClassIDs fills it.
    GameManagerTable table;
    EXPECT_EQ(table.classIDs[kSceneSlot], -1);
    InitManagerClassIDs(table);
    EXPECT_EQ(table.classIDs[kSceneSlot], ClassIDs::Scene);
}

TEST_F(ManagerContextTests, DestroyingAManagerEmptiesItsSlot)
{
    ScopedObject<TimeManager> timeManager = ScopedObject<TimeManager>::Create();
    // The typed getter GetTimeManager answers the same object as the index and table lookups; an
    // unfilled slot such as physics answers null.
    SetManagerByIndex(kTimeManagerSlot, timeManager.Get());
    EXPECT_EQ(GetManagerByIndex(kTimeManagerSlot), timeManager.Get());
    EXPECT_EQ(GetManagerFromTable(kTimeManagerSlot), timeManager.Get());
    EXPECT_EQ(GetTimeManager(), timeManager.Get());
    EXPECT_EQ(GetPhysicsManager(), nullptr);

    // Destroying the manager empties its slot without a call to SetManagerByIndex.
    timeManager.Destroy();
    EXPECT_EQ(GetManagerByIndex(kTimeManagerSlot), nullptr);
    EXPECT_EQ(GetTimeManager(), nullptr);
}

// The console chooses its stream by whether the player settings exist: the
// table tells it whenever the player-settings slot is filled or emptied (by
// hand or by the manager's destruction).
TEST_F(ManagerContextTests, ThePlayerSettingsSlotTellsTheConsoleWhetherTheyExist)
{
    // The console-ready flag is process-wide, so it is saved here and restored at the end to leave
    // other tests unaffected.
    const bool saved = IsConsoleReady();
    SetConsoleReady(false);
    ScopedObject<TimeManager> other = ScopedObject<TimeManager>::Create();
    // Filling a slot other than the player-settings slot does not touch the flag.
    SetManagerByIndex(kTimeManagerSlot, other.Get());
    EXPECT_FALSE(IsConsoleReady());
    SetManagerByIndex(kTimeManagerSlot, nullptr);

    // Any object placed in the player-settings slot sets the flag; the test uses an InputManager,
    // so the class of the object is not what counts.
    ScopedObject<InputManager> settings = ScopedObject<InputManager>::Create();
    SetManagerByIndex(kPlayerSettingsSlot, settings.Get());
    EXPECT_TRUE(IsConsoleReady());
    SetManagerByIndex(kPlayerSettingsSlot, nullptr);
    EXPECT_FALSE(IsConsoleReady());
    SetManagerByIndex(kPlayerSettingsSlot, settings.Get());
    // Destroying the object while it sits in the slot clears the flag as well as the slot.
    settings.Destroy();
    EXPECT_FALSE(IsConsoleReady());
    EXPECT_EQ(GetManagerByIndex(kPlayerSettingsSlot), nullptr);
    SetConsoleReady(saved);
}

TEST_F(ManagerContextTests, ManagersAreNamedAfterTheirClassAndReportNoHits)
{
    ScopedObject<NotificationManager> notifications = ScopedObject<NotificationManager>::Create();
    ScopedObject<RenderSettings> renderSettings = ScopedObject<RenderSettings>::Create();
    EXPECT_STREQ(notifications->GetName(), "NotificationManager");
    EXPECT_STREQ(renderSettings->GetName(), "RenderSettings");
    alignas(16) const unsigned char noRay[64] = {};   // the base never looks at the ray
    // The base raycast reports no hit whatever distance and mask it is given.
    EXPECT_FALSE(notifications->RaycastScene(reinterpret_cast<const Ray&>(noRay), 10.0f, -1, nullptr));
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(ManagerContextTests, TypedGetterIgnoresAManagerOfAnotherClass)
{
    ScopedObject<InputManager> input = ScopedObject<InputManager>::Create();
    // The typed getter checks the class of the slot's object, so an InputManager in the time slot
    // reads as no time manager.
    SetManagerByIndex(kTimeManagerSlot, input.Get());
    EXPECT_EQ(GetTimeManager(), nullptr);
    SetManagerByIndex(kTimeManagerSlot, nullptr);
}

TEST_F(ManagerContextTests, RequiredGetterAnswersTheManagerOfItsSlot)
{
    ScopedObject<TimeManager> timeManager = ScopedObject<TimeManager>::Create();
    SetManagerByIndex(kTimeManagerSlot, timeManager.Get());
    // The required getter returns a reference, so its address is what is compared.
    EXPECT_EQ(&GetRequiredManagerByIndex(kTimeManagerSlot), timeManager.Get());
}

using ManagerContextDeathTests = ManagerContextTests;

TEST_F(ManagerContextDeathTests, RequiredGetterStopsOnAnEmptyOrMisfilledSlot)
{
    // With the threadsafe style, gtest re-runs the test binary for each death statement instead of
    // forking the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abort message names the expected class and its slot index.
    EXPECT_DEATH(GetRequiredManagerByIndex(kDelayedCallManagerSlot),
                 "The DelayedCallManager \\(manager slot 9\\) must exist here");
    ScopedObject<InputManager> input = ScopedObject<InputManager>::Create();
    SetManagerByIndex(kTimeManagerSlot, input.Get());
    // A slot holding an object of the wrong class aborts with the same message as an empty slot.
    EXPECT_DEATH(GetRequiredManagerByIndex(kTimeManagerSlot), "The TimeManager \\(manager slot 7\\) must exist here");
    SetManagerByIndex(kTimeManagerSlot, nullptr);
}

} // namespace
} // namespace Velto
