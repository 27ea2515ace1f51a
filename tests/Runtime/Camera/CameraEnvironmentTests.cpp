/*
 * Checks what a CameraEnvironment answers to each question cameras ask, with every answer turned
 * into text so one table of strings can compare them. The null environment must give the default
 * answers and log once per instance. Installing an environment and then installing nullptr must
 * bring the null one back. The player's environment is checked twice: with empty manager slots it
 * gives the same defaults without logging, and with quality, player and build settings managers in
 * their slots it reads its answers from them. Tests that fill slots empty them again before they
 * end.
 */
#include "Runtime/Camera/CameraEnvironment.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/NullCameraEnvironment.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerCameraEnvironment.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// One question cameras ask of their environment, and the answer as text.
struct Question {
    // Passed to SCOPED_TRACE, so a failing expectation names the question it came from.
    const char* name;
    // A captureless lambda stored as a plain function pointer; it asks one thing and renders the
    // result as text, so numbers, flags and lookups all compare as strings.
    std::string (*ask)(CameraEnvironment& environment);
};

std::string Found(const void* object)
{
    // Lookups are reduced to whether anything came back; the expected answers only ever check for
    // "none", so which object was found never matters.
    return object != nullptr ? "found" : "none";
}

// Index i of this table pairs with index i of kDefaultAnswers and of the expected array in the
// settings test; a new question needs an answer at the same index in both. The text-mesh question
// returns nothing, so its lambda calls it and reports "cleared".
const Question kQuestions[] = {
    {"text meshes", [](CameraEnvironment& e) { e.ClearTextMeshCache(); return std::string("cleared"); }},
    {"anti-aliasing", [](CameraEnvironment& e) { return std::to_string(e.GetAntiAliasing()); }},
    {"soft particles", [](CameraEnvironment& e) { return std::to_string(e.GetSoftParticles()); }},
    {"soft vegetation", [](CameraEnvironment& e) { return std::to_string(e.GetSoftVegetation()); }},
    {"blend weights", [](CameraEnvironment& e) { return std::to_string(e.GetBlendWeights()); }},
    {"pixel lights", [](CameraEnvironment& e) { return std::to_string(e.GetPixelLightCount()); }},
    {"dynamic batching", [](CameraEnvironment& e) { return std::to_string(e.GetDynamicBatching()); }},
    {"rendering path", [](CameraEnvironment& e) { return std::to_string(e.GetDefaultRenderingPath()); }},
    {"shader", [](CameraEnvironment& e) { return Found(e.FindShader("Hidden/Camera-DepthTexture")); }},
    {"built-in shader", [](CameraEnvironment& e) { return Found(e.FindBuiltinShader("Internal-BlitCopy.shader")); }},
    {"built-in texture", [](CameraEnvironment& e) { return Found(e.FindBuiltinTexture("Soft.psd")); }},
};

// What cameras get without settings or resources: the mobile default
// quality level's answers, dynamic batching on, forward rendering, nothing found.
const char* const kDefaultAnswers[] = {"cleared", "0", "0", "0", "2", "0", "1", "1", "none", "none", "none"};
// Keeps the two tables the same length at compile time; it cannot check that the entries line up
// by meaning.
static_assert(std::size(kDefaultAnswers) == std::size(kQuestions));

// Without a GUI, settings or resources the null environment gives the
// default answers and says once, whichever question comes first, that
// nothing is installed.
TEST(CameraEnvironmentTests, TheNullEnvironmentAnswersWithTheDefaultsAndLogsOnce)
{
    // A fresh capture and a fresh null environment per question make that question the very first
    // one this instance is asked.
    for (size_t i = 0; i < std::size(kQuestions); ++i) {
        SCOPED_TRACE(kQuestions[i].name);
        Testing::ConsoleCapture capture;
        NullCameraEnvironment null;
        EXPECT_STREQ(null.GetName(), "null camera environment");
        // Asking three times shows the answer is stable and that repeating the question adds no
        // report.
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(kQuestions[i].ask(null), kDefaultAnswers[i]);
        // Every question is then asked, including this one again; the single report that follows
        // shows the log is once per instance, not once per question.
        for (const Question& other : kQuestions)
            other.ask(null);
        // ASSERT ends this iteration before Reports()[0] is read when the count is wrong.
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find("no camera environment is installed"), std::string::npos);
    }
}

TEST(CameraEnvironmentTests, InstallingNullBringsBackTheNullEnvironment)
{
    // A real environment that was installed is remembered for restoring; if the null one was
    // installed, nullptr is saved, which the last step uses to bring the null one back.
    CameraEnvironment* const saved = IsNullCameraEnvironmentInstalled() ? nullptr : &GetCameraEnvironment();
    NullCameraEnvironment other;
    SetCameraEnvironment(&other);
    EXPECT_EQ(&GetCameraEnvironment(), &other);
    EXPECT_FALSE(IsNullCameraEnvironmentInstalled());
    // Installing nullptr does not leave the camera code without an environment; the null
    // environment becomes the installed one again.
    SetCameraEnvironment(nullptr);
    EXPECT_TRUE(IsNullCameraEnvironmentInstalled());
    EXPECT_STREQ(GetCameraEnvironment().GetName(), "null camera environment");
    SetCameraEnvironment(saved);
}

// The player's environment without the settings managers answers as their
// defaults do, silently.
TEST(CameraEnvironmentTests, ThePlayerEnvironmentWithoutSettingsGivesTheDefaults)
{
    // The player environment is fetched only after the object model is set up for tests; no
    // manager slot is filled here.
    Testing::InitializeObjectModelForTests();
    Testing::ConsoleCapture capture;
    PlayerCameraEnvironment& player = GetPlayerCameraEnvironment();
    EXPECT_STREQ(player.GetName(), "player camera environment");
    for (size_t i = 0; i < std::size(kQuestions); ++i) {
        SCOPED_TRACE(kQuestions[i].name);
        EXPECT_EQ(kQuestions[i].ask(player), kDefaultAnswers[i]);
    }
    // Unlike the null environment, missing settings managers produce no report at all.
    EXPECT_TRUE(capture.Reports().empty());
}

// With the settings managers in their slots the player's environment reads
// the current quality level, the player settings and the build settings.
TEST(CameraEnvironmentTests, ThePlayerEnvironmentReadsTheSettingsManagers)
{
    Testing::InitializeObjectModelForTests();
    Testing::ScopedObject<QualitySettings> quality = Testing::ScopedObject<QualitySettings>::Create();
    Testing::ScopedObject<PlayerSettings> playerSettings = Testing::ScopedObject<PlayerSettings>::Create();
    Testing::ScopedObject<BuildSettings> build = Testing::ScopedObject<BuildSettings>::Create();
    // Only the level at the current index is edited, which is the level the test expects the
    // environment to read.
    QualityLevel& level = quality->GetLevel(quality->GetCurrentIndex());
    level.antiAliasing = 4;
    level.softParticles = true;
    level.softVegetation = true;
    level.blendWeights = 4;
    level.pixelLightCount = 3;
    // Both values differ from the defaults (rendering path "1", batching "1"), so reading them
    // shows up in the answers.
    playerSettings->m_RenderingPath = 0;
    build->enableDynamicBatching = false;
    SetManagerByIndex(kQualitySettingsSlot, quality.Get());
    SetManagerByIndex(kPlayerSettingsSlot, playerSettings.Get());
    SetManagerByIndex(kBuildSettingsSlot, build.Get());

    PlayerCameraEnvironment& player = GetPlayerCameraEnvironment();
    // Traced against the edits above: anti-aliasing 4, both soft flags true give "1", blend
    // weights 4, three pixel lights, batching off gives "0", rendering path 0; the lookups stay
    // "none" because these managers supply no shaders or textures.
    const char* const expected[] = {"cleared", "4", "1", "1", "4", "3", "0", "0", "none", "none", "none"};
    for (size_t i = 0; i < std::size(kQuestions); ++i) {
        SCOPED_TRACE(kQuestions[i].name);
        EXPECT_EQ(kQuestions[i].ask(player), expected[i]);
    }

    // The scoped managers go away when the test ends, so the slots are emptied here rather than
    // left pointing at them for later tests.
    SetManagerByIndex(kQualitySettingsSlot, nullptr);
    SetManagerByIndex(kPlayerSettingsSlot, nullptr);
    SetManagerByIndex(kBuildSettingsSlot, nullptr);
}

} // namespace
} // namespace Velto
