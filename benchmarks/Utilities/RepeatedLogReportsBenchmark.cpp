#include "Runtime/Utilities/RepeatedLogReports.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Velto;

namespace {

// Places of one line with distinct texts (a damaged file reporting each of
// its objects), made beforehand so that only the table is timed.
std::vector<RepeatedLogReports::Place> DistinctPlaces(int count)
{
    std::vector<RepeatedLogReports::Place> places;
    places.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        places.push_back({"Object " + std::to_string(i) + " names a class that does not exist",
                          "Runtime/Serialize/SerializedFile.cpp", 412, 0, "0"});
    return places;
}

// A burst of distinct reports within half a second, then a stream of them
// at the same rate for two more seconds, the frame writing due summaries
// 30 times a second: the cost of one report, which should not grow with the
// number of places the table holds.
void BM_DistinctReportsAtARate(benchmark::State& state)
{
    const int perSecond = static_cast<int>(state.range(0));
    const std::vector<RepeatedLogReports::Place> places = DistinctPlaces(perSecond * 5 / 2);
    const double step = 1.0 / perSecond;
    std::vector<RepeatedLogReports::Summary> summaries;
    for (auto _ : state) {
        RepeatedLogReports reports;
        double nextFrame = 0.0;
        for (size_t i = 0; i < places.size(); ++i) {
            const double now = static_cast<double>(i) * step;
            benchmark::DoNotOptimize(reports.Report(places[i], now, summaries));
            if (now >= nextFrame) {
                reports.TakeDueSummaries(now, summaries);
                nextFrame += 1.0 / 30.0;
            }
            summaries.clear();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(places.size()));
}
BENCHMARK(BM_DistinctReportsAtARate)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// One place repeated every frame by many objects (every enemy failing on the
// same line): the cost of a counted repeat.
void BM_OnePlaceRepeated(benchmark::State& state)
{
    const RepeatedLogReports::Place place{"The animation state walk could not be played",
                                          "Runtime/Animation/Animation.cpp", 430, 0, "0"};
    RepeatedLogReports reports;
    std::vector<RepeatedLogReports::Summary> summaries;
    double now = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.Report(place, now, summaries));
        now += 0.0001;
        summaries.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnePlaceRepeated);

} // namespace
