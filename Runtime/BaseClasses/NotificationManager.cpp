/*
 * Routes engine notifications to native callbacks through one multimap per notification number.
 * Each multimap maps a watched object's instance ID to its receivers. The constructor numbers the
 * flagged messages and sizes m_Registrations, and every other method relies on those numbers.
 * RegistrationsFor turns a message into its multimap or null. Add inserts under the watched ID,
 * Deliver looks up the raising object's ID, and Remove erases by user data.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <string_view>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(NotificationManager, ClassKind::Concrete)

NotificationManager::NotificationManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // A message's position in this list becomes its number, compared by name text rather than by
    // pointer.
    const std::vector<MessageIdentifier> notifications = CollectMessageIdentifiers(true);
    for (MessageIdentifier* identifier : GetMessageIdentifierList()) {
        if ((identifier->options & MessageIdentifier::kUseNotificationManager) == 0)
            continue;
        const auto found = std::find_if(notifications.begin(), notifications.end(), [&](const MessageIdentifier& n) {
            return std::string_view(n.name) == identifier->name;
        });
        // A name missing from the list gets notifications.size() (3 for three notifications),
        // which RegistrationsFor rejects.
        identifier->messageID = static_cast<int32_t>(found - notifications.begin());
    }
    m_Registrations.resize(notifications.size());
}

NotificationManager::Registrations* NotificationManager::RegistrationsFor(const MessageIdentifier& message)
{
    // Any ID outside [0, size) gives null, so the public methods then do nothing, and Remove
    // returns false.
    if (message.messageID < 0 || static_cast<size_t>(message.messageID) >= m_Registrations.size())
        return nullptr;
    return &m_Registrations[static_cast<size_t>(message.messageID)];
}

void NotificationManager::AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                                      Object* watched)
{
    Registrations* const registrations = RegistrationsFor(message);
    // A null callback is never stored, so delivery never calls through null.
    if (registrations == nullptr || callback == nullptr)
        return;
    const InstanceID key = watched != nullptr ? watched->GetInstanceID() : 0;
    // Equal keys keep insertion order, which gives delivery its registration order; a repeat adds
    // another entry.
    registrations->emplace(key, Receiver{userData, callback});
}

void NotificationManager::DeliverNotification(const MessageIdentifier& message, Object* object)
{
    Registrations* const registrations = RegistrationsFor(message);
    if (registrations == nullptr)
        return;
    const InstanceID key = object != nullptr ? object->GetInstanceID() : 0;
    auto range = registrations->equal_range(key);
    if (range.first == range.second)
        return;

    // Callbacks may remove registrations (their own or others'), so the
    // receivers are taken first and each is checked again right before its call.
    std::vector<Receiver> receivers;
    for (auto it = range.first; it != range.second; ++it) {
        // A receiver registered twice is taken once, so it is called once.
        if (std::find(receivers.begin(), receivers.end(), it->second) == receivers.end())
            receivers.push_back(it->second);
    }
    for (const Receiver& receiver : receivers) {
        // Looked up again because a callback's erase invalidates iterators into the old range.
        range = registrations->equal_range(key);
        const bool stillRegistered = std::any_of(range.first, range.second, [&](const auto& entry) {
            return entry.second == receiver;
        });
        // If A is registered before B and A's callback removes B, B is skipped; receivers added
        // during delivery are not in the snapshot and are not called.
        if (stillRegistered)
            receiver.callback(object, receiver.userData);
    }
}

bool NotificationManager::RemoveReceiverForMessage(const MessageIdentifier& message, void* userData)
{
    Registrations* const registrations = RegistrationsFor(message);
    if (registrations == nullptr)
        return false;
    bool removed = false;
    for (auto it = registrations->begin(); it != registrations->end();) {
        if (it->second.userData == userData) {
            // erase returns the next entry, so the loop advances only when nothing was erased.
            it = registrations->erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

NotificationManager* GetNotificationManager()
{
    return DynamicObjectCast<NotificationManager>(GetManagerByIndex(kNotificationManagerSlot));
}

} // namespace Velto
