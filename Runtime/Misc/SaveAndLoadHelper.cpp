#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <map>

namespace Velto {

namespace {

// Delayed calls of the level-load phase.
constexpr int32_t kRunAfterLevelLoad = 16;

std::vector<Object*> FindLiveManagers()
{
    std::vector<Object*> managers;
    FindObjectsOfClass(ClassIDs::GameManager, &managers, false);
    return managers;
}

std::set<InstanceID>& KeptObjects()
{
    static std::set<InstanceID> objects;
    return objects;
}

} // namespace

void RegisterDontDestroyOnLoad(Object* object)
{
    KeptObjects().insert(object != nullptr ? object->GetInstanceID() : 0);
}

void RegisterDontDestroyOnLoadIfPlaying(Object* object)
{
    if (object != nullptr && IsWorldPlaying())
        RegisterDontDestroyOnLoad(object);
}

const std::set<InstanceID>& GetDontDestroyOnLoadObjects()
{
    return KeptObjects();
}

void ClearDontDestroyOnLoadObjects()
{
    KeptObjects().clear();
}

GameManager* CreateDefaultManager(ClassID classID)
{
    Object* object = CreateObjectOfClass(classID);
    GameManager* manager = DynamicObjectCast<GameManager>(object);
    if (manager == nullptr) {
        if (object != nullptr)
            DeleteObjectInstance(object);
        VELTO_ERROR("Could not create a default manager of class %d", static_cast<int>(classID));
        return nullptr;
    }
    manager->ResetToDefaults();
    manager->ActivateAfterLoad(0);
    manager->SetName(ClassIDToName(classID).c_str());
    return manager;
}

std::string CheckManagerSlots()
{
    const std::vector<Object*> managers = FindLiveManagers();
    GameManagerTable& table = GetManagerTable();
    std::string problems;
    for (int slot = 0; slot < kManagerCount; ++slot) {
        SetManagerByIndex(slot, nullptr);
        const ClassID expected = table.classIDs[slot];
        if (expected == -1)
            continue;
        GameManager* found = nullptr;
        int count = 0;
        for (Object* manager : managers) {
            if (ObjectIsOfClass(manager, expected)) {
                found = static_cast<GameManager*>(manager);
                ++count;
            }
        }
        if (count == 1)
            SetManagerByIndex(slot, found);
        if (slot >= kGlobalManagerCount || count == 1)
            continue;
        problems += count > 1 ? " Too many instances of " : " Missing ";
        problems += ClassIDToName(expected);
    }
    return problems;
}

void CollectGlobalManagers(const std::vector<InstanceID>& loadedManagers)
{
    for (const InstanceID instanceID : loadedManagers) {
        if (DynamicObjectCast<GameManager>(FindObjectInRegistry(instanceID)) == nullptr)
            VELTO_ERROR("manager == NULL");
    }
    // Kept ordered by address, so the first of a group is the lowest.
    std::map<ClassID, std::vector<GameManager*>> byClass;
    for (Object* manager : FindLiveManagers())
        byClass[manager->GetClassID()].push_back(static_cast<GameManager*>(manager));
    for (auto& [classID, group] : byClass)
        std::sort(group.begin(), group.end());

    GameManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot) {
        SetManagerByIndex(slot, nullptr);
        const ClassID expected = table.classIDs[slot];
        if (expected == -1)
            continue;
        const auto group = byClass.find(expected);
        if (group == byClass.end()) {
            SetManagerByIndex(slot, CreateDefaultManager(expected));
            continue;
        }
        if (group->second.size() > 1)
            VELTO_ERROR("Multiple managers are loaded of type: %s", ClassIDToName(expected).c_str());
        SetManagerByIndex(slot, group->second.front());
    }
}

void ListLevelObjectsToRead(const std::vector<int32_t>& localIDs, const std::vector<ClassID>& classIDs,
                            std::vector<int32_t>& outLocalIDs, int& outManagerCount)
{
    outLocalIDs.clear();
    outManagerCount = 0;
    size_t index = 0;
    for (; index < localIDs.size(); ++index) {
        const ClassID classID = classIDs[index];
        if (IsDerivedFromClassID(classID, ClassIDs::LevelGameManager)) {
            outLocalIDs.push_back(localIDs[index]);
            ++outManagerCount;
        } else if (!IsDerivedFromClassID(classID, ClassIDs::GlobalGameManager)) {
            break;
        }
    }
    outLocalIDs.insert(outLocalIDs.end(), localIDs.begin() + static_cast<std::ptrdiff_t>(index), localIDs.end());
}

void LoadMainDataLevel(const std::string& levelPath, const std::string& sharedAssetsPath)
{
    PersistentManager* persistent = GetPersistentManager();
    if (persistent == nullptr)
        return;
    // The shared assets' preload object comes first; it lists nothing yet.
    PPtrToObject(persistent->InstanceIDForPathAndLocalID(sharedAssetsPath, 1));

    std::vector<int32_t> localIDs;
    std::vector<ClassID> classIDs;
    {
        Mutex::AutoLock lock(persistent->GetFileMutex());
        if (SerializedFile* file = persistent->GetSerializedFile(levelPath)) {
            file->ListLoadableObjects(localIDs);
            for (const int32_t localID : localIDs)
                classIDs.push_back(file->GetClassIDOfPathID(localID));
        }
    }
    std::vector<int32_t> toRead;
    int managerCount = 0;
    ListLevelObjectsToRead(localIDs, classIDs, toRead, managerCount);

    std::vector<InstanceID> loaded;
    loaded.reserve(toRead.size());
    for (const int32_t localID : toRead)
        loaded.push_back(persistent->InstanceIDForPathAndLocalID(levelPath, localID));

    // The main-data level: the level managers of the table make way for the
    // loaded ones, then everything is loaded and activated.
    std::vector<InstanceID> previousLevelManagers;
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot) {
        if (GameManager* manager = GetManagerFromTable(slot))
            previousLevelManagers.push_back(manager->GetInstanceID());
    }
    for (const InstanceID instanceID : previousLevelManagers)
        DestroyObjectImmediately(FindObjectInRegistry(instanceID));
    for (const InstanceID instanceID : loaded)
        PPtrToObject(instanceID);
    CollectGlobalManagers(std::vector<InstanceID>(loaded.begin(), loaded.begin() + managerCount));
    if (GameManager* physics = GetManagerFromTable(kPhysicsManagerSlot))
        physics->ActivateAfterLoad(0);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->RunDelayedCalls(kRunAfterLevelLoad);
    if (QualitySettings* quality = GetQualitySettings())
        quality->ApplySettings();
}

} // namespace Velto
