#include "Engine/Agent/AgMsg.h"

#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgModule.h"

static const MsgField s_csTimeStalled[] = {GAMECLI_MSG_AGENT_TIME_STALLED};
static const MsgField s_csTimeResumed[] = {GAMECLI_MSG_AGENT_TIME_RESUMED};

static const MsgSendDef s_send[AGENT_MSG_SEND_COUNT] = {
    {s_csTimeStalled, 1},
    {s_csTimeResumed, 1},
};

void AgentMsgRegister() {
    MsgModuleRegister(s_send, AGENT_MSG_SEND_COUNT, nullptr, 0);
}

const MsgSendDef* AgentMsgGetSendTable(unsigned* count) {
    *count = AGENT_MSG_SEND_COUNT;
    return s_send;
}

bool IAgentMsgSend(MsgConn* connection, uint32_t id) {
    uint32_t record[] = {id};
    return MsgConnSend(connection, sizeof(record), record);
}
