#pragma once
#include <gtest/gtest.h>

// Managed tests: C# test classes in the test scripts (managed/), each a set of
// public static parameterless methods that check with Expect (Expect.cs). One
// C++ test runs one class through ManagedTestRunner.Run in this binary's
// runtime, which starts as the player's does (same JIT options), and turns each
// failed check into a test failure naming the method and case.
//
//     VELTO_MANAGED_TEST(EngineApiMathTests, MathfTests)
//
// defines the test EngineApiMathTests.MathfTests running the C# class
// MathfTests. Use VELTO_MANAGED_TEST_F with a fixture whose set-up the class
// relies on.
namespace Velto::Testing {

// Runs every test method of the managed class; fails when none ran.
void RunManagedTestClass(const char* className);

} // namespace Velto::Testing

#define VELTO_MANAGED_TEST(suite, className)                                                                           \
    TEST(suite, className)                                                                                             \
    {                                                                                                                  \
        ::Velto::Testing::RunManagedTestClass(#className);                                                            \
    }

#define VELTO_MANAGED_TEST_F(fixture, className)                                                                       \
    TEST_F(fixture, className)                                                                                         \
    {                                                                                                                  \
        ::Velto::Testing::RunManagedTestClass(#className);                                                            \
    }
