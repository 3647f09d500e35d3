#include "Net/Msg/MsgPerf.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/Time.h"

#include <atomic>

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

constexpr unsigned PERF_BUCKETS = 8;
constexpr uint32_t PERF_BUCKET_MS = 512;
// Buckets older than this say nothing about the present rate.
constexpr uint32_t PERF_WINDOW_MS = 4096;

struct MsgPerfBucket {
    std::atomic<uint32_t> time;  // ms clock rounded down to a bucket
    std::atomic<uint32_t> total;  // running byte total
};

struct MsgPerfTable {
    std::atomic<uint32_t> current;
    MsgPerfBucket buckets[PERF_BUCKETS];
};

static MsgPerfTable s_tables[2];
static CCritSect s_lock;

void IMsgPerfAddAt(unsigned counter, unsigned bytes, uint32_t nowMs) {
    ASSERT(counter < arrsize(s_tables));
    MsgPerfTable* table = &s_tables[counter];
    uint32_t t = nowMs & ~(PERF_BUCKET_MS - 1);
    if (table->buckets[table->current].time != t) {
        CCritSectLock lock(&s_lock);
        unsigned index = table->current;
        // Another thread may have moved on while this one waited.
        if (table->buckets[index].time != t) {
            unsigned next = (index + 1) % PERF_BUCKETS;
            table->buckets[next].total = table->buckets[index].total.load();
            table->buckets[next].time = t;
            table->current = next;
        }
    }
    table->buckets[table->current].total.fetch_add(bytes);
}

unsigned IMsgPerfGetRateAt(unsigned counter, uint32_t nowMs) {
    ASSERT(counter < arrsize(s_tables));
    CCritSectLock lock(&s_lock);
    const MsgPerfTable* table = &s_tables[counter];
    uint32_t t = nowMs & ~(PERF_BUCKET_MS - 1);
    unsigned index = table->current;
    uint32_t total = table->buckets[index].total;
    // Oldest first: the buckets after the current one round to the one before it.
    for (unsigned k = 1; k < PERF_BUCKETS; ++k) {
        const MsgPerfBucket* bucket = &table->buckets[(index + k) % PERF_BUCKETS];
        uint32_t age = t - bucket->time;
        if (age > PERF_WINDOW_MS)
            continue;
        if (!age)
            return 0;
        return (unsigned)((uint64_t)(total - bucket->total) * 1000 / age);
    }
    return 0;
}

void MsgPerfAdd(unsigned counter, unsigned bytes) {
    IMsgPerfAddAt(counter, bytes, TimeGetMs());
}

unsigned MsgPerfGetRate(unsigned counter) {
    return IMsgPerfGetRateAt(counter, TimeGetMs());
}

void IMsgPerfReset() {
    CCritSectLock lock(&s_lock);
    for (MsgPerfTable& table : s_tables) {
        table.current = 0;
        for (MsgPerfBucket& bucket : table.buckets) {
            bucket.time = 0;
            bucket.total = 0;
        }
    }
}
