#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"

namespace Velto {

class GameObject;
class Transform;

// Why a component is told that it (or its whole game object) goes inactive;
// component classes decide by it what to keep.
enum DeactivateOperation : int32_t {
    kSetInactive = 0,             // a script sets the game object inactive
    kLevelUnload = 1,             // the game object's scene is replaced by a level load
    kComponentRemoval = 2,        // this component alone is removed from an active game object
    kGameObjectDestruction = 3,   // the whole game object is destroyed
};

// Value of the callback interest word of a component that wants to hear of
// transform changes ("OnTransformChanged" reaches a game object's components
// only when the combined word has it). A value, not a bit position.
inline constexpr int32_t kTransformChangedInterest = 8;

// Main-thread counter that moves on whenever a game object's interest word,
// a component's game object, or a transform's father or children may have
// changed. The transform-changed walk remembers subtrees it found silent
// together with the value it saw; a moved counter makes every such note stale.
inline uint64_t g_TransformListenerEpoch = 1;
inline uint64_t GetTransformListenerEpoch()
{
    return g_TransformListenerEpoch;
}
inline void MarkTransformListenersChanged()
{
    ++g_TransformListenerEpoch;
}

// Base of everything that can be attached to a game object. The game object
// owns the component's place in its component array; the component keeps
// only a reference back. When a component is destroyed, every receiver
// watching it through the notification manager hears "OnDestroyedComponent"
// first.
class Component : public EditorExtension {
    VELTO_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    VELTO_DECLARE_TRANSFER()
public:
    Component(AllocatorLabel label, ObjectCreationMode mode);

    // A component read from a file whose game object does not list it (a
    // damaged file whose game object names another object in its place) is
    // detached from that game object, with a report: destroying the game
    // object would not take the component along, and the component would
    // point at it after its end. Checked once per read; component classes
    // that override this call it first.
    void ActivateAfterLoad(int loadMode) override;
    // The game object's name; without one, the registered class name.
    const char* GetName() const override;
    // Renames the game object; nothing without one.
    void SetName(const char* name) override;
    // Clears the hide flags and the owner reference.
    void ClearHideFlags() override;

    // ---- Operations through which the game object informs its components ----
    // Bits of interest in engine callbacks (kTransformChangedInterest: transform
    // changes reach this game object's components); combined over the game
    // object's components.
    virtual int32_t GetCallbackInterest() { return 0; }
    // The game object's new combined interest word.
    virtual void ApplyCallbackInterest(int32_t combined) {}
    // Called once before the component is deleted.
    virtual void PrepareDestroy() {}
    // The component's game object (or the component alone) goes inactive.
    virtual void Deactivate(DeactivateOperation operation) {}

    // ---- Owner ----
    // The owning game object (resolved on first use), or null while detached.
    // Inline: every message, transform change and script call asks for it.
    // (A game object's Object base is its first and only base, so the cast
    // below needs no adjustment while GameObject is incomplete here.)
    GameObject* GetGameObjectPtr() const
    {
        Object* const object = m_GameObject.Resolve();
        return object != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassIDs::GameObject)
                   ? reinterpret_cast<GameObject*>(object)
                   : nullptr;
    }
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    // The owner word as stored (resolved or not); its instance ID without loading.
    const TaggedObjectPointer& GetGameObjectReference() const { return m_GameObject; }
    // Written by the game object when it attaches, activates or detaches the component.
    void SetGameObjectInternal(GameObject* gameObject);
    // True when the owner exists and is active.
    bool IsGameObjectActive() const;

    // The first component of the owner that is a T (or derives from it), or null.
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentOfClass(T::kClassID));
    }
    Component* QueryComponentOfClass(ClassID classID) const;
    // The owner's Transform, or null.
    Transform* GetTransformPtr() const;

protected:
    ~Component() override;

private:
    mutable TaggedPPtr<GameObject> m_GameObject;
};

} // namespace Velto
