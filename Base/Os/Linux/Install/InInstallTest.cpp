#include "Base/Os/Linux/Install/InInstall.h"

#include "Base/Os/Linux/Install/InInstallTestInit.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatchTestHome.h"
#include "Tests/Support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;

static std::u16string Wide(const fs::path& path) {
    char16_t wide[MAX_PATH];
    EXPECT_TRUE(OsPathFromSystem(wide, MAX_PATH, path.c_str()));
    return wide;
}

// Every file and folder below root: its kind, permission bits and contents.
static std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string what = entry.is_symlink() ? "link" : entry.is_directory() ? "dir" : "file";
        what += " " + std::to_string((unsigned)(entry.symlink_status().permissions() & fs::perms::all));
        if (entry.is_regular_file() && !entry.is_symlink()) {
            // Text files as they stand, programs by size and digest, so a failure stays readable.
            std::string bytes = TestReadFile(entry.path().string());
            if (bytes.compare(0, 4, "\x7F" "ELF"))
                what += " " + bytes;
            else
                what += " program of " + std::to_string(bytes.size()) + " bytes, " +
                        std::to_string(std::hash<std::string>()(bytes));
        }
        tree[fs::relative(entry.path(), root).string()] = what;
    }
    return tree;
}

static void SetPath(const std::u16string& path) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, u"Path", path.c_str());
    OsRegClose(key);
}

static void SetOtherSetting() {
    // Settings of others share the file: the install must leave them as they were.
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Other", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, u"Kept", u"yes");
    OsRegClose(key);
}

TEST(InInstall, InstallThenUninstallLeavesNothingItCreated) {
    TestInstallInit();
    TestHome home("InInstall");
    fs::path homeDir = home.Root() / "home";
    fs::create_directories(homeDir / ".local/share");
    fs::create_directories(homeDir / "Desktop");
    SetOtherSetting();
    EXPECT_EQ(InGetTerritory(), 0xFFFFFFFFu);
    InSetTerritory(4);  // no installation: nothing is written
    EXPECT_EQ(InGetTerritory(), 0xFFFFFFFFu);
    const std::map<std::string, std::string> before = Snapshot(homeDir);

    // A folder name that the desktop entry's Exec line must quote.
    fs::path program = homeDir / "Games/Tarn wold $1/Tn";
    std::string image = TestPatchImage(3);
    ASSERT_TRUE(InInstallRun(image.data(), image.size(), Wide(program).c_str(), false));
    IOsPatchUnlock();  // as the process would by ending
    ASSERT_TRUE(home.WaitForReport("done")) << home.Report();
    EXPECT_NE(home.Report().find("name=Tn.tmp build=3"), std::string::npos) << home.Report();

    EXPECT_EQ(TestReadFile(program.string()), image);
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_FALSE(fs::exists(program.string() + ".tmp"));
    char16_t path[MAX_PATH];
    ASSERT_TRUE(InGetInstallPath(MAX_PATH, path));
    EXPECT_EQ(std::u16string(path), Wide(program));
    // The machine's root is read-only: the installation is the user's.
    EXPECT_FALSE(fs::exists(home.Root() / "etc"));

    fs::path menu = homeDir / ".local/share/applications/Tarnwold";
    std::string exec = "Exec=\"" + (homeDir / "Games/Tarn wold \\\\$1/Tn").string() + "\"";
    std::string entry = TestReadFile((menu / "Tarnwold.desktop").string());
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Tarnwold\n" + exec + "\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find(exec + " -uninstall\n"), std::string::npos) << entry;
    EXPECT_EQ(TestReadFile((menu / "Tarnwold Web Site.desktop").string()),
              "[Desktop Entry]\nType=Link\nName=Tarnwold Web Site\nURL=https://www.tarnwold.example/\n");
    EXPECT_EQ(TestReadFile((menu / "Tarnwold Support Web Site.desktop").string()),
              "[Desktop Entry]\nType=Link\nName=Tarnwold Support Web Site\nURL=https://support.tarnwold.example/\n");
    // Only the menu gets the web links.
    EXPECT_EQ(TestReadFile((homeDir / "Desktop/Tarnwold.desktop").string()), entry);
    EXPECT_EQ(std::distance(fs::directory_iterator(homeDir / "Desktop"), fs::directory_iterator()), 1);

    InSetTerritory(4);
    EXPECT_EQ(InGetTerritory(), 4u);
    InSetChapter(2);
    OsRegKey* key = OsRegOpenKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_READ);
    char16_t chapter[8];
    OsRegReadString(key, u"Chapter 2", 8, chapter);
    OsRegClose(key);
    EXPECT_EQ(std::u16string(chapter), u"1");

    // What the program makes beside itself goes with it.
    TestWriteFile(program.parent_path() / "Tn.dat", "archive");
    TestWriteFile(program.parent_path() / "Tn.log", "log");
    TestWriteFile(program.parent_path() / "Tn.007", "spare");
    EXPECT_TRUE(InUninstall());
    EXPECT_EQ(Snapshot(homeDir), before);
    EXPECT_FALSE(InGetInstallPath(MAX_PATH, path));
    EXPECT_FALSE(InUninstall()) << "nothing is left to uninstall";
}

TEST(InInstall, AnUninstallOfAPathThatIsNoInstalledProgramDeletesNothing) {
    TestInstallInit();
    TestHome home("InUninstallRefused");
    fs::path homeDir = home.Root() / "home";
    fs::path folder = homeDir / "Games/Tarnwold";
    fs::create_directories(homeDir / ".local/share/applications/Tarnwold");
    TestWriteFile(homeDir / ".local/share/applications/Tarnwold/Tarnwold.desktop", "[Desktop Entry]\n");
    TestWriteFile(folder / "Tn.dat", "archive");
    TestWriteFile(folder / "notes.log", "the user's");
    TestWriteProgram(folder / "Other", TestReadFile(MG_PATCH_TEST_PROGRAM));
    TestWriteFile(folder / "text/Tn", "#!/bin/sh\n");
    fs::create_directories(folder / "link");
    fs::create_symlink(folder / "Other", folder / "link/Tn");
    fs::create_directories(folder / "dir/Tn");

    struct Case {
        const char* name;
        std::u16string path;
    };
    const Case cases[] = {
        {"no program in the folder", Wide(folder / "Tn")},
        {"another file name", Wide(folder / "Other")},
        {"not a program", Wide(folder / "text/Tn")},
        {"a link", Wide(folder / "link/Tn")},
        {"a folder", Wide(folder / "dir/Tn")},
        {"relative", u"Games\\Tarnwold\\Tn"},
        {"the folder itself", Wide(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPath(c.path);
        const std::map<std::string, std::string> before = Snapshot(homeDir);
        EXPECT_FALSE(InUninstall());
        EXPECT_EQ(Snapshot(homeDir), before);
    }
}

TEST(InInstall, AStepThatFailsRollsBackWhatWasDone) {
    TestInstallInit();
    TestHome home("InInstallRollBack");
    fs::path homeDir = home.Root() / "home";
    fs::create_directories(homeDir / ".local/share");
    SetOtherSetting();
    // A folder where the program file should go: no rename may replace it, even for root.
    fs::create_directories(homeDir / "Taken/Tn/held");
    std::string image = TestPatchImage(3);
    struct Case {
        const char* name;
        fs::path target;
        size_t bytes;
    };
    const Case cases[] = {
        {"the name is taken", homeDir / "Taken/Tn", image.size()},
        {"no image", homeDir / "New/Folder/Tn", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::string> before = Snapshot(homeDir);
        EXPECT_FALSE(InInstallRun(image.data(), c.bytes, Wide(c.target).c_str(), false));
        EXPECT_EQ(Snapshot(homeDir), before);
        char16_t path[MAX_PATH];
        EXPECT_FALSE(InGetInstallPath(MAX_PATH, path));
    }
    EXPECT_EQ(home.Report(), "") << "nothing was started";
}

// The install strings are a fixed table: an index past it is the caller's mistake.
TEST(InInstall, AStringIndexPastTheTableStops) {
    TestSupportUseSafeDeathTests();
    TestInstallInit();
    EXPECT_STREQ(InStrGet(IN_STR_UNINSTALLED), "Uninstall Successful");
    EXPECT_ASSERT(InStrGet(IN_STRINGS), "index < arrsize(s_installStrings)");
}
