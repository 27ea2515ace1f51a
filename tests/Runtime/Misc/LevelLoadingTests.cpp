/*
 * Tests level loading on a bundle of four level files and their shared-assets files, which the
 * fixture constructor writes before every test. The tests load the first level, run asynchronous,
 * must-complete and additive loads, keep objects across a switch, unload unused shared assets,
 * resolve level names and indices to files and choose among duplicate managers. g_Hooks records
 * what a switch did: the constructor resets it, the keyboard-counting platform facts and the
 * upload-watching graphics device fill it, and the tests read it. Tests find probes by their label
 * and search LoadingEvents for exact texts such as "one: loaded 1".
 */
#include "Runtime/Misc/Player.h"

#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"
#include "Support/ScopedPlatformFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velto {
namespace {

using Testing::BundleBuilder;
using Testing::LevelProbe;
using Testing::LiveObjectsOfClass;
using Testing::LoadingEvents;
using Testing::TestAsset;
using Testing::TestLightmappedRenderer;

// ---- What a level switch did ----

struct HookRecord {
    // Operation whose progress is sampled at each texture upload; null turns sampling off. Tests
    // set it back to null before releasing the operation, so the device never reads a released
    // one.
    AsyncOperation* watched = nullptr;
    std::vector<std::pair<float, bool>> progressAtUpload;   // (progress, done) of the watched operation
    // Raised by one on each HideKeyboardIfOpen call.
    int keyboardHides = 0;
};
// Global because the overridden device and platform methods are called by engine code that passes
// no test context; the fixture constructor resets it for each test.
HookRecord g_Hooks;

// The Linux player's facts, counting the keyboard closings a level switch asks for.
class KeyboardCountingFacts final : public LinuxPlatformFacts {
public:
    void HideKeyboardIfOpen() override { ++g_Hooks.keyboardHides; }
};

// The recording device, noting the watched operation's progress whenever a
// texture the loading thread read reaches it.
class UploadWatchingDevice final : public RecordingGfxDevice {
public:
    UploadWatchingDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) {}
    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override
    {
        // The sample is taken before forwarding, so it shows the operation's state at the moment
        // the upload arrives.
        if (g_Hooks.watched != nullptr)
            g_Hooks.progressAtUpload.emplace_back(g_Hooks.watched->GetProgress(), g_Hooks.watched->IsDone());
        RecordingGfxDevice::UploadTexture2D(textureID, dimension, data, width, height, format, mipCount, newTexture,
                                            mipSkip, lightmapFormat);
    }
};

// level0 holds three lightmaps and level2 two, so adding level2 on top of level0 gives 3 + 2 = 5
// lightmaps and shifts level2's indices by 3.
constexpr int kCurrentLightmaps = 3;
constexpr int kLoadedLightmaps = 2;

// Lightmap settings of a level file holding that many lightmaps (without textures).
void AddLightmapSettings(BundleBuilder& builder, const std::string& file, int lightmaps)
{
    // Default-constructed entries give the settings the wanted count without any textures.
    builder.AddObject<LightmapSettings>(file).SetLightmaps(std::vector<LightmapData>(lightmaps));
}

// The game object of the probe with the label, or null.
GameObject* FindProbe(const std::string& label)
{
    // Walks the live probes and returns the first with a matching label.
    for (Object* const object : LiveObjectsOfClass(LevelProbe::kClassID)) {
        LevelProbe* const probe = static_cast<LevelProbe*>(object);
        if (probe->m_Label == label)
            return probe->GetGameObjectPtr();
    }
    return nullptr;
}

bool HasEvent(const std::string& event)
{
    return std::find(LoadingEvents().begin(), LoadingEvents().end(), event) != LoadingEvents().end();
}

// Gives the size of LoadingEvents when the event is absent, so an index is only meaningful after
// HasEvent confirms the event.
size_t EventIndex(const std::string& event)
{
    return static_cast<size_t>(std::find(LoadingEvents().begin(), LoadingEvents().end(), event) -
                               LoadingEvents().begin());
}

// A game with four levels:
//  0 "mainData": a time manager (a global manager: never read with the level),
//    render settings, probe "main";
//  1 "level0": render settings, lightmap settings, probes "one" (using the
//    shared asset of its shared-assets file, listed in its preload data) and "two";
//  2 "level1": render settings, probe "three";
//  3 "level2": a scene manager, render settings, lightmap settings, four
//    lightmapped renderers (indices 0, 1, 255, 253) and probe "extra".
class LevelLoadingTests : public testing::Test {
protected:
    // Runs before every test, after the members, so the loading environment exists while the
    // bundle is built; LoadingEvents is cleared last so that setup events don't reach the tests.
    LevelLoadingTests()
    {
        g_Hooks = HookRecord();
        BundleBuilder builder;
        builder.AddObject<TimeManager>("mainData");
        builder.AddObject<RenderSettings>("mainData");
        builder.AddProbe("mainData", "main");
        // Each shared-assets file holds a PreloadData at local ID 1; sharedassets1 also holds the
        // shared asset at ID 2 and the texture it references at ID 3, and a test looks both up by
        // these IDs.
        builder.AddObject<PreloadData>("sharedassets0.assets", 1);

        PreloadData& preload = builder.AddObject<PreloadData>("sharedassets1.assets", 1);
        TestAsset& shared = builder.AddObject<TestAsset>("sharedassets1.assets", 2);
        TestAsset& texture = builder.AddObject<TestAsset>("sharedassets1.assets", 3);
        // The preload list names only the shared asset; the texture is reached through the shared
        // asset's reference.
        shared.m_Reference = PPtr<Object>(&texture);
        preload.m_Assets = {PPtr<Object>(&shared)};
        builder.AddObject<RenderSettings>("level0");
        AddLightmapSettings(builder, "level0", kCurrentLightmaps);
        // A texture with pixels: the loading thread reads it, the main thread uploads it.
        EXPECT_TRUE(builder.AddObject<Texture2D>("level0").InitTexture(4, 4, kTexFormatRGBA32));
        builder.AddProbe("level0", "one", &shared);
        builder.AddProbe("level0", "two");

        builder.AddObject<PreloadData>("sharedassets2.assets", 1);
        builder.AddObject<RenderSettings>("level1");
        builder.AddProbe("level1", "three");

        builder.AddObject<PreloadData>("sharedassets3.assets", 1);
        builder.AddObject<Scene>("level2");
        builder.AddObject<RenderSettings>("level2");
        AddLightmapSettings(builder, "level2", kLoadedLightmaps);
        // Indices 0 and 1 are real lightmaps; 255 and 253 test the additive shift, where 255 stays
        // 255 and 253 would pass the last index.
        for (const int index : {0, 1, 255, 253}) {
            GameObject& lit = builder.AddGameObject("level2", "lit", {"TestLightmappedRenderer"});
            lit.QueryComponent<TestLightmappedRenderer>()->SetLightmapIndex(index);
        }
        builder.AddProbe("level2", "extra");
        EXPECT_TRUE(builder.Write());

        // The global managers start-up would load; the build lists the levels.
        CollectGlobalManagers({});
        BuildSettings* const buildSettings = GetBuildSettings();
        // Level names come from these paths: index 0 answers "Menu" and index 1 "One", the file
        // name without folder or extension.
        buildSettings->levels = {"Assets/Menu.scene", "Assets/One.scene", "Assets/Two.scene", "Assets/Extra.scene"};
        buildSettings->ActivateAfterLoad(kActivateDefault);
        LoadingEvents().clear();
    }

    // Loads a level in one pass.
    void LoadNow(int32_t index, bool additive = false)
    {
        // The last argument asks for a must-complete load, which a single
        // IntegrateLoadedOperations pass finishes.
        AsyncOperation* const operation = LoadLevelAsync(nullptr, index, additive, true);
        ASSERT_NE(operation, nullptr);
        IntegrateLoadedOperations();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    // Declaration order matters: m_Facts is built before m_InstalledFacts installs it and,
    // destroyed in reverse order, outlives the installation.
    Testing::LoadingTestEnvironment m_Environment;
    KeyboardCountingFacts m_Facts;
    Testing::ScopedPlatformFacts m_InstalledFacts{m_Facts};
};

TEST_F(LevelLoadingTests, TheFirstLevelLoadsFromMainDataBeforeTheFirstFrame)
{
    // Taken before loading to show that the time manager in mainData does not replace the one
    // already in its slot.
    const InstanceID timeManager = GetManagerByIndex(kTimeManagerSlot)->GetInstanceID();
    LoadFirstLevel();
    GameObject* const main = FindProbe("main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsActive());
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_EQ(GetLoadedLevelName(), "Menu");
    EXPECT_EQ(GetLevelCount(), 4);
    EXPECT_FALSE(IsLoadingLevel());
    ASSERT_NE(GetRenderSettings(), nullptr);
    EXPECT_GT(GetRenderSettings()->GetInstanceID(), 0) << "the level's own render settings";
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::RenderSettings).size(), 1u);
    EXPECT_EQ(GetManagerByIndex(kTimeManagerSlot)->GetInstanceID(), timeManager)
        << "the global manager in mainData is not read with the level";
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::TimeManager).size(), 1u);
    EXPECT_TRUE(LoadingEvents().empty()) << "the first level sends no loaded-level message";
}

TEST_F(LevelLoadingTests, AnAsynchronousLoadReportsProgressThenIntegratesAndTellsEveryObject)
{
    SetGfxDevice(std::make_unique<UploadWatchingDevice>());
    LoadFirstLevel();
    const InstanceID oldRenderSettings = GetRenderSettings()->GetInstanceID();
    AsyncOperation* const operation = LoadLevelAsync(nullptr, 1, false, false);
    ASSERT_NE(operation, nullptr);
    g_Hooks.watched = operation;
    // Before any integration pass the operation reports progress 0 and is not done.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_FALSE(operation->IsDone());
    int passes = 0;
    // Without must-complete the integration can take several passes, so the loop runs until the
    // operation is done.
    while (!operation->IsDone()) {
        IntegrateLoadedOperations();
        ++passes;
    }
    g_Hooks.watched = nullptr;
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The texture the loading thread read reaches the device before the
    // level is integrated (at the latest when its integration starts, with
    // the level read: 0.9).
    EXPECT_FALSE(g_Hooks.progressAtUpload.empty());
    // Every sample must be at most 0.9 and not done: the texture is uploaded while the level is
    // still read, or as its integration starts.
    for (const auto& [progress, done] : g_Hooks.progressAtUpload) {
        EXPECT_LE(progress, 0.9f);
        EXPECT_FALSE(done);
    }
    operation->Release();
    SetGfxDevice(nullptr);

    EXPECT_TRUE(HasEvent("one: loaded 1"));
    EXPECT_TRUE(HasEvent("two: loaded 1"));
    EXPECT_EQ(FindProbe("main"), nullptr) << "the previous scene is destroyed";
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "One");
    EXPECT_EQ(FindObjectInRegistry(oldRenderSettings), nullptr);
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::RenderSettings).size(), 1u);
    // The replacing load hid the keyboard exactly once.
    EXPECT_EQ(g_Hooks.keyboardHides, 1);
}

TEST_F(LevelLoadingTests, AMustCompleteLoadIsIntegratedInTheNextPass)
{
    LoadFirstLevel();
    // Found by name with index -1: "two" resolves to build index 2, whose probe reports "three:
    // loaded 2".
    AsyncOperation* const operation = LoadLevelAsync("two", -1, false, true);
    ASSERT_NE(operation, nullptr);
    IntegrateLoadedOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_TRUE(HasEvent("three: loaded 2"));
    operation->Release();
}

TEST_F(LevelLoadingTests, ALoadedLevelInvalidatesTheDevicesRenderState)
{
    auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
    RecordingGfxDevice& recording = *device;
    SetGfxDevice(std::move(device));
    LoadFirstLevel();
    // Calls from loading the first level are dropped, so only the switch's own calls are counted.
    recording.ClearCalls();
    AsyncOperation* const operation = LoadLevelAsync("two", -1, false, true);
    ASSERT_NE(operation, nullptr);
    IntegrateLoadedOperations();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    const std::vector<std::string> calls = recording.GetCalls();
    // Exactly one InvalidateState per level switch; the printed call list shows what was called
    // when the count differs.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "InvalidateState()"), 1) << ::testing::PrintToString(calls);
    SetGfxDevice(nullptr);
}

TEST_F(LevelLoadingTests, KeptObjectsSurviveAndSharedAssetsNothingUsesAreUnloaded)
{
    LoadFirstLevel();
    // The keeper carries hide flag 1 of its own; after the switch it must have exactly that value
    // again.
    GameObject& keeper = CreateGameObjectWithComponents("keeper", {"Transform", "LevelProbe"});
    keeper.QueryComponent<LevelProbe>()->m_Label = "keeper";
    keeper.SetHideFlags(1);
    RegisterDontDestroyOnLoad(&keeper);

    LoadNow(1);
    EXPECT_EQ(FindProbe("keeper"), &keeper);
    EXPECT_TRUE(keeper.IsActive());
    EXPECT_EQ(keeper.GetHideFlags(), 1) << "the switch's own mark is taken off again";
    ASSERT_TRUE(HasEvent("keeper: deactivate 1"));
    // The kept object is deactivated before the new level's loaded message reaches it.
    EXPECT_LT(EventIndex("keeper: deactivate 1"), EventIndex("keeper: loaded 1"));
    // Probe "one" of level0 uses the shared asset, so the shared asset and the texture it
    // references both stay loaded.
    const InstanceID shared =
        m_Environment.Manager().InstanceIDForPathAndLocalID("sharedassets1.assets", 2);
    const InstanceID texture =
        m_Environment.Manager().InstanceIDForPathAndLocalID("sharedassets1.assets", 3);
    EXPECT_NE(FindObjectInRegistry(shared), nullptr);
    EXPECT_NE(FindObjectInRegistry(texture), nullptr);

    // Level1 uses nothing in sharedassets1, so this load unloads the shared asset and its texture,
    // though their instance IDs can still load them again through PPtrToObject.
    LoadNow(2);
    EXPECT_EQ(FindProbe("keeper"), &keeper);
    EXPECT_TRUE(HasEvent("keeper: loaded 2"));
    EXPECT_EQ(FindProbe("one"), nullptr);
    EXPECT_EQ(FindObjectInRegistry(shared), nullptr) << "nothing uses the shared asset any more";
    EXPECT_EQ(FindObjectInRegistry(texture), nullptr);
    EXPECT_NE(PPtrToObject(shared), nullptr) << "it can be loaded again";
}

// An engine error the old level repeated has its pending count written when
// the next level loads; there it is written whole again.
TEST_F(LevelLoadingTests, ALevelChangeWritesThePendingCountsOfRepeatedErrors)
{
    LoadFirstLevel();
    Testing::ConsoleCapture capture;
    // Of three identical errors only the first is written whole; the next two only raise a pending
    // repeat count.
    const auto report = [] { VELTO_ERROR("The animation state walk could not be played"); };
    const std::string whole = "The animation state walk could not be played\n";
    const std::string counted = "The animation state walk could not be played (repeated 2 more times";
    for (int i = 0; i < 3; ++i)
        report();
    EXPECT_EQ(capture.Count(whole), 1) << capture.Text();
    EXPECT_EQ(capture.Count(counted), 0) << capture.Text();
    // The level change writes the pending count of 2.
    LoadNow(1);
    EXPECT_EQ(capture.Count(counted), 1) << capture.Text();
    // After the switch the same error is written whole again, and after the count message.
    report();
    EXPECT_EQ(capture.Count(whole), 2) << capture.Text();
    EXPECT_LT(capture.Text().find(counted), capture.Text().rfind(whole));
}

// Gives the first object of the class in a version 9 file's object table
// (the 20-byte header, the engine version string, three 32-bit words, the
// object count, then 20-byte entries starting with the path ID) another path
// ID. Answers the path ID it had, or 0 when the file holds no such object.
int32_t DamagePathIDOfClass(const std::string& path, int16_t classID, int32_t newPathID)
{
    std::string bytes;
    if (!ReadFileToString(bytes, path))
        return 0;
    // The version string starts at byte 20 and the count follows its terminator after 12 bytes: a
    // terminator at byte 27 puts the count at 28 + 12 = 40 and the first entry at 44.
    const size_t countAt = bytes.find('\0', 20) + 1 + 12;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, sizeof(count));
    for (int32_t i = 0; i < count; ++i) {
        // In each 20-byte entry the path ID is read from byte 0 and the class ID from byte 16.
        const size_t entry = countAt + 4 + 20 * static_cast<size_t>(i);
        int16_t entryClassID = 0;
        std::memcpy(&entryClassID, bytes.data() + entry + 16, sizeof(entryClassID));
        if (entryClassID != classID)
            continue;
        int32_t oldPathID = 0;
        std::memcpy(&oldPathID, bytes.data() + entry, sizeof(oldPathID));
        std::memcpy(bytes.data() + entry, &newPathID, sizeof(newPathID));
        // Only the first matching entry is changed; a failed write answers 0 like a missing
        // object, and the caller treats 0 as failure.
        return WriteBytesToFile(bytes.data(), bytes.size(), path) ? oldPathID : 0;
    }
    return 0;
}

TEST_F(LevelLoadingTests, ALevelWithADamagedPathIDLoadsAsASceneThatOutlivesTheUnusedAssetCollection)
{
    // One path ID of the level's object table changed (its texture's): the
    // rest of the level still loads as the scene, and the collection after
    // the load keeps every game object of it with its components.
    struct Case {
        const char* name;
        int32_t pathID;
        int reports;   // of the damaged table
    };
    // The first three path IDs fall outside a level's range and produce one report each; 4000
    // falls inside and produces none. In every case the probes must still load as active scene
    // objects.
    const Case cases[] = {
        {"negative", -2147483643, 1},
        {"past every instance ID", 0x7FFFFFF0, 1},
        {"past a level's range", (1 << 20) + 1, 1},
        {"within a level's range", 4000, 0},
    };
    // The healthy bytes are written back before each case, so each case damages an unmodified
    // file.
    const std::string levelPath = m_Environment.Folder() / "level0";
    std::string healthy;
    ASSERT_TRUE(ReadFileToString(healthy, levelPath));
    LoadFirstLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytesToFile(healthy.data(), healthy.size(), levelPath));
        ASSERT_NE(DamagePathIDOfClass(levelPath, static_cast<int16_t>(ClassIDs::Texture2D), c.pathID), 0);
        LoadingEvents().clear();

        Testing::ConsoleCapture capture;
        LoadNow(1);
        const std::string report = "The level file 'level0' lists an object under path ID " +
                                   std::to_string(c.pathID) + ", outside the range of a level's objects";
        int reports = 0;
        for (const Testing::ConsoleCapture::Report& line : capture.Reports())
            reports += line.message.find(report) == 0 ? 1 : 0;
        EXPECT_EQ(reports, c.reports) << capture.Text();
        for (const char* const label : {"one", "two"}) {
            SCOPED_TRACE(label);
            GameObject* const probe = FindProbe(label);
            ASSERT_NE(probe, nullptr) << "collected as an unused asset";
            EXPECT_TRUE(probe->IsActive());
            EXPECT_FALSE(probe->IsPersistent()) << "a scene object, not an object of the level file";
            EXPECT_NE(probe->QueryComponent<Transform>(), nullptr);
            EXPECT_TRUE(HasEvent(std::string(label) + ": loaded 1"));
            EXPECT_FALSE(HasEvent(std::string(label) + ": deactivate 3"));
        }
        // The next level replaces the damaged one like any other scene.
        LoadNow(2);
        EXPECT_EQ(FindProbe("one"), nullptr);
        EXPECT_EQ(FindProbe("two"), nullptr);
        EXPECT_NE(FindProbe("three"), nullptr);
    }
}

TEST_F(LevelLoadingTests, AnAdditiveLoadKeepsTheSceneAndShiftsItsLightmaps)
{
    LoadFirstLevel();
    LoadNow(1);
    LoadingEvents().clear();
    const InstanceID lightmaps = GetLightmapSettings()->GetInstanceID();
    const InstanceID renderSettings = GetRenderSettings()->GetInstanceID();

    Testing::ConsoleCapture capture;
    // Build index 3 (file level2) is added on top of build index 1 (file level0).
    LoadNow(3, true);
    EXPECT_NE(FindProbe("one"), nullptr);
    EXPECT_NE(FindProbe("two"), nullptr);
    EXPECT_NE(FindProbe("extra"), nullptr);
    EXPECT_TRUE(LoadingEvents().empty()) << "an additive load sends no loaded-level message";
    // An additive load leaves the loaded level at 1.
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(g_Hooks.keyboardHides, 1) << "only the replacing load closed the keyboard";

    // Only the added level's lightmap settings were read, and only to join the current ones.
    EXPECT_EQ(GetLightmapSettings()->GetInstanceID(), lightmaps);
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::LightmapSettings).size(), 1u);
    EXPECT_EQ(GetRenderSettings()->GetInstanceID(), renderSettings);
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::RenderSettings).size(), 1u);
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::Scene).size(), 1u) << "the default scene manager alone";
    // 3 current lightmaps + 2 loaded = 5.
    EXPECT_EQ(GetLightmapCount(*GetLightmapSettings()), kCurrentLightmaps + kLoadedLightmaps);

    std::vector<int> indices;
    for (Object* const object : LiveObjectsOfClass(TestLightmappedRenderer::kClassID))
        indices.push_back(static_cast<TestLightmappedRenderer*>(object)->GetLightmapIndexByte());
    // level2's indices shift by 3: 0 → 3 and 1 → 4, 255 stays 255, and 253 + 3 would pass 255, so
    // it is clamped to 255 and logged once.
    EXPECT_EQ(indices, (std::vector<int>{3, 4, 255, 255}));
    int clamped = 0;
    for (const Testing::ConsoleCapture::Report& report : capture.Reports())
        clamped += report.message.find("Lightmap index 253 shifted by 3") != std::string::npos ? 1 : 0;
    EXPECT_EQ(clamped, 1) << "a shift past the last index is logged, not wrapped";
}

TEST_F(LevelLoadingTests, LevelsResolveToTheirFiles)
{
    struct Case {
        const char* name;
        int32_t index;
        bool found;
        const char* levelPath;
        const char* sharedAssetsPath;
        int32_t resolvedIndex;
    };
    // Index 0 maps to mainData and sharedassets0, and index n above 0 to level(n-1) and
    // sharedassets(n), so index 3 gives level2 and sharedassets3. Failed cases give empty paths
    // and -1, and the streamed level resolves with index -1.
    const Case cases[] = {
        {nullptr, 0, true, "mainData", "sharedassets0.assets", 0},
        {nullptr, 3, true, "level2", "sharedassets3.assets", 3},
        {"two", -1, true, "level1", "sharedassets2.assets", 2},
        {"nowhere", -1, false, "", "", -1},
        {nullptr, 7, false, "", "", -1},
        {"Streamed", -1, true, "BuildPlayer-Streamed", "BuildPlayer-Streamed.sharedAssets", -1},
    };
    // A level streamed in from memory is found by its name alone.
    std::vector<uint8_t> streamedBytes;
    // The streamed file's bytes are built from one serialized TestAsset, after which the object is
    // deleted; the manager then serves the bytes from memory as a single block.
    TestAsset* const streamedObject = CreateObjectOfClass<TestAsset>();
    ASSERT_TRUE(BuildSerializedFile({streamedObject}, streamedBytes));
    DeleteObjectInstance(streamedObject);
    uint8_t* const blocks[] = {streamedBytes.data()};
    ASSERT_TRUE(m_Environment.Manager().OpenStreamedFile("BuildPlayer-Streamed", blocks, 0,
                                                         static_cast<uint32_t>(streamedBytes.size())));
    EXPECT_TRUE(HasStreamedLevel("Streamed"));
    // Streamed level names are matched case-sensitively.
    EXPECT_FALSE(HasStreamedLevel("streamed"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : std::to_string(c.index));
        Testing::ConsoleCapture capture;
        // Outputs start with stale values so the test sees every call overwrite all three,
        // failures included.
        std::string levelPath = "stale";
        std::string sharedAssetsPath = "stale";
        int32_t resolved = 99;
        EXPECT_EQ(ResolveLevelFiles(c.name, c.index, levelPath, sharedAssetsPath, resolved), c.found);
        EXPECT_EQ(levelPath, c.levelPath);
        EXPECT_EQ(sharedAssetsPath, c.sharedAssetsPath);
        EXPECT_EQ(resolved, c.resolvedIndex);
        EXPECT_EQ(capture.Reports().size(), c.found ? 0u : 1u);
        if (!c.found) {
            EXPECT_NE(capture.Reports()[0].message.find("couldn't be loaded because it has not been added to the "
                                                        "build settings"),
                      std::string::npos);
            // A level that does not resolve also makes LoadLevelAsync return null.
            EXPECT_EQ(LoadLevelAsync(c.name, c.index, false, false), nullptr);
        }
    }
}

TEST_F(LevelLoadingTests, DuplicateManagersPreferTheNewlyLoadedThenTheLowestInstanceID)
{
    // The fixture's render settings are destroyed, so only the three made below compete for the
    // slot.
    DestroyObjectImmediately(GetRenderSettings());
    std::vector<Object*> settings;
    for (int i = 0; i < 3; ++i)
        settings.push_back(CreateObjectOfClass(ClassIDs::RenderSettings));
    Object* const notAManager = CreateObjectOfClass(ClassIDs::EditorExtension);
    const InstanceID lowest = std::min({settings[0]->GetInstanceID(), settings[1]->GetInstanceID(),
                                        settings[2]->GetInstanceID()});
    struct Case {
        const char* name;
        std::vector<InstanceID> newlyLoaded;
        InstanceID expected;
        size_t reports;
    };
    // A newly loaded candidate wins even if its ID is not the lowest, and the non-manager ID in
    // the list adds a "manager == NULL" report, 3 reports in all; with none newly loaded the
    // lowest ID wins, with 2 reports.
    const Case cases[] = {
        {"newly loaded", {settings[1]->GetInstanceID(), notAManager->GetInstanceID()}, settings[1]->GetInstanceID(), 3},
        {"none newly loaded", {}, lowest, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ConsoleCapture capture;
        CollectGlobalManagers(c.newlyLoaded);
        ASSERT_NE(GetRenderSettings(), nullptr);
        EXPECT_EQ(GetRenderSettings()->GetInstanceID(), c.expected);
        ASSERT_EQ(capture.Reports().size(), c.reports);
        size_t duplicates = 0;
        for (const Testing::ConsoleCapture::Report& report : capture.Reports())
            duplicates += report.message.find("Multiple managers are loaded of type: RenderSettings") == 0 ? 1 : 0;
        EXPECT_EQ(duplicates, 2u) << "one report for each manager left out";
        const size_t notManagers =
            std::count_if(capture.Reports().begin(), capture.Reports().end(),
                          [](const Testing::ConsoleCapture::Report& report) { return report.message == "manager == NULL"; });
        EXPECT_EQ(notManagers, c.newlyLoaded.empty() ? 0u : 1u) << "an ID that is no manager is reported";
        // Checking the slots must find nothing wrong and must leave the chosen manager in place.
        EXPECT_EQ(CheckManagerSlots(), "");
        EXPECT_EQ(GetRenderSettings()->GetInstanceID(), c.expected) << "checking the slots keeps the choice";
    }
}

TEST_F(LevelLoadingTests, CheckingTheSlotsNamesMissingAndDuplicatedGlobalManagers)
{
    ASSERT_EQ(CheckManagerSlots(), "");
    GameManager* const timeManager = GetManagerByIndex(kTimeManagerSlot);
    ASSERT_NE(timeManager, nullptr);
    Object* const secondTimeManager = CreateObjectOfClass(ClassIDs::TimeManager);
    DestroyObjectImmediately(GetManagerByIndex(kResourceManagerSlot));
    // Per-level managers are not named, however many there are.
    Object* const secondRenderSettings = CreateObjectOfClass(ClassIDs::RenderSettings);

    // In this case each problem is written with a leading space, the extra TimeManager before the
    // missing ResourceManager, and RenderSettings is not named though two exist.
    EXPECT_EQ(CheckManagerSlots(), " Too many instances of TimeManager Missing ResourceManager");
    EXPECT_EQ(GetManagerByIndex(kTimeManagerSlot), timeManager) << "the slot keeps the manager it held";
    EXPECT_EQ(GetManagerByIndex(kResourceManagerSlot), nullptr);

    DestroyObjectImmediately(secondTimeManager);
    DestroyObjectImmediately(secondRenderSettings);
}

TEST_F(LevelLoadingTests, DefaultManagersAreNamedAfterTheirClass)
{
    GameManager* const manager = CreateDefaultManager(ClassIDs::TimeManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetClassID(), ClassIDs::TimeManager);
    EXPECT_STREQ(manager->GetName(), "TimeManager");
    EXPECT_NE(FindObjectInRegistry(manager->GetInstanceID()), nullptr);
    DestroyObjectImmediately(manager);

    const size_t gameObjects = LiveObjectsOfClass(ClassIDs::GameObject).size();
    // GameObject is not a manager class: null is returned and the object made for it is destroyed,
    // so the count is unchanged.
    EXPECT_EQ(CreateDefaultManager(ClassIDs::GameObject), nullptr) << "not a manager class";
    EXPECT_EQ(LiveObjectsOfClass(ClassIDs::GameObject).size(), gameObjects) << "the object made is not left behind";
    EXPECT_EQ(CreateDefaultManager(9999), nullptr) << "not a registered class";
}

TEST_F(LevelLoadingTests, KeptObjectRegistrationEntersANullObjectOnlyWhenAskedDirectly)
{
    // Sets the loaded level to 4 and empties the set of kept objects.
    ResetLevelRecord(4);
    EXPECT_EQ(GetLoadedLevel(), 4);
    EXPECT_TRUE(GetDontDestroyOnLoadObjects().empty());

    // The playing form skips null, but the direct form records null as instance ID 0 next to the
    // asset.
    RegisterDontDestroyOnLoadIfPlaying(nullptr);
    EXPECT_TRUE(GetDontDestroyOnLoadObjects().empty()) << "the playing form skips a null object";
    TestAsset* const asset = CreateObjectOfClass<TestAsset>();
    RegisterDontDestroyOnLoadIfPlaying(asset);
    RegisterDontDestroyOnLoad(nullptr);
    EXPECT_EQ(GetDontDestroyOnLoadObjects(), (std::set<InstanceID>{0, asset->GetInstanceID()}));

    // Resetting the level record empties the kept-object set again.
    ResetLevelRecord(0);
    EXPECT_TRUE(GetDontDestroyOnLoadObjects().empty());
    DestroyObjectImmediately(asset);
}

} // namespace
} // namespace Velto
