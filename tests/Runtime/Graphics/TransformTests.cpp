/*
 * Tests for the Transform component's hierarchy links, pose setters, world-matrix cache, change
 * notifications, path lookup, consistency repair and serialized fields, run as gtest cases on one
 * fixture. Each test builds its own small hierarchy through NewTransform, which creates a game
 * object carrying a Transform and can reparent it at once, and gives cleanup to ScopedGameObject
 * holders placed on the roots. Listeners added through Listen record every change mask their
 * transform receives; tests clear them after setup and then compare the exact sequence one action
 * produces. Several tests write an object's fields, change the hierarchy, read the old fields back
 * and call CheckConsistency or ActivateAfterLoad to check how stale links and poses are repaired.
 */
#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/SceneTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;
using Testing::ScopedGameObject;
using Testing::TransformListener;

// Absolute per-component tolerance for vector and quaternion checks; comparisons after long matrix
// products or round trips through non-uniform scale pass a looser 0.001 instead.
constexpr float kTolerance = 0.0001f;

class TransformTests : public testing::Test {
protected:
    // Every test creates game objects and components, so the object model must be set up before
    // each one.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // A new game object's transform; owned by the test's scoped roots.
    static Transform& NewTransform(const char* name, Transform* father = nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        Transform& transform = *gameObject.GetTransformPtr();
        // With false the world pose is not kept, so the new transform's default local pose is read
        // as relative to the father.
        if (father != nullptr)
            transform.ReparentTransform(father, false);
        // The reference stays valid only while its game object lives; callers put a
        // ScopedGameObject on the root or destroy it themselves.
        return transform;
    }
    static TransformListener& Listen(Transform& transform)
    {
        // The listener is a component on the same game object, so it is destroyed with it; tests
        // clear its masks after this call so only the action under test is recorded.
        return *static_cast<TransformListener*>(AddComponent(transform.GetGameObject(), TransformListener::kClassID));
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    // Each axis is checked on its own, so a failure names the component that is off.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and -q are the same).
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    // For unit quaternions the dot product is +1 or -1 when both describe one rotation, so its
    // absolute value is compared with 1.
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, kTolerance);
}

// One row of the classification table: a scale vector and the raw kind code ClassifyTransformScale
// must return for it.
struct ScaleCase {
    const char* name;
    Vector3f scale;
    uint32_t kind;
};

TEST_F(TransformTests, ScaleIsClassified)
{
    // The codes are checked as raw numbers; the table shows negative scales, uniform or not, and
    // the all-zero scale sharing one code.
    const ScaleCase cases[] = {
        {"nearly one", Vector3f(1.0f, 1.00005f, 1.0f), 1},
        {"uniform", Vector3f(2.0f, 2.0f, 2.0f), 2},
        {"uniform negative", Vector3f(-1.0f, -1.0f, -1.0f), 12},
        {"non-uniform", Vector3f(1.0f, 2.0f, 1.0f), 4},
        {"non-uniform negative", Vector3f(1.0f, -2.0f, 1.0f), 12},
        {"uniform zero", Vector3f(0.0f, 0.0f, 0.0f), 12},
    };
    for (const ScaleCase& c : cases) {
        // Labels any failure with the case name, since all rows run in one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyTransformScale(c.scale), c.kind);
    }
}

// Reparenting a root under its own grandchild or under itself must be refused and leave links,
// depth and pose exactly as they were.
TEST_F(TransformTests, ReparentingIntoItsOwnSubtreeIsRefused)
{
    Transform& root = NewTransform("Root");
    ScopedGameObject owner(root.GetGameObject());
    Transform& child = NewTransform("Child", &root);
    Transform& grandChild = NewTransform("GrandChild", &child);
    root.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    // Refused even with world pose kept; the unchanged local position checked below shows the pose
    // was not recomputed either.
    EXPECT_FALSE(root.ReparentTransform(&grandChild, true));
    EXPECT_FALSE(root.ReparentTransform(&root, false));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(root.GetChildrenCount(), 1);
    EXPECT_EQ(child.GetChildrenCount(), 1);
    ExpectNear(root.GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    // IsChildOrSameTransform(x) asks whether this transform lies at or below x, so the relation
    // only holds one way here.
    EXPECT_TRUE(grandChild.IsChildOrSameTransform(root));
    EXPECT_FALSE(root.IsChildOrSameTransform(grandChild));
    EXPECT_EQ(&grandChild.GetRootTransform(), &root);
    EXPECT_EQ(grandChild.GetTransformDepth(), 2);
}

// Moving a posed child from a rotated father to a rotated, uniformly scaled one with world pose
// kept must leave its world position, rotation and unit world scale as they were, and carry its
// grandchild along.
TEST_F(TransformTests, KeepWorldReparentKeepsThePoseAndSendsTheMasksInOrder)
{
    Transform& oldFather = NewTransform("OldFather");
    Transform& newFather = NewTransform("NewFather");
    ScopedGameObject ownerA(oldFather.GetGameObject());
    ScopedGameObject ownerB(newFather.GetGameObject());
    oldFather.SetLocalPosition(Vector3f(1.0f, 0.0f, -2.0f));
    oldFather.SetLocalEulerAngles(Vector3f(0.0f, 30.0f, 0.0f));
    newFather.SetLocalPosition(Vector3f(-3.0f, 4.0f, 0.5f));
    newFather.SetLocalEulerAngles(Vector3f(10.0f, -45.0f, 20.0f));
    newFather.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    Transform& child = NewTransform("Child", &oldFather);
    Transform& grandChild = NewTransform("GrandChild", &child);
    child.SetLocalPosition(Vector3f(0.5f, 1.5f, 2.5f));
    child.SetLocalEulerAngles(Vector3f(5.0f, 60.0f, -15.0f));
    // World values are captured before the move so the move can be compared against them.
    const Vector3f position = child.ComputeWorldPosition();
    const Quaternionf rotation = child.ComputeWorldRotation();
    const Vector3f grandChildPosition = grandChild.ComputeWorldPosition();

    TransformListener& listener = Listen(child);
    TransformListener& grandListener = Listen(grandChild);
    // Adding the listeners may already record masks; clearing leaves only those the reparent
    // sends.
    listener.masks.clear();
    grandListener.masks.clear();

    ASSERT_TRUE(child.ReparentTransform(&newFather, true));
    EXPECT_EQ(child.GetParent(), &newFather);
    EXPECT_EQ(oldFather.GetChildrenCount(), 0);
    EXPECT_EQ(newFather.GetChild(0), &child);
    ExpectNear(child.ComputeWorldPosition(), position);
    ExpectSameRotation(child.ComputeWorldRotation(), rotation);
    ExpectNear(child.ComputeWorldScale(), Vector3f(1.0f, 1.0f, 1.0f));
    ExpectNear(grandChild.ComputeWorldPosition(), grandChildPosition);
    // The exact masks and their order are pinned for both the moved child and its grandchild; the
    // two lists have the same length and middle entries.
    EXPECT_THAT(listener.masks, ElementsAre(2, 1, 11, 32));
    EXPECT_THAT(grandListener.masks, ElementsAre(3, 1, 11, 33));

    listener.masks.clear();
    // Detaching to the root without keeping world pose sends a single mask; with no father, world
    // position then equals local position.
    ASSERT_TRUE(child.ReparentTransform(nullptr, false));
    EXPECT_THAT(listener.masks, ElementsAre(43));
    EXPECT_EQ(newFather.GetChildrenCount(), 0);
    ExpectNear(child.ComputeWorldPosition(), child.GetLocalPosition());
    // oldFather is destroyed directly here, so its holder lets go first; child, now a root, has no
    // holder and is destroyed by hand.
    ownerA.Release();
    DestroyGameObjectHierarchy(oldFather.GetGameObject());
    DestroyGameObjectHierarchy(child.GetGameObject());
}

TEST_F(TransformTests, DeepChainMatrixIsTheProductOfItsLocalMatrices)
{
    // 40 levels, deeper than the stack a single cache fill keeps, so both ways of computing a
    // world matrix are used.
    constexpr int kDepth = 40;
    Transform* chain[kDepth];
    chain[0] = &NewTransform("Level0");
    ScopedGameObject owner(chain[0]->GetGameObject());
    for (int i = 1; i < kDepth; ++i)
        chain[i] = &NewTransform("Level", chain[i - 1]);
    for (int i = 0; i < kDepth; ++i) {
        const float f = static_cast<float>(i);
        chain[i]->SetLocalPosition(Vector3f(0.1f * f, 0.5f - 0.03f * f, 0.2f));
        chain[i]->SetLocalEulerAngles(Vector3f(3.0f * f, 7.0f, -2.0f * f));
        // Levels 3, 10, 17, 24, 31 and 38 get a slightly non-uniform scale, so the product also
        // passes through non-uniform steps.
        chain[i]->SetLocalScale(i % 7 == 3 ? Vector3f(1.01f, 0.99f, 1.0f) : Vector3f(1.0f, 1.0f, 1.0f));
    }

    // The expected matrix is built root first: product = L0 * L1 * ... * L39, each Li being that
    // level's local matrix.
    Matrix4x4f product = Matrix4x4f::identity;
    for (int i = 0; i < kDepth; ++i) {
        Matrix4x4f local;
        chain[i]->ComputeLocalMatrix(local);
        Matrix4x4f next;
        MultiplyMatrices4x4(product, local, next);
        product = next;
    }
    Matrix4x4f deepest;
    chain[kDepth - 1]->ComputeLocalToWorld(deepest);
    EXPECT_TRUE(CompareMatricesApprox(deepest, product, 0.001f));
    // 31 entries are filled on the way down; the ancestor above them was
    // computed the iterative way and cached alone; those above it were not.
    for (int i = 0; i < kDepth; ++i)
        EXPECT_EQ(chain[i]->HasValidCache(), i >= kDepth - 32) << i;
    // The translation part of the local-to-world matrix, the image of the origin, must equal the
    // world position.
    ExpectNear(deepest.MultiplyPoint3(Vector3f::zero), chain[kDepth - 1]->ComputeWorldPosition(), 0.001f);

    // A change high in the chain invalidates everything below it, not above.
    Matrix4x4f aboveFive;
    // chain[4]'s world matrix is taken before the change; chain[5]'s local position is expressed
    // in that frame.
    chain[4]->ComputeLocalToWorld(aboveFive);
    // chain[5] had local position (0.1*5, 0.5-0.03*5, 0.2) = (0.5, 0.35, 0.2); it now becomes (10,
    // 0, 0).
    chain[5]->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(chain[4]->HasValidCache());
    for (int i = 5; i < kDepth; ++i)
        EXPECT_FALSE(chain[i]->HasValidCache());
    Matrix4x4f moved;
    chain[kDepth - 1]->ComputeLocalToWorld(moved);
    const Vector3f shift = moved.MultiplyPoint3(Vector3f::zero) - deepest.MultiplyPoint3(Vector3f::zero);
    // Everything below chain[5] rides along unchanged, so the deepest origin moves by chain[4]'s
    // world matrix applied as a vector to the local change (10-0.5, 0-0.35, 0-0.2).
    ExpectNear(shift, aboveFive.MultiplyVector3(Vector3f(10.0f - 0.5f, -0.35f, -0.2f)), 0.001f);
    ExpectNear(moved.MultiplyPoint3(Vector3f::zero), chain[kDepth - 1]->ComputeWorldPosition(), 0.001f);
}

TEST_F(TransformTests, ChildrenHearTheirFathersMaskWithPositionAdded)
{
    Transform& father = NewTransform("Father");
    ScopedGameObject owner(father.GetGameObject());
    Transform& child = NewTransform("Child", &father);
    TransformListener& fatherListener = Listen(father);
    TransformListener& childListener = Listen(child);
    fatherListener.masks.clear();
    childListener.masks.clear();

    // Three setters on the father, then one on the child: the father records three masks and the
    // child records four.
    father.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f)));
    father.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    father.SetWorldPositionAndRotation(Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity);
    child.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_THAT(fatherListener.masks, ElementsAre(2, 11, 3));
    // The child hears each of the father's three changes, with the position flag added as the test
    // name says, then one for its own move.
    EXPECT_THAT(childListener.masks, ElementsAre(3, 11, 3, 1));

    // Physics write-back: no message, and the cache is left as it is.
    Matrix4x4f before;
    child.ComputeLocalToWorld(before);
    // Even though the cached matrix is kept valid, the next world query must return the written
    // position.
    child.SetWorldPositionWithoutNotification(Vector3f(5.0f, 5.0f, 5.0f));
    EXPECT_THAT(childListener.masks, ElementsAre(3, 11, 3, 1));
    EXPECT_TRUE(child.HasValidCache());
    ExpectNear(child.ComputeWorldPosition(), Vector3f(5.0f, 5.0f, 5.0f));
}

TEST_F(TransformTests, WorldSettersAndConversionsUnderAScaledRotatedFather)
{
    Transform& father = NewTransform("Father");
    ScopedGameObject owner(father.GetGameObject());
    // A rotated father with non-uniform scale (2, 0.5, 3), so world and local conversions cannot
    // cancel out.
    father.SetLocalRotationPositionScale(EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f)), Vector3f(4.0f, -1.0f, 2.0f),
                                         Vector3f(2.0f, 0.5f, 3.0f));
    Transform& child = NewTransform("Child", &father);
    // The world setters must place the child exactly at the requested world point and rotation
    // despite the father's non-uniform scale.
    child.SetWorldPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ExpectNear(child.ComputeWorldPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    const Quaternionf target = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f));
    child.SetWorldRotation(target);
    ExpectSameRotation(child.ComputeWorldRotation(), target);

    const Vector3f point(0.25f, -3.0f, 7.0f);
    // Point and direction round trips must come back to the input; points use 0.001 because they
    // pass through scale 3 and 0.5.
    ExpectNear(child.ComputeLocalPoint(child.ComputeWorldPoint(point)), point, 0.001f);
    const Vector3f direction = Normalize(Vector3f(1.0f, 1.0f, 0.0f));
    ExpectNear(child.ComputeLocalDirection(child.ComputeWorldDirection(direction)), direction);

    Matrix4x4f worldToLocal = child.ComputeWorldToLocalRecursive();
    Matrix4x4f localToWorld;
    child.ComputeLocalToWorld(localToWorld);
    Matrix4x4f identity;
    MultiplyMatrices4x4(worldToLocal, localToWorld, identity);
    // worldToLocal times localToWorld must be the identity for the two matrices to be inverses.
    EXPECT_TRUE(CompareMatricesApprox(identity, Matrix4x4f::identity, 0.001f));

    // A zero scale component converts to 0 instead of dividing by it.
    father.SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    const Vector3f local = father.ComputeLocalPoint(Vector3f(1.0f, 1.0f, 1.0f));
    // Exact zero is required: neither a huge value nor NaN from dividing by the zero component.
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_TRUE(std::isfinite(local.y) && std::isfinite(local.z));
}

TEST_F(TransformTests, ChainFlagsTrackNonUniformAndMirroringScale)
{
    Transform& father = NewTransform("Father");
    ScopedGameObject owner(father.GetGameObject());
    Transform& child = NewTransform("Child", &father);
    Matrix4x4f matrix;
    // With no scale anywhere in the chain the flags are exactly kNoScaleTransform.
    EXPECT_EQ(child.ComputeLocalToWorld(matrix), kNoScaleTransform);

    father.SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));
    // A single mirrored axis counts as both non-uniform and odd-negative.
    EXPECT_EQ(father.ComputeLocalToWorld(matrix), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    // The father's mirroring is inherited into the child's flags.
    EXPECT_EQ(child.ComputeLocalToWorld(matrix) & kOddNegativeScaleTransform, kOddNegativeScaleTransform);
    child.SetLocalScale(Vector3f(-1.0f, 1.0f, 1.0f));   // two mirrorings cancel
    EXPECT_EQ(child.ComputeLocalToWorld(matrix) & kOddNegativeScaleTransform, 0u);

    father.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    child.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    float uniformScale = 0.0f;
    // Father 2 times child 3 gives a uniform world scale of 6, reported through the out parameter.
    EXPECT_EQ(child.ComputeLocalToWorldWithUniformScale(matrix, uniformScale), kUniformScaleTransform);
    EXPECT_FLOAT_EQ(uniformScale, 6.0f);
    Matrix4x4f scaleMatrix;
    // Uniform scale yields no non-uniform scale matrix, but a scale matrix is still produced, with
    // 6 as its first diagonal entry.
    EXPECT_FALSE(child.ComputeWorldScaleMatrixIfNonUniform(scaleMatrix));
    EXPECT_TRUE(child.ComputeWorldScaleMatrixIfScaled(scaleMatrix));
    EXPECT_NEAR(scaleMatrix[0], 6.0f, kTolerance);

    child.SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(child.ComputeLocalToWorldWithUniformScale(matrix, uniformScale), kNonUniformScaleTransform);
    // With non-uniform scale the out parameter is 1 and the returned matrix equals the
    // rotation-translation matrix.
    EXPECT_FLOAT_EQ(uniformScale, 1.0f);
    EXPECT_TRUE(CompareMatricesApprox(matrix, child.ComputeWorldRTMatrix(), kTolerance));
}

// A scaled renderer draws its vertices put through the scale matrix with the
// rotation and translation alone: together they must give the whole
// local-to-world matrix, wherever the object stands.
TEST_F(TransformTests, TheWorldScaleMatrixCarriesNoTranslation)
{
    struct Case {
        const char* name;
        Vector3f position, degrees, scale;
    };
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, {-90, 0, 0}, {1.2f, 1.0f, 0.6f}},
        {"moved and turned", {0, 3, 6}, {-90, 0, 0}, {1.2f, 1.0f, 0.6f}},
        {"moved, turned about two axes", {-2, 1, 4}, {30, 45, 0}, {1.0f, 2.0f, 1.0f}},
        {"moved, uniformly scaled", {5, -1, 2}, {0, 90, 10}, {2.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& transform = NewTransform("Wall");
        ScopedGameObject owner(transform.GetGameObject());
        transform.SetLocalPosition(c.position);
        transform.SetLocalEulerAngles(c.degrees);
        transform.SetLocalScale(c.scale);
        Matrix4x4f scale;
        // Every case is scaled, so a scale matrix must be produced; if not, the checks below have
        // nothing to test.
        ASSERT_TRUE(transform.ComputeWorldScaleMatrixIfScaled(scale));
        // Entries 12, 13 and 14 hold the translation in this matrix layout; all must be exactly
        // zero.
        EXPECT_EQ(scale[12], 0.0f);
        EXPECT_EQ(scale[13], 0.0f);
        EXPECT_EQ(scale[14], 0.0f);
        Matrix4x4f localToWorld;
        transform.ComputeLocalToWorld(localToWorld);
        const Matrix4x4f rotationAndTranslation = transform.ComputeWorldRTMatrix();
        // Scale first and rotation-translation second must rebuild localToWorld for each sample
        // point, the origin checking translation alone.
        for (const Vector3f& point : {Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(-5, 0, 5)})
            ExpectNear(rotationAndTranslation.MultiplyPoint3(scale.MultiplyPoint3(point)),
                       localToWorld.MultiplyPoint3(point));
    }
}

TEST_F(TransformTests, RotationAroundATinyAxisDoesNothing)
{
    Transform& transform = NewTransform("Spinner");
    ScopedGameObject owner(transform.GetGameObject());
    TransformListener& listener = Listen(transform);
    listener.masks.clear();
    // An axis of length 0.001 is treated as too short to rotate about: the pose stays and no mask
    // is sent.
    transform.RotateTransformAroundLocalAxis(Vector3f(0.001f, 0.0f, 0.0f), 1.0f);
    EXPECT_TRUE(listener.masks.empty());
    // The axis has length 2, yet the turn is a quarter turn about +Y: +X ends at -Z and one mask
    // is recorded.
    transform.RotateTransformAroundWorldAxis(Vector3f(0.0f, 2.0f, 0.0f), kPI / 2.0f);
    EXPECT_THAT(listener.masks, ElementsAre(2));
    ExpectNear(transform.ComputeWorldDirection(Vector3f(1.0f, 0.0f, 0.0f)), Vector3f(0.0f, 0.0f, -1.0f));
    // The Euler angles read back match the quarter turn within a hundredth of a degree.
    ExpectNear(transform.GetLocalEulerAngles(), Vector3f(0.0f, 90.0f, 0.0f), 0.01f);
}

TEST_F(TransformTests, LocalEulerAnglesTurnIntoRadiansWithTheSinglePrecisionFactor)
{
    // Degrees times 0.0174532942, ((1 / 360) * 2) * pi in single precision,
    // bit for bit.
    const Vector3f angles[] = {
        {1.0f, 0.0f, 0.0f},      {0.0f, 7.0f, 0.0f},    {0.0f, 0.0f, 13.0f},     {30.0f, 45.0f, 60.0f},
        {89.0f, -91.0f, 179.0f}, {359.0f, 1.0f, 2.0f},  {-123.0f, 271.0f, 33.0f}, {0.5f, 12.25f, 300.0f},
    };
    Transform& transform = NewTransform("Euler");
    ScopedGameObject owner(transform.GetGameObject());
    for (const Vector3f& degrees : angles) {
        SCOPED_TRACE(testing::Message() << degrees.x << " " << degrees.y << " " << degrees.z);
        transform.SetLocalEulerAngles(degrees);
        // The expected value uses the same factor and normalization, so the check can demand
        // identical bits, not nearly equal values.
        const Quaternionf expected = NormalizeQuaternionSafe(EulerToQuaternion(degrees * 0.0174532942f));
        const Quaternionf actual = transform.GetLocalRotation();
        // memcmp compares the four floats raw, so any differing bit, even the sign of a zero,
        // fails.
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(Quaternionf)), 0)
            << actual.x << " " << actual.y << " " << actual.z << " " << actual.w << " expected " << expected.x << " "
            << expected.y << " " << expected.z << " " << expected.w;
    }
}

TEST_F(TransformTests, PathsFollowNamesAndFathers)
{
    Transform& root = NewTransform("Root");
    ScopedGameObject owner(root.GetGameObject());
    Transform& firstA = NewTransform("A", &root);
    Transform& secondA = NewTransform("A", &root);
    Transform& b = NewTransform("B", &secondA);
    (void)firstA;

    // Of two siblings named "A", the first in child order is returned.
    EXPECT_EQ(FindTransformByPath(root, "A"), &firstA);
    EXPECT_EQ(FindTransformByPath(root, "A/B"), nullptr);   // only the first "A" is searched
    EXPECT_EQ(FindTransformByPath(secondA, "B"), &b);
    // ".." steps up to the father, and can be chained before a name.
    EXPECT_EQ(FindTransformByPath(b, ".."), &secondA);
    EXPECT_EQ(FindTransformByPath(b, "../../A"), &firstA);
    // At a root ".." leads nowhere, so these lookups give null instead of staying at the root.
    EXPECT_EQ(FindTransformByPath(root, ".."), nullptr);
    EXPECT_EQ(FindTransformByPath(root, "../A"), nullptr);
    EXPECT_EQ(FindTransformByPath(root, "Missing"), nullptr);
    // A leading slash starts from the scene roots whatever transform the search starts at.
    EXPECT_EQ(FindTransformByPath(b, "/Root/A"), &firstA);
}

TEST_F(TransformTests, RootPathsPreferTaggedThenEarlierGameObjects)
{
    Transform& untagged = NewTransform("Twin");
    Transform& tagged = NewTransform("Twin");
    ScopedGameObject ownerA(untagged.GetGameObject());
    ScopedGameObject ownerB(tagged.GetGameObject());
    // With a tag set, the second "Twin" wins over the earlier untagged one, with or without a
    // leading slash.
    tagged.GetGameObject().SetTag(6);
    EXPECT_EQ(FindRootTransformByPath("/Twin"), &tagged);
    EXPECT_EQ(FindRootTransformByPath("Twin"), &tagged);
    // A bare slash names no root.
    EXPECT_EQ(FindRootTransformByPath("/"), nullptr);

    Transform& prefix = NewTransform("Ab");
    ScopedGameObject ownerC(prefix.GetGameObject());
    Transform& c = NewTransform("c", &prefix);
    EXPECT_EQ(FindRootTransformByPath("/Abc"), &c);   // the name is a prefix of the first component
    EXPECT_EQ(FindRootTransformByPath("/Ab/c"), &c);
    EXPECT_EQ(FindRootTransformByPath("/c"), nullptr);   // not a root
    // Without a leading slash, a non-root transform can still be found by its own name.
    EXPECT_EQ(FindRootTransformByPath("c"), &c);
    // Once its game object is inactive, c is no longer found by path.
    c.GetGameObject().Deactivate(kSetInactive);
    EXPECT_EQ(FindRootTransformByPath("/Ab/c"), nullptr);
}

TEST_F(TransformTests, PathSearchesNestedTooDeeplyFindNothing)
{
    // Every "//Hub" after the first name goes back to the scene roots, one
    // nested search each: a short chain ends at the root itself, one nested
    // past the depth limit finds nothing.
    Transform& hub = NewTransform("Hub");
    ScopedGameObject owner(hub.GetGameObject());
    // Builds "Hub" followed by count copies of "//Hub".
    const auto chain = [](int count) {
        std::string path = "Hub";
        for (int i = 0; i < count; ++i)
            path += "//Hub";
        return path;
    };
    // Ten nested searches each end back at the root, so the hub itself is found.
    EXPECT_EQ(FindRootTransformByPath(chain(10).c_str()), &hub);
    // 2100 nested searches go past the depth limit and the whole lookup gives null.
    EXPECT_EQ(FindRootTransformByPath(chain(2100).c_str()), nullptr);
    // The depth counter is back at zero afterwards.
    EXPECT_EQ(FindRootTransformByPath(chain(10).c_str()), &hub);
}

TEST_F(TransformTests, ConsistencyCheckRepairsPoseAndLinks)
{
    Transform& father = NewTransform("Father");
    ScopedGameObject owner(father.GetGameObject());
    Transform& child = NewTransform("Child", &father);
    // A NaN and an infinite component next to a finite one.
    child.SetLocalPosition(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1.0f,
                                    std::numeric_limits<float>::infinity()));
    // A quaternion of length 2.
    child.SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f));
    child.CheckConsistency();
    // Each non-finite component is reset to 0, while the finite y keeps its value.
    ExpectNear(child.GetLocalPosition(), Vector3f(0.0f, 1.0f, 0.0f));
    // The length-2 quaternion ends up exactly the identity.
    EXPECT_EQ(child.GetLocalRotation(), Quaternionf::identity);

    // Loaded child lists: a child that cannot be loaded and one that names
    // another father are dropped; a father that misses this child gets it.
    Transform& stranger = NewTransform("Stranger");
    ScopedGameObject strangerOwner(stranger.GetGameObject());
    Transform& moved = NewTransform("Moved", &father);
    Transform& gone = NewTransform("Gone", &father);
    // A snapshot of father's fields while it lists child, moved and gone.
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(father);
    moved.ReparentTransform(&stranger, false);
    DestroyGameObjectHierarchy(gone.GetGameObject());
    // moved now names stranger as its father and gone is destroyed, yet reading the snapshot
    // restores a list of three.
    Testing::ReadObjectFields(father, fields);
    ASSERT_EQ(father.GetChildrenCount(), 3);

    Testing::ConsoleCapture capture;
    // Both stale entries are dropped, each with its own console report, leaving child alone.
    father.CheckConsistency();
    EXPECT_EQ(father.GetChildrenCount(), 1);
    EXPECT_EQ(father.GetChild(0), &child);
    EXPECT_TRUE(capture.Contains("CheckConsistency: Transform child can't be loaded"));
    EXPECT_TRUE(capture.Contains("CheckConsistency: Transform child has another parent"));

    stranger.RemoveFromFatherChildren();   // a root: nothing
    // moved is removed from stranger's list while still naming stranger as its father; its own
    // check then adds it back.
    moved.RemoveFromFatherChildren();
    EXPECT_EQ(stranger.GetChildrenCount(), 0);
    moved.CheckConsistency();
    EXPECT_EQ(stranger.GetChild(0), &moved);
}

TEST_F(TransformTests, ReadAgainUnderAnotherFatherLeavesTheOldFathersList)
{
    Transform& first = NewTransform("First");
    Transform& second = NewTransform("Second");
    ScopedGameObject ownerA(first.GetGameObject());
    ScopedGameObject ownerB(second.GetGameObject());
    Transform& child = NewTransform("Child", &second);
    // A snapshot of child while it names second as its father.
    const std::vector<uint8_t> underSecond = Testing::WriteObjectFields(child);
    ASSERT_TRUE(child.ReparentTransform(&first, false));

    // Reading the fields alone already takes child out of first's list.
    Testing::ReadObjectFields(child, underSecond);
    EXPECT_EQ(first.GetChildrenCount(), 0);
    // Only activation after load links child back into second's list.
    child.ActivateAfterLoad(kActivateLoadedOnMainThread);
    EXPECT_EQ(child.GetParent(), &second);
    ASSERT_EQ(second.GetChildrenCount(), 1);
    EXPECT_EQ(second.GetChild(0), &child);

    // Read again under the same father, it keeps its place among the siblings.
    Transform& sibling = NewTransform("Sibling", &second);
    // Reading again under the same father keeps child at index 0, ahead of the sibling.
    Testing::ReadObjectFields(child, underSecond);
    child.ActivateAfterLoad(kActivateLoadedOnMainThread);
    ASSERT_EQ(second.GetChildrenCount(), 2);
    EXPECT_EQ(second.GetChild(0), &child);
    EXPECT_EQ(second.GetChild(1), &sibling);
}

TEST_F(TransformTests, ConsistencyCheckBelowAFatherLoopEndsAndTheLoopIsCutByItsMember)
{
    // a's stored father is b while b is a's child: a loop a -> b -> a above c.
    Transform& b = NewTransform("B");
    Transform& a = NewTransform("A", &b);
    // A snapshot of a while its father is b.
    const std::vector<uint8_t> underB = Testing::WriteObjectFields(a);
    ASSERT_TRUE(a.ReparentTransform(nullptr, false));
    // The links are reversed so that b is a's child, and c is added below a.
    ASSERT_TRUE(b.ReparentTransform(&a, false));
    Transform& c = NewTransform("C", &a);
    // a's read fields name b as its father while b is still a's child, which closes a loop.
    Testing::ReadObjectFields(a, underB);

    Testing::ConsoleCapture capture;
    c.CheckConsistency();   // the walk up from c meets the loop and ends
    EXPECT_EQ(c.GetParent(), &a);
    // No report may come from c's check; the loop belongs to a and is left for a's own check.
    EXPECT_TRUE(capture.Reports().empty()) << capture.Text();

    // a finds itself in its own father chain, reports once and is detached.
    a.CheckConsistency();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_THAT(capture.Reports()[0].message,
                testing::HasSubstr("CheckConsistency: the father chain of Transform \"A\" (instance ID "));
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(b.GetChildrenCount(), 0);   // the cut link leaves b's list too
    b.CheckConsistency();                 // b, a's child, was missing from a's read list
    ASSERT_EQ(a.GetChildrenCount(), 2);
    // b is added after c in a's list.
    EXPECT_THAT(std::vector<Transform*>({a.GetChild(0), a.GetChild(1)}), ElementsAre(&c, &b));
    EXPECT_EQ(c.GetTransformDepth(), 1);
    // b's check adds no further report.
    EXPECT_EQ(capture.Reports().size(), 1u);
    // a is now the root over b and c, so one holder on it cleans up all three.
    ScopedGameObject owner(a.GetGameObject());
}

TEST_F(TransformTests, ReadPoseIsRepairedOnItsActivation)
{
    Transform& transform = NewTransform("Read");
    ScopedGameObject owner(transform.GetGameObject());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    transform.SetLocalPosition(Vector3f(nan, 2.0f, std::numeric_limits<float>::infinity()));
    // The non-finite pose survives the write and read unchanged.
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(transform);
    Testing::ReadObjectFields(transform, fields);

    // Activation after load repairs the pose; the world position must agree with the repaired
    // local value.
    transform.ActivateAfterLoad(0);
    ExpectNear(transform.GetLocalPosition(), Vector3f(0.0f, 2.0f, 0.0f));
    ExpectNear(transform.ComputeWorldPosition(), Vector3f(0.0f, 2.0f, 0.0f));
}

TEST_F(TransformTests, FieldsRoundTripAsUnresolvedReferences)
{
    Transform& father = NewTransform("Father");
    ScopedGameObject owner(father.GetGameObject());
    Transform& child = NewTransform("Child", &father);
    child.SetLocalRotationPositionScale(EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f)), Vector3f(1.0f, 2.0f, 3.0f),
                                        Vector3f(2.0f, 2.0f, 2.0f));
    const std::vector<uint8_t> fields = Testing::WriteObjectFields(child);

    // A separate Transform receives the child's fields.
    Testing::ScopedObject<Transform> copy = Testing::ScopedObject<Transform>::Create();
    Testing::ReadObjectFields(*copy.Get(), fields);
    ExpectNear(copy->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->GetScaleKind(), kUniformScaleTransform);
    // The copy gets the child's pose, its scale kind and the same father object.
    EXPECT_EQ(copy->GetParent(), &father);

    TypeTreeNode root;
    // The serialized fields appear in this order; m_Children is an array of PPtr<Transform>.
    GenerateTypeTree(child, root);
    std::vector<std::string> names;
    for (const TypeTreeNode& node : root.children)
        names.push_back(node.fieldName);
    EXPECT_THAT(names,
                ElementsAre("m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children",
                            "m_Father"));
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_LocalRotation")->typeName, "Quaternionf");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Children.Array.data")->typeName, "PPtr<Transform>");
    // Every bit of the mask must be set on m_Father; other bits are not checked.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Father")->metaFlags & 0x10081u, 0x10081u);
}

// A second move finds the caches below invalid already; whoever listens
// there still hears it. The listener sits on the child or the grandchild, and
// joins before the first move or between the two.
TEST_F(TransformTests, ListenersBelowHearASecondMoveOverInvalidCaches)
{
    struct Case {
        const char* name;
        bool onGrandChild;
        bool joinsBetweenMoves;
    };
    const Case cases[] = {
        {"child, from the start", false, false},
        {"grandchild, from the start", true, false},
        {"child, between the moves", false, true},
        {"grandchild, between the moves", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& root = NewTransform("Root");
        ScopedGameObject owner(root.GetGameObject());
        Transform& child = NewTransform("Child", &root);
        Transform& grandChild = NewTransform("GrandChild", &child);
        Transform& listened = c.onGrandChild ? grandChild : child;
        // When the listener joins between the moves it is null here and is added after the first
        // move.
        TransformListener* listener = c.joinsBetweenMoves ? nullptr : &Listen(listened);
        if (listener != nullptr)
            listener->masks.clear();

        root.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        // After the first move the grandchild's cache is already invalid before the second change
        // arrives.
        EXPECT_FALSE(grandChild.HasValidCache());
        if (listener != nullptr) {
            EXPECT_THAT(listener->masks, ElementsAre(kPositionChanged));
        } else {
            // Added after the first move, so this listener starts on a subtree whose caches are
            // all invalid.
            listener = &Listen(listened);
        }
        listener->masks.clear();
        root.SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
        root.SetLocalRotation(Quaternionf::identity);
        EXPECT_FALSE(grandChild.HasValidCache());
        // Both later changes reach the listener: the position move, then the rotation setter with
        // position and rotation flags together.
        EXPECT_THAT(listener->masks, ElementsAre(kPositionChanged, kPositionChanged | kRotationChanged));
        ExpectNear(grandChild.ComputeWorldPosition(), Vector3f(2.0f, 0.0f, 0.0f));
    }
}

// Change walks skip subtrees they found silent before (every cache invalid,
// nobody listening). Against a plain model, over a long random mix of moves,
// cache fills (deep chains included), new listeners and re-parenting: after
// every move each transform at or below the moved one has an invalid cache,
// each listener there hears exactly one mask, and no listener elsewhere hears
// anything.
TEST_F(TransformTests, ChangeWalksReachEveryCacheAndListenerBelowTheChange)
{
    // 60 transforms: a chain of 40 starting at the root, then 20 branches.
    constexpr int kCount = 60;
    std::vector<Transform*> nodes;
    nodes.push_back(&NewTransform("Root"));
    ScopedGameObject owner(nodes[0]->GetGameObject());
    // A chain of 40 (deeper than the 31 entries a cache fill keeps on its
    // stack), then branches hanging off random earlier nodes.
    for (int i = 1; i < kCount; ++i)
        nodes.push_back(&NewTransform("Node", nodes[static_cast<size_t>(i < 40 ? i - 1 : (i * 7) % i)]));
    std::map<Transform*, TransformListener*> listeners;
    std::map<TransformListener*, size_t> heard;
    // A fixed seed keeps the 3000-step mix the same on every run, so a failure can be replayed.
    std::mt19937 random(77);
    auto pick = [&]() { return nodes[random() % nodes.size()]; };

    // Per step: 40% moves, 40% cache fills, 10% new listeners, 10% reparenting attempts.
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const uint32_t choice = random() % 10;
        if (choice < 4) {
            Transform& moved = *pick();
            // Records each listener's mask count before the move, so only the masks this move
            // sends are counted.
            for (auto& [listener, count] : heard)
                count = listener->masks.size();
            moved.SetLocalPosition(Vector3f(static_cast<float>(step), 0.0f, 0.0f));
            for (Transform* node : nodes) {
                // "Below" includes the moved transform itself.
                const bool below = node->IsChildOrSameTransform(moved);
                if (below) {
                    ASSERT_FALSE(node->HasValidCache());
                }
                const auto found = listeners.find(node);
                if (found == listeners.end())
                    continue;
                TransformListener& listener = *found->second;
                // A listener at or below the move hears exactly one more mask, and any other
                // listener hears none.
                ASSERT_EQ(listener.masks.size(), heard[&listener] + (below ? 1 : 0));
                if (below) {
                    ASSERT_EQ(listener.masks.back(), kPositionChanged);
                }
            }
        } else if (choice < 8) {
            Matrix4x4f matrix;
            pick()->ComputeLocalToWorld(matrix);
        } else if (choice < 9) {
            Transform& node = *pick();
            // At most one listener per transform and at most six in all.
            if (listeners.count(&node) == 0 && listeners.size() < 6) {
                TransformListener& listener = Listen(node);
                listeners[&node] = &listener;
                heard[&listener] = 0;
            }
        } else {
            Transform& node = *pick();
            Transform& father = *pick();
            // The root is never moved, so it stays the single root whose holder destroys all 60
            // transforms.
            if (&node != nodes[0])
                node.ReparentTransform(&father, false);   // refused when father lies below node
        }
    }
}

} // namespace
} // namespace Velto
