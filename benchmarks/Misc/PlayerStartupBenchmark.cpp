// Start-up of the headless player on the demo bundle, to its first presented
// frame: each iteration runs velto-player (a fresh process: the script runtime
// starts once per process) and reads the time the shell reports for that
// frame. The counter "first_frame_s" is the mean of those reports; the
// iteration time also holds process start and teardown. The run is paced:
// a --fast run reports its frame clock's time, which starts at launch and
// stands still until the first timed frame, so it would read 0.
// The wall rows time whole processes, launch to exit: the player drawing the
// one frame of `--frames 1`, against the floor program
// (velto_startup_floor: the headless context, the script runtime with the
// bundle's assemblies, the bundle's data read, one frame read back). The
// player's row runs after the floor's and reports "vs_floor", the ratio of
// their mean wall times.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Support/TestPaths.h"

namespace {

double RunPlayerToFirstFrame()
{
    const std::string command =
        "'" + VELTO_PLAYER_PATH + "' --frames 2 '" + VELTO_DEMO_BUNDLE + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    std::array<char, 4096> line;
    double seconds = -1.0;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr)
        std::sscanf(line.data(), "-> first frame presented %lf s after launch", &seconds);
    pclose(pipe);
    return seconds;
}

void BM_PlayerStartupToFirstPresentedFrame(benchmark::State& state)
{
    double total = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double seconds = RunPlayerToFirstFrame();
        if (seconds < 0.0) {
            state.SkipWithError("the player reported no presented frame");
            break;
        }
        total += seconds;
        ++runs;
    }
    if (runs > 0)
        state.counters["first_frame_s"] = total / runs;
}
BENCHMARK(BM_PlayerStartupToFirstPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Runs the command to its end, its output discarded; the wall seconds, or -1
// when it failed.
double RunToExit(const std::string& command)
{
    const auto started = std::chrono::steady_clock::now();
    std::FILE* pipe = popen((command + " > /dev/null 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    const int status = pclose(pipe);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    return status == 0 ? elapsed.count() : -1.0;
}

double g_FloorWallSeconds = 0.0;

// Each iteration's time is the process's wall time.
double TimeProcesses(benchmark::State& state, const std::string& command)
{
    double total = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double seconds = RunToExit(command);
        if (seconds < 0.0) {
            state.SkipWithError(("failed: " + command).c_str());
            return 0.0;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    return runs > 0 ? total / runs : 0.0;
}

void BM_StartupFloorWall(benchmark::State& state)
{
    g_FloorWallSeconds = TimeProcesses(state, "'" + VELTO_STARTUP_FLOOR_PATH + "' '" + VELTO_DEMO_BUNDLE + "'");
}
BENCHMARK(BM_StartupFloorWall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PlayerStartupWall(benchmark::State& state)
{
    const double seconds = TimeProcesses(state, "'" + VELTO_PLAYER_PATH + "' --frames 1 '" + VELTO_DEMO_BUNDLE + "'");
    if (seconds > 0.0 && g_FloorWallSeconds > 0.0)
        state.counters["vs_floor"] = seconds / g_FloorWallSeconds;
}
BENCHMARK(BM_PlayerStartupWall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
