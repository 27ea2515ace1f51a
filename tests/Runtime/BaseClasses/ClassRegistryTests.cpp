/*
 * Checks the class registry against a fixed table of engine classes: each ID must give a record
 * with the expected name, base, abstractness and a positive size, and name and ID lookups must
 * agree in both directions. Further tests cover unregistered IDs, the derivation query, listing
 * derived classes in ID order, object creation per class and per creation mode, allocator round
 * trips, and registering one ID twice. SetUp initialises the object model before every test, and
 * every lookup here depends on that.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Velto {
namespace {

class ClassRegistryTests : public testing::Test {
protected:
    // Runs before each test, so every registry query below sees an initialised object model.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// Every class the player registers: name, ID, base ID, abstract.
struct ClassCase {
    const char* name;
    ClassID classID;
    // -1 marks the root class, and the test then expects a null base pointer; only Object uses it
    // in the table.
    ClassID baseID;
    // Abstract rows must make CreateObjectOfClass return null in the creation test.
    bool isAbstract;
};
// The row order is irrelevant because each row is checked on its own. Example: {"Transform", 4, 2,
// false} is concrete with base Component (2), and IsDerivedFromClassID(4, 0) must hold through the
// chain 4 -> 2 -> 18 -> 0.
constexpr ClassCase kRegisteredClasses[] = {
    {"Object", 0, -1, true},         {"GameObject", 1, 18, false},       {"Component", 2, 18, false},
    {"LevelGameManager", 3, 9, true}, {"Transform", 4, 2, false},        {"TimeManager", 5, 6, false},
    {"GlobalGameManager", 6, 9, true}, {"Behaviour", 8, 2, true},        {"GameManager", 9, 0, true},
    {"AudioManager", 11, 6, false},  {"ParticleAnimator", 12, 2, false}, {"InputManager", 13, 6, false},
    {"EllipsoidParticleEmitter", 15, 88, false}, {"Pipeline", 17, 2, false}, {"EditorExtension", 18, 0, false},
    {"Camera", 20, 8, false},        {"Material", 21, 130, false},       {"MeshRenderer", 23, 25, false},
    {"Renderer", 25, 2, true},       {"ParticleRenderer", 26, 25, false}, {"Texture", 27, 130, true},
    {"Texture2D", 28, 27, false},    {"Scene", 29, 3, false},            {"RenderManager", 30, 6, false},
    {"MeshFilter", 33, 2, false},    {"Mesh", 43, 130, false},           {"QualitySettings", 47, 6, false},
    {"Shader", 48, 49, false},       {"TextAsset", 49, 130, false},      {"NotificationManager", 52, 6, false},
    {"Rigidbody", 54, 2, false},     {"PhysicsManager", 55, 6, false},   {"Collider", 56, 2, true},
    {"Joint", 57, 2, true},          {"HingeJoint", 59, 57, false},      {"MeshCollider", 64, 56, false},
    {"BoxCollider", 65, 56, false},  {"AnimationManager", 71, 6, false}, {"AnimationClip", 74, 130, false},
    {"ConstantForce", 75, 8, false}, {"TagManager", 78, 6, false},       {"AudioListener", 81, 180, false},
    {"AudioSource", 82, 180, false}, {"AudioClip", 83, 130, false},      {"RenderTexture", 84, 27, false},
    {"ParticleEmitter", 88, 2, true}, {"Cubemap", 89, 28, false},        {"GUILayer", 92, 8, false},
    {"ScriptMapper", 94, 6, false},  {"TrailRenderer", 96, 25, false},   {"DelayedCallManager", 98, 6, false},
    {"RenderSettings", 104, 3, false}, {"Light", 108, 8, false},         {"Animation", 111, 8, false},
    {"MonoBehaviour", 114, 8, false}, {"MonoScript", 115, 49, false},    {"MonoManager", 116, 6, false},
    {"FlareLayer", 124, 8, false},   {"HaloManager", 127, 3, false},     {"Font", 128, 130, false},
    {"PlayerSettings", 129, 6, false}, {"NamedObject", 130, 18, true},   {"GUITexture", 131, 133, false},
    {"GUIText", 132, 133, false},    {"GUIElement", 133, 8, true},       {"SphereCollider", 135, 56, false},
    {"CapsuleCollider", 136, 56, false}, {"SkinnedMeshRenderer", 137, 25, false}, {"BuildSettings", 141, 6, false},
    {"AssetBundle", 142, 130, false}, {"CharacterController", 143, 56, false}, {"ResourceManager", 147, 6, false},
    {"NetworkView", 148, 8, false},  {"NetworkManager", 149, 6, false},  {"PreloadData", 150, 130, false},
    {"MasterServerInterface", 155, 6, false}, {"LightmapSettings", 157, 3, false},
    {"AudioBehaviour", 180, 8, true}, {"OcclusionArea", 192, 2, false},
};

TEST_F(ClassRegistryTests, RegistersEveryEngineClassWithItsBaseAndKind)
{
    for (const ClassCase& c : kRegisteredClasses) {
        // Tags any failure with the class name, so the failing row can be identified inside the
        // loop.
        SCOPED_TRACE(c.name);
        const ClassRecord* const record = GetClassRecord(c.classID);
        // ASSERT rather than EXPECT, because the lines after it dereference the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name, c.name);
        EXPECT_EQ(record->classID, c.classID);
        EXPECT_EQ(record->isAbstract, c.isAbstract);
        if (c.baseID < 0) {
            EXPECT_EQ(record->base, nullptr);
        } else {
            // Asserted first, because the next line dereferences the base record.
            ASSERT_NE(record->base, nullptr);
            EXPECT_EQ(record->base->classID, c.baseID);
        }
        EXPECT_GT(record->size, 0);
        // Name-to-ID and ID-to-name lookups must round-trip for every registered class.
        EXPECT_EQ(ClassNameToID(c.name), c.classID);
        EXPECT_EQ(ClassIDToName(c.classID), c.name);
    }
}

TEST_F(ClassRegistryTests, ClassesThatAreNotDeclaredStayUnregistered)
{
    // None of these IDs appear in the table, and the list includes a negative one.
    for (const ClassID classID : {7, 117, 121, 122, 123, 125, 199, 250, -5}) {
        SCOPED_TRACE(classID);
        EXPECT_EQ(GetClassRecord(classID), nullptr);
        EXPECT_TRUE(ClassIDToName(classID).empty());
        // For a registered class this self-check is true, so an unknown ID does not even derive
        // from itself.
        EXPECT_FALSE(IsDerivedFromClassID(classID, classID));
        EXPECT_FALSE(IsDerivedFromClassID(classID, ClassIDs::Object));
        EXPECT_EQ(CreateObjectOfClass(classID), nullptr);
    }
    // Unknown names map to -1.
    EXPECT_EQ(ClassNameToID("Halo"), -1);
    EXPECT_EQ(ClassNameToID("Texture3D"), -1);
    // The std::string overload must resolve the same way as the C-string lookups.
    EXPECT_EQ(ClassNameStringToID(std::string("Transform")), ClassIDs::Transform);
}

struct DerivationCase {
    ClassID derived;
    ClassID base;
    bool expected;
};
// Each row is (derived, base, expected). Example: {114, 18, true} holds via 114 -> 8 -> 2 -> 18.
// {29, 6, false} fails because Scene's chain 29 -> 3 -> 9 -> 0 reaches GameManager (9) without
// passing GlobalGameManager (6).
constexpr DerivationCase kDerivationCases[] = {
    {114, 8, true},  {114, 2, true},   {114, 0, true},  {114, 18, true}, {8, 114, false}, {2, 8, false},
    {4, 2, true},    {65, 56, true},   {56, 65, false}, {52, 6, true},   {52, 9, true},   {29, 3, true},
    {29, 6, false},  {81, 180, true},  {81, 8, true},   {28, 130, true}, {89, 27, true},  {48, 49, true},
    {115, 130, true}, {1, 2, false},   {130, 0, true},  {0, 130, false},
};

TEST_F(ClassRegistryTests, DerivationIsOneBitPerPair)
{
    for (const DerivationCase& c : kDerivationCases) {
        SCOPED_TRACE(testing::Message() << c.derived << " from " << c.base);
        EXPECT_EQ(IsDerivedFromClassID(c.derived, c.base), c.expected);
    }
    // Every registered class must derive from itself and from Object.
    for (const ClassCase& c : kRegisteredClasses) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsDerivedFromClassID(c.classID, c.classID));
        EXPECT_TRUE(IsDerivedFromClassID(c.classID, ClassIDs::Object));
    }
}

struct DerivedClassesCase {
    ClassID base;
    bool onlyConcrete;
    std::vector<ClassID> expected;
};

TEST_F(ClassRegistryTests, FindsExactlyTheDerivedClassesInIDOrder)
{
    // Expected lists are in ascending ID order and include the base itself when it is concrete, or
    // when onlyConcrete is false. So Collider (56, abstract) appears only in the second row, and
    // AudioBehaviour (180) in its own row.
    const DerivedClassesCase cases[] = {
        {ClassIDs::Collider, true, {64, 65, 135, 136, 143}},
        {ClassIDs::Collider, false, {56, 64, 65, 135, 136, 143}},
        {ClassIDs::Renderer, true, {23, 26, 96, 137}},
        {ClassIDs::AudioBehaviour, false, {81, 82, 180}},
        {ClassIDs::Texture, true, {28, 84, 89}},
        {ClassIDs::LevelGameManager, true, {29, 104, 127, 157}},
        {ClassIDs::GlobalGameManager, true,
         {5, 11, 13, 30, 47, 52, 55, 71, 78, 94, 98, 116, 129, 141, 147, 149, 155}},
        {ClassIDs::Behaviour, true, {20, 75, 81, 82, 92, 108, 111, 114, 124, 131, 132, 148}},
        {ClassIDs::Transform, true, {4}},
    };
    for (const DerivedClassesCase& c : cases) {
        SCOPED_TRACE(ClassIDToName(c.base));
        std::vector<ClassID> found;
        FindDerivedClasses(c.base, found, c.onlyConcrete);
        // Test classes of this binary (IDs from 181) may derive from engine classes.
        std::erase_if(found, [](ClassID id) { return id > 180 && id != ClassIDs::OcclusionArea; });
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(ClassRegistryTests, BaseClassIDs)
{
    EXPECT_EQ(GetBaseClassID(ClassIDs::Transform), ClassIDs::Component);
    EXPECT_EQ(GetBaseClassID(ClassIDs::MonoBehaviour), ClassIDs::Behaviour);
    // Object has no base, yet the call yields 0, as it does for the unregistered ID 122, so 0
    // cannot tell the root from an unknown ID.
    EXPECT_EQ(GetBaseClassID(ClassIDs::Object), 0);
    EXPECT_EQ(GetBaseClassID(122), 0);
}

TEST_F(ClassRegistryTests, CreatesEveryConcreteClassAndNoAbstractOne)
{
    for (const ClassCase& c : kRegisteredClasses) {
        SCOPED_TRACE(c.name);
        Object* const object = CreateObjectOfClass(c.classID);
        if (c.isAbstract) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.classID);
        EXPECT_EQ(object->GetClassName(), c.name);
        // With no instance ID given, a created object gets a negative one and is registered under
        // it.
        EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(FindObjectInRegistry(object->GetInstanceID()), object);
        // Each object is deleted before the next row is created.
        DeleteObjectInstance(object);
    }
}

TEST_F(ClassRegistryTests, CreationModesDecideRegistration)
{
    // Main-thread mode registers the object under the given ID at once.
    Object* const mainThread = CreateObjectOfClass(ClassIDs::EditorExtension, 5000, AllocatorLabel(),
                                                   kCreateObjectOnMainThread);
    EXPECT_EQ(FindObjectInRegistry(5000), mainThread);

    // Loading-thread mode assigns the ID but leaves registration to a later AddObjectToRegistry
    // call.
    Object* const loadingThread = CreateObjectOfClass(ClassIDs::EditorExtension, 5002, AllocatorLabel(),
                                                      kCreateObjectOnLoadingThread);
    ASSERT_NE(loadingThread, nullptr);
    EXPECT_EQ(loadingThread->GetInstanceID(), 5002);
    EXPECT_EQ(FindObjectInRegistry(5002), nullptr);
    EXPECT_TRUE(AddObjectToRegistry(loadingThread));   // integration on the main thread
    EXPECT_EQ(FindObjectInRegistry(5002), loadingThread);

    Object* locked;
    Object* lockedRuntime;
    {
        // kCreateObjectRegistryLocked is used only while this lock is held, and the lock is
        // released at the end of the block.
        ObjectRegistryAutoLock lock;
        locked = CreateObjectOfClass(ClassIDs::EditorExtension, 5004, AllocatorLabel(), kCreateObjectRegistryLocked);
        // ID 0 gets a runtime negative ID, and a null allocator label falls back to the default
        // allocator.
        lockedRuntime = CreateObjectOfClass(ClassIDs::EditorExtension, 0, AllocatorLabel(nullptr),
                                            kCreateObjectRegistryLocked);
    }
    EXPECT_EQ(FindObjectInRegistry(5004), locked);
    EXPECT_LT(lockedRuntime->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectInRegistry(lockedRuntime->GetInstanceID()), lockedRuntime);
    EXPECT_EQ(lockedRuntime->GetAllocatorLabel().GetAllocator(), &GetDefaultAllocator());

    // All four objects are deleted here, including the one added to the registry by hand.
    for (Object* object : {mainThread, loadingThread, locked, lockedRuntime})
        DeleteObjectInstance(object);
}

// Counts allocations so the test can see objects come from and go back to their label.
class CountingAllocator final : public BaseAllocator {
public:
    void* Allocate(size_t size) override
    {
        ++allocations;
        return GetDefaultAllocator().Allocate(size);
    }
    void Deallocate(void* pointer) override
    {
        ++deallocations;
        GetDefaultAllocator().Deallocate(pointer);
    }
    int allocations = 0;
    int deallocations = 0;
};

TEST_F(ClassRegistryTests, ObjectsAreFreedThroughTheirOwnAllocator)
{
    CountingAllocator allocator;
    Object* const object = CreateObjectOfClass(ClassIDs::Material, 0, AllocatorLabel(&allocator));
    ASSERT_NE(object, nullptr);
    // Creating one object must allocate through its label exactly once.
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(object->GetAllocatorLabel().GetAllocator(), &allocator);
    DeleteObjectInstance(object);
    // Deleting the object must return its memory through the same allocator it came from.
    EXPECT_EQ(allocator.deallocations, 1);
}

TEST_F(ClassRegistryTests, DuplicateDeclarationIsReportedAndTheLaterCallbacksWin)
{
    // Static so that the capture-less lambdas, which are passed as plain callbacks, can write to
    // it.
    static int calls = 0;
    // 198 is absent from the class table.
    constexpr ClassID kUnusedID = 198;
    Testing::ConsoleCapture capture;
    RegisterClassCallbacks(kUnusedID, nullptr, [] { calls = 1; }, nullptr);
    RegisterClassCallbacks(kUnusedID, nullptr, [] { calls = 2; }, nullptr);
    EXPECT_TRUE(capture.Contains("ClassID: 198 is already registered. ClassID's have to be unique"));
    // Only the second registration's callback runs, so the value ends at 2, not 1.
    CallClassPostInitCallbacks();
    EXPECT_EQ(calls, 2);
    // Leaves ID 198 with null callbacks again once the test ends.
    RegisterClassCallbacks(kUnusedID, nullptr, nullptr, nullptr);
}

TEST_F(ClassRegistryTests, RegisteringAClassTwiceKeepsTheFirstRecord)
{
    // A second registration of Transform with a different name and abstract flag must change
    // nothing. The first record stays, and the new name is never mapped.
    RegisterObjectClass(ClassIDs::Transform, ClassIDs::Object, "Impostor", 4, nullptr, true);
    const ClassRecord* const record = GetClassRecord(ClassIDs::Transform);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "Transform");
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(ClassNameToID("Impostor"), -1);
}

} // namespace
} // namespace Velto
