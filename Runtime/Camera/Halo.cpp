/*
 * Serializes a halo's colour and size, and copies its world position, colour, size and layer bit
 * into an entry of the level's halo manager, found again by `m_Handle`. Registering adds the entry
 * and pushes the current values at once. Unregistering removes the entry and sets the handle back
 * to 0, which every later update treats as not registered. HaloLayer transfers only its base data.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Halo, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Halo)
VELTO_IMPLEMENT_OBJECT_CLASS(HaloLayer, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(HaloLayer)

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

Halo* Halo::Create()
{
    // Made on the main thread, then given a runtime instance ID and the default colour and size.
    Halo* const halo = static_cast<Halo*>(Produce(AllocatorLabel(), kCreateObjectOnMainThread));
    if (halo == nullptr)
        return nullptr;
    NextRuntimeInstanceID(halo);
    halo->ResetToDefaults();
    return halo;
}

void Halo::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // After a load, only a halo that already holds a manager entry has the entry refreshed, and
    // only when bit 0 of `loadMode` is clear.
    if ((loadMode & 1) == 0 && m_Handle != 0)
        UpdateManagerEntry();
}

void Halo::RegisterWithManagers()
{
    HaloManager* const manager = GetHaloManager();
    if (manager == nullptr)
        return;
    // AddHalo returns 0 when no handle is free, and UpdateManagerEntry then returns early.
    m_Handle = manager->AddHalo();
    UpdateManagerEntry();
}

void Halo::UnregisterFromManagers()
{
    if (HaloManager* const manager = GetHaloManager())
        manager->RemoveHalo(m_Handle);
    // The handle is cleared even when no manager is left, so a later update changes nothing.
    m_Handle = 0;
}

void Halo::UpdateManagerEntry()
{
    HaloManager* const manager = GetHaloManager();
    GameObject* const gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || m_Handle == 0)
        return;
    // The layer becomes a single bit that is tested against each camera's culling mask; layer 8,
    // for example, gives 256.
    manager->UpdateHalo(m_Handle, GetTransformPtr()->ComputeWorldPosition(), m_Color, m_Size,
        1 << gameObject->GetLayer());
}

} // namespace Velto
