#include "Net/DiagLib/Linux/DiagLib.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* TITLE = "Tarnwold";

// The dialog under a private display, driven by injected clicks. The system's tools are
// stood in for on PATH, so the run's length is the test's to choose.
class DiagDialogX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        IoInit();
        m_dir = TestMakeTempFolder("DiagDialogTest");
        std::string report = (m_dir / "NetworkDiag.log").string();
        m_report = std::u16string(report.begin(), report.end());
        m_path = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override {
        // A failed step leaves the dialog up: the stand-in tools end in a minute at most.
        if (m_thread.joinable())
            m_thread.join();
        // SDL stays started: stopping it unloads the libraries it loaded, and what they
        // keep would then read as leaks. CTest runs each case in a process of its own.
        setenv("PATH", m_path.c_str(), 1);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    void Tool(const char* name, const std::string& body) {
        TestWriteFile(m_dir / name, "#!/bin/sh\n" + body + "\n");
        chmod((m_dir / name).c_str(), 0700);
    }
    void Run() {
        m_thread = std::thread([this] { m_shown = DiagLibRunDialog(m_report.c_str()); });
    }
    std::string Report() { return TestReadFile((m_dir / "NetworkDiag.log").string()); }

    // A click can be lost, or miss, while the window is being mapped and centred (the pointer
    // motion can reach the window before it takes input, and the toolkit then places every
    // later click where it last saw the pointer), and on a busy machine the window can be
    // missing from the tree for a moment: found again and clicked again, a pixel aside every
    // other time so that each try moves the pointer, until done() holds.
    template <class Done>
    bool ClickButtonUntil(Done done) {
        for (int i = 0; i < 80; ++i) {
            TestXWindow w;
            if (m_x.FindWindow(TITLE, &w, 1000))
                m_x.Click(w.x + (70 + 25) * 6 / 4 + i % 2, w.y + (80 + 6) * 13 / 8);
            for (int j = 0; j < 25; ++j) {
                if (done())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return done();
    }

    TestXvfb m_x;
    std::filesystem::path m_dir;
    std::u16string m_report;
    std::string m_path;
    std::thread m_thread;
    bool m_shown = false;
};

TEST_F(DiagDialogX, ViewResultsOpensTheReportWhenTheRunHasEnded) {
    Tool("ip", "echo adapter");
    Tool("ss", "echo connection");
    // The opener and the stand-in tools come first.
    TestInstallOpener(m_dir, m_path);
    Run();
    TestXWindow w;
    ASSERT_TRUE(m_x.FindWindow(TITLE, &w, 20000));
    for (int i = 0; i < 1000 && Report().find("<EOF>") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The button becomes "View results" on the window's next look at the run.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(ClickButtonUntil([&] { return std::filesystem::exists(m_dir / "seen"); }));
    m_thread.join();
    EXPECT_TRUE(m_shown);
    EXPECT_FALSE(m_x.HasWindow(TITLE));
    EXPECT_NE(Report().find("adapter\r\n"), std::string::npos);
    EXPECT_NE(Report().find("Test complete\r\n<EOF>\r\n"), std::string::npos);
    EXPECT_NE(TestOpenerSeen(m_dir).find((m_dir / "NetworkDiag.log").string()), std::string::npos);
}

TEST_F(DiagDialogX, CancelEndsTheRunningCommandAndTheDialog) {
    std::string pidFile = (m_dir / "pid").string();
    Tool("ip", "echo $$ > " + pidFile + "\nexec sleep 60");
    TestInstallOpener(m_dir, m_path);
    Run();
    TestXWindow w;
    ASSERT_TRUE(m_x.FindWindow(TITLE, &w, 20000));
    for (int i = 0; i < 1000 && TestReadFile(pidFile).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int child = atoi(TestReadFile(pidFile).c_str());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(ClickButtonUntil([&] { return Report().find("<EOF>") != std::string::npos; }));
    m_thread.join();
    EXPECT_TRUE(m_shown);
    EXPECT_FALSE(m_x.HasWindow(TITLE));
    EXPECT_NE(kill(child, 0), 0) << "the child still runs";
    std::string report = Report();
    EXPECT_NE(report.find("'ip address show' failed to end\r\n"), std::string::npos);
    const std::string end = "Test canceled\r\n<EOF>\r\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "seen"));
}

}  // namespace
