// The chat log on a client's context: the ring of lines, the whispers and notices of the
// network client's events with the filter and the reply names, the whisper sound's quiet
// time, and the dump files in a temporary user folder.

#include "Client/Chat/ChatLog.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Chat/ChatFilter.h"
#include "Client/Chat/ChatTestScript.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Pref/PrApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestItemTexts.h"
#include "Tests/Support/TestLogLines.h"

#include <fstream>
#include <set>
#include <string.h>
#include <sys/stat.h>

namespace {

const uint8_t GUID[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> WhisperRecord(const std::u16string& sender, const std::u16string& text) {
    std::vector<uint8_t> p(44 + 2 * (text.size() + 1), 0);
    memcpy(p.data() + 4, sender.data(), 2 * sender.size());
    memcpy(p.data() + 44, text.data(), 2 * text.size());
    return p;
}

std::vector<uint8_t> NoticeRecord(uint32_t type, uint32_t value, const std::u16string& name,
                                  const std::u16string& second) {
    std::vector<uint8_t> p(8 + 2 * (name.size() + second.size() + 2), 0);
    memcpy(p.data(), &type, 4);
    memcpy(p.data() + 4, &value, 4);
    memcpy(p.data() + 8, name.data(), 2 * name.size());
    memcpy(p.data() + 8 + 2 * (name.size() + 1), second.data(), 2 * second.size());
    return p;
}

class ChatLogTest : public ChatTestScript {
protected:
    void SetUp() override {
        ChatTestScript::SetUp();
        Run([] {
            ChatFilterReset();
            ChatInit();
        });
    }
    void TearDown() override {
        Run([] {
            ChatReset();
            ChatEditDeactivate();
            ChatFilterReset();
        });
        ChatTestScript::TearDown();
    }
    void Event(uint32_t id, const std::vector<uint8_t>& p, bool taken = true) {
        Run([&] { EXPECT_EQ(ChatLogOnEvent(id, p.data(), (unsigned)p.size()), taken); });
    }
    void WriteFilter(const std::u16string& body) {
        std::u16string text = u"\xFEFF[ChatFilter]\r\n" + body;
        std::ofstream out(m_home.Data() / "ChatFilter.ini", std::ios::binary | std::ios::trunc);
        out.write((const char*)text.data(), (std::streamsize)(text.size() * 2));
    }
    std::filesystem::path Dumps() const { return m_home.Data() / "ChatDumps"; }
    void Touch(unsigned number) {
        char name[16];
        snprintf(name, sizeof(name), "tn%03u.txt", number);
        std::ofstream(Dumps() / name) << "x";
    }
    unsigned NextNumber() {
        unsigned number = 0;
        Run([&] {
            char16_t folder[MAX_PATH];
            OsPathFromSystem(folder, MAX_PATH, Dumps().c_str());
            number = ChatLogNextDumpNumber(folder);
        });
        return number;
    }
};

TEST_F(ChatLogTest, TheRingKeepsTheLast512LinesAndNeverChannelSeven) {
    Run([] {
        std::u16string line;
        for (unsigned i = 1; i <= 513; ++i) {
            line = u"line " + std::u16string(1, (char16_t)(0x100 + i));
            EXPECT_TRUE(ChatLogAdd(line.c_str(), i % 2 ? 0 : 3));
        }
        EXPECT_FALSE(ChatLogAdd(u"unlogged", CHAT_CHANNEL_UNLOGGED));
        // A server's channel past the chat's is refused: a walk of the log checks channels
        // against the hide preferences, which have none for it.
        EXPECT_FALSE(ChatLogAdd(u"no channel", COMM_TYPES));
        EXPECT_FALSE(ChatLogAdd(u"no channel", 0xFFFFFFFF));
        unsigned cursor = 0, count = 0;
        uint32_t type = 0;
        uint64_t time = 0;
        const char16_t* first = ChatLogEnum(&cursor, &type, &time);
        ASSERT_TRUE(first);
        EXPECT_EQ(std::u16string(first), u"line " + std::u16string(1, (char16_t)(0x100 + 2)));
        EXPECT_EQ(type, 3u);
        EXPECT_NE(time, 0u);
        for (count = 1; ChatLogEnum(&cursor, &type, &time); ++count) {
        }
        EXPECT_EQ(count, CHAT_LOG_LINES);
        EXPECT_EQ(type, COMM_TYPES);
        EXPECT_EQ(time, 0u);
    });
}

TEST_F(ChatLogTest, WhispersAreFilteredQueuedAndShown) {
    WriteFilter(u"hush=Suppress\r\nrude=Censor,Word\r\n");
    Run([] { ChatEditActivate(); });
    Event(GC_EVENT_PLAYER_TEXT, WhisperRecord(u"Quiet One", u"please hush now"));
    Event(GC_EVENT_PLAYER_TEXT, WhisperRecord(u"Rude Guy", u"you are rude"));
    // Disabled: the log keeps them for later.
    Run([] { EXPECT_EQ(ChatLogQueuedCount(), 1u); });
    EXPECT_TRUE(LinesOn(CHAT_CHANNEL_WHISPER).empty());
    Run([] { ChatLogEnable(); });
    std::vector<ChatTestLine> shown = LinesOn(CHAT_CHANNEL_WHISPER);
    ASSERT_EQ(shown.size(), 1u) << "the suppressed whisper is dropped";
    EXPECT_TRUE(shown[0].Holds(u"Rude Guy")) << "the name is shown unchanged";
    EXPECT_TRUE(shown[0].Holds(u"you are ----"));
    Run([] {
        EXPECT_EQ(ChatLogQueuedCount(), 0u);
        EXPECT_EQ(std::u16string(ChatEditGetReplyName()), u"Rude Guy");
    });
    // Enabled: shown at once; inactive edit line: the reply names stay.
    Run([] { ChatEditDeactivate(); });
    Event(GC_EVENT_PLAYER_TEXT, WhisperRecord(u"Later", u"hello"));
    EXPECT_EQ(LinesOn(CHAT_CHANNEL_WHISPER).size(), 2u);
    Run([] { EXPECT_EQ(std::u16string(ChatEditGetReplyName()), u"Rude Guy"); });
}

// From the authentication stand-in through the network client's event to the chat line, and a
// friend coming online rebuilding the edit line's name set on the way.
TEST_F(ChatLogTest, AWhisperFromTheServerBecomesAChatLine) {
    static unsigned s_sets = 0;
    s_sets = 0;
    auto onSet = [](void*, uint32_t, uintptr_t, uintptr_t) { ++s_sets; };
    FrameRegisterMessage(UI_MSG_CHAT_EDIT_CHANGED, onSet, nullptr);
    Run([] {
        FriendStartup();
        FriendAdd(u"Pal", u"PalAccount", FRIEND_CATEGORY_LOCAL);
        FriendGet(FriendFindByName(u"PalAccount")->friendId)->status = 0;
        ChatEditActivate();
        ChatLogEnable();
    });
    m_script->Auth().SendFields(0, {GC_AUTH_SC_FRIEND_STATUS, 1, (MsgWord)GUID, (MsgWord)u"PalAccount", (MsgWord)u"Pal"});
    m_script->Auth().SendFields(0, {GC_AUTH_SC_PLAYER_TEXT, 4, (MsgWord)u"Pal", (MsgWord)u"hello there"});
    ASSERT_TRUE(m_script->App().PumpUntil([this] { return !LinesOn(CHAT_CHANNEL_WHISPER).empty(); }));
    EXPECT_TRUE(LinesOn(CHAT_CHANNEL_WHISPER)[0].Holds(u"hello there"));
    EXPECT_GE(s_sets, 1u) << "the friend's status event rebuilt the name set";
    Run([] {
        EXPECT_EQ(FriendFindByName(u"PalAccount")->status, 1u);
        EXPECT_EQ(std::u16string(ChatEditGetReplyName()), u"Pal");
        FriendShutdown();
    });
    FrameUnregisterMessage(UI_MSG_CHAT_EDIT_CHANGED, onSet, nullptr);
}

TEST_F(ChatLogTest, TheQueueAndTheRecordsAreBounded) {
    TestLogLines log;
    for (unsigned i = 0; i < CHAT_LOG_QUEUED_MAX + 1; ++i)
        Event(GC_EVENT_PLAYER_TEXT, WhisperRecord(u"Many", u"again"));
    Run([] { EXPECT_EQ(ChatLogQueuedCount(), CHAT_LOG_QUEUED_MAX); });
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    // Unterminated name, text running past the record, records too short.
    std::vector<uint8_t> noEnd(44 + 4, 'a');
    Event(GC_EVENT_PLAYER_TEXT, noEnd, false);
    Event(GC_EVENT_PLAYER_TEXT, std::vector<uint8_t>(10, 0), false);
    Event(GC_EVENT_AUTH_MESSAGE, std::vector<uint8_t>(9, 0), false);
    Event(GC_EVENT_MESSAGES_LOADED, std::vector<uint8_t>(2, 0), false);
    EXPECT_EQ(log.ReadErrors().size(), 4u);
}

TEST_F(ChatLogTest, ControlWordsFromTheServerLeaveTheLinesValid) {
    Run([] {
        ChatEditActivate();
        ChatLogEnable();
    });
    Event(GC_EVENT_PLAYER_TEXT, WhisperRecord(u"Pa\x0001l", u"hi\x0002 there\x0003"));
    Event(GC_EVENT_AUTH_MESSAGE, NoticeRecord(2, 0, u"N\x0001" u"ame", u"t\x0005" u"ext"));
    std::vector<ChatTestLine> whispers = LinesOn(CHAT_CHANNEL_WHISPER);
    ASSERT_EQ(whispers.size(), 1u);
    EXPECT_TRUE(whispers[0].Holds(u"Pal"));
    EXPECT_TRUE(whispers[0].Holds(u"hi there"));
    std::vector<ChatTestLine> notices = LinesOn(CHAT_CHANNEL_NOTICE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Holds(u"Name"));
    EXPECT_TRUE(notices[0].Holds(u"text"));
    Run([] {
        TArray<char16_t> set;
        ChatEditGetNameSet(&set);
        for (unsigned at = 0; at < set.Count(); at += StrLen(set.Ptr() + at) + 1)
            EXPECT_TRUE(TextValidateCoded(set.Ptr() + at));
    });
}

TEST_F(ChatLogTest, TheSoundWaitsForThreeQuietMinutes) {
    Run([] {
        EXPECT_TRUE(ChatLogNoteWhisperer(u"Pal"));
        TimeAdvance(60000);
        EXPECT_FALSE(ChatLogNoteWhisperer(u"Pal")) << "within three minutes";
        EXPECT_TRUE(ChatLogNoteWhisperer(u"Other"));
        TimeAdvance(CHAT_WHISPER_QUIET_MS);
        EXPECT_TRUE(ChatLogNoteWhisperer(u"Pal")) << "after three quiet minutes";
        // The list is bounded: the one quiet longest gives way.
        for (unsigned i = 0; i < CHAT_LOG_WHISPERERS_MAX; ++i)
            EXPECT_TRUE(ChatLogNoteWhisperer((u"W" + std::u16string(1, (char16_t)(0x100 + i))).c_str()));
        EXPECT_TRUE(ChatLogNoteWhisperer(u"Pal"));
    });
}

TEST_F(ChatLogTest, NoticesShowTheirStrings) {
    Run([] { ChatEditActivate(); });
    Event(GC_EVENT_AUTH_MESSAGE, NoticeRecord(118, 5, u"Friend", u"extra"));
    Event(GC_EVENT_MESSAGES_LOADED, std::vector<uint8_t>{30, 0, 0, 0});
    std::vector<ChatTestLine> notices = LinesOn(CHAT_CHANNEL_NOTICE);
    ASSERT_EQ(notices.size(), 4u) << "118: its own line and the notice; 30 messages: two lines";
    EXPECT_TRUE(notices[0].Holds(u"Friend"));
    EXPECT_TRUE(notices[1].Holds(u"extra"));
    Run([] { EXPECT_EQ(std::u16string(ChatEditGetReplyName()), u"Friend"); });
}

TEST_F(ChatLogTest, DumpNumbersFollowTheFolder) {
    struct Case {
        std::set<unsigned> present;
        unsigned next;
    } cases[] = {
        {{}, 1}, {{1, 5}, 6}, {{1, 999}, 2}, {{998}, 999}, {{0}, 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Dumps());
        std::filesystem::create_directories(Dumps());
        for (unsigned n : c.present)
            Touch(n);
        std::ofstream(Dumps() / "tn12x.txt") << "x";
        std::ofstream(Dumps() / "tn0001.txt") << "x";
        EXPECT_EQ(NextNumber(), c.next);
    }
    std::filesystem::remove_all(Dumps());
    std::filesystem::create_directories(Dumps());
    for (unsigned n = 1; n <= 999; ++n)
        Touch(n);
    EXPECT_EQ(NextNumber(), 0u);
    bool wrote = true;
    Run([&] {
        char16_t path[MAX_PATH];
        wrote = ChatLogWriteDump(u"a", path, MAX_PATH);
    });
    EXPECT_FALSE(wrote) << "all 999 taken";
    ASSERT_FALSE(LinesOn(CHAT_CHANNEL_NOTICE).empty());
}

TEST_F(ChatLogTest, ADumpIsUtf16WithCarriageReturnsForThisUserOnly) {
    std::filesystem::create_directories(Dumps());
    Touch(1);
    Touch(5);
    bool wrote = false;
    std::u16string path;
    Run([&] {
        char16_t out[MAX_PATH];
        wrote = ChatLogWriteDump(u"one\ntwo\n", out, MAX_PATH);
        path = out;
    });
    ASSERT_TRUE(wrote);
    std::filesystem::path file = Dumps() / "tn006.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string expected = u"one\r\ntwo\r\n";
    expected.push_back(0);
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(memcmp(bytes.data(), expected.data(), bytes.size()), 0);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(LinesOn(CHAT_CHANNEL_NOTICE).empty()) << "the user is told where";
}

// The whole road: the shown lines decoded by the text system, then written.
TEST_F(ChatLogTest, ADumpDecodesTheShownLinesIntoTheNextFile) {
    static ItemTestTexts s_texts;
    bool ran = false;
    Run([&] {
        // The language's files are set once per text system.
        static bool s_loaded = false;
        if (!s_loaded)
            s_texts.Load({{2, u"\n"}});
        s_loaded = true;
        ChatLogAdd(TextBuildCoded(1000), 0);
        ChatLogAdd(TextBuildCoded(1001), 5);
        ChatLogDump();
        for (unsigned i = 0; i < 20 && !std::filesystem::exists(Dumps() / "tn001.txt"); ++i)
            TextCacheTick(200);
        ran = true;
    });
    ASSERT_TRUE(ran);
    std::ifstream in(Dumps() / "tn001.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string expected = u"t1000\r\n\r\nt1001\r\n\r\n";
    expected.push_back(0);
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(memcmp(bytes.data(), expected.data(), bytes.size()), 0);
}

TEST_F(ChatLogTest, ADumpTakesOnlyShownLines) {
    Run([] {
        if (!PrefIsInitialized())
            PrefInit();
        TArray<char16_t> coded;
        EXPECT_FALSE(ChatLogBuildDump(&coded)) << "an empty log";
        ChatLogAdd(TextBuildCoded(1000), 0);
        ChatLogAdd(TextBuildCoded(1001), 3);
        ChatLogAdd(u"not coded", 0);
        PrefSetFlag(ChatLogChannelPref(0), true);
        PrefSetFlag(ChatLogChannelPref(3), true);
        EXPECT_NE(ChatLogIsChannelHidden(0), 0u);
        EXPECT_FALSE(ChatLogBuildDump(&coded)) << "only hidden channels";
        PrefSetFlag(ChatLogChannelPref(3), false);
        EXPECT_TRUE(ChatLogBuildDump(&coded));
        EXPECT_TRUE(TextValidateCoded(coded.Ptr()));
        PrefSetFlag(ChatLogChannelPref(0), false);
        EXPECT_EQ(ChatLogChannelPref(2), CHAT_PREF_NONE);
        EXPECT_EQ(ChatLogIsChannelHidden(2), 0u);
    });
}

}  // namespace
