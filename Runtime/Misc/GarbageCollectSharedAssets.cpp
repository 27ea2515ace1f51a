/*
 * Unloads loaded objects that nothing uses any more, with a mark phase from roots followed by a
 * sweep under the object-registry lock. The roots are scene and don't-save game objects, asset
 * bundles, other don't-save objects and every game manager. After a first mark, managed wrappers
 * are weakened and the managed garbage collector runs: wrappers that survive may keep their
 * objects in use, and script behaviours whose managed instance was lost are flagged. Unused game
 * objects are deactivated and then destroyed with their components. Finally detached dead
 * behaviours are deleted, flagged behaviours are reread or deleted, the remaining unmarked objects
 * are deleted, and the unloaded count is printed.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace Velto {

namespace {

// Scratch-mark bits of one collection.
enum : uint32_t {
    kReached = 1,             // known to be in use
    kVisited = 2,             // its references were followed (or need not be)
    kScriptInstanceLost = 4,  // a script behaviour whose managed instance was collected
};

// Options of the reference walk.
constexpr uint32_t kCollectionTransferOptions = 0x2002000;

// True when any of the given bits is set, not only when all are.
bool HasMark(const Object& object, uint32_t bits)
{
    return (object.GetScratchMark() & bits) != 0;
}

void AddMark(Object& object, uint32_t bits)
{
    object.SetScratchMark(object.GetScratchMark() | bits);
}

// Marks what the references it is handed reach, following each object's
// references once (leaf assets are not scanned).
class GarbageCollector final : public GenerateIDFunctor {
public:
    // Called for each object reference the transfer walks; the ID comes back unchanged, so nothing
    // is remapped and the walk only marks. An ID of 0 is a null reference and is skipped.
    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags) override
    {
        if (instanceID != 0) {
            Object* const object = LookupObjectByInstanceID(instanceID);
            if (object != nullptr && !HasMark(*object, kReached))
                Mark(*object);
        }
        return instanceID;
    }

    // kReached is set before the object is pushed, and every caller checks kReached first, so each
    // object enters the stack at most once. Objects that skip the reference scan are finished at
    // once.
    void Mark(Object& object)
    {
        if (object.SkipsReferenceScan()) {
            AddMark(object, kReached | kVisited);
        } else {
            AddMark(object, kReached);
            m_MarkStack.push_back(&object);
        }
    }

    // With the game-object rule a scene game object is in use, with its
    // components, without its own references being followed (every scene game
    // object is a root, so the hierarchy is covered).
    void MarkPhase(const std::vector<Object*>& roots, bool gameObjectRule)
    {
        for (Object* const root : roots) {
            GameObject* const gameObject = DynamicObjectCast<GameObject>(root);
            if (gameObjectRule && gameObject != nullptr && !gameObject->IsPersistent()) {
                AddMark(*gameObject, kReached | kVisited);
                MarkComponents(*gameObject);
            } else if (!HasMark(*root, kReached)) {
                Mark(*root);
            }
        }
        // One transfer is shared by every object popped below, with this collector receiving each
        // reference it finds.
        ReferenceRemapTransfer transfer(kCollectionTransferOptions, false);
        transfer.SetGenerateIDFunctor(this);
        // Transferring an object can push newly reached objects, so the loop runs until no
        // unscanned object is left, in depth-first order.
        while (!m_MarkStack.empty()) {
            Object* const object = m_MarkStack.back();
            m_MarkStack.pop_back();
            object->TransferRemapPPtrs(transfer);
            AddMark(*object, kReached | kVisited);
        }
    }

private:
    // Null slots and components reached earlier are skipped. Transforms count as in use without
    // their references being followed.
    void MarkComponents(GameObject& gameObject)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
            Component* const component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr || HasMark(*component, kReached))
                continue;
            if (component->GetClassID() == ClassIDs::Transform)
                AddMark(*component, kReached | kVisited);
            else
                Mark(*component);
        }
    }

    std::vector<Object*> m_MarkStack;
};

bool HasManagedWrapper(const Object& object)
{
    // Either a scripting handle or a cached managed object counts as a wrapper.
    return object.GetScriptingObjectHandle() != 0 || object.GetCachedScriptingObject() != nullptr;
}

// An unused game object that is active (an asset file's game object stored
// active and loaded) has its components in the update, render and light
// lists: it is deactivated before they are deleted, so that no list keeps a
// deleted component. Deactivation may run scripts, which may destroy objects:
// each is looked up again.
// Answers whether any was deactivated.
bool LeaveSceneBeforeUnloading(const std::vector<InstanceID>& gameObjects)
{
    bool deactivated = false;
    for (const InstanceID instanceID : gameObjects) {
        // Deactivating an earlier game object may already have destroyed this one, so a missing or
        // inactive result is skipped.
        GameObject* const gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID));
        if (gameObject != nullptr && gameObject->IsActive()) {
            gameObject->Deactivate(kGameObjectDestruction);
            deactivated = true;
        }
    }
    return deactivated;
}

// Objects the collection did not see (made by a script while a game object
// was deactivated) are in use: marked so, they are not unloaded unjudged.
void KeepObjectsMadeSince(const std::vector<InstanceID>& sortedJudged)
{
    // The judged IDs must be sorted for the binary search; the caller sorts them first. Any
    // earlier marks are overwritten.
    std::vector<Object*> objects;
    FindObjectsOfClass(ClassIDs::Object, &objects, false);
    for (Object* const object : objects) {
        if (!std::binary_search(sortedJudged.begin(), sortedJudged.end(), object->GetInstanceID()))
            object->SetScratchMark(kReached | kVisited);
    }
}

bool IsVisitedScriptBehaviour(const Object& object)
{
    return object.GetClassID() == ClassIDs::MonoBehaviour && HasMark(object, kVisited);
}

} // namespace

void GarbageCollectSharedAssets(bool includeScriptReferences)
{
    // Kept only for the unloaded count printed at the end.
    const int countBefore = FindInstanceIDsOfClass(ClassIDs::Object, nullptr, false);

    std::vector<Object*> allObjects;
    FindObjectsOfClass(ClassIDs::Object, &allObjects, false);
    std::vector<Object*> roots;
    std::vector<Object*> gameObjects;
    std::vector<Object*> wrapped;
    std::vector<InstanceID> judged;
    judged.reserve(allObjects.size());
    // Marks left over from a previous pass are cleared here, and each ID seen now is recorded in
    // judged, so objects made later can be recognised.
    for (Object* const object : allObjects) {
        judged.push_back(object->GetInstanceID());
        object->SetScratchMark(0);
        if (HasManagedWrapper(*object))
            wrapped.push_back(object);
        if (object->GetClassID() == ClassIDs::GameObject) {
            gameObjects.push_back(object);
            if (!object->IsPersistent() || object->IsMarkedDontSave())
                roots.push_back(object);
        } else if (object->GetClassID() == ClassIDs::AssetBundle || object->IsMarkedDontSave()) {
            roots.push_back(object);
        }
    }
    // Empty manager slots are skipped.
    for (int slot = 0; slot < kManagerCount; ++slot) {
        if (GameManager* const manager = GetManagerByIndex(slot))
            roots.push_back(manager);
    }

    GarbageCollector collector;
    collector.MarkPhase(roots, true);

    // Managed objects that only scripts still hold survive the managed
    // collection; what they reference stays in use.
    for (Object* const object : wrapped) {
        // Visited script behaviours are already known to be in use and keep their strong handle;
        // every other wrapper is weakened so that the managed collection can reclaim it.
        if (!IsVisitedScriptBehaviour(*object))
            object->WeakenScriptingObjectHandle();
    }
    CollectScriptingGarbage();
    for (Object* const object : wrapped) {
        if (IsVisitedScriptBehaviour(*object))
            continue;
        // The answer tells whether the managed object outlived the collection. Only when script
        // references count does a surviving one keep its native object in use.
        const bool alive = object->StrengthenScriptingObjectHandle();
        if (alive && includeScriptReferences && !HasMark(*object, kReached))
            collector.Mark(*object);
        if (!alive && object->GetClassID() == ClassIDs::MonoBehaviour)
            AddMark(*object, kScriptInstanceLost);
    }
    // No new roots: this only drains the objects pushed by the loop above.
    collector.MarkPhase({}, false);

    std::vector<InstanceID> unusedGameObjects;
    for (Object* const object : gameObjects) {
        if (!HasMark(*object, kVisited))
            unusedGameObjects.push_back(object->GetInstanceID());
    }
    // Scripts run by deactivation may have made objects, so the judged IDs are sorted for
    // KeepObjectsMadeSince.
    if (LeaveSceneBeforeUnloading(unusedGameObjects)) {
        std::sort(judged.begin(), judged.end());
        KeepObjectsMadeSince(judged);
    }

    // Held until the function returns, over every deletion below.
    ObjectRegistryAutoLock registryLock;

    // The game object and its components go without any further deactivation; the IDs are looked
    // up again in case deactivation destroyed one.
    for (const InstanceID instanceID : unusedGameObjects) {
        if (GameObject* const gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID)))
            DestroyComponentsOfGameObject(*gameObject);
    }

    std::vector<InstanceID> unload;
    std::vector<InstanceID> deadBehaviours;
    std::vector<InstanceID> reloadBehaviours;
    allObjects.clear();
    // Gathered again because the deletions above changed the set of loaded objects.
    FindObjectsOfClass(ClassIDs::Object, &allObjects, false);
    for (Object* const object : allObjects) {
        const InstanceID instanceID = object->GetInstanceID();
        if (object->GetClassID() == ClassIDs::MonoBehaviour) {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
            // A behaviour on no game object that the marks never visited is deleted separately
            // rather than unloaded.
            if (behaviour.GetGameObjectPtr() == nullptr && !HasMark(behaviour, kVisited)) {
                deadBehaviours.push_back(instanceID);
                continue;
            }
            // A behaviour whose managed instance was lost is rebuilt when attached and queued for
            // rereading, whatever its marks.
            if (HasMark(behaviour, kScriptInstanceLost)) {
                if (behaviour.GetGameObjectPtr() != nullptr)
                    RebuildBehaviourManagedInstance(behaviour);
                reloadBehaviours.push_back(instanceID);
                continue;
            }
        }
        if (HasMark(*object, kVisited))
            continue;
        // Unused game objects were destroyed above, so an unvisited one still present is reported
        // and kept.
        if (object->GetClassID() == ClassIDs::GameObject)
            VELTO_ERROR_OBJECT(instanceID, "Marking game object for unloading BUG");
        else
            unload.push_back(instanceID);
    }

    // Deletion happens only when PrepareBehaviourUnload agrees.
    for (const InstanceID instanceID : deadBehaviours) {
        MonoBehaviour* const behaviour = DynamicObjectCast<MonoBehaviour>(FindObjectInRegistry(instanceID));
        if (behaviour != nullptr && PrepareBehaviourUnload(*behaviour))
            DeleteObjectWithAllocator(behaviour);
    }
    PersistentManager* const manager = GetPersistentManager();
    for (const InstanceID instanceID : reloadBehaviours) {
        MonoBehaviour* const behaviour = DynamicObjectCast<MonoBehaviour>(PPtrToObject(instanceID));
        if (behaviour == nullptr)
            continue;
        // Attached behaviours are reread from their file when a persistent manager exists;
        // detached ones are deleted.
        if (behaviour->GetGameObjectPtr() != nullptr) {
            if (manager != nullptr)
                manager->RereadObjectFromFile(*behaviour);
        } else {
            DeleteObjectWithAllocator(behaviour);
        }
    }
    for (const InstanceID instanceID : unload) {
        // Looked up again since the deletions above may already have removed the object, and the
        // marks and don't-save flag are checked once more before it is deleted.
        Object* const object = FindObjectInRegistry(instanceID);
        if (object != nullptr && !HasMark(*object, kVisited) && !object->IsMarkedDontSave())
            DeleteObjectWithAllocator(object);
    }

    const int countAfter = FindInstanceIDsOfClass(ClassIDs::Object, nullptr, false);
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  countBefore - countAfter, countAfter);
    if (manager != nullptr)
        manager->CloseUnusedSerializedFiles();
}

} // namespace Velto
