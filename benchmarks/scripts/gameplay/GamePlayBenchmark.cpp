// The game played headless from a touch script, frame by frame, against the
// engine's frame with an empty level, and a long play's resident memory.
//
// Each run is a fresh velto-player process (fixed 30 frames a second, seed 7,
// unpaced) writing its per-frame stage times with --frame-times. The shell's
// two start-up frames (the launch, the first level's load) are left out; the
// level loads of the play stay in, as a player meets them.
//
//  BM_EmptyLevelFrame       a bundle whose only level holds a camera and
//                           nothing else: the engine's own frame
//  BM_PlayFrame             the touch script played to its end: median and
//                           99th-percentile frame time and the same of each
//                           stage (scripts, physics, animation, particles,
//                           rendering, and the rest of the frame: input,
//                           level loads, audio); "ratio_median" and
//                           "ratio_p99" are the frame's over the empty level's
//  BM_LongPlayResidentMemory a round of the game repeated for --minutes of
//                           game time (default 10): the mean resident memory
//                           (and its anonymous part, without the pages of
//                           shared libraries) of the first and of the last
//                           minute, sampled four times a second
//
// Each run has its own preferences and data folders, so every run starts as
// a first play. Options after the benchmark library's own:
//   --touch-script FILE  the script (default content/game/play-through.touches
//                        on the game bundle when it exists, else
//                        content/game/fight.touches on the arena-first bundle)
//   --bundle DIR         the bundle the script plays
//   --tail N             frames played after the script's last event (150)
//   --loop-script FILE   the long play's round (default
//                        content/game/fight.touches)
//   --loop-bundle DIR    the bundle the round plays (default the arena-loop
//                        bundle, whose round timer loads the arena afresh
//                        every 1200 frames, from the fight or from the
//                        game-over screen)
//   --round-frames N     the round's length in frames (1200): the script's
//                        events from --loop-from on are repeated this many
//                        frames apart
//   --loop-from FRAME    the frame of the script the repeats start from (0):
//                        the events before it play once (a play-through
//                        that starts at start-up and ends at the menu repeats
//                        from the frame its menu part starts)
//   --minutes M          the long play's game time (10); 2 for a quick run
//                        (shorter runs have overlapping first and last minutes)
#include "Support/TestPaths.h"
#include "tests/Support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFramesPerSecond = 30;
constexpr int kFramesPerMinute = 60 * kFramesPerSecond;
// The shell's frames before its frame timer first fires.
constexpr long long kStartupFrames = 2;
constexpr long long kEmptyLevelFrames = 600;
constexpr auto kMemorySamplePeriod = std::chrono::milliseconds(250);

struct Options {
    std::string touchScript;
    std::string bundle;
    long long tail = 150;
    std::string loopScript = VELTO_GAME_SOURCES + "/fight.touches";
    std::string loopBundle = VELTO_ARENA_LOOP_BUNDLE;
    long long roundFrames = 1200;   // the arena-loop bundle's round timer
    long long loopFrom = 0;
    double minutes = 10.0;
};
Options g_Options;

// ---- The touch script ----

struct ScriptLine {
    long long frame;
    std::string rest;   // the line after its frame number
};

// The script's event lines (comments and blank lines dropped); false when a
// line does not start with a frame number or the file cannot be read.
bool ReadTouchScript(const std::string& path, std::vector<ScriptLine>& outLines)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        char* end = nullptr;
        const long long frame = std::strtoll(line.c_str(), &end, 10);
        if (end == line.c_str() || frame < 0)
            return false;
        outLines.push_back({frame, end});
    }
    return true;
}

long long LastFrame(const std::vector<ScriptLine>& lines)
{
    return lines.empty() ? 0 : lines.back().frame;
}

// The script played once up to loopFrom, then its part from loopFrom on
// repeated every period frames until frames are covered.
std::string LoopedScript(const std::vector<ScriptLine>& lines, long long loopFrom, long long period, long long frames)
{
    std::string text;
    for (const ScriptLine& line : lines) {
        if (line.frame < loopFrom)
            text += std::to_string(line.frame) + line.rest + "\n";
    }
    for (long long offset = 0; loopFrom + offset < frames; offset += period) {
        for (const ScriptLine& line : lines) {
            if (line.frame >= loopFrom)
                text += std::to_string(line.frame + offset) + line.rest + "\n";
        }
    }
    return text;
}

// ---- Running the player ----

struct MemorySample {
    long long frame;   // the last frame finished when the sample was taken
    double megabytes;           // resident, shared library pages included
    double anonymousMegabytes;  // the resident part not backed by files (the heaps)
};

struct PlayerRun {
    bool finished = false;   // exit status 0 after every frame asked for
    std::string output;
    std::vector<MemorySample> memory;
};

// The process's resident memory (VmRSS) and its anonymous part (RssAnon);
// false once the process is gone.
bool ReadResidentMemory(pid_t pid, MemorySample& outSample)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    int found = 0;
    while (std::getline(status, line)) {
        long long kilobytes = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kilobytes) == 1) {
            outSample.megabytes = static_cast<double>(kilobytes) / 1024.0;
            ++found;
        } else if (std::sscanf(line.c_str(), "RssAnon: %lld kB", &kilobytes) == 1) {
            outSample.anonymousMegabytes = static_cast<double>(kilobytes) / 1024.0;
            ++found;
        }
    }
    return found == 2;
}

// The frame number of the last whole row the player has written so far.
class FrameTimesFollower {
public:
    explicit FrameTimesFollower(const std::string& path) : m_Path(path) {}

    long long LastFrame()
    {
        if (!m_File.is_open())
            m_File.open(m_Path);
        std::string line;
        while (m_File.is_open() && std::getline(m_File, line)) {
            if (m_File.eof()) {   // a row still being written: read it again next time
                m_File.clear();
                m_File.seekg(-static_cast<std::streamoff>(line.size()), std::ios::cur);
                break;
            }
            m_LastFrame = std::max(m_LastFrame, std::atoll(line.c_str()));
        }
        m_File.clear();
        return m_LastFrame;
    }

private:
    std::string m_Path;
    std::ifstream m_File;
    long long m_LastFrame = 0;
};

// Plays the bundle for the frames with --frame-times framesFile; samples
// the player's resident memory while it runs when sampleMemory.
PlayerRun Play(const std::string& bundle, const std::string& touchScript, long long frames,
               const std::string& framesFile, bool sampleMemory)
{
    Velto::Testing::TemporaryDirectory scratch;
    const std::string outputPath = scratch / "output";
    std::vector<std::string> arguments = {VELTO_PLAYER_PATH, "--fast", "--fixed-fps", std::to_string(kFramesPerSecond),
                                          "--seed", "7", "--frames", std::to_string(frames),
                                          "--frame-times", framesFile};
    if (!touchScript.empty())
        arguments.insert(arguments.end(), {"--touch-script", touchScript});
    arguments.push_back(bundle);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Fresh preferences and data folders: every run plays as a first play.
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + scratch / "config",
                                            "XDG_DATA_HOME=" + scratch / "data"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*variable, "XDG_DATA_HOME=", 14) != 0)
            environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    PlayerRun run;
    if (spawned != 0)
        return run;

    FrameTimesFollower follower(framesFile);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        MemorySample sample{follower.LastFrame(), 0.0, 0.0};
        if (sampleMemory && ReadResidentMemory(pid, sample))
            run.memory.push_back(sample);
        std::this_thread::sleep_for(sampleMemory ? kMemorySamplePeriod : std::chrono::milliseconds(20));
    }
    std::ifstream output(outputPath);
    std::stringstream text;
    text << output.rdbuf();
    run.output = text.str();
    const std::string last = "-> player finished after " + std::to_string(frames) + " frames";
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.output.find(last) != std::string::npos;
    return run;
}

// ---- Frame times ----

// The file's columns, then what is left of the frame besides its stages
// (input, level loads, audio, the other managers).
constexpr std::array<const char*, 7> kColumns = {"frame",     "scripts",   "physics", "animation",
                                                 "particles", "rendering", "other"};
constexpr size_t kFileColumns = 6;

// Each column's milliseconds over the frames after start-up.
using FrameTimes = std::array<std::vector<double>, kColumns.size()>;

bool ReadFrameTimes(const std::string& path, FrameTimes& outTimes)
{
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line))
        return false;
    while (std::getline(file, line)) {
        long long frame = 0;
        std::array<double, kFileColumns> values{};
        if (std::sscanf(line.c_str(), "%lld,%lf,%lf,%lf,%lf,%lf,%lf", &frame, &values[0], &values[1], &values[2],
                        &values[3], &values[4], &values[5]) != 7)
            return false;
        if (frame <= kStartupFrames)
            continue;
        double other = values[0];
        for (size_t column = 0; column < values.size(); ++column) {
            outTimes[column].push_back(values[column]);
            other -= column > 0 ? values[column] : 0.0;
        }
        outTimes[kFileColumns].push_back(std::max(0.0, other));
    }
    return !outTimes[0].empty();
}

// The nearest-rank percentile (0 to 100) of the values.
double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

struct FrameSummary {
    double median = 0.0;   // milliseconds
    double p99 = 0.0;
};

// Plays the bundle and sets the state's counters: the median and 99th
// percentile of the frame and of each stage. The frame's summary; zeros
// after an error.
FrameSummary MeasureFrames(benchmark::State& state, const std::string& bundle, const std::string& touchScript,
                           long long frames)
{
    FrameSummary summary;
    for (auto _ : state) {
        Velto::Testing::TemporaryDirectory scratch;
        const std::string framesFile = scratch / "frames.csv";
        const PlayerRun run = Play(bundle, touchScript, frames, framesFile, false);
        FrameTimes times;
        if (!run.finished || !ReadFrameTimes(framesFile, times)) {
            state.SkipWithError(("the player did not run the frames asked for:\n" + run.output).c_str());
            return {};
        }
        for (size_t column = 0; column < kColumns.size(); ++column) {
            const std::string name = kColumns[column];
            state.counters[name + "_median_ms"] = Percentile(times[column], 50.0);
            state.counters[name + "_p99_ms"] = Percentile(times[column], 99.0);
        }
        summary = {Percentile(times[0], 50.0), Percentile(times[0], 99.0)};
        state.counters["frames"] = static_cast<double>(times[0].size());
        state.SetIterationTime(summary.median / 1000.0);
    }
    return summary;
}

// ---- The benchmarks ----

FrameSummary g_EmptyLevel;

void BM_EmptyLevelFrame(benchmark::State& state)
{
    g_EmptyLevel = MeasureFrames(state, VELTO_EMPTY_LEVEL_BUNDLE, "", kEmptyLevelFrames);
}

std::vector<ScriptLine> ReadScriptOrSkip(benchmark::State& state, const std::string& path)
{
    std::vector<ScriptLine> lines;
    if (!ReadTouchScript(path, lines) || lines.empty())
        state.SkipWithError(("cannot read the touch script " + path).c_str());
    return lines;
}

void BM_PlayFrame(benchmark::State& state)
{
    const std::vector<ScriptLine> lines = ReadScriptOrSkip(state, g_Options.touchScript);
    if (lines.empty())
        return;
    const FrameSummary play =
        MeasureFrames(state, g_Options.bundle, g_Options.touchScript, LastFrame(lines) + g_Options.tail);
    if (play.median > 0.0 && g_EmptyLevel.median > 0.0) {
        state.counters["ratio_median"] = play.median / g_EmptyLevel.median;
        state.counters["ratio_p99"] = play.p99 / g_EmptyLevel.p99;
    }
}

double MeanMegabytes(const std::vector<MemorySample>& samples, double MemorySample::*field, long long firstFrame,
                     long long lastFrame)
{
    double total = 0.0;
    int count = 0;
    for (const MemorySample& sample : samples) {
        if (sample.frame >= firstFrame && sample.frame <= lastFrame) {
            total += sample.*field;
            ++count;
        }
    }
    return count > 0 ? total / count : 0.0;
}

void BM_LongPlayResidentMemory(benchmark::State& state)
{
    const std::vector<ScriptLine> lines = ReadScriptOrSkip(state, g_Options.loopScript);
    if (lines.empty())
        return;
    const long long frames = static_cast<long long>(g_Options.minutes * kFramesPerMinute);
    const long long period = g_Options.roundFrames;
    if (LastFrame(lines) - g_Options.loopFrom >= period) {
        state.SkipWithError("the script's round is longer than --round-frames");
        return;
    }
    for (auto _ : state) {
        Velto::Testing::TemporaryDirectory scratch;
        const std::string script = scratch / "looped.touches";
        std::ofstream(script) << LoopedScript(lines, g_Options.loopFrom, period, frames);
        const auto start = std::chrono::steady_clock::now();
        const PlayerRun run = Play(g_Options.loopBundle, script, frames, scratch / "frames.csv", true);
        if (!run.finished || run.memory.empty()) {
            state.SkipWithError(("the player did not run the frames asked for:\n" + run.output).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Resident memory counts the shared libraries' pages as they are paged
        // in and out; the anonymous part is what the process itself holds.
        for (const auto& [name, field] : {std::pair{"rss", &MemorySample::megabytes},
                                          std::pair{"anon", &MemorySample::anonymousMegabytes}}) {
            const double first = MeanMegabytes(run.memory, field, 1, kFramesPerMinute);
            const double last = MeanMegabytes(run.memory, field, frames - kFramesPerMinute + 1, frames);
            state.counters[std::string(name) + "_first_minute_mb"] = first;
            state.counters[std::string(name) + "_last_minute_mb"] = last;
            state.counters[std::string(name) + "_growth_mb"] = last - first;
        }
        state.counters["rss_peak_mb"] =
            std::max_element(run.memory.begin(), run.memory.end(), [](const MemorySample& a, const MemorySample& b) {
                return a.megabytes < b.megabytes;
            })->megabytes;
        state.counters["samples"] = static_cast<double>(run.memory.size());
        state.counters["round_frames"] = static_cast<double>(period);
    }
}

BENCHMARK(BM_EmptyLevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongPlayResidentMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// ---- Options ----

bool ParseCount(const char* text, double lowest, double& outValue)
{
    char* end = nullptr;
    outValue = std::strtod(text, &end);
    return end != text && *end == '\0' && outValue >= lowest && outValue <= 1.0e9;
}

bool ParseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: unknown option or missing value\n", option.c_str());
            return false;
        }
        const char* value = argv[++i];
        double number = 0.0;
        if (option == "--touch-script")
            g_Options.touchScript = value;
        else if (option == "--bundle")
            g_Options.bundle = value;
        else if (option == "--loop-script")
            g_Options.loopScript = value;
        else if (option == "--loop-bundle")
            g_Options.loopBundle = value;
        else if (option == "--tail" && ParseCount(value, 0.0, number))
            g_Options.tail = static_cast<long long>(number);
        else if (option == "--round-frames" && ParseCount(value, 1.0, number))
            g_Options.roundFrames = static_cast<long long>(number);
        else if (option == "--loop-from" && ParseCount(value, 0.0, number))
            g_Options.loopFrom = static_cast<long long>(number);
        else if (option == "--minutes" && ParseCount(value, 0.1, number))
            g_Options.minutes = number;
        else {
            std::fprintf(stderr, "%s %s: unknown option or bad value\n", option.c_str(), value);
            return false;
        }
    }
    // The scripted play-through on the game bundle once it is written, the
    // arena's fight until then.
    const std::string playThrough = VELTO_GAME_SOURCES + "/play-through.touches";
    const bool hasPlayThrough = std::filesystem::exists(playThrough);
    if (g_Options.touchScript.empty())
        g_Options.touchScript = hasPlayThrough ? playThrough : VELTO_GAME_SOURCES + "/fight.touches";
    if (g_Options.bundle.empty())
        g_Options.bundle = hasPlayThrough ? VELTO_GAME_BUNDLE : VELTO_GAME_ARENA_FIRST_BUNDLE;
    std::printf("Playing %s on %s; the long play loops %s on %s\n", g_Options.touchScript.c_str(),
                g_Options.bundle.c_str(), g_Options.loopScript.c_str(), g_Options.loopBundle.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!ParseOptions(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
