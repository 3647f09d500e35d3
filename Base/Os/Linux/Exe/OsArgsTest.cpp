#include "Base/Os/Linux/Exe/OsArgs.h"

#include "Base/Rtl/Array.h"
#include "Tests/Support/TestSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Writable copies of argument strings with a vector over them, as the system lays them out.
class FakeArgs {
public:
    explicit FakeArgs(std::vector<std::string> args) : m_storage(std::move(args)) {
        for (std::string& arg : m_storage)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
        OsArgsSet((int)m_storage.size(), m_argv.data());
    }
    const std::string& operator[](size_t i) const { return m_storage[i]; }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_argv;
};

static std::vector<std::string> Relaunch() {
    TArray<const char*> args;
    OsArgsGetRelaunch(&args);
    std::vector<std::string> out;
    for (unsigned i = 0; i < args.Count(); ++i)
        out.push_back(args[i]);
    return out;
}

class OsArgsTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = OsArgsGetVector(&m_savedCount); }
    void TearDown() override { OsArgsSet(m_savedCount, m_saved); }

private:
    int m_savedCount;
    char** m_saved;
};

TEST_F(OsArgsTest, TheLoadTimeVectorIsTheProcessesOwnMemory) {
    ASSERT_GE(OsArgsCount(), 1u);
    // Overwriting the program name shows in what other processes read of this one; the child
    // of a death test does it, so this process keeps its name.
    EXPECT_EXIT(
        {
            OsArgsWipe(0, 0, 3);
            char seen[3] = {};
            int fd = open("/proc/self/cmdline", O_RDONLY);
            bool wiped = fd >= 0 && read(fd, seen, 3) == 3 && !memcmp(seen, "***", 3);
            _exit(wiped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(OsArgsTest, WipeCoversTheCharactersOfTheUnits) {
    struct Case {
        const char* arg;
        unsigned offset;
        unsigned units;
        const char* expected;
    };
    // "\xC3\xA9" is two bytes and one unit; the clef is four bytes and two units.
    const Case cases[] = {
        {"-password=hunter2", 10, 7, "-password=*******"},
        {"hunter2", 0, 7, "*******"},
        {"-passwordab-log", 9, 2, "-password**-log"},
        {"p\xC3\xA9w", 0, 3, "****"},
        {"x\xF0\x9D\x84\x9Ey", 1, 2, "x****y"},
        {"short", 3, 10, "sho**"},
        // Ill-formed bytes are one unit each, as the conversion reads them.
        {"ab\xC3", 2, 1, "ab*"},
        {"\xFFxy", 1, 1, "\xFF*y"},
        {"", 0, 4, ""},
    };
    for (const Case& c : cases) {
        FakeArgs args({"prog", c.arg});
        OsArgsWipe(1, c.offset, c.units);
        EXPECT_EQ(args[1], c.expected) << c.arg;
    }
}

TEST_F(OsArgsTest, RelaunchLeavesOutTheProgramAndTheOmittedArguments) {
    FakeArgs args({"prog", "-log", "-password", "secret", "-windowed"});
    EXPECT_EQ(OsArgsCount(), 5u);
    EXPECT_STREQ(OsArgsGet(3), "secret");
    EXPECT_EQ(Relaunch(), (std::vector<std::string>{"-log", "-password", "secret", "-windowed"}));
    OsArgsOmit(2);
    OsArgsOmit(3);
    EXPECT_EQ(Relaunch(), (std::vector<std::string>{"-log", "-windowed"}));
    // A new vector forgets what the old one omitted.
    FakeArgs other({"prog", "-a", "-b"});
    EXPECT_EQ(Relaunch(), (std::vector<std::string>{"-a", "-b"}));
}

TEST_F(OsArgsTest, AShortenedVectorEndsAtItsNull) {
    FakeArgs args({"prog", "-a", "-b"});
    int count;
    char** argv = OsArgsGetVector(&count);
    argv[1] = nullptr;  // as a framework that took its own arguments out leaves it
    EXPECT_EQ(OsArgsCount(), 1u);
    OsArgsSet(0, nullptr);
    EXPECT_EQ(OsArgsCount(), 0u);
    EXPECT_TRUE(Relaunch().empty());
}
