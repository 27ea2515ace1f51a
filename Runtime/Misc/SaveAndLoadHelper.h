#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <set>
#include <string>
#include <vector>

namespace Velto {

class GameManager;
class Object;

// The objects kept across level loads (DontDestroyOnLoad), by instance ID; a
// null object is entered as 0. The level switch spares them and what they
// reference when it destroys the old scene.
// TODO: the level switch reads and resets the set once level loading exists.
void RegisterDontDestroyOnLoad(Object* object);
// Only for an object while the world is playing.
void RegisterDontDestroyOnLoadIfPlaying(Object* object);
const std::set<InstanceID>& GetDontDestroyOnLoadObjects();
void ClearDontDestroyOnLoadObjects();

// A new manager of the class: created, reset to its defaults, activated as
// after a load (mode 0) and named after its class. Null for a class that
// cannot be created.
GameManager* CreateDefaultManager(ClassID classID);

// Clears and re-fills every manager slot from the live managers: exactly one
// manager of a slot's class (or derived from it) fills it. Returns the
// problems of the global slots (0-16): " Missing " or " Too many instances of "
// followed by the class name, appended; empty when there are none.
std::string CheckManagerSlots();

// Fills all 21 slots from the managers alive, by their own class ID: a
// missing manager gets a default one, of several the one at the lowest
// address is used (and reported). Every ID in the list (the managers a load
// brought in) must name a manager; one that does not is reported.
void CollectGlobalManagers(const std::vector<InstanceID>& loadedManagers);

// Level 0 from "mainData" with "sharedassets0.assets", read and integrated on
// the main thread through the persistent manager: the shared assets' preload
// object, the level managers that lead the level objects (global managers
// are skipped), then every object from the first non-manager on. Stands in
// for the preload manager's synchronous level operation.
void LoadMainDataLevel(const std::string& levelPath, const std::string& sharedAssetsPath);

// The local IDs a level read takes from a level file, in the order read:
// the leading level managers (global managers skipped), then every object
// from the first object that is no manager on. outManagerCount: how many of
// them are level managers. The classes are those stored in the file.
void ListLevelObjectsToRead(const std::vector<int32_t>& localIDs, const std::vector<ClassID>& classIDs,
                            std::vector<int32_t>& outLocalIDs, int& outManagerCount);

} // namespace Velto
