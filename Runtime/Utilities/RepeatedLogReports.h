#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Reports that repeat. An engine error or warning, or a script exception,
// made from the same place every frame (a damaged asset can make every enemy
// do so) would write a whole report each time; instead the first report of a
// place is written whole, the repeats are counted, and one summary line a
// second says how many there were. The log callback still hears every
// report: only the console (and the player's log file) is spared.
namespace Velto {

// Which reports of a place are written whole and how many repeats each
// summary counts. A place is the report's message, the source file and line
// it names, its error number and whatever else its reporter tells places
// apart by (a script exception's type and the frame that threw it: an
// exception of an engine call has the call's frame first, whichever script
// line made it). The message is part of the place, so that a report naming
// another object, clip or count is written whole and never hidden behind
// another's count; every enemy failing on the same line with the same text
// shares one place. Times are seconds of one monotonic clock, passed in.
//
// A place's report opens an interval of kSummaryInterval; repeats within it
// are only counted. When it ends, a summary is due if any were counted and the
// place's next interval begins; an interval without repeats forgets the place,
// so that a report made less often than once a second is always written
// whole. Places are kept only while they repeat: the table holds the places
// reported or repeated within about the last second.
class RepeatedLogReports {
public:
    static constexpr double kSummaryInterval = 1.0;

    struct Place {
        std::string message;
        std::string file;
        int32_t line = -1;
        int32_t errorNumber = 0;
        // What else tells two reports apart (empty for nothing): a script
        // exception's type and first frame, an engine report's log type.
        std::string detail;
    };

    // The repeats of one place since its last line, and the source its
    // reports name.
    struct Summary {
        std::string message;
        std::string file;
        int32_t line = -1;
        int32_t errorNumber = 0;
        int64_t repeats = 0;

        // The summary line: the message and the count, "NullReferenceException:
        // ... (repeated 29 more times in the last second)".
        std::string Text() const;
    };

    // First hands out the summaries of the intervals that ended by now (in
    // the order their places were first reported), then answers whether this
    // report is written whole (its place is new or was forgotten) or only
    // counted.
    bool Report(const Place& place, double now, std::vector<Summary>& outSummaries);

    // The summaries of the intervals that ended by now; places whose interval
    // had no repeats are forgotten.
    void TakeDueSummaries(double now, std::vector<Summary>& outSummaries);

    // Every summary with a repeat counted, whether its interval has ended or
    // not, and every place forgotten: the next report of each is whole again
    // (a level change, the end of the run).
    void TakeAllSummaries(std::vector<Summary>& outSummaries);

    size_t GetPlaceCount() const { return m_Places.size(); }

private:
    struct Interval {
        Summary summary;
        double start = 0.0;
        uint64_t order = 0;   // when the place was reported whole: summaries come in this order
    };

    using Places = std::map<std::string, Interval>;

    // Appends the intervals' summaries in the order their places were first reported.
    static void AppendInOrder(std::vector<Interval*>& intervals, std::vector<Summary>& outSummaries);

    // Keyed by the parts of the place, each followed by a zero byte.
    Places m_Places;
    // Every place once, in the order its current interval began (the clock
    // only goes forward): the intervals that ended are at the front, so that
    // a report costs the same however many places the table holds.
    std::deque<Places::iterator> m_ByStart;
    uint64_t m_NextOrder = 0;
};

// ---- The engine log's reports ----
// The one table of the engine log. LogMessage asks it about every report but
// a plain log line and a script's own log call; the script host asks it about
// each managed exception. Its summaries go to the console alone, at the source
// of the place's whole report: the log callback has had every repeat. The
// table is the main thread's: another thread's report is written whole.

// Where the table reads the time, in monotonic seconds; null is the process's
// steady clock. The time manager installs its own clock with it (the frame
// clock of a --fast run, so that such runs log alike). Times of two clocks do
// not compare: a new clock writes every pending summary first and forgets
// every place.
using LogReportClock = double (*)();
void SetLogReportClock(LogReportClock clock);

// Whether a report of the place is written whole now (else it is only
// counted); writes the summaries that fell due first.
bool ReportLogPlace(const RepeatedLogReports::Place& place);
// Writes the summaries whose second is up (the player loop, once a pass).
void WriteDueLogSummaries();
// Writes every pending summary and forgets every place (a level change,
// shutdown, a test's fresh console).
void WriteAllLogSummaries();

} // namespace Velto
