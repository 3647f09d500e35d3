#include "Tests/Support/TestSupport.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Rtl/Array.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>

extern char** environ;

void TestSupportUseSafeDeathTests() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

// Regex-quotes text for gtest's simple regex syntax.
static std::string QuoteRegex(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (strchr("\\.^$*+?()[]{}|", *p))
            out += '\\';
        out += *p;
    }
    return out;
}

std::string TestAssertPattern(const char* expression) {
    return "Assertion: " + QuoteRegex(expression) + "\r\n";
}

static std::string s_errorLogFolder;

static void RemoveErrorLogFolder() {
    std::error_code error;
    std::filesystem::remove_all(s_errorLogFolder, error);
}

std::string TestUseErrorLogFolder() {
    std::string pattern = (getenv("TMPDIR") && getenv("TMPDIR")[0] ? getenv("TMPDIR") : "/tmp");
    pattern += "/MgErrorLog.XXXXXX";
    if (!s_errorLogFolder.empty() || !mkdtemp(pattern.data()))
        return s_errorLogFolder + "/Mossgate.log";
    s_errorLogFolder = pattern;
    atexit(RemoveErrorLogFolder);
    char16_t folder[MAX_PATH];
    OsPathFromSystem(folder, MAX_PATH, pattern.c_str());
    OsSetUserDataFolder(folder);
    return pattern + "/Mossgate.log";
}

std::string TestReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void TestWriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TestRunPath(const std::string& name) {
    pid_t owner = ::testing::internal::InDeathTestChild() ? getppid() : getpid();
    return ::testing::TempDir() + std::to_string(owner) + "-" + name;
}

std::vector<std::string> TestChildEnvironment(const std::filesystem::path& root) {
    static const char* const s_dropped[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CONFIG_DIRS",
                                            "XDG_RUNTIME_DIR", "DISPLAY",       "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                            "IBUS_ADDRESS",  "TN_EVENT_RECORD", "TN_EVENT_PLAYBACK", "LSAN_OPTIONS"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool dropped = false;
        for (const char* name : s_dropped)
            dropped |= entry.compare(0, strlen(name) + 1, std::string(name) + "=") == 0;
        if (!dropped)
            env.push_back(entry);
    }
    env.push_back("HOME=" + (root / "home").string());
    env.push_back("XDG_CONFIG_HOME=" + (root / "home/.config").string());
    env.push_back("XDG_DATA_HOME=" + (root / "home/.local/share").string());
    env.push_back("XDG_CONFIG_DIRS=" + (root / "etc/xdg").string());
    env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
    return env;
}

std::filesystem::path TestMakeTempFolder(const char* name) {
    std::random_device random;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder;
}

void TestInstallOpener(const std::filesystem::path& folder, const std::string& path) {
    std::filesystem::path opener = folder / "xdg-open";
    TestWriteFile(opener,
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/seen\"\n"
                  "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n");
    using std::filesystem::perms;
    std::filesystem::permissions(opener, perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);
    setenv("PATH", (folder.string() + ":" + path).c_str(), 1);
}

std::string TestOpenerSeen(const std::filesystem::path& folder) {
    std::filesystem::path seen = folder / "seen";
    for (int i = 0; i < 2000 && !std::filesystem::exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TestReadFile(seen.string());
}

TestArgs::TestArgs(const char* program, std::vector<std::string> args) : m_storage(std::move(args)) {
    m_storage.insert(m_storage.begin(), program);
    for (std::string& arg : m_storage)
        m_argv.push_back(arg.data());
    m_argv.push_back(nullptr);
    OsArgsSet((int)m_storage.size(), m_argv.data());
}

std::vector<std::string> TestArgs::Now() const {
    std::vector<std::string> now;
    for (size_t i = 1; i < m_storage.size(); ++i)
        now.push_back(m_storage[i].c_str());
    return now;
}

std::vector<std::string> TestRelaunchArgs() {
    TArray<const char*> args;
    OsArgsGetRelaunch(&args);
    std::vector<std::string> out;
    for (unsigned i = 0; i < args.Count(); ++i)
        out.push_back(args[i]);
    return out;
}

// The main of every test program: death tests run in the safe style.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestSupportUseSafeDeathTests();
    return RUN_ALL_TESTS();
}

std::string TestErrorSections() {
    unsigned bytes = EdErrorCopySections(nullptr, 0);
    std::string text(bytes + 1, '\0');
    EdErrorCopySections(text.data(), bytes + 1);
    text.resize(strlen(text.c_str()));
    return text;
}
