// The message of the day as tables: flag tokens, the file's sections for a region and a
// language, the calendar on the days its rows meet, the weekly events and which links may
// reach the desktop; and the checks of the change of e-mail.

#include "Client/Ui/Account/ActDlgAccount.h"
#include "Client/Ui/Account/ActMotd.h"

#include "Base/Rtl/Handle.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMotdFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Headers(const std::vector<TestMotdSection>& sections, uint32_t mask) {
    std::u16string text = TestMotdFileText(sections);
    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text.c_str(), (unsigned)text.size());
    std::vector<ActMotdEntry> entries;
    ActMotdCollectFile(profile, mask, &entries);
    HandleClose(profile);
    std::vector<std::u16string> headers;
    for (const ActMotdEntry& entry : entries) {
        EXPECT_EQ(entry.headerId, ACT_MOTD_LITERAL);
        headers.push_back(entry.header);
    }
    return headers;
}

std::vector<uint32_t> CalendarHeaders(int month, int day, int hour) {
    struct tm at = {};
    at.tm_year = 2026 - 1900;
    at.tm_mon = month - 1;
    at.tm_mday = day;
    at.tm_hour = hour;
    std::vector<ActMotdEntry> entries;
    ActMotdCollectCalendar(timegm(&at), &entries);
    std::vector<uint32_t> ids;
    for (const ActMotdEntry& entry : entries)
        ids.push_back(entry.headerId);
    return ids;
}

TEST(ActMotdFlags, TokensMatchIgnoringCaseAndByTheirBeginning) {
    struct Case {
        const char16_t* line;
        bool ok;
        uint32_t mask;
    } cases[] = {
        {u"", true, 0},
        {u"LangEnglish", true, 0x1},
        {u"langenglish", true, 0x1},
        {u"LangGermanic", true, 0x8},  // continues after a table token
        {u"\"LocEurope\"\tLangGerman", true, 0x40008},
        {u"  LocAmerica   LocKorea ", true, 0x30000},
        {u"LangKlingon", false, 0},
        {u"LangEnglish Bogus", false, 0},
        {u"Lang", false, 0},  // shorter than every token
    };
    TestLogLines log;
    for (const Case& c : cases) {
        uint32_t mask = 0xDEAD;
        EXPECT_EQ(ActMotdParseFlags(c.line, &mask), c.ok) << std::u16string(c.line).size();
        EXPECT_EQ(mask, c.mask);
    }
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Unknown flag token 'LangKlingon' in MotD file");
}

TEST(ActMotdFlags, TheClientMaskIsItsRegionAndLanguage) {
    EXPECT_EQ(ActMotdMask(0, 0), 0x10001u);
    EXPECT_EQ(ActMotdMask(2, 3), 0x40008u);
    EXPECT_EQ(ActMotdMask(6, 10), 0x400400u);
}

TEST(ActMotdFile, SectionsShowByExactAndPartialTokens) {
    const std::vector<TestMotdSection> sections = {
        {u"German", u"LangGerman LocEurope", u"", u"for Germans", u"Hallo"},
        {u"Either", u"", u"LocAmerica LocEurope", u"either region", u"Hi"},
        {u"All", u"", u"", u"for all", u"Hello, world"},
        {u"chatfilter", u"", u"", u"never", u""},
        {u"ChatFilter", u"", u"", u"never", u""},
        {u"Broken", u"LangGerman Oops", u"", u"dropped", u""},
        {u"Korea", u"LocKorea", u"", u"korea only", u""},
    };
    struct Case {
        uint32_t region, language;
        std::vector<std::u16string> headers;
    } cases[] = {
        {2, 3, {u"for Germans", u"either region", u"for all"}},
        {2, 0, {u"either region", u"for all"}},
        {0, 3, {u"either region", u"for all"}},
        {1, 1, {u"for all", u"korea only"}},
    };
    TestLogLines log;
    for (const Case& c : cases)
        EXPECT_EQ(Headers(sections, ActMotdMask(c.region, c.language)), c.headers) << c.region << " " << c.language;
    // The body keeps the comma the profile format splits at (the blanks beside it are the
    // format's, which trims every value).
    std::u16string text = TestMotdFileText(sections);
    HProfile profile = ProfileCreate();
    ProfileAddText(profile, text.c_str(), (unsigned)text.size());
    std::vector<ActMotdEntry> entries;
    ActMotdCollectFile(profile, ActMotdMask(0, 0), &entries);
    HandleClose(profile);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].body, u"Hello,world");
}

TEST(ActMotdCalendar, RowsShowStrictlyInsideTheirRange) {
    struct Case {
        int month, day, hour;
        std::vector<uint32_t> headers;
    } cases[] = {
        {1, 1, 12, {99859}},           // the new year's row; the old year's December row ended
        {12, 13, 12, {99859}},         // December's row alone
        {12, 12, 20, {}},              // its start itself is outside
        {12, 12, 21, {99859}},
        {1, 2, 21, {}},
        {4, 16, 0, {99841, 99843}},    // two overlapping rows, in table order
        {4, 1, 12, {99839}},
        {10, 20, 0, {99855, 99853}},
        {3, 1, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalendarHeaders(c.month, c.day, c.hour), c.headers) << c.month << "-" << c.day << " " << c.hour;
}

TEST(ActMotdCalendar, WeeklyEventsAThenBAndUnknownIdsLeftOut) {
    std::vector<ActMotdEntry> entries;
    ActMotdCollectWeekly(128, 92, &entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].headerId, 100085u);
    EXPECT_EQ(entries[0].bodyId, 100086u);
    EXPECT_EQ(entries[1].headerId, 100067u);
    entries.clear();
    ActMotdCollectWeekly(7, 6, &entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].headerId, 100059u);
}

TEST(ActMotdLinks, OnlyHttpAndHttpsReachTheDesktop) {
    struct Case {
        const char16_t* url;
        bool opens;
    } cases[] = {
        {u"https://www.tarnwold.example/news", true},
        {u"HTTP://www.tarnwold.example/", true},
        {u"http://", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"--help", false},  // would reach the opener as an option
        {u"smb://host/share", false},
        {u"https://host/a b", false},
        {u"https://host/\nx", false},
        {u"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActMotdLinkIsOpenable(c.url), c.opens) << (c.url ? std::u16string(c.url).size() : 0);
    std::u16string longUrl = u"https://host/" + std::u16string(300, u'a');
    EXPECT_FALSE(ActMotdLinkIsOpenable(longUrl.c_str()));
    // A refused link is logged and nothing is started.
    TestLogLines log;
    EXPECT_FALSE(ActMotdOpenLink(u"file:///etc/passwd", u"shown"));
    EXPECT_FALSE(ActMotdOpenLink(u"", u"ftp://host/"));
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "MotD link refused: only http and https addresses open (file:///etc/passwd)");
}

TEST(ActChangeEmail, RefusalsBeforeAnyRequest) {
    struct Case {
        const char16_t* address;
        const char16_t* confirm;
        const char16_t* current;
        uint32_t refusal;
    } cases[] = {
        {u"new@example.com", u"new@example.com", u"old@example.com", 0},
        {u"not an address", u"not an address", u"old@example.com", 1276},
        {u"old@example.com", u"old@example.com", u"old@example.com", 317},
        // The comparison with the current address is exact: another capitalisation passes.
        {u"Old@example.com", u"Old@example.com", u"old@example.com", 0},
        {u"new@example.com", u"neW@example.com", u"old@example.com", 316},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActChangeEmailRefusal(c.address, c.confirm, c.current), c.refusal)
            << std::u16string(c.address).size();
}

}  // namespace
