// The stand-ins leave the run folder's copy installed as an installation does: the install
// layer, reading the registry as the program's start does, finds the copy in the settings
// folder given, and nowhere else; the writing process's environment stays as it was.

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/Install/InInstallTestInit.h"
#include "Base/Rtl/Str.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TnStandIns.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The process's settings folder variable, put back whatever a case does with it.
class TnStandInsInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestInstallInit();
        const char* old = getenv("XDG_CONFIG_HOME");
        if (old)
            m_saved = old;
        m_root = TestMakeTempFolder("TnStandInsInstall");
        m_built = m_root / "built" / "Tn";
        fs::create_directories(m_built.parent_path());
        TestWriteFile(m_built, "a program");
    }
    void TearDown() override {
        if (m_saved)
            setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_root);
    }
    // The installed program's path as the start reads it under this settings folder.
    static std::u16string Installed(const fs::path& settings) {
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        char16_t path[MAX_PATH] = {};
        if (!InGetInstallPath(MAX_PATH, path))
            path[0] = 0;
        return path;
    }
    static std::u16string ProgramForm(const fs::path& file) {
        char16_t path[MAX_PATH] = {};
        OsPathFromSystem(path, MAX_PATH, fs::weakly_canonical(file).c_str());
        return path;
    }

    std::optional<std::string> m_saved;
    fs::path m_root;
    fs::path m_built;
};

TEST_F(TnStandInsInstallTest, TheCopyIsTheInstalledProgramUnderTheGivenSettingsOnly) {
    // The writer's own settings folder named, and none named (the home's is then meant).
    for (bool ownNamed : {true, false}) {
        SCOPED_TRACE(ownNamed ? "own settings named" : "no settings named");
        fs::path own = m_root / (ownNamed ? "own" : "unnamed");
        if (ownNamed)
            setenv("XDG_CONFIG_HOME", own.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::path settings = m_root / (ownNamed ? "a" : "b") / ".config";
        fs::path game = m_root / (ownNamed ? "gameA" : "gameB");
        {
            TnStandIns world(m_built, game);
            ASSERT_TRUE(world.RegisterInstall(settings));
        }
        const char* now = getenv("XDG_CONFIG_HOME");
        if (ownNamed) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::string(now), own.string());
        } else {
            EXPECT_EQ(now, nullptr);
        }
        EXPECT_FALSE(fs::exists(own / "Mossgate"));
        std::u16string copy = ProgramForm(game / "Tn");
        ASSERT_FALSE(copy.empty());
        EXPECT_TRUE(Installed(settings) == copy);
        EXPECT_TRUE(Installed(own).empty());
        // The file it came from, as an installation keeps it.
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        OsRegKey* key = OsRegOpenKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold", OS_REG_ACCESS_READ);
        char16_t source[MAX_PATH] = {};
        OsRegReadString(key, u"Src", MAX_PATH, source);
        OsRegClose(key);
        EXPECT_TRUE(std::u16string(source) == ProgramForm(m_built));
    }
}

// A settings folder that cannot be made (a file stands in its way) registers nothing and
// says so.
TEST_F(TnStandInsInstallTest, ASettingsFolderThatCannotBeWrittenFails) {
    TestWriteFile(m_root / "blocked", "a file");
    fs::path settings = m_root / "blocked" / ".config";
    TnStandIns world(m_built, m_root / "game");
    EXPECT_FALSE(world.RegisterInstall(settings));
}

}  // namespace
