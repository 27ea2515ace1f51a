/*
 * Exercises the character controller component in a physics scene. Each test builds boxes,
 * kinematic bodies or triggers through the fixture's helpers and adds a capsule controller sized
 * to radius 0.3 and height 2. It then drives the controller with Move and checks the displacement,
 * returned flags, grounded state, velocity, hit delivery or serialized fields. A parameterised
 * table covers steps, slopes, walls and triggers, each with twenty moves of 0.1 along x.
 * ControllerHitRecorder is attached to objects to collect controller hits and trigger-enter
 * messages, and it can forward each hit to a test's callback.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsController.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/MathUtility.h"
#include "PhysicsSceneTestSupport.h"
#include "Support/FieldStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace Velto {
namespace {

using Testing::PhysicsSceneTests;

// A native receiver of the controller's hits and of trigger messages.
class ControllerHitRecorder : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ControllerHitRecorder, Component, 186)
public:
    using Super::Super;
    // Registers the two message handlers for the class, so a recorder only hears these messages
    // once the class is declared through the callback passed at registration below.
    static void InitializeClass()
    {
        RegisterMessageHandler<&ControllerHitRecorder::OnControllerColliderHit>(kOnControllerColliderHit);
        RegisterMessageHandler<&ControllerHitRecorder::OnTriggerEnter>(kOnTriggerEnter);
    }

    int32_t GetCallbackInterest() override { return 2; }

    void OnControllerColliderHit(ControllerHitRecord* hit)
    {
        Collider* const collider = hit->GetCollider();
        // A hit without a collider is recorded as an empty name, so the vector's size still counts
        // every delivered hit.
        hits.push_back(collider != nullptr ? collider->GetName() : "");
        // The callback runs after the name is stored, so a callback that moves or disables the
        // controller sees this hit already recorded.
        if (onHit)
            onHit(*hit);
    }
    void OnTriggerEnter(Collider* other) { triggers.push_back(other != nullptr ? other->GetName() : ""); }

    // Collider names in delivery order, which the hit tests compare directly against expected
    // sequences.
    std::vector<std::string> hits;
    std::vector<std::string> triggers;
    // Optional per-test hook; it stays empty unless a test assigns it, and then it runs once per
    // delivered hit.
    std::function<void(const ControllerHitRecord&)> onHit;

protected:
    // The destructor is protected, so recorders are only destroyed through the object system and
    // never deleted directly by a test.
    ~ControllerHitRecorder() override = default;
};

// The class initializer is passed here, which is what makes the handler registrations in
// InitializeClass take effect.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(ControllerHitRecorder, ClassKind::Concrete,
                                            &ControllerHitRecorder::InitializeClass, nullptr)
const Testing::TestClassDeclaration kRecorderDeclaration(&ControllerHitRecorder::DeclareClass);

// The capsule stands on the ground when its centre is at 1 + skin.
constexpr float kStandingY = 1.08f;

class CharacterControllerTests : public PhysicsSceneTests {
protected:
    void SetUp() override
    {
        // The base fixture must set up the physics scene before any box can be added to it.
        PhysicsSceneTests::SetUp();
        // The ground's top face is y = 0.
        MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    }

public:
    // Used by the move table's sceneries.
    GameObject& MakeBox(const char* name, const Vector3f& position, const Vector3f& size,
                        const Quaternionf& rotation = Quaternionf::identity)
    {
        // The object is created at its final position and size first, and the rotation is applied
        // before the collider is added.
        GameObject& box = MakeObject(name, position, size);
        box.QueryComponent<Transform>()->SetLocalRotation(rotation);
        Add<BoxCollider>(box);
        return box;
    }

    // One actor at the position: a kinematic body whose children carry box
    // colliders of the sizes, the ones asked for as triggers.
    void MakeBody(const char* name, const Vector3f& position, std::initializer_list<std::pair<Vector3f, bool>> boxes)
    {
        GameObject& body = MakeObject(name, position);
        // The body is kinematic, so it stays where it is put while the controller sweeps against
        // its colliders.
        Add<Rigidbody>(body).SetIsKinematic(true);
        for (const auto& [size, trigger] : boxes) {
            // Each child shares the body's position and is parented to it, so all the boxes belong
            // to the one kinematic actor and are centred on it.
            GameObject& child = MakeObject(name, position, Vector3f::one, body.QueryComponent<Transform>());
            BoxCollider& box = Add<BoxCollider>(child);
            box.SetSize(size);
            box.SetIsTrigger(trigger);
        }
    }

    // A thick slab whose upper face rises at the angle from the ground line x = 1 towards +x.
    void MakeSlope(float degrees)
    {
        const float angle = Deg2Rad(degrees);
        // This is the slab's top-face normal after rotating up by the angle about z. For 40
        // degrees it is about (-0.643, 0.766, 0), which tilts the face so that it rises towards
        // +x.
        const Vector3f normal(-std::sin(angle), std::cos(angle), 0.0f);
        // The slab is 2 thick, so its centre lies one unit below the face along the normal.
        // Offsetting from (1, 0, 0) by -normal therefore puts the face's lower edge on the line x
        // = 1 at ground level.
        MakeBox("Slope", Vector3f(1, 0, 0) - normal, Vector3f(8, 2, 8), AxisAngleToQuaternion(Vector3f::zAxis, angle));
    }

protected:
    CharacterController& MakeController(const Vector3f& position = Vector3f(0, kStandingY, 0))
    {
        GameObject& player = MakeObject("Player", position);
        // Adding fits the capsule to the object's bounds (none: radius 0.5).
        CharacterController& controller = Add<CharacterController>(player);
        // With radius 0.3 and height 2 the capsule's half height is 1. That is where kStandingY =
        // 1 + 0.08 comes from, and why the blocked cases subtract 0.3 from a face's x.
        controller.SetRadius(0.3f);
        controller.SetHeight(2.0f);
        return controller;
    }

    // The delta time the velocity divides by.
    void SetFrameDelta()
    {
        // The first measured delta is discarded and a second update is taken, so the delta is
        // pinned at 0.02 before any Move. The velocity checks rely on that value: a move of 1
        // reads as 50.
        m_Time->UpdateFrameTime();
        m_Time->DiscardNextFrameDelta();
        m_Time->UpdateFrameTime();
        ASSERT_NEAR(m_Time->GetDeltaTime(), 0.02f, 1e-6f);
    }
};

// ---- The move table ----

struct MoveCase {
    const char* name;
    std::function<void(CharacterControllerTests&)> scenery;
    Vector3f step;       // each move
    int count;           // moves
    std::function<void(const Vector3f& moved, uint32_t lastFlags)> check;
};

class CharacterControllerMoveTests : public CharacterControllerTests,
                                     public testing::WithParamInterface<MoveCase> {};

TEST_P(CharacterControllerMoveTests, EndsWhereTheSceneryLetsIt)
{
    // Each case owns its scenery, step size, move count and check; the test only sums the moves
    // and hands over the net displacement and the last move's flags.
    const MoveCase& move = GetParam();
    move.scenery(*this);
    CharacterController& controller = MakeController();
    // Without a live physics controller Move would answer 0 and the checks would test nothing.
    ASSERT_NE(controller.GetController(), nullptr);
    const Vector3f start = PositionOf(controller.GetGameObject());
    uint32_t flags = 0;
    // Only the last move's flags are kept, so a check on bit 1 asks whether the final move was
    // still obstructed.
    for (int i = 0; i < move.count; ++i)
        flags = controller.Move(move.step);
    move.check(PositionOf(controller.GetGameObject()) - start, flags);
}

const MoveCase kMoves[] = {
    {"ClimbsAQuarterStep",
     [](CharacterControllerTests& t) { t.MakeBox("Step", Vector3f(2, 0.125f, 0), Vector3f(2, 0.25f, 8)); },
     Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t) {
         // The step spans x = 1 to 3 with its top at 0.25. A net advance beyond 1.5 and a rise of
         // 0.25 mean the capsule stands on top of the step.
         EXPECT_GT(moved.x, 1.5f);
         EXPECT_NEAR(moved.y, 0.25f, 0.03f);
     }},
    {"IsBlockedByAHalfStep",
     [](CharacterControllerTests& t) { t.MakeBox("Step", Vector3f(2, 0.25f, 0), Vector3f(2, 0.5f, 8)); },
     Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t flags) {
         // The step is 0.5 high and is not climbed, so the capsule stops with its centre no nearer
         // the face at x = 1 than the radius: 1 - 0.3 = 0.7, plus 0.01 of tolerance.
         EXPECT_LT(moved.x, 1.0f - 0.3f + 0.01f);
         EXPECT_NEAR(moved.y, 0.0f, 0.03f);
         EXPECT_NE(flags & 1u, 0u);
     }},
    {"RefusesASixtyDegreeSlope", [](CharacterControllerTests& t) { t.MakeSlope(60.0f); }, Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t flags) {
         // At 60 degrees the capsule stays before the slope's foot at x = 1 and barely rises, and
         // bit 1 is set on the last move.
         EXPECT_LT(moved.x, 1.0f);
         EXPECT_LT(moved.y, 0.1f);
         EXPECT_NE(flags & 1u, 0u);
     }},
    {"WalksUpAFortyDegreeSlope", [](CharacterControllerTests& t) { t.MakeSlope(40.0f); }, Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t) {
         // At 40 degrees the capsule climbs: a net x beyond 1.5 along a rising face gives more
         // than 0.4 of height.
         EXPECT_GT(moved.x, 1.5f);
         EXPECT_GT(moved.y, 0.4f);
     }},
    {"SlidesAlongAWallAtFortyFiveDegreesKeepingTheTangentialPart",
     [](CharacterControllerTests& t) {
         // The face through (0.8, y, 0) looks along (-1, 0, 1) / sqrt 2.
         const float h = 0.5f;
         // c is sin 45 = cos 45. The box centre sits half a thickness (h = 0.5) behind the face
         // along (1, 0, -1) / sqrt 2, which puts the 45-degree face through (0.8, y, 0).
         const float c = std::sqrt(0.5f);
         t.MakeBox("Wall", Vector3f(0.8f + h * c, 1, -h * c), Vector3f(2 * h, 4, 12),
                   AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(45.0f)));
     },
     Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t flags) {
         // Past the contact every move of 0.1 keeps (0.05, 0, 0.05).
         EXPECT_NEAR(moved.x - moved.z, 0.8f - 0.38f * std::sqrt(2.0f), 0.05f);
         // Contact comes after about three moves. The remaining seventeen each add 0.05 along z,
         // about 0.85 in all, which clears the 0.6 bound.
         EXPECT_GT(moved.z, 0.6f);
         EXPECT_NEAR(moved.y, 0.0f, 0.03f);
         EXPECT_NE(flags & 1u, 0u);
     }},
    // The sweeps leave out actors made of triggers alone, also one the
    // capsule starts inside; an actor with a solid shape besides a trigger
    // still stops it.
    {"WalksOutOfATriggerItStartsIn",
     [](CharacterControllerTests& t) { t.MakeBody("Zone", Vector3f(0, 1, 0), {{Vector3f(3, 3, 3), true}}); },
     Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t flags) {
         // Twenty moves of 0.1 give exactly 2, so the 3-unit trigger box the capsule starts inside
         // costs no distance at all and sets no bit 1.
         EXPECT_NEAR(moved.x, 2.0f, 1e-4f);
         EXPECT_NEAR(moved.y, 0.0f, 0.03f);
         EXPECT_EQ(flags & 1u, 0u);
     }},
    {"IsBlockedByTheSolidShapeOfABodyThatAlsoHasATrigger",
     [](CharacterControllerTests& t) {
         // The trigger's face would stop the capsule at 1.5 - 1.5 + ... = 0.5 - 0.3 = 0.2. The
         // solid box, 1 wide at x = 2, has its face at 1.5.
         t.MakeBody("Body", Vector3f(2, 1, 0), {{Vector3f(3, 2, 8), true}, {Vector3f(1, 2, 8), false}});
     },
     Vector3f(0.1f, 0, 0), 20,
     [](const Vector3f& moved, uint32_t flags) {
         // The capsule stops by the solid face: 1.5 - 0.3 = 1.2 at most. The lower bound of 1.1
         // allows for the skin and the last 0.1 step falling short.
         EXPECT_LT(moved.x, 1.5f - 0.3f + 0.01f);
         EXPECT_GT(moved.x, 1.5f - 0.3f - 0.1f);
         EXPECT_NE(flags & 1u, 0u);
     }},
};

// Each instance is named after its case, so the names must stay valid test identifiers and unique.
INSTANTIATE_TEST_SUITE_P(Moves, CharacterControllerMoveTests, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---- Flags, grounded state and velocity ----

TEST_F(CharacterControllerTests, ADownwardMoveOnTheFloorIsGroundedUntilTheNextMove)
{
    // Starting 0.05 above the standing height, the capsule touches nothing, so it is not grounded
    // before its first move.
    CharacterController& controller = MakeController(Vector3f(0, kStandingY + 0.05f, 0));
    EXPECT_FALSE(controller.IsGrounded());
    const uint32_t flags = controller.Move(Vector3f(0, -0.2f, 0));
    // A -0.2 move from 0.05 above the floor lands with flags exactly 4, with no other bit set, and
    // the capsule ends at the standing height.
    EXPECT_EQ(flags, 4u);
    EXPECT_TRUE(controller.IsGrounded());
    EXPECT_NEAR(PositionOf(controller.GetGameObject()).y, kStandingY, 0.01f);
    controller.Move(Vector3f(0, 0.5f, 0));
    // Grounded reflects the last move only: an upward move clears it.
    EXPECT_FALSE(controller.IsGrounded());
}

// A walker pressing down by less than the skin width each frame (short frames)
// stands on the ground at every move instead of every few.
struct PressCase {
    const char* name;
    Vector3f step;
};
// Every step's downward part is under the 0.08 skin width; the largest is 0.079.
constexpr PressCase kPressCases[] = {
    {"a tenth of the skin straight down", {0.0f, -0.008f, 0.0f}},
    {"just under the skin straight down", {0.0f, -0.079f, 0.0f}},
    {"walking while pressing down", {0.01f, -0.01f, 0.0f}},
};

TEST_F(CharacterControllerTests, MovesShorterThanTheSkinStillFindTheGround)
{
    for (const PressCase& press : kPressCases) {
        SCOPED_TRACE(press.name);
        CharacterController& controller = MakeController();
        for (int i = 0; i < 10; ++i) {
            // Each of the ten moves must report bit 4 and keep the centre at the standing height,
            // so the ground is found on every move and not only on alternate ones.
            EXPECT_EQ(controller.Move(press.step) & 4u, 4u) << "move " << i;
            EXPECT_TRUE(controller.IsGrounded());
            EXPECT_NEAR(PositionOf(controller.GetGameObject()).y, kStandingY, 0.01f);
        }
        // The controller is destroyed at once, so the next case's controller does not sweep
        // against this one.
        DestroyObjectImmediately(&controller.GetGameObject());
    }
}

TEST_F(CharacterControllerTests, AFullyBlockedMoveHasNoVelocity)
{
    // The wall spans x = 0.5 to 1.5, so the capsule at x = 0 with radius 0.3 has under 0.2 to go.
    // The first move uses up that room, and the second cannot advance at all.
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    CharacterController& controller = MakeController();
    SetFrameDelta();
    controller.Move(Vector3f(1, 0, 0));
    const uint32_t flags = controller.Move(Vector3f(1, 0, 0));
    EXPECT_NE(flags & 1u, 0u);
    // Velocity is measured from the second move's displacement alone, which is zero against the
    // wall.
    EXPECT_NEAR(controller.GetVelocity().x, 0.0f, 0.01f);
    EXPECT_NEAR(controller.GetVelocity().y, 0.0f, 0.01f);
    EXPECT_NEAR(controller.GetVelocity().z, 0.0f, 0.01f);
}

TEST_F(CharacterControllerTests, AFreeMoveMeasuresItsVelocityOverTheFrameDelta)
{
    // At y = 10 nothing is in reach, so the move is free: flags are 0 and the velocity is 1 / 0.02
    // = 50 along x.
    CharacterController& controller = MakeController(Vector3f(0, 10, 0));
    SetFrameDelta();
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
    EXPECT_NEAR(controller.GetVelocity().x, 50.0f, 1e-3f);
    EXPECT_NEAR(controller.GetVelocity().y, 0.0f, 1e-3f);
    EXPECT_NEAR(controller.GetVelocity().z, 0.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(controller.GetGameObject()).x, 1.0f, 1e-5f);
}

// ---- Sizes and descriptor ----

struct SizeCase {
    float height;
    float slopeLimit;
    float radius;          // expected
    float cylinder;        // expected
    float slopeCosine;     // expected
};

TEST_F(CharacterControllerTests, SizesAndTheSlopeLimitReachTheController)
{
    // Expected values: cylinder height = height - 2 * radius, so 2 - 0.6 = 1.4. The second case,
    // 0.5 - 0.6, gives the floor of 1e-5. The slope limit is reached as a cosine: cos 45 = 0.7071,
    // and 120 degrees gives 0.
    const SizeCase cases[] = {
        {2.0f, 45.0f, 0.3f, 1.4f, 0.7071f},
        {0.5f, 120.0f, 0.3f, 1e-5f, 0.0f},
    };
    for (const SizeCase& size : cases) {
        GameObject& player = MakeObject("Sized", Vector3f(5, 5, 5));
        CharacterController& controller = Add<CharacterController>(player);
        controller.SetRadius(0.3f);
        controller.SetHeight(size.height);
        // SetClimbing takes step offset, slope limit in degrees, then skin width, as the
        // serialized-field checks below confirm.
        controller.SetClimbing(0.3f, size.slopeLimit, 0.08f);
        ASSERT_NE(controller.GetController(), nullptr);
        EXPECT_NEAR(controller.GetController()->GetRadius(), size.radius, 1e-6f);
        EXPECT_NEAR(controller.GetController()->GetHeight(), size.cylinder, 1e-6f);
        EXPECT_NEAR(controller.GetController()->GetSlopeLimit(), size.slopeCosine, 1e-4f);
    }
}

// ---- Serialized form ----

TEST_F(CharacterControllerTests, SerializesOnlyTheComponentPartBeforeItsOwnFields)
{
    CharacterController& controller = MakeController();
    // Field order is checked: the component's own m_GameObject comes first, followed by the
    // controller's fields in this exact order.
    EXPECT_EQ(Testing::FieldNames(controller),
              (Testing::FieldNameList {"m_GameObject", "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset",
                                       "m_SkinWidth", "m_MinMoveDistance", "m_Center"}));
    TypeTreeNode root;
    GenerateTypeTree(controller, root);
    EXPECT_EQ(root.version, 2);
    // Metadata flags are set on m_Height and are zero on m_MinMoveDistance.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Height")->metaFlags, 0x800);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_MinMoveDistance")->metaFlags, 0);

    controller.SetClimbing(0.2f, 30.0f, 0.05f);
    controller.SetCenter(Vector3f(0, 1, 0));
    // The written bytes hold step 0.2, slope 30, skin 0.05 and centre (0, 1, 0). The next two
    // calls overwrite those values so the read-back must restore them.
    const Testing::Bytes bytes = Testing::WriteFields(controller);
    controller.SetClimbing(0.3f, 45.0f, 0.08f);
    controller.SetCenter(Vector3f::zero);
    // This is the same object, not a copy, so the read restores the values just overwritten in
    // place.
    CharacterController& copy = controller;
    ASSERT_TRUE(Testing::ReadFields(copy, bytes));
    // Radius and height were never changed, so they keep the values set in MakeController.
    EXPECT_FLOAT_EQ(copy.GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(copy.GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(copy.GetStepOffset(), 0.2f);
    EXPECT_FLOAT_EQ(copy.GetSlopeLimit(), 30.0f);
    EXPECT_FLOAT_EQ(copy.GetSkinWidth(), 0.05f);
    EXPECT_EQ(copy.GetCenter(), Vector3f(0, 1, 0));
}

// ---- Hits ----

TEST_F(CharacterControllerTests, TwoHitsAreDeliveredInReportOrderAfterTheMove)
{
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    // Starting 0.05 above the floor, the move down and towards the wall touches the wall first and
    // the ground second.
    CharacterController& controller = MakeController(Vector3f(0, kStandingY + 0.05f, 0));
    ControllerHitRecorder& recorder = Add<ControllerHitRecorder>(controller.GetGameObject());
    PhysicsCapsuleController* const live = controller.GetController();
    double heardAtX = 0.0;
    // The handler records the live controller's x. Matching the final x below shows hits are
    // delivered only after the move has been applied.
    recorder.onHit = [&](const ControllerHitRecord&) { heardAtX = live->GetPosition().x; };
    controller.Move(Vector3f(0.5f, -0.2f, 0));
    ASSERT_EQ(recorder.hits.size(), 2u);
    EXPECT_EQ(recorder.hits[0], "Wall");
    EXPECT_EQ(recorder.hits[1], "Ground");
    EXPECT_NEAR(heardAtX, live->GetPosition().x, 1e-9);
}

// What the native handler and the "controller hit" listener heard, in order.
std::vector<std::string> g_HeardHits;

// Listener that stores each hit's collider name, tagged so its entries can be told apart from the
// native handler's in g_HeardHits.
void ListenToControllerHit(CharacterController&, const ControllerHitRecord& hit)
{
    Collider* const collider = hit.GetCollider();
    g_HeardHits.push_back("listener " + (collider != nullptr ? collider->GetName() : std::string()));
}

TEST_F(CharacterControllerTests, EachHitReachesTheNativeHandlersThenTheListeners)
{
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    CharacterController& controller = MakeController(Vector3f(0, kStandingY + 0.05f, 0));
    ControllerHitRecorder& recorder = Add<ControllerHitRecorder>(controller.GetGameObject());
    g_HeardHits.clear();
    recorder.onHit = [](const ControllerHitRecord& hit) {
        Collider* const collider = hit.GetCollider();
        g_HeardHits.push_back("native " + (collider != nullptr ? collider->GetName() : std::string()));
    };
    AddControllerHitListener(&ListenToControllerHit);
    // The same function is added twice, but the expected sequence has one listener entry per hit.
    AddControllerHitListener(&ListenToControllerHit);   // told once all the same
    controller.Move(Vector3f(0.5f, -0.2f, 0));
    RemoveControllerHitListener(&ListenToControllerHit);
    // The order interleaves per hit: for each hit the native handler runs first, then the
    // listener.
    const std::vector<std::string> expected = {"native Wall", "listener Wall", "native Ground", "listener Ground"};
    EXPECT_EQ(g_HeardHits, expected);

    g_HeardHits.clear();
    controller.Move(Vector3f(0.5f, -0.2f, 0));
    // After the listener is removed, only native entries may appear.
    for (const std::string& heard : g_HeardHits)
        EXPECT_EQ(heard.rfind("native ", 0), 0u) << heard;
}

TEST_F(CharacterControllerTests, NoHandlerNoRecords)
{
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    CharacterController& controller = MakeController();
    GameObject& elsewhere = MakeObject("Elsewhere");
    // The recorder lives on another object, so it hears none of the controller's hits.
    ControllerHitRecorder& recorder = Add<ControllerHitRecorder>(elsewhere);
    controller.Move(Vector3f(1, 0, 0));
    EXPECT_TRUE(recorder.hits.empty());
}

TEST_F(CharacterControllerTests, AHandlerThatDisablesTheControllerLeavesTheMoveUnapplied)
{
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    CharacterController& controller = MakeController();
    ControllerHitRecorder& recorder = Add<ControllerHitRecorder>(controller.GetGameObject());
    // Disabling inside the handler releases the controller mid-delivery.
    recorder.onHit = [&](const ControllerHitRecord&) { controller.SetEnabled(false); };
    const Vector3f before = PositionOf(controller.GetGameObject());
    const uint32_t flags = controller.Move(Vector3f(1, 0, 0));
    // The flags of the interrupted move are still returned, but the position and velocity are left
    // as before the move.
    EXPECT_NE(flags & 1u, 0u);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_EQ(PositionOf(controller.GetGameObject()), before);
    EXPECT_EQ(controller.GetVelocity(), Vector3f::zero);
    // With no controller, any later Move answers 0.
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
}

TEST_F(CharacterControllerTests, AHandlerThatMovesAgainGetsItsOwnHits)
{
    MakeBox("Wall", Vector3f(1, 2, 0), Vector3f(1, 4, 8));
    CharacterController& controller = MakeController();
    ControllerHitRecorder& recorder = Add<ControllerHitRecorder>(controller.GetGameObject());
    int depth = 0;
    recorder.onHit = [&](const ControllerHitRecord&) {
        // The depth counter lets only the first hit start a nested move, so the recursion stops
        // after one level.
        if (depth++ == 0)
            controller.Move(Vector3f(1, -0.1f, 0));
    };
    controller.Move(Vector3f(1, -0.1f, 0));
    // The inner move's two hits arrive while the outer move's first is handled.
    const std::vector<std::string> expected = {"Wall", "Wall", "Ground", "Ground"};
    EXPECT_EQ(recorder.hits, expected);
    // The wall face is at 0.5, so neither the outer nor the inner move carries the centre past it.
    EXPECT_LT(PositionOf(controller.GetGameObject()).x, 0.5f);
}

// ---- Refusals ----

TEST_F(CharacterControllerTests, ANonFiniteMotionIsRefusedAndChangesNothing)
{
    CharacterController& controller = MakeController();
    const Vector3f before = PositionOf(controller.GetGameObject());
    // NaN and positive infinity are tried in turn against the same controller.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const float value : bad) {
        Testing::ConsoleCapture capture;
        EXPECT_EQ(controller.Move(Vector3f(value, 0, 0)), 0u);
        // Each refusal produces exactly one console report.
        EXPECT_EQ(capture.Reports().size(), 1u);
        EXPECT_TRUE(capture.Contains("is not finite"));
    }
    EXPECT_EQ(PositionOf(controller.GetGameObject()), before);
    // Both the transform and the physics controller still hold the original x.
    EXPECT_EQ(controller.GetController()->GetPosition().x, static_cast<double>(before.x));
    // A downward move afterwards still lands with flags 4, so the refusals left the controller
    // usable.
    EXPECT_EQ(controller.Move(Vector3f(0, -0.1f, 0)), 4u);
}

TEST_F(CharacterControllerTests, ADescriptorTheControllerCannotHonourLeavesNoController)
{
    CharacterController& controller = MakeController();
    Testing::ConsoleCapture capture;
    // A skin width of -0.1 is rejected when the controller is rebuilt, leaving no controller and a
    // logged error.
    controller.SetClimbing(0.3f, 45.0f, -0.1f);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_TRUE(capture.Contains("could not be created"));
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
}

// ---- The scene around it ----

TEST_F(CharacterControllerTests, WalkingIntoATriggerReportsTriggerEnter)
{
    // The zone spans x = 1.5 to 2.5; five moves of 0.4 take the capsule to x = 2, inside it.
    GameObject& zone = MakeObject("Zone", Vector3f(2, 1, 0), Vector3f(1, 2, 2));
    Add<BoxCollider>(zone).SetIsTrigger(true);
    ControllerHitRecorder& zoneHeard = Add<ControllerHitRecorder>(zone);
    CharacterController& controller = MakeController();
    for (int i = 0; i < 5; ++i) {
        controller.Move(Vector3f(0.4f, 0, 0));
        // Each move is followed by the manager's post-script update and a simulation step, so the
        // trigger overlap is noticed and reported.
        m_Manager->AfterScriptUpdate();
        Step();
    }
    EXPECT_GT(PositionOf(controller.GetGameObject()).x, 1.5f);
    // Exactly one enter is reported, naming the player, even though the capsule stays in the zone
    // over several steps.
    ASSERT_EQ(zoneHeard.triggers.size(), 1u);
    EXPECT_EQ(zoneHeard.triggers[0], "Player");
}

TEST_F(CharacterControllerTests, SettingTheCentreRecreatesTheControllerThere)
{
    CharacterController& controller = MakeController(Vector3f(0, 5, 0));
    controller.SetCenter(Vector3f(0, 1, 0));
    ASSERT_NE(controller.GetController(), nullptr);
    // The controller's position is the object's position plus the centre: 5 + 1 = 6.
    EXPECT_NEAR(controller.GetController()->GetPosition().y, 6.0, 1e-6);
    // The component's shape is the first shape of the rebuilt controller's actor.
    EXPECT_EQ(controller.GetShape(), &controller.GetController()->GetActor().GetShape(0)[0]);
}

TEST_F(CharacterControllerTests, APositionChangeReplacesTheControllerARotationDoesNot)
{
    CharacterController& controller = MakeController(Vector3f(0, 5, 0));
    controller.SetCenter(Vector3f(0, 0, 1));
    Transform& transform = *controller.GetGameObject().QueryComponent<Transform>();
    transform.SetWorldPosition(Vector3f(3, 5, 0));
    EXPECT_NEAR(controller.GetController()->GetPosition().x, 3.0, 1e-6);
    // The controller sits at the new world position plus the centre offset: (3, 5, 0) + (0, 0, 1).
    EXPECT_NEAR(controller.GetController()->GetPosition().z, 1.0, 1e-6);
    transform.SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(90.0f)));
    // Rotating 90 degrees about y would turn the (0, 0, 1) offset onto the x axis, so an unchanged
    // x = 3, z = 1 shows the offset is not rotated here.
    EXPECT_NEAR(controller.GetController()->GetPosition().x, 3.0, 1e-6);
    EXPECT_NEAR(controller.GetController()->GetPosition().z, 1.0, 1e-6);
}

TEST_F(CharacterControllerTests, TheFrameUpdatePlacesTheTransformAtTheFilteredPosition)
{
    CharacterController& controller = MakeController(Vector3f(0, 5, 0));
    controller.SetCenter(Vector3f(0, 1, 0));
    controller.Move(Vector3f(1, 0, 0));
    m_Manager->AfterScriptUpdate();
    // The filtered position reads x = 1 after the update, matching the move of 1.
    EXPECT_NEAR(controller.GetController()->GetFilteredPosition().x, 1.0, 1e-6);
    EXPECT_NEAR(PositionOf(controller.GetGameObject()).x, 1.0f, 1e-5f);
    // The transform gets y = 5, not the controller's 6, so the centre offset is taken off when
    // writing back.
    EXPECT_NEAR(PositionOf(controller.GetGameObject()).y, 5.0f, 1e-5f);
    // The class has a handler for transform changes, the path by which a moved transform reaches
    // the controller.
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(ClassIDs::CharacterController, kOnTransformChanged.messageID));
}

TEST_F(CharacterControllerTests, DisablingReleasesTheControllerAndMoveAnswersZero)
{
    CharacterController& controller = MakeController();
    // Disabling drops both the controller and its shape.
    controller.SetEnabled(false);
    EXPECT_EQ(controller.GetController(), nullptr);
    EXPECT_EQ(controller.GetShape(), nullptr);
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
    controller.SetEnabled(true);
    // Re-enabling builds a fresh controller.
    EXPECT_NE(controller.GetController(), nullptr);
}

} // namespace
} // namespace Velto
