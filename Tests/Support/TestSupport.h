#pragma once
// Helpers shared by the tests.

#include <gtest/gtest.h>

// Death tests fork; "threadsafe" re-executes the test binary so the child
// starts with one thread whatever the parent has running.
void TestSupportUseSafeDeathTests();

// The first lines of an assertion report for a failed expression, as a regex
// for death tests: "Assertion: <expr>\r\n<file>(<line>)".
std::string TestAssertPattern(const char* expression);

// EXPECT that running statement stops with the assertion text expression.
#define EXPECT_ASSERT(statement, expression) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), TestAssertPattern(expression))
