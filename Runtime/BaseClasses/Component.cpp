#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/NotificationManager.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Component, ClassKind::Concrete)

Component::Component(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

Component::~Component()
{
    if (NotificationManager* const notifications = GetNotificationManager())
        notifications->DeliverNotification(kOnDestroyedComponent, this);
}

} // namespace Velto
