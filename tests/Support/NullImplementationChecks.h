#pragma once
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace Velto::Testing {

// The checks every null implementation of an interface a lower layer calls up
// through passes. ask(null, i) asks question i and gives the answer as text.
//
// Each question, asked three times of a fresh null implementation, gives its
// answer; with every other question asked too, one warning holding warning
// was logged, whichever question came first.
template<class Null, size_t N, class Ask>
void ExpectTheNullAnswersAndLogsOnce(const char* const (&answers)[N], const char* warning, Ask ask)
{
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("question " + std::to_string(i));
        ConsoleCapture capture;
        Null null;
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(ask(null, i), answers[i]);
        for (size_t other = 0; other < N; ++other)
            ask(null, other);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find(warning), std::string::npos) << capture.Reports()[0].message;
    }
}

// Installing another implementation and then null brings back the null one,
// named nullName; the implementation installed before comes back at the end.
template<class Null, class Interface>
void ExpectInstallingNullBringsBackTheNull(Interface& (*get)(), void (*install)(Interface*), bool (*isNull)(),
                                           const char* nullName)
{
    Interface* const saved = isNull() ? nullptr : &get();
    Null other;
    install(&other);
    EXPECT_EQ(&get(), &other);
    EXPECT_FALSE(isNull());
    install(nullptr);
    EXPECT_TRUE(isNull());
    EXPECT_STREQ(get().GetName(), nullName);
    install(saved);
}

} // namespace Velto::Testing
