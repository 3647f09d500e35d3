#include "Base/Services/Profile.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char16_t NONE[] = u"<none>";

HProfile FromText(const std::u16string& text) {
    HProfile profile = ProfileCreate();
    std::u16string withMark = u"\uFEFF" + text;
    ProfileAddText(profile, withMark.data(), (unsigned)withMark.size());
    return profile;
}

std::vector<std::u16string> Values(HProfile profile, const char16_t* section, const char16_t* key) {
    std::vector<std::u16string> values;
    unsigned count = ProfileGetValueCount(profile, section, key);
    for (unsigned i = 0; i < count; ++i)
        values.push_back(ProfileGetString(profile, section, key, NONE, i));
    return values;
}

std::vector<std::u16string> Keys(HProfile profile, const char16_t* section) {
    std::vector<std::u16string> keys;
    HProfKeyEnum keyEnum = ProfileKeyEnumCreate(profile, section);
    while (const char16_t* key = ProfileKeyEnumNext(keyEnum))
        keys.push_back(key);
    HandleClose(keyEnum);
    return keys;
}

std::u16string Saved(HProfile profile) {
    TArray<char16_t> text;
    EXPECT_TRUE(ProfileSaveText(profile, &text));
    return std::u16string(text.Ptr(), text.Count());
}

// Every message logged while the reader lived, as "severity:text".
std::vector<std::u16string> Drain(LogQueue* reader) {
    std::vector<std::u16string> lines;
    int severity = 0;
    while (const char16_t* text = LogQueueRead(reader, &severity))
        lines.push_back((char16_t)(u'0' + severity) + std::u16string(u":") + text);
    return lines;
}

std::string TempPath(const char* name) {
    return TestRunPath(name);
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

struct ParseCase {
    const char16_t* text;
    const char16_t* section;
    const char16_t* key;
    std::vector<std::u16string> values;  // NONE for an empty entry
};

TEST(Profile, ParsesLinesIntoSectionsKeysAndValues) {
    const ParseCase cases[] = {
        {u"k = \" a , b \" , c ;x", u"", u"k", {u" a , b ", u"c"}},
        {u"[S]k=1", u"S", u"k", {u"1"}},
        {u"a=1,,2", u"", u"a", {u"1", NONE, u"2"}},
        {u"a=1,\r\nb=2", u"", u"a", {u"1"}},
        {u"a=\r\n", u"", u"a", {}},
        {u"a=b;c", u"", u"a", {u"b;c"}},
        {u"a = b ; c", u"", u"a", {u"b"}},
        {u"a = b\t;c,d", u"", u"a", {u"b"}},
        {u"key name \t= v \r\n", u"", u"key name", {u"v"}},
        {u"q=\"x\r\ny,z\"", u"", u"q", {u"x\ny,z"}},
        {u"q=\" x \"y , \"\"", u"", u"q", {u" x y"}},
        {u"end=b  ", u"", u"end", {u"b  "}},
        {u"[S ;x]\nk=1", u"S ;x", u"k", {u"1"}},
        {u";k=1\n[T]\n  ; k=2\n k=3", u"T", u"k", {u"3"}},
        {u"[Sec]\rKEY=1", u"sEC", u"key", {u"1"}},
        {u"[S]\n\"k\"=v\n", u"S", u"\"k\"", {u"v"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::u16string(c.text).size()));
        HProfile profile = FromText(c.text);
        EXPECT_EQ(Values(profile, c.section, c.key), c.values);
        HandleClose(profile);
    }
}

TEST(Profile, KeyLinesAndSectionsExistWithoutValues) {
    HProfile profile = FromText(u"lone\r\n[Empty]\r\n[S]\r\nk\r\nk2 ;c\r\n[S]\r\nk3=1");
    EXPECT_EQ(Keys(profile, u""), (std::vector<std::u16string>{u"lone"}));
    EXPECT_EQ(Keys(profile, u"S"), (std::vector<std::u16string>{u"k", u"k2", u"k3"}));
    EXPECT_TRUE(Keys(profile, u"Empty").empty());
    EXPECT_TRUE(Keys(profile, u"Missing").empty());

    // A zero unit ends the text.
    HProfile cut = FromText(std::u16string(u"k=a\0b=c", 7));
    EXPECT_EQ(Keys(cut, u""), (std::vector<std::u16string>{u"k"}));
    EXPECT_EQ(Values(cut, u"", u"k"), (std::vector<std::u16string>{u"a"}));
    HandleClose(cut);

    std::vector<std::u16string> sections;
    HProfSectionEnum sectionEnum = ProfileSectionEnumCreate(profile);
    HandleClose(profile);  // the enumerator keeps the profile
    while (const char16_t* section = ProfileSectionEnumNext(sectionEnum))
        sections.push_back(section);
    EXPECT_EQ(ProfileSectionEnumNext(sectionEnum), nullptr);
    HandleClose(sectionEnum);
    EXPECT_EQ(sections, (std::vector<std::u16string>{u"", u"Empty", u"S"}));
}

TEST(Profile, LaterTextsAddToSectionsAndReplaceValuesByIndex) {
    HProfile profile = FromText(u"[S]\r\nk=1,2,3\r\n");
    std::u16string second = u"\uFEFF[s]\r\nK=4\r\nj=5";
    ProfileAddText(profile, second.data(), (unsigned)second.size());
    EXPECT_EQ(Values(profile, u"S", u"k"), (std::vector<std::u16string>{u"4", u"2", u"3"}));
    EXPECT_EQ(Values(profile, u"S", u"j"), (std::vector<std::u16string>{u"5"}));
    HandleClose(profile);
}

TEST(Profile, TextWithoutByteOrderMarkIsLoggedAndIgnored) {
    HProfile profile = FromText(u"k=1");
    LogQueue* reader = LogQueueCreate(0);
    const std::u16string texts[] = {u"k=2", u""};
    for (const std::u16string& text : texts)
        ProfileAddText(profile, text.data(), (unsigned)text.size());
    EXPECT_EQ(Drain(reader),
              (std::vector<std::u16string>{u"2:Profile: Invalid unicode file", u"2:Profile: Invalid unicode file"}));
    LogQueueDestroy(reader);
    EXPECT_EQ(Values(profile, u"", u"k"), (std::vector<std::u16string>{u"1"}));
    HandleClose(profile);
}

TEST(Profile, TypedGettersReadNumbersAndLogMalformedOnes) {
    HProfile profile = FromText(
        u"[N]\r\nhex=0x10\r\noct=010\r\nneg=-5\r\nbad=abc\r\ntail=12abc\r\nspace=\"7 \t\"\r\n"
        u"f=1.5\r\nfbad=x1\r\nbig=4294967295\r\nempty=,9");
    LogQueue* reader = LogQueueCreate(0);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"hex", -1, 0), 16);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"oct", -1, 0), 8);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"neg", -1, 0), -5);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"space", -1, 0), 7);
    EXPECT_EQ(ProfileGetUnsigned(profile, u"N", u"big", 1, 0), 4294967295u);
    EXPECT_EQ(ProfileGetFloat(profile, u"N", u"f", -1.0f, 0), 1.5f);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"missing", -1, 0), -1);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"hex", -1, 1), -1);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"empty", -1, 0), -1);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"empty", -1, 1), 9);
    EXPECT_TRUE(Drain(reader).empty());

    EXPECT_EQ(ProfileGetInt(profile, u"N", u"tail", -1, 0), 12);
    EXPECT_EQ(ProfileGetInt(profile, u"N", u"bad", -1, 0), -1);
    EXPECT_EQ(ProfileGetUnsigned(profile, u"N", u"bad", 3, 0), 3u);
    EXPECT_EQ(ProfileGetFloat(profile, u"N", u"fbad", 2.5f, 0), 2.5f);
    EXPECT_EQ(Drain(reader), (std::vector<std::u16string>{
                                 u"1:The profile string [N]:tail:'12abc' contains trailing non-whitespace characters.",
                                 u"2:The profile string [N]:bad:'abc' is not a valid integer.",
                                 u"2:The profile string [N]:bad:'abc' is not a valid unsigned integer.",
                                 u"2:The profile string [N]:fbad:'x1' is not a valid float.",
                             }));
    LogQueueDestroy(reader);
    HandleClose(profile);
}

TEST(Profile, SettersCreateAndSaveWritesTheWholeProfile) {
    HProfile profile = ProfileCreate();
    ProfileSetUnsigned(profile, u"S", u"k", 7, 2);
    ProfileSetString(profile, u"S", u"k", u"a", 0);
    ProfileSetString(profile, u"S", u"none", nullptr, 0);
    ProfileSetString(profile, u"T", u"x", u"y", 0);
    ProfileSetString(profile, u"s", u"K", u"b", 0);
    EXPECT_EQ(ProfileGetValueCount(profile, u"S", u"k"), 3u);
    EXPECT_EQ(ProfileGetUnsigned(profile, u"S", u"k", 0, 2), 7u);
    EXPECT_EQ(Saved(profile), u"\uFEFF[S]\r\nk=b,,7\r\nnone=\r\n\r\n[T]\r\nx=y\r\n\r\n");
    HandleClose(profile);
}

TEST(Profile, ValuesTheFormatWouldChangeAreQuotedAndReadBackUnchanged) {
    const char16_t* values[] = {u"a,b", u"x;y", u"x ;y", u" lead", u"trail ", u"\ttab", u"in ner", u"a=b", u"[x]", u"é\u4E00"};
    HProfile profile = ProfileCreate();
    for (unsigned i = 0; i < std::size(values); ++i)
        ProfileSetString(profile, u"S", u"k", values[i], i);
    std::u16string saved = Saved(profile);
    EXPECT_NE(saved.find(u"k=\"a,b\",\"x;y\",\"x ;y\",\" lead\",\"trail \",\"\ttab\",in ner,a=b,[x],"),
              std::u16string::npos);
    HProfile back = FromText(saved.substr(1));
    ASSERT_EQ(ProfileGetValueCount(back, u"S", u"k"), std::size(values));
    for (unsigned i = 0; i < std::size(values); ++i)
        EXPECT_EQ(std::u16string(ProfileGetString(back, u"S", u"k", NONE, i)), values[i]);
    HandleClose(back);
    HandleClose(profile);
}

TEST(Profile, ValuesTheFormatCannotCarryAreRefusedOnSave) {
    std::string path = TempPath("ProfileTest-refused.txt");
    for (const char16_t* value : {u"say \"hi\"", u"a\rb", u"a\nb"}) {
        std::remove(path.c_str());
        HProfile profile = ProfileCreate();
        ProfileSetString(profile, u"S", u"k", u"fine", 0);
        ProfileSetString(profile, u"S", u"k", value, 1);
        LogQueue* reader = LogQueueCreate(0);
        TArray<char16_t> text;
        EXPECT_FALSE(ProfileSaveText(profile, &text));
        EXPECT_FALSE(ProfileSave(profile, Wide(path).c_str()));
        std::vector<std::u16string> lines = Drain(reader);
        LogQueueDestroy(reader);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], u"2:Profile: The value [S]:k:1 holds a double quote or a line break and cannot be saved.");
        EXPECT_FALSE(std::ifstream(path).good());
        HandleClose(profile);
    }
}

TEST(Profile, FilesAreQueuedParsedInOrderAndSavedBack) {
    std::string first = TempPath("ProfileTest-first.txt");
    std::string second = TempPath("ProfileTest-second.txt");
    std::string saved = TempPath("ProfileTest-saved.txt");
    // UTF-16 with its byte order mark, and narrow text, which the file API converts.
    std::ofstream(first, std::ios::binary) << std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x31\0,\0\x32\0", 20);
    std::ofstream(second, std::ios::binary) << "[S]\r\nk=3\r\nname=\"a, b\"\r\n";
    std::remove(saved.c_str());

    HProfile profile = ProfileCreate();
    EXPECT_TRUE(ProfileAddFile(profile, Wide(first).c_str()));
    EXPECT_TRUE(ProfileAddFile(profile, Wide(second).c_str()));
    EXPECT_FALSE(ProfileAddFile(profile, Wide(TempPath("ProfileTest-missing.txt")).c_str()));
    EXPECT_EQ(Values(profile, u"S", u"k"), (std::vector<std::u16string>{u"3", u"2"}));
    EXPECT_TRUE(ProfileSave(profile, Wide(saved).c_str()));

    HProfile back = ProfileCreate();
    ASSERT_TRUE(ProfileAddFile(back, Wide(saved).c_str()));
    EXPECT_EQ(Saved(back), Saved(profile));
    EXPECT_EQ(Values(back, u"S", u"name"), (std::vector<std::u16string>{u"a, b"}));
    HandleClose(back);
    HandleClose(profile);

    // A profile closed with files still queued closes them.
    HProfile unread = ProfileCreate();
    EXPECT_TRUE(ProfileAddFile(unread, Wide(first).c_str()));
    HandleClose(unread);
    for (const std::string& path : {first, second, saved})
        std::remove(path.c_str());
}

TEST(ProfileDeathTest, MissingNamesStop) {
    HProfile profile = ProfileCreate();
    EXPECT_ASSERT(ProfileGetString(profile, nullptr, u"k", u"", 0), "section");
    EXPECT_ASSERT(ProfileGetInt(profile, u"S", nullptr, 0, 0), "key");
    EXPECT_ASSERT(ProfileSetString(profile, u"S", nullptr, u"v", 0), "key");
    EXPECT_ASSERT(ProfileGetValueCount(nullptr, u"S", u"k"), "ptr");
    HandleClose(profile);
}

}  // namespace
