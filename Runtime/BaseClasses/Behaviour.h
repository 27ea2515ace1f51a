#pragma once
#include "Runtime/BaseClasses/BehaviourTypes.h"
#include "Runtime/BaseClasses/Component.h"

namespace Velto {

// A component that can be enabled and disabled. It takes part in the
// per-frame updates (it is registered with its update managers) exactly while
// it is enabled and its game object is active. Subclasses say which managers
// they join in RegisterWithManagers / UnregisterFromManagers, usually with
// AddToBehaviourList and RemoveFromBehaviourList on BehaviourListNodes of their
// own.
class Behaviour : public Component {
    VELTO_DECLARE_OBJECT_CLASS(Behaviour, Component)
    VELTO_DECLARE_TRANSFER()
public:
    Behaviour(AllocatorLabel label, ObjectCreationMode mode);

    // The component's after-load step, then registration as the game object's
    // active state and m_Enabled ask.
    void ActivateAfterLoad(int loadMode) override;
    // Leaves the managers (the game object counts as inactive).
    void Deactivate(DeactivateOperation operation) override;

    // Called by the update managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Called by the render manager for behaviours on its "OnRenderObject" list.
    virtual void RenderObject() {}
    // The update managers' shortcut for the phase's operation, asked after
    // the operation ran; none (null invoke) by default: the managers call the
    // operation itself.
    virtual BehaviourDirectCall GetDirectCall(BehaviourPhase) const { return {}; }

    // Nothing when unchanged; otherwise stores the flag and joins or leaves
    // the managers as the game object's active state asks.
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // Whether the behaviour is registered with its managers now.
    bool IsAddedToManager() const { return m_IsAdded; }

protected:
    virtual void RegisterWithManagers() {}
    virtual void UnregisterFromManagers() {}

    ~Behaviour() override = default;

private:
    // Registered exactly while the game object is active and m_Enabled is set.
    void UpdateManagerRegistration(bool gameObjectActive);

    bool m_Enabled = true;   // serialized as "m_Enabled"
    bool m_IsAdded = false;
};

} // namespace Velto
