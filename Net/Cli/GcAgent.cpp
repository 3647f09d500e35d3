#include "Net/Cli/GcAgent.h"

#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMsg.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgModule.h"

static bool Send(void* connection, unsigned bytes, const void* record) {
    return MsgConnSend((MsgConn*)connection, bytes, record);
}

void GcAgentRegister() {
    unsigned sendCount, recvCount;
    const MsgSendDef* send = AgentMsgGetSendTable(&sendCount);
    const MsgRecvDef* recv = AgentMsgGetRecvTable(&recvCount);
    MsgModuleRegister(send, sendCount, recv, recvCount);
}

void GcAgentSetConnection(MsgConn* connection) {
    AgentSetConnection(connection ? Send : nullptr, connection);
}
