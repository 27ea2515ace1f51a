/*
 * Implements the base of attachable objects: the reference back to the owning game object, its
 * serialization, a once-per-read check that the owner lists this component, and forwarding of
 * name, component and transform queries to the owner. Transfer marks a read component unchecked,
 * and ActivateAfterLoad clears that mark and detaches the component when the owner does not list
 * it. Every owner change goes through SetGameObjectInternal or ClearHideFlags, and both move the
 * transform-listener epoch.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Component, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Component)

Component::Component(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

Component::~Component()
{
    // Runs in the base destructor, after every derived destructor, so receivers meet the object
    // only as a Component; with no notification manager nobody is told.
    if (NotificationManager* const notifications = GetNotificationManager())
        notifications->DeliverNotification(kOnDestroyedComponent, this);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", 0x10061);
    // Reading and remapping may point the component at another game object.
    // Objects the loading thread reads join the scene on the main thread later.
    if (CurrentThreadIsMainThread())
        MarkTransformListenersChanged();
    if constexpr (TransferFunction::kIsReading)
        SetReadUnchecked(true);
}

void Component::ActivateAfterLoad(int)
{
    if (!IsReadUnchecked())
        return;
    // The mark is cleared before the check, so each read is checked once even when the component
    // is activated again later.
    SetReadUnchecked(false);
    GameObject* const gameObject = GetGameObjectPtr();
    // A detached component (null owner) and one the owner lists are left alone.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return;
    LogFormatted(kLogModeError, GetInstanceID(), __FILE__, __LINE__,
                 "Component %s names the game object \"%s\", which does not list it! Detaching it!",
                 GetClassName().c_str(), gameObject->GetName());
    // Detaching through SetGameObjectInternal also drops the behaviour shortcuts and moves the
    // epoch.
    SetGameObjectInternal(nullptr);
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    // A behaviour's update shortcuts stand for its game object's activity
    // (a component without one has none).
    if (!m_GameObject.IsNull() && m_GameObject.GetWord() != reinterpret_cast<uintptr_t>(gameObject))
        InvalidateBehaviourDirectCalls();
    // Setting the owner it already has keeps the shortcuts; the epoch moves anyway.
    m_GameObject.SetObject(gameObject);
    MarkTransformListenersChanged();
}

bool Component::IsGameObjectActive() const
{
    const GameObject* const gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

const char* Component::GetName() const
{
    if (const GameObject* const gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* const gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
}

void Component::ClearHideFlags()
{
    Super::ClearHideFlags();
    m_GameObject.SetObject(nullptr);
    MarkTransformListenersChanged();
}

Component* Component::QueryComponentOfClass(ClassID classID) const
{
    GameObject* const gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? FindComponentOfClass(*gameObject, classID) : nullptr;
}

Transform* Component::GetTransformPtr() const
{
    GameObject* const gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

} // namespace Velto
