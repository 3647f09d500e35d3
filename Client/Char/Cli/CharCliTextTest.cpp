// The server-text bodies on a property context with the character and mission clients: the
// fragments joined, checked and bounded, ignored players, the appended sex string, player
// ids the server got wrong, and the hint's display time.

#include "Client/Char/Cli/CharCliText.h"

#include "Base/Rtl/Prop.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Comm/CommCli.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Friend/FriendTable.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestLogLines.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule();

struct Shown {
    uint32_t msgId;
    uint32_t channel;
    std::u16string text;  // "<null>" for none
    uint32_t extra;       // the player id, or the hint's milliseconds
};
std::vector<Shown> s_shown;

std::u16string Copy(const char16_t* text) {
    return text ? std::u16string(text) : u"<null>";
}

void OnShown(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    switch (msgId) {
        case UI_MSG_CHAT_MESSAGE: {
            const CommCliUiChat* chat = (const CommCliUiChat*)param;
            s_shown.push_back({msgId, chat->channel, Copy(chat->text), 0});
            break;
        }
        case UI_MSG_CHAT_PLAYER_MESSAGE: {
            const CharUiPlayerMessage* m = (const CharUiPlayerMessage*)param;
            s_shown.push_back({msgId, m->channel, Copy(m->text), m->playerId});
            break;
        }
        case UI_MSG_CHAT_SERVER_MESSAGE: {
            const CharUiServerMessage* m = (const CharUiServerMessage*)param;
            s_shown.push_back({msgId, m->channel, Copy(m->text), 0});
            break;
        }
        case UI_MSG_HINT: {
            const UiMsgHint* hint = (const UiMsgHint*)param;
            s_shown.push_back({msgId, hint->hintId, Copy(hint->text1), hint->milliseconds});
            break;
        }
        case UI_MSG_NPC_INTERACT_END: {
            s_shown.push_back({msgId, 0, Copy(((const GadgetUiDialog*)param)->text), 0});
            break;
        }
    }
}

const uint32_t s_ids[] = {UI_MSG_CHAT_MESSAGE, UI_MSG_CHAT_PLAYER_MESSAGE, UI_MSG_CHAT_SERVER_MESSAGE, UI_MSG_HINT,
                          UI_MSG_NPC_INTERACT_END};

class CharCliTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        for (uint32_t id : s_ids)
            FrameRegisterMessage(id, OnShown, nullptr);
        s_shown.clear();
        // Players 1 (ignored), 2 and 3 (the sex field set) in a table of four.
        CharCliContext* context = ICharCliGetContext();
        context->playerTable.resize(4);
        context->playerTable[1].name = u"Foe";
        context->playerTable[1].display.words[3] = 0xffffffff;
        context->playerTable[2].name = u"Pal";
        context->playerTable[3].name = u"Other";
        context->playerTable[3].display.words[3] = 0xffffffff;
        static const uint8_t guid[16] = {};
        FriendTableAdd(FRIEND_CATEGORY_IGNORE, 0, guid, u"FoeAccount", u"Foe");
        m_coded = TextBuildCodedArgs(1000, {{TEXT_PARAM_STR1, u"a literal line"}});
    }
    void TearDown() override {
        FriendTableClear();
        for (uint32_t id : s_ids)
            FrameUnregisterMessage(id, OnShown, nullptr);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // The coded text in three fragments.
    void SendFragments() {
        size_t third = m_coded.size() / 3;
        for (size_t at : {size_t(0), third, 2 * third}) {
            size_t end = at == 2 * third ? m_coded.size() : at + third;
            std::u16string piece = m_coded.substr(at, end - at);
            CharCliOnTextFragment(piece.c_str());
        }
    }

    PropContext* m_context = nullptr;
    std::u16string m_coded;
};

TEST_F(CharCliTextTest, FragmentsJoinIntoOneTextAndTheNextMessageHasNone) {
    ASSERT_GE(m_coded.size(), 3u);
    SendFragments();
    CharCliOnPlayerMessage(2, 4);
    CharCliOnPlayerMessage(2, 4);
    ASSERT_EQ(s_shown.size(), 2u);
    EXPECT_EQ(s_shown[0].text, m_coded);
    EXPECT_EQ(s_shown[0].extra, 2u);
    EXPECT_EQ(s_shown[1].text, u"<null>");
}

TEST_F(CharCliTextTest, IgnoredAndUnknownPlayers) {
    struct Case {
        const char* name;
        uint32_t msgId;
        uint32_t playerId;
        bool shown;
        uint32_t appended;  // the string the chat line ends with, 0 none
    } cases[] = {
        {"97 from an ignored player", UI_MSG_CHAT_PLAYER_MESSAGE, 1, false, 0},
        {"94 from an ignored player", UI_MSG_CHAT_MESSAGE, 1, false, 0},
        {"97 from a player", UI_MSG_CHAT_PLAYER_MESSAGE, 2, true, 0},
        {"94 beyond the table", UI_MSG_CHAT_MESSAGE, 40, true, 0},
        {"94 from a player", UI_MSG_CHAT_MESSAGE, 2, true, CHAR_TEXT_STRING_SEX_CLEAR},
        {"94 from a player with the field set", UI_MSG_CHAT_MESSAGE, 3, true, CHAR_TEXT_STRING_SEX_SET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_shown.clear();
        CharCliOnTextFragment(m_coded.c_str());
        if (c.msgId == UI_MSG_CHAT_MESSAGE)
            CharCliOnChatMessage(c.playerId, 0);
        else
            CharCliOnPlayerMessage(c.playerId, 0);
        EXPECT_TRUE(ICharCliGetContext()->messageText.empty()) << "the buffer is free for the next text";
        ASSERT_EQ(s_shown.size(), c.shown ? 1u : 0u);
        if (!c.shown)
            continue;
        if (c.appended) {
            EXPECT_EQ(s_shown[0].text, std::u16string(TextAppendCoded(m_coded.c_str(), c.appended)));
        } else {
            EXPECT_EQ(s_shown[0].text, m_coded) << "nothing appended beyond the table or to message 97";
        }
    }
    // The ignored player's sender message is dropped too.
    s_shown.clear();
    CharCliOnTextFragment(m_coded.c_str());
    CharCliOnSenderMessage(0, u"Foe", u"");
    EXPECT_TRUE(s_shown.empty());
}

TEST_F(CharCliTextTest, ServerMistakesAreLoggedAndDropped) {
    TestLogLines log;
    struct Case {
        const char* name;
        std::function<void()> send;
    } cases[] = {
        {"invalid coded text", [] {
             CharCliOnTextFragment(u"\x0001plain");
             CharCliOnChatMessage(2, 0);
         }},
        {"96 without a text", [] { CharCliOnSenderMessage(0, u"Pal", u""); }},
        {"94 with class bits", [&] {
             CharCliOnTextFragment(m_coded.c_str());
             CharCliOnChatMessage(0x30000002, 0);
         }},
        {"97 with class bits", [&] {
             CharCliOnTextFragment(m_coded.c_str());
             CharCliOnPlayerMessage(0x20000002, 0);
         }},
        {"a hint with the client's bit", [] {
             CharCliOnHint(UiMsgHint::HINT_ID_BIT_CLIENT | 5, u"", u"", u"", 3, 0, 0, 0, 0);
         }},
        {"an over-long text", [&] {
             std::u16string piece(120, u'a');
             for (unsigned i = 0; i < CHAR_TEXT_BUFFER_MAX / 120 + 1; ++i)
                 CharCliOnTextFragment(piece.c_str());
             CharCliOnPlayerMessage(2, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_shown.clear();
        c.send();
        EXPECT_TRUE(s_shown.empty() || s_shown[0].text == u"<null>");
        EXPECT_EQ(log.ReadErrors().size(), 1u);
        EXPECT_TRUE(ICharCliGetContext()->messageText.empty());
    }
    // After each, the next text stands alone.
    s_shown.clear();
    CharCliOnTextFragment(m_coded.c_str());
    CharCliOnPlayerMessage(2, 0);
    ASSERT_EQ(s_shown.size(), 1u);
    EXPECT_EQ(s_shown[0].text, m_coded);
}

TEST_F(CharCliTextTest, AHintOfThreeSecondsShowsForThreeAndAHalf) {
    CharCliOnHint(7, u"hint", u"", u"", 3, 0, 0, 0, 0);
    ASSERT_EQ(s_shown.size(), 1u);
    EXPECT_EQ(s_shown[0].extra, 3500u);
}

TEST_F(CharCliTextTest, TheDialogTextGoesWithTheInteractionsEnd) {
    CharCliOnDialogTextFragment(u"Hello ");
    CharCliOnDialogTextFragment(u"there");
    CharCliOnNpcInteract(9);
    CharCliOnNpcInteract(9);
    ASSERT_EQ(s_shown.size(), 2u);
    EXPECT_EQ(s_shown[0].text, u"Hello there");
    EXPECT_EQ(s_shown[1].text, u"<null>");
}

}  // namespace
