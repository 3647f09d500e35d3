#pragma once
// Helpers shared by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Death tests fork; "threadsafe" re-executes the test binary so the child
// starts with one thread whatever the parent has running.
void TestSupportUseSafeDeathTests();

// The first lines of an assertion report for a failed expression, as a regex
// for death tests: "Assertion: <expr>\r\n<file>(<line>)".
std::string TestAssertPattern(const char* expression);

// Points the process's user-data folder, where crash and deadlock reports go, at a new
// temporary folder (it can be set once per process) and returns the error log's path there.
std::string TestUseErrorLogFolder();
// The sections added to the error report so far (EdErrorAddSection), as every report copies them.
std::string TestErrorSections();
// The whole file, or empty when it cannot be read.
std::string TestReadFile(const std::string& path);
// Replaces the file with bytes.
void TestWriteFile(const std::filesystem::path& path, const std::string& bytes);
// A new empty folder "<name>.<random>" in the temporary folder; test processes run side
// by side, so each gets one of its own. The test removes it.
std::filesystem::path TestMakeTempFolder(const char* name);
// A path in the temporary folder that only this run of the test uses: the name with the id
// of the test's process (a death test's child takes its parent's, so both see one file).
// Other trees, builds and runs of the same test, which share the folder, never meet it.
std::string TestRunPath(const std::string& name);
// The environment of a program a test starts as a user would: this process's, without what
// would reach the user's own desktop, settings or recordings, with a home and runtime folder
// under root (the display and sanitizer options are the caller's to add).
std::vector<std::string> TestChildEnvironment(const std::filesystem::path& root);

// Puts a stand-in xdg-open from folder first on PATH, before path; it writes its argument
// count and arguments, one per line, to folder/seen.
void TestInstallOpener(const std::filesystem::path& folder, const std::string& path);
// What the stand-in opener wrote, once it has run (it runs on its own; a generous bound
// ends the wait).
std::string TestOpenerSeen(const std::filesystem::path& folder);

// Writable argument strings with a vector over them, set as the process's arguments.
class TestArgs {
public:
    TestArgs(const char* program, std::vector<std::string> args);
    // Argument i after the program name, as it stands now.
    std::string operator[](size_t i) const { return m_storage[i + 1].c_str(); }
    // The arguments after the program name, as they stand now.
    std::vector<std::string> Now() const;

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_argv;
};
// The arguments a relaunch would get.
std::vector<std::string> TestRelaunchArgs();

// EXPECT that running statement stops with the assertion text expression.
#define EXPECT_ASSERT(statement, expression) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), TestAssertPattern(expression))
