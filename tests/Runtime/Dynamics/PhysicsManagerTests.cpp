/*
 * Checks the physics manager against its serialized form and against the process-wide physics SDK
 * it drives. Each test puts fresh TimeManager and PhysicsManager objects into the global manager
 * slots and activates the manager, so its settings reach the SDK and the active scene. TearDown
 * releases the test's actors, resets the SDK-wide parameters and puts the saved managers back.
 * ManagerFields builds the exact byte stream the manager should read and write, so tests compare
 * bytes in both directions. Other tests cover the layer matrix rules, fixed steps with transform
 * write-back, rigidbody depth lists, level teardown, extrapolation and interpolation.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::Bytes;
using Testing::ScopedObject;
using Testing::StreamBuilder;

// Quiet NaN that tests feed through the serialized file and through setters to check that
// non-finite values are refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Manager settings as a test edits them. The defaults equal what a newly created manager writes,
// which DefaultsAndFieldNames checks byte for byte. The matrix holds one word per layer, 32 words,
// with every bit set so every layer pair collides.
struct ManagerValues {
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    float bounceThreshold = 2.0f;
    float sleepVelocity = 0.15f;
    float sleepAngularVelocity = 0.14f;
    float maxAngularVelocity = 7.0f;
    float minPenetration = 0.01f;
    int32_t solverIterations = 6;
    bool raycastsHitTriggers = true;
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);
};

// The serialized stream of a physics manager, field by field.
StreamBuilder ManagerFields(const ManagerValues& v)
{
    StreamBuilder stream;
    stream.Field("gravity.x", v.gravity.x).Field("gravity.y", v.gravity.y).Field("gravity.z", v.gravity.z);
    // The default material reference is written as two zero ids.
    stream.Field("material.fileID", int32_t(0)).Field("material.pathID", int32_t(0));
    stream.Field("bounce", v.bounceThreshold).Field("sleep", v.sleepVelocity);
    stream.Field("sleepAngular", v.sleepAngularVelocity).Field("maxAngular", v.maxAngularVelocity);
    stream.Field("minPenetration", v.minPenetration).Field("iterations", v.solverIterations);
    // Align() comes after the bool and before the int32 matrix size; the manager's written bytes
    // must match this layout exactly.
    stream.Field("raycastsHitTriggers", v.raycastsHitTriggers).Align();
    // The size written is the vector's own, so the short and long matrix cases produce a stream of
    // that length rather than 32 words.
    stream.Field("matrix.size", static_cast<int32_t>(v.matrix.size()));
    for (const uint32_t word : v.matrix)
        stream.Put(word);
    return stream;
}

// Fixture that swaps its own time and physics managers into the global slots for each test and
// keeps a list of the actors it makes.
class PhysicsManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before any global slot is changed if there is no SDK.
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        // The slots are global, so the previous managers are saved here for TearDown to restore.
        m_SavedTime = GetManagerByIndex(kTimeManagerSlot);
        m_SavedPhysics = GetManagerByIndex(kPhysicsManagerSlot);
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        SetManagerByIndex(kPhysicsManagerSlot, m_Manager.Get());
        // Activation pushes the manager's settings into the SDK and the active scene, so every
        // test starts from the defaults.
        m_Manager->ActivateAfterLoad(kActivateDefault);
    }

    void TearDown() override
    {
        // Actors made through MakeActor are released before the managers are swapped back.
        for (PhysicsActor* actor : m_Actors)
            GetActivePhysicsScene()->ReleaseActor(*actor);
        // The SDK is process-wide: put its settings back for the next test.
        ManagerValues defaults;
        // Each SDK-wide parameter the tests change is reset to the ManagerValues default, because
        // later tests read these parameters.
        m_Manager->SetBounceThreshold(defaults.bounceThreshold);
        m_Manager->SetSleepVelocity(defaults.sleepVelocity);
        m_Manager->SetSleepAngularVelocity(defaults.sleepAngularVelocity);
        m_Manager->SetMaxAngularVelocity(defaults.maxAngularVelocity);
        m_Manager->SetMinPenetrationForPenalty(defaults.minPenetration);
        SetManagerByIndex(kTimeManagerSlot, m_SavedTime);
        SetManagerByIndex(kPhysicsManagerSlot, m_SavedPhysics);
    }

    // With dynamic false no body description is passed, so the actor is static. bodyFlags lets a
    // test disable gravity on a dynamic body.
    PhysicsActor* MakeActor(const Vector3f& position, const Vector3f& halfExtents, int32_t layer, bool dynamic,
                            uint32_t bodyFlags = 0)
    {
        PhysicsBodyDesc body;
        body.flags = bodyFlags;
        PhysicsActorDesc desc;
        desc.globalPose.position = position;
        desc.shapes.resize(1);
        desc.shapes[0].dimensions = halfExtents;
        desc.shapes[0].group = layer;
        desc.body = dynamic ? &body : nullptr;
        PhysicsActor* const actor = GetActivePhysicsScene()->CreateActor(desc);
        // Only actors that were actually created go on the list, so TearDown never releases a null
        // pointer.
        if (actor != nullptr)
            m_Actors.push_back(actor);
        return actor;
    }

    // Declared first, so it is constructed before the ScopedObjects below and destroyed after
    // them, since members are built in declaration order.
    Testing::ObjectModelReady m_Ready;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
    ScopedObject<PhysicsManager> m_Manager = ScopedObject<PhysicsManager>::Create();
    GameManager* m_SavedTime = nullptr;
    GameManager* m_SavedPhysics = nullptr;
    std::vector<PhysicsActor*> m_Actors;
};

// ---- Serialized form ----

TEST_F(PhysicsManagerTests, DefaultsAndFieldNames)
{
    // A new manager's bytes must equal the stream built from the default ManagerValues.
    EXPECT_EQ(Testing::WriteFields(*m_Manager.Get()), ManagerFields(ManagerValues()).Get());
    EXPECT_EQ(Testing::FieldNames(*m_Manager.Get()),
              (Testing::FieldNameList{"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepVelocity",
                                      "m_SleepAngularVelocity", "m_MaxAngularVelocity", "m_MinPenetrationForPenalty",
                                      "m_SolverIterationCount", "m_RaycastsHitTriggers", "m_LayerCollisionMatrix"}));
}

TEST_F(PhysicsManagerTests, RoundTripsByteForByteThroughTheSDKForms)
{
    ManagerValues values;
    values.gravity = Vector3f(1.5f, -4.0f, 0.25f);
    values.bounceThreshold = 3.5f;
    values.sleepVelocity = 0.2f;
    values.sleepAngularVelocity = 0.3f;
    values.maxAngularVelocity = 11.0f;
    values.minPenetration = 0.02f;
    values.solverIterations = 17;
    values.raycastsHitTriggers = false;
    // Two words each lose one bit (bit 2 of word 2, bit 31 of word 31), so the round trip proves
    // that single words survive unchanged.
    values.matrix[2] = 0xFFFFFFFBu;
    values.matrix[31] = 0x7FFFFFFFu;
    const Bytes bytes = ManagerFields(values).Get();

    ScopedObject<PhysicsManager> loaded = ScopedObject<PhysicsManager>::Create();
    ASSERT_TRUE(Testing::ReadFields(*loaded.Get(), bytes));
    // Writing the loaded manager back must reproduce the input bytes exactly.
    EXPECT_EQ(Testing::WriteFields(*loaded.Get()), bytes);

    // What the SDK holds: the bounce threshold negated, the sleep velocities squared.
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    // A threshold of 3.5 is stored negated, as -3.5.
    EXPECT_EQ(sdk.GetParameter(kPhysicsBounceThreshold), -3.5f);
    // Stored squared: 0.2 × 0.2 = 0.04.
    EXPECT_EQ(sdk.GetParameter(kPhysicsDefaultSleepLinearVelocitySquared), 0.2f * 0.2f);
    EXPECT_EQ(sdk.GetParameter(kPhysicsDefaultSleepAngularVelocitySquared), 0.3f * 0.3f);
    EXPECT_EQ(sdk.GetParameter(kPhysicsMaxAngularVelocity), 11.0f);
    // The minimum penetration goes into the SDK's skin width unchanged.
    EXPECT_EQ(sdk.GetParameter(kPhysicsSkinWidth), 0.02f);
    EXPECT_EQ(loaded->GetGravity().y, -4.0f);
    EXPECT_FALSE(loaded->GetRaycastsHitTriggers());
}

TEST_F(PhysicsManagerTests, SolverIterationsAreKeptWithinOneToOneHundred)
{
    struct IterationCase {
        int32_t stored;
        int32_t used;
    };
    // Zero and negative counts become 1, and 250 becomes 100. Values already within 1 to 100 are
    // used as stored.
    for (const IterationCase c : {IterationCase{0, 1}, IterationCase{-7, 1}, IterationCase{1, 1},
                                  IterationCase{6, 6}, IterationCase{100, 100}, IterationCase{250, 100}}) {
        SCOPED_TRACE(c.stored);
        ManagerValues values;
        values.solverIterations = c.stored;
        ASSERT_TRUE(Testing::ReadFields(*m_Manager.Get(), ManagerFields(values).Get()));
        EXPECT_EQ(m_Manager->GetSolverIterationCount(), c.used);
    }
}

TEST_F(PhysicsManagerTests, ShortOrLongLayerMatricesAreReadAsThirtyTwoWords)
{
    struct MatrixCase {
        const char* name;
        std::vector<uint32_t> stored;
    };
    // Three words pad up to 32, no words pad fully, and forty words are cut back to 32.
    const MatrixCase cases[] = {
        {"three words", {0xFFFFFFFEu, 0x0u, 0x12345678u}},
        {"no words", {}},
        {"forty words", std::vector<uint32_t>(40, 0x0F0F0F0Fu)},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerValues stored;
        stored.matrix = c.stored;
        ASSERT_TRUE(Testing::ReadFields(*m_Manager.Get(), ManagerFields(stored).Get()));
        ManagerValues written;
        // Expected contents: the stored words up to 32, with every missing word filled with all
        // bits set.
        for (size_t i = 0; i < 32; ++i)
            written.matrix[i] = i < c.stored.size() ? c.stored[i] : 0xFFFFFFFFu;
        EXPECT_EQ(m_Manager->GetLayerCollisionMatrix(), written.matrix);
        // The manager writes the normalized 32 words, not the count it read.
        EXPECT_EQ(Testing::WriteFields(*m_Manager.Get()), ManagerFields(written).Get());
        m_Manager->ApplyLayerCollisionMatrix();   // reads no word past the end
        // Checks bit 31 of word 20 and bit 1 of word 0. For "three words", word 20 is padding with
        // all bits set, so the pair collides. For "forty words", word 20 is 0x0F0F0F0F with bit 31
        // clear, so it does not.
        EXPECT_EQ(GetActivePhysicsScene()->GetGroupCollisionFlag(20, 31), ((written.matrix[20] >> 31) & 1u) != 0);
        EXPECT_EQ(GetActivePhysicsScene()->GetGroupCollisionFlag(0, 1), ((written.matrix[0] >> 1) & 1u) != 0);
    }
}

TEST_F(PhysicsManagerTests, NonFiniteGravityFromAFileIsRefused)
{
    ManagerValues values;
    values.gravity = Vector3f(0.0f, kNaN, 0.0f);
    values.maxAngularVelocity = std::numeric_limits<float>::infinity();
    Testing::ConsoleCapture capture;
    // The read as a whole still succeeds. Only the non-finite values are dropped, and the defaults
    // stay in place.
    ASSERT_TRUE(Testing::ReadFields(*m_Manager.Get(), ManagerFields(values).Get()));
    EXPECT_EQ(m_Manager->GetGravity().y, -9.81f);
    EXPECT_EQ(m_Manager->GetMaxAngularVelocity(), 7.0f);
    EXPECT_TRUE(capture.Contains("Physics gravity must be finite"));
    // One report for each refused value: the gravity and the maximum angular velocity.
    EXPECT_EQ(capture.Reports().size(), 2u);
}

// ---- Layers ----

TEST_F(PhysicsManagerTests, OnlyTheSmallerLayersWordDecidesAPair)
{
    // Bit 9 of word 3 clear, bit 3 of word 9 set: layers 3 and 9 do not collide.
    ManagerValues values;
    values.matrix[3] &= ~(1u << 9);
    ASSERT_TRUE(Testing::ReadFields(*m_Manager.Get(), ManagerFields(values).Get()));
    // Activating again pushes the edited matrix into the active scene.
    m_Manager->ActivateAfterLoad(kActivateDefault);
    EXPECT_FALSE(GetActivePhysicsScene()->GetGroupCollisionFlag(3, 9));
    EXPECT_FALSE(GetActivePhysicsScene()->GetGroupCollisionFlag(9, 3));
    // Layer 9 against layer 4 is untouched, so that pair still collides.
    EXPECT_TRUE(GetActivePhysicsScene()->GetGroupCollisionFlag(9, 4));
    EXPECT_FALSE(m_Manager->GetLayerCollision(9, 3));

    // A static floor on layer 3 whose top is at y = 0.
    MakeActor(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 0.5f, 10.0f), 3, false);
    PhysicsActor* const through = MakeActor(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), 9, true);
    PhysicsActor* const rests = MakeActor(Vector3f(4.0f, 1.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), 4, true);
    for (int i = 0; i < 100; ++i)
        m_Manager->FixedStep();
    // After 100 steps the layer-9 box has fallen through the floor.
    EXPECT_LT(through->GetGlobalPose().position.y, -5.0f);
    // The layer-4 box rests at its half height of 0.5, less the skin width, within 0.02.
    EXPECT_NEAR(rests->GetGlobalPose().position.y, 0.5f, 0.02f);

    // Setting a pair writes both words.
    m_Manager->SetLayerCollision(9, 3, true);
    // Enabling the pair as (9, 3) sets the word that the (3, 9) query reads.
    EXPECT_TRUE(m_Manager->GetLayerCollision(3, 9));
    m_Manager->SetLayerCollision(12, 5, false);
    // Clearing (12, 5) clears bit 12 of word 5 and bit 5 of word 12.
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[5] & (1u << 12), 0u);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[12] & (1u << 5), 0u);
}

// ---- Stepping ----

TEST_F(PhysicsManagerTests, OneFixedStepAdvancesExactlyTheFixedDeltaAndWritesBack)
{
    const float dt = m_Time->GetFixedDeltaTime();
    ASSERT_GT(dt, 0.0f);
    // Gravity is off, so only the velocity of 1 moves the body: after one step x = 1 + dt.
    PhysicsActor* const actor =
        MakeActor(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f), 0, true, kPhysicsBodyDisableGravity);
    actor->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    ScopedObject<Transform> transform = ScopedObject<Transform>::Create();
    RigidbodyListNode node;
    node.transform = transform.Get();
    node.actor = actor;
    // Listed at depth 0, so FixedStep writes the actor's pose into the transform.
    m_Manager->InsertRigidbodyByDepth(0, node);

    m_Manager->FixedStep();
    EXPECT_NEAR(actor->GetGlobalPose().position.x, 1.0f + dt, 1e-6f);
    EXPECT_NEAR(transform->ComputeWorldPosition().x, 1.0f + dt, 1e-6f);
    EXPECT_NEAR(transform->ComputeWorldPosition().z, 3.0f, 1e-6f);
    // The test expects transform messages to be enabled once the step has finished.
    EXPECT_TRUE(m_Manager->GetTransformMessagesEnabled());

    // A body driven by its transform is left alone.
    node.drivenByTransform = 1;
    transform->SetWorldPosition(Vector3f::zero);
    m_Manager->FixedStep();
    EXPECT_EQ(transform->ComputeWorldPosition().x, 0.0f);
    // Removal must leave depth list 0 empty. The node is a local, so a list entry must not outlive
    // it.
    m_Manager->RemoveRigidbody(node);
    EXPECT_TRUE(m_Manager->GetRigidbodyDepthList(0).empty());
}

TEST_F(PhysicsManagerTests, TimeScaleZeroStepLetsARayHitAMovedStaticBox)
{
    PhysicsActor* const box = MakeActor(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), 0, false);
    PhysicsActor* const body = MakeActor(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), 0, true);
    // With the time scale at zero the manager runs TimeScaleZeroStep instead of advancing time.
    m_Time->SetTimeScale(0.0f);
    m_Manager->TimeScaleZeroStep();
    // The box is moved between two zero-scale steps. The second step must refresh the query
    // structures so the ray at x = 6 finds it.
    box->SetGlobalPosition(Vector3f(6.0f, 0.0f, 0.0f));
    m_Manager->TimeScaleZeroStep();
    PhysicsRaycastHit hit;
    ASSERT_TRUE(GetActivePhysicsScene()->RaycastClosestShape(Vector3f(6.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                                             10.0f, 0xFFFFFFFFu, hit));
    EXPECT_EQ(hit.shape, box->GetShape(0));
    // The dynamic body is still exactly at 10, because a zero-scale step advances no simulated
    // time.
    EXPECT_EQ(body->GetGlobalPose().position.y, 10.0f);   // nothing fell
    m_Time->SetTimeScale(1.0f);
}

TEST_F(PhysicsManagerTests, NanVelocityIsRefusedWithOneErrorLine)
{
    PhysicsActor* const actor = MakeActor(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), 0, true);
    actor->SetLinearVelocity(Vector3f(0.0f, 1.0f, 0.0f));
    Testing::ConsoleCapture capture;
    // A NaN velocity set after a valid one.
    actor->SetLinearVelocity(Vector3f(kNaN, kNaN, 0.0f));
    // Exactly one console report, an error that names setLinearVelocity. The earlier velocity of 1
    // in y is kept.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_THAT(capture.Reports()[0].message, testing::HasSubstr("setLinearVelocity"));
    EXPECT_EQ(actor->GetLinearVelocity().y, 1.0f);
}

TEST_F(PhysicsManagerTests, DeepRigidbodiesAreReportedAndShareTheLastList)
{
    struct DepthCase {
        int depth;
        int list;
        bool reported;
    };
    const char* const kMessage = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    // Depths 0 and 62 get their own lists. Depth 63 is reported, and depth 70 is reported and goes
    // into list 63, the last one.
    for (const DepthCase c : {DepthCase{0, 0, false}, DepthCase{62, 62, false}, DepthCase{63, 63, true},
                              DepthCase{70, 63, true}}) {
        SCOPED_TRACE(c.depth);
        RigidbodyListNode node;
        Testing::ConsoleCapture capture;
        m_Manager->InsertRigidbodyByDepth(c.depth, node);
        EXPECT_EQ(capture.Contains(kMessage), c.reported);
        // The node must be the newest entry in the list for its depth, or in list 63 when it is
        // deeper.
        EXPECT_EQ(m_Manager->GetRigidbodyDepthList(c.list).back(), &node);
        // Removed in every iteration, because the node is destroyed at the end of the iteration.
        m_Manager->RemoveRigidbody(node);
    }
}

TEST_F(PhysicsManagerTests, AnEmptySceneIsRebuiltAfterALevelAndKeepsTheSettings)
{
    m_Manager->SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    m_Manager->SetLayerCollision(1, 2, false);
    // With no actors left, the scene is rebuilt from the manager's stored settings.
    m_Manager->AfterLevelObjectsDestroyed();
    // The rebuilt scene carries the gravity and the cleared layer pair set before the rebuild.
    EXPECT_EQ(GetActivePhysicsScene()->GetGravity().y, -3.0f);
    EXPECT_FALSE(GetActivePhysicsScene()->GetGroupCollisionFlag(1, 2));
    // The test expects these exact flag values for the (0, 2) and (1, 0) actor group pairs after
    // the rebuild.
    EXPECT_EQ(GetActivePhysicsScene()->GetActorGroupPairFlags(0, 2), 14u);
    EXPECT_EQ(GetActivePhysicsScene()->GetActorGroupPairFlags(1, 0), 6u);

    // A persistent body keeps the scene as it is.
    PhysicsActor* const kept = MakeActor(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), 0, true);
    PhysicsScene* const scene = GetActivePhysicsScene();
    m_Manager->SetGravity(Vector3f(0.0f, -1.0f, 0.0f));
    m_Manager->AfterLevelObjectsDestroyed();
    // The same scene object is kept with its one actor. The test expects its gravity to stay -3
    // even though the manager was given -1.
    EXPECT_EQ(GetActivePhysicsScene(), scene);
    EXPECT_EQ(scene->GetActorCount(), 1);
    EXPECT_EQ(scene->GetGravity().y, -3.0f);
    EXPECT_NE(kept, nullptr);
}

TEST_F(PhysicsManagerTests, ExtrapolationMovesTheTransformAheadOfTheActor)
{
    PhysicsActor* const actor =
        MakeActor(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), 0, true, kPhysicsBodyDisableGravity);
    actor->SetLinearVelocity(Vector3f(2.0f, 0.0f, 0.0f));
    ScopedObject<Transform> transform = ScopedObject<Transform>::Create();
    RigidbodyListNode body;
    body.transform = transform.Get();
    body.actor = actor;
    body.interpolation = kRigidbodyExtrapolate;
    RigidbodyInterpolationNode node;
    node.body = &body;
    m_Manager->AddInterpolation(node);

    // The node counts as teleported from the moment it is added, so the first AfterFixedSteps
    // leaves the transform at 0.
    m_Manager->AfterFixedSteps();   // teleported since it was added: left alone
    EXPECT_EQ(transform->ComputeWorldPosition().x, 0.0f);
    m_Manager->FixedStep();
    // The fixed step clears the teleported mark.
    EXPECT_EQ(node.teleported, 0);
    // How far dynamic time has run past the last fixed step.
    const float elapsed = static_cast<float>(m_Time->GetDynamicTime().m_CurFrameTime) -
                          static_cast<float>(m_Time->GetFixedTime().m_CurFrameTime);
    m_Manager->AfterFixedSteps();
    // Extrapolated x = actor x + velocity 2 × elapsed, so the transform leads the actor.
    EXPECT_NEAR(transform->ComputeWorldPosition().x, actor->GetGlobalPose().position.x + 2.0f * elapsed, 1e-5f);
    m_Manager->RemoveInterpolation(node);
}

TEST_F(PhysicsManagerTests, InterpolationBlendsFromThePreviousStepAndBeforeFixedStepsRestoresTheActorPose)
{
    PhysicsActor* const actor =
        MakeActor(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), 0, true, kPhysicsBodyDisableGravity);
    actor->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    ScopedObject<Transform> transform = ScopedObject<Transform>::Create();
    RigidbodyListNode body;
    body.transform = transform.Get();
    body.actor = actor;
    body.interpolation = kRigidbodyInterpolate;
    RigidbodyInterpolationNode node;
    node.body = &body;
    m_Manager->AddInterpolation(node);

    m_Manager->FixedStep();
    // The step records the pose from before it, here the starting x of 0, as the previous
    // position.
    EXPECT_EQ(node.previousPosition.x, 0.0f);
    const float current = actor->GetGlobalPose().position.x;
    ASSERT_GT(current, 0.0f);
    const float elapsed = static_cast<float>(m_Time->GetDynamicTime().m_CurFrameTime) -
                          static_cast<float>(m_Time->GetFixedTime().m_CurFrameTime);
    // The fraction of a fixed step that has elapsed, clamped to 0 to 1.
    const float t = std::clamp(elapsed / m_Time->GetFixedDeltaTime(), 0.0f, 1.0f);
    m_Manager->AfterFixedSteps();
    // Blending from the previous x of 0 to the current x gives current × t.
    EXPECT_NEAR(transform->ComputeWorldPosition().x, current * t, 1e-6f);

    // BeforeFixedSteps puts the transform back at the actor's pose, so the next fixed step starts
    // from the simulated position rather than the blended one.
    m_Manager->BeforeFixedSteps();
    EXPECT_NEAR(transform->ComputeWorldPosition().x, current, 1e-6f);
    m_Manager->RemoveInterpolation(node);
}

} // namespace
} // namespace Velto
