#pragma once
// The completion queue the workers wait on: posted packets in FIFO order, woken through
// an eventfd, and descriptors watched with epoll, so sockets complete on the same pool.

#include <stdint.h>

struct NtOp;
struct NtPort;

struct NtPacket {
    void* key;
    NtOp* op;  // null: an empty packet
    uint32_t bytes;
};

// A watched descriptor: proc runs on the worker that saw it ready. Watches are one-shot;
// arm again for the next event.
struct NtWatch {
    void (*proc)(NtWatch* watch, uint32_t events);
};

enum : uint32_t {
    NT_WATCH_READ = 1,
    NT_WATCH_WRITE = 2,
    NT_WATCH_HANGUP = 4,  // reported, never asked for
};

enum : int {
    NT_PORT_TIMEOUT,
    NT_PORT_PACKET,
    NT_PORT_WATCH,  // packet.key is the NtWatch, packet.bytes the NT_WATCH_* events
};

// Null when the system refuses (errno tells why).
NtPort* NtPortCreate();
void NtPortDestroy(NtPort* port);
// How many waiters may watch the queue for a moment before they sleep (0 at creation).
// Keep it below the number of waiters, so that some always sleep in the watch queue.
void NtPortSetSpinners(NtPort* port, unsigned count);

// op's port fields hold the packet until a worker takes it.
void NtPortPost(NtPort* port, void* key, NtOp* op, uint32_t bytes);
void NtPortPostEmpty(NtPort* port, unsigned count);
// Waits up to waitMs (0xFFFFFFFF: no limit). A wait of 0 only takes a posted packet;
// watch events go to waiters that sleep.
int NtPortGet(NtPort* port, unsigned waitMs, NtPacket* packet);

// Arms fd for one event of events; false with errno on failure.
bool NtPortWatch(NtPort* port, int fd, uint32_t events, NtWatch* watch);
void NtPortUnwatch(NtPort* port, int fd);
