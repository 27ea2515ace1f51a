/*
 * Drives a Notification<int> through scripted add, remove and notify steps and compares the calls
 * its listeners record with an expected list. Each listener is a free function that appends its
 * name and the value to g_Told, cleared before each case, so the order of calls is visible. The
 * cases fix the calling order, duplicate adds, removal of an absent listener and re-adding after
 * removal.
 */
#include "Runtime/Utilities/Notification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// Every listener call in order; shared by all listeners and cleared per case.
std::vector<std::string> g_Told;

void First(int value)
{
    g_Told.push_back("first " + std::to_string(value));
}

void Second(int value)
{
    g_Told.push_back("second " + std::to_string(value));
}

void Third(int value)
{
    g_Told.push_back("third " + std::to_string(value));
}

enum class Step { kAdd, kRemove, kNotify };

// One scripted step: listener is read only for kAdd and kRemove, value only for kNotify.
struct Action {
    Step step;
    void (*listener)(int);   // kAdd, kRemove
    int value;               // kNotify
};

struct NotificationCase {
    const char* name;
    std::vector<Action> actions;
    std::vector<std::string> told;
};

const NotificationCase kCases[] = {
    {"nobody listening: nobody is told", {{Step::kNotify, nullptr, 1}}, {}},
    {"listeners are told in the order they were added",
     {{Step::kAdd, &Second, 0}, {Step::kAdd, &First, 0}, {Step::kNotify, nullptr, 2}},
     {"second 2", "first 2"}},
    {"a listener added twice is told once",
     {{Step::kAdd, &First, 0}, {Step::kAdd, &First, 0}, {Step::kNotify, nullptr, 3}},
     {"first 3"}},
    {"a removed listener is not told; the others keep their order",
     {{Step::kAdd, &First, 0}, {Step::kAdd, &Second, 0}, {Step::kAdd, &Third, 0}, {Step::kRemove, &Second, 0},
      {Step::kNotify, nullptr, 4}},
     {"first 4", "third 4"}},
    {"removing one never added changes nothing",
     {{Step::kAdd, &First, 0}, {Step::kRemove, &Third, 0}, {Step::kNotify, nullptr, 5}},
     {"first 5"}},
    {"a listener added again after its removal goes to the end",
     {{Step::kAdd, &First, 0}, {Step::kAdd, &Second, 0}, {Step::kRemove, &First, 0}, {Step::kAdd, &First, 0},
      {Step::kNotify, nullptr, 6}},
     {"second 6", "first 6"}},
};

TEST(NotificationTests, TellsItsListenersInOrder)
{
    for (const NotificationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        g_Told.clear();
        // A fresh notification per case, so listeners never carry over between cases.
        Notification<int> notification;
        for (const Action& action : c.actions) {
            if (action.step == Step::kAdd)
                notification.AddListener(action.listener);
            else if (action.step == Step::kRemove)
                notification.RemoveListener(action.listener);
            else
                notification.Notify(action.value);
        }
        EXPECT_EQ(g_Told, c.told);
    }
}

} // namespace
} // namespace Velto
