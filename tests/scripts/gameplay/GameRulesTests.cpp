#include "PlatformDependent/LinuxPlayer/AppController.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Mono/NativeEntryPoints.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The game's rule scenarios (scripts/*.cs), played by the player itself in
// this process on the rules bundle: GameRuleRunner runs every rule frame by
// frame (1/32 s a frame, a fixed seed) across the bundle's levels and logs
// each failed check. The rules read what the game's scripts only write (a GUI
// text's text, whether a behaviour, renderer or collider is on) through the two native
// calls below.
namespace Velto {
namespace {

extern "C" const char* RuleProbe_Text(int32_t instanceID)
{
    static std::string s_Text;
    const GUIText* text = DynamicObjectCast<GUIText>(LookupObjectByInstanceID(instanceID));
    s_Text = text != nullptr ? text->GetText() : std::string();
    return s_Text.c_str();
}

extern "C" int32_t RuleProbe_Enabled(int32_t instanceID)
{
    Object* object = LookupObjectByInstanceID(instanceID);
    if (const Behaviour* behaviour = DynamicObjectCast<Behaviour>(object))
        return behaviour->GetEnabled() ? 1 : 0;
    if (const Renderer* renderer = DynamicObjectCast<Renderer>(object))
        return renderer->GetEnabled() ? 1 : 0;
    if (const Collider* collider = DynamicObjectCast<Collider>(object))
        return collider->GetEnabled() ? 1 : 0;
    return 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines between the first line holding `from` and the next holding `to`.
std::vector<std::string> LinesBetween(const std::vector<std::string>& lines, const std::string& from,
                                      const std::string& to)
{
    std::vector<std::string> between;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!inside && line.find(from) != std::string::npos) {
            inside = true;
        } else if (inside) {
            if (line.find(to) != std::string::npos)
                break;
            between.push_back(line);
        }
    }
    return between;
}

class GameRulesTests : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const NativeEntryPoint kProbes[] = {
            {"RuleProbe_Text", reinterpret_cast<void*>(&RuleProbe_Text)},
            {"RuleProbe_Enabled", reinterpret_cast<void*>(&RuleProbe_Enabled)},
        };
        RegisterNativeEntryPoints("VeltoRuleProbes", kProbes);
    }
};

TEST_F(GameRulesTests, EveryRuleHolds)
{
    Testing::TemporaryDirectory scratch;
    SetPlayerPrefsPath((scratch / "rules.prefs").c_str());
    Testing::ConsoleCapture console;
    SetPlayerPrefsTrace(true);
    ShellOptions options;
    options.bundlePath = VELTO_GAME_RULES_BUNDLE;
    options.asFastAsPossible = true;
    options.framesPerSecond = 32;
    options.seeded = true;
    options.seed = 7;
    // Far more than the rules take: a rule that never ends stops here.
    options.frameCount = 20000;
    int status = -1;
    {
        AppController player(options);
        status = player.Run();
    }
    SetPlayerPrefsTrace(false);
    SetPlayerPrefsPath(nullptr);
    const std::string text = console.Text();
    const std::vector<std::string> lines = Lines(text);

    EXPECT_EQ(status, 0);
    int failures = 0;
    for (const std::string& line : lines) {
        if (line.find("RULE FAIL ") != std::string::npos) {
            ADD_FAILURE() << line;
            ++failures;
        }
    }
    for (const Testing::ConsoleCapture::Report& report : console.Reports()) {
        if (report.type == kLogTypeException)
            ADD_FAILURE() << "script exception: " << report.message << "\n" << report.stackTrace;
    }
    EXPECT_NE(text.find("GAME RULES DONE: "), std::string::npos) << "the rules did not finish:\n" << text;
    EXPECT_NE(text.find(" rules, " + std::to_string(failures) + " failures"), std::string::npos);

    // Without the progress flag, Start writes the progress keys in this
    // order, each once, with the reset values (the fire mode keeps the
    // option the rule set: 0, 1, then 5).
    const int fireModes[] = {0, 1, 5};
    const char* rows[] = {"fire button mode", "stick fire kept", "another mode kept"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row]);
        std::vector<std::string> writes;
        for (const std::string& line :
             LinesBetween(lines, std::string("RULE MARK reset writes: ") + rows[row], "RULE MARK reset writes end")) {
            // The engine's own screen keys are written in the first frames.
            if (line.rfind("PlayerPrefs: SetInt ", 0) == 0 && line.find("\"Screenmanager ") == std::string::npos)
                writes.push_back(line);
        }
        const std::vector<std::string> expected = {
            "PlayerPrefs: SetInt \"progress\" 1",
            "PlayerPrefs: SetInt \"stage\" 1",
            "PlayerPrefs: SetInt \"score\" 0",
            "PlayerPrefs: SetInt \"reserved\" 0",
            "PlayerPrefs: SetInt \"fire mode\" " + std::to_string(fireModes[row]),
            "PlayerPrefs: SetInt \"ammo\" 20",
            "PlayerPrefs: SetInt \"special1\" 3",
            "PlayerPrefs: SetInt \"special2\" 3",
            "PlayerPrefs: SetInt \"kills target\" 20",
            // Start's AddScore(0) saves the score once more.
            "PlayerPrefs: SetInt \"score\" 0",
        };
        EXPECT_EQ(writes, expected);
    }
}

} // namespace
} // namespace Velto
