#include "Net/Cli/GcSrv.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/Log.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"

#include <string.h>
#include <vector>

struct GcSrvRec {
    uint32_t connId;
    NtSocket* sock;
    GcConnRec* rec;
    uintptr_t linkSlot;
    GcProtocolHandler handler;
};

static std::vector<GcSrvRec*> s_recs;

// The protocol is read from the message, which may come from a recording: null, logged,
// for one that is not ours.
static GcProtocolHandler HandlerOf(unsigned protocol) {
    switch (protocol) {
        case GC_PROTOCOL_GAME:
            return GcGameOnConnEvent;
        case GC_PROTOCOL_AUTH:
            return GcAuthOnConnEvent;
        default:
            LogWrite(LOG_TYPE_ERROR, "Connection event for unknown protocol %u", protocol);
            return nullptr;
    }
}

static GcSrvRec* Find(uintptr_t connId) {
    for (GcSrvRec* rec : s_recs)
        if (rec->connId == connId)
            return rec;
    return nullptr;
}

static void Free(GcSrvRec* rec) {
    rec->handler(GC_CONN_CODE_RELEASED, rec->sock, 0, nullptr, &rec->linkSlot);
    if (rec->rec)
        GcConnRelease(rec->rec);
    std::erase(s_recs, rec);
    delete rec;
}

static void GcSrvOnEvent(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message))
        return;
    switch (message.messageId) {
        case GC_EVENT_CONN_FAILED: {
            GcProtocolHandler handler = message.bytes < 4 ? nullptr : HandlerOf(EventGetU32(message.data, 0));
            if (!handler)
                return;
            handler(GC_CONN_CODE_FAILED, nullptr, 0, nullptr, nullptr);
            break;
        }
        case GC_EVENT_CONN_UP: {
            if (message.bytes != sizeof(GcConnUp))
                return;
            GcConnUp up;
            memcpy(&up, message.data, sizeof(up));
            if (!HandlerOf(up.protocol))
                return;
            GcSrvRec* rec = new GcSrvRec{up.connId, up.sock, up.rec, 0, HandlerOf(up.protocol)};
            if (EventIsPlayback()) {
                rec->sock = nullptr;
                rec->rec = nullptr;
            }
            s_recs.push_back(rec);
            if (!rec->handler(GC_CONN_CODE_UP, rec->sock, sizeof(up), &up, &rec->linkSlot) && rec->sock)
                IoSockDisconnect(rec->sock, 0);
            break;
        }
        case GC_EVENT_CONN_CLOSED: {
            GcSrvRec* rec = Find(message.target);
            if (!rec)
                return;
            rec->handler(GC_CONN_CODE_CLOSED, rec->sock, 0, nullptr, &rec->linkSlot);
            // Behind whatever is already queued for the connection.
            EventPost(EventContextGetActive(), message.target, GC_EVENT_CONN_RELEASE, nullptr, 0);
            break;
        }
        case GC_EVENT_CONN_RELEASE: {
            if (GcSrvRec* rec = Find(message.target))
                Free(rec);
            break;
        }
        case GC_EVENT_CONN_DATA: {
            GcSrvRec* rec = Find(message.target);
            if (!rec)
                break;
            if (!rec->handler(GC_CONN_CODE_DATA, rec->sock, message.bytes, message.data, &rec->linkSlot) && rec->sock)
                IoSockDisconnect(rec->sock, 0);
            break;
        }
        case GC_EVENT_AUTH_ADDRESSES:
            break;
        default:
            return;
    }
    *header->handled = 1;
    GcTransPump();
}

void GcSrvInit() {
    EventSetHandler(EVENT_MESSAGE, GcSrvOnEvent, 0);
}

void GcSrvShutdown() {
    EventRemoveHandler(EVENT_MESSAGE, GcSrvOnEvent);
}

void GcSrvDisconnectAll() {
    for (GcSrvRec* rec : s_recs)
        if (rec->sock)
            IoSockDisconnect(rec->sock, 0);
}

void GcSrvReleaseAll() {
    while (!s_recs.empty())
        Free(s_recs.back());
}
