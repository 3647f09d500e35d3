// The chat edit line's state: the history cursor, the reply names, the fragments, the name
// set and its broadcast, and the copying of names without their guild suffix.

#include "Client/Chat/ChatEdit.h"

#include "Client/Chat/ChatTestScript.h"
#include "Client/Friend/FriendApi.h"

#include <string>

namespace {

unsigned s_setBroadcasts = 0;
void OnSetChanged(void*, uint32_t, uintptr_t, uintptr_t) {
    ++s_setBroadcasts;
}

std::u16string Str(const char16_t* text) {
    return text ? std::u16string(text) : u"<null>";
}

class ChatEditTest : public ChatTestScript {
protected:
    void SetUp() override {
        ChatTestScript::SetUp();
        Run([] {
            ChatEditReset();
            ChatEditClearFragments();
        });
        FrameRegisterMessage(UI_MSG_CHAT_EDIT_CHANGED, OnSetChanged, nullptr);
        s_setBroadcasts = 0;
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CHAT_EDIT_CHANGED, OnSetChanged, nullptr);
        Run([] {
            ChatEditDeactivate();
            ChatEditReset();
            FriendTableClear();
        });
        ChatTestScript::TearDown();
    }
};

TEST_F(ChatEditTest, TheHistoryCursorIsAPlaceBetweenLines) {
    // Each step: 'o' older, 'n' newer, 'r' cursor out, or a line to add; what the step returns.
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        std::vector<std::pair<char, std::u16string>> steps;
    } cases[] = {
        {"older, older, newer", {u"L1", u"L2", u"L3"},
         {{'o', u"L3"}, {'o', u"L2"}, {'n', u"L3"}, {'n', u"<null>"}, {'o', u"L2"}}},
        {"newer from outside", {u"L1", u"L2", u"L3"}, {{'n', u"<null>"}, {'o', u"L2"}}},
        {"the oldest again", {u"L1", u"L2"}, {{'o', u"L2"}, {'o', u"L1"}, {'o', u"L1"}, {'o', u"L1"}}},
        {"empty", {}, {{'o', u"<null>"}, {'n', u"<null>"}, {'o', u"<null>"}}},
        {"after a reset", {u"L1", u"L2"}, {{'o', u"L2"}, {'o', u"L1"}, {'r', u""}, {'o', u"L2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run([&] {
            ChatEditReset();
            for (const std::u16string& line : c.lines)
                ChatEditHistoryAdd(line.c_str());
            for (const auto& step : c.steps) {
                if (step.first == 'r') {
                    ChatEditHistoryResetCursor();
                    continue;
                }
                const char16_t* got = step.first == 'o' ? ChatEditHistoryOlder() : ChatEditHistoryNewer();
                EXPECT_EQ(Str(got), step.second);
            }
        });
    }
}

TEST_F(ChatEditTest, ARecalledLineSentUnchangedIsNotStoredTwice) {
    Run([] {
        ChatEditHistoryAdd(u"same");
        ChatEditHistoryAdd(u"same");
        EXPECT_EQ(ChatEditHistoryCount(), 2u) << "typed twice, stored twice";
        ChatEditHistoryAdd(u"other");
        EXPECT_EQ(Str(ChatEditHistoryOlder()), u"other");
        ChatEditHistoryAdd(u"other");
        EXPECT_EQ(ChatEditHistoryCount(), 3u);
        // Fifty at most; the cursor keeps its place while the oldest go.
        for (unsigned i = 0; i < 60; ++i)
            ChatEditHistoryAdd((u"n" + std::u16string(1, (char16_t)(0x100 + i))).c_str());
        EXPECT_EQ(ChatEditHistoryCount(), CHAT_EDIT_HISTORY_MAX);
        ChatEditHistoryResetCursor();
        EXPECT_EQ(Str(ChatEditHistoryOlder()), u"n" + std::u16string(1, (char16_t)(0x100 + 59)));
    });
}

TEST_F(ChatEditTest, ReplyNamesKeepTheEightMostRecent) {
    Run([] {
        ChatEditAddReplyName(u"Inactive");
        EXPECT_EQ(ChatEditGetReplyName(), nullptr) << "inactive: not recorded";
        ChatEditActivate();
        for (unsigned i = 1; i <= 8; ++i)
            ChatEditAddReplyName((u"P" + std::u16string(1, (char16_t)(u'0' + i))).c_str());
        ChatEditAddReplyName(u"P1");  // known: moved to the front
        EXPECT_EQ(Str(ChatEditGetReplyNameAt(0)), u"P1");
        EXPECT_EQ(Str(ChatEditGetReplyNameAt(7)), u"P2");
        ChatEditAddReplyName(u"Ninth");
        EXPECT_EQ(Str(ChatEditGetReplyName()), u"Ninth");
        EXPECT_EQ(Str(ChatEditGetReplyNameAt(7)), u"P3") << "the least recent, P2, gave way";
        EXPECT_EQ(ChatEditGetReplyNameAt(8), nullptr);
    });
}

TEST_F(ChatEditTest, TheNameSetIsBroadcastOnlyWhenItChanges) {
    Run([] {
        ChatEditActivate();
        ChatEditAddReplyName(u"Whisperer");
        const FriendRec* pal = FriendAdd(u"Pal Hero", u"Pal", FRIEND_CATEGORY_LOCAL);  // status 1: online
        ASSERT_TRUE(pal);
        FriendAdd(u"Away Hero", u"Away", FRIEND_CATEGORY_LOCAL_ALT);
        FriendGet(FriendFindByName(u"Away")->friendId)->status = 0;
    });
    unsigned before = s_setBroadcasts;
    Run([] { ChatEditRefresh(); });
    EXPECT_EQ(s_setBroadcasts, before + 1) << "the online friend joined";
    Run([] {
        TArray<char16_t> set;
        ChatEditGetNameSet(&set);
        std::u16string packed(set.Ptr(), set.Count());
        EXPECT_NE(packed.find(u"Whisperer"), std::u16string::npos);
        EXPECT_NE(packed.find(u"Pal Hero"), std::u16string::npos);
        EXPECT_EQ(packed.find(u"Away Hero"), std::u16string::npos);
        unsigned entries = 0;
        for (char16_t c : packed)
            entries += c == 0;
        EXPECT_EQ(entries, 2u);
        ChatEditRefresh();
    });
    EXPECT_EQ(s_setBroadcasts, before + 1) << "an unchanged rebuild is silent";
}

TEST_F(ChatEditTest, FragmentsAreCopiedWithTheirFocus) {
    Run([] {
        TArray<char16_t> text;
        bool focus = true;
        EXPECT_FALSE(ChatEditGetMessageFragment(&text, &focus));
        EXPECT_EQ(text.Count(), 1u) << "the start leaves an empty string";
        ChatEditSetWhisperFragment(u"Pal", true);
        EXPECT_TRUE(ChatEditGetWhisperFragment(&text, &focus));
        EXPECT_TRUE(focus);
        EXPECT_EQ(std::u16string(text.Ptr()), u"Pal");
        // A reset leaves nothing to read until the chat's start puts the empty strings back.
        EXPECT_TRUE(ChatEditHasFragments());
        ChatEditReset();
        EXPECT_FALSE(ChatEditHasFragments());
        ChatEditClearFragments();
        EXPECT_TRUE(ChatEditHasFragments());
    });
}

TEST(ChatCopyNameTest, SuffixesAndBrackets) {
    struct Case {
        const char16_t* source;
        unsigned room;
        const char16_t* copied;
    } cases[] = {
        {u"Hero Name (GLD)", 20, u"Hero Name"},
        {u"Two Words [TAG]", 20, u"Two Words"},
        {u"Odd(name) Here", 20, u"Odd(name) Here"},
        {u"Tab\tName\t[x]", 20, u"Tab\tName"},
        {u"(Only)", 20, u""},
        {u"Trailing  ", 20, u"Trailing"},
        {u"Longer Than Room", 8, u"Longer "},
        {u"Abc", 1, u""},
    };
    for (const Case& c : cases) {
        char16_t out[32];
        ChatCopyName(out, c.source, c.room);
        EXPECT_EQ(std::u16string(out), c.copied);
    }
}

}  // namespace
