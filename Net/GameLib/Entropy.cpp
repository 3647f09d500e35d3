#include "Net/GameLib/Entropy.h"

#include "Base/Crypt/CptApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsRandom.h"
#include "Base/Rtl/Mem.h"

#include <mutex>

constexpr unsigned ENTROPY_POOL_BYTES = 20;
// The I/O counters that vary with the network's timing: connects started, sockets accepted.
constexpr unsigned ENTROPY_COUNTER_CONNECTS = 4;
constexpr unsigned ENTROPY_COUNTER_ACCEPTS = 5;

static std::mutex s_lock;
static uint32_t s_pool[ENTROPY_POOL_BYTES / 4];

static inline uint32_t Rol1(uint32_t x) {
    return (x << 1) | (x >> 31);
}

void EntropyRandom(size_t bytes, void* buffer) {
    ASSERT(bytes);
    ASSERT(buffer);
    uint8_t* out = (uint8_t*)buffer;
    size_t steps = bytes > ENTROPY_POOL_BYTES ? bytes : ENTROPY_POOL_BYTES;

    // The kernel's bytes are mixed in on every draw, so the pool never rests on the clocks
    // and counters alone; they are read outside the lock.
    uint32_t kernel[ENTROPY_POOL_BYTES / 4] = {};
    OsRandomBytes(kernel, sizeof(kernel));

    std::lock_guard<std::mutex> guard(s_lock);
    uint8_t* pool = (uint8_t*)s_pool;
    for (size_t i = 0; i < steps; ++i)
        pool[i % ENTROPY_POOL_BYTES] ^= out[i % bytes];

    uint32_t* w = s_pool;
    w[0] ^= ExeTimeGetMs();
    w[1] ^= Rol1(w[0]);
    w[2] ^= (uint32_t)ExeTimeGetSystemTime();
    w[3] ^= Rol1(w[0]);
    w[0] ^= IoPerfCounterGet(ENTROPY_COUNTER_ACCEPTS);
    w[1] ^= Rol1(w[0]);
    w[2] ^= IoPerfCounterGet(ENTROPY_COUNTER_CONNECTS);
    w[3] ^= Rol1(w[0]);
    for (unsigned k = 0; k < ENTROPY_POOL_BYTES / 4; ++k)
        w[k] ^= kernel[k];

    uint32_t digest[ENTROPY_POOL_BYTES / 4];
    CryptHash(CRYPT_ALGORITHM_SHA1, digest, ENTROPY_POOL_BYTES, s_pool);
    const uint8_t* d = (const uint8_t*)digest;
    for (size_t i = 0; i < steps; ++i)
        out[i % bytes] ^= d[i % ENTROPY_POOL_BYTES];
    for (unsigned k = 0; k < ENTROPY_POOL_BYTES / 4; ++k)
        w[k] ^= digest[k];
    MemZero(kernel, sizeof(kernel));
}

void EntropyRandom32(uint32_t* buffer) {
    EntropyRandom(sizeof(*buffer), buffer);
}
