// The managed engine API's value types and math classes, tested from C# (the
// classes of managed/EngineApi) with a few hooks that let native code fill
// values as the engine does during play.
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/XorshiftRandom.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"

namespace Velto {
namespace {

using namespace Velto::Testing;

// ---- Hooks (EngineTestHooks.cs) ----

AABB EngineTestHooks_MakeBounds(const Vector3f& center, const Vector3f& extents)
{
    // Built natively and returned by value, so the managed test receives the bounds exactly as the
    // native AABB record lays them out.
    return AABB(center, extents);
}

ManagedRay EngineTestHooks_MakeRay(const Vector3f& origin, const Vector3f& direction)
{
    return ManagedRay{origin, direction};
}

ManagedBoneWeight EngineTestHooks_MakeBoneWeight(const Vector4f& weights, int32_t bone0, int32_t bone1, int32_t bone2,
                                                 int32_t bone3)
{
    // The four weights are copied in x, y, z, w order into the record's weight array, and the bone
    // indices go into its index array in the same order.
    return ManagedBoneWeight{{weights.x, weights.y, weights.z, weights.w}, {bone0, bone1, bone2, bone3}};
}

void EngineTestHooks_FillHitsWithNewColliders(MonoArray* hits)
{
    // Overwrites every element of a managed RaycastHit array with values a C# test can predict
    // from the element's index, each holding a newly created collider.
    const CommonScriptingClasses& common = MonoTestEnvironment::Get().Manager().GetCommonClasses();
    for (int32_t i = 0; i < GetManagedArrayLength(hits); ++i) {
        MonoObject* collider = CreateManagedInstance(common.collider);
        // Each collider gets instance ID 1000 + i, so the test can tell which element holds which
        // collider. For example, element 2 holds collider 1002.
        reinterpret_cast<ManagedEngineObject*>(collider)->instanceID = 1000 + i;
        const float f = static_cast<float>(i);
        // Element i gets point (i, 2i, 3i), an upward normal, triangle index i and distance i. For
        // example, element 2 gets point (2, 4, 6) and distance 2.
        const ManagedRaycastHit hit{Vector3f(f, 2.0f * f, 3.0f * f), Vector3f(0.0f, 1.0f, 0.0f),
                                    static_cast<uint32_t>(i), f, Vector2f(0.0f, 0.0f), collider};
        // Read the element address after the allocation above.
        auto* elements = static_cast<uint8_t*>(GetManagedArrayStart(hits, sizeof(ManagedRaycastHit)));
        // Element i starts at i times the native record's size, so that size has to equal the
        // managed value size. The managed class is passed along so the copy is made as a value of
        // that class, which includes its collider reference.
        CopyManagedValue(elements + static_cast<size_t>(i) * sizeof(ManagedRaycastHit), &hit, common.raycastHit);
    }
}

int32_t EngineTestHooks_InstanceIDOf(MonoObject* handle)
{
    return InstanceIDOfManagedObject(handle);
}

void EngineTestHooks_SeedScriptRandom(uint32_t seed)
{
    // Seeds the same generator that the managed Random reads from, so a C# test can start a
    // sequence from a known point.
    GetScriptRandomGenerator().Seed(seed);
}

int32_t EngineTestHooks_QueuedFinalizerReleases()
{
    // These last two hooks let C# count the releases its finalizers have queued, then drain the
    // queue on demand.
    return GetQueuedFinalizerReleaseCount();
}

void EngineTestHooks_ProcessFinalizerReleases()
{
    ProcessFinalizerReleases();
}

void RegisterEngineTestHooksOnce()
{
    // The flag makes registration happen once per process. Both fixtures' SetUpTestSuite calls
    // reach this function, and only the first call registers anything.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each name pairs an extern method of the managed EngineTestHooks class with its native
    // function.
    static const InternalCall kCalls[] = {
        {"EngineTestHooks::MakeBounds", &EngineTestHooks_MakeBounds},
        {"EngineTestHooks::MakeRay", &EngineTestHooks_MakeRay},
        {"EngineTestHooks::MakeBoneWeight", &EngineTestHooks_MakeBoneWeight},
        {"EngineTestHooks::FillHitsWithNewColliders", &EngineTestHooks_FillHitsWithNewColliders},
        {"EngineTestHooks::InstanceIDOf", &EngineTestHooks_InstanceIDOf},
        {"EngineTestHooks::SeedScriptRandom", &EngineTestHooks_SeedScriptRandom},
        {"EngineTestHooks::QueuedFinalizerReleases", &EngineTestHooks_QueuedFinalizerReleases},
        {"EngineTestHooks::ProcessFinalizerReleases", &EngineTestHooks_ProcessFinalizerReleases},
    };
    RegisterInternalCalls(kCalls);
}

class EngineApiTests : public ::testing::Test {
protected:
    // Derived fixtures inherit this static, so it also runs before the frame-time suite.
    static void SetUpTestSuite() { RegisterEngineTestHooksOnce(); }
};

// Each line defines one test that runs the C# class of that name through ManagedTestRunner, with
// the hooks already registered.
VELTO_MANAGED_TEST_F(EngineApiTests, FloatArithmeticTests)
VELTO_MANAGED_TEST_F(EngineApiTests, MathfTests)
VELTO_MANAGED_TEST_F(EngineApiTests, VectorTests)
VELTO_MANAGED_TEST_F(EngineApiTests, QuaternionTests)
VELTO_MANAGED_TEST_F(EngineApiTests, Matrix4x4Tests)
VELTO_MANAGED_TEST_F(EngineApiTests, ColorTests)
VELTO_MANAGED_TEST_F(EngineApiTests, RectTests)
VELTO_MANAGED_TEST_F(EngineApiTests, BoundsAndRayTests)
VELTO_MANAGED_TEST_F(EngineApiTests, RandomTests)
VELTO_MANAGED_TEST_F(EngineApiTests, AnimationCurveTests)

// A time manager whose frame delta is 0.05 s.
class EngineApiFrameTimeTests : public EngineApiTests {
protected:
    void SetUp() override
    {
        // The manager goes into its slot before the times are set. The first SetTime fixes the
        // start at 0, and the second advances to 0.05, which produces the fixture's 0.05 s delta.
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        m_Time->SetTime(0.0);
        m_Time->SetTime(0.05);
    }
    // Clears the slot before m_Time destroys the manager, so later tests never reach a destroyed
    // manager through that slot.
    void TearDown() override { SetManagerByIndex(kTimeManagerSlot, nullptr); }

    ManualClock m_Clock;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
};

// The managed class reads frame time while the fixture's time manager is installed.
VELTO_MANAGED_TEST_F(EngineApiFrameTimeTests, FrameTimeSmoothingTests)

// ---- Native sides seen directly ----

MonoClass* EngineClass(const char* name)
{
    return MonoTestEnvironment::Get().Manager().LookupEngineClass(name, false);
}

TEST_F(EngineApiTests, ALookRotationAlongNothingIsLoggedAndGivesTheIdentity)
{
    MonoMethod* lookRotation = MethodOf(EngineClass("Quaternion"), "LookRotation", 1);
    ASSERT_NE(lookRotation, nullptr);
    Vector3f zero(0.0f, 0.0f, 0.0f);
    // A value-type argument is passed by the address of its native copy.
    void* arguments[] = {&zero};
    ConsoleCapture capture;
    MonoObject* result = InvokeManagedMethodLogged(lookRotation, nullptr, arguments, 0);
    ASSERT_NE(result, nullptr);
    // The boxed result is read as a native Quaternionf, which only works if the managed Quaternion
    // has the same layout.
    const Quaternionf rotation = *static_cast<const Quaternionf*>(mono_object_unbox(result));
    EXPECT_EQ(rotation, Quaternionf::identity);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Look rotation viewing vector is zero");
    // The zero viewing vector is reported as a plain log message, not an error, and the call still
    // returns the identity.
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeLog);
}

TEST_F(EngineApiTests, TheScriptGeneratorIsTheEnginesXorshift)
{
    // The script generator and a separately built XorshiftRandom both start from seed 5.
    // Random.value must then return exactly the reference's float for eight draws in a row.
    GetScriptRandomGenerator().Seed(5);
    XorshiftRandom reference(5);
    MonoMethod* value = MethodOf(EngineClass("Random"), "get_value", 0);
    ASSERT_NE(value, nullptr);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        MonoObject* result = InvokeManagedMethodLogged(value, nullptr, nullptr, 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<const float*>(mono_object_unbox(result)), reference.GetFloat());
    }
}

} // namespace
} // namespace Velto
