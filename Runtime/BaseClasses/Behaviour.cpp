/*
 * Keeps a behaviour registered with its update managers exactly while it is enabled and its game
 * object is active. Loading, deactivation and SetEnabled all end in UpdateManagerRegistration,
 * which compares the wanted state with m_IsAdded and calls the subclass hooks only when that state
 * changes.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace Velto {

// The two callbacks create and destroy the four update managers.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Behaviour, ClassKind::Abstract, &CreateBehaviourManagers,
                                            &DestroyBehaviourManagers)
VELTO_IMPLEMENT_TRANSFER(Behaviour)

Behaviour::Behaviour(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferBoolAsUInt8(transfer, m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

void Behaviour::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    UpdateManagerRegistration(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateManagerRegistration(IsGameObjectActive());
}

void Behaviour::UpdateManagerRegistration(bool gameObjectActive)
{
    const bool wanted = gameObjectActive && m_Enabled;
    // Makes repeated calls harmless: Deactivate on a behaviour that was never added does not call
    // UnregisterFromManagers.
    if (wanted == m_IsAdded)
        return;
    m_IsAdded = wanted;
    if (wanted)
        RegisterWithManagers();
    else
        UnregisterFromManagers();
}

} // namespace Velto
