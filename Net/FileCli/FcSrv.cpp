#include "Net/FileCli/FcSrv.h"

#include "Base/Os/Linux/Exe/AddrLookup.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/DnsName.h"
#include "Base/Services/Profile.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

enum : uint32_t {
    SRV_FLAG_READY = 1,
    SRV_FLAG_SWITCH_PORT = 4,
};

struct FileSrv {
    NetAddr addr;
    TLink dcLink;
    uint32_t dc;
    uint32_t flags;
    uint32_t connectId;  // non-zero while a connect is in flight
    uint32_t latency;
    uint32_t lastAttempt;
    NtSocket* sock;
    uint32_t bytesSinceAck;
    uint32_t lastRecv;
    uint32_t lastSend;
    uint32_t programFileId;
    uint32_t depTableFileId;
    uint32_t spare;
    uint8_t clientSeq;
    uint8_t serverSeq;
    uint32_t fastCount;
    uint32_t slowCount;
    uint32_t seqAdvanceTime;
    uint32_t windowTold;
    uint32_t window[2];
    uint8_t* msgAlloc;  // reassembly of packets over FILESRV_IN_PLACE_PACKET
    uint32_t msgHeld;
    uint32_t msgEnd;
};

constexpr uint32_t LOOKUP_ROUND_MS = 30000;
constexpr unsigned MAX_CONNECTS = 5;
constexpr unsigned MAX_DC_CONNECTS = 2;
constexpr uint32_t DC_RETRY_MS = 5000;
constexpr uint32_t SERVER_RETRY_MS = 10000;
constexpr uint32_t TICK_MS = 300;
constexpr uint32_t KEEP_ALIVE_MS = 300000;
constexpr uint32_t ACTIVE_TIMEOUT_MS = 30000;
constexpr uint32_t IDLE_TIMEOUT_MS = 360000;
constexpr uint32_t SAVE_TICKS = 17;
constexpr uint32_t FAST_LATENCY_MS = 200;
constexpr uint32_t SWITCH_MARGIN_MS = 50;
constexpr uint32_t RECENT_LOW_MS = 3001;
constexpr uint32_t RECENT_HIGH_MS = 9999;
constexpr uint32_t DEFAULT_PORT = 6112;
constexpr uint32_t DEFAULT_OTHER_PORT = 80;
constexpr uint32_t DEFAULT_FAIL_MS = 60000;
constexpr uint32_t TARGET_MS[2] = {10000, 500};
constexpr unsigned HOST_CHARS = ADDR_LOOKUP_NAME_CHARS;

static const uint8_t s_dns2dcStart[FILESRV_HOST_NAMES] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
constexpr uint8_t DNS_RESOLVED = 3;

static std::mutex& s_lock = *new std::mutex;
static std::vector<FileSrv*>& s_servers = *new std::vector<FileSrv*>;
static TList<FileSrv>* s_dcList;  // FILESRV_DATA_CENTRES lists
static FileSrv* s_currSrv;
static uint8_t s_dns2dc[FILESRV_HOST_NAMES];
static uint32_t s_lookupMask;
static uint32_t s_lookupTime;
static bool s_lookupDone;  // a round has run
static unsigned s_connects;
static unsigned s_dcConnects[FILESRV_DATA_CENTRES];
static uint32_t s_port = DEFAULT_PORT;
static uint32_t s_portPair[2] = {DEFAULT_PORT, DEFAULT_OTHER_PORT};
static uint32_t s_saveCountdown;
static unsigned s_mode;
static bool s_active;
static uint32_t s_fileId;
static uint32_t s_fileOutput;
static uint32_t s_fileCompressed;
static uint32_t s_fileCrc;
static uint32_t s_fileReceived;
static uint8_t* s_fileData;
static uint32_t s_totalBytes;
static unsigned s_nameFlags;
static bool s_stopping = true;
static ExeTimer* s_tickTimer;
static FileSrvClient s_client;
static uint32_t s_failMs = DEFAULT_FAIL_MS;
static uint32_t s_hopeTime;  // last time a server appeared, became ready or was lost
static bool s_hostsSet;
static char16_t s_hosts[FILESRV_HOST_NAMES][HOST_CHARS];
// What the client was last told, so that up-calls keep their order whichever thread runs them.
static FileSrv* s_told;
static bool s_syncing;
static bool s_syncAgain;
struct PendingLookup {
    char16_t name[HOST_CHARS];
    unsigned index;
    unsigned port;
};
// Lookups a round chose, started once the lock is released.
static PendingLookup s_toLook[FILESRV_HOST_NAMES];
static unsigned s_toLookCount;

static int Notify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord);
static void Choose();
static void StartConnects(int dc);

// Settings.

static void ProfilePath(char16_t* path) {
    MakeArchiveFilePath(path, 1);
}

static bool ProfileAvailable() {
    char16_t path[FILE_ID_MAX_PATH];
    ProfilePath(path);
    return FileArchiveHasPath(path);
}

static void ReadSettings() {
    s_port = DEFAULT_PORT;
    s_portPair[0] = DEFAULT_PORT;
    s_portPair[1] = DEFAULT_OTHER_PORT;
    s_failMs = DEFAULT_FAIL_MS;
    s_hostsSet = false;
    MemZero(s_hosts, sizeof(s_hosts));
    if (!ProfileAvailable())
        return;
    char16_t path[FILE_ID_MAX_PATH];
    ProfilePath(path);
    HProfile profile = ProfileCreate();
    if (ProfileAddFile(profile, path)) {
        auto port = [&](const char16_t* key, uint32_t fallback, unsigned index) {
            uint32_t value = ProfileGetUnsigned(profile, u"File", key, fallback, index);
            return value && value <= 0xFFFF ? value : fallback;
        };
        s_port = port(u"ClientPort", DEFAULT_PORT, 0);
        s_portPair[0] = port(u"Ports", DEFAULT_PORT, 0);
        s_portPair[1] = port(u"Ports", DEFAULT_OTHER_PORT, 1);
        s_failMs = ProfileGetUnsigned(profile, u"File", u"ConnectFailMs", DEFAULT_FAIL_MS, 0);
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, u"Hosts");
        s_hostsSet = ProfileKeyEnumNext(keys) != nullptr;
        HandleClose(keys);
        for (unsigned n = 0; s_hostsSet && n < FILESRV_HOST_NAMES; ++n) {
            char16_t name[HOST_CHARS];
            DnsNameBuild(DNS_BASE_GAME, u"File", n + 1, ProductGetNumber(), HOST_CHARS, name,
                         (s_nameFlags & 1) ? (unsigned)DNS_NAME_FLAG_ROOTED : 0u);
            const char16_t* value = ProfileGetString(profile, u"Hosts", name, u"", 0);
            StrCopy(s_hosts[n], value, HOST_CHARS);
        }
    }
    HandleClose(profile);
}

static void SavePort(uint32_t port) {
    if (!ProfileAvailable())
        return;
    char16_t path[FILE_ID_MAX_PATH];
    ProfilePath(path);
    HProfile profile = ProfileCreate();
    ProfileAddFile(profile, path);
    ProfileSetUnsigned(profile, u"File", u"ClientPort", port, 0);
    if (!ProfileSave(profile, path))
        LogWrite(LOG_TYPE_ERROR, "File server port %u not saved", port);
    HandleClose(profile);
}

// Sending, under the lock.

static void PutHeader(uint8_t* p, FileSrv* srv, uint8_t type, unsigned bytes) {
    p[0] = srv->clientSeq;
    p[1] = type;
    MemStore16(p + 2, bytes);
}

static void Send(FileSrv* srv, const void* data, unsigned bytes) {
    if (!srv->sock)
        return;
    srv->lastSend = ExeTimeGetMs();
    IoSockWrite(srv->sock, data, bytes);
}

static void SendWindow(FileSrv* srv) {
    uint32_t size = srv->window[s_mode];
    if (size == srv->windowTold)
        return;
    srv->windowTold = size;
    uint8_t packet[12];
    PutHeader(packet, srv, FILESRV_MSG_WINDOW, sizeof(packet));
    MemStore32(packet + 4, 4);
    MemStore32(packet + 8, size);
    Send(srv, packet, sizeof(packet));
}

static unsigned PutAck(uint8_t* p, FileSrv* srv) {
    PutHeader(p, srv, FILESRV_MSG_ACK, 8);
    MemStore32(p + 4, srv->bytesSinceAck);
    srv->bytesSinceAck = 0;
    return 8;
}

// Only once the server has caught up with the last advance.
static void AdvanceClientSeq(FileSrv* srv) {
    if (srv->clientSeq != srv->serverSeq)
        return;
    ++srv->clientSeq;
    srv->seqAdvanceTime = ExeTimeGetMs();
}

static void CloseSocket(FileSrv* srv) {
    if (srv->sock)
        IoSockDisconnect(srv->sock, 0);
}

// Servers.

static void DropFile() {
    MemFree(s_fileData);
    s_fileData = nullptr;
    s_fileId = 0;
    s_fileOutput = s_fileCompressed = s_fileCrc = s_fileReceived = 0;
}

static void Release(FileSrv* srv) {
    uint32_t now = ExeTimeGetMs();
    srv->flags &= ~SRV_FLAG_READY;
    srv->lastAttempt = now;
    if (srv == s_currSrv) {
        s_currSrv = nullptr;
        s_hopeTime = now;
        DropFile();
    }
}

// The up-calls for changes of the current server, in order, from whichever thread gets here
// first; called without the lock.
static void SyncClient() {
    std::unique_lock<std::mutex> lock(s_lock);
    if (s_syncing) {
        s_syncAgain = true;
        return;
    }
    s_syncing = true;
    for (;;) {
        s_syncAgain = false;
        if (s_stopping || !s_client.setServer)
            break;
        if (s_told && s_told != s_currSrv) {
            s_told = nullptr;
            lock.unlock();
            s_client.setServer(0, 0, 0);
            lock.lock();
            continue;
        }
        if (s_currSrv && !s_told) {
            FileSrv* srv = s_told = s_currSrv;
            uint32_t program = srv->programFileId, depTable = srv->depTableFileId, spare = srv->spare;
            lock.unlock();
            s_client.setServer(program, depTable, spare);
            lock.lock();
            continue;
        }
        if (!s_syncAgain)
            break;
    }
    s_syncing = false;
}

static void MakeCurrent(FileSrv* best) {
    uint32_t now = ExeTimeGetMs();
    s_currSrv = best;
    for (FileSrv* srv : s_servers)
        if (srv != best)
            CloseSocket(srv);
    best->lastRecv = best->lastSend = now;
    SendWindow(best);
    uint32_t port = AddrGetPort(&best->addr);
    if (port != s_port) {
        s_port = port;
        if (!s_saveCountdown)
            s_saveCountdown = SAVE_TICKS;
    }
}

static void Choose() {
    if (s_stopping)
        return;
    uint32_t now = ExeTimeGetMs();
    FileSrv* best = nullptr;
    unsigned settled = 0;
    for (unsigned dc = 0; dc < FILESRV_DATA_CENTRES; ++dc) {
        unsigned n = 0, ready = 0, recent = 0;
        FileSrv* dcBest = nullptr;
        for (FileSrv* srv = s_dcList[dc].Head(); srv; srv = s_dcList[dc].Next(srv)) {
            ++n;
            uint32_t since = now - srv->lastAttempt;
            if (srv->flags & SRV_FLAG_READY) {
                ++ready;
                ++recent;
                if (!dcBest || srv->latency < dcBest->latency)
                    dcBest = srv;
            } else if (since >= RECENT_LOW_MS && since <= RECENT_HIGH_MS) {
                ++recent;
            }
        }
        if (ready >= (n < 1 ? n : 1) || recent >= (n < 2 ? n : 2))
            ++settled;
        if (dcBest && (!best || dcBest->latency < best->latency))
            best = dcBest;
    }
    if (!best || best == s_currSrv)
        return;
    if (best->latency >= FAST_LATENCY_MS && settled < FILESRV_DATA_CENTRES)
        return;
    if (s_currSrv) {
        if (s_currSrv->latency < best->latency + SWITCH_MARGIN_MS)
            return;
        FileSrv* old = s_currSrv;
        CloseSocket(old);
        Release(old);
    }
    MakeCurrent(best);
}

static void StartConnectsIn(unsigned dc) {
    if (s_dcConnects[dc] >= MAX_DC_CONNECTS)
        return;
    uint32_t now = ExeTimeGetMs();
    for (FileSrv* srv = s_dcList[dc].Head(); srv; srv = s_dcList[dc].Next(srv))
        if (now - srv->lastAttempt < DC_RETRY_MS)
            return;
    for (FileSrv* srv = s_dcList[dc].Head(); srv; srv = s_dcList[dc].Next(srv)) {
        if (srv->connectId || srv->sock || now - srv->lastAttempt < SERVER_RETRY_MS)
            continue;
        s_dcList[dc].Link(srv);  // to the end: round-robin
        srv->lastAttempt = now;
        if (srv->flags & SRV_FLAG_SWITCH_PORT) {
            srv->flags &= ~SRV_FLAG_SWITCH_PORT;
            unsigned port = AddrGetPort(&srv->addr);
            AddrSetPort(&srv->addr, port == s_portPair[0] ? s_portPair[1] : s_portPair[0]);
        }
        ++s_connects;
        ++s_dcConnects[dc];
        uint8_t open[FILESRV_OPEN_BYTES] = {};
        open[0] = 1;
        MemStore32(open + 5, FILESRV_OPEN_MAGIC);
        MemStore32(open + 9, ProductGetNumber());
        // The id is written before any outcome can arrive, which takes the lock.
        IoSockConnect(&srv->connectId, &srv->addr, Notify, nullptr, (uintptr_t)srv, open, sizeof(open), 0, 0, 0, 0);
        return;
    }
}

static void StartConnects(int only) {
    if (s_stopping)
        return;
    for (unsigned dc = 0; dc < FILESRV_DATA_CENTRES; ++dc) {
        if (s_connects >= MAX_CONNECTS)
            return;
        if (only < 0 || (unsigned)only == dc)
            StartConnectsIn(dc);
    }
}

// Lookups.

static void LookupDone(uintptr_t param, const char16_t*, unsigned count, const NetAddr* addrs) {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        unsigned n = (unsigned)param;
        s_lookupMask &= ~(1u << n);
        if (s_stopping || s_dns2dc[n] == DNS_RESOLVED)
            return;
        unsigned dc = s_dns2dc[n];
        uint32_t now = ExeTimeGetMs();
        for (unsigned i = 0; i < count; ++i) {
            bool known = false;
            for (FileSrv* srv : s_servers)
                known = known || AddrEqualHost(&srv->addr, &addrs[i]);
            if (known)
                continue;
            FileSrv* srv = new (MEM_ALLOC(sizeof(FileSrv), MEM_FLAG_ZERO)) FileSrv();
            srv->addr = addrs[i];
            srv->dc = dc;
            srv->lastAttempt = now - (SERVER_RETRY_MS + 1);
            s_servers.push_back(srv);
            s_dcList[dc].Link(srv);
            s_hopeTime = now;
        }
        if (count) {
            s_dns2dc[n] = DNS_RESOLVED;
            StartConnects((int)dc);
        }
    }
}

static void LookupRound(bool forced) {
    uint32_t now = ExeTimeGetMs();
    if (!forced && s_lookupDone && now - s_lookupTime < LOOKUP_ROUND_MS)
        return;
    s_lookupDone = true;
    s_lookupTime = now;
    unsigned names[FILESRV_HOST_NAMES];
    unsigned n = 0;
    for (unsigned i = 0; i < FILESRV_HOST_NAMES; ++i)
        if (s_dns2dc[i] != DNS_RESOLVED)
            names[n++] = i;
    if (!n)
        return;
    RandomPm pm;
    RandomPmInit(&pm, now);
    for (unsigned round = 0; round < 2 * n; ++round) {
        unsigned a = RandomPmNext(&pm) % n, b = RandomPmNext(&pm) % n;
        if (a != b) {
            unsigned t = names[a];
            names[a] = names[b];
            names[b] = t;
        }
    }
    for (unsigned k = 0; k < n; ++k) {
        unsigned i = names[k];
        if (s_lookupMask & (1u << i))
            continue;
        char16_t name[HOST_CHARS];
        DnsNameBuild(DNS_BASE_GAME, u"File", i + 1, ProductGetNumber(), HOST_CHARS, name,
                     (s_nameFlags & 1) ? (unsigned)DNS_NAME_FLAG_ROOTED : 0u);
        const char16_t* query = name;
        if (s_hostsSet) {
            // Our own resolver setting: a name it leaves out has no address.
            if (!s_hosts[i][0])
                continue;
            query = s_hosts[i];
        }
        s_lookupMask |= 1u << i;
        StrCopy(s_toLook[s_toLookCount].name, query, HOST_CHARS);
        s_toLook[s_toLookCount].index = i;
        s_toLook[s_toLookCount++].port = s_port;
    }
}

// Without the lock: a lookup after the I/O shutdown is answered at once, on this thread.
static void StartLookups() {
    for (;;) {
        PendingLookup lookup;
        {
            std::lock_guard<std::mutex> guard(s_lock);
            if (!s_toLookCount)
                return;
            lookup = s_toLook[--s_toLookCount];
        }
        uint32_t cancelId;
        AddrLookupName(&cancelId, LookupDone, lookup.name, lookup.port, lookup.index);
    }
}

// Receiving, under the lock.

static void Advance(FileSrv* srv);

// Returns false to close the connection.
static bool Dispatch(FileSrv* srv, const uint8_t* p, unsigned length, std::unique_lock<std::mutex>& lock) {
    uint8_t type = p[1];
    bool current = srv == s_currSrv;
    switch (type) {
        case FILESRV_MSG_NOOP:
            return length >= 8;
        case FILESRV_MSG_SERVER_INFO: {
            if (length < 32)
                return false;
            srv->spare = MemLoad32(p + 4);
            srv->depTableFileId = MemLoad32(p + 8);
            srv->programFileId = MemLoad32(p + 12);
            if (uint32_t program = MemLoad32(p + 28))
                srv->programFileId = program;
            srv->flags |= SRV_FLAG_READY;
            srv->latency = ExeTimeGetMs() - srv->lastAttempt;
            s_hopeTime = ExeTimeGetMs();
            Choose();
            return true;
        }
        case FILESRV_MSG_FILE_HEADER: {
            if (!current || length < 20)
                return false;
            if (s_fileId) {
                LogWrite(LOG_TYPE_ERROR, "File server: header for %#x during %#x", MemLoad32(p + 4), s_fileId);
                DropFile();
                return false;
            }
            uint32_t fileId = MemLoad32(p + 4), output = MemLoad32(p + 8), compressed = MemLoad32(p + 12);
            // Sizes come from the server: a block is never longer than its data.
            if (!fileId || !output || !compressed || output > FILESRV_MAX_FILE_BYTES ||
                compressed > FILESRV_MAX_FILE_BYTES || compressed > output) {
                LogWrite(LOG_TYPE_ERROR, "File server: file %#x has sizes %u / %u", fileId, output, compressed);
                return false;
            }
            s_fileId = fileId;
            s_fileOutput = output;
            s_fileCompressed = compressed;
            s_fileCrc = MemLoad32(p + 16);
            s_fileReceived = 0;
            s_fileData = (uint8_t*)MEM_ALLOC(compressed, 0);
            return true;
        }
        case FILESRV_MSG_FILE_DATA: {
            if (!current || length < 5 || !s_fileId)
                return false;
            uint32_t bytes = length - FILESRV_HEADER_BYTES;
            if (bytes > s_fileCompressed - s_fileReceived)
                return false;
            MemCopy(s_fileData + s_fileReceived, p + FILESRV_HEADER_BYTES, bytes);
            s_fileReceived += bytes;
            srv->bytesSinceAck += bytes;
            s_totalBytes += bytes;
            if (s_fileReceived == s_fileCompressed) {
                uint32_t fileId = s_fileId, crc = s_fileCrc, output = s_fileOutput, compressed = s_fileCompressed;
                void* data = s_fileData;
                s_fileData = nullptr;
                s_fileId = 0;
                s_fileOutput = s_fileCompressed = s_fileCrc = s_fileReceived = 0;
                NtSocket* sock = srv->sock;
                int keep = 1;
                if (s_client.fileArrived) {
                    lock.unlock();
                    keep = s_client.fileArrived(fileId, crc, output, compressed, data);
                    lock.lock();
                } else {
                    MemFree(data);
                }
                if (!keep || srv->sock != sock || srv != s_currSrv)
                    return false;
            }
            if ((s_active || s_fileId) && srv->bytesSinceAck < srv->window[s_mode])
                return true;
            if (s_active || s_fileId)
                AdvanceClientSeq(srv);
            uint8_t ack[8];
            Send(srv, ack, PutAck(ack, srv));
            return true;
        }
        case FILESRV_MSG_IDLE:
            return current;
        case FILESRV_MSG_FLUSH: {
            if (!current || length < 8)
                return false;
            uint32_t fileId = MemLoad32(p + 4);
            NtSocket* sock = srv->sock;
            if (s_client.flushDone) {
                lock.unlock();
                s_client.flushDone(fileId);
                lock.lock();
            }
            return srv->sock == sock;
        }
        default:
            return false;
    }
}

static void SetWindow(FileSrv* srv, uint32_t size) {
    srv->window[s_mode] = size;
    srv->fastCount = srv->slowCount = 0;
    SendWindow(srv);
}

// The server caught up with the client's sequence byte: how long it took says whether the
// window fits the link.
static void Advance(FileSrv* srv) {
    uint32_t elapsed = ExeTimeGetMs() - srv->seqAdvanceTime;
    uint32_t target = TARGET_MS[s_mode];
    uint32_t window = srv->window[s_mode];
    if (elapsed >= 2 * target) {
        if (srv->fastCount) {
            srv->fastCount = srv->slowCount = 0;
        } else if (++srv->slowCount >= 4) {
            SetWindow(srv, window / 2 < FILESRV_WINDOW_MIN ? FILESRV_WINDOW_MIN : window / 2);
        }
    } else if (elapsed <= target) {
        if (srv->slowCount) {
            srv->fastCount = srv->slowCount = 0;
        } else if (++srv->fastCount >= 4) {
            SetWindow(srv, window * 2 > FILESRV_WINDOW_MAX ? FILESRV_WINDOW_MAX : window * 2);
        }
    } else {
        srv->fastCount = srv->slowCount = 0;
    }
}

// Returns false to close; *consumed gets the bytes used.
static bool Receive(FileSrv* srv, const uint8_t* data, uint32_t bytes, uint32_t* consumed,
                    std::unique_lock<std::mutex>& lock) {
    uint32_t now = ExeTimeGetMs();
    srv->lastRecv = srv->lastSend = now;
    uint32_t at = 0;
    *consumed = 0;
    NtSocket* sock = srv->sock;
    while (at < bytes) {
        if (srv->msgEnd) {
            uint32_t take = srv->msgEnd - srv->msgHeld;
            if (take > bytes - at)
                take = bytes - at;
            MemCopy(srv->msgAlloc + srv->msgHeld, data + at, take);
            srv->msgHeld += take;
            at += take;
            *consumed = at;
            if (srv->msgHeld < srv->msgEnd)
                break;
            uint32_t length = srv->msgEnd;
            srv->msgEnd = srv->msgHeld = 0;
            if (!Dispatch(srv, srv->msgAlloc, length, lock))
                return false;
        } else {
            if (bytes - at < FILESRV_HEADER_BYTES)
                break;
            const uint8_t* p = data + at;
            uint8_t seq = p[0];
            if (seq == (uint8_t)(srv->serverSeq + 1)) {
                srv->serverSeq = seq;
                Advance(srv);
            } else if (seq != srv->serverSeq) {
                LogWrite(LOG_TYPE_ERROR, "File server: sequence %#x after %#x", seq, srv->serverSeq);
                return false;
            }
            uint32_t length = MemLoad16(p + 2);
            if (length < FILESRV_HEADER_BYTES || length > FILESRV_MAX_PACKET) {
                LogWrite(LOG_TYPE_ERROR, "File server: packet length %u", length);
                return false;
            }
            if (p[1] >= FILESRV_MSG_WINDOW) {
                LogWrite(LOG_TYPE_ERROR, "File server: packet type %u", p[1]);
                return false;
            }
            if (length > FILESRV_IN_PLACE_PACKET) {
                if (!srv->msgAlloc)
                    srv->msgAlloc = (uint8_t*)MEM_ALLOC(FILESRV_MAX_PACKET, 0);
                srv->msgEnd = length;
                srv->msgHeld = 0;
                continue;
            }
            if (bytes - at < length)
                break;
            at += length;
            *consumed = at;
            if (!Dispatch(srv, p, length, lock)) {
                LogWrite(LOG_TYPE_ERROR, "File server: packet type %u refused", p[1]);
                return false;
            }
        }
        // An up-call may have let another thread close or release this server.
        if (srv->sock != sock)
            return false;
    }
    return true;
}

// Socket events.

static int Notify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    int result = 1;
    bool sync;
    {
        std::unique_lock<std::mutex> lock(s_lock);
        switch (code) {
            case IO_SOCK_NOTIFY_FAILED: {
                FileSrv* srv = (FileSrv*)((IoSockConnectInfo*)info)->userValue;
                --s_connects;
                --s_dcConnects[srv->dc];
                srv->connectId = 0;
                srv->flags |= SRV_FLAG_SWITCH_PORT;
                StartConnects((int)srv->dc);
                Choose();
                result = 0;
                break;
            }
            case IO_SOCK_NOTIFY_CONNECTED: {
                FileSrv* srv = (FileSrv*)*userWord;
                --s_connects;
                srv->connectId = 0;
                srv->sock = sock;
                srv->bytesSinceAck = 0;
                srv->fastCount = srv->slowCount = 0;
                srv->lastRecv = srv->lastSend = ExeTimeGetMs();
                srv->clientSeq = srv->serverSeq = FILESRV_FIRST_SEQUENCE;
                srv->seqAdvanceTime = srv->lastRecv;
                srv->windowTold = srv->window[0] = FILESRV_WINDOW_START;
                srv->window[1] = FILESRV_WINDOW_BACKGROUND;
                srv->msgEnd = srv->msgHeld = 0;
                if (s_stopping)
                    IoSockDisconnect(sock, 0);
                break;
            }
            case IO_SOCK_NOTIFY_DISCONNECTED: {
                FileSrv* srv = (FileSrv*)*userWord;
                srv->sock = nullptr;
                if (!(srv->flags & SRV_FLAG_READY))
                    srv->flags |= SRV_FLAG_SWITCH_PORT;
                --s_dcConnects[srv->dc];
                MemFree(srv->msgAlloc);
                srv->msgAlloc = nullptr;
                srv->msgEnd = srv->msgHeld = 0;
                Release(srv);
                StartConnects((int)srv->dc);
                Choose();
                lock.unlock();
                IoSockDelete(sock);
                lock.lock();
                break;
            }
            case IO_SOCK_NOTIFY_DATA: {
                FileSrv* srv = (FileSrv*)*userWord;
                IoSockReadInfo* read = (IoSockReadInfo*)info;
                uint32_t consumed = 0;
                if (!srv->sock || !Receive(srv, read->buffer, read->bytes, &consumed, lock)) {
                    // The disconnect that follows releases the server; the file and the
                    // current choice go now so that nothing more is taken from it.
                    if (srv->sock == sock) {
                        Release(srv);
                        Choose();
                    }
                    result = 0;
                }
                read->consumed = consumed;
                break;
            }
            case IO_SOCK_NOTIFY_WRITTEN:
                break;
            default:
                break;
        }
        // Most events are data for the current server, which leave nothing to tell; a sync
        // under way on another thread sees any change itself.
        sync = s_told != s_currSrv && !s_syncing;
    }
    if (sync)
        SyncClient();
    return result;
}

// Ticks.

static int Tick(void*) {
    bool save = false;
    uint32_t port = 0;
    {
        std::unique_lock<std::mutex> lock(s_lock);
        if (s_stopping)
            return TIMER_STOP;
        if (s_saveCountdown && !--s_saveCountdown) {
            save = true;
            port = s_port;
        }
        uint32_t now = ExeTimeGetMs();
        if (FileSrv* srv = s_currSrv) {
            if (now - srv->lastSend >= KEEP_ALIVE_MS) {
                uint8_t packet[4];
                PutHeader(packet, srv, FILESRV_MSG_KEEP_ALIVE, 4);
                Send(srv, packet, 4);
            }
            if (now - srv->lastRecv >= (s_active ? ACTIVE_TIMEOUT_MS : IDLE_TIMEOUT_MS)) {
                LogWrite(LOG_TYPE_ERROR, "File server: nothing received for %u ms", now - srv->lastRecv);
                CloseSocket(srv);
                Release(srv);
                Choose();
            }
        } else {
            LookupRound(false);
            StartConnects(-1);
            Choose();
        }
    }
    if (save)
        SavePort(port);
    StartLookups();
    SyncClient();
    return TICK_MS;
}

// Interface.

void FileSrvStart(unsigned nameFlags, const FileSrvClient* client, PropContext* context) {
    ASSERT(client);
    ReadSettings();
    {
        std::lock_guard<std::mutex> guard(s_lock);
        ASSERT(s_stopping);
        ASSERT(s_servers.empty());
        if (!s_dcList)
            s_dcList = new TList<FileSrv>[FILESRV_DATA_CENTRES]{TList<FileSrv>(&FileSrv::dcLink),
                                                                TList<FileSrv>(&FileSrv::dcLink),
                                                                TList<FileSrv>(&FileSrv::dcLink)};
        s_stopping = false;
        s_nameFlags = nameFlags;
        s_client = *client;
        MemCopy(s_dns2dc, s_dns2dcStart, sizeof(s_dns2dc));
        s_lookupMask = 0;
        s_lookupDone = false;
        s_connects = 0;
        MemZero(s_dcConnects, sizeof(s_dcConnects));
        s_saveCountdown = 0;
        s_mode = 0;
        s_active = false;
        s_totalBytes = 0;
        s_currSrv = s_told = nullptr;
        s_hopeTime = ExeTimeGetMs();
        s_toLookCount = 0;
        LookupRound(true);
    }
    StartLookups();
    TimerCreate(&s_tickTimer, Tick, TICK_MS, nullptr, context);
}

void FileSrvStop() {
    if (s_tickTimer) {
        TimerDelete(s_tickTimer, true);
        s_tickTimer = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_stopping && s_servers.empty())
            return;
        s_stopping = true;
        for (FileSrv* srv : s_servers)
            CloseSocket(srv);
        s_currSrv = nullptr;
        DropFile();
        // Lookups chosen and not yet started are never started.
        for (unsigned i = 0; i < s_toLookCount; ++i)
            s_lookupMask &= ~(1u << s_toLook[i].index);
        s_toLookCount = 0;
    }
    IoSockConnectCancel(Notify, 0);
    AddrLookupCancel(LookupDone, 0);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(s_lock);
            for (size_t i = 0; i < s_servers.size();) {
                FileSrv* srv = s_servers[i];
                if (srv->connectId || srv->sock) {
                    ++i;
                    continue;
                }
                s_servers.erase(s_servers.begin() + (ptrdiff_t)i);
                srv->~FileSrv();
                MemFree(srv);
            }
            if (!s_lookupMask && s_servers.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> guard(s_lock);
    s_told = nullptr;
    s_client = {};
}

EFileCliState FileSrvGetState() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_currSrv)
        return FILECLI_STATE_CONNECTED;
    // Servers that resolve but never answer must not keep start-up connecting for ever.
    if (!s_servers.empty())
        return ExeTimeGetMs() - s_hopeTime >= s_failMs ? FILECLI_STATE_CONNECT_FAILURE : FILECLI_STATE_CONNECTING;
    return s_lookupMask ? FILECLI_STATE_LOOKUP : FILECLI_STATE_CONNECT_FAILURE;
}

void FileSrvGetFileProgress(FileCliProgress* progress) {
    ASSERT(progress);
    std::lock_guard<std::mutex> guard(s_lock);
    progress->fileBytesDone = s_fileId ? s_fileReceived : 0;
    progress->fileBytesTotal = s_fileId ? s_fileCompressed : 0;
    progress->totalBytes = s_totalBytes;
}

void FileSrvRequest(unsigned count, const FileSrvRequestEntry* entries) {
    ASSERT(count && count <= FILESRV_MAX_REQUEST);
    ASSERT(entries);
    std::lock_guard<std::mutex> guard(s_lock);
    FileSrv* srv = s_currSrv;
    if (!srv)
        return;
    uint8_t packet[8 + FILESRV_HEADER_BYTES + 8 * FILESRV_MAX_REQUEST];
    AdvanceClientSeq(srv);
    unsigned at = 0;
    if (srv->bytesSinceAck)
        at = PutAck(packet, srv);
    PutHeader(packet + at, srv, FILESRV_MSG_REQUEST, FILESRV_HEADER_BYTES + 8 * count);
    at += FILESRV_HEADER_BYTES;
    for (unsigned i = 0; i < count; ++i, at += 8) {
        MemStore32(packet + at, entries[i].fileId);
        MemStore32(packet + at + 4, entries[i].deltaFileId);
    }
    Send(srv, packet, at);
}

void FileSrvCancelAll() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (FileSrv* srv = s_currSrv) {
        uint8_t packet[4];
        PutHeader(packet, srv, FILESRV_MSG_FLUSH, 4);
        Send(srv, packet, 4);
    }
}

void FileSrvSetActive(bool active) {
    std::lock_guard<std::mutex> guard(s_lock);
    bool was = s_active;
    s_active = active;
    if (active && !was && s_currSrv)
        s_currSrv->lastRecv = s_currSrv->lastSend = ExeTimeGetMs();
}

void FileSrvSetMode(unsigned mode) {
    ASSERT(mode < 2);
    std::lock_guard<std::mutex> guard(s_lock);
    s_mode = mode;
    if (s_currSrv)
        SendWindow(s_currSrv);
}

void FileSrvDropCurrent() {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (FileSrv* srv = s_currSrv) {
            CloseSocket(srv);
            Release(srv);
            Choose();
        }
    }
}

unsigned FileSrvGetPort() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_port;
}

bool IFileSrvFeed(const FileSrvClient* client, const uint8_t* data, uint32_t bytes, uint32_t pieceBytes) {
    ASSERT(client && pieceBytes);
    std::unique_lock<std::mutex> lock(s_lock);
    ASSERT(s_stopping && s_servers.empty() && !s_currSrv);
    // No socket: whatever the receiver answers goes nowhere. While stopping, nothing else runs.
    FileSrv* srv = new (MEM_ALLOC(sizeof(FileSrv), MEM_FLAG_ZERO)) FileSrv();
    srv->flags = SRV_FLAG_READY;
    srv->clientSeq = srv->serverSeq = FILESRV_FIRST_SEQUENCE;
    srv->windowTold = srv->window[0] = FILESRV_WINDOW_START;
    srv->window[1] = FILESRV_WINDOW_BACKGROUND;
    s_currSrv = srv;
    s_client = *client;
    s_active = false;
    s_mode = 0;
    std::vector<uint8_t> held;
    bool open = true;
    for (uint32_t at = 0; open && at < bytes;) {
        uint32_t take = bytes - at < pieceBytes ? bytes - at : pieceBytes;
        held.insert(held.end(), data + at, data + at + take);
        at += take;
        uint32_t consumed = 0;
        open = Receive(srv, held.data(), (uint32_t)held.size(), &consumed, lock);
        ASSERT(consumed <= held.size());
        held.erase(held.begin(), held.begin() + consumed);
    }
    DropFile();
    MemFree(srv->msgAlloc);
    srv->~FileSrv();
    MemFree(srv);
    s_currSrv = nullptr;
    s_client = {};
    return open;
}
