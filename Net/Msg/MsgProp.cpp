#include "Net/Msg/MsgProp.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Prop.h"

constexpr unsigned MSG_CONNS_GROWTH_STEP = 64;

struct MsgPropTable {
    TArray<MsgConn*> msgConns{MSG_CONNS_GROWTH_STEP};
};

static void* MsgPropCreate() {
    return new MsgPropTable;
}

static void MsgPropDestroy(void* value) {
    delete (MsgPropTable*)value;
}

static const unsigned s_slot =
    (PropRegisterSlotCreate(PROP_SLOT_MSG, MsgPropCreate), PropRegisterSlotDestroy(PROP_SLOT_MSG, MsgPropDestroy));

static MsgPropTable* GetTable() {
    return (MsgPropTable*)PropGetSlot(s_slot);
}

MsgConn* MsgPropGetConn(unsigned playerSlot) {
    MsgPropTable* table = GetTable();
    if (!table || playerSlot >= table->msgConns.Count())
        return nullptr;
    return table->msgConns[playerSlot];
}

void MsgPropSetConn(unsigned playerSlot, MsgConn* conn) {
    MsgPropTable* table = GetTable();
    // The default context is never constructed: its table comes with the first use.
    if (!table) {
        table = (MsgPropTable*)MsgPropCreate();
        PropSetSlot(s_slot, table);
    }
    if (playerSlot >= table->msgConns.Count())
        table->msgConns.SetCountZero(playerSlot + 1);
    table->msgConns[playerSlot] = conn;
}

void MsgPropClearConn(unsigned playerSlot) {
    MsgPropTable* table = GetTable();
    if (table && playerSlot < table->msgConns.Count())
        table->msgConns[playerSlot] = nullptr;
}
