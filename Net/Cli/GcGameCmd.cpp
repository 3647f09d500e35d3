#include "Net/Cli/GcGameCmd.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Gr/GrPerf.h"
#include "Net/Cli/GcAgent.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcSrv.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

static MsgConn* s_conn;
static uint32_t s_connId;
static uint32_t s_transId;
static uint32_t s_reason;
static bool s_linkUp;
static bool s_leaveAllowed;
static bool s_closeTimerArmed;

#define F_INT MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
static const MsgField s_cs8[] = {GC_GAME_CS_LEAVE};
static const MsgField s_cs9[] = {GC_GAME_CS_PERFORMANCE, F_INT, F_INT};
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)
#define F_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, (n))
#define F_STR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, (n))
// The reports of Net/Cli/GcReport.h: 240 and 324 bytes as records.
static const MsgField s_cs10[] = {GC_GAME_CS_HARDWARE_REPORT, F_BYTES(16), F_U32, F_U32, F_U32, F_BYTES(12),
                                  F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_STR(64), F_STR(20)};
static const MsgField s_cs11[] = {GC_GAME_CS_PLATFORM_REPORT, F_BYTES(16), F_U32, F_U32, F_U32, F_U32,
                                  F_STR(16), F_STR(128)};
static const MsgField s_sc10[] = {GC_GAME_SC_LINK_RESULT, F_INT, F_INT};
static const MsgField s_sc11[] = {GC_GAME_SC_DISCONNECT, F_INT};
static const MsgField s_sc12[] = {GC_GAME_SC_PERFORMANCE_ASK};
static const MsgField s_sc13[] = {GC_GAME_SC_PING, F_INT};
static const MsgField s_sc14[] = {GC_GAME_SC_TEXT, F_INT, F_INT, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 256),
                                  MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 256)};

static int RecvLinkResult(const void* record, void*) {
    IGcApiGameLinkUp(MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2));
    return 1;
}

// The server ends the link: its reason wins over the close that follows.
static int RecvDisconnect(const void* record, void*) {
    if (!s_reason)
        s_reason = MsgModuleRecordU32(record, 1);
    return 0;
}

static int RecvPerformanceAsk(const void*, void*) {
    GcGameSendFrameRate();
    return 1;
}

static int RecvPing(const void* record, void*) {
    NetGameClientRecordPing(MsgModuleRecordU32(record, 1));
    return 1;
}

static int RecvText(const void* record, void*) {
    char16_t texts[2][GC_TEXT_CHARS];
    memcpy(texts[0], (const uint8_t*)record + 12, sizeof(texts[0]));
    memcpy(texts[1], (const uint8_t*)record + 12 + sizeof(texts[0]), sizeof(texts[1]));
    IGcApiPostTextMessage(MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2), texts[0], texts[1]);
    return 1;
}

#define DEF(fields) {fields, sizeof(fields) / sizeof(fields[0])}
static const MsgSendDef s_send[] = {DEF(s_cs8), DEF(s_cs9), DEF(s_cs10), DEF(s_cs11)};
static const MsgRecvDef s_recv[] = {
    {s_sc10, 3, RecvLinkResult}, {s_sc11, 2, RecvDisconnect}, {s_sc12, 1, RecvPerformanceAsk},
    {s_sc13, 2, RecvPing},       {s_sc14, 5, RecvText},
};

const MsgSendDef* GcGameGetSendTable(unsigned* count) {
    *count = sizeof(s_send) / sizeof(s_send[0]);
    return s_send;
}

const MsgRecvDef* GcGameGetRecvTable(unsigned* count) {
    *count = sizeof(s_recv) / sizeof(s_recv[0]);
    return s_recv;
}

// The game channel also holds the state modules' tables, registered once at start-up, so it
// stays for the process: a client started again finds its own tables still there.
void GcGameRegisterProtocol() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    MsgModuleRegister(s_send, sizeof(s_send) / sizeof(s_send[0]), s_recv, sizeof(s_recv) / sizeof(s_recv[0]));
}

void GcGameConnect(uint32_t transId, const NetAddr* addr, unsigned bytes, const void* connectData) {
    ASSERT(!s_transId);
    s_transId = transId;
    s_reason = GC_GAME_REASON_NONE;
    GcConnOpen(GC_PROTOCOL_GAME, addr, connectData, bytes);
}

static int GcGameOnLinkUp(void*, unsigned code) {
    return code == 0;
}

static void OnCloseTimer(const EventHeader*, const void*) {
    s_closeTimerArmed = false;
    GcConnClose(GC_PROTOCOL_GAME);
}

bool GcGameOnConnEvent(unsigned code, NtSocket* sock, unsigned bytes, const void* data, uintptr_t*) {
    switch (code) {
        case GC_CONN_CODE_FAILED:
            if (!s_reason)
                s_reason = GC_GAME_REASON_CONNECT_FAILED;
            s_transId = 0;
            return false;
        case GC_CONN_CODE_UP: {
            // A leave asked for while connecting refuses the connection that comes up.
            if (s_reason || s_conn || bytes != sizeof(GcConnUp))
                return false;
            GcConnUp up;
            memcpy(&up, data, sizeof(up));
            s_connId = up.connId;
            s_conn = MsgConnCreate(sock, GC_PROTOCOL_GAME, GcGameOnLinkUp, MSGCONN_KEY_BLOCK_BYTES,
                                   MsgConnGetKeyBlock(), sizeof(up.entropy), up.entropy);
            ASSERT(s_conn);
            MsgModuleSetConnection(s_conn);
            return true;
        }
        case GC_CONN_CODE_CLOSED:
            if (!s_reason)
                s_reason = GC_GAME_REASON_CLOSED;
            if (s_linkUp) {
                uint32_t reason = s_reason;
                IGcApiPost(GC_EVENT_GAME_LINK_LOST, &reason, sizeof(reason));
            }
            return false;
        case GC_CONN_CODE_RELEASED:
            if (s_conn) {
                MsgModuleSetConnection(nullptr);
                MsgConnDestroy(s_conn, false, 0);
                s_conn = nullptr;
            }
            s_connId = 0;
            s_transId = 0;
            s_linkUp = false;
            s_leaveAllowed = false;
            if (s_closeTimerArmed) {
                EventKillTimer(OnCloseTimer, 0);
                s_closeTimerArmed = false;
            }
            GcAgentSetConnection(nullptr);
            return false;
        case GC_CONN_CODE_DATA: {
            if (!s_conn)
                return false;
            MsgWord zeros[2] = {};
            return MsgConnReceive(s_conn, data, bytes, zeros);
        }
        default:
            ASSERT_SWITCH(code);
    }
}

void NetGameClientDisconnect(bool immediate) {
    if (!s_reason)
        s_reason = immediate ? GC_GAME_REASON_CLOSED : GC_GAME_REASON_LEFT;
    if (s_leaveAllowed) {
        s_leaveAllowed = false;
        if (!immediate && s_conn) {
            MsgWord words[] = {GC_GAME_CS_LEAVE};
            MsgConnSendFields(s_conn, words, 1);
            MsgConnFlush(s_conn);
        }
    }
    if (!s_conn || immediate) {
        GcConnClose(GC_PROTOCOL_GAME);
        return;
    }
    // The server is expected to close first.
    if (!s_closeTimerArmed) {
        s_closeTimerArmed = true;
        EventSetTimer(GC_GAME_CLOSE_SECONDS, OnCloseTimer, 0);
    }
}

MsgConn* GcGameGetConnection() {
    return s_conn;
}

bool GcGameIsConnecting() {
    return s_transId != 0;
}

uint32_t GcGameGetDisconnectReason() {
    return s_reason;
}

int GcGameGetErrorState() {
    if (s_reason)
        return (int)s_reason;
    return s_conn ? 0 : -1;
}

void GcGameSetLinkUp() {
    s_linkUp = true;
    s_leaveAllowed = true;
    s_transId = 0;
}

bool GcGameIsLinkUp() {
    return s_linkUp;
}

void GcGameSendFrameRate() {
    if (!s_conn)
        return;
    // The frames counted over the counters' window of the last second are the frame rate.
    unsigned fps = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW);
    MsgWord words[] = {GC_GAME_CS_PERFORMANCE, fps ? fps : GC_GAME_DEFAULT_FPS,
                       FrameIsGamepadMode() ? 1u : 0u};
    MsgConnSendFields(s_conn, words, 3);
}
