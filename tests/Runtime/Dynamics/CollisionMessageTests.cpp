/*
 * Checks how contact and trigger events become component messages and how the physics manager
 * answers ray and sphere queries. CollisionRecorder is a native component that registers handlers
 * for the six collision and trigger messages and records each one with the other collider's name,
 * the first contact normal and the relative velocity, both as the receiver sees them. Its interest
 * value is returned as the callback interest, and an optional onMessage hook lets a test act
 * during delivery. Tests step the scene and count recorded messages, or push hand-built records
 * into the manager's queues and deliver them directly.
 */
#include "Runtime/Dynamics/CollisionRecords.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Utilities/MathUtility.h"
#include "PhysicsSceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;

// What a recorder heard: the message, and from whom.
struct HeardMessage {
    std::string message;
    std::string other;
    Vector3f normal = Vector3f::zero;   // first contact point, as the receiver sees it
    Vector3f relativeVelocity = Vector3f::zero;   // as the receiver sees it
};

// A native receiver of the physics messages, recording them. Its interest
// bits stand in for a script's collision methods.
class CollisionRecorder : public Component {
    // Declares the recorder as a Component subclass with class ID 185; the declaration object
    // after the implementation macro registers the class for the tests.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(CollisionRecorder, Component, 185)
public:
    using Super::Super;
    // Binds each physics message ID to its member handler, so the message system routes all six
    // events to this component.
    static void InitializeClass()
    {
        RegisterMessageHandler<&CollisionRecorder::OnCollisionEnter>(kOnCollisionEnter);
        RegisterMessageHandler<&CollisionRecorder::OnCollisionExit>(kOnCollisionExit);
        RegisterMessageHandler<&CollisionRecorder::OnCollisionStay>(kOnCollisionStay);
        RegisterMessageHandler<&CollisionRecorder::OnTriggerEnter>(kOnTriggerEnter);
        RegisterMessageHandler<&CollisionRecorder::OnTriggerExit>(kOnTriggerExit);
        RegisterMessageHandler<&CollisionRecorder::OnTriggerStay>(kOnTriggerStay);
    }

    // Returns the value each test sets, in place of a script's collision methods.
    int32_t GetCallbackInterest() override { return interest; }

    void OnCollisionEnter(ContactRecord* record) { Collision("OnCollisionEnter", *record); }
    void OnCollisionExit(ContactRecord* record) { Collision("OnCollisionExit", *record); }
    void OnCollisionStay(ContactRecord* record) { Collision("OnCollisionStay", *record); }
    void OnTriggerEnter(Collider* other) { Trigger("OnTriggerEnter", other); }
    void OnTriggerExit(Collider* other) { Trigger("OnTriggerExit", other); }
    void OnTriggerStay(Collider* other) { Trigger("OnTriggerStay", other); }

    // Counts recorded messages whose name matches exactly; the order in which they arrived is not
    // used.
    int Count(const std::string& message) const
    {
        int count = 0;
        for (const HeardMessage& heard : heard)
            count += heard.message == message ? 1 : 0;
        return count;
    }

    int32_t interest = 0;
    std::vector<HeardMessage> heard;
    // Optional hook run after each message is recorded, given the other collider or null.
    std::function<void(CollisionRecorder&, Component*)> onMessage;

protected:
    // The destructor is protected, so recorders are destroyed only through the object system and
    // never deleted directly.
    ~CollisionRecorder() override = default;

private:
    void Collision(const char* message, const ContactRecord& record)
    {
        // The other collider's name is left empty when the record no longer resolves to a
        // collider.
        HeardMessage entry {message, "", Vector3f::zero, record.GetRelativeVelocityForReceiver()};
        if (Collider* const other = record.GetOtherCollider())
            entry.other = other->GetName();
        // A record may carry no contact points; the normal then stays at zero.
        if (!record.contactPoints.empty())
            entry.normal = record.GetNormalForReceiver(record.contactPoints[0]);
        heard.push_back(entry);
        if (onMessage)
            onMessage(*this, record.GetOtherCollider());
    }
    void Trigger(const char* message, Collider* other)
    {
        // A null other collider is recorded with an empty name.
        heard.push_back({message, other != nullptr ? other->GetName() : "", Vector3f::zero, Vector3f::zero});
        if (onMessage)
            onMessage(*this, other);
    }
};

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(CollisionRecorder, ClassKind::Concrete, &CollisionRecorder::InitializeClass,
                                            nullptr)
const Testing::TestClassDeclaration kRecorderDeclaration(&CollisionRecorder::DeclareClass);

class CollisionMessageTests : public PhysicsSceneTests {
protected:
    CollisionRecorder& Record(GameObject& gameObject, int32_t interest)
    {
        CollisionRecorder& recorder = Add<CollisionRecorder>(gameObject);
        recorder.interest = interest;
        // The flags are refreshed after the interest is set, so the new interest is already in
        // place when they are computed.
        gameObject.RefreshComponentFlags();
        return recorder;
    }

    GameObject& MakeGround()
    {
        // The unit box scaled to (4, 1, 4) puts the ground's top face at y 0.5.
        GameObject& ground = MakeObject("Ground", Vector3f::zero, Vector3f(4, 1, 4));
        Add<BoxCollider>(ground);
        return ground;
    }

    GameObject& MakeBox(const char* name, const Vector3f& position)
    {
        GameObject& box = MakeObject(name, position);
        Add<BoxCollider>(box);
        Add<Rigidbody>(box);
        return box;
    }
};

constexpr int32_t kEnterExitInterest = 2;
constexpr int32_t kStayInterest = 1;

TEST_F(CollisionMessageTests, ABodyOnAStaticBoxEntersOnceAndExitsAfterLiftOff)
{
    GameObject& ground = MakeGround();
    // Interest 0 still hears the messages, because the crate's interest decides what the pair
    // reports.
    CollisionRecorder& groundHeard = Record(ground, 0);
    GameObject& crate = MakeBox("Crate", Vector3f(0, 3, 0));
    CollisionRecorder& crateHeard = Record(crate, kEnterExitInterest);
    // Falling from 3 to 1 takes about 0.64 s: nothing before contact.
    Step(25);
    EXPECT_TRUE(crateHeard.heard.empty());
    // 200 more steps leave the crate resting. With enter-and-exit interest it hears exactly one
    // enter, and no stay messages.
    Step(200);
    ASSERT_EQ(crateHeard.Count("OnCollisionEnter"), 1);
    EXPECT_EQ(crateHeard.Count("OnCollisionExit"), 0);
    EXPECT_EQ(crateHeard.Count("OnCollisionStay"), 0);
    EXPECT_EQ(crateHeard.heard[0].other, "Ground");
    ASSERT_EQ(groundHeard.Count("OnCollisionEnter"), 1);
    EXPECT_EQ(groundHeard.heard[0].other, "Crate");
    // The second side sees the normal negated.
    EXPECT_NEAR(crateHeard.heard[0].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(groundHeard.heard[0].normal.y, -1.0f, 1e-3f);
    // The relative velocity is the one at impact, before the solver stopped
    // the crate: its underside fell 2 m, so sqrt(2 g h) = 6.26 m/s (within one
    // step of gravity). Each side sees the other's velocity minus its own.
    const float impactSpeed = std::sqrt(2.0f * 9.81f * 2.0f);
    const Vector3f crateSees = crateHeard.heard[0].relativeVelocity;
    EXPECT_NEAR(crateSees.y, impactSpeed, 0.25f);
    EXPECT_NEAR(crateSees.x, 0.0f, 1e-3f);
    EXPECT_NEAR(crateSees.z, 0.0f, 1e-3f);
    // The two sides see exactly opposite relative velocities.
    EXPECT_EQ(groundHeard.heard[0].relativeVelocity, -crateSees);

    // Moving the crate up to 5 separates the pair, and one step reports the exit to both sides.
    crate.QueryComponent<Rigidbody>()->SetPosition(Vector3f(0, 5, 0));
    Step();
    EXPECT_EQ(crateHeard.Count("OnCollisionExit"), 1);
    EXPECT_EQ(groundHeard.Count("OnCollisionExit"), 1);
    EXPECT_EQ(crateHeard.Count("OnCollisionEnter"), 1);
}

struct GroupCase {
    const char* name;
    int32_t upperInterest;
    int32_t lowerInterest;
    bool stay;   // touching is reported every step
};
// Interest 2 on both sides gives only start and end. Interest 1 on one side is enough for both
// sides to get enter, stay and exit. 0 on both reports nothing.
constexpr GroupCase kGroupCases[] = {
    {"enter-only scripts on both: start and end, never touching", kEnterExitInterest, kEnterExitInterest, false},
    {"group 2 against group 0: everything to both sides", kStayInterest, 0, true},
    {"no interest: nothing", 0, 0, false},
};

TEST_F(CollisionMessageTests, ActorGroupsChooseTheReportedEvents)
{
    for (const GroupCase& c : kGroupCases) {
        SCOPED_TRACE(c.name);
        GameObject& ground = MakeGround();
        GameObject& lower = MakeBox("Lower", Vector3f(0, 1, 0));
        // The lower box rests on the ground with its bottom at 0.5. The upper box's bottom at 1.7
        // falls 0.2 onto the lower box's top at 1.5.
        GameObject& upper = MakeBox("Upper", Vector3f(0, 2.2f, 0));
        CollisionRecorder& lowerHeard = Record(lower, c.lowerInterest);
        CollisionRecorder& upperHeard = Record(upper, c.upperInterest);
        Step(60);
        upper.QueryComponent<Rigidbody>()->SetPosition(Vector3f(0, 8, 0));
        Step();
        // Either side's interest is enough to report the pair's enter and exit to both recorders.
        const bool any = c.upperInterest != 0 || c.lowerInterest != 0;
        for (CollisionRecorder* heard : {&lowerHeard, &upperHeard}) {
            // Lower also touches the ground: count only what came from the other box.
            int enters = 0;
            int exits = 0;
            int stays = 0;
            for (const HeardMessage& message : heard->heard) {
                // The names of both boxes are filtered in, so each recorder counts only its
                // contacts with the other box.
                if (message.other == "Ground" || (message.other != "Upper" && message.other != "Lower"))
                    continue;
                enters += message.message == "OnCollisionEnter";
                exits += message.message == "OnCollisionExit";
                stays += message.message == "OnCollisionStay";
            }
            EXPECT_EQ(enters, any ? 1 : 0);
            EXPECT_EQ(exits, any ? 1 : 0);
            EXPECT_EQ(stays > 0, c.stay);
        }
        // Each case's objects are destroyed before the next one, so the same names and positions
        // start fresh.
        DestroyObjectImmediately(&upper);
        DestroyObjectImmediately(&lower);
        DestroyObjectImmediately(&ground);
    }
}

TEST_F(CollisionMessageTests, ATriggerOnAChildOfABodyEntersStaysAndExits)
{
    GameObject& ground = MakeGround();
    CollisionRecorder& groundHeard = Record(ground, 0);
    GameObject& body = MakeObject("Body", Vector3f(0, 3, 0));
    Rigidbody& rigidbody = Add<Rigidbody>(body);
    rigidbody.SetUseGravity(false);
    // The sensor is a child at the body's position, so its trigger sphere moves with the falling
    // body.
    GameObject& sensor = MakeObject("Sensor", Vector3f(0, 3, 0), Vector3f::one, body.QueryComponent<Transform>());
    Add<SphereCollider>(sensor).SetIsTrigger(true);
    CollisionRecorder& sensorHeard = Record(sensor, 0);
    rigidbody.SetVelocity(Vector3f(0, -5, 0));
    Step(25);   // 2.5 down: the sphere's bottom reaches the ground's top at 0.5
    ASSERT_EQ(sensorHeard.Count("OnTriggerEnter"), 1);
    EXPECT_EQ(sensorHeard.heard[0].other, "Ground");
    EXPECT_EQ(groundHeard.Count("OnTriggerEnter"), 1);
    EXPECT_EQ(groundHeard.heard[0].other, "Sensor");
    const int stays = sensorHeard.Count("OnTriggerStay");
    Step();
    // A trigger pair still in contact adds exactly one stay per step on each side.
    EXPECT_EQ(sensorHeard.Count("OnTriggerStay"), stays + 1);
    EXPECT_EQ(groundHeard.Count("OnTriggerStay"), stays + 1);
    // Lifting the body far above the ground ends the overlap, and one exit reaches each side.
    rigidbody.SetPosition(Vector3f(0, 10, 0));
    Step();
    EXPECT_EQ(sensorHeard.Count("OnTriggerExit"), 1);
    EXPECT_EQ(groundHeard.Count("OnTriggerExit"), 1);
}

TEST_F(CollisionMessageTests, ImmediateDestructionIsRefusedDuringDeliveryAndTheOtherSideStillHears)
{
    GameObject& ground = MakeGround();
    CollisionRecorder& groundHeard = Record(ground, 0);
    GameObject& crate = MakeBox("Crate", Vector3f(0, 1.5f, 0));
    CollisionRecorder& crateHeard = Record(crate, kEnterExitInterest);
    // During the crate's delivery this tries to destroy the other object immediately, which must
    // be refused with an error.
    crateHeard.onMessage = [](CollisionRecorder&, Component* other) {
        if (other != nullptr)
            DestroyObjectImmediately(&other->GetGameObject());
    };
    Testing::ConsoleCapture capture;
    Step(40);
    // The ground still hears its enter, because the refused destruction left it in place.
    EXPECT_TRUE(capture.Contains("Destroying object immediately is not permitted during physics trigger and contact "
                                 "callbacks. You must use Destroy instead."));
    EXPECT_EQ(groundHeard.Count("OnCollisionEnter"), 1);
    // The guard against immediate destruction is lifted once delivery ends.
    EXPECT_FALSE(GetDisallowImmediateDestroy());
    DestroyObjectImmediately(&crate);   // allowed again after the delivery
    EXPECT_EQ(LookupObjectByInstanceID(m_Objects[1]), nullptr);
}

TEST_F(CollisionMessageTests, RecordsOfDestroyedObjectsAreSkipped)
{
    GameObject& ground = MakeGround();
    CollisionRecorder& groundHeard = Record(ground, 0);
    GameObject& crate = MakeBox("Crate", Vector3f(0, 5, 0));
    ContactRecord record;
    // A hand-built start record: the ground's collider in slot 0, the crate's body and collider in
    // slot 1. No owner is set for the ground because it has no body.
    record.events = kPhysicsContactStart;
    record.colliders[0] = ground.QueryComponent<Collider>()->GetInstanceID();
    record.owners[1] = crate.QueryComponent<Rigidbody>()->GetInstanceID();
    record.colliders[1] = crate.QueryComponent<Collider>()->GetInstanceID();
    m_Manager->GetContactQueue().push_back(record);
    // Trigger records are built from the event and the two collider IDs, here the crate's and the
    // ground's.
    m_Manager->GetTriggerQueue().push_back({kPhysicsTriggerEnter, record.colliders[1], record.colliders[0]});
    // Destroyed while the records wait (a frame at time scale 0, a delayed destroy).
    DestroyObjectImmediately(&crate);
    // Delivery finds the crate destroyed, so neither record reaches the ground, yet both queues
    // end empty.
    m_Manager->DeliverQueuedMessages();
    EXPECT_TRUE(groundHeard.heard.empty());
    EXPECT_TRUE(m_Manager->GetContactQueue().empty());
    EXPECT_TRUE(m_Manager->GetTriggerQueue().empty());
}

TEST_F(CollisionMessageTests, RebuildingTheEmptyMainSceneEmptiesTheQueues)
{
    // One record of each queue kind is queued with arbitrary IDs, to show the rebuild discards
    // them unread.
    m_Manager->GetContactQueue().emplace_back();
    m_Manager->GetTriggerQueue().push_back({kPhysicsTriggerEnter, 2, 4});
    m_Manager->GetJointBreakQueue().push_back({1.0f, 6});
    // The scene must hold no actors here, so it is the empty main scene being rebuilt.
    ASSERT_EQ(GetActivePhysicsScene()->GetActorCount(), 0);
    m_Manager->AfterLevelObjectsDestroyed();
    EXPECT_TRUE(m_Manager->GetContactQueue().empty());
    EXPECT_TRUE(m_Manager->GetTriggerQueue().empty());
    EXPECT_TRUE(m_Manager->GetJointBreakQueue().empty());
    // The new scene reports into the same queues.
    GameObject& ground = MakeGround();
    CollisionRecorder& groundHeard = Record(ground, 0);
    // The crate's bottom starts at 0.7, 0.2 above the ground, so 20 steps are enough for contact.
    GameObject& crate = MakeBox("Crate", Vector3f(0, 1.2f, 0));
    Record(crate, kEnterExitInterest);
    Step(20);
    EXPECT_EQ(groundHeard.Count("OnCollisionEnter"), 1);
}

// ---- Queries ----

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(CollisionMessageTests, RayCastsFilterByLayerAndRefuseBadArguments)
{
    GameObject& near = MakeObject("Near", Vector3f(0, 0, 5));
    Add<BoxCollider>(near);
    near.SetLayer(2);
    // A box a million units away can only be hit when the distance is infinite.
    GameObject& far = MakeObject("Far", Vector3f(0, 0, 1e6f));
    Add<BoxCollider>(far);
    m_Manager->TimeScaleZeroStep();
    const Ray ray(Vector3f::zero, Vector3f::zAxis);

    struct Case {
        const char* name;
        float distance;
        int32_t mask;
        const char* hit;   // null: no hit
    };
    // Mask -5 has every bit set except bit 2, so it skips the layer-2 box. The near box's front
    // face at 4.5 is beyond a distance of 4. A NaN or negative distance is refused.
    const Case cases[] = {
        {"mask 0 finds nothing", kInfinity, 0, nullptr},
        {"every layer", kInfinity, -1, "Near"},
        {"-5 ignores layer 2, infinity reaches far", kInfinity, -5, "Far"},
        {"too short", 4.0f, -1, nullptr},
        {"NaN distance", kNaN, -1, nullptr},
        {"negative distance", -1.0f, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The hit is pre-filled with 42 to show a miss leaves it unwritten.
        hit.distance = 42.0f;
        const bool found = m_Manager->Raycast(ray, c.distance, hit, c.mask);
        EXPECT_EQ(found, c.hit != nullptr);
        if (c.hit == nullptr) {
            EXPECT_EQ(hit.distance, 42.0f);
            continue;
        }
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_STREQ(hit.collider->GetName(), c.hit);
        // Any hit must also be confirmed by the scene ray query on its own.
        EXPECT_EQ(m_Manager->RaycastScene(ray, c.distance, c.mask, nullptr), true);
    }
    RaycastHit hit;
    // A zero direction and a NaN origin are both refused with no hit.
    EXPECT_FALSE(m_Manager->Raycast(Ray(Vector3f::zero, Vector3f::zero), 10.0f, hit, -1));
    EXPECT_FALSE(m_Manager->Raycast(Ray(Vector3f(kNaN, 0, 0), Vector3f::zAxis), 10.0f, hit, -1));
}

TEST_F(CollisionMessageTests, TriggersMadeWhileRaysMissTriggersAreInvisibleToRays)
{
    const Ray ray(Vector3f::zero, Vector3f::zAxis);
    // Raycasts are set not to hit triggers before the trigger collider exists.
    m_Manager->SetRaycastsHitTriggers(false);
    EXPECT_FALSE(m_Manager->GetRaycastsHitTriggers());
    GameObject& hidden = MakeObject("Hidden", Vector3f(0, 0, 5));
    Add<BoxCollider>(hidden).SetIsTrigger(true);
    m_Manager->TimeScaleZeroStep();
    RaycastHit hit;
    EXPECT_FALSE(m_Manager->Raycast(ray, 10.0f, hit, -1));
    // The setting reaches triggers made (or set again) after it changes.
    m_Manager->SetRaycastsHitTriggers(true);
    // Turning the setting on does not change the existing trigger; setting its trigger flag again
    // makes it visible to rays.
    EXPECT_FALSE(m_Manager->Raycast(ray, 10.0f, hit, -1));
    hidden.QueryComponent<BoxCollider>()->SetIsTrigger(true);
    ASSERT_TRUE(m_Manager->Raycast(ray, 10.0f, hit, -1));
    EXPECT_STREQ(hit.collider->GetName(), "Hidden");
}

TEST_F(CollisionMessageTests, SphereOverlapsTestShapesNotBounds)
{
    GameObject& box = MakeObject("Turned");
    // Turned 45 degrees about y, the unit box's bounds reach about 0.707 on x and z. Its face
    // toward (1, 0, 1) is 0.5 from the centre.
    box.QueryComponent<Transform>()->SetWorldRotation(AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(45.0f)));
    Add<BoxCollider>(box);
    m_Manager->TimeScaleZeroStep();
    // Inside the turned box's bounds, yet 0.35 from the box itself.
    EXPECT_TRUE(m_Manager->OverlapSphere(Vector3f(0.6f, 0, 0.6f), 0.1f, -1).empty());
    // The point lies 0.6 * sqrt(2) ≈ 0.849 along the diagonal, about 0.35 beyond that face. Radius
    // 0.1 misses the box and radius 0.5 reaches it.
    const std::vector<Collider*>& touching = m_Manager->OverlapSphere(Vector3f(0.6f, 0, 0.6f), 0.5f, -1);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0], box.QueryComponent<Collider>());
    // Mask 0 excludes every layer, even with the sphere at the box's centre.
    EXPECT_TRUE(m_Manager->OverlapSphere(Vector3f::zero, 0.1f, 0).empty());   // the layer mask
}

} // namespace
} // namespace Velto
