/*
 * Tests GarbageCollectSharedAssets against a small asset file whose six objects the fixture writes
 * and loads into the registry. Each test changes what references those objects, runs a collection,
 * then checks which local IDs are still in the registry. Collect captures the console, so tests
 * can compare the printed summary. FakeManagedHeap acts as the script host while it is in scope,
 * so the collection can read and clear handle targets the way a managed collector would.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>

namespace Velto {
namespace {

using Testing::BundleBuilder;
using Testing::LevelProbe;
using Testing::TestAsset;

// Stands in for the managed runtime's handles and collector: a handle's
// target is a fake managed object; a collection takes the targets of weak
// handles that are not in the alive set.
class FakeManagedHeap final : public NullScriptHost {
public:
    // Becomes the script host on construction and removes itself on destruction, so handle calls
    // reach it only while it is in scope.
    FakeManagedHeap() { SetScriptHost(this); }
    ~FakeManagedHeap() override { SetScriptHost(nullptr); }
    uint32_t NewPinnedHandle(MonoObject* object) override { return NewHandle(object, false); }
    uint32_t NewWeakHandle(MonoObject* object, bool) override { return NewHandle(object, true); }
    // An unknown handle reads as null, because operator[] inserts an empty entry for it.
    MonoObject* GetHandleTarget(uint32_t handle) override { return m_Handles[handle].target; }
    void FreeHandle(uint32_t handle) override { m_Handles.erase(handle); }
    void CollectGarbage() override { Collect(); }
    FakeManagedHeap(const FakeManagedHeap&) = delete;
    FakeManagedHeap& operator=(const FakeManagedHeap&) = delete;

    // A managed object that scripts still hold (alive) or not.
    MonoObject* NewObject(bool alive)
    {
        // Each object is its own heap buffer, so its address stays fixed when the vector grows and
        // lasts as long as the heap; the buffer is zeroed.
        m_Objects.push_back(std::make_unique<std::array<unsigned char, 64>>());
        m_Objects.back()->fill(0);
        MonoObject* const object = reinterpret_cast<MonoObject*>(m_Objects.back()->data());
        if (alive)
            m_Alive.insert(object);
        return object;
    }
    int collections = 0;

private:
    struct Handle {
        MonoObject* target = nullptr;
        bool weak = false;
    };
    uint32_t NewHandle(MonoObject* object, bool weak)
    {
        // Handles start at 1 and are never reused, since the counter only increases.
        m_Handles[++m_LastHandle] = {object, weak};
        return m_LastHandle;
    }
    void Collect()
    {
        ++collections;
        // Only weak handles to objects outside the alive set lose their target; pinned handles and
        // live targets keep theirs.
        for (auto& [handle, entry] : m_Handles) {
            if (entry.weak && m_Alive.count(entry.target) == 0)
                entry.target = nullptr;
        }
    }

    std::vector<std::unique_ptr<std::array<unsigned char, 64>>> m_Objects;
    std::set<MonoObject*> m_Alive;
    std::map<uint32_t, Handle> m_Handles;
    uint32_t m_LastHandle = 0;
};


class UnusedAssetCollectionTests : public testing::Test {
protected:
    // An asset file: a prefab game object whose probe uses a material that
    // uses a texture, and a loose asset. Everything is loaded.
    UnusedAssetCollectionTests()
    {
        // Local IDs 1, 2 and 3 are the texture, the material and the loose asset; the material's
        // reference is what keeps texture 1 whenever material 2 stays.
        BundleBuilder builder;
        TestAsset& texture = builder.AddObject<TestAsset>("assets", 1);
        TestAsset& material = builder.AddObject<TestAsset>("assets", 2);
        builder.AddObject<TestAsset>("assets", 3);
        material.m_Reference = PPtr<Object>(&texture);
        // The loop below expects exactly six loadable local IDs, so the prefab accounts for 4 to
        // 6, with 4 being its game object.
        builder.AddProbe("assets", "prefab", &material);
        EXPECT_TRUE(builder.Write());
        for (int32_t localID = 1; localID <= 6; ++localID)
            EXPECT_NE(Load(localID), nullptr) << localID;
    }

    // Load goes through a PPtr, so it reads an unloaded object from the file again; IsLoaded only
    // searches the registry and never loads.
    Object* Load(int32_t localID) { return PPtrToObject(IDOf(localID)); }
    InstanceID IDOf(int32_t localID) { return m_Environment.Manager().InstanceIDForPathAndLocalID("assets", localID); }
    bool IsLoaded(int32_t localID) { return FindObjectInRegistry(IDOf(localID)) != nullptr; }

    // Runs a collection; returns the number of unloaded objects it printed.
    std::string Collect(bool includeScriptReferences)
    {
        Testing::ConsoleCapture capture;
        GarbageCollectSharedAssets(includeScriptReferences);
        const std::string text = capture.Text();
        const std::string marker = "Unloading ";
        const size_t at = text.find(marker);
        // Keeps the text from the first "Unloading " up to the next period, e.g. "Unloading 6
        // unused Assets to reduce memory usage. Loaded Objects now: 3." gives the part before the
        // first period. With no marker the result is empty, and with no later period it is the
        // rest of the text.
        return at == std::string::npos ? std::string() : text.substr(at, text.find('.', at) - at);
    }

    Testing::LoadingTestEnvironment m_Environment;
};

TEST_F(UnusedAssetCollectionTests, AssetsOnlyAnUnusedPrefabUsesAreUnloadedWithIt)
{
    // Nothing outside the file references it, so all six objects go and the file closes; a later
    // load brings material 2 back as a persistent asset.
    EXPECT_EQ(Collect(true), "Unloading 6 unused Assets to reduce memory usage");
    for (int32_t localID = 1; localID <= 6; ++localID)
        EXPECT_FALSE(IsLoaded(localID)) << localID;
    EXPECT_FALSE(m_Environment.Manager().IsFileLoaded("assets")) << "the file is closed";
    ASSERT_NE(Load(2), nullptr) << "an unloaded asset loads again";
    EXPECT_TRUE(Load(2)->IsPersistent());
}

TEST_F(UnusedAssetCollectionTests, AnActiveUnusedGameObjectLeavesTheSceneBeforeItIsDeleted)
{
    // The prefab's game object was stored active: loaded, it is live, its
    // components in the scene's lists until it is deactivated.
    GameObject* const prefab = DynamicObjectCast<GameObject>(Load(4));
    ASSERT_NE(prefab, nullptr);
    ASSERT_TRUE(prefab->IsActive());
    // Clearing the events first leaves only those the collection causes, so the single deactivate
    // event shows the active prefab leaving the scene before deletion.
    Testing::LoadingEvents().clear();
    EXPECT_EQ(Collect(true), "Unloading 6 unused Assets to reduce memory usage");
    EXPECT_FALSE(IsLoaded(4));
    EXPECT_EQ(Testing::LoadingEvents(), std::vector<std::string>{"prefab: deactivate 3"});
}

TEST_F(UnusedAssetCollectionTests, WhatTheSceneUsesStays)
{
    GameObject& scene = CreateGameObjectWithComponents("scene", {"Transform", "LevelProbe"});
    scene.QueryComponent<LevelProbe>()->m_Asset = PPtr<Object>(Load(2));
    // The scene's probe keeps material 2 and the material keeps texture 1, so 6 - 2 = 4 objects
    // unload: the loose asset and the prefab's three.
    EXPECT_EQ(Collect(true), "Unloading 4 unused Assets to reduce memory usage");
    EXPECT_TRUE(IsLoaded(1));
    EXPECT_TRUE(IsLoaded(2));
    EXPECT_FALSE(IsLoaded(3));
    EXPECT_FALSE(IsLoaded(4)) << "the prefab goes";
    EXPECT_NE(FindObjectInRegistry(scene.GetInstanceID()), nullptr);
}

TEST_F(UnusedAssetCollectionTests, AnObjectNotToBeSavedStaysWithWhatItUses)
{
    // These hide flags alone keep the material, and its texture with it, while loose asset 3,
    // which nothing references, still goes.
    Load(2)->SetHideFlags(4);
    Collect(true);
    EXPECT_TRUE(IsLoaded(2));
    EXPECT_TRUE(IsLoaded(1));
    EXPECT_FALSE(IsLoaded(3));
}

TEST_F(UnusedAssetCollectionTests, ScriptReferencesKeepAssetsWhenIncluded)
{
    struct Case {
        const char* name;
        bool include;
        bool scriptsHoldIt;
        bool stays;
    };
    const Case cases[] = {
        {"held and included", true, true, true},
        {"held, not included", false, true, false},
        {"collected", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh heap, and the material's managed twin is an alive or a
        // collectable fake object.
        FakeManagedHeap heap;
        Object* const material = Load(2);
        ASSERT_NE(material, nullptr);
        material->SetCachedScriptingObject(heap.NewObject(c.scriptsHoldIt));
        Collect(c.include);
        // Exactly one managed collection runs, whether or not script references are included.
        EXPECT_EQ(heap.collections, 1);
        EXPECT_EQ(IsLoaded(2), c.stays);
        EXPECT_EQ(IsLoaded(1), c.stays) << "what the asset uses follows it";
        if (Object* const kept = FindObjectInRegistry(IDOf(2))) {
            EXPECT_NE(kept->GetCachedScriptingObject(), nullptr) << "the twin is bound again";
            // The twin's memory belongs to this case's heap, so the binding is dropped before the
            // heap goes out of scope.
            kept->SetCachedScriptingObject(nullptr);
        }
        // Reloading all six objects restores the starting state for the next case.
        for (int32_t localID = 1; localID <= 6; ++localID)
            Load(localID);
    }
}

TEST_F(UnusedAssetCollectionTests, AScriptBehaviourWithoutGameObjectOrInstanceIsDeleted)
{
    GameObject& scene = CreateGameObjectWithComponents("scene", {"Transform"});
    // A behaviour created on its own has neither a game object nor a managed instance, so it is
    // deleted while the scene object stays.
    const InstanceID loose = CreateObjectOfClass(ClassIDs::MonoBehaviour)->GetInstanceID();
    Collect(true);
    EXPECT_EQ(FindObjectInRegistry(loose), nullptr);
    EXPECT_NE(FindObjectInRegistry(scene.GetInstanceID()), nullptr);
}

TEST_F(UnusedAssetCollectionTests, NothingToUnloadLeavesEveryObject)
{
    // Once every object is cleared, only the scene object and its two components are left, hence
    // the printed count of 3 and zero unloads.
    Testing::DestroyAllObjectsForTests();
    GameObject& scene = CreateGameObjectWithComponents("scene", {"Transform", "LevelProbe"});
    const int before = FindInstanceIDsOfClass(ClassIDs::Object, nullptr, false);
    Testing::ConsoleCapture capture;
    GarbageCollectSharedAssets(true);
    EXPECT_TRUE(capture.Contains("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: 3.\n"));
    EXPECT_EQ(FindInstanceIDsOfClass(ClassIDs::Object, nullptr, false), before);
    EXPECT_NE(FindObjectInRegistry(scene.GetInstanceID()), nullptr);
}

} // namespace
} // namespace Velto
