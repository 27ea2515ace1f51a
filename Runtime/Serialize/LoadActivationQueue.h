#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstddef>
#include <vector>

namespace Velto {

class Object;

// Gives each object of a freshly read or cloned group its after-load
// activation exactly once, class group by class group, so that components
// find their game objects and scripts find their components: other objects
// (assets, managers) first, then rigidbodies, then game objects and
// components, then script behaviours. A local of one integration or cloning
// step; main thread only.
class LoadActivationQueue {
public:
    void Reserve(size_t count);
    // Queues the object under its class group.
    void Add(Object& object);
    // Activates every queued object that still resolves (loading it when
    // needed): group by group, each in the order added.
    void ActivateAll(int loadMode);
    // The same with each group sorted by instance ID first (runtime objects,
    // then file objects in file order).
    void SortAndActivateAll(int loadMode);

    bool IsEmpty() const;

private:
    struct Entry {
        InstanceID instanceID;
        ClassID classID;
    };
    enum Group { kOtherObjects, kRigidbodies, kGameObjectsAndComponents, kScriptBehaviours, kGroupCount };

    static Group GroupOfClass(ClassID classID);

    std::vector<Entry> m_Groups[kGroupCount];
};

// Calls the object's Object::ActivateAfterLoad with the mode.
void ActivateObjectAfterLoad(Object& object, int loadMode);

} // namespace Velto
