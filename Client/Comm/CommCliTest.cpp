// Server communications against the game and authentication stand-ins: commands go out as
// message 100, and a command the game server hands back reaches the authentication server.

#include "Client/Comm/CommCli.h"

#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The modules this binary's client speaks, registered once.
void CommTestRegister() {
    static const bool s_registered = (CommCliRegisterMessages(), CharTestRegisterModule(), GcAgentRegister(), true);
    (void)s_registered;
}

namespace {

struct Chat {
    uint32_t channel;
    std::u16string text;
};
std::vector<Chat> s_chats;

void OnChat(void*, uint32_t, uintptr_t param, uintptr_t) {
    const CommCliUiChat* chat = (const CommCliUiChat*)param;
    s_chats.push_back({chat->channel, chat->text});
}

std::u16string Repeat(char16_t c, unsigned count) {
    return std::u16string(count, c);
}

class CommCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommTestRegister();
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CommCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = CommCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        Run([] { CommCliResetCommands(); });
        FrameRegisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, nullptr);
        s_chats.clear();
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CHAT_MESSAGE, OnChat, nullptr);
        Run([] { CommCliResetCommands(); });
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // The next message 100 as the server read it: {value, text}.
    bool ExpectCommand(uint32_t* value, std::u16string* text) {
        MsgStandInRecord record;
        if (!m_script->Expect(100, &record))
            return false;
        *value = GcTestRecordU32(record, 4);
        *text = GcTestRecordString(record.bytes.data() + 8, COMM_CLI_TEXT_CHARS);
        return true;
    }
    // The next text the authentication server got.
    bool ExpectAuthText(std::u16string* text) {
        MsgStandInRecord record;
        if (!m_script->Auth().Expect(0, GC_AUTH_CS_TEXT, &record))
            return false;
        *text = GcTestRecordString(record.bytes.data() + 4, GC_TEXT_CHARS);
        return true;
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(CommCliTest, ACommandGoesOutCutWhileTheRingKeepsItWhole) {
    std::u16string longText = Repeat(u'a', 200);
    bool sent = false;
    Run([&] { sent = CommCliSendCommand(longText.c_str(), 7); });
    EXPECT_TRUE(sent);
    uint32_t value;
    std::u16string text;
    ASSERT_TRUE(ExpectCommand(&value, &text));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(text, Repeat(u'a', 137));
    Run([&] {
        EXPECT_EQ(std::u16string(CommCliGetCommand(0)), longText);
        EXPECT_EQ(CommCliGetNextSlot(), 1u);
    });
}

TEST_F(CommCliTest, ASlotPastTheRingOrAnEmptyOneForwardsNothing) {
    TestLogLines log;
    Run([] {
        CommCliSendCommand(u"/kept", 0);
        CommCliSendCommand(u"/other", 0);
    });
    m_script->Game().SendFields(0, {262, 16});  // past the ring
    m_script->Game().SendFields(0, {262, 5});   // an empty slot
    m_script->Game().SendFields(0, {262, 1});
    std::u16string text;
    ASSERT_TRUE(ExpectAuthText(&text));
    EXPECT_EQ(text, u"/other") << "the two refused slots sent nothing before it";
    EXPECT_EQ(log.ReadErrors().size(), 2u);
}

TEST_F(CommCliTest, TheSeventeenthCommandTakesTheFirstSlotAndIsWhatTheServerForwards) {
    Run([] {
        for (unsigned i = 1; i <= 17; ++i)
            CommCliSendCommand((u"/t" + std::u16string(1, u'A' + i)).c_str(), 0);
        EXPECT_EQ(CommCliGetNextSlot(), 1u);
    });
    m_script->Game().SendFields(0, {262, 0});
    std::u16string text;
    ASSERT_TRUE(ExpectAuthText(&text));
    EXPECT_EQ(text, u"/t" + std::u16string(1, u'A' + 17));
}

TEST_F(CommCliTest, ResettingEmptiesTheRingAndFreeingKeepsItsIndex) {
    Run([] {
        CommCliSendCommand(u"one", 0);
        CommCliSendCommand(u"two", 0);
        CommCliFreeCommands();
        EXPECT_EQ(CommCliGetCommand(0), nullptr);
        EXPECT_EQ(CommCliGetNextSlot(), 2u);
        CommCliResetCommands();
        EXPECT_EQ(CommCliGetNextSlot(), 0u);
        EXPECT_EQ(CommCliGetCommand(16), nullptr);
    });
}

TEST_F(CommCliTest, ShownTextsBroadcastOneChatLineWithPlayerNames) {
    TestLogLines log;
    Run([] {
        TArray<char16_t> coded;
        TextEncodeString(&coded, 1272);
        CommCliShowText(COMM_CHANNEL_NOTICE, coded.Ptr());
        CommCliShowText(COMM_CHANNEL_NOTICE, u"plain words");  // not coded text
    });
    ASSERT_EQ(s_chats.size(), 1u);
    EXPECT_EQ(s_chats[0].channel, COMM_CHANNEL_NOTICE);
    EXPECT_FALSE(s_chats[0].text.empty());
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(CommCliTest, NoticeTypesNameTheirStrings) {
    const uint32_t table[][2] = {{2, 1646},  {118, 1646}, {21, 501},   {23, 501},  {28, 715},   {31, 1275},
                                 {36, 499},  {37, 500},   {44, 1268},  {52, 1922}, {53, 1920},  {54, 1921},
                                 {55, 1918}, {65, 1924},  {91, 502},   {117, 1919}, {123, 1294}, {231, 83574},
                                 {0, 1272},  {1, 1272},   {999, 1272}};
    for (const auto& row : table)
        EXPECT_EQ(CommCliNoticeStringId(row[0]), row[1]) << row[0];
}

}  // namespace
