/*
 * Implements the table that throttles repeated exception reports, plus the script host's single
 * instance of it. Report first collects the summaries whose interval has ended, then looks up the
 * place's key. A new key opens an interval and answers true, while an existing key only increments
 * its repeat count. TakeDueSummaries and TakeAllSummaries gather the intervals to summarise, and
 * AppendInOrder sorts them by the order in which their places were first reported. The free
 * functions wrap one static table driven by the real-time clock, write summaries to the console
 * only, and bypass the table on threads other than the main thread.
 */
#include "Runtime/Mono/RepeatedExceptionReports.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

std::string KeyOf(const RepeatedExceptionReports::Place& place)
{
    const std::string line = std::to_string(place.line);
    std::string key;
    for (const std::string* part : {&place.type, &place.message, &place.firstFrame, &place.file, &line}) {
        // The zero byte after each part keeps parts apart: ("ab","c") and ("a","bc") give
        // different keys.
        key += *part;
        key += '\0';
    }
    return key;
}

} // namespace

std::string RepeatedExceptionReports::Summary::Text() const
{
    // For example, repeats 1 gives "msg (repeated 1 more time in the last second)" and repeats 29
    // gives "... 29 more times ...".
    return message + " (repeated " + std::to_string(repeats) + (repeats == 1 ? " more time" : " more times") +
           " in the last second)";
}

bool RepeatedExceptionReports::Report(const Place& place, double now, std::vector<Summary>& outSummaries)
{
    // Flushing first decides the outcome. A place whose interval ended without repeats was just
    // erased, so this report is whole again; one that ended with repeats was reset to repeats 0,
    // so this report counts as its next repeat.
    TakeDueSummaries(now, outSummaries);
    const auto [found, inserted] = m_Places.try_emplace(KeyOf(place));
    Interval& interval = found->second;
    // A place that is still tracked is only counted.
    if (!inserted) {
        ++interval.summary.repeats;
        return false;
    }
    interval.summary.message = place.message;
    interval.summary.file = place.file;
    interval.summary.line = place.line;
    interval.start = now;
    // The order is set only on insertion, so a place keeps its first position across later
    // intervals.
    interval.order = m_NextOrder++;
    return true;
}

void RepeatedExceptionReports::TakeDueSummaries(double now, std::vector<Summary>& outSummaries)
{
    std::vector<Interval*> due;
    for (auto it = m_Places.begin(); it != m_Places.end();) {
        const Interval& interval = it->second;
        // With start 10.0, a report at 10.9 is still inside the interval, while one at 11.0 makes
        // it due.
        if (now - interval.start < kSummaryInterval)
            ++it;
        else if (interval.summary.repeats == 0)
            it = m_Places.erase(it);
        else
            due.push_back(&(it++)->second);
    }
    AppendInOrder(due, outSummaries);
    // The next interval of each place begins now.
    for (Interval* interval : due) {
        // Resetting the count makes each summary report one interval's repeats only.
        interval->summary.repeats = 0;
        interval->start = now;
    }
}

void RepeatedExceptionReports::TakeAllSummaries(std::vector<Summary>& outSummaries)
{
    std::vector<Interval*> pending;
    for (auto& [key, interval] : m_Places) {
        if (interval.summary.repeats > 0)
            pending.push_back(&interval);
    }
    AppendInOrder(pending, outSummaries);
    // The summaries were copied out before the clear, so the pointers are no longer needed.
    m_Places.clear();
}

void RepeatedExceptionReports::AppendInOrder(std::vector<Interval*>& intervals, std::vector<Summary>& outSummaries)
{
    std::sort(intervals.begin(), intervals.end(),
              [](const Interval* a, const Interval* b) { return a->order < b->order; });
    for (const Interval* interval : intervals)
        outSummaries.push_back(interval->summary);
}

// ---- The script host's reports ----

namespace {

RepeatedExceptionReports& ScriptExceptionReports()
{
    static RepeatedExceptionReports reports;
    return reports;
}

double ReportTime()
{
    return GetTimeManagerClock().GetElapsedRealTime();
}

// A summary is one console line at the place of its whole report; the log
// callback does not hear it, having heard each repeat it counts.
void WriteSummaries(const std::vector<RepeatedExceptionReports::Summary>& summaries)
{
    for (const RepeatedExceptionReports::Summary& summary : summaries)
        WriteLogMessageToConsole(summary.Text().c_str(), nullptr, 0, summary.file.c_str(), summary.line);
}

} // namespace

bool ReportScriptException(const RepeatedExceptionReports::Place& place)
{
    // Another thread's report (a log callback installed for all threads) is
    // written as it comes: the table is the main thread's.
    if (!CurrentThreadIsMainThread())
        return true;
    std::vector<RepeatedExceptionReports::Summary> summaries;
    const bool whole = ScriptExceptionReports().Report(place, ReportTime(), summaries);
    WriteSummaries(summaries);
    return whole;
}

void WriteDueScriptExceptionSummaries()
{
    RepeatedExceptionReports& reports = ScriptExceptionReports();
    // When the table is empty, reading the clock is skipped.
    if (reports.GetPlaceCount() == 0)
        return;
    std::vector<RepeatedExceptionReports::Summary> summaries;
    reports.TakeDueSummaries(ReportTime(), summaries);
    // This writes nothing when no interval ended.
    WriteSummaries(summaries);
}

void WriteAllScriptExceptionSummaries()
{
    std::vector<RepeatedExceptionReports::Summary> summaries;
    ScriptExceptionReports().TakeAllSummaries(summaries);
    WriteSummaries(summaries);
}

} // namespace Velto
