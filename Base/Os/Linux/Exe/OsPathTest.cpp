#include "Base/Os/Linux/Exe/OsPath.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

static std::u16string Program(const std::string& sys) {
    char16_t path[4096];
    EXPECT_TRUE(OsPathFromSystem(path, 4096, sys.c_str()));
    return path;
}

static std::string System(const std::u16string& path) {
    char sys[4096];
    EXPECT_TRUE(OsPathToSystem(sys, sizeof(sys), path.c_str()));
    return sys;
}

static std::string Narrow(const std::u16string& text) {
    return System(text);
}

static void Touch(const std::string& path, size_t bytes = 0) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string data(bytes, 'x');
    ASSERT_EQ(write(fd, data.data(), bytes), (ssize_t)bytes);
    close(fd);
}

static bool IsDir(const std::string& path) {
    struct stat st;
    return !lstat(path.c_str(), &st) && S_ISDIR(st.st_mode);
}

static std::vector<std::u16string> Messages(LogQueue* logQ) {
    std::vector<std::u16string> messages;
    int severity;
    while (const char16_t* text = LogQueueRead(logQ, &severity))
        messages.push_back(text);
    return messages;
}

// A fresh folder in the system's temporary folder, as a system path and as a program path
// with its trailing "\".
class OsPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/OsPathTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_sys = pattern;
        m_dir = Program(m_sys) + u"\\";
    }
    void TearDown() override {
        std::string command = "chmod -R u+rwx '" + m_sys + "' && rm -rf '" + m_sys + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string m_sys;
    std::u16string m_dir;
};

TEST(OsPath, ConvertsSeparatorsAtTheSystemBoundary) {
    EXPECT_EQ(System(u"\\a/b\\c"), "/a/b/c");
    EXPECT_EQ(System(u"\\x\\\U0001F600"), "/x/\xF0\x9F\x98\x80");
    EXPECT_EQ(Program("/x/y/"), u"\\x\\y\\");
    EXPECT_EQ(Program("/\xC3\xA9"), u"\\\u00E9");

    char small[4];
    EXPECT_FALSE(OsPathToSystem(small, sizeof(small), u"\\abc"));
    EXPECT_STREQ(small, "");
    char16_t wide[4];
    EXPECT_FALSE(OsPathFromSystem(wide, 4, "/abc"));
    EXPECT_EQ(wide[0], 0);
    EXPECT_TRUE(OsPathFromSystem(wide, 4, "/ab"));
}

TEST(OsPath, FindFileNameAndExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
        const char16_t* ext;
    };
    const Case cases[] = {
        {u"C:\\dir\\file.tar.gz", u"file.tar.gz", u".gz"},
        {u"a/b.d/c", u"c", u""},
        {u"C:x.txt", u"x.txt", u".txt"},
        {u"dir\\", u"", u""},
        {u"plain", u"plain", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(PathFindFileName(c.path)), c.name) << Narrow(c.path);
        EXPECT_EQ(std::u16string(PathFindExtension(c.path)), c.ext) << Narrow(c.path);
    }
}

TEST(OsPath, RelativeIsNeitherRootedNorOnADrive) {
    EXPECT_TRUE(PathIsRelative(u""));
    EXPECT_TRUE(PathIsRelative(u"x"));
    EXPECT_TRUE(PathIsRelative(u"x\\y"));
    EXPECT_FALSE(PathIsRelative(u"/x"));
    EXPECT_FALSE(PathIsRelative(u"\\x"));
    EXPECT_FALSE(PathIsRelative(u"c:x"));
}

TEST(OsPath, FullPathsResolveDotsByName) {
    struct Case {
        const char16_t* source;
        const char16_t* full;
    };
    const Case cases[] = {
        {u"\\a\\b\\..\\c", u"\\a\\c"},
        {u"/a/./b/", u"\\a\\b\\"},
        {u"//a///b", u"\\a\\b"},
        {u"\\a\\..\\..\\b", u"\\b"},
        {u"\\..", u"\\"},
        {u"\\", u"\\"},
        {u"\\a\\.", u"\\a"},
    };
    for (const Case& c : cases) {
        char16_t full[MAX_PATH];
        EXPECT_TRUE(PathFromString(full, c.source, MAX_PATH)) << Narrow(c.source);
        EXPECT_EQ(std::u16string(full), c.full) << Narrow(c.source);
    }

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    char16_t path[MAX_PATH] = u"x\\..\\y";
    EXPECT_TRUE(PathFromString(path, path, MAX_PATH));  // in place
    EXPECT_EQ(std::u16string(path), Program(strcmp(cwd, "/") ? std::string(cwd) + "/y" : "/y"));

    char16_t small[4] = u"zzz";
    EXPECT_FALSE(PathFromString(small, u"\\abcd", 4));
    EXPECT_EQ(small[0], 0);
    EXPECT_TRUE(PathFromString(small, u"\\ab", 4));
    EXPECT_EQ(std::u16string(small), u"\\ab");
    char16_t empty[8] = u"zzz";
    EXPECT_FALSE(PathFromString(empty, u"", 8));
    EXPECT_EQ(empty[0], 0);
}

TEST_F(OsPathTest, GetDirResolvesAgainstABaseWithoutChangingTheCurrentFolder) {
    ASSERT_EQ(mkdir((m_sys + "/base").c_str(), 0755), 0);
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);

    char16_t dest[MAX_PATH];
    std::u16string base = m_dir + u"base";
    EXPECT_TRUE(GetDir(dest, u"sub\\..\\f.txt", MAX_PATH, base.c_str()));
    EXPECT_EQ(std::u16string(dest), m_dir + u"base\\f.txt");
    EXPECT_TRUE(GetDir(dest, u"..", MAX_PATH, base.c_str()));
    EXPECT_EQ(std::u16string(dest) + u"\\", m_dir);
    EXPECT_TRUE(GetDir(dest, u"\\abs", MAX_PATH, base.c_str()));
    EXPECT_EQ(std::u16string(dest), u"\\abs");
    ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(before, after);

    Touch(m_sys + "/file");
    for (const std::u16string& bad : {m_dir + u"missing", m_dir + u"file"}) {
        dest[0] = 'z';
        EXPECT_FALSE(GetDir(dest, u"x", MAX_PATH, bad.c_str()));
        EXPECT_EQ(dest[0], 0);
    }
}

TEST(OsPath, MakeRelativeClimbsFromTheCommonPart) {
    struct Case {
        const char16_t* from;
        const char16_t* to;
        const char16_t* relative;  // null: no common component
    };
    const Case cases[] = {
        {u"\\a\\b", u"\\a\\c\\d", u"..\\c\\d"},
        {u"\\a", u"\\a\\c", u".\\c"},
        {u"\\a\\b\\", u"\\a\\b\\c", u".\\c"},
        {u"\\x\\y", u"\\z", u"..\\..\\z"},
        {u"\\A\\b", u"\\a\\c", u"..\\c"},
        {u"\\ab", u"\\abc", u"..\\abc"},
        {u"C:\\a", u"C:\\b", u"..\\b"},
        {u"a\\b", u"a/c", u"..\\c"},
        {u"\\a\\b", u"\\a", u".."},
        {u"\\a", u"\\a", u"."},
        {u"a\\b", u"c", nullptr},
        {u"\\a", u"a", nullptr},
    };
    for (const Case& c : cases) {
        char16_t dest[MAX_PATH] = u"zzz";
        bool made = PathMakeRelative(dest, PATH_RELATIVE_FLAG_NO_NORMALIZE, c.from,
                                     PATH_RELATIVE_FLAG_NO_NORMALIZE, c.to, MAX_PATH);
        std::string label = Narrow(c.from) + " -> " + Narrow(c.to);
        EXPECT_EQ(made, c.relative != nullptr) << label;
        EXPECT_EQ(std::u16string(dest), c.relative ? c.relative : u"") << label;
    }

    // Normalised first unless told otherwise.
    char16_t dest[MAX_PATH];
    EXPECT_TRUE(PathMakeRelative(dest, 0, u"\\a\\x\\..\\b", 0, u"/a/./c", MAX_PATH));
    EXPECT_EQ(std::u16string(dest), u"..\\c");
}

TEST_F(OsPathTest, CreateDirectoryMakesEveryMissingParent) {
    std::u16string deep = m_dir + u"x/y\\z";
    EXPECT_EQ(PathCreateDirectory(deep.c_str(), 0), PATH_CREATE_OK);
    EXPECT_TRUE(IsDir(m_sys + "/x/y/z"));

    struct Case {
        unsigned flags;
        unsigned result;
    };
    const Case existing[] = {
        {0, PATH_CREATE_OK},
        {PATH_CREATE_FLAG_REPORT_EXISTS, PATH_CREATE_EXISTS},
        {PATH_CREATE_FLAG_SYSTEM_ERROR, 0},
        {PATH_CREATE_FLAG_SYSTEM_ERROR | PATH_CREATE_FLAG_REPORT_EXISTS, EEXIST},
        {PATH_CREATE_FLAG_SKIP_ROOT | PATH_CREATE_FLAG_NORMALIZE, PATH_CREATE_OK},
    };
    for (const Case& c : existing)
        EXPECT_EQ(PathCreateDirectory((deep + u"\\").c_str(), c.flags), c.result) << c.flags;

    Touch(m_sys + "/file");
    EXPECT_EQ(PathCreateDirectory((m_dir + u"file").c_str(), 0), PATH_CREATE_NOT_A_FOLDER);
    EXPECT_EQ(PathCreateDirectory((m_dir + u"file\\sub").c_str(), 0), PATH_CREATE_FAILED);
    EXPECT_EQ(PathCreateDirectory((m_dir + u"file\\sub").c_str(), PATH_CREATE_FLAG_SYSTEM_ERROR), (unsigned)ENOTDIR);
    EXPECT_EQ(PathCreateDirectory(u"", 0), PATH_CREATE_FAILED);

    if (geteuid()) {
        ASSERT_EQ(mkdir((m_sys + "/locked").c_str(), 0500), 0);
        EXPECT_EQ(PathCreateDirectory((m_dir + u"locked\\in").c_str(), 0), PATH_CREATE_ACCESS_DENIED);
    }
}

TEST_F(OsPathTest, RemoveDirectoriesStopsAtAnythingButAnEmptyPlainFolder) {
    ASSERT_EQ(PathCreateDirectory((m_dir + u"a\\b\\c").c_str(), 0), PATH_CREATE_OK);
    Touch(m_sys + "/keep");

    EXPECT_FALSE(PathRemoveDirectories((m_dir + u"a\\b").c_str(), 0));  // not empty
    EXPECT_TRUE(PathRemoveDirectories((m_dir + u"a\\b\\c\\").c_str(), 0));
    EXPECT_FALSE(IsDir(m_sys + "/a/b/c"));
    EXPECT_TRUE(IsDir(m_sys + "/a/b"));

    ASSERT_EQ(PathCreateDirectory((m_dir + u"a\\b\\c").c_str(), 0), PATH_CREATE_OK);
    EXPECT_TRUE(PathRemoveDirectories((m_dir + u"a\\x\\..\\b\\c").c_str(),
                                      PATH_REMOVE_FLAG_PARENTS | PATH_REMOVE_FLAG_NORMALIZE));
    EXPECT_FALSE(IsDir(m_sys + "/a"));
    EXPECT_TRUE(IsDir(m_sys));  // it still holds a file

    ASSERT_EQ(mkdir((m_sys + "/target").c_str(), 0755), 0);
    ASSERT_EQ(symlink((m_sys + "/target").c_str(), (m_sys + "/link").c_str()), 0);
    EXPECT_FALSE(PathRemoveDirectories((m_dir + u"link").c_str(), PATH_REMOVE_FLAG_PARENTS));
    EXPECT_TRUE(IsDir(m_sys + "/target"));
}

TEST_F(OsPathTest, FindFilesMatchesNamesAndKinds) {
    Touch(m_sys + "/a.txt", 3);
    Touch(m_sys + "/b.TXT");
    Touch(m_sys + "/c.dat");
    Touch(m_sys + "/noext");
    Touch(m_sys + "/.hidden.txt");
    ASSERT_EQ(mkdir((m_sys + "/sub").c_str(), 0755), 0);
    Touch(m_sys + "/sub/d.txt");
    ASSERT_EQ(mkdir((m_sys + "/sub/deeper").c_str(), 0755), 0);
    Touch(m_sys + "/sub/deeper/e.txt");
    ASSERT_EQ(mkdir((m_sys + "/.hid").c_str(), 0755), 0);
    Touch(m_sys + "/.hid/f.txt");
    ASSERT_EQ(symlink((m_sys + "/sub").c_str(), (m_sys + "/loop").c_str()), 0);

    struct Case {
        const char16_t* pattern;
        unsigned flags;
        std::set<std::u16string> found;
    };
    const Case cases[] = {
        {u"*.txt", PATH_FIND_FILES, {u"a.txt", u"b.TXT"}},
        {u"?.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN, {u"a.txt", u"b.TXT"}},
        {u"*.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN, {u"a.txt", u"b.TXT", u".hidden.txt"}},
        {u"*", PATH_FIND_DIRECTORIES, {u"sub", u"loop"}},
        {u"*.*", PATH_FIND_FILES, {u"a.txt", u"b.TXT", u"c.dat", u"noext"}},
        {u"*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE, {u"a.txt", u"b.TXT", u"sub\\d.txt", u"sub\\deeper\\e.txt"}},
        {u"**.txt", PATH_FIND_FILES, {u"a.txt", u"b.TXT", u"sub\\d.txt", u"sub\\deeper\\e.txt"}},
        {u"*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE | PATH_FIND_HIDDEN,
         {u"a.txt", u"b.TXT", u".hidden.txt", u"sub\\d.txt", u"sub\\deeper\\e.txt", u".hid\\f.txt"}},
        {u"missing\\*", PATH_FIND_FILES | PATH_FIND_DIRECTORIES, {}},
    };
    for (const Case& c : cases) {
        TArray<PathFindEntry> entries;
        PathFindFiles(&entries, (m_dir + c.pattern).c_str(), c.flags);
        std::set<std::u16string> found;
        for (unsigned i = 0; i < entries.Count(); ++i) {
            std::u16string path = entries[i].path;
            ASSERT_EQ(path.compare(0, m_dir.size(), m_dir), 0);
            found.insert(path.substr(m_dir.size()));
        }
        EXPECT_EQ(found, c.found) << Narrow(c.pattern) << " " << c.flags;
        EXPECT_EQ(found.size(), entries.Count()) << Narrow(c.pattern);
    }

    TArray<PathFindEntry> entries;
    PathFindFiles(&entries, (m_dir + u"a.*").c_str(), PATH_FIND_FILES);
    PathFindFiles(&entries, (m_dir + u".hid").c_str(), PATH_FIND_DIRECTORIES | PATH_FIND_HIDDEN);
    ASSERT_EQ(entries.Count(), 2u);
    struct stat st;
    ASSERT_EQ(stat((m_sys + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(entries[0].kind, PATH_KIND_FILE);
    EXPECT_EQ(entries[0].size, 3u);
    EXPECT_EQ(entries[0].lastWriteTime,
              ((uint64_t)st.st_mtim.tv_sec + 11644473600ull) * 10000000 + st.st_mtim.tv_nsec / 100);
    EXPECT_EQ(entries[1].kind, PATH_KIND_DIRECTORY | PATH_KIND_HIDDEN);
}

TEST_F(OsPathTest, FindFilesLogsFailuresAndKeepsTheLastError) {
    if (!geteuid())
        GTEST_SKIP() << "a locked folder does not stop root";
    ASSERT_EQ(mkdir((m_sys + "/locked").c_str(), 0), 0);
    LogQueue* logQ = LogQueueCreate(0);
    errno = 1234;
    TArray<PathFindEntry> entries;
    std::u16string pattern = m_dir + u"locked\\*";
    PathFindFiles(&entries, pattern.c_str(), PATH_FIND_FILES);
    EXPECT_EQ(errno, 1234);
    PathFindFiles(&entries, (m_dir + u"missing\\*").c_str(), PATH_FIND_FILES);
    EXPECT_EQ(Messages(logQ), std::vector<std::u16string>({u"PathFindFiles(" + pattern + u") failed 0xd"}));
    EXPECT_EQ(entries.Count(), 0u);
    LogQueueDestroy(logQ);
}

TEST_F(OsPathTest, FileOperations) {
    std::u16string file = m_dir + u"f";
    EXPECT_FALSE(OsFileExists(file.c_str()));
    Touch(m_sys + "/f");
    EXPECT_TRUE(OsFileExists(file.c_str()));
    EXPECT_FALSE(OsFileExists(m_dir.c_str()));

    std::u16string moved = m_dir + u"g";
    EXPECT_TRUE(OsFileMove(file.c_str(), moved.c_str()));
    EXPECT_FALSE(OsFileExists(file.c_str()));
    EXPECT_TRUE(OsFileDelete(moved.c_str()));
    EXPECT_FALSE(OsFileDelete(moved.c_str()));

    std::u16string folder = m_dir + u"d";
    EXPECT_TRUE(OsCreateDirectory(folder.c_str()));
    EXPECT_FALSE(OsCreateDirectory(folder.c_str()));
    EXPECT_TRUE(OsRemoveDirectory(folder.c_str()));

    EXPECT_GT(OsDiskFreeSpace(m_dir.c_str()), 0u);
    EXPECT_EQ(OsDiskFreeSpace((m_dir + u"missing").c_str()), 0u);
}

TEST(OsPath, ProgramAndModuleNames) {
    char16_t program[MAX_PATH];
    ASSERT_TRUE(PathGetProgramName(program, MAX_PATH));
    EXPECT_FALSE(PathIsRelative(program));
    EXPECT_EQ(std::u16string(PathFindFileName(program)), u"BaseOsExeTest");

    char16_t module[MAX_PATH];
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_TRUE(PathGetModuleName(self, module, MAX_PATH));
    EXPECT_EQ(std::u16string(module), program);
    dlclose(self);

    char16_t small[4] = u"zzz";
    LogQueue* logQ = LogQueueCreate(0);
    EXPECT_FALSE(PathGetProgramName(small, 4));
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(Messages(logQ), std::vector<std::u16string>({u"GetFullPathName() failed 0x24"}));
    LogQueueDestroy(logQ);

    EXPECT_EXIT(
        {
            bool set = OsSetCurrentToProgramFolder();
            char cwd[4096];
            bool ok = set && getcwd(cwd, sizeof(cwd)) && Program(cwd) + u"\\" + u"BaseOsExeTest" == program;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    std::string m_old;
};

TEST_F(OsPathTest, UserFoldersFollowTheBaseDirectories) {
    char16_t dest[MAX_PATH];
    {
        ScopedEnv data("XDG_DATA_HOME", (m_sys + "/data/home/").c_str());
        EXPECT_TRUE(GetPersonalDir(dest, MAX_PATH));
        EXPECT_EQ(std::u16string(dest), m_dir + u"data\\home");
        EXPECT_TRUE(IsDir(m_sys + "/data/home"));
    }
    {
        // A relative value does not count: the default below the home folder does.
        ScopedEnv data("XDG_DATA_HOME", "relative");
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", m_sys.c_str());
        EXPECT_TRUE(GetPersonalDir(dest, MAX_PATH));
        EXPECT_EQ(std::u16string(dest), m_dir + u".local\\share");
        EXPECT_TRUE(OsGetSettingsDir(dest, MAX_PATH));
        EXPECT_EQ(std::u16string(dest), m_dir + u".config");
        EXPECT_TRUE(IsDir(m_sys + "/.config"));
    }
    {
        Touch(m_sys + "/file");
        ScopedEnv data("XDG_DATA_HOME", (m_sys + "/file/data").c_str());
        LogQueue* logQ = LogQueueCreate(0);
        dest[0] = 'z';
        EXPECT_FALSE(GetPersonalDir(dest, MAX_PATH));
        EXPECT_EQ(dest[0], 0);
        EXPECT_EQ(Messages(logQ), std::vector<std::u16string>({u"GetPersonalDir() failed 0x14"}));
        LogQueueDestroy(logQ);
    }
    EXPECT_ASSERT(GetPersonalDir(dest, MAX_PATH - 1), "chars>=MAX_PATH");
}

TEST(OsPath, TempDirIsTmpdirElseTmp) {
    char16_t dest[MAX_PATH];
    {
        ScopedEnv tmp("TMPDIR", "/var/scratch");
        PathGetTempDir(dest, MAX_PATH);
        EXPECT_EQ(std::u16string(dest), u"\\var\\scratch\\");
        // Too long for the destination: the fallback.
        PathGetTempDir(dest, 8);
        EXPECT_EQ(std::u16string(dest), u"\\tmp\\");
    }
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        PathGetTempDir(dest, MAX_PATH);
        EXPECT_EQ(std::u16string(dest), u"\\tmp\\");
    }
}

TEST(OsPath, CurrentFolderAndCommandLine) {
    char16_t cwd[MAX_PATH];
    ASSERT_TRUE(OsGetCurrentDirectory(cwd, MAX_PATH));
    char sys[4096];
    ASSERT_NE(getcwd(sys, sizeof(sys)), nullptr);
    EXPECT_EQ(std::u16string(cwd), Program(sys));
    EXPECT_ASSERT(OsSetCurrentDirectory(nullptr), "dir");

    std::u16string commandLine = OsGetCommandLine();
    EXPECT_NE(commandLine.find(u"BaseOsExeTest"), std::u16string::npos);
    EXPECT_EQ(OsGetCommandLine(), OsGetCommandLine());

    char16_t message[64];
    OsFormatSystemMessage(ENOENT, 64, message);
    EXPECT_EQ(std::u16string(message), u"No such file or directory");
    OsFormatSystemMessage(ENOENT, 3, message);
    EXPECT_EQ(std::u16string(message), u"No");
}
