#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reports of script exceptions that repeat. A script that throws from the
// same place every frame (a damaged asset can make every enemy do so) would
// write a whole report per throw; instead the first report of a place is
// written whole, the repeats are counted, and one summary line a second says
// how many there were. The log callback still hears every exception: only
// the console (and the player's log file) is spared.
namespace Velto {

// Which reports of a place are written whole and how many repeats each
// summary counts. A place is the exception's type, its message and where it
// was thrown: the first frame of its stack trace and the script's file and
// line that the report names (an exception of an engine call has the call's
// frame first, whichever script line made it). So every enemy failing on the
// same line shares one place. Times are seconds of one monotonic clock,
// passed in.
//
// A place's report opens an interval of kSummaryInterval; repeats within it
// are only counted. When it ends, a summary is due if any were counted and the
// place's next interval begins; an interval without repeats forgets the place,
// so that an exception thrown less often than once a second is always written
// whole. Places are kept only while they repeat: the table holds the places
// reported or repeated within about the last second.
class RepeatedExceptionReports {
public:
    static constexpr double kSummaryInterval = 1.0;

    struct Place {
        std::string type;
        std::string message;
        std::string firstFrame;
        std::string file;
        int32_t line = -1;
    };

    // The repeats of one place since its last line, and the file and line its
    // reports name.
    struct Summary {
        std::string message;
        std::string file;
        int32_t line = -1;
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

    // Appends the intervals' summaries in the order their places were first reported.
    static void AppendInOrder(std::vector<Interval*>& intervals, std::vector<Summary>& outSummaries);

    // Keyed by the parts of the place, each followed by a zero byte.
    std::map<std::string, Interval> m_Places;
    uint64_t m_NextOrder = 0;
};

// ---- The script host's reports ----
// The one table of LogManagedException, on the time manager's real-time clock
// (the frame clock of a --fast run, so that such runs log alike). Its
// summaries go to the console alone: the log callback has had every repeat.
// The table is the main thread's: another thread's report is written whole.

// Whether a report of the place is written whole now; writes the summaries
// that fell due first.
bool ReportScriptException(const RepeatedExceptionReports::Place& place);
// Writes the summaries whose second is up (the player loop, once a pass).
void WriteDueScriptExceptionSummaries();
// Writes every pending summary and forgets every place (a level change, shutdown).
void WriteAllScriptExceptionSummaries();

} // namespace Velto
