#include "Base/Os/Linux/Exe/Nt/NtPort.h"

#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Base/Rtl/Mem.h"

#include <errno.h>
#include <mutex>
#include <new>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

// Waiting workers sleep in epoll_wait. A post wakes one of them by adding a token to the
// eventfd (semaphore mode: each read takes one), but only when more workers sleep than
// tokens are outstanding, so a busy pool posts without a system call.
struct NtPort {
    std::mutex lock;
    NtOp* head = nullptr;
    NtOp* tail = nullptr;
    unsigned empty = 0;
    unsigned sleepers = 0;
    unsigned tokens = 0;
    int epollFd = -1;
    int eventFd = -1;
};

static constexpr unsigned WAIT_INFINITE = 0xFFFFFFFF;

static uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

NtPort* NtPortCreate() {
    int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0)
        return nullptr;
    int eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    if (eventFd < 0) {
        int error = errno;
        close(epollFd);
        errno = error;
        return nullptr;
    }
    // The eventfd's entry carries no pointer; watches always carry theirs.
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, eventFd, &event) < 0) {
        int error = errno;
        close(eventFd);
        close(epollFd);
        errno = error;
        return nullptr;
    }
    NtPort* port = new (MEM_ALLOC(sizeof(NtPort), 0)) NtPort;
    port->epollFd = epollFd;
    port->eventFd = eventFd;
    return port;
}

void NtPortDestroy(NtPort* port) {
    if (!port)
        return;
    close(port->eventFd);
    close(port->epollFd);
    port->~NtPort();
    MemFree(port);
}

// With the lock held; returns whether a sleeper must be woken.
static bool WakeNeeded(NtPort* port) {
    if (port->sleepers <= port->tokens)
        return false;
    ++port->tokens;
    return true;
}

static void Wake(NtPort* port, unsigned count) {
    uint64_t value = 1;
    while (count--) {
        // Only an overflowing counter could refuse, and tokens never come near it.
        ssize_t written = write(port->eventFd, &value, sizeof(value));
        (void)written;
    }
}

void NtPortPost(NtPort* port, void* key, NtOp* op, uint32_t bytes) {
    op->portNext = nullptr;
    op->portKey = key;
    op->portBytes = bytes;
    bool wake;
    {
        std::lock_guard<std::mutex> guard(port->lock);
        if (port->tail)
            port->tail->portNext = op;
        else
            port->head = op;
        port->tail = op;
        wake = WakeNeeded(port);
    }
    if (wake)
        Wake(port, 1);
}

void NtPortPostEmpty(NtPort* port, unsigned count) {
    unsigned wakes = 0;
    {
        std::lock_guard<std::mutex> guard(port->lock);
        port->empty += count;
        for (unsigned i = 0; i < count && WakeNeeded(port); ++i)
            ++wakes;
    }
    Wake(port, wakes);
}

// With the lock held.
static bool Take(NtPort* port, NtPacket* packet) {
    if (NtOp* op = port->head) {
        port->head = op->portNext;
        if (!port->head)
            port->tail = nullptr;
        packet->key = op->portKey;
        packet->op = op;
        packet->bytes = op->portBytes;
        return true;
    }
    if (port->empty) {
        --port->empty;
        packet->key = nullptr;
        packet->op = nullptr;
        packet->bytes = 0;
        return true;
    }
    return false;
}

static uint32_t WatchEvents(uint32_t events) {
    uint32_t result = 0;
    if (events & EPOLLIN)
        result |= NT_WATCH_READ;
    if (events & EPOLLOUT)
        result |= NT_WATCH_WRITE;
    if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
        result |= NT_WATCH_HANGUP;
    return result;
}

int NtPortGet(NtPort* port, unsigned waitMs, NtPacket* packet) {
    uint64_t deadline = waitMs == WAIT_INFINITE ? 0 : NowMs() + waitMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(port->lock);
            if (Take(port, packet))
                return NT_PORT_PACKET;
            // A poll looks at the queue only: watched descriptors wake the waiters that sleep.
            if (!waitMs)
                return NT_PORT_TIMEOUT;
            ++port->sleepers;
        }

        int timeout = -1;
        if (waitMs != WAIT_INFINITE) {
            uint64_t now = NowMs();
            uint64_t left = now >= deadline ? 0 : deadline - now;
            timeout = left < 0x7FFFFFFF ? (int)left : 0x7FFFFFFF;
        }
        epoll_event event;
        int count = epoll_wait(port->epollFd, &event, 1, timeout);
        int error = errno;

        bool token = false;
        if (count == 1 && !event.data.ptr) {
            uint64_t value;
            token = read(port->eventFd, &value, sizeof(value)) == sizeof(value);
        }
        {
            std::lock_guard<std::mutex> guard(port->lock);
            --port->sleepers;
            if (token)
                --port->tokens;
            if (count == 0 && Take(port, packet))
                return NT_PORT_PACKET;
        }

        if (count == 1 && event.data.ptr) {
            packet->key = event.data.ptr;
            packet->op = nullptr;
            packet->bytes = WatchEvents(event.events);
            return NT_PORT_WATCH;
        }
        if (count < 0 && error != EINTR)
            return NT_PORT_TIMEOUT;
        if (count == 0 && timeout == 0)
            return NT_PORT_TIMEOUT;
    }
}

bool NtPortWatch(NtPort* port, int fd, uint32_t events, NtWatch* watch) {
    epoll_event event = {};
    // A peer's half close matters to readers only: a writer waiting for room would be
    // woken by it again and again.
    event.events = EPOLLONESHOT;
    if (events & NT_WATCH_READ)
        event.events |= EPOLLIN | EPOLLRDHUP;
    if (events & NT_WATCH_WRITE)
        event.events |= EPOLLOUT;
    event.data.ptr = watch;
    if (epoll_ctl(port->epollFd, EPOLL_CTL_MOD, fd, &event) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    return epoll_ctl(port->epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

void NtPortUnwatch(NtPort* port, int fd) {
    epoll_ctl(port->epollFd, EPOLL_CTL_DEL, fd, nullptr);
}
