#include "Runtime/Utilities/RepeatedLogReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Which reports are written whole, and the summaries that count the others:
// steps of reports, the frame's check for due summaries and the flush of a
// level change, each at a time in seconds.
namespace Velto {
namespace {

using Place = RepeatedLogReports::Place;

// A script exception's place, and places that differ from it in one part
// each: the frame that threw, the script line the report names (an engine
// call's exception has the call's frame first, whichever line made it), the
// message, the type.
const std::string kNullReference = "NullReferenceException: Object reference not set";
const std::string kUpdateFrame = "  at Enemy.Update () [0x00016] in Enemy.cs:95";
const Place kUpdate{kNullReference, "Enemy.cs", 95, 0, "System.NullReferenceException\n" + kUpdateFrame};
const Place kOtherFrame{kNullReference, "Enemy.cs", 65, 0,
                        "System.NullReferenceException\n  at Enemy.Awake () [0x00002] in Enemy.cs:65"};
const Place kOtherLine{kNullReference, "Enemy.cs", 96, 0, kUpdate.detail};
const Place kOtherMessage{"NullReferenceException: another", "Enemy.cs", 95, 0, kUpdate.detail};
const Place kOtherType{kNullReference, "Enemy.cs", 95, 0, "Game.NullReferenceException\n" + kUpdateFrame};

// An engine error's place (its log type is the detail), and places that
// differ from it in one part each: the text (another clip's name from the
// same line), the line, the log type (a warning), the error number.
const std::string kWalk = "The animation state walk could not be played";
const Place kEngineError{kWalk, "Enemy.cs", 430, 0, "0"};
const Place kOtherText{"The animation state run could not be played", "Enemy.cs", 430, 0, "0"};
const Place kOtherEngineLine{kWalk, "Enemy.cs", 431, 0, "0"};
const Place kWarning{kWalk, "Enemy.cs", 430, 0, "2"};
const Place kErrorNumber{kWalk, "Enemy.cs", 430, 5, "0"};

enum class Action { kReport, kDue, kFlush };

struct Step {
    Action action;
    double time;
    const Place* place;   // reports
    bool whole;           // reports: written whole, not counted
    std::vector<std::string> summaries;   // "FILE:LINE TEXT" ("FILE:LINE #NUMBER TEXT" with an error
                                          // number) of each summary written, in order
};

struct SummaryCase {
    const char* name;
    std::vector<Step> steps;
};

Step Report(double time, const Place& place, bool whole, std::vector<std::string> summaries = {})
{
    return {Action::kReport, time, &place, whole, std::move(summaries)};
}

Step Due(double time, std::vector<std::string> summaries = {})
{
    return {Action::kDue, time, nullptr, false, std::move(summaries)};
}

Step Flush(std::vector<std::string> summaries = {})
{
    return {Action::kFlush, 0.0, nullptr, false, std::move(summaries)};
}

// A summary as the test writes it: its place's file and line, and its text.
std::string Line(const std::string& text)
{
    return "Enemy.cs:" + text;
}

void RunSteps(const SummaryCase& c)
{
    RepeatedLogReports reports;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(i);
        std::vector<RepeatedLogReports::Summary> summaries;
        switch (step.action) {
        case Action::kReport:
            EXPECT_EQ(reports.Report(*step.place, step.time, summaries), step.whole);
            break;
        case Action::kDue:
            reports.TakeDueSummaries(step.time, summaries);
            break;
        case Action::kFlush:
            reports.TakeAllSummaries(summaries);
            break;
        }
        std::vector<std::string> written;
        for (const RepeatedLogReports::Summary& summary : summaries) {
            const std::string number = summary.errorNumber != 0 ? " #" + std::to_string(summary.errorNumber) : "";
            written.push_back(summary.file + ":" + std::to_string(summary.line) + number + " " + summary.Text());
        }
        EXPECT_EQ(written, step.summaries);
    }
}

TEST(RepeatedLogReportsTests, RepeatsFromOnePlaceAreCountedAndSummarisedOnceASecond)
{
    const std::string message = kUpdate.message;
    const std::string walk = kWalk;
    const SummaryCase cases[] = {
        {"the same place repeated within a second",
         {Report(0.0, kUpdate, true), Report(0.1, kUpdate, false), Report(0.5, kUpdate, false), Due(0.9),
          Due(1.0, {Line("95 " + message + " (repeated 2 more times in the last second)")}),
          Report(1.2, kUpdate, false), Due(1.9),
          Due(2.0, {Line("95 " + message + " (repeated 1 more time in the last second)")}),
          // A second without a repeat forgets the place.
          Due(3.0), Report(3.1, kUpdate, true)}},
        {"places that differ in the frame, the line, the message or the type",
         {Report(0.0, kUpdate, true), Report(0.0, kOtherFrame, true), Report(0.0, kOtherLine, true),
          Report(0.0, kOtherMessage, true), Report(0.0, kOtherType, true), Report(0.2, kOtherFrame, false),
          Report(0.3, kUpdate, false), Report(0.4, kUpdate, false), Report(0.5, kOtherLine, false),
          Due(1.0, {Line("95 " + message + " (repeated 2 more times in the last second)"),
                    Line("65 " + message + " (repeated 1 more time in the last second)"),
                    Line("96 " + message + " (repeated 1 more time in the last second)")})}},
        {"a second later, without a frame between",
         {Report(0.0, kUpdate, true), Report(1.5, kUpdate, true), Report(1.6, kUpdate, false),
          // The summary falls due with the next report and comes before it;
          // that report opens the next second.
          Report(2.7, kUpdate, false, {Line("95 " + message + " (repeated 1 more time in the last second)")}),
          Due(3.6), Due(3.7, {Line("95 " + message + " (repeated 1 more time in the last second)")})}},
        {"a flush writes what is pending and forgets every place",
         {Report(0.0, kUpdate, true), Report(0.2, kUpdate, false), Report(0.3, kOtherFrame, true),
          Flush({Line("95 " + message + " (repeated 1 more time in the last second)")}), Report(0.5, kUpdate, true),
          Report(0.6, kOtherFrame, true), Flush(), Due(5.0)}},
        {"engine reports that differ in the text, the line, the log type or the error number",
         {Report(0.0, kEngineError, true), Report(0.0, kOtherText, true), Report(0.0, kOtherEngineLine, true),
          Report(0.0, kWarning, true), Report(0.0, kErrorNumber, true), Report(0.1, kEngineError, false),
          Report(0.2, kOtherText, false), Report(0.3, kWarning, false), Report(0.4, kWarning, false),
          Report(0.5, kErrorNumber, false),
          Due(1.0, {Line("430 " + walk + " (repeated 1 more time in the last second)"),
                    Line("430 The animation state run could not be played (repeated 1 more time in the last second)"),
                    Line("430 " + walk + " (repeated 2 more times in the last second)"),
                    Line("430 #5 " + walk + " (repeated 1 more time in the last second)")})}},
        {"an engine report repeated across seconds, then quiet",
         {Report(0.0, kEngineError, true), Report(0.5, kEngineError, false), Report(0.9, kEngineError, false),
          Report(1.1, kEngineError, false, {Line("430 " + walk + " (repeated 2 more times in the last second)")}),
          Due(2.0), Due(2.1, {Line("430 " + walk + " (repeated 1 more time in the last second)")}), Due(3.1),
          Report(3.2, kEngineError, true)}},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSteps(c);
    }
}

} // namespace
} // namespace Velto
