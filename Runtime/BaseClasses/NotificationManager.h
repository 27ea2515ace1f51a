#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <map>
#include <vector>

namespace Velto {

class MessageIdentifier;

// Called when a watched object raises a notification: (the object, the
// receiver's user data).
using NotificationCallback = void (*)(Object* object, void* userData);

// Lets native code watch single objects for engine-internal notifications
// (messages declared with MessageIdentifier::kUseNotificationManager, such as
// "OnDestroyedComponent"). Notifications go to registered callbacks only,
// never to scripts or components. Receivers remove their registrations
// before they go away; they may do so from inside their own callback.
class NotificationManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager)
public:
    // Numbers the notification messages 0, 1, ... in name order.
    NotificationManager(AllocatorLabel label, ObjectCreationMode mode);

    // Watches an object (null: the registration is kept under ID 0) for a
    // notification; registrations are kept even when repeated.
    void AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* userData, Object* watched);
    // Calls every distinct receiver (callback and user data) registered for
    // the object under the message, in registration order, once each; a
    // receiver removed by an earlier callback is not called.
    void DeliverNotification(const MessageIdentifier& message, Object* object);
    // Removes every registration of the user data under the message, whatever
    // object it watches; true when any was removed.
    bool RemoveReceiverForMessage(const MessageIdentifier& message, void* userData);

protected:
    ~NotificationManager() override = default;

private:
    struct Receiver {
        void* userData;
        NotificationCallback callback;
        bool operator==(const Receiver& other) const
        {
            return userData == other.userData && callback == other.callback;
        }
    };
    using Registrations = std::multimap<InstanceID, Receiver>;

    Registrations* RegistrationsFor(const MessageIdentifier& message);

    std::vector<Registrations> m_Registrations;   // indexed by notification number
};

// The manager of slot 12, or null.
NotificationManager* GetNotificationManager();

} // namespace Velto
