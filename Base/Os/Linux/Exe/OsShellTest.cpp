#include "Base/Os/Linux/Exe/OsShell.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// A stand-in opener first on PATH that writes down the arguments it got, one per line.
class OsShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TestMakeTempFolder("OsShellTest");
        const char* path = getenv("PATH");
        m_path = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_dir);
    }

    void InstallOpener() { TestInstallOpener(m_dir, m_path); }
    std::string Seen() { return TestOpenerSeen(m_dir); }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(OsShellTest, TheTargetIsOneArgumentThatNoShellReads) {
    InstallOpener();
    const char* target = "https://wiki.example/wiki/?search=a+b%2Fc&x=\"q\" $(touch pwned); `id` 'z'";
    EXPECT_TRUE(OsShellOpen(target));
    EXPECT_EQ(Seen(), std::string("1\n") + target + "\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(OsShellTest, NoOpenerOnThePathFails) {
    setenv("PATH", m_dir.string().c_str(), 1);
    EXPECT_FALSE(OsShellOpen("https://www.example/"));
}
