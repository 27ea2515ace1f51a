/*
 * Implements the game object: its array of class-ID and component pairs, their serialization, the
 * repair of an array read from a file, activation and destruction of components, the combined
 * callback interest word, the active-object lists and message dispatch to components. Loading
 * reads the array unchecked; ActivateAfterLoad runs CheckConsistency once, then refreshes the
 * interest word and list membership. Each change to the array moves m_ComponentChangeCount. Loops
 * that call into components hold a GameObjectWatch and stop as soon as a callback has removed the
 * game object from the registry.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/SceneHierarchy.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TemporaryVector.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(GameObject, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(GameObject)


template<class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.TransferSInt32(classID, "first");
    transfer.Transfer(component, "second");
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Components, "m_Component", 0x10061);
    transfer.TransferUInt32(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    TransferBoolAsUInt8(transfer, m_IsActive, "m_IsActive", 1);
    if constexpr (TransferFunction::kIsReading) {
        // A read array stays unchecked until ActivateAfterLoad repairs it, and readers of the
        // change count see it move.
        m_ComponentsChecked = 0;
        ++m_ComponentChangeCount;
        InvalidateBehaviourDirectCalls();   // the active flag may have changed
    }
}

// m_Watched is true only when the registry maps the ID to this very object; an object not
// registered is never reported gone.
GameObjectWatch::GameObjectWatch(const GameObject& gameObject)
    : m_GameObject(&gameObject), m_InstanceID(gameObject.GetInstanceID()),
      m_Watched(FindObjectInRegistry(m_InstanceID) == &gameObject)
{
}

bool GameObjectWatch::IsGone() const
{
    // Gone once the ID maps to nothing or to another object, as after deletion.
    return m_Watched && FindObjectInRegistry(m_InstanceID) != m_GameObject;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    static ActiveGameObjectLists lists;
    return lists;
}

GameObject::GameObject(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode), m_ActiveListNode(this)
{
}

namespace {

// The class an entry of a read component array names: its registered name,
// or its number when no class has it (a damaged file).
std::string ListedClassName(ClassID classID)
{
    const std::string& name = ClassIDToName(classID);
    // For example an unregistered ID 9999 gives "unknown class 9999".
    return name.empty() ? "unknown class " + std::to_string(classID) : name;
}

} // namespace

GameObject::~GameObject()
{
    // Unlinked so neither active list keeps a node of a freed game object.
    m_ActiveListNode.Unlink();
}

// ---- Virtual operations ----

void GameObject::ActivateAfterLoad(int)
{
    // A component array read from a file is repaired before anything walks
    // it: a foreign, repeated or mislabelled entry would otherwise be
    // activated, messaged and deleted as if it were this game object's own.
    if (m_ComponentsChecked == 0)
        CheckConsistency();
    // The interest word and list placement are set on every activation after load, checked or not.
    RefreshComponentFlags();
    UpdateActiveGameObjectList();
}

void GameObject::ResetToDefaults()
{
    // Only tag and layer are reset; name, components and the active flag stay.
    m_Tag = 0;
    m_Layer = 0;
}

void GameObject::ClearHideFlags()
{
    Super::ClearHideFlags();
    m_Components.clear();
    // Emptying the array counts as a change for readers of the count; the components are neither
    // detached nor deleted here.
    ++m_ComponentChangeCount;
}

void GameObject::SetHideFlags(int hideFlags)
{
    // The game object keeps only the low four bits and its components get the full value: 19
    // leaves 3 here and 19 on each component.
    Super::SetHideFlags(hideFlags & 15);
    for (int i = 0; i < GetComponentCount(); ++i) {
        if (Component* const component = GetComponentPtrAtIndex(i))
            component->SetHideFlags(hideFlags);
    }
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // Entries may be dropped, resolved or relabelled below.
    ++m_ComponentChangeCount;

    // Components that neither exist nor can be loaded.
    for (size_t i = 0; i < m_Components.size();) {
        // Erasing does not advance i, so the entry that slides into place is tested next.
        if (IsObjectAvailable(m_Components[i].component.GetInstanceID())) {
            ++i;
            continue;
        }
        LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                     "Component %s could not be loaded when loading game object. Cleaning up!",
                     ListedClassName(m_Components[i].classID).c_str());
        m_Components.erase(m_Components.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Marked checked before resolving, so an ActivateAfterLoad of this game object reached while
    // components load does not start the check again.
    m_ComponentsChecked = 1;
    for (ComponentPair& pair : m_Components)
        pair.component.Resolve();

    // Components that failed to load or point back to another game object,
    // and entries naming an object that is not a component (another game
    // object, an asset). A component listed more than once keeps its first
    // entry (deleting the game object deletes each listed component), and an
    // entry's class ID is the component's own (lookups and messages trust it
    // without touching the component).
    // The kept entries before i are resolved and distinct: a short list is
    // searched in place (no allocation per game object), a long one through a set.
    constexpr size_t kInPlaceSearchLimit = 32;
    // At the limit the in-place search makes at most 32·31/2 = 496 comparisons.
    const bool searchInPlace = m_Components.size() <= kInPlaceSearchLimit;
    // Filled only in set mode, and only with entries that passed the owner test, so it matches the
    // kept entries before i.
    std::unordered_set<const Component*> listed;
    auto isListedBefore = [&](size_t index, const Component* component) {
        if (!searchInPlace)
            return !listed.insert(component).second;
        for (size_t j = 0; j < index; ++j) {
            // Kept entries are resolved, so their word is the component's address.
            if (m_Components[j].component.GetWord() == reinterpret_cast<uintptr_t>(component))
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < m_Components.size();) {
        Object* const object = m_Components[i].component.Resolve();
        Component* const component = DynamicObjectCast<Component>(object);
        // Kept only when the component exists and names this game object as its owner.
        if (component != nullptr && component->GetGameObjectPtr() == this) {
            if (isListedBefore(i, component)) {
                LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                             "Component %s is listed more than once on the game object! Removing the repeated entry!",
                             component->GetClassName().c_str());
                m_Components.erase(m_Components.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (m_Components[i].classID != component->GetClassID()) {
                LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                             "Component %s is listed as %s on the game object! Using its own class!",
                             component->GetClassName().c_str(), ListedClassName(m_Components[i].classID).c_str());
                // For example an entry listed as a Transform whose component is of another class
                // takes that class's ID.
                m_Components[i].classID = component->GetClassID();
            }
            ++i;
            continue;
        }
        if (object != nullptr && component == nullptr) {
            // Nothing of the named object is touched: it is another object's
            // business (a game object of the scene, an asset).
            LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                         "Component %s of the game object names a %s, which is not a component! Removing it!",
                         ListedClassName(m_Components[i].classID).c_str(), object->GetClassName().c_str());
        } else {
            // Missing objects, and components whose owner is another game object or none, are
            // reported by class; such a component is not deleted here, only its hide flags change.
            const std::string className =
                component != nullptr ? component->GetClassName() : ListedClassName(m_Components[i].classID);
            LogMessageString("Failed to load component (" + className + ")! Removing it!", 0, __FILE__, __LINE__,
                             kLogModeError, GetInstanceID());
            if (component != nullptr)
                component->SetHideFlags(13);
        }
        // Every case that reaches here erases the entry, and i stays put.
        m_Components.erase(m_Components.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Counted on the class IDs corrected above; only a missing Transform is repaired.
    int transformCount = 0;
    for (const ComponentPair& pair : m_Components)
        transformCount += pair.classID == ClassIDs::Transform ? 1 : 0;
    if (transformCount == 0) {
        LogMessage("Transform component could not be found on game object. Adding one!", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());
        GetSceneHierarchy().AddTransform(*this);
    }

    // The interest word is recomputed over the repaired array.
    RefreshComponentFlags();
}

// ---- Component array ----

void GameObject::AddComponentInternal(Component* component)
{
    // The entry's class ID comes from the component itself, so lookups by class match its real
    // class.
    m_Components.push_back(ComponentPair{component->GetClassID(), TaggedPPtr<Component>(component)});
    ++m_ComponentChangeCount;
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    // The owner is set before activation, so the component can reach its game object and
    // neighbours in ActivateAfterLoad.
    component->ActivateAfterLoad(IsActive() ? kActivateAttachedToActiveGameObject : kActivateDefault);

    MessageData data = MessageData::FromPointer(component, ClassIDs::Component);
    // Every component listening for kOnDidAddComponent, the new one included, hears of it before
    // the interest word is refreshed.
    SendMessageToComponents(*this, kOnDidAddComponent, data);
    RefreshComponentFlags();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // An index outside 0..count-1 does nothing; the removed component is only detached, never
    // deleted here.
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* const component = m_Components[static_cast<size_t>(index)].component.Get();
    m_Components.erase(m_Components.begin() + index);
    ++m_ComponentChangeCount;
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    RefreshComponentFlags();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Components.size(); ++i) {
        const TaggedObjectPointer& word = m_Components[i].component;
        // A resolved entry is compared by address and an unresolved one by instance ID, so the
        // search loads nothing.
        if (word.IsResolved() ? word.GetWord() == reinterpret_cast<uintptr_t>(static_cast<const Object*>(component))
                              : component != nullptr && word.GetInstanceID() == component->GetInstanceID())
            return static_cast<int>(i);
    }
    return -1;
}

int GameObject::CountDerivedComponents(ClassID classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Components)
        count += IsDerivedFromClassID(pair.classID, classID) ? 1 : 0;
    return count;
}

Component* GameObject::GetComponentPtrAtIndex(int index)
{
    // Unchecked: the index must lie in 0..GetComponentCount()-1.
    return m_Components[static_cast<size_t>(index)].component.Get();
}

Component* GameObject::QueryComponentOfClass(ClassID classID)
{
    return FindComponentOfClass(*this, classID);
}

Transform* GameObject::GetTransformPtr()
{
    // The Transform comes from the scene hierarchy, not from the component array.
    return GetSceneHierarchy().GetTransform(*this);
}

// ---- Activation ----

void GameObject::Activate()
{
    // Already active: nothing happens, and components are not activated twice.
    if (m_IsActive)
        return;
    // A game object read from an asset file is a prefab: only its clones play.
    if (IsPersistent()) {
        VELTO_ERROR("Prefab GameObject's can not be made active! (%s)", GetName());
        return;
    }
    m_IsActive = true;
    const GameObjectWatch watch(*this);
    // If a component's activation deletes this game object the loop returns at once, leaving the
    // active list untouched.
    for (int i = 0; i < GetComponentCount(); ++i) {
        Component* const component = GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // The owner is written again before each activation, which also invalidates behaviour
        // shortcuts when it differed.
        component->SetGameObjectInternal(this);
        component->ActivateAfterLoad(kActivateAttachedToActiveGameObject);
        if (watch.IsGone())
            return;
    }
    UpdateActiveGameObjectList();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!m_IsActive)
        return;
    // Cleared first, so components see an inactive owner while they deactivate.
    m_IsActive = false;
    // The update managers' shortcuts stand for an active game object.
    InvalidateBehaviourDirectCalls();
    const GameObjectWatch watch(*this);
    for (int i = 0; i < GetComponentCount(); ++i) {
        if (Component* const component = GetComponentPtrAtIndex(i)) {
            component->Deactivate(operation);
            if (watch.IsGone())
                return;
        }
    }
    // Reached only when no component deleted the game object.
    m_ActiveListNode.Unlink();
}

void GameObject::WillDestroyGameObject()
{
    // Set before deactivation, so RefreshComponentFlags calls made by components from here on
    // leave the interest word at -1.
    m_IsDestroying = true;
    Deactivate(kGameObjectDestruction);
    // The components as they stood when preparation began; a handler that
    // attaches components does not add to who is prepared, and one deleted by
    // an earlier handler is skipped.
    struct Prepared {
        Component* component;
        InstanceID instanceID;
    };
    TemporaryVector<Prepared> components;
    components.reserve(m_Components.size());
    for (size_t i = 0; i < m_Components.size(); ++i) {
        if (Component* const component = m_Components[i].component.Get())
            components.push_back({component, component->GetInstanceID()});
    }
    for (const Prepared& prepared : components) {
        // The instance ID guards against a deleted component whose address now belongs to another
        // object.
        if (FindObjectInRegistry(prepared.instanceID) == prepared.component)
            prepared.component->PrepareDestroy();
    }
}

// ---- Interest word ----

int32_t GameObject::ComputeComponentFlags()
{
    int32_t combined = 0;
    for (int i = 0; i < GetComponentCount(); ++i) {
        if (Component* const component = GetComponentPtrAtIndex(i))
            combined |= component->GetCallbackInterest();
    }
    return combined;
}

int32_t GameObject::RecomputeComponentFlags()
{
    // Always stored, and the epoch moves even when the value is unchanged.
    m_CallbackInterest = ComputeComponentFlags();
    MarkTransformListenersChanged();
    return m_CallbackInterest;
}

void GameObject::RefreshComponentFlags()
{
    const int32_t old = m_CallbackInterest;
    // -1 stands for an interest word not known; an inactive or dying game object keeps it and its
    // components are not told.
    m_CallbackInterest = -1;
    MarkTransformListenersChanged();
    if (m_IsDestroying || !m_IsActive)
        return;
    const int32_t combined = RecomputeComponentFlags();
    // Components hear only of a real change: with an old word of 8, adding a component of interest
    // 0 leaves 8 and calls no ApplyCallbackInterest.
    if (combined == old)
        return;
    for (int i = 0; i < GetComponentCount(); ++i) {
        if (Component* const component = GetComponentPtrAtIndex(i))
            component->ApplyCallbackInterest(combined);
    }
}

void GameObject::UpdateActiveGameObjectList()
{
    // Unlinking first lets the node move between lists and keeps it from being linked twice; tag 0
    // means untagged.
    m_ActiveListNode.Unlink();
    if (!m_IsActive)
        return;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    (m_Tag != 0 ? lists.tagged : lists.untagged).PushBack(m_ActiveListNode);
}

// ---- Layer and tag ----

void GameObject::SetLayer(uint32_t layer)
{
    // Layers 0 to 31 are accepted; 32 or more is refused and nothing changes.
    if (layer >= 32) {
        VELTO_ERROR("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageToComponents(*this, kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    // A tag change moves an active game object between the tagged and untagged lists, and sends
    // the same kOnLayersChanged message as a layer change.
    m_Tag = tag;
    UpdateActiveGameObjectList();
    MessageData data;
    SendMessageToComponents(*this, kOnLayersChanged, data);
}

// ---- Lookups and messages ----

Component* FindComponentOfClass(GameObject& gameObject, ClassID classID)
{
    const int count = gameObject.GetComponentCount();
    for (int i = 0; i < count; ++i) {
        // The cheap test on the entry's class comes first, so entries of other classes are never
        // resolved.
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
            continue;
        // Until a loaded game object's list is checked, an entry's class may
        // be wrong (a damaged file), and a component loaded while the list is
        // checked can already ask for its neighbours: the component's own
        // class decides, so that callers may cast what they get.
        Component* const component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsDerivedFromClassID(component->GetClassID(), classID))
            return component;
    }
    return nullptr;
}

void SendMessageToComponents(GameObject& gameObject, const MessageIdentifier& message, MessageData& data)
{
    const int32_t messageID = message.messageID;
    const MessageHandler& handler = GetMessageHandler();
    const GameObjectWatch watch(gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        const ClassID classID = gameObject.GetComponentClassIDAtIndex(i);
        // Entries whose class has no handler for the message are skipped without resolving the
        // component.
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        if (Component* const component = gameObject.GetComponentPtrAtIndex(i)) {
            handler.HandleMessage(component, classID, messageID, data);
            // A handler that deletes the game object ends the dispatch.
            if (watch.IsGone())
                return;
        }
    }
}

void SendMessageToGameObjectOfComponent(Component& component, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* const gameObject = component.GetGameObjectPtr())
        SendMessageToComponents(*gameObject, message, data);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    // The game objects are gathered, then kept as sorted instance IDs: dispatch runs in ascending
    // ID order and each is looked up again, so one destroyed or deactivated by an earlier handler
    // is skipped.
    FindObjectsOfClass(ClassIDs::GameObject, &gameObjects, false);
    std::vector<InstanceID> activeIDs;
    activeIDs.reserve(gameObjects.size());
    for (Object* const object : gameObjects) {
        if (static_cast<GameObject*>(object)->IsActive())
            activeIDs.push_back(object->GetInstanceID());
    }
    std::sort(activeIDs.begin(), activeIDs.end());
    for (const InstanceID instanceID : activeIDs) {
        GameObject* const gameObject = DynamicObjectCast<GameObject>(LookupObjectByInstanceID(instanceID));
        if (gameObject != nullptr && gameObject->IsActive())
            SendMessageToComponents(*gameObject, message, data);
    }
}

bool GameObjectHandlesMessage(GameObject& gameObject, const MessageIdentifier& message)
{
    const int32_t messageID = message.messageID;
    const MessageHandler& handler = GetMessageHandler();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        const ClassID classID = gameObject.GetComponentClassIDAtIndex(i);
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        // True as soon as one component will handle the message; the search stops there.
        if (handler.WillHandle(gameObject.GetComponentPtrAtIndex(i), classID, messageID))
            return true;
    }
    return false;
}


// Declaration order need not follow the hierarchy: at registration each class registers its base
// before itself.
void RegisterObjectModelClasses()
{
    // Game objects and components first.
    GameObject::DeclareClass();
    Component::DeclareClass();
    LevelGameManager::DeclareClass();
    Behaviour::DeclareClass();
    GameManager::DeclareClass();
    EditorExtension::DeclareClass();
    TextAsset::DeclareClass();
    NotificationManager::DeclareClass();
    TagManager::DeclareClass();
    NamedObject::DeclareClass();
}

} // namespace Velto
