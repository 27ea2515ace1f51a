/*
 * Checks the reference types that stand for an object by instance ID. PPtr resolves its ID on Get
 * through the registry, loads positive IDs through the persistent services, and yields null for
 * missing objects or objects of the wrong class. TaggedObjectPointer keeps either the tagged ID
 * or, once resolved, the object pointer in one word. Other tests turn managed scripting objects
 * into native ones through a fake managed memory layout, and follow the handle between an object
 * and its managed twin with a fake script host. The fixture's fake persistent services count
 * loads.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"
#include "Support/FakePersistentObjectServices.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Velto {
namespace {

using Testing::ScopedObject;

class PPtrTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
    // A new fake for each test; its loadCount shows whether a dereference tried to load.
    Testing::FakePersistentObjectServices m_Persistent;
};

TEST_F(PPtrTests, NullReferenceDereferencesToNullWithoutLoading)
{
    PPtr<Material> reference;
    // A default reference holds ID 0, and resolving ID 0 never loads.
    EXPECT_EQ(reference.GetInstanceID(), 0);
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_FALSE(reference.IsValid());
    EXPECT_EQ(PPtrToObject(0), nullptr);
    EXPECT_EQ(m_Persistent.loadCount, 0);
}

TEST_F(PPtrTests, ReferenceFollowsItsObject)
{
    ScopedObject<Material> material = ScopedObject<Material>::Create();
    // Building a reference from a pointer takes that object's ID.
    PPtr<Material> reference = material.Get();
    EXPECT_EQ(reference.GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(reference.Get(), material.Get());
    EXPECT_EQ(&*reference, material.Get());
    EXPECT_EQ(reference->GetClassID(), ClassIDs::Material);

    // A destroyed runtime object is gone for good: negative IDs never load.
    material.Destroy();
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(m_Persistent.loadCount, 0);
}

TEST_F(PPtrTests, FileObjectsLoadOnDereference)
{
    // The fake maps 4242 to this object, so the first dereference loads it once.
    ScopedObject<Material> onDisk = ScopedObject<Material>::Create(0);
    m_Persistent.loadable[4242] = onDisk.Get();
    PPtr<Material> reference;
    reference.SetInstanceID(4242);
    EXPECT_EQ(reference.Get(), onDisk.Get());
    EXPECT_EQ(m_Persistent.loadCount, 1);
}

TEST_F(PPtrTests, ReferenceToAnObjectOfAnotherClassIsNull)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    PPtr<Material> asMaterial;
    asMaterial.SetInstanceID(texture->GetInstanceID());
    // A Texture2D is not a Material, so the typed reference gives null.
    EXPECT_EQ(asMaterial.Get(), nullptr);
    PPtr<Texture> asTexture;
    asTexture.SetInstanceID(texture->GetInstanceID());
    // Texture2D is a Texture, so the base-class reference finds it.
    EXPECT_EQ(asTexture.Get(), texture.Get());
    EXPECT_EQ(DynamicCastToObject(texture.Get()), texture.Get());
    // A null object casts to null.
    EXPECT_EQ(DynamicCastToObject(nullptr), nullptr);
}

TEST_F(PPtrTests, TypeNameNamesTheReferencedClass)
{
    EXPECT_STREQ(PPtr<Material>::GetTypeString(), "PPtr<Material>");
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
    // The tagged form reports the same type string as PPtr.
    EXPECT_STREQ(TaggedPPtr<GameObject>::GetTypeString(), "PPtr<GameObject>");
}

TEST_F(PPtrTests, TaggedWordResolvesOnFirstUse)
{
    ScopedObject<Material> material = ScopedObject<Material>::Create();
    TaggedObjectPointer word;
    EXPECT_TRUE(word.IsNull());
    // A default word is null and has ID 0.
    EXPECT_EQ(word.GetInstanceID(), 0);
    EXPECT_EQ(ResolveTaggedObjectPointer(word), nullptr);

    word.SetInstanceID(material->GetInstanceID());
    EXPECT_FALSE(word.IsResolved());
    // Unresolved, the word holds the ID sign-extended to pointer width with the low bit set as the
    // tag; ID -12, for example, becomes the bit pattern of -12 with bit 0 set, i.e. -11.
    EXPECT_EQ(word.GetWord(), static_cast<uintptr_t>(static_cast<intptr_t>(material->GetInstanceID())) | 1u);
    EXPECT_EQ(word.GetInstanceID(), material->GetInstanceID());

    // Resolving rewrites the word in place to the object pointer, whose low bit is clear, so it
    // counts as resolved.
    EXPECT_EQ(ResolveTaggedObjectPointer(word), material.Get());
    EXPECT_TRUE(word.IsResolved());
    EXPECT_EQ(word.GetWord(), reinterpret_cast<uintptr_t>(material.Get()));
    // Once resolved, the ID is read back from the object itself.
    EXPECT_EQ(word.GetInstanceID(), material->GetInstanceID());
}

TEST_F(PPtrTests, TaggedWordThatCannotResolveStaysNull)
{
    TaggedObjectPointer word;
    word.SetInstanceID(5550);
    // The failed resolve makes one load attempt and then turns the word null.
    EXPECT_EQ(word.Resolve(), nullptr);
    EXPECT_TRUE(word.IsNull());
    EXPECT_EQ(m_Persistent.loadCount, 1);

    // Even when the object becomes loadable later.
    ScopedObject<Material> late = ScopedObject<Material>::Create(0);
    m_Persistent.loadable[5550] = late.Get();
    // The word is now null, so it never retries; loadCount stays 1.
    EXPECT_EQ(word.Resolve(), nullptr);
    EXPECT_EQ(m_Persistent.loadCount, 1);
}

TEST_F(PPtrTests, TypedTaggedReferenceChecksTheClass)
{
    ScopedObject<Texture2D> texture = ScopedObject<Texture2D>::Create();
    TaggedPPtr<Material> asMaterial;
    asMaterial.SetInstanceID(texture->GetInstanceID());
    // The tagged form applies the same class check as PPtr.
    EXPECT_EQ(asMaterial.Get(), nullptr);
    TaggedPPtr<Texture> asTexture;
    asTexture.SetInstanceID(texture->GetInstanceID());
    EXPECT_EQ(asTexture.Get(), texture.Get());
}

// A managed VeltoEngine.Object as the runtime lays it out: a two-pointer
// header, the instance ID, then the cached native pointer.
struct FakeManagedObject {
    void* header[2] = {};
    InstanceID instanceID = 0;
    Object* cachedPointer = nullptr;
};
// The asserts pin the offsets the conversion reads: the ID after two pointers, the cached pointer
// after three.
static_assert(offsetof(FakeManagedObject, instanceID) == 2 * sizeof(void*));
static_assert(offsetof(FakeManagedObject, cachedPointer) == 3 * sizeof(void*));

MonoObject* AsManaged(FakeManagedObject& managed)
{
    // Reinterprets the fake as the runtime's object pointer type.
    return reinterpret_cast<MonoObject*>(&managed);
}

TEST_F(PPtrTests, ManagedHandleGivesItsCachedPointerOrItsInstanceIDsObject)
{
    EXPECT_EQ(ManagedObjectToObject(nullptr), nullptr);

    ScopedObject<Material> material = ScopedObject<Material>::Create();
    FakeManagedObject managed;
    managed.instanceID = material->GetInstanceID();

    // A set pointer is taken as it is, without the registry.
    Object* const elsewhere = reinterpret_cast<Object*>(alignof(Object) * 1000);
    managed.cachedPointer = elsewhere;
    EXPECT_EQ(ManagedObjectToObject(AsManaged(managed)), elsewhere);

    managed.cachedPointer = nullptr;
    // With no cached pointer, the object is found from its instance ID.
    EXPECT_EQ(ManagedObjectToObject(AsManaged(managed)), material.Get());

    material.Destroy();
    // The ID no longer resolves once the object is destroyed.
    EXPECT_EQ(ManagedObjectToObject(AsManaged(managed)), nullptr);
}

// A managed runtime that hands out numbered handles and can "collect" twins.
struct FakeScriptingRuntime final : NullScriptHost {
    // Installs itself as the script host for its lifetime and removes itself on destruction.
    FakeScriptingRuntime() { SetScriptHost(this); }
    ~FakeScriptingRuntime() override { SetScriptHost(nullptr); }
    uint32_t NewPinnedHandle(MonoObject* object) override { return NewHandle(object, false); }
    // The second argument is ignored; only weakness is recorded.
    uint32_t NewWeakHandle(MonoObject* object, bool) override { return NewHandle(object, true); }
    MonoObject* GetHandleTarget(uint32_t handle) override { return targets[handle]; }
    void FreeHandle(uint32_t handle) override { freed.push_back(handle); }
    // A handle is its index in targets, so the first handle handed out is 1.
    uint32_t NewHandle(MonoObject* object, bool weak)
    {
        const uint32_t handle = static_cast<uint32_t>(targets.size());
        targets.push_back(object);
        weakHandles.push_back(weak);
        return handle;
    }

    // Index 0 is reserved so that handle 0 means none.
    std::vector<MonoObject*> targets = {nullptr};   // handle 0 is none
    std::vector<bool> weakHandles = {false};
    std::vector<uint32_t> freed;
};

TEST_F(PPtrTests, DestroyingAnObjectUnbindsItsTwin)
{
    FakeScriptingRuntime runtime;
    ScopedObject<Material> material = ScopedObject<Material>::Create();
    FakeManagedObject twin;
    twin.instanceID = material->GetInstanceID();
    twin.cachedPointer = material.Get();

    // Binding a twin takes a pinned (strong) handle.
    material->SetCachedScriptingObject(AsManaged(twin));
    const uint32_t handle = material->GetScriptingObjectHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_FALSE(runtime.weakHandles[handle]);
    EXPECT_EQ(material->GetCachedScriptingObject(), AsManaged(twin));

    // Destruction clears the twin's native pointer and frees the handle exactly once.
    material.Destroy();
    EXPECT_EQ(twin.cachedPointer, nullptr);
    EXPECT_EQ(runtime.freed, std::vector<uint32_t>{handle});
}

TEST_F(PPtrTests, WeakenedHandleRebindsOnlyASurvivingTwin)
{
    FakeScriptingRuntime runtime;
    // The twins outlive the objects: destroying an object clears its twin's pointer.
    FakeManagedObject survivorTwin;
    FakeManagedObject collectedTwin;
    ScopedObject<Material> survivor = ScopedObject<Material>::Create();
    ScopedObject<Material> collected = ScopedObject<Material>::Create();
    survivorTwin.cachedPointer = survivor.Get();
    collectedTwin.cachedPointer = collected.Get();
    survivor->SetCachedScriptingObject(AsManaged(survivorTwin));
    collected->SetCachedScriptingObject(AsManaged(collectedTwin));

    // Weakening clears the twin's pointer and the cached object, and leaves a weak handle.
    survivor->WeakenScriptingObjectHandle();
    collected->WeakenScriptingObjectHandle();
    EXPECT_EQ(survivorTwin.cachedPointer, nullptr);
    EXPECT_EQ(survivor->GetCachedScriptingObject(), nullptr);
    EXPECT_TRUE(runtime.weakHandles[survivor->GetScriptingObjectHandle()]);

    // A null target stands for a twin the collector has freed.
    runtime.targets[collected->GetScriptingObjectHandle()] = nullptr;   // the collector ran
    // A live target rebinds the twin and makes the handle strong again.
    EXPECT_TRUE(survivor->StrengthenScriptingObjectHandle());
    // A collected target fails: the handle drops to 0 and nothing stays cached.
    EXPECT_FALSE(collected->StrengthenScriptingObjectHandle());
    EXPECT_EQ(survivor->GetCachedScriptingObject(), AsManaged(survivorTwin));
    EXPECT_FALSE(runtime.weakHandles[survivor->GetScriptingObjectHandle()]);
    EXPECT_EQ(collected->GetScriptingObjectHandle(), 0u);
    EXPECT_EQ(collected->GetCachedScriptingObject(), nullptr);

    // Without a handle there is nothing to weaken or strengthen.
    collected->WeakenScriptingObjectHandle();
    EXPECT_FALSE(collected->StrengthenScriptingObjectHandle());
}

} // namespace
} // namespace Velto
