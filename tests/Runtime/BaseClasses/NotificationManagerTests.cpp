/*
 * Checks dispatch of the destroyed-component message: receivers register a callback, a user-data
 * pointer and a watched object with the manager, and destroying that object calls each distinct
 * receiver in registration order. The fixture installs a fresh manager in the global manager slot
 * before each test and deletes it afterwards. Receiver's static callback logs what it heard and
 * can remove registrations while dispatch is still running. Tests that leave registrations behind
 * remove them at the end and expect the removal to answer true.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Transform.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;

// A receiver in the way animation components are: it watches components and
// drops its registrations when told one is going away.
struct Receiver {
    // Prefix of every log line; it must match the name passed to Heard for the expectations to
    // compare equal.
    std::string name;
    // Points at the fixture's m_Log; the receiver does not own it.
    std::vector<std::string>* log;
    // When true, the callback removes every registration this receiver has for the message,
    // including those for objects not yet destroyed.
    bool removeOwnRegistrations = false;
    // Another receiver whose registrations the callback removes, used to drop a receiver that is
    // still waiting its turn in the same dispatch.
    Receiver* alsoRemove = nullptr;

    // Matches the callback form AddReceiver takes: the object being destroyed, then the user data
    // given at registration.
    static void OnDestroyed(Object* object, void* userData)
    {
        Receiver* const self = static_cast<Receiver*>(userData);
        // Same format as Heard, so the tests can build the expected line before the object is
        // gone.
        self->log->push_back(self->name + " heard " + std::to_string(object->GetInstanceID()));
        // Reads the manager back from the global slot, which SetUp points at m_Manager.
        NotificationManager* const notifications = GetNotificationManager();
        if (self->removeOwnRegistrations)
            notifications->RemoveReceiverForMessage(kOnDestroyedComponent, self);
        if (self->alsoRemove != nullptr)
            notifications->RemoveReceiverForMessage(kOnDestroyedComponent, self->alsoRemove);
    }
};

class NotificationManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The object model must be initialised before the manager or any component is created.
        Testing::InitializeObjectModelForTests();
        m_Manager = CreateObjectOfClass<NotificationManager>();
        // Installs the manager in the global slot, so GetNotificationManager returns it, as the
        // first test checks.
        SetManagerByIndex(kNotificationManagerSlot, m_Manager);
    }
    void TearDown() override { DeleteObjectInstance(m_Manager); }

    // The instance ID is read here, so the tests call this before Destroy while the object still
    // exists.
    std::string Heard(const std::string& name, const Object* object)
    {
        return name + " heard " + std::to_string(object->GetInstanceID());
    }

    NotificationManager* m_Manager = nullptr;
    std::vector<std::string> m_Log;
};

TEST_F(NotificationManagerTests, NotificationsAreNumberedByTheManager)
{
    // The message identifier is numbered 0.
    EXPECT_EQ(kOnDestroyedComponent.messageID, 0);
    EXPECT_EQ(GetNotificationManager(), m_Manager);
}

TEST_F(NotificationManagerTests, EveryReceiverHearsOfAWatchedComponentsDestruction)
{
    ScopedObject<Component> watched = ScopedObject<Component>::Create();
    ScopedObject<Transform> other = ScopedObject<Transform>::Create();
    Receiver first{"first", &m_Log};
    Receiver second{"second", &m_Log};
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &first, watched.Get());
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &second, watched.Get());
    // A second identical registration: the expected log still holds "first" only once, so
    // duplicates of one receiver and object produce a single call.
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &first, watched.Get());   // kept twice
    // A registration for a different object; it must not fire when watched is destroyed.
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &second, other.Get());

    const std::string watchedHeard = Heard("first", watched.Get());
    const std::string secondHeard = Heard("second", watched.Get());
    watched.Destroy();
    // Order follows the first registration of each receiver: first, then second.
    EXPECT_THAT(m_Log, testing::ElementsAre(watchedHeard, secondHeard));

    m_Log.clear();
    const std::string otherHeard = Heard("second", other.Get());
    other.Destroy();
    EXPECT_THAT(m_Log, testing::ElementsAre(otherHeard));

    // True even though both watched objects are already destroyed, so registrations outlive the
    // destruction that fired them.
    EXPECT_TRUE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &first));
    EXPECT_TRUE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &second));
}

TEST_F(NotificationManagerTests, DestroyingAnUnwatchedComponentCallsNothing)
{
    ScopedObject<Component> watched = ScopedObject<Component>::Create();
    ScopedObject<Component> unwatched = ScopedObject<Component>::Create();
    Receiver receiver{"receiver", &m_Log};
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &receiver, watched.Get());
    // Only the watched object carries a registration, so this destruction must log nothing.
    unwatched.Destroy();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_TRUE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &receiver));
}

TEST_F(NotificationManagerTests, ReceiverMayRemoveItsRegistrationsInsideItsCallback)
{
    ScopedObject<Component> first = ScopedObject<Component>::Create();
    ScopedObject<Component> second = ScopedObject<Component>::Create();
    // The third initialiser sets removeOwnRegistrations.
    Receiver receiver{"receiver", &m_Log, true};
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &receiver, first.Get());
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &receiver, second.Get());
    first.Destroy();
    // One call for first; the callback removed the registration for second as well.
    EXPECT_EQ(m_Log.size(), 1u);
    // False because the callback left no registrations for this receiver.
    EXPECT_FALSE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &receiver));
    second.Destroy();
    // Destroying second calls nothing, since its registration went during the first dispatch.
    EXPECT_EQ(m_Log.size(), 1u);
}

TEST_F(NotificationManagerTests, ReceiverRemovedByAnEarlierCallbackIsNotCalled)
{
    ScopedObject<Component> watched = ScopedObject<Component>::Create();
    Receiver later{"later", &m_Log};
    // earlier removes later from inside its own callback.
    Receiver earlier{"earlier", &m_Log, false, &later};
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &earlier, watched.Get());
    m_Manager->AddReceiver(kOnDestroyedComponent, &Receiver::OnDestroyed, &later, watched.Get());
    const std::string earlierHeard = Heard("earlier", watched.Get());
    watched.Destroy();
    // later was registered for the same object, but it is skipped once removed mid-dispatch.
    EXPECT_THAT(m_Log, testing::ElementsAre(earlierHeard));
    // Only earlier still has a registration; later's went in the callback.
    EXPECT_TRUE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &earlier));
}

TEST_F(NotificationManagerTests, RemovingAReceiverWithoutRegistrationsAnswersFalse)
{
    // Any pointer serves as a receiver identity; here it is a plain int.
    int nobody = 0;
    EXPECT_FALSE(m_Manager->RemoveReceiverForMessage(kOnDestroyedComponent, &nobody));
    // False for a second message type as well, with nothing ever registered for it.
    EXPECT_FALSE(m_Manager->RemoveReceiverForMessage(kOnApplicationPause, &nobody));
}

TEST_F(NotificationManagerTests, WithoutAManagerComponentsAreDestroyedQuietly)
{
    // With an empty slot, destroying a component must finish without a manager to notify.
    SetManagerByIndex(kNotificationManagerSlot, nullptr);
    ScopedObject<Component> component = ScopedObject<Component>::Create();
    component.Destroy();
    // Restores the slot to the live manager, which TearDown then deletes.
    SetManagerByIndex(kNotificationManagerSlot, m_Manager);
}

} // namespace
} // namespace Velto
