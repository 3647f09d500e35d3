#include "Tests/Support/TestSupport.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <string>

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

// The main of every test program: death tests run in the safe style.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestSupportUseSafeDeathTests();
    return RUN_ALL_TESTS();
}
