#include "Runtime/Utilities/RepeatedLogReports.h"

#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace Velto {

namespace {

std::string KeyOf(const RepeatedLogReports::Place& place)
{
    const std::string line = std::to_string(place.line);
    const std::string errorNumber = std::to_string(place.errorNumber);
    std::string key;
    for (const std::string* part : {&place.message, &place.file, &line, &errorNumber, &place.detail}) {
        key += *part;
        key += '\0';
    }
    return key;
}

} // namespace

std::string RepeatedLogReports::Summary::Text() const
{
    return message + " (repeated " + std::to_string(repeats) + (repeats == 1 ? " more time" : " more times") +
           " in the last second)";
}

bool RepeatedLogReports::Report(const Place& place, double now, std::vector<Summary>& outSummaries)
{
    TakeDueSummaries(now, outSummaries);
    const auto [found, inserted] = m_Places.try_emplace(KeyOf(place));
    Interval& interval = found->second;
    if (!inserted) {
        ++interval.summary.repeats;
        return false;
    }
    interval.summary.message = place.message;
    interval.summary.file = place.file;
    interval.summary.line = place.line;
    interval.summary.errorNumber = place.errorNumber;
    interval.start = now;
    interval.order = m_NextOrder++;
    m_ByStart.push_back(found);
    return true;
}

void RepeatedLogReports::TakeDueSummaries(double now, std::vector<Summary>& outSummaries)
{
    std::vector<Places::iterator> due;
    while (!m_ByStart.empty() && now - m_ByStart.front()->second.start >= kSummaryInterval) {
        const Places::iterator place = m_ByStart.front();
        m_ByStart.pop_front();
        if (place->second.summary.repeats == 0)
            m_Places.erase(place);
        else
            due.push_back(place);
    }
    std::vector<Interval*> intervals;
    for (const Places::iterator& place : due)
        intervals.push_back(&place->second);
    AppendInOrder(intervals, outSummaries);
    // The next interval of each place begins now.
    for (const Places::iterator& place : due) {
        place->second.summary.repeats = 0;
        place->second.start = now;
        m_ByStart.push_back(place);
    }
}

void RepeatedLogReports::TakeAllSummaries(std::vector<Summary>& outSummaries)
{
    std::vector<Interval*> pending;
    for (auto& [key, interval] : m_Places) {
        if (interval.summary.repeats > 0)
            pending.push_back(&interval);
    }
    AppendInOrder(pending, outSummaries);
    m_ByStart.clear();
    m_Places.clear();
}

void RepeatedLogReports::AppendInOrder(std::vector<Interval*>& intervals, std::vector<Summary>& outSummaries)
{
    std::sort(intervals.begin(), intervals.end(),
              [](const Interval* a, const Interval* b) { return a->order < b->order; });
    for (const Interval* interval : intervals)
        outSummaries.push_back(interval->summary);
}

// ---- The engine log's reports ----

namespace {

RepeatedLogReports& LogReports()
{
    static RepeatedLogReports reports;
    return reports;
}

double SteadyClockNow()
{
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::atomic<LogReportClock> g_LogReportClock{&SteadyClockNow};

double ReportTime()
{
    return g_LogReportClock.load()();
}

// A summary is one console line at the source of its place's whole report;
// the log callback does not hear it, having heard each repeat it counts.
void WriteSummaries(const std::vector<RepeatedLogReports::Summary>& summaries)
{
    for (const RepeatedLogReports::Summary& summary : summaries)
        WriteLogMessageToConsole(summary.Text().c_str(), nullptr, summary.errorNumber, summary.file.c_str(),
                                 summary.line);
}

} // namespace

void SetLogReportClock(LogReportClock clock)
{
    WriteAllLogSummaries();
    g_LogReportClock.store(clock != nullptr ? clock : &SteadyClockNow);
}

bool ReportLogPlace(const RepeatedLogReports::Place& place)
{
    // Another thread's report (a log callback installed for all threads, a
    // loading thread) is written as it comes: the table is the main thread's.
    if (!CurrentThreadIsMainThread())
        return true;
    std::vector<RepeatedLogReports::Summary> summaries;
    const bool whole = LogReports().Report(place, ReportTime(), summaries);
    WriteSummaries(summaries);
    return whole;
}

void WriteDueLogSummaries()
{
    RepeatedLogReports& reports = LogReports();
    if (reports.GetPlaceCount() == 0)
        return;
    std::vector<RepeatedLogReports::Summary> summaries;
    reports.TakeDueSummaries(ReportTime(), summaries);
    WriteSummaries(summaries);
}

void WriteAllLogSummaries()
{
    std::vector<RepeatedLogReports::Summary> summaries;
    LogReports().TakeAllSummaries(summaries);
    WriteSummaries(summaries);
}

} // namespace Velto
