/*
 * Exercises the physics SDK on its own, with no manager. The fixture builds a fresh SDK that
 * reports into a recording error stream, and one scene with gravity -9.81 and material 0 loaded.
 * It steps that scene in 0.02 s increments, each a Simulate followed by FetchResults. Table-driven
 * tests call SetUp again for every case, which replaces the SDK and scene held by the fixture.
 * SetUp does not clear the recorded errors, so tests that count errors either clear them or expect
 * an empty list. Recording trigger and contact reports keep every callback in order, so tests can
 * compare exact event sequences.
 */
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Each Step lasts 0.02 s, 50 to a second, so Step(100) simulates two seconds.
constexpr float kStep = 0.02f;

// Keeps the messages of both errors and assert violations so a test can count refusals. Printed
// text is dropped.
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

// One trigger callback: the trigger shape, the other shape, and the enter, stay or leave status.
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

// Keeps each event mask and a copy of its pair, in callback order, so pairs.back() is the most
// recent contact.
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

// A box shape with the given half extents. The group is the layer that collision flags and ray
// masks test.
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

    // No body description is given, so the actor is static.
    PhysicsActor* MakeStatic(const PhysicsPose& pose, const PhysicsShapeDesc& shape)
    {
        PhysicsActorDesc desc;
        desc.globalPose = pose;
        desc.shapes.push_back(shape);
        return m_Scene->CreateActor(desc);
    }

    // Angular damping is zeroed so spin tests lose no speed to damping. The mass defaults to 1, so
    // an impulse of 10 gives 10 m/s.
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

    // Where a box of the given half height rests on the floor: sunk in by the skin width.
    float RestingHeight(float halfHeight) const { return halfHeight - m_SDK->GetParameter(kPhysicsSkinWidth); }

    // Each step is a Simulate followed by a FetchResults, the pairing the event and pose checks
    // expect.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_Scene->Simulate(kStep);
            m_Scene->FetchResults();
        }
    }

    // Declared before m_SDK, so it is constructed before the SDK that reports into it and
    // destroyed after it.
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

// Covers the same layer, two different layers, and both orders of layers 30 and 31 at the top of
// the range.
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
        // A fresh SDK and scene for each case, so flags and actors from earlier cases do not carry
        // over.
        SetUp();
        m_Scene->SetGroupCollisionFlag(c.floorLayer, c.boxLayer, c.collide);
        MakeFloor(c.floorLayer);
        PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 1.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f), c.boxLayer)});
        // A box that misses the floor falls about 0.5 × 9.81 × 2² ≈ 19.6 m in two seconds, far
        // below -5.
        Step(100);
        const float y = box->GetGlobalPose().position.y;
        if (c.collide)
            EXPECT_NEAR(y, RestingHeight(0.5f), 0.02f);
        else
            EXPECT_LT(y, -5.0f);
        // Read back with the layers swapped: the flag is the same for both orders.
        EXPECT_EQ(m_Scene->GetGroupCollisionFlag(c.boxLayer, c.floorLayer), c.collide);
        EXPECT_TRUE(m_Errors.errors.empty());
    }
}

TEST_F(PhysicsSDKTests, EnablingAPairWhileShapesOverlapLetsThemMeet)
{
    m_Scene->SetGroupCollisionFlag(0, 4, false);
    MakeFloor(0);
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 1.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f), 4)});
    // 22 steps is 0.44 s. A free fall of about 0.95 m puts the centre near 0.05, inside the
    // floor's top face.
    Step(22);   // the box is now sinking into the floor's bounds
    const float sinking = box->GetGlobalPose().position.y;
    ASSERT_LT(sinking, 0.5f);
    ASSERT_GT(sinking, -0.9f);
    // The pair is enabled while the shapes already overlap.
    m_Scene->SetGroupCollisionFlag(0, 4, true);
    Step(60);
    // The box must stop sinking or be pushed out: it may drop no more than 0.2 further in 60
    // steps.
    EXPECT_GT(box->GetGlobalPose().position.y, sinking - 0.2f);
}

// ---- Kinds of actors ----

TEST_F(PhysicsSDKTests, KinematicCapsuleMovedIntoStaticTriggerIsReported)
{
    RecordingTriggerReport triggers;
    m_Scene->SetTriggerReport(&triggers);
    // A 2 m trigger cube centred at x = 5, spanning x = 4 to 6.
    PhysicsActor* const zone = MakeStatic(At(Vector3f(5.0f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f), 0, kPhysicsShapeTrigger));
    PhysicsShapeDesc capsule;
    capsule.type = PhysicsShapeType::Capsule;
    capsule.radius = 0.5f;
    capsule.height = 1.0f;
    // Kinematic, so gravity does not move it and it goes only where it is sent.
    PhysicsActor* const mover = MakeDynamic(At(Vector3f(0.0f, 0.0f, 0.0f)), {capsule}, kPhysicsBodyKinematic);
    ASSERT_NE(mover, nullptr);
    Step();
    // At the origin the capsule reaches at most x = 0.5, so there is no overlap and no record.
    EXPECT_TRUE(triggers.records.empty());

    // The kinematic move to the trigger's centre takes effect over the next step.
    mover->MoveGlobalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Step();
    ASSERT_EQ(triggers.records.size(), 1u);
    EXPECT_EQ(triggers.records[0].trigger, zone->GetShape(0));
    EXPECT_EQ(triggers.records[0].other, mover->GetShape(0));
    EXPECT_EQ(triggers.records[0].status, kPhysicsTriggerEnter);
    // The kinematic body ends exactly at its target.
    EXPECT_NEAR(mover->GetGlobalPose().position.x, 5.0f, 1e-5f);

    // One stay record for each step while the shapes still overlap.
    Step();
    ASSERT_EQ(triggers.records.size(), 2u);
    EXPECT_EQ(triggers.records[1].status, kPhysicsTriggerStay);

    // x = 10 is outside the zone's span, so the next step reports a leave.
    mover->MoveGlobalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Step();
    ASSERT_EQ(triggers.records.size(), 3u);
    EXPECT_EQ(triggers.records[2].status, kPhysicsTriggerLeave);
    EXPECT_TRUE(m_Errors.errors.empty());
}

// Several triggers about one body report it in the order they were made,
// wherever the allocator put them: a trigger made after an actor was released
// (which may reuse its memory, below the earlier trigger's) still comes last,
// so two runs of a game hear their trigger messages in the same order.
TEST_F(PhysicsSDKTests, TriggersReportInTheOrderTheyWereMade)
{
    RecordingTriggerReport triggers;
    m_Scene->SetTriggerReport(&triggers);
    const PhysicsShapeDesc zoneBox = Box(Vector3f(2.0f, 2.0f, 2.0f), 0, kPhysicsShapeTrigger);
    std::vector<PhysicsActor*> zones;
    // Each round releases an actor made just before a kept zone, so later zones may reuse lower
    // addresses than earlier ones.
    for (int round = 0; round < 3; ++round) {
        PhysicsActor* const released = MakeStatic(At(Vector3f(50.0f, 0.0f, 0.0f)), zoneBox);
        zones.push_back(MakeStatic(At(Vector3f::zero), zoneBox));
        m_Scene->ReleaseActor(*released);
    }
    zones.push_back(MakeStatic(At(Vector3f::zero), zoneBox));
    zones.push_back(MakeStatic(At(Vector3f::zero), zoneBox));
    // Gravity is off and the body sits at the origin, inside all five 4 m zones.
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyDisableGravity);
    ASSERT_NE(body, nullptr);
    // The first step must report an enter for every zone and the second step a stay, each time in
    // the order the zones were made.
    for (const uint32_t status : {kPhysicsTriggerEnter, kPhysicsTriggerStay}) {
        triggers.records.clear();
        Step();
        ASSERT_EQ(triggers.records.size(), zones.size()) << status;
        for (size_t i = 0; i < zones.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(triggers.records[i].trigger, zones[i]->GetShape(0));
            EXPECT_EQ(triggers.records[i].status, status);
        }
    }
    EXPECT_TRUE(m_Errors.errors.empty());
}

TEST_F(PhysicsSDKTests, NonDynamicActorsMeetOnlyThroughTriggers)
{
    RecordingTriggerReport triggers;
    RecordingContactReport contacts;
    m_Scene->SetTriggerReport(&triggers);
    m_Scene->SetContactReport(&contacts);
    // Every contact event is enabled for every group pair, so any silence comes from the kinds of
    // actor, not from the flags.
    for (int a = 0; a < kPhysicsActorGroupCount; ++a) {
        for (int b = 0; b < kPhysicsActorGroupCount; ++b)
            m_Scene->SetActorGroupPairFlags(a, b, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    }
    PhysicsActor* const wall = MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f)));
    // Overlaps the wall by 1.5 m in x.
    MakeStatic(At(Vector3f(0.5f, 0.0f, 0.0f)), Box(Vector3f(1.0f, 1.0f, 1.0f)));   // static against static
    PhysicsActor* const mover =
        MakeDynamic(At(Vector3f(0.0f, 0.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyKinematic);
    Step(3);
    EXPECT_TRUE(triggers.records.empty());
    EXPECT_TRUE(contacts.events.empty());
    // Neither body was pushed apart.
    EXPECT_NEAR(mover->GetGlobalPose().position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wall->GetGlobalPose().position.x, 0.0f, 1e-6f);
}

// ---- Continuous collision ----

// A cube of the given half size around the shape's origin as a skeleton.
PhysicsCcdSkeleton* MakeCubeSkeleton(PhysicsSDK& sdk, float half)
{
    // Twelve triangles, three indices each, over the eight corners.
    static constexpr uint32_t kTriangles[] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                              4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    float points[24];
    // For corner i, bit 2 selects -x, bit 1 selects +y and bit 0 selects +z. For example, i = 5
    // gives (-half, -half, +half), which the skeleton test reads back.
    for (int i = 0; i < 8; ++i) {
        points[3 * i] = (i & 4) ? -half : half;
        points[3 * i + 1] = (i & 2) ? half : -half;
        points[3 * i + 2] = (i & 1) ? half : -half;
    }
    PhysicsMeshDesc desc;
    desc.vertexCount = 8;
    desc.triangleCount = 12;
    desc.points = points;
    desc.triangles = kTriangles;
    return sdk.CreateCCDSkeleton(desc);
}

struct ContinuousCollisionCase {
    const char* name;
    bool parameterOn;
    bool skeleton;
    bool movingWall;    // a heavy dynamic wall instead of a static one
    bool dynamicFlag;   // the shape stops at moving bodies too
    bool triggerWall;
    bool layersCollide;
    bool stops;
};

// Each case changes one thing from "a skeleton stops at a static wall" and names the result that
// change should have.
constexpr ContinuousCollisionCase kContinuousCollisionCases[] = {
    {"parameter 8 off: passes through", false, true, false, false, false, true, false},
    {"no skeleton: passes through", true, false, false, false, false, true, false},
    {"a skeleton stops at a static wall", true, true, false, false, false, true, true},
    {"a moving wall needs the dynamic flag", true, true, true, false, false, true, false},
    {"with the dynamic flag it stops at a moving wall", true, true, true, true, false, true, true},
    {"a trigger wall does not stop it", true, true, false, false, true, true, false},
    {"nor a wall on a layer it does not collide with", true, true, false, false, false, false, false},
};

TEST_F(PhysicsSDKTests, FastShapesWithASkeletonStopAtThinWalls)
{
    for (const ContinuousCollisionCase& c : kContinuousCollisionCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // No gravity, so the bullet moves along x only.
        m_Scene->SetGravity(Vector3f::zero);
        // Continuous collision is switched per case, with a fixed epsilon.
        m_SDK->SetParameter(kPhysicsContinuousCollision, c.parameterOn ? 1.0f : 0.0f);
        m_SDK->SetParameter(kPhysicsContinuousCollisionEpsilon, 0.01f);
        m_Scene->SetGroupCollisionFlag(0, 1, c.layersCollide);
        // A wall 0.1 thick whose near face is at x = 4.95.
        const PhysicsShapeDesc wallShape = Box(Vector3f(0.05f, 3.0f, 3.0f), 1, c.triggerWall ? kPhysicsShapeTrigger : 0u);
        // The moving wall is a dynamic body of mass 1000, heavy enough that the bullet barely
        // moves it.
        PhysicsActor* const wall = c.movingWall ? MakeDynamic(At(Vector3f(5.0f, 0.0f, 0.0f)), {wallShape}, 0, 1000.0f)
                                                : MakeStatic(At(Vector3f(5.0f, 0.0f, 0.0f)), wallShape);
        ASSERT_NE(wall, nullptr);
        // A box 0.5 wide at 100 m/s: 2 m a step.
        PhysicsShapeDesc shape = Box(Vector3f(0.25f, 0.25f, 0.25f), 0, c.dynamicFlag ? kPhysicsShapeDynamicContinuousCollision : 0u);
        // The skeleton's half size of 0.125 is smaller than the box's 0.25.
        shape.ccdSkeleton = c.skeleton ? MakeCubeSkeleton(*m_SDK, 0.125f) : nullptr;
        PhysicsActor* const bullet = MakeDynamic(At(Vector3f::zero), {shape});
        ASSERT_NE(bullet, nullptr);
        bullet->SetLinearVelocity(Vector3f(100.0f, 0.0f, 0.0f));
        // Four steps take an unstopped bullet to x = 8. At 2 m a step the box jumps from x = 4
        // (front face at 4.25) to x = 6 (back face at 5.75), never overlapping the wall at 4.95 to
        // 5.05, so only the continuous test can catch it.
        Step(4);
        const float x = bullet->GetGlobalPose().position.x;
        if (c.stops) {
            EXPECT_GT(x, 4.0f);
            // A stopped bullet sits short of the wall's near face, with its speed below 10.
            EXPECT_LT(x, 4.95f);
            EXPECT_LT(bullet->GetLinearVelocity().x, 10.0f);
        } else {
            EXPECT_GT(x, 7.5f);
        }
        EXPECT_TRUE(m_Errors.errors.empty());
    }
}

TEST_F(PhysicsSDKTests, SkeletonsLiveWhileShapesUseThemAndBadOnesAreRefused)
{
    const uint32_t triangle[] = {0, 1, 2};
    const uint32_t outOfRange[] = {0, 1, 3};
    const float flat[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    PhysicsMeshDesc desc;
    desc.vertexCount = 3;
    desc.points = flat;
    desc.triangleCount = 0;
    desc.triangles = triangle;
    // The error stream records each refusal.
    EXPECT_EQ(m_SDK->CreateCCDSkeleton(desc), nullptr);   // no triangle
    desc.triangleCount = 1;
    desc.triangles = outOfRange;
    EXPECT_EQ(m_SDK->CreateCCDSkeleton(desc), nullptr);   // an index past the points
    desc.triangles = triangle;
    EXPECT_EQ(m_SDK->CreateCCDSkeleton(desc), nullptr);   // flat: no room inside
    // One error for each of the three refused descriptions, and no skeleton is counted.
    EXPECT_EQ(m_Errors.errors.size(), 3u);
    EXPECT_EQ(m_SDK->GetCCDSkeletonCount(), 0);

    PhysicsCcdSkeleton* const skeleton = MakeCubeSkeleton(*m_SDK, 0.25f);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetVertexCount(), 8u);
    EXPECT_EQ(skeleton->GetTriangleCount(), 12u);
    // Corner 5 follows the rule in MakeCubeSkeleton, with a half size of 0.25.
    EXPECT_EQ(skeleton->GetVertex(5), Vector3f(-0.25f, -0.25f, 0.25f));
    EXPECT_EQ(m_SDK->GetCCDSkeletonCount(), 1);
    PhysicsShapeDesc shape = Box(Vector3f(0.5f, 0.5f, 0.5f));
    shape.ccdSkeleton = skeleton;
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {shape});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetShape(0)->GetCCDSkeleton(), skeleton);
    // The shape using the skeleton holds its one reference.
    EXPECT_EQ(skeleton->GetReferenceCount(), 1);
    // Released while a shape uses it: it stays until the shape goes.
    m_SDK->ReleaseCCDSkeleton(*skeleton);
    // Released while in use: the SDK no longer counts it, but the shape's reference keeps its data
    // readable.
    EXPECT_EQ(m_SDK->GetCCDSkeletonCount(), 0);
    EXPECT_EQ(skeleton->GetVertexCount(), 8u);
    m_Scene->ReleaseActor(*body);
    // Releasing the actor drops the last reference without adding an error.
    EXPECT_EQ(m_Errors.errors.size(), 3u);
}

// ---- Revolute joints ----

// A hinge about z through the body's own centre, held to the world.
PhysicsRevoluteJointDesc HingeAtCentre(PhysicsActor& body)
{
    PhysicsRevoluteJointDesc desc;
    desc.actors[0] = &body;
    // The second anchor is set to the body's current world position, so the hinge runs through its
    // centre.
    desc.localAnchor[1] = body.GetGlobalPose().position;
    return desc;
}

struct HardnessCase {
    const char* name;
    float hardness;
    float share;   // of an overshoot taken back in one step
};

// The four cases fit share = 0.2 + 0.6 × min(hardness, 1): 0 gives 0.2, 0.5 gives 0.5, and both 1
// and 3 give 0.8.
constexpr HardnessCase kHardnessCases[] = {
    {"softest", 0.0f, 0.2f},
    {"half", 0.5f, 0.5f},
    {"hard", 1.0f, 0.8f},
    {"beyond 1 counts as 1", 3.0f, 0.8f},
};

TEST_F(PhysicsSDKTests, ALimitsHardnessSetsHowMuchOfAnOvershootOneStepTakesBack)
{
    for (const bool spring : {false, true}) {
        for (const HardnessCase& c : kHardnessCases) {
            SCOPED_TRACE(testing::Message() << c.name << (spring ? ", spring constraint" : ", hinge"));
            // A fresh scene for each combination of constraint and hardness.
            SetUp();
            m_Scene->SetGravity(Vector3f::zero);
            PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
            PhysicsRevoluteJointDesc desc = HingeAtCentre(*body);
            desc.flags = kPhysicsRevoluteLimitEnabled | (spring ? kPhysicsRevoluteSpringEnabled : 0u);
            // Limits at -0.5 and +0.5 rad, each with the case's hardness.
            desc.limitLow = {-0.5f, 0.0f, c.hardness};
            desc.limitHigh = {0.5f, 0.0f, c.hardness};
            PhysicsJoint* const joint = m_Scene->CreateJoint(desc);
            ASSERT_NE(joint, nullptr);
            // Turned 0.3 past a limit, at rest.
            body->SetGlobalOrientation(Quaternionf(0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)));
            const float before = std::abs(joint->GetAngle()) - 0.5f;
            ASSERT_NEAR(before, 0.3f, 1e-4f);
            Step();
            const float after = std::abs(joint->GetAngle()) - 0.5f;
            // The solver's limit error-reduction value must equal the case's share.
            EXPECT_NEAR(joint->GetSolverValues().limitErp, c.share, 1e-6f);
            // For example, when hard: 0.3 × (1 - 0.8) = 0.06 of overshoot is left after one step,
            // within 0.01.
            EXPECT_NEAR(after, before * (1.0f - c.share), 0.01f);
        }
    }
}

// How each constraint meets a stop: the hinge passes it within the step that
// reaches it and then takes the overshoot back, which leaves up to the
// stop's share (a fifth at hardness 0) of the speed behind besides the
// bounce; the spring constraint slows the hinge down before a soft stop, so
// only a hard one gives back the whole bounce.
struct BounceCase {
    const char* name;
    bool spring;
    float hardness;
    float tolerance;
};

constexpr BounceCase kBounceCases[] = {
    {"hinge", false, 0.0f, 0.65f},
    {"spring constraint", true, 1.0f, 0.05f},
};

TEST_F(PhysicsSDKTests, ALimitBouncesWithTheRestitutionOfTheEndItMeets)
{
    for (const BounceCase& c : kBounceCases) {
        for (const float restitution : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << ", restitution " << restitution);
            SetUp();
            m_Scene->SetGravity(Vector3f::zero);
            PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
            // Starts turned 0.4 rad about z, 0.1 short of a 0.5 stop.
            body->SetGlobalOrientation(Quaternionf(0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f)));
            PhysicsRevoluteJointDesc desc = HingeAtCentre(*body);
            desc.flags = kPhysicsRevoluteLimitEnabled | (c.spring ? kPhysicsRevoluteSpringEnabled : 0u);
            desc.limitLow = {-0.5f, 0.0f, c.hardness};
            desc.limitHigh = {0.5f, 0.0f, c.hardness};
            PhysicsJoint* const probe = m_Scene->CreateJoint(desc);
            ASSERT_NE(probe, nullptr);
            // Turned 0.4 towards one end and turning on towards it: that end bounces, the other one never.
            const bool towardsHigh = probe->GetAngle() > 0.0f;
            (towardsHigh ? desc.limitHigh : desc.limitLow).restitution = restitution;
            (towardsHigh ? desc.limitLow : desc.limitHigh).restitution = 1.0f - restitution;
            // The edited description is reloaded into the existing joint.
            ASSERT_TRUE(probe->LoadFromDesc(desc));
            // The solver's bounce value comes from the end the body is turning towards.
            EXPECT_NEAR(probe->GetSolverValues().limitBounce, restitution, 1e-6f);
            body->SetAngularVelocity(Vector3f(0.0f, 0.0f, 3.0f));
            Step(10);
            // In 0.2 s at 3 rad/s the body covers the 0.1 to the stop and bounces back at about -3
            // × restitution, within the tolerance of the case.
            EXPECT_NEAR(body->GetAngularVelocity().z, -3.0f * restitution, c.tolerance);
        }
    }
}

struct FreeSpinCase {
    const char* name;
    bool freeSpin;
    float start;   // turning speeds along the target's way (the target's speed is 2)
    float end;
};

constexpr FreeSpinCase kFreeSpinCases[] = {
    {"a motor brings a faster hinge down to its target", false, 5.0f, 2.0f},
    {"a free-spinning motor does not brake it", true, 5.0f, 5.0f},
    {"both speed a slower hinge up", true, 0.0f, 2.0f},
    {"and one turning the other way", true, -3.0f, 2.0f},
};

TEST_F(PhysicsSDKTests, AFreeSpinningMotorNeverBrakes)
{
    for (const bool spring : {false, true}) {
        for (const float target : {2.0f, -2.0f}) {
            for (const FreeSpinCase& c : kFreeSpinCases) {
                SCOPED_TRACE(testing::Message() << c.name << ", target " << target
                                                << (spring ? ", spring constraint" : ", hinge"));
                SetUp();
                m_Scene->SetGravity(Vector3f::zero);
                PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
                PhysicsRevoluteJointDesc desc = HingeAtCentre(*body);
                // A motor with no limit, driven towards a speed of ±2 with a maximum force of 100.
                desc.flags = kPhysicsRevoluteMotorEnabled | (spring ? kPhysicsRevoluteSpringEnabled : 0u);
                desc.motorVelocity = target;
                desc.motorMaxForce = 100.0f;
                desc.motorFreeSpin = c.freeSpin;
                PhysicsJoint* const joint = m_Scene->CreateJoint(desc);
                ASSERT_NE(joint, nullptr);
                EXPECT_EQ(joint->GetSolverValues().motorFreeSpin, c.freeSpin);
                // Which way of the body's turn about z the target drives it.
                Step(10);
                // The target's direction is found from the spin it produced, so the cases need not
                // assume how the hinge axis maps to body z.
                const float way = body->GetAngularVelocity().z > 0.0f ? 1.0f : -1.0f;
                ASSERT_NEAR(body->GetAngularVelocity().z, 2.0f * way, 0.05f);
                // The body is given the case's start speed, measured along that direction.
                body->SetAngularVelocity(Vector3f(0.0f, 0.0f, c.start * way));
                Step(10);
                // For example, a free-spinning motor keeps a start speed of 5, while a braking
                // motor brings it down to 2. Both raise 0 or -3 up to 2.
                EXPECT_NEAR(body->GetAngularVelocity().z, c.end * way, 0.05f);
            }
        }
    }
}

TEST_F(PhysicsSDKTests, TheImprovedSpringSolverKeepsAStiffSpringWithinTheStep)
{
    for (const bool improved : {true, false}) {
        SCOPED_TRACE(improved ? "parameter 98 on" : "parameter 98 off");
        SetUp();
        m_Scene->SetGravity(Vector3f::zero);
        // Switches the improved spring solver on or off for this case.
        m_SDK->SetParameter(kPhysicsImprovedSpringSolver, improved ? 1.0f : 0.0f);
        // Raised from the default of 7, which would otherwise keep every speed below the 20 the
        // off case must exceed.
        m_SDK->SetParameter(kPhysicsMaxAngularVelocity, 100.0f);
        PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
        // Turned 0.2 rad about z, away from the spring's rest angle.
        body->SetGlobalOrientation(Quaternionf(0.0f, 0.0f, std::sin(0.1f), std::cos(0.1f)));
        PhysicsRevoluteJointDesc desc = HingeAtCentre(*body);
        desc.flags = kPhysicsRevoluteSpringEnabled;
        desc.spring = 1.0e5f;   // far stiffer than a step of 0.02 s can follow for this body
        PhysicsJoint* const joint = m_Scene->CreateJoint(desc);
        ASSERT_NE(joint, nullptr);
        float fastest = 0.0f;
        for (int i = 0; i < 50; ++i) {
            Step();
            // Records the peak spin over 50 steps.
            fastest = std::max(fastest, std::abs(body->GetAngularVelocity().z));
        }
        // The solver reports its limiting according to the parameter, while the stiffness itself
        // stays 1e5.
        EXPECT_EQ(joint->GetSolverValues().springLimited, improved);
        EXPECT_FLOAT_EQ(joint->GetSolverValues().stiffness, 1.0e5f);
        if (improved)
            EXPECT_LT(fastest, 5.0f);   // swings at most a quarter turn of its spring per step
        else
            EXPECT_GT(fastest, 20.0f);   // the spring overshoots further each step
    }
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
    // Two equal boxes, 2 m apart, with a total mass of 2.
    PhysicsActor* const actor = MakeDynamic(pose, {near, far}, 0, 2.0f);
    ASSERT_NE(actor, nullptr);

    // The centre of mass lies between the boxes; the actor frame is untouched.
    EXPECT_NEAR(actor->GetCenterOfMassLocalPosition().x, 1.0f, 1e-5f);
    const PhysicsPose read = actor->GetGlobalPose();
    EXPECT_NEAR(read.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(read.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(read.rotation.z, pose.rotation.z, 1e-5f);
    const Vector3f center = actor->GetCenterOfMassGlobalPosition();
    // The centre of mass in world space is (1, 2) plus (1, 0) rotated by 0.5 rad: (1 + cos 0.5, 2
    // + sin 0.5).
    EXPECT_NEAR(center.x, 1.0f + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(center.y, 2.0f + std::sin(0.5f), 1e-5f);
    // The far box's centre lies 2 along the rotated local x axis.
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
    // A velocity change of 2 along local x, rotated by 0.5 rad, gives (2 cos 0.5, 2 sin 0.5).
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
    // A rotation of 1 rad about x.
    target.rotation = Quaternionf(std::sin(0.5f), 0.0f, 0.0f, std::cos(0.5f));
    // The pose applies to the actor frame, not to the shape at local z = 3, so it reads back
    // unchanged.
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
    // After 0.02 s of gravity, vy = -9.81 × 0.02 ≈ -0.196.
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * kStep, 1e-5f);
    // At a velocity of 1 in x, the body moves exactly 0.02.
    EXPECT_NEAR(body->GetGlobalPose().position.x, kStep, 1e-6f);
    // With no FetchResults in between, the test expects the pose to show the extra 0.05 at once.
    m_Scene->Simulate(0.05f);
    EXPECT_NEAR(body->GetGlobalPose().position.x, kStep + 0.05f, 1e-6f);
}

struct SkinWidthCase {
    const char* name;
    float skinWidth;
    PhysicsShapeType shape;
};

constexpr SkinWidthCase kSkinWidthCases[] = {
    {"no skin, box", 0.0f, PhysicsShapeType::Box},
    {"the manager's 0.01, box", 0.01f, PhysicsShapeType::Box},
    {"a thick skin, box", 0.05f, PhysicsShapeType::Box},
    {"a thick skin, sphere", 0.05f, PhysicsShapeType::Sphere},
    {"a negative skin counts as none", -0.2f, PhysicsShapeType::Box},
};

TEST_F(PhysicsSDKTests, RestingShapesSinkInByTheSkinWidth)
{
    for (const SkinWidthCase& c : kSkinWidthCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_SDK->SetParameter(kPhysicsSkinWidth, c.skinWidth);
        RecordingContactReport contacts;
        m_Scene->SetContactReport(&contacts);
        // Group 2 against the floor's group 0 reports only start and end events.
        m_Scene->SetActorGroupPairFlags(0, 2, kPhysicsContactStart | kPhysicsContactEnd);
        MakeFloor();
        PhysicsShapeDesc shape = Box(Vector3f(0.5f, 0.5f, 0.5f));
        shape.type = c.shape;   // a sphere of radius 0.5
        // Starts 0.1 above the floor's top, so it drops a little before resting.
        PhysicsActor* const body = MakeDynamic(At(Vector3f(0.0f, 0.6f, 0.0f)), {shape});
        body->SetGroup(2);
        Step(150);
        // For example, a thick skin of 0.05 gives a height of 0.45, and the negative -0.2 counts
        // as 0, giving 0.5.
        EXPECT_NEAR(body->GetGlobalPose().position.y, 0.5f - std::max(0.0f, c.skinWidth), 0.004f);
        // It came to rest touching the floor and never left it.
        EXPECT_EQ(contacts.events, std::vector<uint32_t>({kPhysicsContactStart}));
    }
}

TEST_F(PhysicsSDKTests, ZeroLengthStepMovesNothingButUpdatesQueries)
{
    PhysicsActor* const box = MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f)));
    PhysicsActor* const body = MakeDynamic(At(Vector3f(0.0f, 10.0f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    // Two zero-length steps, one before and one after the static box is moved.
    m_Scene->Simulate(0.0f);
    box->SetGlobalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Scene->Simulate(0.0f);
    m_Scene->FetchResults();
    PhysicsRaycastHit hit;
    ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(5.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                             0xFFFFFFFFu, hit));
    EXPECT_EQ(hit.shape, box->GetShape(0));
    // The ray starts at y = 5 and meets the box's top face at y = 0.5: a distance of 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(body->GetGlobalPose().position.y, 10.0f);
    // No time passed, so gravity changed neither the position nor the velocity.
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
}

// Each query, asked with no step since a static actor was placed, and where
// it looks: true when it finds the actor's shape there.
struct FreshPlacementQuery {
    const char* name;
    bool (*finds)(const PhysicsScene& scene, const PhysicsShape& shape, const Vector3f& at);
};

// Each entry returns true only when the given shape is among what its query finds near the point.
const FreshPlacementQuery kFreshPlacementQueries[] = {
    {"ray cast",
     [](const PhysicsScene& scene, const PhysicsShape& shape, const Vector3f& at) {
         PhysicsRaycastHit hit;
         return scene.RaycastClosestShape(at + Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 10.0f,
                                          0xFFFFFFFFu, hit) &&
                hit.shape == &shape;
     }},
    {"sphere overlap",
     [](const PhysicsScene& scene, const PhysicsShape& shape, const Vector3f& at) {
         std::vector<PhysicsShape*> shapes;
         // A sphere of radius 0.25 at the point, inside a 1 m box placed there.
         scene.OverlapSphere(at, 0.25f, 0xFFFFFFFFu, shapes);
         return std::find(shapes.begin(), shapes.end(), &shape) != shapes.end();
     }},
    {"capsule sweep",
     [](const PhysicsScene& scene, const PhysicsShape& shape, const Vector3f& at) {
         PhysicsSweepHit hit;
         // A capsule swept from 5 above the point to 5 below it.
         return scene.SweepCapsule(0.25f, 0.5f, at + Vector3f(0.0f, 5.0f, 0.0f), at - Vector3f(0.0f, 5.0f, 0.0f),
                                   0xFFFFFFFFu, nullptr, hit) &&
                hit.shape == &shape;
     }},
};

TEST_F(PhysicsSDKTests, AStaticActorIsFoundWhereItWasPlacedBeforeAnyStep)
{
    const Vector3f made(0.0f, 0.0f, 0.0f);
    const Vector3f placed(20.0f, 0.0f, 0.0f);
    const Vector3f movedAgain(-20.0f, 0.0f, 40.0f);
    for (const FreshPlacementQuery& query : kFreshPlacementQueries) {
        SCOPED_TRACE(query.name);
        // Made at the origin and placed at once, as a collider is.
        PhysicsActor* const box = MakeStatic(At(made), Box(Vector3f(0.5f, 0.5f, 0.5f)));
        // Moved with no step since it was made: each query must see the new spot and nothing at
        // the old one.
        box->SetGlobalPosition(placed);
        EXPECT_TRUE(query.finds(*m_Scene, *box->GetShape(0), placed));
        EXPECT_FALSE(query.finds(*m_Scene, *box->GetShape(0), made));
        // Moved again after the broadphase saw it.
        box->SetGlobalPosition(movedAgain);
        EXPECT_TRUE(query.finds(*m_Scene, *box->GetShape(0), movedAgain));
        EXPECT_FALSE(query.finds(*m_Scene, *box->GetShape(0), placed));
        // An actor released before the query leaves nothing behind for it.
        PhysicsActor* const gone = MakeStatic(At(made), Box(Vector3f(0.5f, 0.5f, 0.5f)));
        gone->SetGlobalPosition(placed);
        // An actor placed and then released with no step between; the queries below must still
        // work and still find the kept box.
        m_Scene->ReleaseActor(*gone);
        EXPECT_TRUE(query.finds(*m_Scene, *box->GetShape(0), movedAgain));
        // The box is released so each query starts from an empty scene.
        m_Scene->ReleaseActor(*box);
    }
    EXPECT_TRUE(m_Errors.errors.empty());
}

TEST_F(PhysicsSDKTests, RaysSkipMaskedGroupsAndUnraycastableShapes)
{
    // A top box in group 2 at y = 0.
    MakeStatic(At(Vector3f(0.0f, 0.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 2));
    // A trigger below it that is flagged as not raycastable.
    MakeStatic(At(Vector3f(0.0f, -3.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 0, kPhysicsShapeTrigger | kPhysicsShapeDisableRaycasting));
    PhysicsActor* const low = MakeStatic(At(Vector3f(0.0f, -6.0f, 0.0f)), Box(Vector3f(0.5f, 0.5f, 0.5f), 1));
    // A zero-length step before the rays are cast.
    m_Scene->Simulate(0.0f);
    PhysicsRaycastHit hit;
    // The mask leaves out group 2, so the ray passes the top box and the flagged trigger and hits
    // the group-1 box at y = -6.
    ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                             ~(1u << 2), hit));
    EXPECT_EQ(hit.shape, low->GetShape(0));
    // A 4 m ray from y = 5 ends at y = 1, above the top box's face at 0.5, so it hits nothing.
    EXPECT_FALSE(m_Scene->RaycastClosestShape(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 4.0f,
                                              0xFFFFFFFFu, hit));
}

// ---- Contacts ----

TEST_F(PhysicsSDKTests, ContactEventsFollowTheActorGroupPairFlags)
{
    RecordingContactReport contacts;
    m_Scene->SetContactReport(&contacts);
    // Flags are set for both orders of each group pair.
    m_Scene->SetActorGroupPairFlags(0, 2, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    m_Scene->SetActorGroupPairFlags(2, 0, kPhysicsContactStart | kPhysicsContactEnd | kPhysicsContactTouch);
    m_Scene->SetActorGroupPairFlags(0, 1, kPhysicsContactStart | kPhysicsContactEnd);
    m_Scene->SetActorGroupPairFlags(1, 0, kPhysicsContactStart | kPhysicsContactEnd);
    MakeFloor();
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 0.6f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    box->SetGroup(2);
    Step(15);
    ASSERT_GE(contacts.events.size(), 2u);
    // The first touching step reports start and touch together, and the steps after it report
    // touch alone.
    EXPECT_EQ(contacts.events[0], kPhysicsContactStart | kPhysicsContactTouch);
    EXPECT_EQ(contacts.events[1], kPhysicsContactTouch);
    const PhysicsContactPair& pair = contacts.pairs.back();
    ASSERT_FALSE(pair.points.empty());
    // The order of the pair's actors is not fixed, so the sign flips the normal to point up into
    // the box.
    const float sign = pair.actors[0] == box ? 1.0f : -1.0f;
    EXPECT_NEAR(pair.points[0].normal.y * sign, 1.0f, 1e-3f);
    // The normal force matches the weight of the 1 kg box: 1 × 9.81, within 1.
    EXPECT_NEAR(pair.normalForceSum.y * sign, 9.81f, 1.0f);   // the box's weight, once settled

    // Group 1 hears start and end only; the pair is already touching.
    contacts.events.clear();
    // Group 1 hears only start and end. The box is already touching the floor, so no start is
    // reported.
    box->SetGroup(1);
    Step(3);
    EXPECT_TRUE(contacts.events.empty());
    // Launched upwards at 20 m/s, the box leaves the floor during the next steps, giving exactly
    // one end event.
    box->SetLinearVelocity(Vector3f(0.0f, 20.0f, 0.0f));
    Step(3);
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0], kPhysicsContactEnd);

    // Group 0 against group 0 reports nothing.
    contacts.events.clear();
    // No flags are set for group 0 against group 0.
    box->SetGroup(0);
    Step(150);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(PhysicsSDKTests, FrictionIsTheAverageOfTheMaterials)
{
    // Both sides use the default material (0.6): averaged 0.6, multiplied it would be 0.36.
    MakeFloor();
    PhysicsActor* const box = MakeDynamic(At(Vector3f(0.0f, 0.5f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    // The box settles on the floor before it is pushed.
    Step(5);
    box->SetLinearVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    Step(10);
    // Speed lost over 0.2 s. Averaged friction gives 0.6 × 9.81 ≈ 5.9, while multiplied friction
    // would give about 3.5, outside the 0.4 tolerance.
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
    // Damping acts once per step as v / (1 + damping × dt): 10 / 1.02 ≈ 9.804.
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0f / (1.0f + kStep), 1e-4f);
    // A spin of 100 is cut to the default maximum of 7.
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
    // The sleep speeds are the square roots of the parameters: √0.25 = 0.5 and √0.04 = 0.2.
    EXPECT_NEAR(box->GetSleepLinearVelocity(), 0.5f, 1e-6f);
    EXPECT_NEAR(box->GetSleepAngularVelocity(), 0.2f, 1e-6f);
    EXPECT_FALSE(box->IsSleeping());
    // Enough steps to cover kPhysicsSleepDelay, plus 10 more.
    Step(static_cast<int>(kPhysicsSleepDelay / kStep) + 10);
    EXPECT_TRUE(box->IsSleeping());
    box->WakeUp(0.4f);
    EXPECT_FALSE(box->IsSleeping());
}

TEST_F(PhysicsSDKTests, BodyFlagsFreezeAndSwitchGravity)
{
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, kPhysicsBodyDisableGravity);
    Step(5);
    // With gravity off the body does not move at all.
    EXPECT_EQ(body->GetGlobalPose().position.y, 0.0f);
    body->ClearBodyFlag(kPhysicsBodyDisableGravity);
    body->RaiseBodyFlag(kPhysicsBodyFreezePositionX);
    // The impulse lies along the frozen x axis, so x stays 0 while the body now falls.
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
    // The kinematic body ignores both the impulse and gravity.
    EXPECT_EQ(body->GetGlobalPose().position.y, y);
}

// ---- Refused values ----

TEST_F(PhysicsSDKTests, NanVelocityIsRefusedWithOneError)
{
    PhysicsActor* const body = MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))});
    body->SetLinearVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only x is NaN, yet the whole vector is refused, so y and z keep 2 and 3 as well.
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

// Each case makes one corrupting call, either on a resting body of mass 3 or on its scene.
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
        // SetUp does not clear the recorder, so errors from earlier cases are removed here.
        m_Errors.errors.clear();
        MakeFloor();
        PhysicsActor* const body = MakeDynamic(At(Vector3f(0.0f, 0.5f, 0.0f)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, 0, 3.0f);
        c.apply(*body, *m_Scene);
        // Exactly one error for each refused call.
        EXPECT_EQ(m_Errors.errors.size(), 1u);
        Step(20);
        const PhysicsPose pose = body->GetGlobalPose();
        // After 20 steps the body still rests normally, so the refused value changed nothing.
        EXPECT_NEAR(pose.position.y, RestingHeight(0.5f), 0.02f);
        EXPECT_TRUE(IsFinite(pose.position) && IsFinite(body->GetLinearVelocity()));
        EXPECT_EQ(body->GetMass(), 3.0f);
        EXPECT_NEAR(m_Scene->GetGravity().y, -9.81f, 1e-6f);
    }
}

TEST_F(PhysicsSDKTests, InvalidDescriptionsMakeNothing)
{
    // A box with a half height of zero.
    PhysicsShapeDesc flat = Box(Vector3f(1.0f, 0.0f, 1.0f));
    PhysicsActor* const actor = MakeStatic(At(Vector3f::zero), flat);
    ASSERT_NE(actor, nullptr);   // the actor exists, without the refused shape
    EXPECT_EQ(actor->GetShapeCount(), 0);
    EXPECT_EQ(m_Scene->GetActorCount(), 1);
    EXPECT_EQ(m_Scene->GetStaticShapeCount(), 0);
    // A zero mass refuses the whole dynamic actor, and so does a NaN position.
    EXPECT_EQ(MakeDynamic(At(Vector3f::zero), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, 0, 0.0f), nullptr);
    EXPECT_EQ(MakeDynamic(At(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)), {Box(Vector3f(0.5f, 0.5f, 0.5f))}),
              nullptr);
    EXPECT_EQ(m_Scene->GetActorCount(), 1);
    // Three errors: the flat shape, the zero mass and the NaN position.
    EXPECT_EQ(m_Errors.errors.size(), 3u);
}

TEST_F(PhysicsSDKTests, ParametersKeepTheirStoredForm)
{
    // Defaults as stored: a bounce threshold of 2 negated, a sleep speed of 0.15² = 0.0225, and a
    // maximum spin of 7.
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsBounceThreshold), -2.0f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsDefaultSleepLinearVelocitySquared), 0.0225f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsMaxAngularVelocity), 7.0f);
    m_SDK->SetParameter(kPhysicsSkinWidth, 0.01f);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsSkinWidth), 0.01f);
    // A NaN is refused and the stored 0.01 is kept.
    m_SDK->SetParameter(kPhysicsSkinWidth, kNaN);
    EXPECT_FLOAT_EQ(m_SDK->GetParameter(kPhysicsSkinWidth), 0.01f);
    m_SDK->SetParameter(12345, 1.0f);
    // One error for the NaN and one for the unknown parameter id.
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
    // Released while it still overlaps the trigger.
    m_Scene->ReleaseActor(*body);
    Step();
    EXPECT_EQ(triggers.records.size(), 1u);   // no leave for a released actor, and no dangling shape
    // Releasing the zone's only shape leaves no static shape in the scene.
    zone->ReleaseShape(*zone->GetShape(0));
    EXPECT_EQ(m_Scene->GetStaticShapeCount(), 0);
    m_Scene->ReleaseActor(*zone);
    EXPECT_EQ(m_Scene->GetActorCount(), 0);
    EXPECT_TRUE(m_Errors.errors.empty());
}

// A scene's collision pools start with room for 256 contact manifolds and
// 256 collision algorithms; more pairs than that take theirs from the heap.
// Hundreds of boxes resting on the floor at once need three times as many,
// and they settle, report and go as a few do; a second round after all were
// released reuses what the first one freed.
TEST_F(PhysicsSDKTests, MorePairsThanTheCollisionPoolsHoldAllSettle)
{
    // 28 × 28 = 784 boxes, each touching the floor: more than 3 × 256 = 768 pairs.
    constexpr int kSide = 28;   // 784 boxes, each touching the floor
    constexpr float kHalf = 0.25f;
    RecordingContactReport contacts;
    m_Scene->SetContactReport(&contacts);
    m_Scene->SetActorGroupPairFlags(0, 2, kPhysicsContactStart | kPhysicsContactEnd);
    MakeFloor();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        contacts.events.clear();
        std::vector<PhysicsActor*> boxes;
        for (int x = 0; x < kSide; ++x) {
            for (int z = 0; z < kSide; ++z) {
                // Centres sit 0.7 apart from -9.45 to 9.45 (-9.45 + 0.7 × 27 = 9.45). Boxes 0.5
                // wide leave 0.2 gaps, so each touches only the floor and stays inside its ±10
                // edge, starting 0.05 above its half height.
                const Vector3f position(-9.45f + 0.7f * x, kHalf + 0.05f, -9.45f + 0.7f * z);
                boxes.push_back(MakeDynamic(At(position), {Box(Vector3f(kHalf, kHalf, kHalf))}));
                boxes.back()->SetGroup(2);
            }
        }
        // 60 steps, 1.2 s, to settle.
        Step(60);
        for (const PhysicsActor* const box : boxes)
            ASSERT_NEAR(box->GetGlobalPose().position.y, RestingHeight(kHalf), 0.004f);
        // Exactly one start event per box, and no end event.
        EXPECT_EQ(contacts.events, std::vector<uint32_t>(boxes.size(), kPhysicsContactStart));
        for (PhysicsActor* const box : boxes)
            m_Scene->ReleaseActor(*box);
        // A step after the releases, before the actor count is checked.
        Step();
        EXPECT_EQ(m_Scene->GetActorCount(), 1);   // the floor
    }
    EXPECT_TRUE(m_Errors.errors.empty());
}

} // namespace
} // namespace Velto
