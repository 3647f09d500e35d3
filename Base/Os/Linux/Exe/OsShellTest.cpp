#include "Base/Os/Linux/Exe/OsShell.h"

#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

// A stand-in opener first on PATH that writes down the arguments it got, one per line.
class OsShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("OsShellTest." + std::to_string(random()));
        fs::create_directories(m_dir);
        const char* path = getenv("PATH");
        m_path = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_dir);
    }

    void InstallOpener() {
        fs::path opener = m_dir / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "out=\"$(dirname \"$0\")/seen\"\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
        chmod(opener.c_str(), 0755);
        setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
    }

    // What the opener wrote, once it has run (it runs on its own; a generous bound ends the wait).
    std::string Seen() {
        fs::path seen = m_dir / "seen";
        for (int i = 0; i < 2000 && !fs::exists(seen); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(seen);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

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
