#pragma once
// A client linked to the game and authentication stand-ins, on whose context the chat modules
// run (their event handlers are the context's), with the chat lines it shows collected.

#include "Client/Char/CharTestModule.h"
#include "Client/Chat/ChatTestHome.h"
#include "Client/Comm/CommCli.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Net/Cli/GcAgent.h"
#include "Tests/Support/GameMsgScript.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct ChatTestLine {
    uint32_t channel;
    std::u16string coded;
    // Whether the literal text stands in the coded line.
    bool Holds(const std::u16string& literal) const { return coded.find(literal) != std::u16string::npos; }
};

inline std::vector<ChatTestLine> s_chatTestLines;

inline void ChatTestOnLine(void*, uint32_t, uintptr_t param, uintptr_t) {
    const CommCliUiChat* chat = (const CommCliUiChat*)param;
    s_chatTestLines.push_back({chat->channel, chat->text});
}

class ChatTestScript : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool s_registered = (CommCliRegisterMessages(), CharTestRegisterModule(), GcAgentRegister(), true);
        (void)s_registered;
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CommCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = CommCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        FrameRegisterMessage(UI_MSG_CHAT_MESSAGE, ChatTestOnLine, nullptr);
        s_chatTestLines.clear();
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_CHAT_MESSAGE, ChatTestOnLine, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    std::vector<ChatTestLine> LinesOn(uint32_t channel) const {
        std::vector<ChatTestLine> lines;
        for (const ChatTestLine& line : s_chatTestLines)
            if (line.channel == channel)
                lines.push_back(line);
        return lines;
    }

    ChatTestHome m_home;
    std::unique_ptr<GameMsgScript> m_script;
};
