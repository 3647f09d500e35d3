#include "Base/Os/Linux/Exe/OsReg.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

static std::u16string ReadString(OsRegKey* key, const char16_t* value, unsigned chars = 256) {
    std::vector<char16_t> text(chars, u'#');
    OsRegReadString(key, value, chars, text.data());
    return text.data();
}

class OsRegTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("OsRegTest." + std::to_string(random()));
        fs::create_directories(m_dir / "etc" / "Mossgate");
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", ((m_dir / "etc").string() + ":/etc/xdg").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path UserFile() const { return m_dir / "config" / "Mossgate" / "Registry"; }
    void WriteMachineFile(const std::string& text) {
        std::ofstream(m_dir / "etc" / "Mossgate" / "Registry", std::ios::binary) << text;
    }
    std::string ReadUserFile() const {
        std::ifstream in(UserFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
};

TEST_F(OsRegTest, ValuesRoundTripThroughTheFile) {
    const std::u16string texts[] = {
        u"", u"plain", u"quote \" and backslash \\ and = sign", u"line\nbreak\r\ttab\x01",
        u"\u00e9t\u00e9 \u6f22\u5b57 \U0001F600", u"[not a key]",
    };
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Mossgate\\Tarnwold\\", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    for (unsigned i = 0; i < std::size(texts); ++i) {
        std::u16string name = u"Text" + std::u16string(1, char16_t(u'0' + i));
        OsRegWriteString(key, name.c_str(), texts[i].c_str());
    }
    OsRegWriteDword(key, u"Territory", 0xDEADBEEF);
    OsRegWriteDword(key, u"", 7);
    OsRegWriteString(key, u"Text0", u"replaced");
    OsRegClose(key);

    // A fresh handle reads everything back from the file alone.
    key = OsRegOpenKey(OS_REG_USER, u"software\\MOSSGATE\\tarnwold", OS_REG_ACCESS_READ);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadString(key, u"Text0"), u"replaced");
    for (unsigned i = 1; i < std::size(texts); ++i) {
        std::u16string name = u"text" + std::u16string(1, char16_t(u'0' + i));
        EXPECT_EQ(ReadString(key, name.c_str()), texts[i]) << i;
    }
    uint32_t value = 1;
    EXPECT_TRUE(OsRegReadDword(key, u"TERRITORY", &value));
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_TRUE(OsRegReadDword(key, u"", &value));
    EXPECT_EQ(value, 7u);
    OsRegClose(key);

    std::string file = ReadUserFile();
    EXPECT_NE(file.find("[Software\\Mossgate\\Tarnwold]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Territory\"=dword:deadbeef\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"line\\nbreak\\r\\ttab\\x01\""), std::string::npos) << file;
    EXPECT_EQ((fs::status(UserFile()).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OsRegTest, ReadsOfTheWrongTypeOrMissingValuesAreEmpty) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Kinds", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    OsRegWriteDword(key, u"Number", 5);
    OsRegWriteString(key, u"Text", u"12");
    EXPECT_EQ(ReadString(key, u"Number"), u"");
    EXPECT_EQ(ReadString(key, u"Missing"), u"");
    EXPECT_EQ(ReadString(nullptr, u"Text"), u"");
    uint32_t value = 9;
    EXPECT_FALSE(OsRegReadDword(key, u"Text", &value));
    EXPECT_EQ(value, 0u);
    value = 9;
    EXPECT_FALSE(OsRegReadDword(nullptr, u"Number", &value));
    EXPECT_EQ(value, 0u);
    // A string longer than the destination is cut and terminated.
    OsRegWriteString(key, u"Long", u"abcdefghij");
    EXPECT_EQ(ReadString(key, u"Long", 4), u"abc");
    OsRegClose(key);
}

TEST_F(OsRegTest, KeysOpenOnlyOnceCreatedAndDeleteOnlyWithoutSubkeys) {
    EXPECT_EQ(OsRegOpenKey(OS_REG_USER, u"Software\\A\\B", OS_REG_ACCESS_READ), nullptr);
    OsRegKey* leaf = OsRegCreateKey(OS_REG_USER, u"Software\\A\\B", OS_REG_ACCESS_ALL);
    ASSERT_NE(leaf, nullptr);
    OsRegWriteString(leaf, u"Value", u"x");
    OsRegKey* parent = OsRegOpenKey(OS_REG_USER, u"Software\\A", OS_REG_ACCESS_ALL);
    ASSERT_NE(parent, nullptr);

    OsRegDeleteKey(OS_REG_USER, u"Software\\A");
    OsRegKey* still = OsRegOpenKey(OS_REG_USER, u"Software\\A", OS_REG_ACCESS_READ);
    EXPECT_NE(still, nullptr);
    OsRegClose(still);

    OsRegDeleteValue(leaf, u"Value");
    EXPECT_EQ(ReadString(leaf, u"Value"), u"");
    OsRegWriteString(leaf, u"Value", u"again");
    OsRegDeleteKey(parent, u"B");
    EXPECT_EQ(OsRegOpenKey(OS_REG_USER, u"Software\\A\\B", OS_REG_ACCESS_READ), nullptr);
    // A key deleted under an open handle takes no more values, and is not brought back.
    OsRegWriteString(leaf, u"Value", u"lost");
    EXPECT_EQ(OsRegOpenKey(OS_REG_USER, u"Software\\A\\B", OS_REG_ACCESS_READ), nullptr);
    OsRegKey* recreated = OsRegCreateKey(OS_REG_USER, u"Software\\A\\B", OS_REG_ACCESS_ALL);
    ASSERT_NE(recreated, nullptr);
    EXPECT_EQ(ReadString(recreated, u"Value"), u"");

    OsRegClose(recreated);
    OsRegClose(leaf);
    OsRegClose(parent);
    OsRegDeleteKey(nullptr, u"Software");
    OsRegDeleteValue(nullptr, u"Value");
    OsRegClose(nullptr);
}

TEST_F(OsRegTest, ReadOnlyKeysAndTheMachineRootAreNeverWritten) {
    OsRegKey* created = OsRegCreateKey(OS_REG_USER, u"Software\\Locked", OS_REG_ACCESS_ALL);
    OsRegWriteString(created, u"Kept", u"yes");
    OsRegClose(created);
    OsRegKey* readOnly = OsRegOpenKey(OS_REG_USER, u"Software\\Locked", OS_REG_ACCESS_READ);
    ASSERT_NE(readOnly, nullptr);
    OsRegWriteString(readOnly, u"Kept", u"no");
    OsRegWriteDword(readOnly, u"Other", 1);
    OsRegDeleteValue(readOnly, u"Kept");
    EXPECT_EQ(ReadString(readOnly, u"Kept"), u"yes");
    EXPECT_EQ(OsRegCreateKey(readOnly, u"Child", OS_REG_ACCESS_ALL), nullptr);
    OsRegClose(readOnly);

    WriteMachineFile("[Software\\Tarnwold]\n\"Path\"=\"/opt/tarnwold\"\n");
    EXPECT_EQ(OsRegCreateKey(OS_REG_MACHINE, u"Software\\Tarnwold", OS_REG_ACCESS_ALL), nullptr);
    EXPECT_EQ(OsRegOpenKey(OS_REG_MACHINE, u"Software\\Tarnwold", OS_REG_ACCESS_WRITE), nullptr);
    OsRegKey* machine = OsRegOpenKey(OS_REG_MACHINE, u"Software\\Tarnwold", OS_REG_ACCESS_READ);
    ASSERT_NE(machine, nullptr);
    OsRegDeleteValue(machine, u"Path");
    OsRegDeleteKey(OS_REG_MACHINE, u"Software\\Tarnwold");
    EXPECT_EQ(ReadString(machine, u"Path"), u"/opt/tarnwold");
    OsRegClose(machine);
}

TEST_F(OsRegTest, ProgramStringsComeFromTheMachineFirstThenTheUser) {
    char16_t dest[64] = u"#";
    OsRegReadProgramString(u"Tarnwold", u"Path", dest, 64);
    EXPECT_EQ(std::u16string(dest), u"");

    OsRegKey* user = OsRegCreateKey(OS_REG_USER, u"Software\\Tarnwold", OS_REG_ACCESS_ALL);
    OsRegWriteString(user, u"Path", u"user path");
    OsRegClose(user);
    OsRegReadProgramString(u"Tarnwold", u"Path", dest, 64);
    EXPECT_EQ(std::u16string(dest), u"user path");

    WriteMachineFile("[Software\\Tarnwold]\n\"Path\"=\"machine path\"\n");
    OsRegReadProgramString(u"Tarnwold", u"Path", dest, 64);
    EXPECT_EQ(std::u16string(dest), u"machine path");
}

TEST_F(OsRegTest, LinesThatDoNotParseAreSkipped) {
    WriteMachineFile(
        "# comment\n"
        "\"Orphan\"=\"before any key\"\n"
        "[Software\\Tarnwold]\r\n"
        "\"Good\"=\"kept\"\r\n"
        "\"BadEscape\"=\"\\q\"\n"
        "\"Nul\"=\"\\x00\"\n"
        "\"Open\"=\"no end\n"
        "\"Short\"=dword:123\n"
        "\"Hex\"=dword:0000002A\n"
        "garbage line\n"
        "[]\n"
        "\"AfterEmptyKey\"=\"dropped\"\n");
    OsRegKey* key = OsRegOpenKey(OS_REG_MACHINE, u"Software\\Tarnwold", OS_REG_ACCESS_READ);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadString(key, u"Good"), u"kept");
    for (const char16_t* name : {u"BadEscape", u"Nul", u"Open", u"AfterEmptyKey"})
        EXPECT_EQ(ReadString(key, name), u"");
    uint32_t value = 0;
    EXPECT_FALSE(OsRegReadDword(key, u"Short", &value));
    EXPECT_TRUE(OsRegReadDword(key, u"Hex", &value));
    EXPECT_EQ(value, 42u);
    OsRegClose(key);
}

// Writers in parallel each read, change and rewrite the file: none may lose another's value.
TEST_F(OsRegTest, NamesAsLongAsTheLimitsRoundTripWhateverTheirUtf8Length) {
    // Limits are in UTF-16 units; three UTF-8 bytes a character must not push a name out.
    std::u16string keyName(500, u'\u6f22');
    std::u16string valueName(255, u'\u5b57');
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, keyName.c_str(), OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, valueName.c_str(), u"kept");
    OsRegWriteDword(key, u"n", 5);
    OsRegWriteString(key, (valueName + u"x").c_str(), u"too long a name");
    OsRegClose(key);

    key = OsRegOpenKey(OS_REG_USER, keyName.c_str(), OS_REG_ACCESS_READ);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadString(key, valueName.c_str()), u"kept");
    uint32_t n = 0;
    EXPECT_TRUE(OsRegReadDword(key, u"n", &n));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(ReadUserFile().find("too long a name"), std::string::npos);
    OsRegClose(key);
}

TEST_F(OsRegTest, AFileTooLargeToReadIsNeverReplaced) {
    // Someone else's large file reads as empty, and a write leaves it as it was.
    fs::create_directories(UserFile().parent_path());
    std::string large = "[Kept]\n\"v\"=\"" + std::string(1100000, 'x') + "\"\n";
    TestWriteFile(UserFile(), large);
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software", OS_REG_ACCESS_ALL);
    EXPECT_EQ(key, nullptr);
    OsRegWriteString(OS_REG_USER, u"v", u"new");
    EXPECT_TRUE(ReadUserFile() == large);

    // Nor does a write make one: the value that would is not stored, the others stay.
    fs::remove(UserFile());
    key = OsRegCreateKey(OS_REG_USER, u"Software", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    std::u16string half(600000, u'h');
    OsRegWriteString(key, u"first", half.c_str());
    OsRegWriteString(key, u"second", half.c_str());
    EXPECT_EQ(ReadString(key, u"first", 600001), half);
    EXPECT_EQ(ReadString(key, u"second", 600001), u"");
    OsRegClose(key);
}

TEST(OsRegFile, WhatASaveWritesReadsBackTheSame) {
    const char* const texts[] = {
        "[Software\\Tarnwold]\n\"Path\"=\"C:\\\\Games\"\n\"Build\"=dword:0000012c\n",
        "\"orphan\"=\"v\"\n[]\n[A]\n\"v\"=\"1\"\n[a]\n\"V\"=\"2\"\n\"bad\"=dword:xyz\n",
        "[\xe5\xad\x97]\r\n\"\xe5\xad\x97\"=\"\xff\xfe\x01\"\r\n",
    };
    for (const char* text : texts) {
        TArray<char> first;
        IOsRegRewrite(text, strlen(text), &first);
        TArray<char> second;
        IOsRegRewrite(first.Ptr(), first.Count(), &second);
        EXPECT_EQ(std::string(first.Ptr(), first.Count()), std::string(second.Ptr(), second.Count())) << text;
    }
}

TEST_F(OsRegTest, ParallelWritersLoseNothing) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\Busy", OS_REG_ACCESS_ALL);
    ASSERT_NE(key, nullptr);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([key, t] {
            for (uint32_t i = 0; i < 20; ++i) {
                char16_t name[16];
                name[0] = u'a' + (char16_t)t;
                name[1] = u'0' + (char16_t)(i / 10);
                name[2] = u'0' + (char16_t)(i % 10);
                name[3] = 0;
                OsRegWriteDword(key, name, t * 100 + i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned t = 0; t < 4; ++t) {
        for (uint32_t i = 0; i < 20; ++i) {
            char16_t name[4] = {char16_t(u'a' + t), char16_t(u'0' + i / 10), char16_t(u'0' + i % 10), 0};
            uint32_t value = 0;
            EXPECT_TRUE(OsRegReadDword(key, name, &value));
            EXPECT_EQ(value, t * 100 + i);
        }
    }
    OsRegClose(key);
}

TEST(OsReg, MisuseStops) {
    char16_t text[4];
    uint32_t value;
    EXPECT_ASSERT(OsRegOpenKey(nullptr, u"x", OS_REG_ACCESS_READ), "key");
    EXPECT_ASSERT(OsRegCreateKey(OS_REG_USER, nullptr, OS_REG_ACCESS_READ), "keyName");
    EXPECT_ASSERT(OsRegReadString(OS_REG_USER, nullptr, 4, text), "value");
    EXPECT_ASSERT(OsRegReadString(OS_REG_USER, u"v", 0, text), "chars");
    EXPECT_ASSERT(OsRegReadString(OS_REG_USER, u"v", 4, nullptr), "string");
    EXPECT_ASSERT(OsRegReadDword(OS_REG_USER, u"v", nullptr), "result");
    EXPECT_ASSERT(OsRegWriteString(OS_REG_USER, u"v", nullptr), "string");
    EXPECT_ASSERT(OsRegReadProgramString(nullptr, u"v", text, 4), "programName");
    EXPECT_ASSERT(OsRegReadProgramString(u"p", nullptr, text, 4), "valueName");
    EXPECT_ASSERT(OsRegReadProgramString(u"p", u"v", nullptr, 4), "dest");
    EXPECT_ASSERT(OsRegReadProgramString(u"p", u"v", text, 0), "chars");
    (void)value;
}
