#include "Base/Rtl/Cmd.h"

#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Rtl/Handle.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum : uint32_t {
    ID_LOG,
    ID_PORT,
    ID_NOSOUND,
    ID_NOSOUNDX,
    ID_SOUND,
    ID_A,
    ID_B,
    ID_NAME,
    ID_DELTA,
    ID_SCALE,
    ID_EXACT,
    ID_FIRST = 20,
    ID_SECOND = 21,
};

const CmdArgDef SWITCHES[] = {
    {CMD_TYPE_FLAG, u"log", ID_LOG},
    {CMD_TYPE_UNSIGNED, u"port", ID_PORT},
    {CMD_TYPE_FLAG, u"nosoundx", ID_NOSOUNDX},
    {CMD_TYPE_FLAG, u"nosound", ID_NOSOUND},
    {CMD_TYPE_FLAG | CMD_FLAG_DEFAULT_ON, u"sound", ID_SOUND},
    {CMD_TYPE_FLAG, u"a", ID_A},
    {CMD_TYPE_FLAG, u"b", ID_B},
    {CMD_TYPE_STRING, u"name", ID_NAME},
    {CMD_TYPE_INT, u"delta", ID_DELTA},
    {CMD_TYPE_FLOAT, u"scale", ID_SCALE},
    {CMD_TYPE_FLAG | CMD_FLAG_EXACT_CASE, u"Exact", ID_EXACT},
};

// The switches and two positional arguments, the optional one listed first.
const CmdArgDef WITH_POSITIONALS[] = {
    {CMD_TYPE_FLAG, u"log", ID_LOG},
    {CMD_ARG_OPTIONAL | CMD_TYPE_STRING, nullptr, ID_SECOND},
    {CMD_ARG_REQUIRED | CMD_TYPE_UNSIGNED, nullptr, ID_FIRST},
};

struct Error {
    unsigned code;
    std::u16string message;
    std::u16string argument;
    std::u16string value;
    bool operator==(const Error&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Error& error) {
    std::string message(error.message.begin(), error.message.end());
    return out << error.code << " " << message;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class CmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedArgv = OsArgsGetVector(&m_savedArgc);
        m_dir = TestMakeTempFolder("CmdTest");
    }
    void TearDown() override {
        Close();
        OsArgsSet(m_savedArgc, m_savedArgv);
        fs::remove_all(m_dir);
    }

    void Create(const CmdArgDef* defs, unsigned count) {
        Close();
        m_parser = CmdParserCreate(defs, count);
        m_errors.clear();
    }
    void Create() { Create(SWITCHES, sizeof(SWITCHES) / sizeof(SWITCHES[0])); }
    void Close() {
        if (m_parser)
            CmdParserClose(m_parser);
        m_parser = nullptr;
    }

    bool Parse(const char16_t* commandLine) {
        return CmdParserParse(m_parser, m_acceptExtra ? AcceptExtra : nullptr, OnError, commandLine, this);
    }
    bool ParseArgs(std::vector<std::string> args) {
        m_args.reset(new TestArgs("prog", std::move(args)));
        return Parse(nullptr);
    }

    uint32_t Value(uint32_t id) { return CmdParserGetValue(m_parser, id); }
    std::u16string String(uint32_t id) { return CmdParserGetString(m_parser, id); }

    // A response file in the test's folder; returns the "@path" argument naming it.
    std::string File(const std::string& name, const std::string& bytes) {
        fs::path path = m_dir / name;
        TestWriteFile(path, bytes);
        return "@" + path.string();
    }
    std::string Path(const std::string& name) { return (m_dir / name).string(); }

    static void OnError(const char16_t* message, unsigned code, const char16_t* argument, const char16_t* value,
                        void* userData) {
        CmdTest* test = (CmdTest*)userData;
        test->m_errors.push_back({code, message, argument ? argument : u"", value ? value : u""});
    }
    static bool AcceptExtra(const char16_t* token, void* userData) {
        ((CmdTest*)userData)->m_extra.push_back(token);
        return true;
    }

    HCmdParser m_parser = nullptr;
    std::vector<Error> m_errors;
    std::vector<std::u16string> m_extra;
    bool m_acceptExtra = false;
    std::unique_ptr<TestArgs> m_args;
    fs::path m_dir;

private:
    int m_savedArgc;
    char** m_savedArgv;
};

// UTF-16 little-endian with its mark.
std::string Utf16(const std::u16string& text, bool swapped = false) {
    std::string bytes = swapped ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char low = (char)(unit & 0xFF), high = (char)(unit >> 8);
        bytes += swapped ? high : low;
        bytes += swapped ? low : high;
    }
    return bytes;
}

float FloatOf(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

TEST_F(CmdTest, SwitchesFromTheProcessArguments) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<uint32_t, uint32_t>> values;
        std::vector<unsigned> codes;
    };
    const Case cases[] = {
        {{}, {{ID_LOG, 0}, {ID_PORT, 0}, {ID_SOUND, 1}, {ID_NOSOUND, 0}}, {}},
        {{"-log", "-port", "6112"}, {{ID_LOG, 1}, {ID_PORT, 6112}}, {}},
        {{"-port=6112"}, {{ID_PORT, 6112}, {ID_LOG, 0}}, {}},
        {{"/port:6112"}, {{ID_PORT, 6112}}, {}},
        {{"-port6112"}, {{ID_PORT, 6112}}, {}},
        {{"-PORT", "0x10"}, {{ID_PORT, 16}}, {}},
        {{"-port=010"}, {{ID_PORT, 8}}, {}},
        {{"-log-"}, {{ID_LOG, 0}}, {}},
        {{"-log+"}, {{ID_LOG, 1}}, {}},
        {{"-log", "-log"}, {{ID_LOG, 1}}, {}},
        {{"-log", "-log-"}, {{ID_LOG, 0}}, {}},
        {{"-log=-"}, {{ID_LOG, 0}}, {}},
        {{"-sound"}, {{ID_SOUND, 0}}, {}},
        {{"-sound+"}, {{ID_SOUND, 1}}, {}},
        {{"-nosoundx"}, {{ID_NOSOUNDX, 1}, {ID_NOSOUND, 0}}, {}},
        {{"-nosound"}, {{ID_NOSOUNDX, 0}, {ID_NOSOUND, 1}}, {}},
        {{"-ab"}, {{ID_A, 1}, {ID_B, 1}}, {}},
        {{"-a-b+"}, {{ID_A, 0}, {ID_B, 1}}, {}},
        {{"-log/a"}, {{ID_LOG, 1}, {ID_A, 1}}, {}},
        {{"-Exact"}, {{ID_EXACT, 1}}, {}},
        {{"-delta", "-5"}, {{ID_DELTA, (uint32_t)-5}}, {}},
        {{"-delta=-0x10"}, {{ID_DELTA, (uint32_t)-16}}, {}},
        // The value's rest is reported and the number read so far stays.
        {{"-port", "12x"}, {{ID_PORT, 12}}, {CMD_ERROR_INVALID_VALUE}},
        {{"-log=1"}, {{ID_LOG, 0}}, {CMD_ERROR_INVALID_VALUE}},
        // A switch waiting for its value at the end keeps its value.
        {{"-log", "-port"}, {{ID_LOG, 1}, {ID_PORT, 0}}, {}},
    };
    for (const Case& c : cases) {
        Create();
        EXPECT_TRUE(ParseArgs(c.args)) << ::testing::PrintToString(c.args);
        for (auto [id, value] : c.values)
            EXPECT_EQ(Value(id), value) << ::testing::PrintToString(c.args) << " id " << id;
        std::vector<unsigned> codes;
        for (const Error& error : m_errors)
            codes.push_back(error.code);
        EXPECT_EQ(codes, c.codes) << ::testing::PrintToString(c.args);
    }
}

TEST_F(CmdTest, ErrorsCarryTheirMessages) {
    Create();
    EXPECT_TRUE(ParseArgs({"-port", "12x", "-log=on"}));
    EXPECT_EQ(m_errors, (std::vector<Error>{
                            {2, u"Argument port invalid value: 12x", u"port", u"12x"},
                            {2, u"Argument log invalid value: on", u"log", u"on"},
                        }));

    // An unknown switch is reported and then taken as a positional argument, which this
    // table has no room for.
    Create();
    EXPECT_FALSE(ParseArgs({"-log", "-zzz", "-port", "1"}));
    EXPECT_EQ(m_errors, (std::vector<Error>{
                            {0, u"Invalid argument: zzz", u"zzz", u""},
                            {4, u"Too many arguments: -zzz", u"-zzz", u""},
                        }));
    EXPECT_EQ(Value(ID_LOG), 1u);
    EXPECT_EQ(Value(ID_PORT), 0u);

    Create();
    EXPECT_FALSE(ParseArgs({"-logxyz"}));
    EXPECT_EQ(m_errors[0], (Error{0, u"Invalid argument: xyz", u"xyz", u""}));

    // Without a callback the parse fails all the same.
    Create();
    m_args.reset(new TestArgs("prog", {"stray"}));
    EXPECT_FALSE(CmdParserParse(m_parser, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CmdTest, ValuesKeepWhatTheSystemHandedOver) {
    struct Case {
        std::vector<std::string> args;
        std::u16string name;
    };
    const Case cases[] = {
        {{"-name", "two words"}, u"two words"},
        {{"-name", "say \"hi\""}, u"say \"hi\""},
        {{"-name=a\"b c"}, u"a\"b c"},
        {{"/name:x=y:z"}, u"x=y:z"},
        {{"-name", ""}, u""},
        {{"-name", "-log"}, u"-log"},
        {{"-name", "@notafile"}, u"@notafile"},
        {{"-name", "J\xC3\xBCrgen"}, u"J\u00FCrgen"},
        {{"-name=first", "-name=second"}, u"second"},
        {{}, u""},
    };
    for (const Case& c : cases) {
        Create();
        EXPECT_TRUE(ParseArgs(c.args)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(String(ID_NAME), c.name) << ::testing::PrintToString(c.args);
        EXPECT_TRUE(m_errors.empty()) << ::testing::PrintToString(c.args);
    }
    Create();
    EXPECT_TRUE(ParseArgs({"-scale=1.5", "-log"}));
    EXPECT_EQ(FloatOf(Value(ID_SCALE)), 1.5f);
}

TEST_F(CmdTest, ATextCommandLineGroupsQuotedWords) {
    Create(WITH_POSITIONALS, 3);
    EXPECT_TRUE(Parse(u"-log 7 \"two words\""));
    EXPECT_EQ(Value(ID_LOG), 1u);
    EXPECT_EQ(Value(ID_FIRST), 7u);
    EXPECT_EQ(String(ID_SECOND), u"two words");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CmdTest, PositionalArguments) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        uint32_t first;
        std::u16string second;
        std::vector<unsigned> codes;
    };
    const Case cases[] = {
        {{"7"}, true, 7, u"", {}},
        {{"7", "seven"}, true, 7, u"seven", {}},
        {{"-log", "7", "-log", "seven"}, true, 7, u"seven", {}},
        {{}, false, 0, u"", {CMD_ERROR_TOO_FEW}},
        {{"7", "seven", "extra"}, false, 7, u"seven", {CMD_ERROR_TOO_MANY}},
        // An unknown switch fills the next slot.
        {{"7", "-what"}, true, 7, u"-what", {CMD_ERROR_INVALID_ARGUMENT}},
    };
    for (const Case& c : cases) {
        Create(WITH_POSITIONALS, 3);
        EXPECT_EQ(ParseArgs(c.args), c.ok) << ::testing::PrintToString(c.args);
        EXPECT_EQ(Value(ID_FIRST), c.first) << ::testing::PrintToString(c.args);
        EXPECT_EQ(String(ID_SECOND), c.second) << ::testing::PrintToString(c.args);
        std::vector<unsigned> codes;
        for (const Error& error : m_errors)
            codes.push_back(error.code);
        EXPECT_EQ(codes, c.codes) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(m_errors[0].message, u"Invalid argument: what");

    Create(WITH_POSITIONALS, 3);
    EXPECT_FALSE(ParseArgs({}));
    EXPECT_EQ(m_errors, (std::vector<Error>{{3, u"Too few arguments", u"", u""}}));

    m_acceptExtra = true;
    Create(WITH_POSITIONALS, 3);
    EXPECT_TRUE(ParseArgs({"7", "seven", "eight", "nine"}));
    EXPECT_EQ(m_extra, (std::vector<std::u16string>{u"eight", u"nine"}));
}

TEST_F(CmdTest, ResponseFilesContinueTheCommandLine) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16", Utf16(u"-log\r\n-port 77 -name \"a b\"\r\n")},
        {"UTF-16 big-endian", Utf16(u"-log -port=77 -name \"a b\"", true)},
        {"UTF-8", "-log\n-port 77\n-name \"a b\"\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF-log -port 77 -name \"a b\""},
    };
    for (const Case& c : cases) {
        Create();
        EXPECT_TRUE(ParseArgs({File("args.rsp", c.bytes)})) << c.name;
        EXPECT_EQ(Value(ID_LOG), 1u) << c.name;
        EXPECT_EQ(Value(ID_PORT), 77u) << c.name;
        EXPECT_EQ(String(ID_NAME), u"a b") << c.name;
        EXPECT_TRUE(m_errors.empty()) << c.name;
    }

    // The parse goes on in the file and after it with the same state: a switch at the end
    // of the file takes the next argument as its value.
    Create();
    std::string file = File("tail.rsp", "-log -name");
    EXPECT_TRUE(ParseArgs({"-a", file, "after", "-b"}));
    EXPECT_EQ(Value(ID_A), 1u);
    EXPECT_EQ(Value(ID_LOG), 1u);
    EXPECT_EQ(String(ID_NAME), u"after");
    EXPECT_EQ(Value(ID_B), 1u);

    // An empty file adds nothing.
    Create();
    EXPECT_TRUE(ParseArgs({File("empty.rsp", ""), "-log"}));
    EXPECT_EQ(Value(ID_LOG), 1u);
}

TEST_F(CmdTest, ResponseFilesThatCannotBeReadAreInvalidFiles) {
    Create();
    std::string missing = Path("missing.rsp");
    EXPECT_FALSE(ParseArgs({"@" + missing, "-log"}));
    EXPECT_EQ(m_errors, (std::vector<Error>{{1, u"Invalid file: " + Wide(missing), Wide(missing), u""}}));
    EXPECT_EQ(Value(ID_LOG), 0u);

    Create();
    EXPECT_FALSE(ParseArgs({"@" + m_dir.string()}));
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].code, CMD_ERROR_INVALID_FILE);

    Create();
    EXPECT_FALSE(ParseArgs({"@"}));
    EXPECT_EQ(m_errors, (std::vector<Error>{{1, u"Invalid file: ", u"", u""}}));

    // A file that names itself ends in an invalid file once the nesting is too deep.
    Create();
    std::string self = Path("self.rsp");
    File("self.rsp", "-log @" + self);
    EXPECT_FALSE(ParseArgs({"@" + self}));
    EXPECT_EQ(m_errors, (std::vector<Error>{{1, u"Invalid file: " + Wide(self), Wide(self), u""}}));
    EXPECT_EQ(Value(ID_LOG), 1u);
}

TEST_F(CmdTest, ResponseFilesNestAsDeepAsTheLimit) {
    // file 0 names file 1 and so on; the last one sets the flag.
    auto chain = [&](unsigned files) {
        for (unsigned i = 0; i < files; ++i) {
            std::string next = i + 1 < files ? "@" + Path("chain" + std::to_string(i + 1)) : "-log";
            File("chain" + std::to_string(i), next);
        }
        return "@" + Path("chain0");
    };
    Create();
    EXPECT_TRUE(ParseArgs({chain(CMD_RESPONSE_FILE_DEPTH)}));
    EXPECT_EQ(Value(ID_LOG), 1u);
    EXPECT_TRUE(m_errors.empty());

    Create();
    EXPECT_FALSE(ParseArgs({chain(CMD_RESPONSE_FILE_DEPTH + 1)}));
    EXPECT_EQ(Value(ID_LOG), 0u);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].code, CMD_ERROR_INVALID_FILE);
    EXPECT_EQ(m_errors[0].argument, Wide(Path("chain" + std::to_string(CMD_RESPONSE_FILE_DEPTH))));
}

TEST_F(CmdTest, SecretsLeaveTheArgumentsBeforeTheParse) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::u16string name;  // what the parse read
        std::vector<std::string> wiped;
        std::vector<std::string> relaunch;
        std::vector<std::u16string> messages;
    };
    const Case cases[] = {
        {{"-log", "-name", "hunter2", "-a"}, true, u"hunter2", {"-log", "-name", "*******", "-a"}, {"-log", "-a"}, {}},
        {{"-name=hunter2", "-log"}, true, u"hunter2", {"-name=*******", "-log"}, {"-log"}, {}},
        {{"/name:p\xC3\xA4ss"}, true, u"p\u00E4ss", {"/name:*****"}, {}, {}},
        {{"-namehunter2"}, true, u"hunter2", {"-name*******"}, {}, {}},
        {{"-name=one", "-a", "-name", "two"}, true, u"two", {"-name=***", "-a", "-name", "***"}, {"-a"}, {}},
        {{"-log", "-port", "5"}, true, u"", {"-log", "-port", "5"}, {"-log", "-port", "5"}, {}},
        {{"-name"}, true, u"", {"-name"}, {}, {}},
        {{"-name", "-log"}, true, u"-log", {"-name", "****"}, {}, {}},
        // An error before the secret ends the parse, not the wipe.
        {{"-zzz", "-name", "hunter2"}, false, u"", {"-zzz", "-name", "*******"}, {"-zzz"},
         {u"Invalid argument: zzz", u"Too many arguments: -zzz"}},
        {{"stray", "-log", "-name=hunter2"}, false, u"", {"stray", "-log", "-name=*******"}, {"stray", "-log"},
         {u"Too many arguments: stray"}},
        // Unquoted words after the value are more of it, up to the next switch.
        {{"-name", "correct", "horse", "battery", "-log", "after"}, false, u"correct",
         {"-name", "*******", "*****", "*******", "-log", "after"}, {"-log", "after"},
         {u"Too many arguments: (hidden)"}},
        {{"-name=correct", "horse"}, false, u"correct", {"-name=*******", "*****"}, {},
         {u"Too many arguments: (hidden)"}},
        {{"-name", "x", "-log", "stray"}, false, u"x", {"-name", "*", "-log", "stray"}, {"-log", "stray"},
         {u"Too many arguments: stray"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Create();
        CmdParserSetSecret(m_parser, ID_NAME);
        EXPECT_EQ(ParseArgs(c.args), c.ok);
        EXPECT_EQ(m_args->Now(), c.wiped);
        EXPECT_EQ(TestRelaunchArgs(), c.relaunch);
        EXPECT_EQ(String(ID_NAME), c.name) << "the parser reads its own copy";
        std::vector<std::u16string> messages;
        for (const Error& error : m_errors)
            messages.push_back(error.message);
        EXPECT_EQ(messages, c.messages);
    }
    // Without a secret nothing is wiped.
    Create();
    EXPECT_TRUE(ParseArgs({"-name", "hunter2"}));
    EXPECT_EQ(m_args->Now(), (std::vector<std::string>{"-name", "hunter2"}));
    EXPECT_EQ(TestRelaunchArgs(), (std::vector<std::string>{"-name", "hunter2"}));
}

TEST_F(CmdTest, SecretsAcrossResponseFiles) {
    // A value from a response file stays in the file; the value after it is wiped.
    Create();
    CmdParserSetSecret(m_parser, ID_NAME);
    std::string file = File("secret.rsp", "-name");
    EXPECT_TRUE(ParseArgs({"-log", file, "hunter2"}));
    EXPECT_EQ(String(ID_NAME), u"hunter2");
    EXPECT_EQ((*m_args)[2], "*******");
    EXPECT_EQ(TestRelaunchArgs(), (std::vector<std::string>{"-log", file}));

    // Found even behind a response file that cannot be read, which ends the parse.
    Create();
    CmdParserSetSecret(m_parser, ID_NAME);
    std::string missing = "@" + Path("missing.rsp");
    EXPECT_FALSE(ParseArgs({missing, "-name", "hunter2"}));
    EXPECT_EQ(m_args->Now(), (std::vector<std::string>{missing, "-name", "*******"}));
    EXPECT_EQ(m_errors.size(), 1u);

    // A response file ends the words taken for the secret.
    Create();
    CmdParserSetSecret(m_parser, ID_NAME);
    std::string log = File("log.rsp", "-log");
    EXPECT_TRUE(ParseArgs({"-name", "x", log}));
    EXPECT_EQ(Value(ID_LOG), 1u);
    EXPECT_EQ(TestRelaunchArgs(), (std::vector<std::string>{log}));
}

TEST_F(CmdTest, MessagesNeverShowASecret) {
    struct Case {
        uint32_t secret;
        std::u16string commandLine;
        std::vector<Error> errors;
    };
    const Case cases[] = {
        {ID_NAME, u"-name correct horse", {{4, u"Too many arguments: (hidden)", u"(hidden)", u""}}},
        {ID_NAME, u"-name \"correct horse\" stray", {{4, u"Too many arguments: (hidden)", u"(hidden)", u""}}},
        {ID_NAME, u"-name x -log stray", {{4, u"Too many arguments: stray", u"stray", u""}}},
        {ID_PORT, u"-port 12x", {{2, u"Argument port invalid value: (hidden)", u"port", u"(hidden)"}}},
        {ID_PORT, u"-port=12x -name 12x", {{2, u"Argument port invalid value: (hidden)", u"port", u"(hidden)"}}},
        {ID_LOG, u"-log=on", {{2, u"Argument log invalid value: (hidden)", u"log", u"(hidden)"}}},
        // Other messages keep their texts.
        {ID_NAME, u"-port 12x -zzz", {{2, u"Argument port invalid value: 12x", u"port", u"12x"},
                                      {0, u"Invalid argument: zzz", u"zzz", u""},
                                      {4, u"Too many arguments: -zzz", u"-zzz", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
        Create();
        CmdParserSetSecret(m_parser, c.secret);
        Parse(c.commandLine.c_str());
        EXPECT_EQ(m_errors, c.errors);
    }

    // Words that a positional slot takes are the program's own.
    const CmdArgDef withSecret[] = {
        {CMD_TYPE_STRING, u"name", ID_NAME},
        {CMD_ARG_REQUIRED | CMD_TYPE_UNSIGNED, nullptr, ID_FIRST},
    };
    Create(withSecret, 2);
    CmdParserSetSecret(m_parser, ID_NAME);
    EXPECT_FALSE(ParseArgs({"-name", "x", "7", "y"}));
    EXPECT_EQ(Value(ID_FIRST), 7u);
    EXPECT_EQ(m_args->Now(), (std::vector<std::string>{"-name", "*", "7", "*"}));
    EXPECT_EQ(m_errors, (std::vector<Error>{{4, u"Too many arguments: (hidden)", u"(hidden)", u""}}));
}

TEST_F(CmdTest, IdsFoundPastTheIndex) {
    // Two definitions index ids up to 3 only.
    const CmdArgDef sparse[] = {
        {CMD_TYPE_FLAG, u"far", 1000},
        {CMD_TYPE_UNSIGNED, u"near", 2},
    };
    Create(sparse, 2);
    EXPECT_TRUE(ParseArgs({"-far", "-near=9"}));
    EXPECT_EQ(Value(1000), 1u);
    EXPECT_EQ(Value(2), 9u);
}

TEST(Cmd, ProgrammingErrorsStop) {
    const CmdArgDef named[] = {{CMD_ARG_REQUIRED | CMD_TYPE_STRING, u"file", 1}};
    EXPECT_ASSERT(CmdParserCreate(named, 1), "flagged || !def[loop].name");
    const CmdArgDef badType[] = {{0x500, u"what", 1}};
    EXPECT_ASSERT(CmdParserCreate(badType, 1), "No valid case for switch variable 'argType'");
    HCmdParser parser = CmdParserCreate(SWITCHES, sizeof(SWITCHES) / sizeof(SWITCHES[0]));
    EXPECT_ASSERT(CmdParserGetValue(parser, 99), "arg");
    EXPECT_ASSERT(CmdParserSetSecret(parser, 99), "arg");
    EXPECT_ASSERT(CmdParserGetValue(nullptr, ID_LOG), "ptr");
    CmdParserClose(parser);
}

TEST_F(CmdTest, ClosingFreesTheParser) {
    unsigned live = HandleGetLiveCount();
    Create();
    EXPECT_TRUE(ParseArgs({"-name", "x", "-name", "y"}));
    EXPECT_EQ(HandleGetLiveCount(), live + 1);
    Close();
    EXPECT_EQ(HandleGetLiveCount(), live);
}
