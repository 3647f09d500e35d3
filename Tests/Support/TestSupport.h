#pragma once
// Helpers shared by the tests.

#include <gtest/gtest.h>

#include <string>

// Death tests fork; "threadsafe" re-executes the test binary so the child
// starts with one thread whatever the parent has running.
void TestSupportUseSafeDeathTests();

// The first lines of an assertion report for a failed expression, as a regex
// for death tests: "Assertion: <expr>\r\n<file>(<line>)".
std::string TestAssertPattern(const char* expression);

// Points the process's user-data folder, where crash and deadlock reports go, at a new
// temporary folder (it can be set once per process) and returns the error log's path there.
std::string TestUseErrorLogFolder();
// The whole file, or empty when it cannot be read.
std::string TestReadFile(const std::string& path);

// EXPECT that running statement stops with the assertion text expression.
#define EXPECT_ASSERT(statement, expression) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), TestAssertPattern(expression))
