#include "Runtime/Dynamics/PhysicsSDK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Velto {
namespace {

constexpr float kStep = 0.02f;

class RecordingErrorStream final : public PhysicsErrorStream {
public:
    void ReportError(int32_t code, const char* message, const char*, int32_t) override
    {
        errors.push_back(message);
    }
    int32_t ReportAssertViolation(const char* message, const char*, int32_t) override
    {
        errors.push_back(message);
        return 0;
    }
    void Print(const char*) override {}

    std::vector<std::string> errors;
};

struct TriggerRecord {
    PhysicsShape* trigger;
    PhysicsShape* other;
    uint32_t status;
};

class RecordingTriggerReport final : public PhysicsTriggerReport {
public:
    void OnTrigger(PhysicsShape& trigger, PhysicsShape& other, uint32_t status) override
    {
        records.push_back({&trigger, &other, status});
    }
    std::vector<TriggerRecord> records;
};

class RecordingContactReport final : public PhysicsContactReport {
public:
    void OnContactNotify(const PhysicsContactPair& pair, uint32_t events) override
    {
        this->events.push_back(events);
        pairs.push_back(pair);
    }
    std::vector<uint32_t> events;
    std::vector<PhysicsContactPair> pairs;
};

PhysicsShapeDesc Box(const Vector3f& halfExtents, int32_t group = 0, uint32_t flags = 0)
{
    PhysicsShapeDesc desc;
    desc.type = PhysicsShapeType::Box;
    desc.dimensions = halfExtents;
    desc.group = group;
    desc.flags = flags;
    return desc;
}

PhysicsPose At(const Vector3f& position)
{
    PhysicsPose pose;
    pose.position = position;
    return pose;
}

class PhysicsSDKTests : public testing::Test {
protected:
    void SetUp() override
    {
        m_SDK = CreatePhysicsSDK(m_Errors);
        m_Scene = m_SDK->CreateScene();
        m_Scene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        m_Scene->LoadMaterial(0, {0.6f, 0.6f, 0.0f});
    }

    PhysicsActor* MakeStatic(const PhysicsPose& pose, const PhysicsShapeDesc& shape)
    {
        PhysicsActorDesc desc;
        desc.globalPose = pose;
        desc.shapes.push_back(shape);
        return m_Scene->CreateActor(desc);
    }

    PhysicsActor* MakeDynamic(const PhysicsPose& pose, std::vector<PhysicsShapeDesc> shapes, uint32_t flags = 0,
                              float mass = 1.0f)
    {
        PhysicsBodyDesc body;
        body.mass = mass;
        body.flags = flags;
        body.angularDamping = 0.0f;
        PhysicsActorDesc desc;
        desc.globalPose = pose;
        desc.shapes = std::move(shapes);
        desc.body = &body;
        return m_Scene->CreateActor(desc);
    }

    // A 20 x 1 x 20 floor whose top is at y = 0.
    PhysicsActor* MakeFloor(int32_t group = 0)
    {
        return MakeStatic(At(Vector3f(0.0f, -0.5f, 0.0f)), Box(Vector3f(10.0f, 0.5f, 10.0f), group));
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_Scene->Simulate(kStep);
            m_Scene->FetchResults();
        }
    }

    RecordingErrorStream m_Errors;
    std::unique_ptr<PhysicsSDK> m_SDK;
    PhysicsScene* m_Scene = nullptr;
};

// ---- Layers ----

struct LayerPairCase {
    const char* name;
    int32_t floorLayer;
    int32_t boxLayer;
    bool collide;
};

constexpr LayerPairCase kLayerPairCases[] = {
    {"same layer, enabled", 0, 0, true},
    {"same layer, disabled", 8, 8, false},
    {"different layers, enabled", 3, 5, true},
    {"different layers, disabled", 3, 5, false},
    {"highest layers, disabled", 30, 31, false},
    {"highest layers, enabled", 31, 30, true},
};

TEST_F(PhysicsSDKTests, LayerPairsDecideWhetherABoxRestsOrFallsThrough)
{
    for (const LayerPairCase& c : kLayerPairCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_Scene->SetGroupCollisionFlag(c.floorLayer, c.boxLayer, c.collide);
        MakeFloor(c.floorLayer);
        PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 1.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f), c.boxLayer)});
        Step(100);
        const float y = box->GetGlobalPose().position.y;
        if (c.collide)
            EXPECT_NEAR(y, 0.5f, 0.02f);
        else
            EXPECT_LT(y, -5.0f);
        EXPECT_EQ(m_Scene->GetGroupCollisionFlag(c.boxLayer, c.floorLayer), c.collide);
        EXPECT_TRUE(m_Errors.errors.empty());
    }
}

TEST_F(PhysicsSDKTests, EnablingAPairWhileShapesOverlapLetsThemMeet)
{
    m_Scene->SetGroupCollisionFlag(0, 4, false);
    MakeFloor(0);
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 1.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f), 4)});
    Step(22);   // the box is now sinking into the floor's bounds
    const float sinking = box->GetGlobalPose().position.y;
    ASSERT_LT(sinking, 0.5f);
    ASSERT_GT(sinking, -0.9f);
    m_Scene->SetGroupCollisionFlag(0, 4, true);
    Step(60);
    EXPECT_GT(box->GetGlobalPose().position.y, sinking - 0.2f);
}

// ---- Kinds of actors ----

TEST_F(PhysicsSDKTests, KinematicCapsuleMovedIntoStaticTriggerIsReported)
{
    RecordingTriggerReport triggers;
    m_Scene->SetTriggerReport(&triggers);
    PhysicsActor* const zone = MakeStatic(At(Vector3f(5.0f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f), 0, kPhysicsShapeTrigger));
    PhysicsShapeDesc capsule;
    capsule.type = PhysicsShapeType::Capsule;
    capsule.radius = 0.5f;
    capsule.height = 1.0f;
    PhysicsActor* const mover = MakeDynamic(At(Vector3f(0.0f, 0.0f, 0.0f)), {capsule}, kPhysicsBodyKinematic);
    ASSERT_NE(mover, nullptr);
    Step();
    EXPECT_TRUE(triggers.records.empty());

    mover->MoveGlobalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Step();
    ASSERT_EQ(triggers.records.size(), 1u);
    EXPECT_EQ(triggers.records[0].trigger, zone->GetShape(0));
    EXPECT_EQ(triggers.records[0].other, mover->GetShape(0));
    EXPECT_EQ(triggers.records[0].status, kPhysicsTriggerEnter);
    EXPECT_NEAR(mover->GetGlobalPose().position.x, 5.0f, 1e-5f);

    Step();
    ASSERT_EQ(triggers.records.size(), 2u);
    EXPECT_EQ(triggers.records[1].status, kPhysicsTriggerStay);

    mover->MoveGlobalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Step();
    ASSERT_EQ(triggers.records.size(), 3u);
    EXPECT_EQ(triggers.records[2].status, kPhysicsTriggerLeave);
    EXPECT_TRUE(m_Errors.errors.empty());
}

TEST_F(PhysicsSDKTests, NonDynamicActorsMeetOnlyThroughTriggers)
{
    RecordingTriggerReport triggers;
    RecordingContactReport contacts;
    m_Scene->SetTriggerReport(&triggers);
    m_Scene->SetContactReport(&contacts);
    for (int a = 0; a < kPhysicsActorGroupCount; ++a) {
        for (int b = 0; b < kPhysicsActorGroupCount; ++b)
            m_Scene->SetActorGroupPairFlags(a, b, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    }
    PhysicsActor* const wall = MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f)));
    MakeStatic(At(Vector3f(0.5f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f)));   // static against static
    PhysicsActor* const mover =
        MakeDynamic(At(Vector3f(0.0f, 0.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyKinematic);
    Step(3);
    EXPECT_TRUE(triggers.records.empty());
    EXPECT_TRUE(contacts.events.empty());
    EXPECT_NEAR(mover->GetGlobalPose().position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wall->GetGlobalPose().position.x, 0.0f, 1e-6f);
}

// ---- Frames ----

TEST_F(PhysicsSDKTests, OffCentreCompoundKeepsTheActorFrame)
{
    m_Scene->SetGravity(Vector3f::zero);
    PhysicsShapeDesc near = Box(Vector3f(0.5f, 0.5f, 0.5f));
    PhysicsShapeDesc far = Box(Vector3f(0.5f, 0.5f, 0.5f));
    far.localPose.position = Vector3f(2.0f, 0.0f, 0.0f);
    PhysicsPose pose = At(Vector3f(1.0f, 2.0f, 3.0f));
    pose.rotation = Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f));   // 0.5 rad about z
    PhysicsActor* const actor = MakeDynamic(pose, {near, far}, 0, 2.0f);
    ASSERT_NE(actor, nullptr);

    // The centre of mass lies between the boxes; the actor frame is untouched.
    EXPECT_NEAR(actor->GetCenterOfMassLocalPosition().x, 1.0f, 1e-5f);
    const PhysicsPose read = actor->GetGlobalPose();
    EXPECT_NEAR(read.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(read.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(read.rotation.z, pose.rotation.z, 1e-5f);
    const Vector3f center = actor->GetCenterOfMassGlobalPosition();
    EXPECT_NEAR(center.x, 1.0f + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(center.y, 2.0f + std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(actor->GetShape(1)->GetGlobalPose().position.x, 1.0f + 2.0f * std::cos(0.5f), 1e-5f);

    // A force at the centre of mass only translates.
    actor->AddForceAtPosition(Vector3f(0.0f, 0.0f, 10.0f), center, kPhysicsImpulse);
    EXPECT_NEAR(Magnitude(actor->GetAngularVelocity()), 0.0f, 1e-5f);
    EXPECT_NEAR(actor->GetLinearVelocity().z, 5.0f, 1e-5f);
    // A push at the actor origin turns the body about the centre.
    actor->AddForceAtPosition(Vector3f(0.0f, 0.0f, 10.0f), read.position, kPhysicsImpulse);
    EXPECT_GT(Magnitude(actor->GetAngularVelocity()), 0.1f);

    // A local force follows the actor's rotation.
    PhysicsActor* const turned = MakeDynamic(pose, {near, far}, 0, 2.0f);
    turned->AddLocalForce(Vector3f(2.0f, 0.0f, 0.0f), kPhysicsVelocityChange);
    EXPECT_NEAR(turned->GetLinearVelocity().x, 2.0f * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(turned->GetLinearVelocity().y, 2.0f * std::sin(0.5f), 1e-5f);
    EXPECT_TRUE(m_Errors.errors.empty());
}

TEST_F(PhysicsSDKTests, SetGlobalPoseOnOffCentreActorReadsBack)
{
    PhysicsShapeDesc far = Box(Vector3f(0.5f, 0.5f, 0.5f));
    far.localPose.position = Vector3f(0.0f, 0.0f, 3.0f);
    PhysicsActor* const actor = MakeDynamic(At(Vector3f::zero), {far});
    PhysicsPose target = At(Vector3f(-4.0f, 1.0f, 2.0f));
    target.rotation = Quaternionf(std::sin(0.5f), 0.0f, 0.0f, std::cos(0.5f));
    actor->SetGlobalPose(target);
    const PhysicsPose read = actor->GetGlobalPose();
    EXPECT_NEAR(read.position.x, -4.0f, 1e-5f);
    EXPECT_NEAR(read.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(read.position.z, 2.0f, 1e-5f);
    EXPECT_NEAR(read.rotation.x, target.rotation.x, 1e-5f);
    EXPECT_NEAR(read.rotation.w, target.rotation.w, 1e-5f);
}

// ---- Stepping ----

TEST_F(PhysicsSDKTests, OneSimulateAdvancesExactlyItsTime)
{
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    body->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    m_Scene->Simulate(kStep);
    m_Scene->FetchResults();
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * kStep, 1e-5f);
    EXPECT_NEAR(body->GetGlobalPose().position.x, kStep, 1e-6f);
    m_Scene->Simulate(0.05f);
    EXPECT_NEAR(body->GetGlobalPose().position.x, kStep + 0.05f, 1e-6f);
}

TEST_F(PhysicsSDKTests, ZeroLengthStepMovesNothingButUpdatesQueries)
{
    PhysicsActor* const box = MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f)));
    PhysicsActor* const body = MakeDynamic(At(Vector3f(0.0f, 10.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    m_Scene->Simulate(0.0f);
    box->SetGlobalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Scene->Simulate(0.0f);
    m_Scene->FetchResults();
    PhysicsRaycastHit hit;
    ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(5.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                             0xFFFFFFFFu, hit));
    EXPECT_EQ(hit.shape, box->GetShape(0));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(body->GetGlobalPose().position.y, 10.0f);
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
}

TEST_F(PhysicsSDKTests, RaysSkipMaskedGroupsAndUnraycastableShapes)
{
    MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 2));
    MakeStatic(At(Vector3f(0.0f, -3.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 0, kPhysicsShapeTrigger | kPhysicsShapeDisableRaycasting));
    PhysicsActor* const low = MakeStatic(At(Vector3f(0.0f, -6.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 1));
    m_Scene->Simulate(0.0f);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                             ~(1u << 2), hit));
    EXPECT_EQ(hit.shape, low->GetShape(0));
    EXPECT_FALSE(m_Scene->RaycastClosestShape(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 4.0f,
                                              0xFFFFFFFFu, hit));
}

// ---- Contacts ----

TEST_F(PhysicsSDKTests, ContactEventsFollowTheActorGroupPairFlags)
{
    RecordingContactReport contacts;
    m_Scene->SetContactReport(&contacts);
    m_Scene->SetActorGroupPairFlags(0, 2, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    m_Scene->SetActorGroupPairFlags(2, 0, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    m_Scene->SetActorGroupPairFlags(0, 1, kPhysicsContactStart | kPhysicsContactEnd);
    m_Scene->SetActorGroupPairFlags(1, 0, kPhysicsContactStart | kPhysicsContactEnd);
    MakeFloor();
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 0.6f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    box->SetGroup(2);
    Step(15);
    ASSERT_GE(contacts.events.size(), 2u);
    EXPECT_EQ(contacts.events[0], kPhysicsContactStart | kPhysicsContactTouch);
    EXPECT_EQ(contacts.events[1], kPhysicsContactTouch);
    const PhysicsContactPair& pair = contacts.pairs.back();
    ASSERT_FALSE(pair.points.empty());
    const float sign = pair.actors[0] == box ? 1.0f : -1.0f;
    EXPECT_NEAR(pair.points[0].normal.y * sign, 1.0f, 1e-3f);
    EXPECT_NEAR(pair.normalForceSum.y * sign, 9.81f, 1.0f);   // the box's weight, once settled

    // Group 1 hears start and end only; the pair is already touching.
    contacts.events.clear();
    box->SetGroup(1);
    Step(3);
    EXPECT_TRUE(contacts.events.empty());
    box->SetLinearVelocity(Vector3f(0.0f, 20.0f, 0.0f));
    Step(3);
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], kPhysicsContactEnd);

    // Group 0 against group 0 reports nothing.
    contacts.events.clear();
    box->SetGroup(0);
    Step(150);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsSDKTests, FrictionIsTheAverageOfTheMaterials)
{
    // Both sides use the default material (0.6): averaged 0.6, multiplied it would be 0.36.
    MakeFloor();
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 0.5f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    Step(5);
    box->SetLinearVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    Step(10);
    const float deceleration = (5.0f - box->GetLinearVelocity().x) / (10.0f * kStep);
    EXPECT_NEAR(deceleration, 0.6f * 9.81f, 0.4f);
}

// ---- Body settings ----

TEST_F(PhysicsSDKTests, DampingAndTheAngularLimitApplyPerStep)
{
    m_Scene->SetGravity(Vector3f::zero);
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    body->SetLinearDamping(1.0f);
    body->SetAngularDamping(0.0f);
    body->SetLinearVelocity(Vector3f(10.0f, 0.0f, 0.0f));
    body->SetAngularVelocity(Vector3f(0.0f, 100.0f, 0.0f));
    Step();
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0f / (1.0f + kStep), 1e-4f);
    EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 7.0f, 1e-3f);
    m_SDK->SetParameter(kPhysicsMaxAngularVelocity, 3.0f);
    Step();
    EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 3.0f, 1e-3f);
}

TEST_F(PhysicsSDKTests, SleepVelocitiesComeFromTheSquaredParameters)
{
    m_SDK->SetParameter(kPhysicsDefaultSleepLinearVelocitySquared, 0.25f);
    m_SDK->SetParameter(kPhysicsDefaultSleepAngularVelocitySquared, 0.04f);
    MakeFloor();
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 0.5f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    EXPECT_NEAR(box->GetSleepLinearVelocity(), 0.5f, 1e-6f);
    EXPECT_NEAR(box->GetSleepAngularVelocity(), 0.2f, 1e-6f);
    EXPECT_FALSE(box->IsSleeping());
    Step(static_cast<int>(kPhysicsSleepDelay / kStep) + 10);
    EXPECT_TRUE(box->IsSleeping());
    box->WakeUp(0.4f);
    EXPECT_FALSE(box->IsSleeping());
}

TEST_F(PhysicsSDKTests, BodyFlagsFreezeAndSwitchGravity)
{
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyDisableGravity);
    Step(5);
    EXPECT_EQ(body->GetGlobalPose().position.y, 0.0f);
    body->ClearBodyFlag(kPhysicsBodyDisableGravity);
    body->RaiseBodyFlag(kPhysicsBodyFreezePositionX);
    body->AddForce(Vector3f(100.0f, 0.0f, 0.0f), kPhysicsImpulse);
    Step(5);
    EXPECT_LT(body->GetGlobalPose().position.y, -0.01f);
    EXPECT_EQ(body->GetGlobalPose().position.x, 0.0f);
    EXPECT_TRUE(body->ReadBodyFlag(kPhysicsBodyFreezePositionX));
    EXPECT_FALSE(body->ReadBodyFlag(kPhysicsBodyDisableGravity));

    // Kinematic bodies ignore forces and gravity.
    body->RaiseBodyFlag(kPhysicsBodyKinematic);
    const float y = body->GetGlobalPose().position.y;
    body->AddForce(Vector3f(0.0f, 100.0f, 0.0f), kPhysicsImpulse);
    Step(5);
    EXPECT_EQ(body->GetGlobalPose().position.y, y);
}

// ---- Refused values ----

TEST_F(PhysicsSDKTests, NanVelocityIsRefusedWithOneError)
{
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    body->SetLinearVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    body->SetLinearVelocity(Vector3f(nan, 0.0f, 0.0f));
    ASSERT_EQ(m_Errors.errors.size(), 1u);
    EXPECT_NE(m_Errors.errors[0].find("setLinearVelocity"), std::string::npos);
    EXPECT_EQ(body->GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(body->GetLinearVelocity().z, 3.0f);
}

struct RefusedCase {
    const char* name;
    void (*apply)(PhysicsActor& actor, PhysicsScene& scene);
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const RefusedCase kRefusedCases[] = {
    {"zero mass", [](PhysicsActor& a, PhysicsScene&) { a.SetMass(0.0f); }},
    {"negative mass", [](PhysicsActor& a, PhysicsScene&) { a.SetMass(-2.0f); }},
    {"NaN mass", [](PhysicsActor& a, PhysicsScene&) { a.SetMass(kNaN); }},
    {"NaN position", [](PhysicsActor& a, PhysicsScene&) { a.SetGlobalPosition(Vector3f(kNaN, 0, 0)); }},
    {"zero rotation", [](PhysicsActor& a, PhysicsScene&) { a.SetGlobalOrientation(Quaternionf(0, 0, 0, 0)); }},
    {"infinite angular velocity", [](PhysicsActor& a, PhysicsScene&) { a.SetAngularVelocity(Vector3f(0, kInf, 0)); }},
    {"NaN force", [](PhysicsActor& a, PhysicsScene&) { a.AddForce(Vector3f(0, kNaN, 0), kPhysicsForce); }},
    {"NaN torque", [](PhysicsActor& a, PhysicsScene&) { a.AddLocalTorque(Vector3f(kNaN, 0, 0), kPhysicsForce); }},
    {"negative damping", [](PhysicsActor& a, PhysicsScene&) { a.SetLinearDamping(-1.0f); }},
    {"infinite gravity", [](PhysicsActor&, PhysicsScene& s) { s.SetGravity(Vector3f(0, -kInf, 0)); }},
    {"NaN elapsed time", [](PhysicsActor&, PhysicsScene& s) { s.Simulate(kNaN); }},
};

TEST_F(PhysicsSDKTests, CorruptingValuesAreRefusedAndThePreviousStateKept)
{
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_Errors.errors.clear();
        MakeFloor();
        PhysicsActor* const body = MakeDynamic(At(Vector3f(0.0f, 0.5f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, 0, 3.0f);
        c.apply(*body, *m_Scene);
        EXPECT_EQ(m_Errors.errors.size(), 1u);
        Step(20);
        const PhysicsPose pose = body->GetGlobalPose();
        EXPECT_NEAR(pose.position.y, 0.5f, 0.02f);
        EXPECT_TRUE(IsFinite(pose.position) && IsFinite(body->GetLinearVelocity()));
        EXPECT_EQ(body->GetMass(), 3.0f);
        EXPECT_NEAR(m_Scene->GetGravity().y, -9.81f, 1e-6f);
    }
}

TEST_F(PhysicsSDKTests, InvalidDescriptionsMakeNothing)
{
    PhysicsShapeDesc flat = Box(Vector3f(1.0f, 0.0f, 1.0f));
    PhysicsActor* const actor = MakeStatic(At(Vector3f::zero), flat);
    ASSERT_NE(actor, nullptr);   // the actor exists, without the refused shape
    EXPECT_EQ(actor->GetShapeCount(), 0);
    EXPECT_EQ(m_Scene->GetActorCount(), 1);
    EXPECT_EQ(m_Scene->GetStaticShapeCount(), 0);
    EXPECT_EQ(MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, 0, 0.0f), nullptr);
    EXPECT_EQ(MakeDynamic(At(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}),
              nullptr);
    EXPECT_EQ(m_Scene->GetActorCount(), 1);
    EXPECT_EQ(m_Errors.errors.size(), 3u);
}

TEST_F(PhysicsSDKTests, ParametersKeepTheirStoredForm)
{
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsBounceThreshold), -2.0f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsDefaultSleepLinearVelocitySquared), 0.0225f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsMaxAngularVelocity), 7.0f);
    m_SDK->SetParameter(kPhysicsSkinWidth, 0.01f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsSkinWidth), 0.01f);
    m_SDK->SetParameter(kPhysicsSkinWidth, kNaN);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsSkinWidth), 0.01f);
    m_SDK->SetParameter(12345, 1.0f);
    EXPECT_EQ(m_Errors.errors.size(), 2u);
}

TEST_F(PhysicsSDKTests, ReleasingActorsAndShapesDropsTheirPairs)
{
    RecordingTriggerReport triggers;
    m_Scene->SetTriggerReport(&triggers);
    PhysicsActor* const zone = MakeStatic(At(Vector3f::zero), Box(Vector3f(2.0f, 2.0f, 2.0f), 0, kPhysicsShapeTrigger));
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyDisableGravity);
    Step();
    ASSERT_EQ(triggers.records.size(), 1u);
    m_Scene->ReleaseActor(*body);
    Step();
    EXPECT_EQ(triggers.records.size(), 1u);   // no leave for a released actor, and no dangling shape
    zone->ReleaseShape(*zone->GetShape(0));
    EXPECT_EQ(m_Scene->GetStaticShapeCount(), 0);
    m_Scene->ReleaseActor(*zone);
    EXPECT_EQ(m_Scene->GetActorCount(), 0);
    EXPECT_TRUE(m_Errors.errors.empty());
}

} // namespace
} // namespace Velto
