#include "Engine/Event/EvtQueue.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Event/EvtTypes.h"

#include <mutex>

static constexpr unsigned RECORD_HEADER_BYTES = 4;
static constexpr unsigned MAX_PAYLOAD_BYTES = 0xFFFF;
static constexpr unsigned LARGE_BLOCK_STEP = 1024;

static_assert(sizeof(EvtQueueBlock) % 8 == 0, "records start 8-byte aligned");

// A waiter looks at the lock 40 times, pausing twice as long each time up to 16 pauses (some
// microseconds in all), before it sleeps. The pauses keep it from pulling the lock's line
// away from the holder between looks, which would slow every post.
static constexpr unsigned LOCK_SPINS = 40;
static constexpr unsigned LOCK_MAX_PAUSES = 16;

void CEvtQueueLock::lock() {
    uint32_t state = 0;
    if (m_state.compare_exchange_strong(state, 1, std::memory_order_acquire))
        return;
    for (unsigned spin = 0, wait = 1; spin < LOCK_SPINS; ++spin, wait = wait < LOCK_MAX_PAUSES ? wait * 2 : wait) {
#if defined(__x86_64__)
        for (unsigned k = 0; k < wait; ++k)
            __builtin_ia32_pause();
#endif
        state = 0;
        if (m_state.load(std::memory_order_relaxed) == 0 &&
            m_state.compare_exchange_weak(state, 1, std::memory_order_acquire))
            return;
    }
    // Marked as having a sleeper whenever this thread may sleep, so that the holder wakes one.
    while (m_state.exchange(2, std::memory_order_acquire) != 0)
        m_state.wait(2, std::memory_order_relaxed);
}

void CEvtQueueLock::unlock() {
    if (m_state.exchange(0, std::memory_order_release) == 2)
        m_state.notify_one();
}

static uint8_t* BlockData(EvtQueueBlock* block) {
    return (uint8_t*)(block + 1);
}

static unsigned Align4(unsigned bytes) {
    return (bytes + 3) & ~3u;
}

static void FreeBlocks(EvtQueue* queue, TList<EvtQueueBlock>* list) {
    while (EvtQueueBlock* block = list->Head()) {
        list->Unlink(block);
        queue->blockBytes.fetch_sub(sizeof(EvtQueueBlock) + block->capacity, std::memory_order_relaxed);
        block->~EvtQueueBlock();
        MemFree(block);
    }
}

// A block with room for a record of size bytes, from the free list when one is large enough.
static EvtQueueBlock* TakeBlock(EvtQueue* queue, unsigned size) {
    for (EvtQueueBlock* block = queue->free.Head(); block; block = queue->free.Next(block)) {
        if (block->capacity >= size) {
            block->read = block->write = 0;
            return block;
        }
    }
    unsigned capacity = EVT_QUEUE_BLOCK_BYTES;
    if (size > capacity)
        capacity = (size + LARGE_BLOCK_STEP - 1) / LARGE_BLOCK_STEP * LARGE_BLOCK_STEP;
    void* memory = MEM_ALLOC(sizeof(EvtQueueBlock) + capacity, 0);
    EvtQueueBlock* block = new (memory) EvtQueueBlock;
    block->capacity = capacity;
    block->read = block->write = 0;
    block->reserved = 0;
    size_t held = queue->blockBytes.fetch_add(sizeof(EvtQueueBlock) + capacity, std::memory_order_relaxed) +
                  sizeof(EvtQueueBlock) + capacity;
    // Only taken under the lock, so no other thread raises the peak meanwhile.
    if (held > queue->peakBlockBytes.load(std::memory_order_relaxed))
        queue->peakBlockBytes.store(held, std::memory_order_relaxed);
    return block;
}

void EvtQueueInit(EvtQueue* queue, bool markLive) {
    queue->readers.SetLinkOffset(ListMemberOffset(&EvtQueueReader::link));
    queue->flags = markLive ? (uint32_t)EVT_QUEUE_FLAG_MARK_LIVE : 0;
}

void EvtQueueDestroy(EvtQueue* queue) {
    while (EvtQueueReader* reader = queue->readers.Head())
        EvtQueueEndRead(reader);
    std::lock_guard<CEvtQueueLock> guard(queue->lock);
    FreeBlocks(queue, &queue->filled);
    FreeBlocks(queue, &queue->free);
    queue->hasFilled.store(false, std::memory_order_relaxed);
}

bool EvtQueuePush(EvtQueue* queue, unsigned id, unsigned bytes, const void* data, unsigned bytes2,
                  const void* data2, bool live) {
    ASSERT(!bytes || data);
    ASSERT(!bytes2 || data2);
    ASSERT(id < EVT_QUEUE_SOURCE_FLAG);
    // The record counts its payload in 16 bits; a larger one would arrive cut.
    if (bytes > MAX_PAYLOAD_BYTES || bytes2 > MAX_PAYLOAD_BYTES - bytes)
        return false;
    unsigned payload = bytes + bytes2;
    unsigned size = Align4(RECORD_HEADER_BYTES + payload);

    std::lock_guard<CEvtQueueLock> guard(queue->lock);
    if (queue->flags & EVT_QUEUE_FLAG_CLOSED)
        return false;
    if (id == EVENT_QUIT)
        queue->flags |= EVT_QUEUE_FLAG_CLOSED;

    EvtQueueBlock* block = queue->filled.Tail();
    if (!block || block->capacity - block->write < size) {
        block = TakeBlock(queue, size);
        queue->filled.Link(block);
        queue->hasFilled.store(true, std::memory_order_release);
    }
    ASSERT(block->capacity - block->write >= size);

    uint8_t* out = BlockData(block) + block->write;
    uint16_t header[2] = {(uint16_t)(id | (live ? EVT_QUEUE_SOURCE_FLAG : 0)), (uint16_t)payload};
    memcpy(out, header, sizeof(header));
    if (bytes)
        memcpy(out + RECORD_HEADER_BYTES, data, bytes);
    if (bytes2)
        memcpy(out + RECORD_HEADER_BYTES + bytes, data2, bytes2);
    block->write += size;
    return true;
}

bool EvtQueuePushMarked(EvtQueue* queue, unsigned id, unsigned bytes, const void* data, unsigned bytes2,
                        const void* data2) {
    // The mark is set at creation and never changes, so it can be read before the lock.
    bool live = (queue->flags & EVT_QUEUE_FLAG_MARK_LIVE) != 0;
    return EvtQueuePush(queue, id, bytes, data, bytes2, data2, live);
}

bool EvtQueuePostMessage(EvtQueue* queue, uint32_t messageId, uintptr_t target, const void* data, unsigned bytes) {
    if (bytes > EVENT_MESSAGE_MAX_BYTES)
        return false;
    uint8_t head[EVENT_MESSAGE_HEAD_BYTES];
    uint32_t dataBytes = bytes;
    memcpy(head, &messageId, 4);
    memcpy(head + 4, &target, sizeof(target));
    memcpy(head + 4 + sizeof(target), &dataBytes, 4);
    return EvtQueuePushMarked(queue, EVENT_MESSAGE, sizeof(head), head, bytes, data);
}

void EvtQueueBeginRead(EvtQueue* queue, EvtQueueReader* reader) {
    ASSERT(!reader->queue);
    reader->queue = queue;
    reader->hasLast = false;
    reader->linked = false;
    // A post that lands meanwhile is read in the next pass, as if it came after the lock.
    if (!queue->hasFilled.load(std::memory_order_acquire))
        return;
    TList<EvtQueueBlock> unused{&EvtQueueBlock::link};
    {
        std::lock_guard<CEvtQueueLock> guard(queue->lock);
        // Blocks left over from a burst are given back while there is other work to read;
        // they are freed after the lock is left.
        if (queue->filled.Head() && queue->free.Head())
            TListSplice(&unused, &queue->free);
        TListSplice(&reader->blocks, &queue->filled);
        queue->hasFilled.store(false, std::memory_order_relaxed);
        queue->readers.Link(reader);
        reader->linked = true;
    }
    FreeBlocks(queue, &unused);
}

bool EvtQueueReadNext(EvtQueueReader* reader, EvtQueueEvent* event) {
    for (;;) {
        EvtQueueBlock* block = reader->blocks.Head();
        if (!block)
            return false;
        if (block->read == block->write) {
            reader->emptied.Link(block);
            reader->hasLast = false;
            continue;
        }
        uint8_t* base = BlockData(block);
        const uint8_t* hdr = block->read + RECORD_HEADER_BYTES <= block->write ? base + block->read : nullptr;
        ASSERT(hdr);
        uint16_t header[2];
        memcpy(header, hdr, sizeof(header));
        unsigned bytes = header[1];
        const uint8_t* data = block->read + RECORD_HEADER_BYTES + bytes <= block->write ? hdr + RECORD_HEADER_BYTES
                                                                                         : nullptr;
        ASSERT(data);
        event->id = header[0] & ~EVT_QUEUE_SOURCE_FLAG;
        event->live = (header[0] & EVT_QUEUE_SOURCE_FLAG) != 0;
        event->bytes = bytes;
        event->data = data;
        reader->lastRecord = block->read;
        reader->hasLast = true;
        block->read += Align4(RECORD_HEADER_BYTES + bytes);
        return true;
    }
}

void EvtQueueUnread(EvtQueueReader* reader) {
    EvtQueueBlock* block = reader->blocks.Head();
    ASSERT(reader->hasLast && block);
    uint16_t header[2];
    memcpy(header, BlockData(block) + reader->lastRecord, sizeof(header));
    ASSERT(reader->lastRecord + Align4(RECORD_HEADER_BYTES + header[1]) == block->read);
    block->read = reader->lastRecord;
    reader->hasLast = false;
}

void EvtQueueEndRead(EvtQueueReader* reader) {
    EvtQueue* queue = reader->queue;
    ASSERT(queue);
    reader->queue = nullptr;
    reader->hasLast = false;
    // A reader that took nothing has nothing to give back.
    if (!reader->linked)
        return;
    std::lock_guard<CEvtQueueLock> guard(queue->lock);
    // What was not read goes in front of what arrived meanwhile.
    if (reader->blocks.Head()) {
        queue->filled.Splice(&reader->blocks, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
        queue->hasFilled.store(true, std::memory_order_relaxed);
    }
    TListSplice(&queue->free, &reader->emptied);
    queue->readers.Unlink(reader);
    reader->linked = false;
}

bool EvtQueueIsEmpty(EvtQueue* queue) {
    std::lock_guard<CEvtQueueLock> guard(queue->lock);
    for (EvtQueueBlock* block = queue->filled.Head(); block; block = queue->filled.Next(block))
        if (block->read != block->write)
            return false;
    return true;
}

unsigned EvtQueuePendingBytes(EvtQueue* queue) {
    std::lock_guard<CEvtQueueLock> guard(queue->lock);
    unsigned bytes = 0;
    for (EvtQueueBlock* block = queue->filled.Head(); block; block = queue->filled.Next(block))
        bytes += block->write - block->read;
    return bytes;
}

size_t EvtQueueBlockBytes(const EvtQueue* queue, size_t* peak) {
    if (peak)
        *peak = queue->peakBlockBytes.load(std::memory_order_relaxed);
    return queue->blockBytes.load(std::memory_order_relaxed);
}
