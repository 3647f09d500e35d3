#include "Base/Os/Linux/OsPatch.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

static std::u16string Wide(const fs::path& path) {
    char16_t wide[MAX_PATH];
    EXPECT_TRUE(OsPathFromSystem(wide, MAX_PATH, path.c_str()));
    return wide;
}

static void SetKeySetting(const std::string& hex) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    char16_t wide[128];
    StrUtf8ToUtf16(wide, 128, hex.c_str());
    OsRegWriteString(key, u"PatchKey", wide);
    OsRegClose(key);
}

static std::vector<std::string> ReportLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(report.substr(at, end - at));
    return lines;
}

// Starts the program and reaps it; what it starts runs on its own.
static void RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string path = program.string();
    argv.push_back(path.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

static bool LockIsFree(const TestHome& home) {
    int fd = open((home.Root() / "run/MG-Mutex-OsPatch").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool free = fd >= 0 && !flock(fd, LOCK_EX | LOCK_NB);
    if (fd >= 0)
        close(fd);
    return free;
}

static std::string LogText(LogQueue* queue) {
    std::string text;
    int severity;
    while (const char16_t* line = LogQueueRead(queue, &severity)) {
        char narrow[LOG_MESSAGE_CHARS * 3];
        StrUtf16ToUtf8(narrow, sizeof(narrow), line);
        text += narrow;
        text += "\n";
    }
    return text;
}

TEST(OsPatch, CopyNamesMapToTheProgramFile) {
    struct Case {
        const char16_t* running;
        const char16_t* program;
        bool copy;
    };
    const Case cases[] = {
        {u"/opt/tn/Tn", u"\\opt\\tn\\Tn", false},
        {u"/opt/tn/Tn.tmp", u"\\opt\\tn\\Tn", true},
        {u"/opt/tn/Tn.000", u"\\opt\\tn\\Tn", true},
        {u"/opt/tn/Tn.099", u"\\opt\\tn\\Tn", true},
        {u"/opt/tn/Tn.42", u"\\opt\\tn\\Tn.42", false},
        {u"/opt/tn/Tn.tmpx", u"\\opt\\tn\\Tn.tmpx", false},
        {u"/opt/tn/Tn.exe", u"\\opt\\tn\\Tn.exe", false},
        {u"/opt/tn.tmp/Tn", u"\\opt\\tn.tmp\\Tn", false},
        {u"/opt/tn/.tmp", u"\\opt\\tn\\.tmp", false},
    };
    for (const Case& c : cases) {
        char16_t program[MAX_PATH];
        EXPECT_EQ(OsPatchGetProgramPath(program, MAX_PATH, c.running), c.copy);
        EXPECT_EQ(std::u16string(program), std::u16string(c.program));
    }
}

// An update takes only a newer build; an installation also the running one.
TEST(OsPatch, OnlyASignedImageOfANewerBuildPasses) {
    TestHome home("OsPatchCheck");
    TestPatchKey key;
    TestPatchKey stranger;
    const std::string image = "a new image";
    const std::string companion = key.Companion(image, 7);

    std::string otherBuild = companion;
    otherBuild[8] = 9;  // a build the signature does not cover
    std::string badMagic = key.Companion(image, 7);
    badMagic[0] = 'X';
    std::string flipped = image;
    flipped[3] ^= 1;
    struct Case {
        const char* name;
        std::string key;  // the setting; empty: none
        std::string image;
        std::string companion;
        uint32_t running;
        unsigned result;
        bool sameBuildPasses = false;
    };
    const Case cases[] = {
        {"newer", key.Hex(), image, companion, 6, OS_PATCH_STARTED},
        {"same build", key.Hex(), image, companion, 7, OS_PATCH_SAME_BUILD},
        {"same build, installing", key.Hex(), image, companion, 7, OS_PATCH_STARTED, true},
        {"older", key.Hex(), image, companion, 8, OS_PATCH_OLDER_BUILD},
        {"older, installing", key.Hex(), image, companion, 8, OS_PATCH_OLDER_BUILD, true},
        {"no key", "", image, companion, 6, OS_PATCH_NO_KEY},
        {"malformed key", key.Hex().substr(2) + "zz", image, companion, 6, OS_PATCH_NO_KEY},
        {"short key", key.Hex().substr(2), image, companion, 6, OS_PATCH_NO_KEY},
        {"other signer", stranger.Hex(), image, companion, 6, OS_PATCH_BAD_SIGNATURE},
        {"changed image", key.Hex(), flipped, companion, 6, OS_PATCH_BAD_SIGNATURE},
        {"changed build", key.Hex(), image, otherBuild, 6, OS_PATCH_BAD_SIGNATURE},
        {"signed by another", key.Hex(), image, stranger.Companion(image, 7), 6, OS_PATCH_BAD_SIGNATURE},
        {"other size", key.Hex(), image + "x", companion, 6, OS_PATCH_BAD_COMPANION},
        {"short companion", key.Hex(), image, companion.substr(0, 151), 6, OS_PATCH_BAD_COMPANION},
        {"long companion", key.Hex(), image, companion + "x", 6, OS_PATCH_BAD_COMPANION},
        {"bad magic", key.Hex(), image, badMagic, 6, OS_PATCH_BAD_COMPANION},
        {"empty companion", key.Hex(), image, "", 6, OS_PATCH_BAD_COMPANION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetKeySetting(c.key);
        uint32_t build = 0;
        EXPECT_EQ(OsPatchCheck(c.image.data(), c.image.size(), c.companion.data(), c.companion.size(), c.running,
                               c.sameBuildPasses, &build),
                  c.result);
        if (c.result == OS_PATCH_STARTED || c.result == OS_PATCH_OLDER_BUILD || c.result == OS_PATCH_SAME_BUILD) {
            EXPECT_EQ(build, 7u);
        }
    }
}

TEST(OsPatch, ARefusedUpdateIsLoggedAndWritesNothing) {
    TestHome home("OsPatchRefused");
    TestPatchKey key;
    SetKeySetting(key.Hex());
    fs::path program = home.Root() / "game/Tn";
    TestWriteProgram(program, "old program");
    std::string image = "new image";
    std::string companion = key.Companion(image + "!", 7);

    LogQueue* queue = LogQueueCreate(0);
    EXPECT_EQ(OsPatchRunDownloaded(image.data(), image.size(), companion.data(), companion.size(), 5,
                                   Wide(program).c_str(), true),
              OS_PATCH_BAD_COMPANION);
    EXPECT_NE(LogText(queue).find("update to build 0 refused (bad companion); running build 5 goes on"),
              std::string::npos);
    LogQueueDestroy(queue);
    EXPECT_EQ(TestReadFile(program.string()), "old program");
    EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(LockIsFree(home));
}

// Root can write anywhere, so the names are taken by folders that no rename may replace.
TEST(OsPatch, AnImageThatCannotBePlacedIsRefusedAndTheLockReleased) {
    TestHome home("OsPatchBlocked");
    TestPatchKey key;
    SetKeySetting(key.Hex());
    fs::path program = home.Root() / "game/Tn";
    TestWriteProgram(program, "old program");
    fs::create_directories(home.Root() / "game/Tn.tmp/held");
    char name[16];
    for (unsigned i = 0; i < 100; ++i) {
        snprintf(name, sizeof(name), "Tn.%03u", i);
        fs::create_directories(home.Root() / "game" / name / "held");
    }
    std::string image = "new image";
    std::string companion = key.Companion(image, 7);

    LogQueue* queue = LogQueueCreate(0);
    EXPECT_EQ(OsPatchRunDownloaded(image.data(), image.size(), companion.data(), companion.size(), 5,
                                   Wide(program).c_str(), true),
              OS_PATCH_WRITE_FAILED);
    std::string log = LogText(queue);
    LogQueueDestroy(queue);
    EXPECT_NE(log.find("Unable to write patch file '" + program.string() + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("refused (write failed)"), std::string::npos) << log;
    EXPECT_EQ(TestReadFile(program.string()), "old program");
    EXPECT_TRUE(LockIsFree(home));
    for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();

    // With the temporary name held, the first free spare takes the image.
    fs::remove_all(home.Root() / "game/Tn.042");
    LogQueue* quiet = LogQueueCreate(0);
    EXPECT_EQ(OsPatchRunDownloaded(image.data(), image.size(), companion.data(), companion.size(), 5,
                                   Wide(program).c_str(), false),
              OS_PATCH_LAUNCH_FAILED);  // the image is no program
    LogQueueDestroy(quiet);
    EXPECT_EQ(TestReadFile((home.Root() / "game/Tn.042").string()), image);
    EXPECT_TRUE(LockIsFree(home));
}

TEST(OsPatch, AFileIsReplacedWholeAndNeverWritableByOthers) {
    TestHome home("OsPatchWrite");
    fs::path path = home.Root() / "file";
    TestWriteFile(path, "old contents");
    // A reader of the old file keeps reading the old file: the new one arrives by rename.
    int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string big(200000, 'n');
    ASSERT_TRUE(OsPatchWriteFile(Wide(path).c_str(), big.data(), big.size(), 0777));
    char old[32] = {};
    EXPECT_EQ(pread(reader, old, sizeof(old), 0), 12);
    EXPECT_STREQ(old, "old contents");
    close(reader);
    EXPECT_EQ(TestReadFile(path.string()), big);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0775));

    ASSERT_TRUE(OsPatchWriteFile(Wide(path).c_str(), "x", 1, 0640));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Root()), fs::directory_iterator()), 3)
        << "no temporary file is left beside it (home, run and the file)";

    EXPECT_FALSE(OsPatchWriteFile(Wide(home.Root() / "missing/file").c_str(), "x", 1, 0644));
}

TEST(OsPatch, ASignedImageReplacesTheProgramThroughBothHops) {
    TestHome home("OsPatchHops");
    TestPatchKey key;
    SetKeySetting(key.Hex());
    fs::path program = home.Root() / "game/Tn";
    TestWriteProgram(program, TestPatchImage(5));
    // A group-writable, world-writable program: the new one keeps its bits but the last.
    chmod(program.c_str(), 0777);
    std::string image = TestPatchImage(7);
    TestWriteFile(home.Root() / "new.img", image);
    TestWriteFile(home.Root() / "new.cmp", key.Companion(image, 7));
    // Leftovers of an earlier update, for the program's start to clear.
    TestWriteFile(home.Root() / "game/Tn.000", "left over");

    RunProgram(program, {"-keep", "-newimage", (home.Root() / "new.img").string(), "-newcompanion",
                         (home.Root() / "new.cmp").string(), "-password", "hunter2"});
    ASSERT_TRUE(home.WaitForReport("done")) << home.Report();

    std::vector<std::string> lines = ReportLines(home.Report());
    std::string rest = " -newimage " + (home.Root() / "new.img").string() + " -newcompanion " +
                       (home.Root() / "new.cmp").string();
    std::vector<std::string> expected = {
        "name=Tn build=5 args=-keep" + rest + " -password hunter2 continue=1",
        "update=started",
        "name=Tn.tmp build=7 args=-keep" + rest + " -image continue=0",
        "name=Tn build=7 args=-keep" + rest + " -image continue=1",
        "update=same build",
        "done",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(TestReadFile(program.string()), image);
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0775));
    EXPECT_FALSE(fs::exists(home.Root() / "game/Tn.tmp"));
    EXPECT_FALSE(fs::exists(home.Root() / "game/Tn.000"));
    EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), fs::directory_iterator()), 1);
}

TEST(OsPatch, TheProgramGoesOnWhenItsUpdateIsRefused) {
    struct Case {
        const char* name;
        bool key;
        uint32_t build;
        bool tamper;
        const char* result;
    };
    const Case cases[] = {
        {"bad signature", true, 7, true, "bad signature"},
        {"no key", false, 7, false, "no key"},
        {"older build", true, 3, false, "older build"},
        {"same build", true, 5, false, "same build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home("OsPatchGoesOn");
        TestPatchKey key;
        if (c.key)
            SetKeySetting(key.Hex());
        fs::path program = home.Root() / "game/Tn";
        std::string old = TestPatchImage(5);
        TestWriteProgram(program, old);
        std::string image = TestPatchImage(c.build);
        std::string companion = key.Companion(image, c.build);
        if (c.tamper)
            image[100] ^= 1;
        TestWriteFile(home.Root() / "new.img", image);
        TestWriteFile(home.Root() / "new.cmp", companion);

        RunProgram(program, {"-newimage", (home.Root() / "new.img").string(), "-newcompanion",
                             (home.Root() / "new.cmp").string()});
        ASSERT_TRUE(home.WaitForReport("done")) << home.Report();
        std::vector<std::string> lines = ReportLines(home.Report());
        ASSERT_EQ(lines.size(), 3u) << home.Report();
        EXPECT_EQ(lines[1], std::string("update=") + c.result);
        EXPECT_NE(home.Log().find(std::string("refused (") + c.result + "); running build 5 goes on"),
                  std::string::npos)
            << home.Log();
        EXPECT_EQ(TestReadFile(program.string()), old);
        EXPECT_FALSE(fs::exists(home.Root() / "game/Tn.tmp"));
    }
}

// A program whose build number is not its image's companion's takes that image for newer at
// every start; the start the hand-over made updates no further, and says why.
TEST(OsPatch, AStartMadeByAnUpdatesHandOverUpdatesNoFurther) {
    TestHome home("OsPatchHandedOver");
    TestPatchKey key;
    SetKeySetting(key.Hex());
    fs::path program = home.Root() / "game/Tn";
    TestWriteProgram(program, TestPatchImage(5));
    std::string image = TestPatchImage(7);
    TestWriteFile(home.Root() / "new.img", image);
    TestWriteFile(home.Root() / "new.cmp", key.Companion(image, 7));
    std::string args = "-runningbuild 5 -newimage " + (home.Root() / "new.img").string() + " -newcompanion " +
                       (home.Root() / "new.cmp").string();

    RunProgram(program, {"-runningbuild", "5", "-newimage", (home.Root() / "new.img").string(), "-newcompanion",
                         (home.Root() / "new.cmp").string()});
    ASSERT_TRUE(home.WaitForReport("done")) << home.Report();
    std::vector<std::string> expected = {
        "name=Tn build=5 args=" + args + " continue=1",
        "update=started",
        "name=Tn.tmp build=7 args=" + args + " -image continue=0",
        "name=Tn build=7 args=" + args + " -image continue=1",
        "update=handed over",
        "done",
    };
    EXPECT_EQ(ReportLines(home.Report()), expected);
    EXPECT_NE(home.Log().find("refused (handed over); running build 5 goes on"), std::string::npos) << home.Log();
    EXPECT_EQ(TestReadFile(program.string()), image);
    EXPECT_EQ(getenv("MG_PATCH_HANDED_OVER"), nullptr);
}

// The installer hands over its ".tmp" target when it installs over the running program.
TEST(OsPatch, ARunForACopyWritesTheCopyOfItsProgram) {
    TestHome home("OsPatchCopyTarget");
    fs::path program = home.Root() / "game/Tn";
    TestWriteProgram(program.string() + ".tmp", "an earlier copy");
    std::string image = TestPatchImage(7);
    ASSERT_TRUE(OsPatchRun(image.data(), image.size(), Wide(program.string() + ".tmp").c_str(), false));
    IOsPatchUnlock();  // as the process would by ending
    ASSERT_TRUE(home.WaitForReport("done")) << home.Report();
    std::vector<std::string> names;
    for (const std::string& line : ReportLines(home.Report()))
        names.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"name=Tn.tmp", "name=Tn", "done"}));
    EXPECT_EQ(TestReadFile(program.string()), image);
    EXPECT_FALSE(fs::exists(program.string() + ".tmp"));
}
