#include "Net/DiagLib/Linux/DiagExec.h"

#include "Tests/Support/TestSupport.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

struct ExecCase {
    const char* name;
    std::vector<const char*> argv;
    int code;
    std::string expected;  // text the report must hold
};

TEST(DiagExecTest, ReportsOutputExitCodesAndFailuresToStart) {
    std::string longLine(20000, 'x');
    const ExecCase cases[] = {
        {"output and error, line by line", {"sh", "-c", "echo out; echo err >&2", nullptr}, 0, "*--> sh -c echo out; echo err >&2 <--*\n"},
        {"a non-zero exit", {"sh", "-c", "exit 3", nullptr}, 3, "'sh -c exit 3' exit code 3\n"},
        {"a line longer than a chunk stays whole",
         {"sh", "-c", "head -c 20000 /dev/zero | tr '\\000' x", nullptr}, 0, longLine},
        {"a tool that is not there", {"no-such-tool-h12", nullptr}, -1, "Exec() failed 2\n"},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiagReport report;
        DiagCancel cancel;
        ASSERT_TRUE(DiagCancelInit(&cancel));
        EXPECT_EQ(DiagExecRun(&report, c.argv.data(), &cancel), c.code);
        EXPECT_NE(report.text.find(c.expected), std::string::npos) << report.text.substr(0, 300);
        DiagCancelFree(&cancel);
    }
}

TEST(DiagExecTest, OutputAndErrorArriveAsWholeLines) {
    DiagReport report;
    const char* argv[] = {"sh", "-c", "i=0; while [ $i -lt 200 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done",
                          nullptr};
    EXPECT_EQ(DiagExecRun(&report, argv, nullptr), 0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_NE(report.text.find("\nout" + std::to_string(i) + "\n"), std::string::npos);
        EXPECT_NE(report.text.find("\nerr" + std::to_string(i) + "\n"), std::string::npos);
    }
}

TEST(DiagExecTest, CancelEndsTheChildAndWhatItStarted) {
    std::filesystem::path folder = TestMakeTempFolder("DiagExecTest");
    std::string pidFile = (folder / "pids").string();
    // The shell starts a second process, which holds the output pipe open too.
    std::string script = "sleep 60 & echo $$ $! > " + pidFile + "; echo started; wait";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    DiagReport report;
    DiagCancel cancel;
    ASSERT_TRUE(DiagCancelInit(&cancel));
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && TestReadFile(pidFile).find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        DiagCancelSet(&cancel);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DiagExecRun(&report, argv, &cancel), -1);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(report.text.find("' failed to end\n"), std::string::npos) << report.text;
    int shell = 0, sleeper = 0;
    ASSERT_EQ(sscanf(TestReadFile(pidFile).c_str(), "%d %d", &shell, &sleeper), 2);
    // The shell is reaped; its child is ended (it may linger briefly as a zombie of init).
    EXPECT_NE(kill(shell, 0), 0);
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        ended = kill(sleeper, 0) != 0 ||
                TestReadFile("/proc/" + std::to_string(sleeper) + "/stat").find(") Z") != std::string::npos;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
    DiagCancelFree(&cancel);
    std::filesystem::remove_all(folder);
}

}  // namespace
