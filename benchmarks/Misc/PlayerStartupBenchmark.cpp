// Start-up of the headless player on the demo bundle, to its first presented
// frame: each iteration runs velto-player (a fresh process: the script runtime
// starts once per process) and reads the time the shell reports for that
// frame. The counter "first_frame_s" is the mean of those reports; the
// iteration time also holds process start and teardown. The run is paced:
// a --fast run reports its frame clock's time, which starts at launch and
// stands still until the first timed frame, so it would read 0.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double RunPlayerToFirstFrame()
{
    const std::string command =
        "'" VELTO_PLAYER_PATH "' --frames 2 '" VELTO_DEMO_BUNDLE "' 2>&1";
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

} // namespace
