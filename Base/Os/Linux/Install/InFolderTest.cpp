#include "Base/Os/Linux/Install/InFolder.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Base/Rtl/Str.h"
#include "Tests/Support/TestSupport.h"

#include <errno.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

static std::u16string ToProgramPath(const fs::path& path) {
    char16_t wide[MAX_PATH];
    EXPECT_TRUE(OsPathFromSystem(wide, MAX_PATH, path.c_str()));
    return wide;
}

// The folder is process-wide and set once, so one test walks its whole life.
TEST(InFolder, UnsetGivesTheProgramFolderThenTheFirstFolderSetStays) {
    char16_t folder[MAX_PATH];
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(fs::canonical("/proc/self/exe").parent_path()));

    std::random_device random;
    fs::path base = fs::temp_directory_path() / ("InFolderTest." + std::to_string(random()));
    fs::path first = base / "first" / "nested";
    OsSetUserDataFolder((ToProgramPath(first) + u"\\").c_str());
    EXPECT_TRUE(fs::is_directory(first));
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(first));

    OsSetUserDataFolder(ToProgramPath(base / "second").c_str());
    EXPECT_FALSE(fs::exists(base / "second"));
    OsGetUserDataFolder(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(first));

    char16_t small[8];
    OsGetUserDataFolder(8, small);
    EXPECT_EQ(StrLen(small), 7u);
    fs::remove_all(base);
}

TEST(InFolder, TheSpaceCheckWantsTheRequiredMegabytes) {
    TestInstallInit();
    struct Case {
        uint64_t freeBytes;
        bool enough;
        const char16_t* message;
    };
    const Case cases[] = {
        {3600000000ull, true, u""},
        {3599999999ull, false, u"Not enough space: 3600 MB, 3599 MB"},
        {0, false, u"Not enough space: 3600 MB, 0 MB"},
        {1ull << 50, true, u""},
    };
    for (const Case& c : cases) {
        char16_t message[256] = {};
        EXPECT_EQ(IInFolderCheckSpace(c.freeBytes, 256, message), c.enough) << c.freeBytes;
        EXPECT_EQ(std::u16string(message), std::u16string(c.message));
    }
}

TEST(InFolder, PrepareProvesTheFolderWritableAndRemovesWhatItMadeForTheProof) {
    TestInstallInit();
    TestHome home("InFolderPrepare");
    fs::path base = home.Root() / "home";
    TestWriteFile(base / "file", "a file");
    struct Case {
        const char* name;
        fs::path sys;  // empty: the text below
        const char16_t* text;
        unsigned error;
        bool exists;  // afterwards
    };
    const Case cases[] = {
        {"missing with parents", base / "a/b/c", nullptr, 0, false},
        {"existing", base, nullptr, 0, true},
        {"empty", {}, u"", ENOENT, false},
        {"relative", {}, u"Games\\Tarnwold", ENOENT, false},
        {"under a file", base / "file/sub", nullptr, ENOTDIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string given = c.text ? c.text : ToProgramPath(c.sys);
        char16_t path[MAX_PATH];
        StrCopy(path, given.c_str(), MAX_PATH);
        EXPECT_EQ(InFolderPrepare(path, MAX_PATH), c.error);
        if (!c.error) {
            EXPECT_EQ(std::u16string(path), given);
        }
        if (!c.sys.empty()) {
            EXPECT_EQ(fs::exists(c.sys), c.exists);
        }
    }
    EXPECT_FALSE(fs::exists(base / "a")) << "the parents made for the proof are gone";
    EXPECT_EQ(TestReadFile((base / "file").string()), "a file");
    EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 1);

    char16_t message[512];
    char16_t path[MAX_PATH] = {};
    EXPECT_FALSE(InFolderValidate(MAX_PATH, path, 512, message));
    EXPECT_EQ(std::u16string(message).rfind(u"Invalid folder name ", 0), 0u);
    StrCopy(path, ToProgramPath(base / "file/sub").c_str(), MAX_PATH);
    EXPECT_FALSE(InFolderValidate(MAX_PATH, path, 512, message));
    EXPECT_EQ(std::u16string(message).rfind(u"Error: unable to create folder. ", 0), 0u);
    EXPECT_NE(std::u16string(message).find(u"(20)"), std::u16string::npos);
}

TEST(InFolder, TheDefaultIsTheInstalledFolderElseTheProgramFolder) {
    TestInstallInit();
    TestHome home("InFolderDefault");
    char16_t folder[MAX_PATH];
    InFolderGetDefault(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(fs::canonical("/proc/self/exe").parent_path()));

    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    OsRegWriteString(key, u"Path", ToProgramPath(home.Root() / "Games/Tarnwold/Tn").c_str());
    OsRegClose(key);
    InFolderGetDefault(MAX_PATH, folder);
    EXPECT_EQ(std::u16string(folder), ToProgramPath(home.Root() / "Games/Tarnwold"));
}
