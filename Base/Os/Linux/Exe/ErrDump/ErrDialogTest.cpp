#include "Base/Os/Linux/Exe/ErrDump/ErrDialog.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrTestChild.h"
#include "Tests/Support/SmtpStandIn.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static std::vector<uint8_t> HandOver(const ErrDialogReport& report) {
    int fd = memfd_create("test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(ErrDialogWriteHandOver(fd, &report));
    off_t size = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> bytes((size_t)size);
    EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), size);
    close(fd);
    return bytes;
}

TEST(ErrDialog, TheHandOverReadsBackAsWritten) {
    ASSERT_TRUE(ErrDialogSetMailServer("mail.example:6112", "a@example; b@example", "client@example"));
    ErrDialogSetFromAddress(u"player@example.com");
    ErrDialogSetText(ERR_TEXT_SENT, u"Sent, thank you");
    const char text[] = "*--> Crash <--*\r\nException\0with a zero\r\n";
    ErrDialogReport report = {"Exception", "/src/ErrReport.cpp", 42, text, sizeof(text) - 1};
    std::vector<uint8_t> bytes = HandOver(report);

    ErrDialogHanded handed;
    ASSERT_TRUE(ErrDialogParse(bytes.data(), bytes.size(), &handed));
    EXPECT_STREQ(handed.report.kind, "Exception");
    EXPECT_STREQ(handed.report.file, "/src/ErrReport.cpp");
    EXPECT_EQ(handed.report.line, 42);
    ASSERT_EQ(handed.report.bytes, sizeof(text) - 1);
    EXPECT_EQ(memcmp(handed.report.text, text, sizeof(text) - 1), 0);
    EXPECT_TRUE(handed.mailSet);
    EXPECT_STREQ(handed.host, "mail.example");
    EXPECT_EQ(handed.port, 6112);
    EXPECT_STREQ(handed.recipients, "a@example; b@example");
    EXPECT_STREQ(handed.sender, "client@example");
    EXPECT_STREQ(handed.fromAddress, "player@example.com");
    EXPECT_STREQ(handed.texts[ERR_TEXT_SENT], "Sent, thank you");
    EXPECT_STREQ(handed.texts[ERR_TEXT_CANCEL], "Don't send");
    ErrDialogSetMailServer(nullptr, nullptr, nullptr);
}

TEST(ErrDialog, MalformedHandOversAreRefused) {
    ErrDialogReport report = {"Assertion", "a.cpp", 7, "text", 4};
    std::vector<uint8_t> good = HandOver(report);
    ErrDialogHanded handed;
    ASSERT_TRUE(ErrDialogParse(good.data(), good.size(), &handed));
    // Every cut short.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(ErrDialogParse(good.data(), length, &handed)) << length;
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"magic", 0, 'X'},
        {"version", 4, 9},
        {"kind length beyond the end", 8, 0xFF},
        {"kind length high byte", 11, 0x80},
        {"a zero inside the kind", 12, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(ErrDialogParse(bad.data(), bad.size(), &handed)) << c.name;
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ErrDialogParse(longer.data(), longer.size(), &handed));
}

TEST(ErrDialog, AFreshProcessRefusesAMalformedReport) {
    TestSupportUseSafeDeathTests();
    EXPECT_EXIT(
        {
            int fd = memfd_create("bad", 0);
            if (write(fd, "MGCD", 4) != 4)
                _exit(3);
            setenv("MG_ERR_DIALOG_FD", std::to_string(fd).c_str(), 1);
            ErrDialogRunIfAsked();
        },
        ::testing::ExitedWithCode(1), "the crash report handed to the dialog is malformed");
    EXPECT_EXIT(
        {
            setenv("MG_ERR_DIALOG_FD", "12x", 1);
            ErrDialogRunIfAsked();
        },
        ::testing::ExitedWithCode(1), "started without a report");
}

TEST(ErrDialog, OnlyAProgramThatTakesTheHandOverIsStartedAgain) {
    // A test program (or any other that never looks for the hand-over) would only run
    // again from the top: it gets no dialog.
    TestSupportUseSafeDeathTests();
    EXPECT_EXIT(
        {
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("MG_ERR_DIALOG_FD");
            setenv("DISPLAY", ":99", 1);
            bool before = ErrDialogCanShow();
            ErrDialogRunIfAsked();
            bool after = ErrDialogCanShow();
            unsetenv("DISPLAY");
            bool noDisplay = ErrDialogCanShow();
            _exit(!before && after && !noDisplay ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(ErrDialog, AnOrdinaryProcessGoesOn) {
    unsetenv("MG_ERR_DIALOG_FD");
    ErrDialogRunIfAsked();
    SUCCEED();
}

// The crash program crashing under a private display: the report is shown by the fresh
// process it starts, driven here through injected input.
class ErrDialogX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        m_dir = TestMakeTempFolder("ErrDialogTest");
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
    }
    void TearDown() override {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Runs the crash program to its end; its exit status.
    int Crash(const std::string& mail) {
        std::vector<std::string> args = {MG_ERR_CRASH_PROGRAM, "null", "--mail", mail};
        std::vector<std::string> env = ErrTestChildEnvironment(m_dir);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        pid_t pid = -1;
        int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error)
            return -1;
        int status = -1;
        waitpid(pid, &status, 0);
        return status;
    }

    bool WaitGone(const char* title, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (m_x.HasWindow(title)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // On a loaded machine a window can be mapped before it takes input, and the click is
    // lost: click again until the window goes.
    bool ClickUntilGone(const char* title, int x, int y) {
        for (int i = 0; i < 40; ++i) {
            if (!m_x.Click(x, y))
                return false;
            if (WaitGone(title, std::chrono::milliseconds(500)))
                return true;
        }
        return false;
    }

    // Dark pixels in the notes box: its caret and text; 0 until the box is drawn (white).
    unsigned Ink(const TestXWindow& w) {
        int left = X(w, 11), top = Y(w, 85), right = X(w, 408), bottom = Y(w, 116);
        std::vector<uint8_t> pixels;
        if (!m_x.Screenshot(left, top, right - left, bottom - top, &pixels))
            return 0;
        unsigned dark = 0, white = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            dark += pixels[i] < 0x80 && pixels[i + 1] < 0x80 && pixels[i + 2] < 0x80;
            white += pixels[i] == 0xFF && pixels[i + 1] == 0xFF && pixels[i + 2] == 0xFF;
        }
        return white * 2 > pixels.size() / 3 ? dark : 0;
    }
    bool WaitInk(const TestXWindow& w, unsigned atLeast) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Ink(w) < atLeast) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // A point of the dialog in its dialog units (6 by 13 pixels at 96 DPI).
    static int X(const TestXWindow& w, int du) { return w.x + du * 6 / 4; }
    static int Y(const TestXWindow& w, int du) { return w.y + du * 13 / 8; }

    TestXvfb m_x;
    fs::path m_dir;
};

TEST_F(ErrDialogX, SendMailsTheReportWithTheNotes) {
    SmtpStandIn server;
    std::string mail = "127.0.0.1:" + std::to_string(server.Port());
    int status = Crash(mail);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

    TestXWindow dialog;
    ASSERT_TRUE(m_x.FindWindow("ErrCrashProgram", &dialog, 20000));
    EXPECT_EQ(dialog.width, 630);
    EXPECT_EQ(dialog.height, 198);
    // Notes typed into the notes box once its caret shows that keys reach it.
    ASSERT_TRUE(m_x.MoveTo(X(dialog, 100), Y(dialog, 100)));
    ASSERT_TRUE(WaitInk(dialog, 1));
    unsigned caret = Ink(dialog);
    ASSERT_TRUE(m_x.TypeText("it broke"));
    ASSERT_TRUE(WaitInk(dialog, caret + 30)) << caret << " " << Ink(dialog);
    // Show details, then send.
    ASSERT_TRUE(m_x.Click(X(dialog, 40), Y(dialog, 56)));
    TestXWindow grown;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_x.FindWindow("ErrCrashProgram", &grown, 100) && grown.height == 198 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(grown.height, 252 * 13 / 8);
    ASSERT_TRUE(m_x.Click(X(dialog, 270), Y(dialog, 56)));

    SmtpMessage got;
    ASSERT_TRUE(server.WaitMessage(&got, 30000));
    EXPECT_TRUE(got.relayByte);
    EXPECT_EQ(got.recipients, std::vector<std::string>({"crash@mossgate.example", "dev@mossgate.example"}));
    EXPECT_NE(got.data.find("Subject: Error:Exception ErrCrashProgram (ErrReport.cpp:1) (notes)\r\n"),
              std::string::npos)
        << got.data.substr(0, 400);
    EXPECT_NE(got.data.find("\r\n\r\n*--> Crash <--*\r\nException: 0000000b SIGSEGV\r\n"), std::string::npos);
    EXPECT_NE(got.data.find("\r\n*--> Email from <--*\r\nplayer@example.com\r\n\r\nUser notes:\r\nit broke\r\n"),
              std::string::npos)
        << got.data.substr(got.data.size() > 300 ? got.data.size() - 300 : 0);
    EXPECT_NE(got.data.find("\r\ncontext line\r\n.leading dot\r\n..two dots\r\n"), std::string::npos);
    EXPECT_NE(got.wireData.find("\r\ncontext line\r\n..leading dot\r\n...two dots\r\n"), std::string::npos);

    // The sent box; its OK closes it and the dialog.
    TestXWindow box;
    ASSERT_TRUE(m_x.FindWindow("ErrCrashProgram", &box, 10000, 360));
    EXPECT_TRUE(ClickUntilGone("ErrCrashProgram", box.x + 300, box.y + 86));
}

TEST_F(ErrDialogX, NothingIsMailedWithoutTheUsersConsent) {
    SmtpStandIn server;
    std::string mail = "127.0.0.1:" + std::to_string(server.Port());
    int status = Crash(mail);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    TestXWindow dialog;
    ASSERT_TRUE(m_x.FindWindow("ErrCrashProgram", &dialog, 20000));
    // The cancel button.
    EXPECT_TRUE(ClickUntilGone("ErrCrashProgram", X(dialog, 370), Y(dialog, 56)));
    EXPECT_EQ(server.Connections(), 0u);
}
