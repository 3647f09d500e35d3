#include "Base/Os/Linux/Exe/OsCred.h"

#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdlib.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// No Secret Service runs here: the tests cover what happens without one.
class OsCredTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("OsCredTest." + std::to_string(random()));
        fs::create_directories(m_dir / "run");
        setenv("HOME", m_dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        fs::remove_all(m_dir);
    }
    std::u16string NextLog() {
        int severity;
        const char16_t* text = LogQueueRead(m_log, &severity);
        return text ? text : u"";
    }
    fs::path m_dir;
    LogQueue* m_log;
};

TEST_F(OsCredTest, WithoutASecretServiceNothingIsRememberedAndTheLogSaysSo) {
    int calls = 0;
    bool result = true;
    auto onResult = [](bool succeeded, void* param) {
        auto* state = (std::pair<int*, bool*>*)param;
        ++*state->first;
        *state->second = succeeded;
    };
    std::pair<int*, bool*> state(&calls, &result);
    EXPECT_FALSE(OsCredWrite(u"player", u"hunter2 secret", onResult, &state));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(NextLog(), u"No Secret Service is running: the log-in is not remembered");

    const OsCredential* seen = (const OsCredential*)1;
    EXPECT_FALSE(OsCredRead([](const OsCredential* credential, void* param) { *(const OsCredential**)param = credential; },
                            &seen));
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(NextLog(), u"No Secret Service is running: no log-in is remembered");

    result = true;
    EXPECT_FALSE(OsCredDelete(onResult, &state));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(result);
    EXPECT_FALSE(OsCredDelete(nullptr, nullptr));

    // Nothing anywhere under the user's folders holds the secret.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("hunter2"), std::string::npos) << entry.path();
    }
}

TEST_F(OsCredTest, ABusWithoutTheServiceCountsAsNone) {
    // An address nobody listens on is as good as no service.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_dir / "run" / "nobody").string()).c_str(), 1);
    EXPECT_FALSE(OsCredIsAvailable());
    EXPECT_FALSE(OsCredWrite(u"player", u"secret", nullptr, nullptr));
    EXPECT_EQ(NextLog(), u"No Secret Service is running: the log-in is not remembered");
}

TEST_F(OsCredTest, ASessionBusWithoutTheServiceCountsAsNone) {
    if (access("/usr/bin/dbus-daemon", X_OK))
        GTEST_SKIP() << "no dbus-daemon";
    fs::path socket = m_dir / "run" / "bus";
    std::string address = "--address=unix:path=" + socket.string();
    pid_t daemon = fork();
    ASSERT_GE(daemon, 0) << "fork failed";
    if (!daemon) {
        execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", address.c_str(), (char*)nullptr);
        _exit(127);
    }
    // The daemon is this test's own child: ended and reaped however the test leaves.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{daemon};
    for (int i = 0; i < 1000 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socket));

    // The runtime folder's bus is found without an address in the environment; the probe
    // the log-in screen asks before it offers to remember a password says no, silently.
    EXPECT_FALSE(OsCredIsAvailable());
    EXPECT_EQ(NextLog(), u"");
    EXPECT_FALSE(OsCredWrite(u"player", u"secret", nullptr, nullptr));
    EXPECT_EQ(NextLog(), u"No Secret Service is running: the log-in is not remembered");
}
