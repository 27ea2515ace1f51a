#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Names = Testing::FieldNameList;
using Testing::Bytes;
using Testing::FieldNames;
using Testing::ReadFields;
using Testing::ScopedObject;
using Testing::StreamBuilder;
using Testing::WriteFields;

class SettingsTests : public testing::Test {
protected:
    void SetUp() override { SetPlayerPrefsPath((m_Folder / "settings.prefs").c_str()); }
    void TearDown() override { SetPlayerPrefsPath(nullptr); }

    Testing::ObjectModelReady m_Ready;
    Testing::TemporaryDirectory m_Folder;
};

// ---- Player settings ----

TEST_F(SettingsTests, PlayerSettingsStreamOrder)
{
    ScopedObject<PlayerSettings> settings = ScopedObject<PlayerSettings>::Create();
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

    StreamBuilder expected;
    expected.Put<uint8_t>(0).Align();
    expected.Put<int32_t>(0).Put<int32_t>(2).Put<int32_t>(1).Put<int32_t>(0).Align();
    expected.String("").String("").String("");
    for (const int32_t value : {1024, 768, 600, 450, 1, 1})
        expected.Put(value);
    for (const uint8_t flag : {1, 1, 1, 1, 1, 0})
        expected.Put(flag);
    expected.Align();
    for (const uint8_t flag : {0, 0, 0, 0, 0, 1, 0, 1})
        expected.Put(flag);
    expected.Align();
    for (int i = 0; i < 5; ++i)
        expected.Put<uint8_t>(1);
    expected.Align();
    EXPECT_EQ(WriteFields(*settings.Get()), expected.Get());
}

TEST_F(SettingsTests, PlayerSettingsRoundTrip)
{
    ScopedObject<PlayerSettings> source = ScopedObject<PlayerSettings>::Create();
    source->AndroidProfiler = true;
    source->defaultScreenOrientation = 3;
    source->companyName = "Company";
    source->productName = "Shooter";
    source->defaultScreenWidth = 480;
    source->allowedAutorotateToPortraitUpsideDown = false;
    source->use32BitDisplayBuffer = true;
    source->runInBackground = true;
    source->overrideIPodMusic = true;
    source->usePlayerLog = false;
    source->m_SupportedAspectRatios.m_16_9 = false;
    const Bytes bytes = WriteFields(*source.Get());

    ScopedObject<PlayerSettings> copy = ScopedObject<PlayerSettings>::Create();
    ASSERT_TRUE(ReadFields(*copy.Get(), bytes));
    EXPECT_EQ(WriteFields(*copy.Get()), bytes);
    EXPECT_TRUE(copy->AndroidProfiler);
    EXPECT_EQ(copy->defaultScreenOrientation, 3);
    EXPECT_EQ(copy->productName, "Shooter");
    EXPECT_EQ(copy->defaultScreenWidth, 480);
    EXPECT_FALSE(copy->allowedAutorotateToPortraitUpsideDown);
    EXPECT_TRUE(copy->runInBackground);
    EXPECT_FALSE(copy->usePlayerLog);
    EXPECT_FALSE(copy->m_SupportedAspectRatios.m_16_9);
    EXPECT_TRUE(copy->GetAbsoluteURL().empty());
}

TEST_F(SettingsTests, AutorotationFlagsByOrientationIndex)
{
    ScopedObject<PlayerSettings> settings = ScopedObject<PlayerSettings>::Create();
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    const bool expected[4] = {true, false, true, false};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(settings->GetAutorotationAllowed(index), expected[index]) << index;

    for (const int index : {4, -1}) {
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(settings->GetAutorotationAllowed(index));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, "orientation out of range");
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    }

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

    StreamBuilder stream;
    stream.Put<int32_t>(2).String("Assets/Menu.scene").String("Assets/Level1.scene");
    for (const uint8_t flag : {1, 0, 1, 0, 0, 0, 0, 1})
        stream.Put(flag);
    stream.Align().String("3.4.2f2").String("");
    ASSERT_TRUE(ReadFields(*settings.Get(), stream.Get()));
    settings->ActivateAfterLoad(1);
    EXPECT_EQ(settings->GetLevelCount(), 2);
    EXPECT_FALSE(settings->enableDynamicBatching);
    EXPECT_TRUE(settings->isDebugBuild);
    EXPECT_EQ(settings->m_Version, "3.4.2f2");
    EXPECT_EQ(settings->GetPackedVersion(), 0x03428002u);
    // The reserved flags are read but not kept meaningful; the named fields are.
    const Bytes written = WriteFields(*settings.Get());
    ASSERT_EQ(written.size(), stream.Get().size());
    EXPECT_EQ(written, stream.Get());

    ScopedObject<BuildSettings> defaults = ScopedObject<BuildSettings>::Create();
    EXPECT_EQ(defaults->m_Version, "1.6.0");
    EXPECT_EQ(defaults->GetPackedVersion(), 0x01608000u);
    EXPECT_TRUE(defaults->enableDynamicBatching);
}

TEST_F(SettingsTests, LevelFilesAndNames)
{
    ScopedObject<BuildSettings> settings = ScopedObject<BuildSettings>::Create();
    settings->levels = {"Assets/Scenes/Menu.scene", "Other/Folder/Level1.unity", "Boss"};
    settings->ActivateAfterLoad(1);
    struct LevelCase {
        int index;
        const char* fileName;
        const char* name;
    };
    const LevelCase cases[] = {
        {0, "mainData", "Menu"}, {1, "level0", "Level1"}, {2, "level1", "Boss"}, {3, "", ""}, {-1, "", ""},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(settings->GetLevelFileName(c.index), c.fileName);
        EXPECT_EQ(settings->GetLevelName(c.index), c.name);
    }
    EXPECT_EQ(settings->GetLevelIndexByName("level1"), 1);
    EXPECT_EQ(settings->GetLevelIndexByName("MENU"), 0);
    EXPECT_EQ(settings->GetLevelIndexByName("Level"), -1);

    // A build without levels plays "mainData" as one unnamed level.
    ScopedObject<BuildSettings> empty = ScopedObject<BuildSettings>::Create();
    empty->ActivateAfterLoad(1);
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
    EXPECT_LT(PackVersionString("3.4.0a1"), PackVersionString("3.4.0b1"));
    EXPECT_LT(PackVersionString("3.4.0b1"), PackVersionString("3.4.0f1"));
}

// ---- Quality settings ----

constexpr size_t kQualityLevelBytes = 48;

TEST_F(SettingsTests, QualityDefaultsAndStreamOrder)
{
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
    const LevelDefaults defaults[6] = {
        {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false}, {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false},
        {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false}, {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true},
        {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true},   {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true},
    };
    StreamBuilder expected;
    expected.Put<int32_t>(3).Put<int32_t>(3).Put<int32_t>(2).Put<int32_t>(3);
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
        expected.Put(d.lights).Put(d.shadows).Put(d.resolution).Put(d.projection).Put(d.cascades).Put(d.distance);
        expected.Put(d.blendWeights).Put(d.textureQuality).Put(d.anisotropic).Put(d.antiAliasing);
        expected.Put(d.softParticles).Put(d.softVegetation).Align().Put(d.vSync);
    }
    EXPECT_EQ(expected.Get().size(), 16 + 6 * kQualityLevelBytes);
    EXPECT_EQ(WriteFields(*quality.Get()), expected.Get());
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
    const ChoiceCase cases[] = {
        {"no stored choice: the mobile default", false, 0, 1, 1},
        {"stored choice", true, 4, 1, 4},
        {"stored 7 selects the best level", true, 7, 1, 5},
        {"stored -2 selects the fastest level", true, -2, 1, 0},
        {"a mobile default out of range is clamped", false, 0, 9, 5},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::DeleteKey("VeltoGraphicsQuality");
        if (c.stored)
            PlayerPrefs::SetInt("VeltoGraphicsQuality", c.preference);

        ScopedObject<QualitySettings> source = ScopedObject<QualitySettings>::Create();
        Bytes bytes = WriteFields(*source.Get());
        std::memcpy(bytes.data() + 8, &c.mobileDefault, 4);
        const int32_t editorQuality = 0;   // whatever the file says, it is not the start level
        std::memcpy(bytes.data() + 12, &editorQuality, 4);

        ScopedObject<QualitySettings> quality = ScopedObject<QualitySettings>::Create();
        ASSERT_TRUE(ReadFields(*quality.Get(), bytes));
        quality->CheckConsistency();
        quality->ActivateAfterLoad(1);
        EXPECT_EQ(quality->GetCurrentIndex(), c.expected);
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
    for (const int index : {4, 0, 2}) {
        SCOPED_TRACE(index);
        PlayerPrefs::SetInt("VeltoGraphicsQuality", index);
        quality->ActivateAfterLoad(1);
        EXPECT_EQ(GetGlobalAnisotropicMode(), quality->GetLevel(index).anisotropicTextures);
        EXPECT_EQ(GetGlobalMipLevelSkip(), quality->GetLevel(index).textureQuality);
    }
    SetGlobalAnisotropicMode(1);
    SetGlobalMipLevelSkip(0, false);
}

} // namespace
} // namespace Velto
