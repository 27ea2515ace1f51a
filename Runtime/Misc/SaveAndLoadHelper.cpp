/*
 * Brings loaded levels into the running world. LoadLevelOnMainThread keeps the objects registered
 * as not to be destroyed on load, plus everything they reference, and destroys the rest of the
 * scene through DestroySceneObjects. It then calls IntegrateLoadedLevel, which rebuilds the
 * manager slots (CollectGlobalManagers, then CheckManagerSlots), collects unused shared assets,
 * runs PostLevelLoadCleanup and reapplies the quality settings. IntegrateMainDataLevel is the
 * shorter path for the main data file, and IntegrateAdditiveLevel merges an additively loaded
 * level's lightmaps into the current ones. The loaded-level record is a single static shared by
 * these functions.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Velto {

namespace {

// The delayed-call phase that runs once a level is loaded.
constexpr int32_t kDelayedCallsAfterLevelLoad = 16;
// A renderer's lightmap index byte: 255 none, 254 reserved.
constexpr int kLightmapIndexNone = 255;
constexpr int kLightmapIndexReserved = 254;

// Destroys immediately every manager in the table that belongs to one level.
void DestroyLevelManagers()
{
    // Instance IDs are gathered first and destroyed afterwards, so the table is not changed while
    // it is walked; each ID is looked up again before it is destroyed.
    std::vector<InstanceID> levelManagers;
    for (int slot = 0; slot < kManagerCount; ++slot) {
        GameManager* const manager = GetManagerByIndex(slot);
        if (manager != nullptr && ObjectIsOfClass(manager, ClassIDs::LevelGameManager))
            levelManagers.push_back(manager->GetInstanceID());
    }
    for (const InstanceID instanceID : levelManagers)
        DestroyObjectImmediately(FindObjectInRegistry(instanceID));
}

void ActivatePhysicsManagerAfterLoad()
{
    if (GameManager* const physics = GetManagerByIndex(kPhysicsManagerSlot))
        physics->ActivateAfterLoad(kActivateDefault);
}

void RunDelayedCallsAfterLevelLoad()
{
    if (DelayedCallManager* const delayedCalls = GetDelayedCallManager())
        delayedCalls->RunDelayedCalls(kDelayedCallsAfterLevelLoad);
}

void ReapplyQualitySettings()
{
    if (QualitySettings* const quality = GetQualitySettings())
        quality->ApplySettings();
}

void CloseLevelFile(const std::string& levelPath)
{
    if (PersistentManager* const manager = GetPersistentManager())
        manager->CloseStreamedFile(levelPath);
}

void ActivateThreadLoadedObjects()
{
    if (PersistentManager* const manager = GetPersistentManager())
        manager->ActivateThreadLoadedObjects();
}

// The manager that fills a slot among several of its class: a newly loaded
// one before the others, then the lowest instance ID.
Object* ChooseAmongDuplicateManagers(const std::vector<Object*>& candidates, const std::set<InstanceID>& newlyLoaded)
{
    // Serves as the "less than" of min_element: a newly loaded manager wins over an old one, and
    // ties go to the lower instance ID. From IDs 5 (old), 9 (new) and 7 (new), 7 is chosen.
    const auto preferred = [&newlyLoaded](const Object* a, const Object* b) {
        const bool aNew = newlyLoaded.count(a->GetInstanceID()) != 0;
        const bool bNew = newlyLoaded.count(b->GetInstanceID()) != 0;
        if (aNew != bNew)
            return aNew;
        return a->GetInstanceID() < b->GetInstanceID();
    };
    // Only called with two or more candidates, so the dereference always has an element.
    return *std::min_element(candidates.begin(), candidates.end(), preferred);
}

// Raises the lightmap index of a renderer of an additively loaded level past
// the n lightmaps already in the scene. An index that would reach the
// reserved values has no lightmap left to use: it becomes none (logged)
// instead of wrapping around the byte.
void ShiftRendererLightmapIndex(Renderer& renderer, int shift)
{
    const int index = renderer.GetLightmapIndexByte();
    // Indices 254 and 255 (reserved and none), and anything below 0, stay as they are.
    if (index < 0 || index >= kLightmapIndexReserved)
        return;
    // For example, index 3 shifted by 10 becomes 13, while 250 shifted by 10 would give 260, which
    // is logged and becomes 255.
    int shifted = index + shift;
    if (shifted >= kLightmapIndexReserved) {
        VELTO_ERROR_OBJECT(renderer.GetInstanceID(),
                           "Lightmap index %d shifted by %d lightmaps exceeds the largest index %d; the renderer "
                           "is left without a lightmap",
                           index, shift, kLightmapIndexReserved - 1);
        shifted = kLightmapIndexNone;
    }
    renderer.SetLightmapIndex(shifted);
}

} // namespace

// ---- Global managers ----

GameManager* CreateDefaultManager(ClassID classID)
{
    Object* const object = CreateObjectOfClass(classID);
    // Returns null when no object of the class can be created; an object that is not a GameManager
    // is deleted and null is returned as well.
    if (object == nullptr)
        return nullptr;
    GameManager* const manager = DynamicObjectCast<GameManager>(object);
    if (manager == nullptr) {
        DeleteObjectInstance(object);
        return nullptr;
    }
    // Defaults come before activation, so ActivateAfterLoad sees complete settings; the name is
    // taken from the class name.
    manager->ResetToDefaults();
    manager->ActivateAfterLoad(kActivateDefault);
    manager->SetName(ClassIDToName(classID).c_str());
    return manager;
}

void CollectGlobalManagers(const std::vector<InstanceID>& newlyLoadedManagers)
{
    std::set<InstanceID> newlyLoaded;
    // Only IDs that resolve to a GameManager count as newly loaded; others are logged and are not
    // preferred when choosing among duplicates.
    for (const InstanceID instanceID : newlyLoadedManagers) {
        // Resolving integrates a manager the loading thread read.
        if (DynamicObjectCast<GameManager>(PPtrToObject(instanceID)) == nullptr)
            VELTO_ERROR("manager == NULL");
        else
            newlyLoaded.insert(instanceID);
    }

    std::vector<Object*> managers;
    // Loaded managers are grouped by their exact class ID, so a slot only finds managers whose
    // class ID equals the one it expects.
    FindObjectsOfClass(ClassIDs::GameManager, &managers, false);
    std::map<ClassID, std::vector<Object*>> byClass;
    for (Object* const manager : managers)
        byClass[manager->GetClassID()].push_back(manager);

    GameManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot) {
        // Each slot is emptied first and then rebuilt; a slot whose expected class is -1 stays
        // empty.
        SetManagerByIndex(slot, nullptr);
        const ClassID expected = table.classIDs[slot];
        if (expected == -1)
            continue;
        const auto found = byClass.find(expected);
        if (found == byClass.end() || found->second.empty()) {
            // A slot with no loaded manager gets a freshly created default one, or stays null when
            // that cannot be created.
            SetManagerByIndex(slot, CreateDefaultManager(expected));
            continue;
        }
        const std::vector<Object*>& candidates = found->second;
        Object* const chosen =
            candidates.size() == 1 ? candidates.front() : ChooseAmongDuplicateManagers(candidates, newlyLoaded);
        // The managers not chosen are reported but left alive.
        for (Object* const other : candidates) {
            if (other != chosen)
                VELTO_ERROR_OBJECT(other->GetInstanceID(), "Multiple managers are loaded of type: %s",
                                   ClassIDToName(expected).c_str());
        }
        SetManagerByIndex(slot, static_cast<GameManager*>(chosen));
    }
}

std::string CheckManagerSlots()
{
    std::vector<Object*> managers;
    // Unlike CollectGlobalManagers, this matches candidates with ObjectIsOfClass rather than by
    // exact class ID, and creates nothing for an empty slot.
    FindObjectsOfClass(ClassIDs::GameManager, &managers, false);
    GameManagerTable& table = GetManagerTable();
    std::string problems;
    for (int slot = 0; slot < kManagerCount; ++slot) {
        GameManager* const previous = GetManagerByIndex(slot);
        SetManagerByIndex(slot, nullptr);
        const ClassID expected = table.classIDs[slot];
        if (expected == -1)
            continue;
        std::vector<Object*> candidates;
        for (Object* const manager : managers) {
            if (ObjectIsOfClass(manager, expected))
                candidates.push_back(manager);
        }
        // Only global slots (below kGlobalManagerCount) add to the report; level slots with no
        // manager or several stay silent.
        const bool isGlobal = slot < kGlobalManagerCount;
        if (candidates.size() == 1) {
            SetManagerByIndex(slot, static_cast<GameManager*>(candidates.front()));
        } else if (candidates.empty()) {
            if (isGlobal)
                problems += " Missing " + ClassIDToName(expected);
        } else {
            // The choice CollectGlobalManagers made stays.
            if (std::find(candidates.begin(), candidates.end(), previous) != candidates.end())
                SetManagerByIndex(slot, previous);
            // When the earlier choice is not among the candidates, the slot stays null.
            if (isGlobal)
                problems += " Too many instances of " + ClassIDToName(expected);
        }
    }
    // Empty when every global slot has exactly one manager; otherwise each problem starts with a
    // space, as in " Missing " followed by the class name.
    return problems;
}

// ---- The loaded-level record ----

LoadedLevelRecord& GetLoadedLevelRecord()
{
    static LoadedLevelRecord record;
    return record;
}

void ResetLevelRecord(int32_t levelIndex)
{
    LoadedLevelRecord& record = GetLoadedLevelRecord();
    // The previous level's kept objects are forgotten when the new index is set.
    record.keptObjects.clear();
    record.loadedLevelIndex = levelIndex;
}

void RegisterDontDestroyOnLoad(Object* object)
{
    // A null object adds instance ID 0 to the set.
    GetLoadedLevelRecord().keptObjects.insert(object != nullptr ? object->GetInstanceID() : 0);
}

void RegisterDontDestroyOnLoadIfPlaying(Object* object)
{
    // Outside play mode nothing is registered.
    if (object != nullptr && IsWorldPlaying())
        RegisterDontDestroyOnLoad(object);
}

const std::set<InstanceID>& GetDontDestroyOnLoadObjects()
{
    return GetLoadedLevelRecord().keptObjects;
}

// ---- Level switching ----

void LoadLevelOnMainThread(LoadedLevelRecord& record, int32_t levelIndex, const std::string& levelPath,
                           const std::vector<InstanceID>& managers)
{
    // Reports the old level repeated (engine errors and warnings, script
    // exceptions) are summarised before it goes; the new level's are
    // reported whole again.
    WriteAllLogSummaries();
    GetPlatformFacts().HideKeyboardIfOpen();

    // The kept objects and everything they reference survive the switch.
    std::set<InstanceID> kept;
    // Kept IDs whose object no longer exists are skipped.
    for (const InstanceID instanceID : record.keptObjects) {
        if (Object* const object = FindObjectInRegistry(instanceID))
            CollectReferencedObjects(*object, kept);
    }
    // Marked not to be saved for the switch (their own flags come back after
    // it); kept game objects are inactive while the old scene goes.
    std::vector<std::pair<InstanceID, int>> markedGameObjects;
    std::vector<std::pair<InstanceID, int>> markedOthers;
    std::vector<InstanceID> deactivated;
    for (const InstanceID instanceID : kept) {
        Object* const object = FindObjectInRegistry(instanceID);
        if (object == nullptr)
            continue;
        GameObject* const gameObject = DynamicObjectCast<GameObject>(object);
        // Objects already marked not to be saved keep their flags untouched and are not recorded,
        // and only recorded objects are restored afterwards. DestroySceneObjects passes over
        // anything marked this way, which is what keeps these objects alive.
        if (!object->IsMarkedDontSave()) {
            (gameObject != nullptr ? markedGameObjects : markedOthers).emplace_back(instanceID, object->GetHideFlags());
            object->SetHideFlags(object->GetHideFlags() | Object::kHideFlagDontSave);
        }
        // Only active game objects are deactivated and remembered, so one that was inactive before
        // the switch stays inactive after it.
        if (gameObject != nullptr && gameObject->IsActive()) {
            deactivated.push_back(instanceID);
            gameObject->Deactivate(kLevelUnload);
        }
    }

    DestroySceneObjects();

    // Game objects first: their flags spread to their components, which then
    // get their own back.
    for (const auto* marked : {&markedGameObjects, &markedOthers}) {
        for (const auto& [instanceID, hideFlags] : *marked) {
            if (Object* const object = FindObjectInRegistry(instanceID))
                object->SetHideFlags(hideFlags);
        }
    }

    // The new index is recorded before integration, so the managers and callbacks run during it
    // see the new level.
    record.loadedLevelIndex = levelIndex;
    IntegrateLoadedLevel(levelPath, managers);

    // A game object that became active again during integration is not activated twice.
    for (const InstanceID instanceID : deactivated) {
        GameObject* const gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->Activate();
    }

    // Sent after the kept objects are active again, so they also receive the message with the new
    // level index.
    MessageData data = MessageData::FromInt(levelIndex);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);

    ReseedParticleRandom();
}

void LoadLevelOnMainThreadForPlayer(int32_t levelIndex, const std::string& levelPath,
                                    const std::vector<InstanceID>& managers)
{
    LoadLevelOnMainThread(GetLoadedLevelRecord(), levelIndex, levelPath, managers);
}

void DestroySceneObjects()
{
    // The culler is flushed before anything is destroyed.
    Culler::Flush();

    std::vector<InstanceID> gameObjects;
    FindInstanceIDsOfClass(ClassIDs::GameObject, &gameObjects, false);
    std::vector<InstanceID> sceneObjects;
    for (const InstanceID instanceID : gameObjects) {
        const Object* const object = FindObjectInRegistry(instanceID);
        // Only scene game objects are destroyed; persistent assets and objects marked not to be
        // saved, such as the kept ones, stay.
        if (object != nullptr && !object->IsPersistent() && !object->IsMarkedDontSave())
            sceneObjects.push_back(instanceID);
    }
    // A second round for what the first could not destroy (a hierarchy
    // destroyed from a script's OnDisable, for example).
    for (int round = 0; round < 2; ++round) {
        // IDs are looked up again each round, so objects already destroyed, for example along with
        // their parent, are passed over.
        for (const InstanceID instanceID : sceneObjects) {
            if (GameObject* const gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID)))
                DestroyObjectImmediately(gameObject);
        }
    }

    // Level managers are destroyed after the scene's game objects.
    DestroyLevelManagers();
    const BuildSettings* const build = GetBuildSettings();
    // Continuous collision is on for new scenes only when build settings exist and their packed
    // version is at least "2.7a1"; without build settings it is off.
    SetContinuousCollisionForNewScenes(build != nullptr && build->GetPackedVersion() >= PackVersionString("2.7a1"));
    if (GameManager* const physics = GetManagerByIndex(kPhysicsManagerSlot))
        physics->AfterLevelObjectsDestroyed();
}

void IntegrateLoadedLevel(const std::string& levelPath, const std::vector<InstanceID>& managers)
{
    // Managers are chosen by exact class before the thread-loaded objects are activated.
    // CheckManagerSlots then re-checks every slot with class matching and keeps the earlier choice
    // among duplicates; its report is not used here.
    CollectGlobalManagers(managers);
    ActivateThreadLoadedObjects();
    CloseLevelFile(levelPath);
    CheckManagerSlots();
    // Shared assets are collected once the managers are settled, and quality settings are
    // reapplied last, so the new level's textures get the current level's settings.
    GarbageCollectSharedAssets(true);
    PostLevelLoadCleanup();
    ReapplyQualitySettings();
}

void PostLevelLoadCleanup()
{
    TextMeshGenerator2::ClearCache();
    ReleaseAllRenderTextures();
    // The graphics state is only invalidated when a device exists.
    if (IsGfxDeviceCreated())
        GetGfxDevice().InvalidateState();
    CollectScriptingGarbage();
    ParticleEmitter::UpdateAllParticleSystems();
    UpdateQueuedRenderers();
    ActivatePhysicsManagerAfterLoad();
    RunDelayedCallsAfterLevelLoad();
}

void IntegrateMainDataLevel(const std::string& levelPath, const std::vector<InstanceID>& managers)
{
    // Unlike IntegrateLoadedLevel, this destroys no scene objects and runs no slot check, asset
    // collection or cleanup; only the level managers are dropped before the new managers are
    // collected.
    DestroyLevelManagers();
    CollectGlobalManagers(managers);
    ActivateThreadLoadedObjects();
    CloseLevelFile(levelPath);
    ActivatePhysicsManagerAfterLoad();
    RunDelayedCallsAfterLevelLoad();
    ReapplyQualitySettings();
}

void IntegrateAdditiveLevel(const std::string& levelPath, const std::vector<InstanceID>& loadedObjects)
{
    // Only the first LightmapSettings among the loaded objects is used.
    LightmapSettings* loadedLightmaps = nullptr;
    for (const InstanceID instanceID : loadedObjects) {
        loadedLightmaps = DynamicObjectCast<LightmapSettings>(FindObjectInRegistry(instanceID));
        if (loadedLightmaps != nullptr)
            break;
    }
    if (loadedLightmaps != nullptr) {
        const auto lightmapCount = [](LightmapSettings* settings) {
            return settings != nullptr ? GetLightmapCount(*settings) : 0;
        };
        LightmapSettings* const current = GetLightmapSettings();
        // Nothing is shifted or appended when the loaded level has no lightmaps. The shift is the
        // current lightmap count: with 3 existing lightmaps, a loaded renderer's index 1 becomes
        // 4.
        if (lightmapCount(loadedLightmaps) > 0) {
            const int shift = lightmapCount(current);
            if (shift > 0) {
                MonoScript* terrainScript = nullptr;
                bool terrainLookedUp = false;
                MessageData data = MessageData::FromInt(shift);
                for (const InstanceID instanceID : loadedObjects) {
                    Object* const object = FindObjectInRegistry(instanceID);
                    if (Renderer* const renderer = DynamicObjectCast<Renderer>(object)) {
                        ShiftRendererLightmapIndex(*renderer, shift);
                    } else if (MonoBehaviour* const behaviour = DynamicObjectCast<MonoBehaviour>(object)) {
                        // The Terrain script is looked up once, at the first behaviour met, and
                        // only behaviours of that script get the shift message with the count.
                        if (!terrainLookedUp) {
                            terrainScript = GetBuiltinResourceTable().GetResource<MonoScript>("Terrain");
                            terrainLookedUp = true;
                        }
                        if (terrainScript != nullptr && GetBehaviourScript(*behaviour) == terrainScript)
                            DispatchMessageToObject(behaviour, kShiftLightmapIndex, data);
                    }
                }
            }
            // Without current lightmap settings the shift is 0 and the loaded lightmaps are not
            // appended.
            if (current != nullptr)
                AppendLevelLightmaps(*current, *loadedLightmaps);
        }
        // Once its lightmaps are merged or found empty, the loaded LightmapSettings is destroyed,
        // so only the current settings remain.
        DestroyObjectImmediately(loadedLightmaps);
    }
    // The level file is closed whether or not lightmap settings were found.
    CloseLevelFile(levelPath);
}

} // namespace Velto
