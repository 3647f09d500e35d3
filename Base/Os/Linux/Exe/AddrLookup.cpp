#include "Base/Os/Linux/Exe/AddrLookup.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>

struct Lookup {
    TLink link;
    AddrLookupProc proc;
    uintptr_t param;
    uint32_t cancelId;
    unsigned port;
    bool started;  // the resolver has it
    bool cancelled;
    char16_t name[ADDR_LOOKUP_NAME_CHARS];
};

// The lookup thread's message queue: whoever changes the lookup list wakes it here.
struct LookupWindow {
    std::condition_variable changed;
};

static std::mutex s_lookupLock;
static std::condition_variable s_lookupReady;
static TList<Lookup>& s_lookups = *new TList<Lookup>(&Lookup::link);
static LookupWindow* s_lookupWindow;
static ThreadHandle* s_lookupThread;
static bool s_lookupQuit;
static uint32_t s_nextLookupCancelId = 1;

static void LookupComplete(Lookup* lookup, unsigned count, const NetAddr* addrs) {
    lookup->proc(lookup->param, lookup->name, count, addrs);
    ASSERT(!lookup->link.IsLinked());
    lookup->~Lookup();
    MemFree(lookup);
    IoPerfCounterAdd(IOPERF_LOOKUPS_PENDING, -1);
}

// The name without its ":port" suffix, as the resolver wants it.
static void QueryName(const Lookup* lookup, char* query, unsigned bytes) {
    char16_t host[ADDR_LOOKUP_NAME_CHARS];
    StrCopy(host, lookup->name, ADDR_LOOKUP_NAME_CHARS);
    if (char16_t* colon = StrChr(host, u':'))
        *colon = 0;
    StrUtf16ToUtf8(query, bytes, host);
}

static void Resolve(const char* query, unsigned port, TArray<NetAddr>* addrs) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(query, nullptr, &hints, &result))
        return;
    for (addrinfo* info = result; info; info = info->ai_next) {
        if (info->ai_family != AF_INET || info->ai_addrlen < sizeof(sockaddr_in))
            continue;
        NetAddr addr = {};
        addr.family = NET_ADDR_FAMILY_IPV4;
        AddrSetPort(&addr, port);
        addr.addr = ((const sockaddr_in*)info->ai_addr)->sin_addr.s_addr;
        addrs->Add(addr);
    }
    freeaddrinfo(result);
}

static unsigned LookupThreadProc(ThreadRec* thread) {
    (void)thread;
    LookupWindow window;
    TArray<NetAddr> addrs;
    char query[ADDR_LOOKUP_NAME_CHARS * 3];

    std::unique_lock<std::mutex> lock(s_lookupLock);
    s_lookupWindow = &window;
    s_lookupReady.notify_all();
    while (!s_lookupQuit) {
        Lookup* lookup = s_lookups.Head();
        while (lookup && lookup->started)
            lookup = s_lookups.Next(lookup);
        if (!lookup) {
            window.changed.wait(lock);
            continue;
        }
        lookup->started = true;
        addrs.SetCount(0);
        if (!lookup->cancelled) {
            QueryName(lookup, query, sizeof(query));
            unsigned port = lookup->port;
            lock.unlock();
            Resolve(query, port, &addrs);
            lock.lock();
        }
        s_lookups.Unlink(lookup);
        bool answered = !lookup->cancelled && addrs.Count();
        lock.unlock();
        LookupComplete(lookup, answered ? addrs.Count() : 0, answered ? addrs.Ptr() : nullptr);
        lock.lock();
    }

    while (Lookup* lookup = s_lookups.Head()) {
        s_lookups.Unlink(lookup);
        lock.unlock();
        LookupComplete(lookup, 0, nullptr);
        lock.lock();
    }
    s_lookupWindow = nullptr;
    return 0;
}

void AddrLookupName(uint32_t* cancelId, AddrLookupProc lookupProc, const char16_t* name, unsigned defaultPort,
                    uintptr_t param) {
    ASSERT(lookupProc);
    ASSERT(name);
    IoInit();
    IoPerfCounterAdd(IOPERF_LOOKUPS_PENDING, 1);
    IoPerfCounterAdd(IOPERF_LOOKUPS_STARTED, 1);

    Lookup* lookup = new (MEM_ALLOC(sizeof(Lookup), MEM_FLAG_ZERO)) Lookup();
    lookup->proc = lookupProc;
    lookup->param = param;
    lookup->port = defaultPort;
    StrCopy(lookup->name, name, ADDR_LOOKUP_NAME_CHARS);
    // A cut name would look up some other host.
    if (StrLen(name) >= ADDR_LOOKUP_NAME_CHARS)
        lookup->cancelled = true;
    if (const char16_t* colon = StrChr(lookup->name, u':')) {
        uint32_t port = StrToUnsigned(colon + 1, nullptr, 10);
        if (port && port <= 0xFFFF)
            lookup->port = port;
    }

    std::unique_lock<std::mutex> lock(s_lookupLock);
    ASSERT(s_nextLookupCancelId & 1);
    lookup->cancelId = s_nextLookupCancelId;
    s_nextLookupCancelId += 2;
    *cancelId = lookup->cancelId;
    if (s_lookupQuit) {
        // After the shutdown no thread answers: the lookup fails at once.
        lock.unlock();
        LookupComplete(lookup, 0, nullptr);
        return;
    }
    s_lookups.Link(lookup);
    if (!s_lookupThread) {
        s_lookupThread = ThreadCreate(LookupThreadProc, nullptr, u"ExeLookup");
        s_lookupReady.wait(lock, [] { return s_lookupWindow != nullptr; });
        ASSERT(s_lookupWindow);
    }
    s_lookupWindow->changed.notify_one();
}

void AddrLookupCancel(AddrLookupProc lookupProc, uint32_t cancelId) {
    std::lock_guard<std::mutex> guard(s_lookupLock);
    for (Lookup* lookup = s_lookups.Head(); lookup; lookup = s_lookups.Next(lookup)) {
        if (lookup->proc == lookupProc && (!cancelId || lookup->cancelId == cancelId))
            lookup->cancelled = true;
    }
    if (s_lookupWindow)
        s_lookupWindow->changed.notify_one();
}

void AddrLookupShutdown(unsigned waitMs) {
    ThreadHandle* thread;
    {
        std::lock_guard<std::mutex> guard(s_lookupLock);
        s_lookupQuit = true;
        thread = s_lookupThread;
        s_lookupThread = nullptr;
        if (s_lookupWindow)
            s_lookupWindow->changed.notify_one();
    }
    if (thread) {
        ThreadWait(thread, waitMs);
        ThreadClose(thread);
    }
    std::lock_guard<std::mutex> guard(s_lookupLock);
    ASSERT(!s_lookupWindow);
}
