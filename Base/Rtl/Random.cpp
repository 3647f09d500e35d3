#include "Base/Rtl/Random.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"

#include <atomic>

// 2^-32 - 2^-56: keeps the largest value, converted to float, below 1.
static constexpr double RANDOM_FLOAT_SCALE = 0x1.fffffep-33;
static constexpr double RANDOM_PM_FLOAT_SCALE = 0x1p-31;

RandomState g_randomDefaultState = {RANDOM_DEFAULT_SEED1, RANDOM_DEFAULT_SEED2, RANDOM_DEFAULT_SEED1,
                                    RANDOM_DEFAULT_SEED2};

// The current context's own state; a thread without a context has none.
static RandomState* GetState() {
    PropContext* current = PropContextGet();
    RandomState* context = nullptr;
    if (current && current != PROP_CONTEXT_NONE)
        context = (RandomState*)current->slots[PROP_SLOT_RANDOM];
    ASSERT(context);
    return context;
}

// Two multiply-with-carry generators, one in each half of the value.
static uint32_t Step(RandomState* state) {
    state->z = 36969 * (state->z & 0xFFFF) + (state->z >> 16);
    if (!state->z)
        state->z = RANDOM_DEFAULT_SEED2;
    state->w = 18000 * (state->w & 0xFFFF) + (state->w >> 16);
    if (!state->w)
        state->w = RANDOM_DEFAULT_SEED1;
    return (state->z << 16) + state->w;
}

void RandomSetSeeds(uint32_t seed1, uint32_t seed2) {
    RandomState* state = GetState();
    state->seed1 = seed1 ? seed1 : RANDOM_DEFAULT_SEED1;
    state->seed2 = seed2 ? seed2 : RANDOM_DEFAULT_SEED2;
    state->w = state->seed1;
    state->z = state->seed2;
}

uint32_t RandomU32() {
    return Step(GetState());
}

uint32_t RandomRange(uint32_t low, uint32_t high) {
    return low + Step(GetState()) % (high - low);
}

float RandomFloat() {
    return (float)((double)(float)Step(GetState()) * RANDOM_FLOAT_SCALE);
}

float RandomFloatRange(float low, float high) {
    return (float)((double)low + (double)RandomFloat() * ((double)high - (double)low));
}

void RandomPmInit(RandomPm* pm, uint32_t seed) {
    if (!seed)
        seed = RANDOM_PM_DEFAULT_SEED;
    pm->seed = seed;
    pm->x = seed;
}

// Multiplier 48271 in 32-bit arithmetic: close to, but not the same as, the exact Lehmer
// step modulo 2^31 - 1.
uint32_t RandomPmNext(RandomPm* pm) {
    uint32_t x = pm->x;
    x = 48271u * x - (x / 44488u) * 0x7FFFFFFFu;
    if (x & 0x80000000u)
        x += 0x80000000u;
    if (!x)
        x = RANDOM_PM_DEFAULT_SEED;
    pm->x = x;
    return x;
}

float RandomPmNextFloat(RandomPm* pm) {
    return (float)((double)RandomPmNext(pm) * RANDOM_PM_FLOAT_SCALE);
}

uint32_t RandomPmNextRange(RandomPm* pm, uint32_t low, uint32_t high) {
    uint32_t x = RandomPmNext(pm);
    uint32_t span = high - low + 1;
    // The full 32-bit range wraps the span to 0: every value is in it.
    return span ? low + x % span : low + x;
}

void* IRandomStateCreate() {
    RandomState* state = (RandomState*)MEM_ALLOC(sizeof(RandomState), 0);
    *state = {RANDOM_DEFAULT_SEED1, RANDOM_DEFAULT_SEED2, RANDOM_DEFAULT_SEED1, RANDOM_DEFAULT_SEED2};
    return state;
}

void IRandomStateDestroy(void* value) {
    if (value != &g_randomDefaultState)
        MemFree(value);
}

// The linear congruential step of the C standard's example generator, 15 bits taken from the
// top half. Threads may share it; each draw is one atomic step.
static std::atomic<uint32_t> s_randState{RANDOM_RAND_DEFAULT_SEED};

static uint32_t RandStep(uint32_t x) {
    return x * 1103515245u + 12345u;
}

void RandomRandSeed(uint32_t seed) {
    s_randState.store(seed, std::memory_order_relaxed);
}

uint32_t RandomRand() {
    uint32_t old = s_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do
        next = RandStep(old);
    while (!s_randState.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return (next >> 16) & RANDOM_RAND_MAX;
}
