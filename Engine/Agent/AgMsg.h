#pragma once
// The agent model's traffic on the game connection. Its two requests tell the server that no
// server time message has come for 1250 ms, and that one has come again; the server messages
// that drive the worlds join these tables with the model's message handlers.

#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

struct MsgConn;

enum : uint32_t {
    GAMECLI_MSG_AGENT_TIME_STALLED = 12,
    GAMECLI_MSG_AGENT_TIME_RESUMED = 13,
    AGENT_MSG_SEND_COUNT = 2,
};

// At start-up, before the first game connection.
void AgentMsgRegister();
const MsgSendDef* AgentMsgGetSendTable(unsigned* count);
// One field-less request on the connection: false when it did not go out.
bool IAgentMsgSend(MsgConn* connection, uint32_t id);
