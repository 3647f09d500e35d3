// The game view's chat window on a whole screen (TestScreen, llvmpipe), each case in a process
// of its own: lines from the four chat messages drawn newest at the bottom (against a
// committed picture; MG_UPDATE_PICTURES=1 writes it), the lines that do not fit left out
// oldest first, what goes into the chat log and what is refused, a new window rebuilt from
// the log, and the edit line typed into and sent.

#include "Client/Ui/Game/Social/GmChat.h"

#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Comm/CommCli.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 1024;
constexpr uint32_t HEIGHT = 768;
constexpr uint32_t CHAT_CODE = 13;
// The window's place: a strip of the screen's lower half.
const Vec2 CHAT_AT = {20, 20};
const Vec2 CHAT_SIZE = {440, 120};

// The strings the lines are made of; 8 reads its literal argument, as the game's own.
const std::vector<std::u16string> STRINGS = {
    u"", u"The first line.", u"A line of the party.", u"Someone waves.", u"A notice.", u"", u"", u"", u"%str1%",
};

// One screen with the fixture font, the strings, the preferences and the chat log; a host
// frame in the game view's place.
class ChatScreen {
public:
    ChatScreen() : m_screen(Params()) {
        if (!m_screen.IsOpen())
            return;
        PrefInit();
        for (const std::u16string& s : STRINGS)
            m_texts.push_back(s.c_str());
        // The text module keeps the path: it lives as long as the screen.
        CtlTestLoadStrings(&m_loader, m_path, m_texts.data(), (uint32_t)m_texts.size(), 2048);
        // The first decode of a process with these test strings is never answered (the other
        // screen tests step round it too); one thrown away here, every line decodes in a tick
        // or two.
        TextDecodeAsync(TextBuildCoded(1), [](uintptr_t, const char16_t*) {}, 0);
        m_screen.Tick(3);
        ChatLogCreate();
        m_host = FrameCreate(0, FRAME_STYLE_FILL, 1, nullptr, 0, nullptr);
    }
    ~ChatScreen() {
        if (!m_screen.IsOpen())
            return;
        FrameDestroy(m_host);
        ChatLogDestroy();
        PrefShutdown();
        m_screen.Quit();
    }
    bool IsOpen() const { return m_screen.IsOpen(); }
    TestScreen& Screen() { return m_screen; }

    uint32_t MakeChat(Vec2 size = CHAT_SIZE) {
        uint32_t chat = FrameCreate(m_host, 0, CHAT_CODE, GmChatProc, 0, nullptr);
        FrameSetRect(chat, CHAT_AT, size);
        return chat;
    }
    // A few ticks decode and draw every line.
    std::u16string Shown(uint32_t chat) {
        m_screen.Tick(4);
        TArray<char16_t> text;
        GmChatGetShownText(chat, &text);
        return text.Ptr();
    }

private:
    static TestScreenParams Params() {
        FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
        FrameTestRegisterTextStyle();
        TestScreenParams params;
        params.width = WIDTH;
        params.height = HEIGHT;
        return params;
    }

    TestScreen m_screen;
    CTestTextFileLoader m_loader;
    const std::u16string m_path = TestArchivePath(1000);
    std::vector<const char16_t*> m_texts;
    uint32_t m_host = 0;
};

void SayLine(uint32_t channel, uint32_t stringId) {
    std::u16string text = TextBuildCoded(stringId);
    CommCliUiChat line = {channel, text.c_str()};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&line, 0);
}

// The lines the log holds, oldest first, with their channels.
std::vector<std::pair<uint32_t, std::u16string>> Logged() {
    std::vector<std::pair<uint32_t, std::u16string>> lines;
    unsigned cursor = 0;
    uint32_t channel;
    while (const char16_t* text = ChatLogEnum(&cursor, &channel, nullptr))
        lines.emplace_back(channel, text);
    return lines;
}

TEST_SCREEN(GmChatScreenTest, EveryKindOfLineIsDrawnNewestAtTheBottom) {
    ChatScreen s;
    ASSERT_TRUE(s.IsOpen());
    uint32_t chat = s.MakeChat();
    EXPECT_EQ(s.Shown(chat), u"");
    SayLine(0, 1);
    std::u16string party = TextBuildCoded(2);
    CharUiChannelMessage channel = {11, party.c_str(), u"Tavern Keeper", 0, 0};
    FrameBroadcastMessage(UI_MSG_CHAT_CHANNEL_MESSAGE, (uintptr_t)&channel, 0);
    std::u16string waves = TextBuildCoded(3);
    // A player the character client does not know has no name to show.
    CharUiPlayerMessage player = {3, waves.c_str(), 0};
    FrameBroadcastMessage(UI_MSG_CHAT_PLAYER_MESSAGE, (uintptr_t)&player, 0);
    std::u16string notice = TextBuildCoded(4);
    CharUiServerMessage server = {0, notice.c_str(), u"Mira Tarn", u""};
    FrameBroadcastMessage(UI_MSG_CHAT_SERVER_MESSAGE, (uintptr_t)&server, 0);
    EXPECT_EQ(s.Shown(chat), u"The first line.\nTavern Keeper: A line of the party.\nSomeone waves.\n"
                             u"Mira Tarn: A notice.");
    s.Screen().ExpectPicture(std::string(MG_UI_GAME_TEST_DATA) + "/chat-window.png", 3, 64);
}

TEST_SCREEN(GmChatScreenTest, TheOldestLinesGiveWayWhenTheWindowIsFull) {
    ChatScreen s;
    ASSERT_TRUE(s.IsOpen());
    // Room for three lines of the 14-unit font, not four.
    uint32_t chat = s.MakeChat({440, 50});
    for (uint32_t id : {1, 2, 3, 4, 1})
        SayLine(0, id);
    EXPECT_EQ(s.Shown(chat), u"Someone waves.\nA notice.\nThe first line.");
    // The log keeps all five.
    EXPECT_EQ(Logged().size(), 5u);
    // A wider window shows more of what it keeps.
    FrameSetRect(chat, CHAT_AT, {440, 100});
    EXPECT_EQ(s.Shown(chat), u"The first line.\nA line of the party.\nSomeone waves.\nA notice.\nThe first line.");
}

TEST_SCREEN(GmChatScreenTest, LinesGoIntoTheLogAndANewWindowShowsThem) {
    ChatScreen s;
    ASSERT_TRUE(s.IsOpen());
    uint32_t chat = s.MakeChat();
    SayLine(0, 1);
    std::u16string notice = TextBuildCoded(4);
    CharUiServerMessage server = {0, notice.c_str(), u"Mira Tarn", u""};
    FrameBroadcastMessage(UI_MSG_CHAT_SERVER_MESSAGE, (uintptr_t)&server, 0);
    auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], std::make_pair(0u, std::u16string(TextBuildCoded(1))));
    // The speaker stands in the logged line, so a dump or a rebuild has it too.
    EXPECT_NE(logged[1].second.find(u"Mira Tarn: "), std::u16string::npos);
    EXPECT_EQ(s.Shown(chat), u"The first line.\nMira Tarn: A notice.");
    // The game view goes between maps: the next one's window shows what was said.
    FrameDestroy(chat);
    chat = s.MakeChat();
    EXPECT_EQ(s.Shown(chat), u"The first line.\nMira Tarn: A notice.");
    // The line a module posts straight to the log (a whisper, say) comes with the next window.
    EXPECT_TRUE(ChatLogAdd(TextBuildCoded(3), 14));
    FrameDestroy(chat);
    chat = s.MakeChat();
    EXPECT_EQ(s.Shown(chat), u"The first line.\nMira Tarn: A notice.\nSomeone waves.");
}

TEST_SCREEN(GmChatScreenTest, WhatTheChatCannotShowIsLeftOut) {
    ChatScreen s;
    ASSERT_TRUE(s.IsOpen());
    uint32_t chat = s.MakeChat();
    TestLogLines log;
    // The error line's channel is the game view's own: neither logged nor shown here.
    SayLine(CHAT_CHANNEL_UNLOGGED, 1);
    // A channel past the chat's, text that is not coded, an empty text and none at all.
    SayLine(COMM_TYPES, 2);
    CommCliUiChat plain = {0, u"not coded"};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&plain, 0);
    CommCliUiChat empty = {0, u""};
    FrameBroadcastMessage(UI_MSG_CHAT_MESSAGE, (uintptr_t)&empty, 0);
    CharUiPlayerMessage none = {3, nullptr, 0};
    FrameBroadcastMessage(UI_MSG_CHAT_PLAYER_MESSAGE, (uintptr_t)&none, 0);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(s.Shown(chat), u"");
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no chat channel"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no valid coded text"), std::string::npos) << errors[1];
    // A channel the user hides (all chat: channel 0's preference) is logged, not shown; the
    // others still are.
    PrefSetFlag(ChatLogChannelPref(0), true);
    SayLine(0, 1);
    SayLine(3, 3);
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_EQ(s.Shown(chat), u"Someone waves.");
}

constexpr unsigned KEY_ENTER = 20, KEY_SPACE = 21, KEY_A = 65;

bool Typing(uint32_t chat) {
    return FrameSendMessage(chat, GM_CHAT_MSG_IS_TYPING, 0, 0) != 0;
}

std::u16string Typed(uint32_t chat) {
    char16_t text[COMM_CLI_TEXT_CHARS];
    CtlEditGetText(FrameGetChild(chat, GM_CHAT_CHILD_EDIT), COMM_CLI_TEXT_CHARS, text);
    return text;
}

// Each character comes while its key is down, as a keyboard gives it (letters and spaces).
void Type(ChatScreen& s, const std::u16string& text) {
    for (char16_t unit : text) {
        const unsigned key = unit == u' ' ? KEY_SPACE : KEY_A + (unsigned)((unit | 0x20) - u'a');
        s.Screen().KeyDown(key);
        s.Screen().Char(unit);
        s.Screen().KeyUp(key);
        s.Screen().Tick();
    }
}

TEST_SCREEN(GmChatScreenTest, TheEditLineSendsWhatIsTypedAndEndsTyping) {
    ChatScreen s;
    ASSERT_TRUE(s.IsOpen());
    uint32_t chat = s.MakeChat();
    SayLine(0, 1);
    uint32_t edit = FrameGetChild(chat, GM_CHAT_CHILD_EDIT);
    ASSERT_NE(edit, 0u);
    EXPECT_FALSE(Typing(chat));
    EXPECT_FALSE(FrameIsShown(edit));
    // Starting to type shows the edit line under the lines and gives it the keys.
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    EXPECT_TRUE(Typing(chat));
    EXPECT_TRUE(FrameIsShown(edit));
    EXPECT_EQ(s.Shown(chat), u"The first line.");
    EXPECT_EQ(FrameGetFocus(), edit);
    Type(s, u"Hello there");
    EXPECT_EQ(Typed(chat), u"Hello there");
    // The caret blinks: the picture is taken on a tick that hides it.
    bool caret = true;
    for (unsigned i = 0; i < 100 && caret; ++i) {
        s.Screen().Tick();
        IFrameContentGetCaret(&caret);
    }
    ASSERT_FALSE(caret);
    s.Screen().ExpectPicture(std::string(MG_UI_GAME_TEST_DATA) + "/chat-window-typing.png", 3, 64);
    // Ending keeps the text for the next start; closing drops it.
    FrameSendMessage(chat, GM_CHAT_MSG_END_TYPING, 0, 0);
    EXPECT_FALSE(Typing(chat));
    EXPECT_FALSE(FrameIsShown(edit));
    EXPECT_NE(FrameGetFocus(), edit);
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    EXPECT_EQ(Typed(chat), u"Hello there");
    // Enter sends the line as it stands, keeps it in the history and ends typing.
    s.Screen().KeyDown(KEY_ENTER);
    s.Screen().KeyUp(KEY_ENTER);
    s.Screen().Tick();
    EXPECT_FALSE(Typing(chat));
    EXPECT_EQ(Typed(chat), u"");
    ASSERT_TRUE(CommCliGetCommand(0));
    EXPECT_EQ(std::u16string(CommCliGetCommand(0)), u"Hello there");
    // Up and Down browse what was sent; past the newest the line is empty again.
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    Type(s, u"Second");
    s.Screen().KeyDown(KEY_ENTER);
    s.Screen().KeyUp(KEY_ENTER);
    s.Screen().Tick();
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    const struct {
        unsigned key;
        const char16_t* line;
    } browse[] = {{GM_CHAT_KEY_UP, u"Second"}, {GM_CHAT_KEY_UP, u"Hello there"}, {GM_CHAT_KEY_UP, u"Hello there"},
                  {GM_CHAT_KEY_DOWN, u"Second"}, {GM_CHAT_KEY_DOWN, u""}};
    for (const auto& step : browse) {
        s.Screen().KeyDown(step.key);
        s.Screen().KeyUp(step.key);
        s.Screen().Tick();
        EXPECT_EQ(Typed(chat), step.line) << step.key;
    }
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE_EDIT, 0, 0);
    // An empty line sends nothing.
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    s.Screen().KeyDown(KEY_ENTER);
    s.Screen().KeyUp(KEY_ENTER);
    s.Screen().Tick();
    EXPECT_FALSE(Typing(chat));
    EXPECT_FALSE(CommCliGetCommand(2));
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    Type(s, u"never mind");
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE_EDIT, 0, 0);
    EXPECT_FALSE(Typing(chat));
    EXPECT_EQ(Typed(chat), u"");
    // A half-typed line outlives the window, and so does typing it.
    ChatEditClearFragments();
    FrameSendMessage(chat, GM_CHAT_MSG_START_TYPING, 0, 0);
    Type(s, u"half");
    FrameDestroy(chat);
    chat = s.MakeChat();
    s.Screen().Tick();
    EXPECT_TRUE(Typing(chat));
    EXPECT_EQ(Typed(chat), u"half");
    FrameSendMessage(chat, GM_CHAT_MSG_END_TYPING, 0, 0);
    FrameDestroy(chat);
    chat = s.MakeChat();
    EXPECT_FALSE(Typing(chat));
    EXPECT_EQ(Typed(chat), u"half");
    FrameSendMessage(chat, GM_CHAT_MSG_CLOSE_EDIT, 0, 0);
    // The whisper is not built: it starts nothing.
    EXPECT_EQ(FrameSendMessage(chat, GM_CHAT_MSG_WHISPER, (uintptr_t)u"Mira Tarn", 0), 0u);
    EXPECT_FALSE(Typing(chat));
    EXPECT_EQ(s.Shown(chat), u"The first line.");
}

}  // namespace
