#pragma once
// The assertion stop: the one way the program ends on a programming error.

[[noreturn]] void AssertFail(const char* expression, const char* file, int line);

// Source file name as the reports show it (no directories).
#define ASSERT_FILE __FILE_NAME__

#define ASSERT_AT(expr, file) \
    ((expr) ? (void)0 : AssertFail(#expr, (file), __LINE__))
#define ASSERT(expr) ASSERT_AT(expr, ASSERT_FILE)

// An unexpected value of a switch over a closed set of values.
#define ASSERT_SWITCH_AT(var, file) \
    AssertFail("No valid case for switch variable '" #var "'", (file), __LINE__)
#define ASSERT_SWITCH(var) ASSERT_SWITCH_AT(var, ASSERT_FILE)
