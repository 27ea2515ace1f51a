#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class MessageIdentifier;
class Transform;
struct MessageData;

// A game object: the container of components, and the unit that is
// activated, deactivated, tagged and destroyed. It owns an ordered array of
// (class ID, component) pairs; lookups and message tests read the stored
// class IDs only, so components are not touched (or loaded) unless they match.
// While active it is linked into one of the two active lists (tagged or
// untagged), which the tag lookups walk instead of the object registry.
class GameObject : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    VELTO_DECLARE_TRANSFER()
public:
    // One entry of the component array, serialized as a "pair" of "first"
    // (SInt32, the class ID) and "second" (the component reference).
    struct ComponentPair {
        ClassID classID = 0;
        TaggedPPtr<Component> component;

        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    using Container = std::vector<ComponentPair>;

    GameObject(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Virtual operations ----
    // Refreshes the interest word and links the game object into an active
    // list when it is active; the mode is not read.
    void ActivateAfterLoad(int loadMode) override;
    // Repairs a loaded game object: drops components that cannot be loaded or
    // belong elsewhere, and adds a Transform when there is none.
    void CheckConsistency() override;
    // Tag 0, layer 0.
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name != nullptr ? name : ""; }
    // Clears the hide flags and empties the component array (the components are untouched).
    void ClearHideFlags() override;
    // Stores the hide flags and passes them on to every component.
    void SetHideFlags(int hideFlags) override;

    // ---- Component array ----
    // Attaches a created, registered component (the adding rules were applied
    // by the caller): append, hide flags, owner, after-load activation (mode 8
    // when active, 0 when not), "OnDidAddComponent", interest word.
    void AddComponentInternal(Component* component);
    // Erases the pair (later pairs move down), clears the component's owner
    // and refreshes the interest word. The component is not deleted.
    void RemoveComponentAtIndex(int index);
    // Position of the component in the array; -1 when absent.
    int GetComponentIndex(const Component* component) const;
    // How many pairs have a class that is classID or derives from it.
    int CountDerivedComponents(ClassID classID) const;
    int GetComponentCount() const { return static_cast<int>(m_Components.size()); }
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Components[static_cast<size_t>(index)].classID; }
    // The component of a pair, resolved (loaded when needed); null when it cannot be.
    Component* GetComponentPtrAtIndex(int index);
    Component& GetComponentAtIndex(int index) { return *GetComponentPtrAtIndex(index); }
    const Container& GetComponentContainer() const { return m_Components; }
    // Moves whenever the component array changes (a component added, removed
    // or moved, the array read or repaired): what was found in the array
    // stays valid while the count stands.
    uint32_t GetComponentChangeCount() const { return m_ComponentChangeCount; }

    // The first component that is a T (or derives from it), or null.
    template<class T>
    T* QueryComponent()
    {
        return static_cast<T*>(QueryComponentOfClass(T::kClassID));
    }
    Component* QueryComponentOfClass(ClassID classID);
    Transform* GetTransformPtr();

    // ---- Activation ----
    bool IsActive() const { return m_IsActive; }
    // Sets the stored active flag only (cloning marks its clones active
    // before they are woken); Activate and Deactivate do the work.
    void SetActiveFlag(bool active) { m_IsActive = active; }
    // Sets the game object active, gives every component (also those attached
    // meanwhile) its after-load activation with mode 8 and links the game
    // object into its active list. Nothing when already active; a prefab (a
    // game object of an asset file, persistent) is refused with an error.
    void Activate();
    // Clears the active flag, tells every component, and unlinks the game
    // object from its active list. Nothing when not active.
    void Deactivate(DeactivateOperation operation);
    // Marks the game object as being destroyed (for good), deactivates it and
    // prepares every component for deletion.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }

    // ---- Interest word ----
    // The OR of the components' callback interest; -1 while not computed
    // (inactive or being destroyed at the last refresh).
    int32_t GetCallbackInterest() const { return m_CallbackInterest; }
    // Recomputes the word and stores it.
    int32_t RecomputeComponentFlags();
    // The OR of the components' interest, without storing it.
    int32_t ComputeComponentFlags();
    // Recomputes the word (or leaves -1 while inactive or being destroyed)
    // and reports a change to every component.
    void RefreshComponentFlags();

    // Unlinks the game object and, when active, appends it to the tagged list
    // (tag not 0) or the untagged list (tag 0).
    void UpdateActiveGameObjectList();
    ListNode<GameObject>& GetActiveListNode() { return m_ActiveListNode; }

    // ---- Layer, tag, static flag ----
    uint32_t GetLayer() const { return m_Layer; }
    // 0..31; 32 or more (negative values too) is refused with a report and
    // leaves the old layer. Sends "OnLayersChanged" to the components.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Stores the tag (unchecked), relinks the active list entry and sends
    // "OnLayersChanged" to the components.
    void SetTag(uint16_t tag);
    // The player keeps no static flag.
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

protected:
    // Unlinks the active-list node. The components were deleted before (the
    // destroy operations of GameObjectUtility delete them first).
    ~GameObject() override;

private:
    Container m_Components;
    uint32_t m_Layer;   // set by ResetToDefaults or read from a file before use
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    bool m_IsDestroying = false;
    int32_t m_CallbackInterest = 0;
    uint32_t m_ComponentChangeCount = 0;
    // 0 from a read until CheckConsistency has run: the component array is
    // then exactly as the file gave it. Game objects made at run time start
    // checked.
    uint8_t m_ComponentsChecked = 1;
    std::string m_Name;
    ListNode<GameObject> m_ActiveListNode;
};

// Component callbacks run script code, which may destroy the game object
// whose components are being walked: a walk asks IsGone after each callback
// and stops at once when the game object is no longer the registered object
// of its instance ID (it must not be touched then). A game object that was
// not registered when the watch began is not watched. Main thread.
class GameObjectWatch {
public:
    explicit GameObjectWatch(const GameObject& gameObject);
    bool IsGone() const;

private:
    const GameObject* m_GameObject;
    InstanceID m_InstanceID;
    bool m_Watched;
};

// The two lists of active game objects, tagged first: each in the order in
// which its members became active or changed between tag 0 and another tag.
struct ActiveGameObjectLists {
    List<GameObject> tagged;
    List<GameObject> untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

// ---- Component lookups ----

// The first component, in array order, whose class is classID or derives
// from it; null when there is none.
Component* FindComponentOfClass(GameObject& gameObject, ClassID classID);
inline int ComponentArraySize(const GameObject& gameObject)
{
    return gameObject.GetComponentCount();
}

// ---- Messages ----

// Sends a message to every component whose class handles it, in array order.
// The array size is read again before each step: components attached by a
// handler receive the message too; removals shift later pairs down.
void SendMessageToComponents(GameObject& gameObject, const MessageIdentifier& message, MessageData& data);
// The same to the component's game object; nothing without one.
void SendMessageToGameObjectOfComponent(Component& component, const MessageIdentifier& message, MessageData& data);
// Sends the message to the components of every active game object, in
// ascending instance-ID order (runtime objects, newest first, before loaded
// ones). Game objects destroyed or deactivated meanwhile are skipped; those
// created meanwhile are not visited.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// True when some component says it handles the message (scripts are asked).
bool GameObjectHandlesMessage(GameObject& gameObject, const MessageIdentifier& message);

// Registers the object model's classes with the class registry: game
// objects, components and the managers and assets of this layer.
void RegisterObjectModelClasses();

} // namespace Velto
