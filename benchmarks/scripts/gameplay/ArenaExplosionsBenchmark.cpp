// Ten explosions at once in the arena against the same arena without them.
// Each iteration plays a bundle headless twice (fresh velto-player processes,
// fixed 30 frames a second, the same seed): once for the frames up to just
// after the explosions went off (half a second in), once for three seconds
// more. Each run is timed from the moment the player reports its first
// presented frame (it flushes each line) to its exit. The difference of the
// two times over the difference of the frame counts is the mean frame time of
// those three seconds, while the explosions are alive, with start-up, level
// loading, the frame that sets them off and the teardown left out. The
// counter "ratio" of the explosions' run is its mean frame time over the
// arena's alone (run first).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include "Support/TestPaths.h"

namespace {

// The explosions go off at 0.5 s (frame 15); they are at their height for
// the next three seconds (their parts last 3 s, their objects 7 s).
constexpr long long kShortFrames = 20;
constexpr long long kLongFrames = 110;

// Seconds of wall-clock time for a run of the bundle after its first
// presented frame, or a negative number when the player did not report that
// frame or the frames asked for.
double TimedRun(const std::string& bundle, long long frames)
{
    const std::string command = "'" + VELTO_PLAYER_PATH + "' --fast --fixed-fps 30 --seed 7 --frames " +
                                std::to_string(frames) + " '" + bundle + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    std::array<char, 4096> line;
    long long finished = -1;
    bool firstFrame = false;
    auto start = std::chrono::steady_clock::now();
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        if (!firstFrame && std::strncmp(line.data(), "-> first frame presented", 24) == 0) {
            firstFrame = true;
            start = std::chrono::steady_clock::now();
        }
        std::sscanf(line.data(), "-> player finished after %lld frames", &finished);
    }
    const int status = pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 && finished == frames && firstFrame ? seconds : -1.0;
}

// The mean frame time of the bundle over its iterations; 0 until measured.
double RunFrames(benchmark::State& state, const std::string& bundle)
{
    double total = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double shortRun = TimedRun(bundle, kShortFrames);
        const double longRun = TimedRun(bundle, kLongFrames);
        if (shortRun < 0.0 || longRun < 0.0) {
            state.SkipWithError("the player did not run the frames asked for");
            return 0.0;
        }
        const double frame = (longRun - shortRun) / static_cast<double>(kLongFrames - kShortFrames);
        state.SetIterationTime(frame);
        total += frame;
        ++runs;
    }
    const double mean = runs > 0 ? total / runs : 0.0;
    state.counters["frame_ms"] = mean * 1000.0;
    return mean;
}

double g_QuietFrame = 0.0;

void BM_ArenaFrame(benchmark::State& state)
{
    g_QuietFrame = RunFrames(state, VELTO_ARENA_QUIET_BUNDLE);
}
BENCHMARK(BM_ArenaFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ArenaFrameWithTenExplosions(benchmark::State& state)
{
    const double frame = RunFrames(state, VELTO_ARENA_EXPLOSIONS_BUNDLE);
    if (frame > 0.0 && g_QuietFrame > 0.0)
        state.counters["ratio"] = frame / g_QuietFrame;
}
BENCHMARK(BM_ArenaFrameWithTenExplosions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
