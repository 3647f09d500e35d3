#include "Client/Param/Param.h"

#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedArgv = OsArgsGetVector(&m_savedArgc);
        ParamReset();
        m_dir = TestMakeTempFolder("ParamTest");
    }
    void TearDown() override {
        ParamReset();
        OsArgsSet(m_savedArgc, m_savedArgv);
        fs::remove_all(m_dir);
    }

    void Parse(std::vector<std::string> args) {
        m_args.reset(new TestArgs("Tn", std::move(args)));
        ParamParse();
    }

    std::unique_ptr<TestArgs> m_args;
    fs::path m_dir;

private:
    int m_savedArgc;
    char** m_savedArgv;
};

}  // namespace

TEST_F(ParamTest, ARealCommandLineFillsTheTables) {
    Parse({"-windowed", "-nosound", "-email", "someone@example.com", "-character", "Oak Leaf", "-fps=60", "/log",
           "-dsound+", "-mute-", "-authsrv", "127.0.0.1:6112", "-stress", "0x20", "-portal=https://gate/", "-noui",
           "-port", "80", "-portaldll", "gate.so", "-sai", "3", "-map", "7", "-mock", "login", "-perf", "-nofqdn",
           "-nativelogin"});
    const std::pair<uint32_t, uint32_t> flags[] = {
        {PARAM_WINDOWED, 1}, {PARAM_NOSOUND, 1}, {PARAM_LOG, 1}, {PARAM_DSOUND, 1}, {PARAM_MUTE, 0},
        {PARAM_NOUI, 1},     {PARAM_PERF, 1},    {PARAM_NOFQDN, 1}, {PARAM_FQDN, 0}, {PARAM_EXIT, 0},
        {7, 0},              {PARAM_FLAG_FIRST, 0}, {PARAM_NATIVELOGIN, 1},
    };
    for (auto [id, value] : flags)
        EXPECT_EQ(ParamGetFlag(id), value) << id;
    const std::pair<uint32_t, const char16_t*> strings[] = {
        {PARAM_EMAIL, u"someone@example.com"},
        {PARAM_CHARACTER, u"Oak Leaf"},
        {PARAM_AUTHSRV, u"127.0.0.1:6112"},
        {PARAM_PORTAL, u"https://gate/"},
        {PARAM_PORTALDLL, u"gate.so"},
        {PARAM_MAP, u"7"},
        {PARAM_MOCK, u"login"},
        {PARAM_PASSWORD, u""},
        {PARAM_STRING_FIRST, u""},
        {56, u""},
    };
    for (auto [id, value] : strings)
        EXPECT_EQ(std::u16string(ParamGetString(id)), value) << id;
    const std::pair<uint32_t, uint32_t> values[] = {
        {PARAM_FPS, 60}, {PARAM_STRESS, 32}, {PARAM_PORT, 80}, {PARAM_SAI, 3}, {58, 0}, {60, 0},
    };
    for (auto [id, value] : values)
        EXPECT_EQ(ParamGetValue(id), value) << id;
}

TEST_F(ParamTest, ParsingHappensOnce) {
    Parse({"-log", "-email", "first@example.com", "-email", "second@example.com"});
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_EMAIL)), u"second@example.com");
    Parse({"-exit"});
    EXPECT_EQ(ParamGetFlag(PARAM_LOG), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_EXIT), 0u);
}

TEST_F(ParamTest, AnEmptyValueIsAnEmptyString) {
    Parse({"-authsrv", "", "-log"});
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_AUTHSRV)), u"");
    EXPECT_EQ(ParamGetFlag(PARAM_LOG), 1u);
}

TEST_F(ParamTest, ResponseFilesAddSwitches) {
    fs::path file = m_dir / "args.txt";
    TestWriteFile(file, "-windowed\n-email \"quoted@example.com\"\n-fps 30\n");
    Parse({"-log", "@" + file.string()});
    EXPECT_EQ(ParamGetFlag(PARAM_LOG), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_WINDOWED), 1u);
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_EMAIL)), u"quoted@example.com");
    EXPECT_EQ(ParamGetValue(PARAM_FPS), 30u);
}

TEST_F(ParamTest, BadInputIsLogged) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::u16string> errors;
    };
    std::string missing = (m_dir / "missing.txt").string();
    const Case cases[] = {
        {{"-fps", "60fps", "-log"}, {u"Argument fps invalid value: 60fps"}},
        {{"-zzz"}, {u"Invalid argument: zzz", u"Too many arguments: -zzz"}},
        {{"stray"}, {u"Too many arguments: stray"}},
        {{"@" + missing}, {u"Invalid file: " + std::u16string(missing.begin(), missing.end())}},
    };
    for (const Case& c : cases) {
        ParamReset();
        LogQueue* logQ = LogQueueCreate(0);
        Parse(c.args);
        std::vector<std::u16string> errors;
        int severity;
        while (const char16_t* text = LogQueueRead(logQ, &severity))
            if (severity == LOG_TYPE_ERROR)
                errors.push_back(text);
        LogQueueDestroy(logQ);
        EXPECT_EQ(errors, c.errors) << ::testing::PrintToString(c.args);
    }
    // What came before the error is kept.
    EXPECT_EQ(ParamGetValue(PARAM_FPS), 0u);
    ParamReset();
    Parse({"-fps", "60fps", "-log"});
    EXPECT_EQ(ParamGetValue(PARAM_FPS), 60u);
    EXPECT_EQ(ParamGetFlag(PARAM_LOG), 1u);
}

TEST_F(ParamTest, ThePasswordLeavesTheProcessArguments) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> after;
        std::vector<std::string> relaunch;
    };
    const Case cases[] = {
        {{"-email", "a@b.c", "-password", "hunter2", "-windowed"},
         {"-email", "a@b.c", "-password", "*******", "-windowed"},
         {"-email", "a@b.c", "-windowed"}},
        {{"-password=hunter2", "-log"}, {"-password=*******", "-log"}, {"-log"}},
        {{"-password", "hunter2", "-password", "swordfish"},
         {"-password", "*******", "-password", "*********"},
         {}},
    };
    for (const Case& c : cases) {
        ParamReset();
        Parse(c.args);
        EXPECT_EQ(m_args->Now(), c.after) << ::testing::PrintToString(c.args);
        EXPECT_EQ(TestRelaunchArgs(), c.relaunch) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_PASSWORD)), u"swordfish");
}

TEST_F(ParamTest, ThePasswordLeavesTheArgumentsWhateverComesBefore) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> after;
        std::vector<std::string> relaunch;
        std::vector<std::u16string> errors;
    };
    const Case cases[] = {
        // A bad switch ends the parse before the password is read.
        {{"-windowd", "-password", "hunter2"},
         {"-windowd", "-password", "*******"},
         {"-windowd"},
         {u"Invalid argument: windowd", u"Too many arguments: -windowd"}},
        {{"stray", "-password=hunter2", "-log"}, {"stray", "-password=*******", "-log"}, {"stray", "-log"},
         {u"Too many arguments: stray"}},
        // A password with a space that was not quoted: its second word is no argument of ours.
        {{"-email", "a@b.c", "-password", "correct", "horse", "-log"},
         {"-email", "a@b.c", "-password", "*******", "*****", "-log"},
         {"-email", "a@b.c", "-log"},
         {u"Too many arguments: (hidden)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ParamReset();
        LogQueue* logQ = LogQueueCreate(0);
        Parse(c.args);
        std::vector<std::u16string> errors;
        int severity;
        while (const char16_t* text = LogQueueRead(logQ, &severity))
            if (severity == LOG_TYPE_ERROR)
                errors.push_back(text);
        LogQueueDestroy(logQ);
        EXPECT_EQ(m_args->Now(), c.after);
        EXPECT_EQ(TestRelaunchArgs(), c.relaunch);
        EXPECT_EQ(errors, c.errors);
    }
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_PASSWORD)), u"correct");
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_EMAIL)), u"a@b.c");
}

TEST_F(ParamTest, SettersStoreWithinTheirRanges) {
    EXPECT_TRUE(ParamSetFlag(PARAM_FQDN, 1));
    EXPECT_EQ(ParamGetFlag(PARAM_FQDN), 1u);
    EXPECT_FALSE(ParamSetFlag(44, 1));
    EXPECT_TRUE(ParamSetString(PARAM_EMAIL, u"x@y.z"));
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_EMAIL)), u"x@y.z");
    EXPECT_FALSE(ParamSetString(43, u"x"));
    EXPECT_FALSE(ParamSetString(57, u"x"));

    std::u16string longText(400, u'a');
    EXPECT_TRUE(ParamSetString(PARAM_MAP, longText.c_str()));
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_MAP)), longText.substr(0, PARAM_STRING_CHARS - 1));
}

TEST(Param, IdsOutsideTheirKindStop) {
    EXPECT_ASSERT(ParamGetFlag(44), "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
    EXPECT_ASSERT(ParamGetString(43), "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
    EXPECT_ASSERT(ParamGetValue(63), "value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0]))");
}
