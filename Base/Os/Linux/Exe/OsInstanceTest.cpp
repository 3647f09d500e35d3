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

TEST_F(OsInstanceTest, ASecondInstanceIsRefusedWhileTheFirstRuns) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (!first) {
        unsigned error = 0;
        char result = (char)('0' + OsInstanceMutexWait(m_title.c_str(), &error));
        if (write(ready[1], &result, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    EXPECT_EQ(result, '0');

    unsigned error = 0;
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 1);
    EXPECT_EQ(error, 0u);

    // The lock goes with the process, however it ends.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 0);
    EXPECT_EQ(OsInstanceMutexWait(m_title.c_str(), &error), 1);
    close(ready[0]);
    close(ready[1]);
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
