/*
 * Keeps the process-wide manager table: one manager pointer per slot and the class ID each slot
 * expects, looked up by name from the class registry. Plain lookups return null for slots out of
 * range. The required lookup stops the process when a slot is empty or holds a class that does not
 * derive from the expected one. Storing into slot 0 also switches console readiness.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>

namespace Velto {

namespace {

// Indexed by ManagerSlot, so the order must match the enum: InitManagerClassIDs and the error
// message read a slot's name by its index.
constexpr const char* kSlotClassNames[kManagerCount] = {
    "PlayerSettings",    "InputManager",         "TagManager",          "AudioManager",  "ScriptMapper",
    "MonoManager",       "RenderManager",        "TimeManager",         "AnimationManager",
    "DelayedCallManager", "PhysicsManager",      "BuildSettings",       "NotificationManager",
    "QualitySettings",   "ResourceManager",      "NetworkManager",      "MasterServerInterface",
    "Scene",             "RenderSettings",       "HaloManager",         "LightmapSettings",
};

bool gWorldIsPlaying = true;

} // namespace

GameManagerTable& GetManagerTable()
{
    static GameManagerTable table;
    return table;
}

GameManager* GetManagerByIndex(int slot)
{
    if (slot < 0 || slot >= kManagerCount)
        return nullptr;
    return GetManagerTable().managers[slot];
}

void SetManagerByIndex(int slot, GameManager* manager)
{
    VELTO_ASSERT(slot >= 0 && slot < kManagerCount, "manager slots are 0 to 20");
    // Keeps out-of-range writes outside the array even when the assert does not stop the run.
    if (slot < 0 || slot >= kManagerCount)
        return;
    GetManagerTable().managers[slot] = manager;
    // Readiness follows slot 0 both ways: storing null turns it off again.
    if (slot == kPlayerSettingsSlot)
        SetConsoleReady(manager != nullptr);
}

GameManager& GetRequiredManagerByIndex(int slot)
{
    GameManager* const manager = GetManagerByIndex(slot);
    // An expected ID of -1 (not yet initialized or unregistered) accepts any non-null manager.
    const ClassID expected = slot >= 0 && slot < kManagerCount ? GetManagerTable().classIDs[slot] : -1;
    if (manager == nullptr || (expected != -1 && !IsDerivedFromClassID(manager->GetClassID(), expected))) {
        const std::string message = FormatString(
            "The %s (manager slot %d) must exist here; load \"mainData\" (or create the manager) first",
            GetManagerSlotClassName(slot), slot);
        AssertFailed("the slot holds its manager", message.c_str(), __FILE__, __LINE__);
        // Ends the process even if AssertFailed returns, so callers never receive a reference to
        // null.
        std::abort();
    }
    return *manager;
}

const char* GetManagerSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerCount ? kSlotClassNames[slot] : "";
}

void InitManagerClassIDs(GameManagerTable& table)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        table.classIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        table.classIDs[slot] = ClassNameToID(kSlotClassNames[slot]);
}

bool IsWorldPlaying()
{
    return gWorldIsPlaying;
}

} // namespace Velto
