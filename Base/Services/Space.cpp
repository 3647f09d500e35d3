#include "Base/Services/Space.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/PriQ.h"

#include <mutex>

namespace {

// Idle buffers come out largest first.
struct SpaceSize : PriQLink {
    size_t m_size = 0;

    bool Precedes(const SpaceSize& other) const { return m_size > other.m_size; }
};

// Every buffer, idle or handed out, keyed by its data pointer.
struct SpaceRec : THashKeyVal<void*> {
    THashLink m_hashLink;
    SpaceSize m_queueLink;
};

struct SpacePool {
    std::mutex lock;
    TPriQ<SpaceRec, SpaceSize> idle{&SpaceRec::m_queueLink};
    THash<SpaceRec, THashKeyVal<void*>> all{&SpaceRec::m_hashLink};
};

}  // namespace

// Built on first use and never destroyed, so buffers may be given back during exit.
static SpacePool& Pool() {
    static SpacePool* s_pool = new SpacePool;
    return *s_pool;
}

static SpaceRec* NewRec(SpacePool& pool, size_t bytes) {
    SpaceRec* space = new SpaceRec;
    space->m_value = MEM_ALLOC(bytes, 0);
    space->m_queueLink.m_size = bytes;
    pool.all.Add(space);
    return space;
}

void* SpaceAlloc(size_t bytes, bool zero) {
    ASSERT(bytes);
    SpacePool& pool = Pool();
    SpaceRec* space;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        if (pool.idle.Count() && bytes <= SPACE_REUSE_MAX) {
            space = pool.idle.Remove(0);
            if (space->m_queueLink.m_size < bytes) {
                // Its content is scratch: grow in place, or trade the block for a new one.
                pool.all.Unlink(space);
                if (!MEM_REALLOC(space->m_value, bytes, MEM_FLAG_INPLACE)) {
                    MemFree(space->m_value);
                    space->m_value = MEM_ALLOC(bytes, 0);
                }
                space->m_queueLink.m_size = bytes;
                pool.all.Add(space);
            }
        } else {
            space = NewRec(pool, bytes);
        }
    }
    if (zero)
        MemZero(space->m_value, bytes);
    return space->m_value;
}

void SpaceFree(void* buffer) {
    SpacePool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    SpaceRec* space = pool.all.Find(THashKeyVal<void*>(buffer));
    ASSERT(space);
    if (space->m_queueLink.m_size <= SPACE_REUSE_MAX) {
        pool.idle.Add(space);
        return;
    }
    pool.all.Unlink(space);
    MemFree(space->m_value);
    delete space;
}
