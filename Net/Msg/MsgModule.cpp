#include "Net/Msg/MsgModule.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Net/Msg/MsgConn.h"

static MsgConn* s_conn;
// Slots handed out to modules, one bit each.
static uint32_t s_slots;

void MsgModuleRegister(const MsgSendDef* send, unsigned sendCount, const MsgRecvDef* recv, unsigned recvCount) {
    MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, send, sendCount, recv, recvCount);
}

void MsgModuleRegisterSlot(unsigned slot, PropSlotCreateProc create, PropSlotDestroyProc destroy) {
    ASSERT(slot < PROP_NUM_SLOTS);
    ASSERT(create && destroy);
    ASSERT(!(s_slots & (1u << slot)));
    s_slots |= 1u << slot;
    PropRegisterSlotCreate(slot, create);
    PropRegisterSlotDestroy(slot, destroy);
}

void* MsgModuleGetState(unsigned slot) {
    void* state = PropGetSlot(slot);
    ASSERT(state);
    return state;
}

void MsgModuleSetConnection(MsgConn* conn) {
    s_conn = conn;
}

MsgConn* MsgModuleGetConnection() {
    return s_conn;
}

bool MsgModuleSend(unsigned bytes, const void* record) {
    if (!s_conn)
        return false;
    return MsgConnSend(s_conn, bytes, record);
}

int MsgModuleDrop(const char* operation, unsigned msgId, const char* field, uint32_t value) {
    LogWrite(LOG_TYPE_ERROR, "%s: message %u, %s = %u: dropped", operation, msgId, field, value);
    return 1;
}
