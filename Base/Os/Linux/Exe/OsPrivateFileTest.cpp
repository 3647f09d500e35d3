#include "Base/Os/Linux/Exe/OsPrivateFile.h"

#include "Tests/Support/TestSupport.h"

#include <errno.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class OsPrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = TestMakeTempFolder("OsPrivateFileTest"); }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    static mode_t ModeOf(const std::string& path) {
        struct stat info;
        return lstat(path.c_str(), &info) ? 0 : info.st_mode & 07777;
    }
    static void Put(int fd, const std::string& text) {
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        close(fd);
    }

    fs::path m_dir;
};

TEST_F(OsPrivateFileTest, NewAndOlderFilesAreTheOwnersOnly) {
    mode_t saved = umask(0);
    int fd = OsPrivateFileOpen(Path("new").c_str(), OS_PRIVATE_FILE_TRUNCATE);
    umask(saved);
    ASSERT_GE(fd, 0);
    Put(fd, "x");
    EXPECT_EQ(ModeOf(Path("new")), 0600u);

    // An older file keeps its contents when appended to, and loses its wider rights.
    TestWriteFile(Path("older"), "old\n");
    ASSERT_EQ(chmod(Path("older").c_str(), 0644), 0);
    fd = OsPrivateFileOpen(Path("older").c_str(), OS_PRIVATE_FILE_APPEND);
    ASSERT_GE(fd, 0);
    Put(fd, "new\n");
    EXPECT_EQ(TestReadFile(Path("older")), "old\nnew\n");
    EXPECT_EQ(ModeOf(Path("older")), 0600u);

    fd = OsPrivateFileOpen(Path("older").c_str(), OS_PRIVATE_FILE_TRUNCATE);
    ASSERT_GE(fd, 0);
    Put(fd, "cut");
    EXPECT_EQ(TestReadFile(Path("older")), "cut");

    // The stream form writes through the same checks.
    FILE* stream = OsPrivateFileOpenStream(Path("older").c_str(), OS_PRIVATE_FILE_APPEND);
    ASSERT_TRUE(stream);
    fputs("+", stream);
    fclose(stream);
    EXPECT_EQ(TestReadFile(Path("older")), "cut+");
}

TEST_F(OsPrivateFileTest, NamesPlantedByOthersAreRefusedAndTheirTargetsKept) {
    TestWriteFile(Path("target"), "precious");
    ASSERT_EQ(chmod(Path("target").c_str(), 0644), 0);
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(symlink(Path("absent").c_str(), Path("dangling").c_str()), 0);
    ASSERT_EQ(link(Path("target").c_str(), Path("second-name").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"link", ELOOP},
        {"dangling", ELOOP},
        {"second-name", EPERM},
        {"pipe", ENXIO},  // no reader: the open does not wait for one
        {"folder", EISDIR},
    };
    for (const Case& c : cases) {
        for (unsigned flags : {OS_PRIVATE_FILE_TRUNCATE, OS_PRIVATE_FILE_APPEND}) {
            errno = 0;
            EXPECT_EQ(OsPrivateFileOpen(Path(c.name).c_str(), flags), -1) << c.name;
            EXPECT_EQ(errno, c.error) << c.name;
        }
    }
    EXPECT_EQ(OsPrivateFileOpenStream(Path("link").c_str(), OS_PRIVATE_FILE_TRUNCATE), nullptr);
    EXPECT_EQ(TestReadFile(Path("target")), "precious");
    EXPECT_EQ(ModeOf(Path("target")), 0644u);
    EXPECT_FALSE(fs::exists(Path("absent")));
}

TEST_F(OsPrivateFileTest, AnotherUsersFileIsRefused) {
    if (geteuid())
        GTEST_SKIP() << "giving a file to another user needs root";
    TestWriteFile(Path("theirs"), "theirs");
    ASSERT_EQ(chmod(Path("theirs").c_str(), 0666), 0);
    ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
    errno = 0;
    EXPECT_EQ(OsPrivateFileOpen(Path("theirs").c_str(), OS_PRIVATE_FILE_TRUNCATE), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(TestReadFile(Path("theirs")), "theirs");
    EXPECT_EQ(ModeOf(Path("theirs")), 0666u);
}
