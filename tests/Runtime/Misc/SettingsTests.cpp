/*
 * Tests how player, build and quality settings are laid out when serialised, the defaults and
 * consistency rules they apply, and their behaviour after loading. Helper builders give, for each
 * class, the exact byte stream with field names and values. Those streams are compared against
 * what the object writes, fed back through ReadFields, and checked against what a
 * SerializedFileRoundTrip stores for each local ID. The quality tests point PlayerPrefs at a
 * temporary file, because the start level comes from a stored preference; they also reset the
 * global texture settings that applying a level changes.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"
#include "Support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Names = Testing::FieldNameList;
using Testing::Bytes;
using Testing::FieldNames;
using Testing::ReadFields;
using Testing::SameValues;
using Testing::ScopedObject;
using Testing::StreamBuilder;
using Testing::WriteFields;
using testing::IsEmpty;

// ---- Expected streams ----
// Each lists a class's fields in stream order with an object's values; the
// stream tests and the file round trip check against the same lists.

// Player settings whose reserved fields are empty, as in every object made here.
StreamBuilder PlayerSettingsFields(const PlayerSettings& s)
{
    // Alignment points must match the class's transfer exactly; an Align after each run of bool
    // fields pads the stream back to 4 bytes.
    StreamBuilder stream;
    stream.Field("AndroidProfiler", s.AndroidProfiler).Align();
    stream.Field("defaultScreenOrientation", s.defaultScreenOrientation).Field("targetDevice", s.targetDevice);
    stream.Field("targetPlatform", s.targetPlatform).Field("targetResolution", s.targetResolution).Align();
    stream.StringField("companyName", s.companyName).StringField("productName", s.productName);
    // Written with no field name, so Values() leaves it out, as the list in the stream-order test
    // shows.
    stream.String("");   // m_ReservedString
    stream.Field("defaultScreenWidth", s.defaultScreenWidth).Field("defaultScreenHeight", s.defaultScreenHeight);
    stream.Field("defaultScreenWidthWeb", s.defaultScreenWidthWeb);
    stream.Field("defaultScreenHeightWeb", s.defaultScreenHeightWeb);
    stream.Field("m_RenderingPath", s.m_RenderingPath).Field("displayResolutionDialog", s.displayResolutionDialog);
    stream.Field("allowedAutorotateToPortrait", s.allowedAutorotateToPortrait);
    stream.Field("allowedAutorotateToPortraitUpsideDown", s.allowedAutorotateToPortraitUpsideDown);
    stream.Field("allowedAutorotateToLandscapeRight", s.allowedAutorotateToLandscapeRight);
    stream.Field("allowedAutorotateToLandscapeLeft", s.allowedAutorotateToLandscapeLeft);
    stream.Field("useOSAutorotation", s.useOSAutorotation);
    stream.Field("use32BitDisplayBuffer", s.use32BitDisplayBuffer).Align();
    stream.Field("defaultIsFullScreen", s.defaultIsFullScreen).Field("useAlphaInDashboard", s.useAlphaInDashboard);
    stream.Field("runInBackground", s.runInBackground).Field("captureSingleScreen", s.captureSingleScreen);
    stream.Field("Override IPod Music", s.overrideIPodMusic).Field("usePlayerLog", s.usePlayerLog);
    // Unnamed like the reserved string, so it adds one byte but no entry in Values().
    stream.Put(false);   // m_ReservedFlag
    stream.Field("xboxSkinOnGPU", s.xboxSkinOnGPU).Align();
    const AspectRatios& ratios = s.m_SupportedAspectRatios;
    stream.Field("4:3", ratios.m_4_3).Field("5:4", ratios.m_5_4).Field("16:10", ratios.m_16_10);
    stream.Field("16:9", ratios.m_16_9).Field("Others", ratios.m_Others).Align();
    return stream;
}

// Build settings with the given reserved flags and an empty reserved string.
StreamBuilder BuildSettingsFields(const BuildSettings& s, const std::array<bool, 6>& reservedFlags = {})
{
    StreamBuilder stream;
    // The level count is written as an int32 before the level strings.
    stream.Field("levels.size", static_cast<int32_t>(s.levels.size()));
    for (size_t i = 0; i < s.levels.size(); ++i)
        stream.StringField("levels[" + std::to_string(i) + "]", s.levels[i]);
    // Six one-byte reserved flags, then two named bools and an Align, keep the stream aligned to 4
    // after this block.
    for (const bool flag : reservedFlags)
        stream.Put(flag);
    stream.Field("enableDynamicBatching", s.enableDynamicBatching).Field("isDebugBuild", s.isDebugBuild).Align();
    stream.StringField("m_Version", s.m_Version);
    stream.String("");   // m_ReservedString
    return stream;
}

// The four quality indices in stream order; the defaults are a new object's.
struct QualityIndices {
    // Defaults of a newly created QualitySettings; the stream-order test writes a fresh object and
    // compares it with a stream built from these.
    int32_t standalone = 3;
    int32_t webPlayer = 3;
    int32_t mobile = 2;
    int32_t current = 3;
};

// Quality settings with the given indices and the levels of an object.
StreamBuilder QualitySettingsFields(const QualityIndices& indices, const QualitySettings& quality)
{
    // Level names in index order; each prefixes its level's field names, for example
    // "Good.vSyncCount".
    static const char* const kLevelNames[QualitySettings::kLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                          "Good",    "Beautiful", "Fantastic"};
    StreamBuilder stream;
    stream.Field("m_DefaultStandaloneQuality", indices.standalone);
    stream.Field("m_DefaultWebPlayerQuality", indices.webPlayer);
    stream.Field("m_DefaultMobileQuality", indices.mobile).Field("m_EditorQuality", indices.current);
    for (int i = 0; i < QualitySettings::kLevelCount; ++i) {
        const QualityLevel& level = quality.GetLevel(i);
        const std::string name = std::string(kLevelNames[i]) + ".";
        stream.Field(name + "pixelLightCount", level.pixelLightCount).Field(name + "shadows", level.shadows);
        stream.Field(name + "shadowResolution", level.shadowResolution);
        stream.Field(name + "shadowProjection", level.shadowProjection);
        stream.Field(name + "shadowCascades", level.shadowCascades);
        stream.Field(name + "shadowDistance", level.shadowDistance);
        stream.Field(name + "blendWeights", level.blendWeights).Field(name + "textureQuality", level.textureQuality);
        stream.Field(name + "anisotropicTextures", level.anisotropicTextures);
        stream.Field(name + "antiAliasing", level.antiAliasing).Field(name + "softParticles", level.softParticles);
        // The Align after the two bools makes each level 48 bytes: ten 4-byte fields, two 1-byte
        // bools padded to 4, then vSyncCount.
        stream.Field(name + "softVegetation", level.softVegetation).Align();
        stream.Field(name + "vSyncCount", level.vSyncCount);
    }
    return stream;
}

// Redirects PlayerPrefs to a temporary file for each test and resets the global texture state
// afterwards, so that no test sees another's settings.
class SettingsTests : public testing::Test {
protected:
    void SetUp() override { SetPlayerPrefsPath((m_Folder / "settings.prefs").c_str()); }
    void TearDown() override
    {
        // Clears the redirect before m_Folder is destroyed, so later prefs access cannot use the
        // deleted path.
        SetPlayerPrefsPath(nullptr);
        // Loading quality settings applies a level to the texture settings.
        SetGlobalAnisotropicMode(1);
        SetGlobalMipLevelSkip(0, false);
    }

    Testing::ObjectModelReady m_Ready;
    Testing::TemporaryDirectory m_Folder;
};

// ---- Player settings ----

TEST_F(SettingsTests, PlayerSettingsStreamOrder)
{
    ScopedObject<PlayerSettings> settings = ScopedObject<PlayerSettings>::Create();
    // The field names listed in transfer order, including the reserved ones; any reordering in the
    // class breaks this list.
    EXPECT_EQ(FieldNames(*settings.Get()),
              (Names{"AndroidProfiler", "defaultScreenOrientation", "targetDevice", "targetPlatform",
                     "targetResolution", "companyName", "productName", "m_ReservedString", "defaultScreenWidth",
                     "defaultScreenHeight", "defaultScreenWidthWeb", "defaultScreenHeightWeb", "m_RenderingPath",
                     "displayResolutionDialog", "allowedAutorotateToPortrait",
                     "allowedAutorotateToPortraitUpsideDown", "allowedAutorotateToLandscapeRight",
                     "allowedAutorotateToLandscapeLeft", "useOSAutorotation", "use32BitDisplayBuffer",
                     "defaultIsFullScreen", "useAlphaInDashboard", "runInBackground", "captureSingleScreen",
                     "Override IPod Music", "usePlayerLog", "m_ReservedFlag", "xboxSkinOnGPU",
                     "m_SupportedAspectRatios"}));

    const StreamBuilder fields = PlayerSettingsFields(*settings.Get());
    // The object's own serialisation must match the hand-built stream byte for byte, alignment
    // padding included.
    EXPECT_EQ(WriteFields(*settings.Get()), fields.Get());
    // Default values of a new PlayerSettings; the file round-trip test relies on every one of them
    // being changed.
    EXPECT_EQ(fields.Values(),
              (Names{"AndroidProfiler=0", "defaultScreenOrientation=0", "targetDevice=2", "targetPlatform=1",
                     "targetResolution=0", "companyName=\"\"", "productName=\"\"", "defaultScreenWidth=1024",
                     "defaultScreenHeight=768", "defaultScreenWidthWeb=600", "defaultScreenHeightWeb=450",
                     "m_RenderingPath=1", "displayResolutionDialog=1", "allowedAutorotateToPortrait=1",
                     "allowedAutorotateToPortraitUpsideDown=1", "allowedAutorotateToLandscapeRight=1",
                     "allowedAutorotateToLandscapeLeft=1", "useOSAutorotation=1", "use32BitDisplayBuffer=0",
                     "defaultIsFullScreen=0", "useAlphaInDashboard=0", "runInBackground=0", "captureSingleScreen=0",
                     "Override IPod Music=0", "usePlayerLog=1", "xboxSkinOnGPU=1", "4:3=1", "5:4=1", "16:10=1",
                     "16:9=1", "Others=1"}));
}

TEST_F(SettingsTests, AutorotationFlagsByOrientationIndex)
{
    ScopedObject<PlayerSettings> settings = ScopedObject<PlayerSettings>::Create();
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    // Orientation index 0..3 selects portrait, portrait upside down, landscape right and landscape
    // left, in that order.
    const bool expected[4] = {true, false, true, false};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(settings->GetAutorotationAllowed(index), expected[index]) << index;

    // Indices outside 0..3 return false and log exactly one error, "orientation out of range".
    for (const int index : {4, -1}) {
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(settings->GetAutorotationAllowed(index));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "orientation out of range");
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    }

    // CheckConsistency clamps the rendering path to 0..2: -1 becomes 0, 1 is kept, and 5 becomes
    // 2.
    for (const auto& [path, clamped] : {std::pair{-1, 0}, std::pair{1, 1}, std::pair{5, 2}}) {
        settings->m_RenderingPath = path;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_RenderingPath, clamped);
    }
}

// ---- Build settings ----

TEST_F(SettingsTests, BuildSettingsStreamOrderAndRoundTrip)
{
    ScopedObject<BuildSettings> settings = ScopedObject<BuildSettings>::Create();
    EXPECT_EQ(FieldNames(*settings.Get()),
              (Names{"levels", "m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3", "m_Reserved4",
                     "m_Reserved5", "enableDynamicBatching", "isDebugBuild", "m_Version", "m_ReservedString"}));

    ScopedObject<BuildSettings> source = ScopedObject<BuildSettings>::Create();
    source->levels = {"Assets/Menu.scene", "Assets/Level1.scene"};
    source->enableDynamicBatching = false;
    source->m_Version = "3.4.2f2";
    // The reserved flags are given non-default values so the test can see whether they survive a
    // read followed by a write.
    const StreamBuilder stream = BuildSettingsFields(*source.Get(), {true, false, true});
    ASSERT_TRUE(ReadFields(*settings.Get(), stream.Get()));
    // Level queries depend on ActivateAfterLoad, so it runs before the level count is checked.
    settings->ActivateAfterLoad(1);
    EXPECT_EQ(settings->GetLevelCount(), 2);
    EXPECT_FALSE(settings->enableDynamicBatching);
    // isDebugBuild was not changed on the source, so the value read back is that object's default,
    // true.
    EXPECT_TRUE(settings->isDebugBuild);
    EXPECT_EQ(settings->m_Version, "3.4.2f2");
    EXPECT_EQ(settings->GetPackedVersion(), 0x03428002u);
    // The reserved flags are read but not kept meaningful; the named fields are.
    const Bytes written = WriteFields(*settings.Get());
    ASSERT_EQ(written.size(), stream.Get().size());
    // Rewriting after the read reproduces the input exactly, reserved flag bytes included.
    EXPECT_EQ(written, stream.Get());

    ScopedObject<BuildSettings> defaults = ScopedObject<BuildSettings>::Create();
    // A fresh object carries version "1.6.0"; PackVersionString gives 0x01608000 for it.
    EXPECT_EQ(defaults->m_Version, "1.6.0");
    EXPECT_EQ(defaults->GetPackedVersion(), 0x01608000u);
    EXPECT_TRUE(defaults->enableDynamicBatching);
}

TEST_F(SettingsTests, LevelFilesAndNames)
{
    ScopedObject<BuildSettings> settings = ScopedObject<BuildSettings>::Create();
    settings->levels = {"Assets/Scenes/Menu.scene", "Other/Folder/Level1.level", "Boss"};
    settings->ActivateAfterLoad(1);
    struct LevelCase {
        int index;
        const char* fileName;
        const char* name;
    };
    // Index 0 is "mainData", and index n above 0 is "level" followed by n - 1. The name is the
    // path's last part without extension. Indices out of range give empty strings.
    const LevelCase cases[] = {
        {0, "mainData", "Menu"}, {1, "level0", "Level1"}, {2, "level1", "Boss"}, {3, "", ""}, {-1, "", ""},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(settings->GetLevelFileName(c.index), c.fileName);
        EXPECT_EQ(settings->GetLevelName(c.index), c.name);
    }
    // Name lookup ignores case ("level1" finds "Level1") but does not match prefixes ("Level"
    // gives -1).
    EXPECT_EQ(settings->GetLevelIndexByName("level1"), 1);
    EXPECT_EQ(settings->GetLevelIndexByName("MENU"), 0);
    EXPECT_EQ(settings->GetLevelIndexByName("Level"), -1);

    // A build without levels plays "mainData" as one unnamed level.
    ScopedObject<BuildSettings> empty = ScopedObject<BuildSettings>::Create();
    empty->ActivateAfterLoad(1);
    // With no levels listed, one level still exists: file "mainData" with an empty name, found by
    // the empty name.
    EXPECT_EQ(empty->GetLevelCount(), 1);
    EXPECT_EQ(empty->GetLevelFileName(0), "mainData");
    EXPECT_EQ(empty->GetLevelName(0), "");
    EXPECT_EQ(empty->GetLevelIndexByName(""), 0);
}

TEST_F(SettingsTests, PackVersionString)
{
    struct VersionCase {
        const char* text;
        uint32_t packed;
    };
    // The expected values place the major number's digits in the top byte, then minor, patch and
    // release letter a nibble each, and the build number in the low three nibbles. Example:
    // "3.4.2f2" gives 03, 4, 2, 8, 002. The letter nibble is 2 for d, 4 for a, 6 for b and 8 for f
    // or r; 0 for x or no letter gives 8. An empty string gives 0.
    const VersionCase cases[] = {
        {"3.4.2f2", 0x03428002u},
        {"1.6.0", 0x01608000u},
        {"3.4.0a1", 0x03404001u},
        {"", 0u},
        {"3.4.0b7", 0x03406007u},
        {"3.4.0d3", 0x03402003u},
        {"3.4.0r12", 0x03408012u},
        {"3.4.0x1", 0x03400001u},
        {"12.1.3f456", 0x12138456u},
        {"93.1.0f1", 0x93108001u},
        {"19.1", 0x01000001u},   // a second digit 9 is not taken: it is read as the letter
        {"3", 0x03008000u},
        {"3.4", 0x03408000u},
        // Characters where digits belong count as 0, never as negative nibbles.
        {"x.y.zf!", 0x00008000u},
        {"3.4.2f2 ", 0x03428020u},
        {"3.?.2f", 0x03028000u},
        {".", 0x00008000u},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PackVersionString(c.text), c.packed);
    }
    // Release letters order d < a < b < f for equal numbers.
    EXPECT_LT(PackVersionString("3.4.0d1"), PackVersionString("3.4.0a1"));
    // With the letter nibble above the build number, the letter decides the order before the build
    // number does.
    EXPECT_LT(PackVersionString("3.4.0a1"), PackVersionString("3.4.0b1"));
    EXPECT_LT(PackVersionString("3.4.0b1"), PackVersionString("3.4.0f1"));
}

// ---- Quality settings ----

constexpr size_t kQualityLevelBytes = 48;

TEST_F(SettingsTests, QualityDefaultsAndStreamOrder)
{
    // A fresh object's field order and per-level defaults are checked here against
    // QualitySettingsFields.
    ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
    EXPECT_EQ(FieldNames(*quality.Get()),
              (Names{"m_DefaultStandaloneQuality", "m_DefaultWebPlayerQuality", "m_DefaultMobileQuality",
                     "m_EditorQuality", "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    EXPECT_EQ(FieldNames(*quality.Get(), "Good"),
              (Names{"pixelLightCount", "shadows", "shadowResolution", "shadowProjection", "shadowCascades",
                     "shadowDistance", "blendWeights", "textureQuality", "anisotropicTextures", "antiAliasing",
                     "softParticles", "softVegetation", "vSyncCount"}));

    struct LevelDefaults {
        int32_t lights, shadows, resolution, projection, cascades;
        float distance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation;
    };
    // One row per level, Fastest to Fantastic, in LevelDefaults' member order; distances rise from
    // 15 to 150.
    const LevelDefaults defaults[6] = {
        {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false}, {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false},
        {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false}, {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true},
        {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true},   {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const LevelDefaults& d = defaults[i];
        const QualityLevel& level = quality->GetLevel(i);
        EXPECT_EQ(level.pixelLightCount, d.lights);
        EXPECT_EQ(level.shadows, d.shadows);
        EXPECT_EQ(level.shadowResolution, d.resolution);
        EXPECT_EQ(level.shadowProjection, d.projection);
        EXPECT_EQ(level.shadowCascades, d.cascades);
        EXPECT_EQ(level.shadowDistance, d.distance);
        EXPECT_EQ(level.blendWeights, d.blendWeights);
        EXPECT_EQ(level.textureQuality, d.textureQuality);
        EXPECT_EQ(level.anisotropicTextures, d.anisotropic);
        EXPECT_EQ(level.antiAliasing, d.antiAliasing);
        EXPECT_EQ(level.vSyncCount, d.vSync);
        EXPECT_EQ(level.softParticles, d.softParticles);
        EXPECT_EQ(level.softVegetation, d.softVegetation);
    }
    const Bytes expected = QualitySettingsFields(QualityIndices(), *quality.Get()).Get();
    // Four int32 indices (16 bytes) plus six levels of 48 bytes each gives 304 bytes.
    EXPECT_EQ(expected.size(), 16 + 6 * kQualityLevelBytes);
    EXPECT_EQ(WriteFields(*quality.Get()), expected);
    EXPECT_EQ(quality->GetDefaultMobileQuality(), 2);
    EXPECT_EQ(quality->GetCurrentIndex(), 3);
}

TEST_F(SettingsTests, QualityLevelStartsAtTheStoredChoiceOrTheMobileDefault)
{
    struct ChoiceCase {
        const char* name;
        bool stored;
        int preference;
        int32_t mobileDefault;
        int expected;
    };
    // The stored preference is clamped to 0..5 (7 becomes 5, -2 becomes 0). Without one, the
    // mobile default is used, clamped the same way (9 becomes 5).
    const ChoiceCase cases[] = {
        {"no stored choice: the mobile default", false, 0, 1, 1},
        {"stored choice", true, 4, 1, 4},
        {"stored 7 selects the best level", true, 7, 1, 5},
        {"stored -2 selects the fastest level", true, -2, 1, 0},
        {"a mobile default out of range is clamped", false, 0, 9, 5},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the key first, so a value stored by an earlier case cannot leak into a
        // case that expects none.
        PlayerPrefs::DeleteKey("VeltoGraphicsQuality");
        if (c.stored)
            PlayerPrefs::SetInt("VeltoGraphicsQuality", c.preference);

        // Whatever the file gives as the current level, it is not the start level.
        QualityIndices indices;
        indices.mobile = c.mobileDefault;
        // The current index in the stream is 0 here, so a result of 0 would mean the stored value
        // was used as the start level.
        indices.current = 0;
        ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
        ASSERT_TRUE(ReadFields(*quality.Get(), QualitySettingsFields(indices, *quality.Get()).Get()));
        // Clamping of the mobile default happens in CheckConsistency, before ActivateAfterLoad
        // chooses the level.
        quality->CheckConsistency();
        quality->ActivateAfterLoad(1);
        EXPECT_EQ(quality->GetCurrentIndex(), c.expected);
        // GetCurrent must refer to the very level at the chosen index, not to a copy.
        EXPECT_EQ(&quality->GetCurrent(), &quality->GetLevel(c.expected));
    }
}

TEST_F(SettingsTests, QualityConsistencyRules)
{
    ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
    struct RuleCase {
        int32_t input;
        int32_t cascades;   // also blend weights
        int32_t antiAliasing;
    };
    // Cascades and blend weights round down to 1, 2 or 4, with anything below 2 giving 1.
    // Anti-aliasing rounds down to 0, 2, 4 or 8, with 16 capped at 8.
    const RuleCase cases[] = {
        {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}, {3, 2, 2}, {4, 4, 4},
        {5, 4, 4},  {6, 4, 4}, {7, 4, 4}, {8, 4, 8}, {16, 4, 8},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.input);
        QualityLevel& level = quality->GetLevel(0);
        level.shadowCascades = c.input;
        level.blendWeights = c.input;
        level.antiAliasing = c.input;
        quality->CheckConsistency();
        EXPECT_EQ(level.shadowCascades, c.cascades);
        EXPECT_EQ(level.blendWeights, c.cascades);
        EXPECT_EQ(level.antiAliasing, c.antiAliasing);
    }
    QualityLevel& level = quality->GetLevel(1);
    // Aggregate order matches the stream order. Out-of-range values clamp to 0 for negatives, 2
    // for shadows and vSync, 3 for resolution and texture quality, 1 for projection, and 0.0 for a
    // negative distance.
    level = QualityLevel{-3, 5, 9, 2, 1, -1.0f, 1, 7, -4, 0, true, false, 3};
    quality->CheckConsistency();
    EXPECT_EQ(level.pixelLightCount, 0);
    EXPECT_EQ(level.shadows, 2);
    EXPECT_EQ(level.shadowResolution, 3);
    EXPECT_EQ(level.shadowProjection, 1);
    EXPECT_EQ(level.shadowDistance, 0.0f);
    EXPECT_EQ(level.textureQuality, 3);
    EXPECT_EQ(level.anisotropicTextures, 0);
    EXPECT_EQ(level.vSyncCount, 2);
}

TEST_F(SettingsTests, ApplyingTheLevelSetsTheTextureSettings)
{
    ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
    // Indices are applied out of order, so each global value must come from the level just chosen,
    // not from a previous one.
    for (const int index : {4, 0, 2}) {
        SCOPED_TRACE(index);
        PlayerPrefs::SetInt("VeltoGraphicsQuality", index);
        // Applying the chosen level copies its anisotropic setting and its texture quality into
        // the global texture state; TearDown undoes this.
        quality->ActivateAfterLoad(1);
        EXPECT_EQ(GetGlobalAnisotropicMode(), quality->GetLevel(index).anisotropicTextures);
        EXPECT_EQ(GetGlobalMipLevelSkip(), quality->GetLevel(index).textureQuality);
    }
}

// ---- Settings in a file ----

// Every field of a level moved off its default, within its range.
QualityLevel ChangedLevel(const QualityLevel& d)
{
    // Cycles 1 to 2 to 4 to 1, so a value that CheckConsistency allows always becomes a different
    // allowed value.
    const auto nextOf124 = [](int32_t value) { return value == 1 ? 2 : value == 2 ? 4 : 1; };
    QualityLevel level;
    level.pixelLightCount = d.pixelLightCount + 5;
    // Modulo arithmetic stays inside each field's clamped range, so the changed level passes
    // CheckConsistency unchanged.
    level.shadows = (d.shadows + 1) % 3;
    level.shadowResolution = (d.shadowResolution + 1) % 4;
    level.shadowProjection = 1 - d.shadowProjection;
    level.shadowCascades = nextOf124(d.shadowCascades);
    level.shadowDistance = d.shadowDistance + 0.5f;
    level.blendWeights = nextOf124(d.blendWeights);
    level.textureQuality = (d.textureQuality + 1) % 4;
    level.anisotropicTextures = (d.anisotropicTextures + 1) % 4;
    // Cycles 0, 2, 4 and 8 in turn, always giving another allowed anti-aliasing value.
    level.antiAliasing = d.antiAliasing == 8 ? 0 : d.antiAliasing == 0 ? 2 : d.antiAliasing * 2;
    level.softParticles = !d.softParticles;
    level.softVegetation = !d.softVegetation;
    level.vSyncCount = (d.vSyncCount + 1) % 3;
    return level;
}

TEST_F(SettingsTests, SettingsRoundTripThroughAFileInTheirStreamOrder)
{
    ScopedObject<PlayerSettings> player = ScopedObject<PlayerSettings>::Create();
    // Every field is moved off its default, as the SameValues checks below confirm. A field
    // written in the wrong place or skipped therefore shows up as a mismatch rather than as a
    // default value that happens to match.
    player->AndroidProfiler = true;
    player->defaultScreenOrientation = 3;
    player->targetDevice = 0;
    player->targetPlatform = 9;
    player->targetResolution = 2;
    player->companyName = "Company";
    player->productName = "Shooter";
    player->defaultScreenWidth = 480;
    player->defaultScreenHeight = 320;
    player->defaultScreenWidthWeb = 800;
    player->defaultScreenHeightWeb = 500;
    player->m_RenderingPath = 2;
    player->displayResolutionDialog = 0;
    player->allowedAutorotateToPortrait = false;
    player->allowedAutorotateToPortraitUpsideDown = false;
    player->allowedAutorotateToLandscapeRight = false;
    player->allowedAutorotateToLandscapeLeft = false;
    player->useOSAutorotation = false;
    player->use32BitDisplayBuffer = true;
    player->defaultIsFullScreen = true;
    player->useAlphaInDashboard = true;
    player->runInBackground = true;
    player->captureSingleScreen = true;
    player->overrideIPodMusic = true;
    player->usePlayerLog = false;
    player->xboxSkinOnGPU = false;
    player->m_SupportedAspectRatios = AspectRatios{false, false, false, false, false};

    ScopedObject<BuildSettings> build = ScopedObject<BuildSettings>::Create();
    build->levels = {"Assets/Menu.scene", "Assets/Level1.scene", "Assets/Boss.scene"};
    build->enableDynamicBatching = false;
    build->isDebugBuild = false;
    build->m_Version = "3.4.2f2";

    ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
    for (int i = 0; i < QualitySettings::kLevelCount; ++i)
        quality->GetLevel(i) = ChangedLevel(quality->GetLevel(i));
    // Standalone 1, web player 4, mobile 5, current 5: each differs from the defaults 3, 3, 2, 3.
    // The current index equals the mobile default because reading replaces it with that default.
    const QualityIndices indices{1, 4, 5, 5};   // reading makes the mobile default current
    // The indices can only be set by reading a stream, so the object is loaded from one built with
    // its own changed levels.
    ASSERT_TRUE(ReadFields(*quality.Get(), QualitySettingsFields(indices, *quality.Get()).Get()));

    ScopedObject<PlayerSettings> defaultPlayer = ScopedObject<PlayerSettings>::Create();
    ScopedObject<BuildSettings> defaultBuild = ScopedObject<BuildSettings>::Create();
    ScopedObject<QualitySettings> defaultQuality = ScopedObject<QualitySettings>::Create();
    // SameValues lists the fields whose values match; an empty result means that no field kept its
    // default.
    EXPECT_THAT(SameValues(PlayerSettingsFields(*player.Get()), PlayerSettingsFields(*defaultPlayer.Get())),
                IsEmpty());
    EXPECT_THAT(SameValues(BuildSettingsFields(*build.Get()), BuildSettingsFields(*defaultBuild.Get())), IsEmpty());
    EXPECT_THAT(SameValues(QualitySettingsFields(indices, *quality.Get()),
                           QualitySettingsFields(QualityIndices(), *defaultQuality.Get())),
                IsEmpty());

    // Written together, as the global-manager file holds them.
    Testing::SerializedFileRoundTrip file;
    // Written in this order, the three objects get local IDs 1, 2 and 3, which the StoredBytes and
    // Load calls below rely on.
    ASSERT_TRUE(file.Write({player.Get(), build.Get(), quality.Get()}));
    EXPECT_EQ(file.StoredBytes(1), PlayerSettingsFields(*player.Get()).Get());
    EXPECT_EQ(file.StoredBytes(2), BuildSettingsFields(*build.Get()).Get());
    EXPECT_EQ(file.StoredBytes(3), QualitySettingsFields(indices, *quality.Get()).Get());

    // With no stored preference, loading starts the quality level at the mobile default, 5.
    PlayerPrefs::DeleteKey("VeltoGraphicsQuality");
    ScopedObject<PlayerSettings> loadedPlayer = file.Load<PlayerSettings>(1);
    ScopedObject<BuildSettings> loadedBuild = file.Load<BuildSettings>(2);
    ScopedObject<QualitySettings> loadedQuality = file.Load<QualitySettings>(3);
    ASSERT_NE(loadedPlayer.Get(), nullptr);
    ASSERT_NE(loadedBuild.Get(), nullptr);
    ASSERT_NE(loadedQuality.Get(), nullptr);

    EXPECT_EQ(PlayerSettingsFields(*loadedPlayer.Get()).Values(), PlayerSettingsFields(*player.Get()).Values());
    // Writing the loaded object again must give the stored bytes, which shows that nothing is lost
    // or reordered between reading and writing.
    EXPECT_EQ(WriteFields(*loadedPlayer.Get()), file.StoredBytes(1));
    // The absolute URL is not among the serialised fields, so a loaded object has an empty one.
    EXPECT_TRUE(loadedPlayer->GetAbsoluteURL().empty());

    EXPECT_EQ(BuildSettingsFields(*loadedBuild.Get()).Values(), BuildSettingsFields(*build.Get()).Values());
    EXPECT_EQ(WriteFields(*loadedBuild.Get()), file.StoredBytes(2));
    // Level file names work without an explicit ActivateAfterLoad call, because loading from the
    // file activates the object.
    EXPECT_EQ(loadedBuild->GetLevelFileName(2), "level1");   // activated after loading
    EXPECT_EQ(loadedBuild->GetPackedVersion(), 0x03428002u);

    EXPECT_EQ(QualitySettingsFields(indices, *loadedQuality.Get()).Values(),
              QualitySettingsFields(indices, *quality.Get()).Values());
    EXPECT_EQ(WriteFields(*loadedQuality.Get()), file.StoredBytes(3));
    EXPECT_EQ(loadedQuality->GetDefaultMobileQuality(), 5);
    // The current index is 5 from the mobile default, which matches the current index in the
    // stored stream.
    EXPECT_EQ(loadedQuality->GetCurrentIndex(), 5);
}

} // namespace
} // namespace Velto

