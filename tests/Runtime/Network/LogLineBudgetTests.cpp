#include "Runtime/Network/LogLineBudget.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// Two lines a period of 10 seconds; a period starts with the first line after
// the last one ended.
TEST(LogLineBudgetTests, LetsABudgetOfLinesThroughAPeriodAndCountsTheRest)
{
    struct Step {
        const char* name;
        double time;
        bool take;          // take the held-back count instead of asking for a line
        bool allowed;
        int32_t heldBack;   // what the take answers
    };
    const Step kSteps[] = {
        {"the first line", 0.0, false, true, 0},
        {"the second", 1.0, false, true, 0},
        {"the third: held back", 2.0, false, false, 0},
        {"and the fourth", 3.0, false, false, 0},
        {"nothing to take before the period is over", 9.0, true, false, 0},
        {"its two once it is over", 10.0, true, false, 2},
        {"and only once", 10.5, true, false, 0},
        {"a new period from the next line", 15.0, false, true, 0},
        {"its second", 15.0, false, true, 0},
        {"its third: held back", 24.9, false, false, 0},
        {"a line after it ended starts the next one", 25.0, false, true, 0},
        {"which keeps the count of the last", 25.1, true, false, 1},
    };
    LogLineBudget budget;
    budget.SetLimits({2, 10.0});
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.take)
            EXPECT_EQ(budget.TakeHeldBack(step.time), step.heldBack);
        else
            EXPECT_EQ(budget.Allow(step.time), step.allowed);
    }
    EXPECT_TRUE(budget.Allow(25.2));
    EXPECT_FALSE(budget.Allow(25.3));
    EXPECT_EQ(budget.TakeAllHeldBack(), 1) << "the period under way's, at once";
}

} // namespace
} // namespace Velto
