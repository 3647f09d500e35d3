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
    bool flooded;  // its queued events passed the bound: its later reads are dropped
};

static std::vector<GcSrvRec*> s_recs;
// The link whose read is being handled, and the queued bytes its messages posted meanwhile.
static GcSrvRec* s_receiving;
static int64_t s_receivedPosts;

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
            GcSrvRec* rec = new GcSrvRec{up.connId, up.sock, up.rec, 0, HandlerOf(up.protocol), false};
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
            if (!GcConnNoteQueued(rec->rec, -(int64_t)EventMessageQueuedBytes(message.bytes)))
                rec->flooded = true;
            if (rec->flooded)
                break;
            s_receiving = rec;
            s_receivedPosts = 0;
            bool keep = rec->handler(GC_CONN_CODE_DATA, rec->sock, message.bytes, message.data, &rec->linkSlot);
            s_receiving = nullptr;
            if (s_receivedPosts && rec->rec) {
                // Behind what the messages posted: when it is handled, so are they.
                uint32_t posted = (uint32_t)(s_receivedPosts + EventMessageQueuedBytes(4));
                if (!EventPost(EventContextGetActive(), message.target, GC_EVENT_CONN_HANDLED, &posted, 4))
                    posted = 0;
                rec->flooded = !GcConnNoteQueued(rec->rec, posted);
            }
            if (!keep && rec->sock)
                IoSockDisconnect(rec->sock, 0);
            break;
        }
        case GC_EVENT_CONN_HANDLED: {
            GcSrvRec* rec = Find(message.target);
            if (rec && message.bytes == 4)
                GcConnNoteQueued(rec->rec, -(int64_t)EventGetU32(message.data, 0));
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

void GcSrvNotePost(unsigned bytes) {
    if (s_receiving)
        s_receivedPosts += EventMessageQueuedBytes(bytes);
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
