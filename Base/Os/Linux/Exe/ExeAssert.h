#pragma once
// The assertion stop: the one way the program ends on a programming error.

[[noreturn]] void AssertFail(const char* expression, const char* file, int line);

// Source file name as the reports show it (no directories).
#define ASSERT_FILE __FILE_NAME__

// Each macro stringizes its own argument, so the report shows the expression as written
// (NULL stays NULL), never its expansion.
#define ASSERT_AT(expr, file) \
    ((expr) ? (void)0 : AssertFail(#expr, (file), __LINE__))
#define ASSERT(expr) \
    ((expr) ? (void)0 : AssertFail(#expr, ASSERT_FILE, __LINE__))

// A check whose report names it by text instead of by its expression: the stop texts are the
// program's own diagnostics and reports are grouped by them, so a check keeps its established
// text when the code states it differently.
#define ASSERT_MSG(expr, text) \
    ((expr) ? (void)0 : AssertFail((text), ASSERT_FILE, __LINE__))

// An unexpected value of a switch over a closed set of values.
#define ASSERT_SWITCH_AT(var, file) \
    AssertFail("No valid case for switch variable '" #var "'", (file), __LINE__)
#define ASSERT_SWITCH(var) \
    AssertFail("No valid case for switch variable '" #var "'", ASSERT_FILE, __LINE__)
