// The chat filter with a real "ChatFilter.ini" in a temporary user folder, on the test's
// application context (its clock decides when the file is looked at again).

#include "Client/Chat/ChatFilter.h"

#include "Client/Chat/ChatTestHome.h"
#include "Base/Rtl/Time.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestLogLines.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

class ChatFilterTest : public ::testing::Test {
protected:
    void SetUp() override { ChatFilterReset(); }
    void TearDown() override { ChatFilterReset(); }

    // Writes the file as the profile reader wants it (UTF-16 with its mark), stamped `age`
    // seconds from a fixed past so that each rewrite can be made newer.
    void WriteFile(const std::u16string& body, int stamp) {
        std::u16string text = u"\xFEFF[ChatFilter]\r\n" + body;
        std::filesystem::path path = m_home.Data() / "ChatFilter.ini";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char*)text.data(), (std::streamsize)(text.size() * 2));
        out.close();
        auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24) + std::chrono::seconds(stamp);
        std::filesystem::last_write_time(path, when);
    }

    std::u16string Filter(const std::u16string& text, unsigned level = 0) {
        std::u16string buffer = text;
        buffer.push_back(0);
        TestAppContext::Get().Run([&] { ChatFilterText(buffer.data(), level); });
        return std::u16string(buffer.c_str());
    }

    ChatTestHome m_home;
};

TEST_F(ChatFilterTest, CensorsAndSuppressesEveryOccurrence) {
    WriteFile(u"darn=Censor,Word\r\nheck=\r\nzap=Suppress\r\nodd=Frobnicate\r\n", 1);
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"darn", u"----"},                              // alone
        {u"Darn it", u"---- it"},                        // at the start, any case
        {u"oh DARN.", u"oh ----."},                      // before a full stop
        {u"darnit", u"darnit"},                          // inside a longer word: left
        {u"darnit, darn", u"darnit, ----"},              // a whole word after an embedded one
        {u"darn and darn", u"---- and ----"},            // twice, censored twice
        {u"\"darn\";darn-darn", u"\"----\";---------"},   // each delimiter
        {u"oh heckle", u"oh ----le"},                    // no value: censor anywhere
        {u"so zapped", u""},                             // suppressed anywhere
        {u"odd things", u"odd things"},                  // an unknown action: ignored
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter(c.in), c.out) << std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in));
}

TEST_F(ChatFilterTest, AnEditTakesEffectOnceASecondHasPassed) {
    WriteFile(u"apple=Censor\r\n", 1);
    std::u16string before, soon, later, unchanged;
    TestAppContext::Get().Run([&] {
        auto filter = [](const char16_t* in) {
            std::u16string b = in;
            b.push_back(0);
            ChatFilterText(b.data(), 0);
            return std::u16string(b.c_str());
        };
        before = filter(u"apple pear");
        WriteFile(u"pear=Censor\r\n", 2);
        soon = filter(u"apple pear");
        TimeAdvance(1000);
        later = filter(u"apple pear");
        // An older stamp than the one kept is no change.
        WriteFile(u"apple=Censor\r\n", 0);
        TimeAdvance(1000);
        unchanged = filter(u"apple pear");
        // A missing file keeps the lists loaded before.
        std::filesystem::remove(m_home.Data() / "ChatFilter.ini");
        TimeAdvance(1000);
        unchanged += u"|" + filter(u"apple pear");
    });
    EXPECT_EQ(before, u"----- pear");
    EXPECT_EQ(soon, u"----- pear");
    EXPECT_EQ(later, u"apple ----");
    EXPECT_EQ(unchanged, u"apple ----|apple ----");
}

TEST_F(ChatFilterTest, TheShippedListWaitsForTheServerFileAndALevel) {
    TestLogLines log;
    const std::string failed = "Failed to load the chat filter list.";
    auto failures = [&] {
        std::vector<std::string> errors = log.ReadErrors();
        return std::count(errors.begin(), errors.end(), failed);
    };
    // Before the server's file: nothing is read at any level. (A client an earlier test ran
    // in this process may have had its file already; its end resets the state.)
    if (NetGameClientGetServerFileState() != 0) {
        EXPECT_EQ(Filter(u"text", 2), u"text");
        EXPECT_EQ(failures(), 0);
    }
    TestAppContext::Get().Run([] { IGcApiServerFileDone(); });
    EXPECT_EQ(Filter(u"text", 0), u"text");
    EXPECT_EQ(failures(), 0) << "level 0 never reads the shipped list";
    // No archive holds it here: the failure names the list, once.
    EXPECT_EQ(Filter(u"text", 1), u"text");
    EXPECT_EQ(Filter(u"text", 1), u"text");
    EXPECT_EQ(failures(), 1);
}

TEST(ChatFilterMatchTest, ListsInTheStoredForm) {
    // "ab" as a whole word, "q" anywhere, an empty phrase (skipped), then the list's end.
    static const char16_t list[] = {u'w', u'a', u'b', 0, u'a', 0, u'a', u'q', 0, 0};
    struct Case {
        const char16_t* in;
        bool suppress;
        const char16_t* out;
        bool suppressed;
    } cases[] = {
        {u"ab qq", false, u"-- --", false},
        {u"xab", false, u"xab", false},
        {u"xab q", true, u"", true},
        {u"xab", true, u"xab", false},
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        text.push_back(0);
        EXPECT_EQ(ChatFilterMatch(text.data(), list, c.suppress), c.suppressed);
        EXPECT_EQ(std::u16string(text.c_str()), c.out);
    }
    // A later phrase may meet the dashes an earlier one left.
    static const char16_t dashes[] = {u'a', u'a', u'b', 0, u'a', u'-', u'-', u'c', 0, 0};
    std::u16string text = u"xabc abd";
    text.push_back(0);
    EXPECT_FALSE(ChatFilterMatch(text.data(), dashes, false));
    EXPECT_EQ(std::u16string(text.c_str()), u"x--- --d");
}

}  // namespace
