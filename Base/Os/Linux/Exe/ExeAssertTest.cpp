#include "Base/Os/Linux/Exe/ExeAssert.h"

#include "Tests/Support/TestSupport.h"

#include <signal.h>
#include <stddef.h>
#include <unistd.h>

static void FailCheck(int value) {
    ASSERT(value == 7);
}

static void FailSwitch(int inst) {
    switch (inst) {
    case 0:
        break;
    default:
        ASSERT_SWITCH(inst);
    }
}

TEST(ExeAssert, ReportNamesExpressionFileAndLine) {
    EXPECT_EXIT(FailCheck(3), ::testing::ExitedWithCode(1),
                "\\*--> Crash <--\\*\r\nAssertion: value == 7\r\nExeAssertTest\\.cpp\\([0-9]+\\)\r\n");
}

TEST(ExeAssert, PassingCheckReturns) {
    FailCheck(7);
}

TEST(ExeAssert, NullFileNamesTheReporter) {
    EXPECT_EXIT(AssertFail("x", nullptr, 12), ::testing::ExitedWithCode(1),
                "Assertion: x\r\nErrReport\\.cpp\\(12\\)");
}

TEST(ExeAssert, SwitchStopNamesTheVariable) {
    EXPECT_ASSERT(FailSwitch(3), "No valid case for switch variable 'inst'");
}

TEST(ExeAssert, FormattedStopWithoutFile) {
    EXPECT_EXIT(AssertFail("IoFatal: read failed (5)", nullptr, 0), ::testing::ExitedWithCode(1),
                "Assertion: IoFatal: read failed \\(5\\)\r\n");
}

static void FailNullCheck(const void* dest) {
    ASSERT(dest != NULL);
}

TEST(ExeAssert, ExpressionTextIsNotMacroExpanded) {
    EXPECT_ASSERT(FailNullCheck(nullptr), "dest != NULL");
}

// Fuzz builds keep the input of a run that ends by a signal, so there the stop aborts.
TEST(ExeAssertDeathTest, InFuzzBuildsTheStopAborts) {
    EXPECT_EXIT(execl(MG_ASSERT_FUZZ_PROGRAM, MG_ASSERT_FUZZ_PROGRAM, (char*)nullptr), ::testing::KilledBySignal(SIGABRT),
                "Assertion: value == 7\r\nExeAssertFuzzProgram\\.cpp\\([0-9]+\\)\r\n");
}
