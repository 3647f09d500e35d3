#include "Net/Cli/GcConn.h"

#include "Base/Os/Linux/Exe/AddrLookup.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Random.h"
#include "Base/Services/DnsName.h"
#include "Engine/Event/EvtApi.h"
#include "Net/GameLib/Entropy.h"

#include <atomic>
#include <mutex>
#include <string.h>
#include <vector>

struct GcConnRec {
    std::atomic<unsigned> refs;
    uint32_t connId;
    unsigned protocol;
    unsigned dnsIndex;
    uint32_t cancelId;
    NtSocket* sock;
    unsigned retriesLeft;
    NetAddr addr;
    std::vector<uint8_t> connectData;
    int64_t queued;               // bytes of the link's events in the context's queue
    bool flooded;                 // passed the bound: logged and disconnected
    bool ended;                   // the socket layer reported the link's end
};

// The first bytes of an authentication connection: version word, build, two fixed words.
constexpr uint32_t GC_AUTH_HEADER_VERSION = 0x000c0400;
constexpr unsigned GC_AUTH_HEADER_WORDS = 4;

// Recursive: the socket layer may report a connect's failure before IoSockConnect returns.
static std::recursive_mutex s_lock;
static EventContext* s_context;
static unsigned s_port = GC_CONN_DEFAULT_PORT;
static bool s_fqdn;
static unsigned s_dnsIndex = GC_DNS_NONE;
static unsigned s_lookupsPending;
static std::vector<NetAddr> s_authAddrs;
static bool s_authOverride;
static NetAddr s_preferred;
static GcConnRec* s_pendingAuth;
static std::vector<GcConnRec*> s_recs;
static uint32_t s_lastConnId;
static RandomPm s_random;
static std::atomic<int> s_outstanding;

static int GcConnOnSocket(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord);
static void GcConnOnLookup(uintptr_t param, const char16_t* name, unsigned count, const NetAddr* addrs);

static GcConnRec* FindLocked(uint32_t connId) {
    for (GcConnRec* rec : s_recs)
        if (rec->connId == connId)
            return rec;
    return nullptr;
}

static GcConnRec* CreateLocked(unsigned protocol, const NetAddr* addr, unsigned retries) {
    GcConnRec* rec = new GcConnRec;
    rec->refs = 1;
    do {
        if (++s_lastConnId == 0)
            s_lastConnId = 1;
    } while (FindLocked(s_lastConnId));
    rec->connId = s_lastConnId;
    rec->protocol = protocol;
    rec->dnsIndex = s_dnsIndex;
    rec->cancelId = 0;
    rec->sock = nullptr;
    rec->retriesLeft = retries;
    rec->addr = *addr;
    rec->queued = 0;
    rec->flooded = false;
    rec->ended = false;
    s_recs.push_back(rec);
    ++s_outstanding;
    return rec;
}

static void ReleaseLocked(GcConnRec* rec) {
    if (--rec->refs)
        return;
    if (rec->sock)
        IoSockDelete(rec->sock);
    std::erase(s_recs, rec);
    if (s_pendingAuth == rec)
        s_pendingAuth = nullptr;
    delete rec;
}

// The connect attempt's own reference: what shutdown waits for.
static void ReleaseAttemptLocked(GcConnRec* rec) {
    ReleaseLocked(rec);
    --s_outstanding;
}

static void StartConnect(GcConnRec* rec) {
    IoSockConnect(&rec->cancelId, &rec->addr, GcConnOnSocket, nullptr, (uintptr_t)rec, rec->connectData.data(),
                  (unsigned)rec->connectData.size(), 0, 0, GC_CONN_BUFFER_BYTES, GC_CONN_BUFFER_BYTES);
}

void GcConnInit(EventContext* ctx, unsigned port, bool fqdn) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_context = ctx;
    s_port = port ? port : GC_CONN_DEFAULT_PORT;
    s_fqdn = fqdn;
    s_dnsIndex = GC_DNS_NONE;
    s_lookupsPending = 0;
    memset(&s_preferred, 0, sizeof(s_preferred));
    if (!s_authOverride)
        s_authAddrs.clear();
    uint32_t seed;
    EntropyRandom32(&seed);
    RandomPmInit(&s_random, seed);
}

unsigned GcConnGetPort() {
    return s_port;
}

void GcConnOpen(unsigned protocol, const NetAddr* addr, const void* connectData, unsigned bytes) {
    if (EventIsPlayback())
        return;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    GcConnRec* rec = CreateLocked(protocol, addr, GC_CONN_RETRIES_GAME);
    AddrSetPort(&rec->addr, s_port);
    rec->connectData.assign((const uint8_t*)connectData, (const uint8_t*)connectData + bytes);
    StartConnect(rec);
}

// With addresses known: the preferred one when it is in the list, else a random entry.
static void OpenAuthConnectionLocked() {
    if (s_pendingAuth || s_authAddrs.empty())
        return;
    for (GcConnRec* rec : s_recs)
        if (rec->protocol == GC_PROTOCOL_AUTH)
            return;
    const NetAddr* chosen = nullptr;
    for (const NetAddr& addr : s_authAddrs)
        if (!memcmp(&addr, &s_preferred, sizeof(addr)))
            chosen = &addr;
    if (!chosen)
        chosen = &s_authAddrs[RandomPmNext(&s_random) % s_authAddrs.size()];
    GcConnRec* rec = CreateLocked(GC_PROTOCOL_AUTH, chosen, GC_CONN_RETRIES_AUTH);
    uint32_t header[GC_AUTH_HEADER_WORDS] = {GC_AUTH_HEADER_VERSION, RtlGetBuildId(), 1, 4};
    rec->connectData.resize(sizeof(header));
    for (unsigned i = 0; i < sizeof(header); ++i)
        rec->connectData[i] = (uint8_t)(header[i / 4] >> (8 * (i % 4)));
    s_pendingAuth = rec;
    StartConnect(rec);
}

static void CloseLocked(unsigned protocol) {
    for (GcConnRec* rec : s_recs) {
        if (rec->protocol != protocol)
            continue;
        if (rec->sock)
            IoSockDisconnect(rec->sock, 0);
        else if (rec->cancelId)
            IoSockConnectCancel(GcConnOnSocket, rec->cancelId);
    }
}

bool GcConnOpenAuth(unsigned dnsIndex, const NetAddr* preferred) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    bool changed = false;
    if (dnsIndex == s_dnsIndex || dnsIndex == GC_DNS_NONE) {
        if (!s_authOverride && preferred)
            s_preferred = *preferred;
    } else {
        s_dnsIndex = dnsIndex;
        s_pendingAuth = nullptr;
        CloseLocked(GC_PROTOCOL_AUTH);
        if (!s_authOverride) {
            s_authAddrs.clear();
            if (preferred)
                s_preferred = *preferred;
        }
        changed = true;
    }
    if (!s_authAddrs.empty()) {
        OpenAuthConnectionLocked();
    } else if (s_dnsIndex != GC_DNS_NONE && !(s_lookupsPending & (1u << s_dnsIndex))) {
        ASSERT(s_dnsIndex == GC_DNS_AUTH);
        s_lookupsPending |= 1u << s_dnsIndex;
        char16_t name[GC_DNS_NAME_CHARS];
        DnsNameBuild(DNS_BASE_GAME, u"Auth", 1, ProductGetNumber(), GC_DNS_NAME_CHARS, name,
                     s_fqdn ? (unsigned)DNS_NAME_FLAG_ROOTED : 0u);
        ++s_outstanding;
        uint32_t cancelId;
        AddrLookupName(&cancelId, GcConnOnLookup, name, s_port, s_dnsIndex);
    }
    return changed;
}

void GcConnClose(unsigned protocol) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    CloseLocked(protocol);
}

bool GcConnIsOpen(unsigned protocol) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    for (GcConnRec* rec : s_recs)
        if (rec->protocol == protocol && rec->sock && !rec->ended)
            return true;
    return false;
}

int GcConnGetAuthState() {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    if (s_lookupsPending || s_pendingAuth)
        return GC_CONN_STATE_PENDING;
    return s_authAddrs.empty() ? GC_CONN_STATE_NO_ADDRESS : GC_CONN_STATE_NO_CONNECTION;
}

static bool NoteQueuedLocked(GcConnRec* rec, int64_t delta) {
    int64_t queued = rec->queued += delta;
    if (rec->flooded)
        return false;
    if (queued <= GC_LINK_QUEUED_MAX_BYTES)
        return true;
    rec->flooded = true;
    LogWrite(LOG_TYPE_ERROR, "%s server link closed: its queued events passed %u bytes",
             rec->protocol == GC_PROTOCOL_AUTH ? "Auth" : "Game", (unsigned)GC_LINK_QUEUED_MAX_BYTES);
    if (rec->sock)
        IoSockDisconnect(rec->sock, 0);
    return false;
}

bool GcConnNoteQueued(GcConnRec* rec, int64_t delta) {
    if (!rec)
        return true;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    return NoteQueuedLocked(rec, delta);
}

void GcConnRelease(GcConnRec* rec) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    ReleaseLocked(rec);
}

void GcConnSetAuthAddress(const NetAddr* addr) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_authAddrs.clear();
    s_authOverride = addr != nullptr;
    if (addr)
        s_authAddrs.push_back(*addr);
}

static void GcConnOnLookup(uintptr_t param, const char16_t*, unsigned count, const NetAddr* addrs) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    unsigned index = (unsigned)param;
    s_lookupsPending &= ~(1u << index);
    if (index == s_dnsIndex && s_context && !s_authOverride) {
        s_authAddrs.assign(addrs, addrs + count);
        OpenAuthConnectionLocked();
        EventPost(s_context, 0, GC_EVENT_AUTH_ADDRESSES, nullptr, 0);
    }
    --s_outstanding;
}

static int GcConnOnSocket(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    switch (code) {
        case IO_SOCK_NOTIFY_FAILED: {
            GcConnRec* rec = (GcConnRec*)((IoSockConnectInfo*)info)->userValue;
            rec->cancelId = 0;
            if (s_pendingAuth == rec)
                s_pendingAuth = nullptr;
            if (s_context) {
                if (rec->retriesLeft) {
                    --rec->retriesLeft;
                    LogWrite(LOG_TYPE_ERROR, "Retrying %s server connection",
                             rec->protocol == GC_PROTOCOL_AUTH ? "auth" : "game");
                    if (rec->protocol == GC_PROTOCOL_AUTH)
                        s_pendingAuth = rec;
                    StartConnect(rec);
                    return 0;
                }
                uint32_t protocol = rec->protocol;
                EventPost(s_context, 0, GC_EVENT_CONN_FAILED, &protocol, sizeof(protocol));
            }
            memset(&s_preferred, 0, sizeof(s_preferred));
            ReleaseAttemptLocked(rec);
            return 0;
        }
        case IO_SOCK_NOTIFY_CONNECTED: {
            GcConnRec* rec = (GcConnRec*)((IoSockConnectInfo*)info)->userValue;
            rec->sock = sock;
            rec->cancelId = 0;
            *userWord = (uintptr_t)rec;
            if (s_pendingAuth == rec)
                s_pendingAuth = nullptr;
            GcConnUp up = {};
            up.sock = sock;
            up.rec = rec;
            up.addr = rec->addr;
            up.protocol = rec->protocol;
            up.connId = rec->connId;
            EntropyRandom(sizeof(up.entropy), up.entropy);
            if (!s_context || !EventPost(s_context, 0, GC_EVENT_CONN_UP, &up, sizeof(up)))
                return 0;
            ++rec->refs;
            return 1;
        }
        case IO_SOCK_NOTIFY_DISCONNECTED: {
            GcConnRec* rec = (GcConnRec*)*userWord;
            rec->ended = true;
            if (s_pendingAuth == rec)
                s_pendingAuth = nullptr;
            if (s_context)
                EventPost(s_context, rec->connId, GC_EVENT_CONN_CLOSED, nullptr, 0);
            ReleaseAttemptLocked(rec);
            return 0;
        }
        case IO_SOCK_NOTIFY_DATA: {
            GcConnRec* rec = (GcConnRec*)*userWord;
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            read->consumed = read->bytes;
            // A flooding link stops being read here, before its reads can fill the queue.
            int64_t queued = EventMessageQueuedBytes(read->bytes);
            if (!NoteQueuedLocked(rec, queued)) {
                rec->queued -= queued;
                return 0;
            }
            if (s_context && EventPost(s_context, rec->connId, GC_EVENT_CONN_DATA, read->buffer, read->bytes))
                return 1;
            rec->queued -= queued;
            return 0;
        }
        default:
            return 1;
    }
}

void GcConnShutdown() {
    IoSockConnectCancel(GcConnOnSocket, 0);
    AddrLookupCancel(GcConnOnLookup, 0);
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_context = nullptr;
    for (GcConnRec* rec : s_recs) {
        if (rec->sock)
            IoSockDisconnect(rec->sock, 0);
        else if (rec->cancelId)
            IoSockConnectCancel(GcConnOnSocket, rec->cancelId);
    }
}

void GcConnWaitIdle() {
    ASSERT(!s_context);
    while (s_outstanding.load() > 0)
        IoSleep(10);
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    s_dnsIndex = GC_DNS_NONE;
    s_pendingAuth = nullptr;
}
