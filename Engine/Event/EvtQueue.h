#pragma once
// The event queue: a thread-safe byte queue of event records. Any thread may push; one
// reader at a time takes everything queued in one lock hold and walks it without the lock.
// Records never span blocks, and emptied blocks are kept for reuse, so a warm queue does
// not allocate per post.
//
// Record: u16 id (bit 15 set when live), u16 payload bytes, payload, padding to 4 bytes.

#include "Base/Rtl/List.h"

#include <atomic>
#include <stdint.h>

constexpr unsigned EVT_QUEUE_SOURCE_FLAG = 0x8000;
constexpr unsigned EVT_QUEUE_BLOCK_BYTES = 8192;

enum : uint32_t {
    EVT_QUEUE_FLAG_CLOSED = 1,     // an EVENT_QUIT was queued: nothing more is accepted
    EVT_QUEUE_FLAG_MARK_LIVE = 2,  // posts through the queue's own mark are live
};

struct EvtQueueBlock {
    TLink link;
    uint32_t capacity;
    uint32_t read;
    uint32_t write;
    uint32_t reserved;
    // capacity bytes of records follow the block
};

struct EvtQueueReader;

// The queue's critical section. It is held for a few dozen instructions, so a thread that
// finds it taken spins a little before it sleeps, as a critical section with a spin count
// does; a sleeping waiter costs the holder a wake-up call when it leaves.
class CEvtQueueLock {
public:
    void lock();
    void unlock();

private:
    std::atomic<uint32_t> m_state{0};  // 0 free, 1 held, 2 held with sleepers
};

struct EvtQueue {
    CEvtQueueLock lock;
    // Whether filled holds a block, set under the lock. A reader looks at it first, so that a
    // pass over an empty queue takes no lock. It lies 64 bytes past the lock, so never on the
    // lock's cache line, which every post writes: a reader that looks does not slow them.
    uint8_t lockLine[64 - sizeof(CEvtQueueLock)];
    std::atomic<bool> hasFilled{false};
    uint32_t flags = 0;
    TList<EvtQueueBlock> filled{&EvtQueueBlock::link};
    TList<EvtQueueBlock> free{&EvtQueueBlock::link};
    TList<EvtQueueReader> readers;  // those that took blocks
    // The bytes of every block the queue and its readers hold, and the most they ever held.
    std::atomic<size_t> blockBytes{0};
    std::atomic<size_t> peakBlockBytes{0};
};

struct EvtQueueReader {
    TLink link;
    EvtQueue* queue = nullptr;
    TList<EvtQueueBlock> blocks{&EvtQueueBlock::link};   // taken from the queue, oldest first
    TList<EvtQueueBlock> emptied{&EvtQueueBlock::link};  // back to the free list at the end
    uint32_t lastRecord = 0;                              // offset of the record read last
    bool hasLast = false;
    bool linked = false;                                  // in the queue's readers
};

struct EvtQueueEvent {
    unsigned id;
    unsigned bytes;
    bool live;
    const void* data;
};

void EvtQueueInit(EvtQueue* queue, bool markLive);
// Ends open reads and frees every block.
void EvtQueueDestroy(EvtQueue* queue);

// False when the queue is closed or the payload is over 0xFFFF bytes. An EVENT_QUIT
// closes the queue.
bool EvtQueuePush(EvtQueue* queue, unsigned id, unsigned bytes, const void* data, unsigned bytes2,
                  const void* data2, bool live);
bool EvtQueuePushMarked(EvtQueue* queue, unsigned id, unsigned bytes, const void* data, unsigned bytes2 = 0,
                        const void* data2 = nullptr);
// EVENT_MESSAGE {messageId, target, bytes, data} with the queue's own live mark.
bool EvtQueuePostMessage(EvtQueue* queue, uint32_t messageId, uintptr_t target, const void* data, unsigned bytes);

void EvtQueueBeginRead(EvtQueue* queue, EvtQueueReader* reader);
bool EvtQueueReadNext(EvtQueueReader* reader, EvtQueueEvent* event);
// Steps back over the record read last, so that the next read or pass sees it again.
void EvtQueueUnread(EvtQueueReader* reader);
// Unread records go back to the front of the queue.
void EvtQueueEndRead(EvtQueueReader* reader);

bool EvtQueueIsEmpty(EvtQueue* queue);
unsigned EvtQueuePendingBytes(EvtQueue* queue);
// The memory of the queue's blocks (records, room and kept blocks); *peak: the most so far.
size_t EvtQueueBlockBytes(const EvtQueue* queue, size_t* peak);
