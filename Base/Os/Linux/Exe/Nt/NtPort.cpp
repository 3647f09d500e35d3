#include "Base/Os/Linux/Exe/Nt/NtPort.h"

#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Base/Rtl/Mem.h"

#include <atomic>
#include <errno.h>
#include <mutex>
#include <new>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

// Waiting workers sleep in epoll_wait. A post wakes one of them by adding a token to the
// eventfd (semaphore mode: each read takes one), but only when more workers sleep than
// tokens are outstanding, so a busy pool posts without a system call. Before sleeping, up
// to maxSpinners waiters watch the queue for a short while: a packet they can take needs
// no wake-up at all, which is most of the cost of a short request.
struct NtPort {
    std::mutex lock;
    NtOp* head = nullptr;
    NtOp* tail = nullptr;
    unsigned empty = 0;
    unsigned queued = 0;  // packets in the queue, empty ones included
    std::atomic<unsigned> queuedSeen{0};  // the same, for spinners to read without the lock
    unsigned sleepers = 0;
    unsigned tokens = 0;
    unsigned spinners = 0;
    unsigned maxSpinners = 0;
    int epollFd = -1;
    int eventFd = -1;
};

static constexpr unsigned WAIT_INFINITE = 0xFFFFFFFF;
// How long a waiter watches the queue before it sleeps: a few round trips of a short
// request, far below a scheduler's time slice.
static constexpr uint64_t SPIN_NS = 50000;
static constexpr unsigned SPIN_CLOCK_STEPS = 32;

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

static uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000 + (uint64_t)ts.tv_nsec;
}

static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void NtPortSetSpinners(NtPort* port, unsigned count) {
    std::lock_guard<std::mutex> guard(port->lock);
    port->maxSpinners = count;
}

static void SetQueued(NtPort* port, unsigned queued) {
    port->queued = queued;
    port->queuedSeen.store(queued, std::memory_order_release);
}

// With the lock held, after a packet was queued; returns whether a sleeper must be woken.
// Each spinner takes one of the queued packets by itself.
static bool WakeNeeded(NtPort* port) {
    if (port->sleepers <= port->tokens || port->queued <= port->spinners)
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
        SetQueued(port, port->queued + 1);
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
        // Each empty packet is weighed as if it were posted alone.
        for (unsigned i = 0; i < count; ++i) {
            SetQueued(port, port->queued + 1);
            if (WakeNeeded(port))
                ++wakes;
        }
    }
    Wake(port, wakes);
}

// With the lock held.
static bool Take(NtPort* port, NtPacket* packet) {
    if (port->queued)
        SetQueued(port, port->queued - 1);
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

// Watches the queue for up to SPIN_NS, with the lock released; true when a packet was
// taken. The caller counted itself among the spinners; this uncounts it, under the lock,
// before a last look at the queue, so that a post which relied on it is never missed.
static bool Spin(NtPort* port, NtPacket* packet) {
    uint64_t end = NowNs() + SPIN_NS;
    for (;;) {
        for (unsigned i = 0; i < SPIN_CLOCK_STEPS && !port->queuedSeen.load(std::memory_order_relaxed); ++i)
            CpuRelax();
        bool seen = port->queuedSeen.load(std::memory_order_relaxed) != 0;
        if (seen || NowNs() >= end) {
            std::lock_guard<std::mutex> guard(port->lock);
            if (Take(port, packet)) {
                --port->spinners;
                return true;
            }
            if (!seen) {
                --port->spinners;
                return false;
            }
        }
    }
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
    bool spin = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(port->lock);
            if (Take(port, packet))
                return NT_PORT_PACKET;
            // A poll looks at the queue only: watched descriptors wake the waiters that sleep.
            if (!waitMs)
                return NT_PORT_TIMEOUT;
            spin = port->spinners < port->maxSpinners;
            if (spin)
                ++port->spinners;
            else
                ++port->sleepers;
        }
        if (spin) {
            if (Spin(port, packet))
                return NT_PORT_PACKET;
            spin = false;
            std::lock_guard<std::mutex> guard(port->lock);
            if (Take(port, packet))
                return NT_PORT_PACKET;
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
