#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Velto {

class GameManager;
class Object;

// ---- Global managers ----

// Fills all 21 manager slots from the managers alive in the object registry
// (objects of the newly loaded list are resolved, and integrated, first): a
// slot takes the one manager of exactly its class, a default manager when
// there is none, and when there are several the newly loaded one with the
// lowest instance ID (else the lowest instance ID of all); the others are
// logged.
void CollectGlobalManagers(const std::vector<InstanceID>& newlyLoadedManagers);
// Re-fills the slots from the live managers of each slot's class (or a class
// derived from it) and returns the problems of the global slots: " Missing "
// or " Too many instances of " followed by the class name. A slot with
// several candidates keeps the one it held when that is among them.
std::string CheckManagerSlots();
// A new manager of the class, reset, activated (mode 0) and named after its
// class; null for a class that is not a manager or cannot be created.
GameManager* CreateDefaultManager(ClassID classID);

// ---- The loaded level and the objects kept across level loads ----

// The player's record of the last level loaded without adding, and of the
// objects marked to survive level loads (a null object is entered as 0; the
// set only grows). Main thread.
struct LoadedLevelRecord {
    int32_t loadedLevelIndex = 0;
    std::set<InstanceID> keptObjects;
};

LoadedLevelRecord& GetLoadedLevelRecord();
// Empties the kept set and sets the loaded level index.
void ResetLevelRecord(int32_t levelIndex);
void RegisterDontDestroyOnLoad(Object* object);
// Only for a non-null object while the world is playing.
void RegisterDontDestroyOnLoadIfPlaying(Object* object);
const std::set<InstanceID>& GetDontDestroyOnLoadObjects();

// ---- Level switching (main thread, inside a level operation's integration) ----

// Replaces the scene by the level just read: closes the keyboard, destroys
// the previous scene except the kept objects (and what they reference), makes
// the record's level the new one, integrates the level and sends
// "OnLevelWasLoaded" with its index to every active game object.
void LoadLevelOnMainThread(LoadedLevelRecord& record, int32_t levelIndex, const std::string& levelPath,
                           const std::vector<InstanceID>& managers);
void LoadLevelOnMainThreadForPlayer(int32_t levelIndex, const std::string& levelPath,
                                    const std::vector<InstanceID>& managers);
// Destroys every game object that is neither from a file nor marked not to be
// saved, then the level managers.
void DestroySceneObjects();
// Registers the level's managers and objects, closes the level file, unloads
// the assets nothing uses any more and tidies the caches.
void IntegrateLoadedLevel(const std::string& levelPath, const std::vector<InstanceID>& managers);
// The first level, from "mainData" (levelPath).
void IntegrateMainDataLevel(const std::string& levelPath, const std::vector<InstanceID>& managers);
// An additive level (its objects already integrated): its lightmaps join the
// current ones, its renderers' lightmap indices shifted past them.
void IntegrateAdditiveLevel(const std::string& levelPath, const std::vector<InstanceID>& loadedObjects);
// Cache and state clean-up after a replacing load.
void PostLevelLoadCleanup();

} // namespace Velto
