#include "Runtime/Serialize/LoadActivationQueue.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <algorithm>

namespace Velto {

LoadActivationQueue::Group LoadActivationQueue::GroupOfClass(ClassID classID)
{
    if (classID == ClassIDs::Rigidbody)
        return kRigidbodies;
    if (classID == ClassIDs::MonoBehaviour)
        return kScriptBehaviours;
    if (classID == ClassIDs::GameObject || IsDerivedFromClassID(classID, ClassIDs::Component))
        return kGameObjectsAndComponents;
    return kOtherObjects;
}

void LoadActivationQueue::Reserve(size_t count)
{
    for (std::vector<Entry>& group : m_Groups)
        group.reserve(count);
}

void LoadActivationQueue::Add(Object& object)
{
    const ClassID classID = object.GetClassID();
    m_Groups[GroupOfClass(classID)].push_back(Entry{object.GetInstanceID(), classID});
}

bool LoadActivationQueue::IsEmpty() const
{
    return std::all_of(std::begin(m_Groups), std::end(m_Groups),
                       [](const std::vector<Entry>& group) { return group.empty(); });
}

void LoadActivationQueue::ActivateAll(int loadMode)
{
    for (const std::vector<Entry>& group : m_Groups) {
        for (size_t i = 0; i < group.size(); ++i) {
            if (Object* const object = PPtrToObject(group[i].instanceID))
                ActivateObjectAfterLoad(*object, loadMode);
        }
    }
}

void LoadActivationQueue::SortAndActivateAll(int loadMode)
{
    for (std::vector<Entry>& group : m_Groups) {
        std::sort(group.begin(), group.end(),
                  [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
    }
    ActivateAll(loadMode);
}

// Data read from a file (or a clone) is repaired by the object's consistency
// check before it is activated. Transforms check their links and any
// non-finite pose during their own activation, keeping a finite pose exactly
// as read, so that a file written back stays byte for byte the same.
void ActivateObjectAfterLoad(Object& object, int loadMode)
{
    if (!IsDerivedFromClassID(object.GetClassID(), ClassIDs::Transform))
        object.CheckConsistency();
    object.ActivateAfterLoad(loadMode);
}

} // namespace Velto
