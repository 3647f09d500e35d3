#include "Engine/Agent/AgApi.h"

#include "Base/Rtl/Prop.h"

// Until the agent module has a state slot of its own, the connection lives beside the
// context it was set in, so that another context never sees it.
struct AgConnEntry {
    PropContext* context;
    MsgConn* conn;
};
static AgConnEntry s_entry;

void AgApiSetConnection(MsgConn* conn) {
    s_entry = {PropContextGet(), conn};
}

MsgConn* AgApiGetConnection() {
    return s_entry.context == PropContextGet() ? s_entry.conn : nullptr;
}

bool AgApiSendCharPrefs(unsigned, const void*) {
    return false;
}
