/*
 * Clones an object, or a game object together with its hierarchy or components. Empty objects of
 * the same classes are created first; each source's fields are then written to an in-memory stream
 * and read back into its clone. References are then remapped to point inside the cloned set. The
 * clone map of source and clone instance IDs links the steps: CloneObject fills it, placement
 * renames and positions the root, and AwakeClonedObjects activates every clone. InstantiateObject
 * runs the three in order.
 */
#include "Runtime/Serialize/CloneObject.h"

#include "Runtime/BaseClasses/SceneHierarchy.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/LoadActivationQueue.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Utilities/BlockArena.h"

#include <algorithm>
#include <string>

namespace Velto {

namespace {

// Cloning redirects references into the cloned set, clears references flagged
// for it and the clone root's unmapped father.
constexpr uint32_t kCloneRemapFlags = 6;

// Copies the source's fields into the clone through the stream, from position 0.
void CopyThroughStream(Object& source, Object& clone, BlockMemoryCacher& stream)
{
    size_t size = 0;
    {
        // The writer goes out of scope before reading starts, so it no longer holds a block lock.
        CacheWrapWriter writer;
        writer.Init(stream);
        StreamWriteTransfer transfer(writer, 0);
        source.TransferWrite(transfer);
        transfer.Flush();
        // The written length bounds the reader's range, so the clone cannot read past the source's
        // data.
        size = transfer.GetPosition();
    }
    CacheWrapReader reader;
    reader.Init(stream, 0, size);
    size_t position = 0;
    {
        StreamReadTransfer transfer(reader, 0);
        clone.TransferRead(transfer);
        position = transfer.GetPosition();
    }
    // Checks that the clone's read stopped inside the written range.
    reader.End(position);
}

GameObject* GameObjectOf(Object& object)
{
    if (GameObject* const gameObject = DynamicObjectCast<GameObject>(&object))
        return gameObject;
    if (Component* const component = DynamicObjectCast<Component>(&object))
        return component->GetGameObjectPtr();
    return nullptr;
}

} // namespace

Object* CloneObject(Object& source, InstanceIDVectorMap& cloneMap)
{
    std::vector<Object*> objects;
    if (GameObject* const root = GameObjectOf(source)) {
        objects.reserve(64);
        // When the hierarchy cannot be collected, the root and its non-null components are cloned
        // instead.
        if (!GetSceneHierarchy().CollectHierarchy(*root, objects)) {
            objects.push_back(root);
            for (int i = 0; i < root->GetComponentCount(); ++i) {
                if (Component* const component = root->GetComponentPtrAtIndex(i))
                    objects.push_back(component);
            }
        }
    } else {
        objects.push_back(&source);
    }

    {
        // The registry is locked once for every creation. A class that cannot be created leaves
        // its source out of the map, and that source is not copied.
        ObjectRegistryAutoLock lock;
        for (Object* const object : objects) {
            Object* const clone =
                CreateObjectOfClass(object->GetClassID(), 0, AllocatorLabel(), kCreateObjectRegistryLocked);
            if (clone != nullptr)
                cloneMap.emplace_back(object->GetInstanceID(), clone->GetInstanceID());
        }
    }
    // Sorted so that the pairs order by source instance ID.
    std::sort(cloneMap.begin(), cloneMap.end());

    {
        // One stream on the per-frame arena serves every copy; each copy writes from position 0
        // over the previous bytes.
        TemporaryAllocator allocator(GetPerFrameArena());
        BlockMemoryCacher stream(allocator);
        for (const auto& [sourceID, cloneID] : cloneMap) {
            Object* const original = PPtrToObject(sourceID);
            Object* const clone = FindObjectInRegistry(cloneID);
            if (original == nullptr || clone == nullptr)
                continue;
            CopyThroughStream(*original, *clone, stream);
            // A clone is active whatever its source was.
            if (GameObject* const gameObject = DynamicObjectCast<GameObject>(clone))
                gameObject->SetActiveFlag(true);
        }
    }

    // Remapping waits until every clone holds its copied fields, so references between clones can
    // be redirected.
    for (const auto& pair : cloneMap) {
        if (Object* const clone = FindObjectInRegistry(pair.second))
            RemapObjectReferences(*clone, cloneMap, kCloneRemapFlags);
    }
    const InstanceID* const cloneID = FindInInstanceIDVectorMap(cloneMap, source.GetInstanceID());
    // Null when no clone of the source itself could be created.
    return cloneID != nullptr ? PPtrToObject(*cloneID) : nullptr;
}

Object* CloneObjectWithPlacement(Object& source, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                                 InstanceIDVectorMap& cloneMap)
{
    Object* const clone = CloneObject(source, cloneMap);
    if (clone == nullptr)
        return nullptr;
    // "Enemy" becomes "Enemy(Clone)".
    const std::string name = std::string(clone->GetName()) + "(Clone)";
    clone->SetName(name.c_str());
    if (GameObject* const gameObject = GameObjectOf(*clone))
        GetSceneHierarchy().PlaceInWorld(*gameObject, worldPosition, worldRotation);
    return clone;
}

void AwakeClonedObjects(const InstanceIDVectorMap& cloneMap)
{
    LoadActivationQueue queue;
    queue.Reserve(cloneMap.size());
    for (const auto& pair : cloneMap) {
        Object* const clone = PPtrToObject(pair.second);
        if (clone == nullptr)
            continue;
        // Hide flags are cleared before activation, on every clone that is found.
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    // Every clone is queued first and then activated together as instantiated objects.
    queue.ActivateAll(kActivateInstantiated);
}

Object* InstantiateObject(Object& source, const Vector3f& worldPosition, const Quaternionf& worldRotation)
{
    InstanceIDVectorMap cloneMap;
    Object* const clone = CloneObjectWithPlacement(source, worldPosition, worldRotation, cloneMap);
    AwakeClonedObjects(cloneMap);
    return clone;
}

} // namespace Velto
