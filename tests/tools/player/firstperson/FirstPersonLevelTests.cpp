#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The game's first-person level (content/game/firstperson.scene), played
// headless by the player at a fixed 30 frames a second with a seeded random
// sequence, driven by touch scripts and read back from the probe's log lines
// ("Probe: WHAT at TIME frame N", tests/tools/player/firstperson).
namespace Velto {
namespace {

struct ProbeLine {
    std::string what;
    double time = 0.0;
    int frame = 0;
};

std::vector<ProbeLine> ProbeLines(const std::string& log)
{
    std::vector<ProbeLine> lines;
    const std::regex probe("Probe: (.+) at ([0-9.]+) frame ([0-9]+)");
    for (auto match = std::sregex_iterator(log.begin(), log.end(), probe); match != std::sregex_iterator(); ++match)
        lines.push_back({(*match)[1], std::stod((*match)[2]), std::stoi((*match)[3])});
    return lines;
}

// The lines whose text starts with the prefix, in order.
std::vector<ProbeLine> Lines(const std::vector<ProbeLine>& lines, const std::string& prefix)
{
    std::vector<ProbeLine> found;
    for (const ProbeLine& line : lines) {
        if (line.what.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

struct CourseRun {
    std::string log;
    std::vector<ProbeLine> probe;
};

CourseRun PlayCourse(const std::string& touchScript, int frames, const Testing::TemporaryDirectory& output)
{
    const PlayerRun run = RunPlayer({"--fast", "--fixed-fps", "30", "--seed", "7", "--frames", std::to_string(frames),
                                     "--touch-script", touchScript, "--output", output.Path(),
                                     VELTO_FIRST_PERSON_BUNDLE});
    EXPECT_EQ(run.status, 0) << run.output;
    CourseRun course;
    course.log = ReadText(output / "player.log");
    course.probe = ProbeLines(course.log);
    return course;
}

constexpr double kFrame = 1.0 / 30.0;

// The string constants of FirstPersonNames whose names end with the suffix.
std::vector<std::string> FirstPersonNames(const std::string& suffix)
{
    const std::string text = ReadText(VELTO_GAME_NAMES + "/FirstPersonNames.cs");
    std::vector<std::string> values;
    const std::regex constant("const string (\\w+" + suffix + ") = \"([^\"]*)\";");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), constant); match != std::sregex_iterator();
         ++match)
        values.push_back((*match)[2]);
    return values;
}

// The player's animation names are clips of the view rig the level carries,
// its input axes are axes of the engine's input manager (the bundle keeps
// its defaults) and its cursor-release key is a key name.
TEST(FirstPersonLevelTests, TheScriptsNamesAreTheLevelsNames)
{
    const std::string rig = ReadText(VELTO_GAME_SOURCES + "/meshes/camera-gun.scene");
    const std::vector<std::string> clips = FirstPersonNames("Animation");
    EXPECT_EQ(clips.size(), 5u);
    for (const std::string& clip : clips)
        EXPECT_NE(rig.find("\nclip " + clip + "\n"), std::string::npos) << clip;
    EXPECT_NE(ReadText(VELTO_GAME_SOURCES + "/firstperson.scene").find("include meshes/camera-gun.scene"),
              std::string::npos);

    Testing::InitializeObjectModelForTests();
    Testing::ScopedObject<InputManager> input = Testing::ScopedObject<InputManager>::Create();
    ASSERT_NE(input.Get(), nullptr);
    input->ResetToDefaults();
    std::set<std::string> axes;
    for (const InputAxis& axis : input->GetAxes())
        axes.insert(axis.GetName());
    const std::vector<std::string> named = FirstPersonNames("Axis");
    EXPECT_EQ(named.size(), 4u);
    for (const std::string& axis : named)
        EXPECT_TRUE(axes.count(axis) == 1) << axis;
    for (const std::string& key : FirstPersonNames("Key"))
        EXPECT_NE(GetKeyCode(key), 0) << key;
}

// Double-tapped and held, the look touch fires every 0.5 s (a shot comes in
// the first frame past the interval); the seventh pull finds the clip empty
// and reloads for (6 - 0) x 0.4 = 2.4 s; the walkers come along their
// routes, waypoint after waypoint. The player stands on route B's middle
// line looking down it, so the seeded run's first walker on that route
// walks into the second clip's shots and drops.
TEST(FirstPersonLevelTests, TheHeldDoubleTapFiresReloadsAndDropsWalkers)
{
    Testing::TemporaryDirectory output;
    const CourseRun course = PlayCourse(VELTO_FIRST_PERSON_TOUCHES, 540, output);
    EXPECT_EQ(course.log.find("Exception"), std::string::npos) << course.log;

    const std::vector<ProbeLine> ammo = Lines(course.probe, "ammo ");
    ASSERT_GE(ammo.size(), 8u) << course.log;
    EXPECT_EQ(ammo[0].what, "ammo 6");
    // Six shots, one per interval.
    for (size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(ammo[i].what);
        EXPECT_EQ(ammo[i].what, "ammo " + std::to_string(6 - i));
        if (i >= 2) {
            const double interval = ammo[i].time - ammo[i - 1].time;
            EXPECT_GT(interval, 0.5 - 1e-4);
            EXPECT_LT(interval, 0.5 + 1.5 * kFrame);
        }
    }

    const std::vector<ProbeLine> reloads = Lines(course.probe, "reloading ");
    ASSERT_GE(reloads.size(), 3u) << course.log;
    EXPECT_EQ(reloads[1].what, "reloading 1");
    EXPECT_EQ(reloads[2].what, "reloading 0");
    EXPECT_GT(reloads[1].time, ammo[6].time + 0.5 - 1e-4) << "the empty pull comes an interval after the last shot";
    const double reload = reloads[2].time - reloads[1].time;
    EXPECT_GT(reload, 2.4 - 1e-4);
    EXPECT_LT(reload, 2.4 + 1.5 * kFrame);
    EXPECT_EQ(ammo[7].what, "ammo 6");
    EXPECT_NEAR(ammo[7].time, reloads[2].time, 1e-6) << "a full clip when the reload ends";

    // Every walker heads for its route's waypoints in the route's order.
    const std::map<std::string, std::string> next = {{"A1", "A2"}, {"A2", "A3"}, {"A3", "A4"}, {"A4", "A1"},
                                                     {"B1", "B2"}, {"B2", "B3"}, {"B3", "B1"}};
    std::map<std::string, std::string> heading;
    int passed = 0;
    const std::regex heads("walker (-?[0-9]+) heads for (\\w+)");
    for (const ProbeLine& line : Lines(course.probe, "walker ")) {
        std::smatch match;
        if (!std::regex_match(line.what, match, heads))
            continue;
        auto known = heading.find(match[1]);
        if (known != heading.end()) {
            EXPECT_EQ(next.at(known->second), match[2].str()) << line.what << " at " << line.time;
            ++passed;
        }
        heading[match[1]] = match[2];
    }
    EXPECT_GE(heading.size(), 2u) << "walkers made";
    EXPECT_GE(passed, 3) << "waypoints passed";
    EXPECT_FALSE(Lines(course.probe, "walker ").empty());
    size_t deaths = 0;
    for (const ProbeLine& line : Lines(course.probe, "walker "))
        deaths += line.what.find(" died") != std::string::npos ? 1 : 0;
    EXPECT_GE(deaths, 1u) << course.log;
    const std::vector<ProbeLine> live = Lines(course.probe, "walkers ");
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back().what, "walkers " + std::to_string(heading.size() - deaths))
        << "the live count holds the walkers made and not dead";
}

// The player stands on the floor where the level places it, its controller's
// skin clear of the floor: the first walk (the pad pushed right) neither
// lifts it nor loses acceleration to the lift. Each fixed step of 0.02 s adds
// the ground acceleration's 30 x 0.02 = 0.6 to the speed, up to the top
// speed of 10.
TEST(FirstPersonLevelTests, TheFirstWalkAcceleratesFromItsFirstStep)
{
    Testing::TemporaryDirectory output;
    const CourseRun course = PlayCourse(VELTO_FIRST_PERSON_TOUCHES, 30, output);
    const std::vector<ProbeLine> walk = Lines(course.probe, "walk height ");
    ASSERT_GE(walk.size(), 3u) << course.log;
    const std::regex line("walk height ([0-9.]+) speed ([0-9.]+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(walk[0].what, match, line)) << walk[0].what;
    const std::string placed = match[1];
    EXPECT_EQ(match[2], "0.000") << "standing at the start";
    bool top = false;
    for (size_t i = 1; i < walk.size() && !top; ++i) {
        SCOPED_TRACE(walk[i].what);
        ASSERT_TRUE(std::regex_match(walk[i].what, match, line));
        EXPECT_EQ(match[1], placed) << "the height the level placed the player at";
        const double speed = std::stod(match[2]);
        top = speed >= 10.0 - 1e-3;
        if (!top) {
            EXPECT_NEAR(speed / 0.6, std::round(speed / 0.6), 1e-3) << "whole steps of acceleration";
        }
    }
    EXPECT_TRUE(top) << "the top speed reached";
}

// After a level change the walkers come again, on the new level's routes
// only, and the count of walkers alive starts again from none.
TEST(FirstPersonLevelTests, AfterALevelChangeWalkersUseTheNewRoutes)
{
    Testing::TemporaryDirectory output;
    const CourseRun course = PlayCourse(VELTO_FIRST_PERSON_HOP_TOUCHES, 420, output);
    const std::vector<ProbeLine> routes = Lines(course.probe, "routes ");
    ASSERT_GE(routes.size(), 2u) << course.log;
    EXPECT_EQ(routes.front().what, "routes 2");
    EXPECT_EQ(routes.back().what, "routes 1") << "the first level's routes are gone";
    const int hopFrame = routes.back().frame;

    int walkersBefore = 0;
    std::set<std::string> waypointsAfter;
    const std::regex heads("walker (-?[0-9]+) heads for (\\w+)");
    for (const ProbeLine& line : Lines(course.probe, "walker")) {
        std::smatch match;
        if (line.frame < hopFrame && line.what.rfind("walkers ", 0) == 0)
            walkersBefore = std::stoi(line.what.substr(8));
        if (line.frame >= hopFrame && std::regex_match(line.what, match, heads))
            waypointsAfter.insert(match[2]);
    }
    EXPECT_GE(walkersBefore, 1) << "walkers alive when the level changed";
    EXPECT_EQ(waypointsAfter, (std::set<std::string>{"C1", "C2", "C3"})) << course.log;
    const std::vector<ProbeLine> live = Lines(course.probe, "walkers ");
    bool zero = false;
    int after = 0;
    for (const ProbeLine& line : live) {
        if (line.frame < hopFrame)
            continue;
        zero = zero || line.what == "walkers 0";
        after = std::stoi(line.what.substr(8));
    }
    EXPECT_TRUE(zero) << "the walkers left with the level";
    EXPECT_GE(after, 2) << "walkers spawn again";
}

} // namespace
} // namespace Velto
