#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

namespace Velto {

class GameManager;

// Slots of the manager table: 0-16 global managers, 17-20 level managers.
enum ManagerSlot : int {
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kRenderManagerSlot = 6,
    kTimeManagerSlot = 7,
    kAnimationManagerSlot = 8,
    kDelayedCallManagerSlot = 9,
    kPhysicsManagerSlot = 10,
    kBuildSettingsSlot = 11,
    kNotificationManagerSlot = 12,
    kQualitySettingsSlot = 13,
    kResourceManagerSlot = 14,
    kNetworkManagerSlot = 15,
    kMasterServerInterfaceSlot = 16,
    kSceneSlot = 17,
    kRenderSettingsSlot = 18,
    kHaloManagerSlot = 19,
    kLightmapSettingsSlot = 20,
    kGlobalManagerCount = 17,
    kManagerCount = 21,
};

// Every manager by slot, and the class ID each slot expects (-1 until
// InitManagerClassIDs, and for classes that are not registered). Start-up,
// level loading and shutdown fill and clear the slots.
struct GameManagerTable {
    GameManager* managers[kManagerCount] = {};
    ClassID classIDs[kManagerCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

GameManagerTable& GetManagerTable();

// The manager in a slot, or null (also for slots out of range).
GameManager* GetManagerByIndex(int slot);
inline GameManager* GetManagerFromTable(int slot)
{
    return GetManagerByIndex(slot);
}
void SetManagerByIndex(int slot, GameManager* manager);
// The manager of a slot that must be filled whenever the caller runs (in the
// player, every global manager exists from start-up on). An empty slot, or
// one holding another class, is a programmer error: it is reported as an assert naming the slot's class, and
// the process stops there rather than run on without the manager.
GameManager& GetRequiredManagerByIndex(int slot);

// The registered class name each slot holds ("PlayerSettings" ... "LightmapSettings").
const char* GetManagerSlotClassName(int slot);

// Fills every slot's expected class ID from the class registry (after
// InitializeClassRegistry). From then on console output goes to standard
// output once the player settings manager (slot 0) exists.
void InitManagerClassIDs(GameManagerTable& table);

// True for the whole run of the player; play-mode-only work checks it.
bool IsWorldPlaying();

} // namespace Velto
