/*
 * Tests that a ThreadSpecificValue keeps a separate pointer for each thread and each object. The
 * value starts null on every thread, a set on one thread is invisible on another, two objects do
 * not share slots, and creating and destroying one logs nothing.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

TEST(ThreadSpecificValueTests, EachThreadHasItsOwnValue)
{
    ConsoleCapture capture;
    {
        ThreadSpecificValue value;
        EXPECT_EQ(value.GetThreadSpecificValue(), nullptr);
        int mine = 1;
        value.SetThreadSpecificValue(&mine);

        int theirs = 2;
        // Starts non-null so that reading nullptr proves the other thread actually saw an empty
        // slot, rather than leaving the variable untouched.
        void* seenBeforeSet = &theirs;
        void* seenAfterSet = nullptr;
        std::thread other([&] {
            seenBeforeSet = value.GetThreadSpecificValue();
            value.SetThreadSpecificValue(&theirs);
            seenAfterSet = value.GetThreadSpecificValue();
        });
        other.join();
        EXPECT_EQ(seenBeforeSet, nullptr);
        EXPECT_EQ(seenAfterSet, &theirs);
        EXPECT_EQ(value.GetThreadSpecificValue(), &mine);

        value.SetThreadSpecificValue(nullptr);
        EXPECT_EQ(value.GetThreadSpecificValue(), nullptr);
    }
    // Checked after the scope so that destroying the object is covered too.
    EXPECT_EQ(capture.Text(), "");
}

TEST(ThreadSpecificValueTests, KeysAreIndependent)
{
    ThreadSpecificValue first;
    ThreadSpecificValue second;
    int a = 0;
    first.SetThreadSpecificValue(&a);
    EXPECT_EQ(second.GetThreadSpecificValue(), nullptr);
    EXPECT_EQ(first.GetThreadSpecificValue(), &a);
}
