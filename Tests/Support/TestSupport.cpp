#include "Tests/Support/TestSupport.h"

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

// The main of every test program: death tests run in the safe style.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestSupportUseSafeDeathTests();
    return RUN_ALL_TESTS();
}
