#include "Base/Os/Linux/Exe/OsInstance.h"

#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <random>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

class OsInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("OsInstanceTest." + std::to_string(random()));
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        m_title = "Tarnwold Quellane " + std::to_string(random());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
    std::string m_title;
};

// The first instance, a child of this test's own: ended and reaped however the test leaves.
struct FirstInstance {
    pid_t pid = -1;
    int ready[2] = {-1, -1};
    ~FirstInstance() { End(); }
    void End() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        for (int& fd : ready) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
};

TEST_F(OsInstanceTest, ASecondInstanceIsRefusedWhileTheFirstRuns) {
    FirstInstance first;
    ASSERT_EQ(pipe(first.ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (!pid) {
        unsigned error = 0;
        char result = (char)('0' + OsInstanceMutexWait(m_title.c_str(), &error));
        if (write(first.ready[1], &result, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    first.pid = pid;
    char result = 0;
    ASSERT_EQ(read(first.ready[0], &result, 1), 1);
    EXPECT_EQ(result, '0');

    // Giving way to the running instance is no failure of the guard: no error number.
    unsigned error = 0xDEAD;
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 1);
    EXPECT_EQ(error, 0u);

    // The lock goes with the process, however it ends.
    first.End();
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 0);
    error = 0xDEAD;
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 1);
    EXPECT_EQ(error, 0u);
}

TEST_F(OsInstanceTest, TitlesNeverLeaveTheFolder) {
    unsigned error = 0;
    EXPECT_EQ(OsInstanceMutexWait("../a/b .x", &error), 0);
    unsigned files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename().string(), "MG-Mutex-Window-..%2Fa%2Fb .x");
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(OsInstanceTest, WithoutARuntimeFolderAPrivateFolderIsUsed) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", m_dir.c_str(), 1);
    unsigned error = 0;
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 0);
    fs::path folder = m_dir / ("MG-" + std::to_string(getuid()));
    EXPECT_TRUE(fs::exists(folder / ("MG-Mutex-Window-" + m_title)));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    unsetenv("TMPDIR");
}
