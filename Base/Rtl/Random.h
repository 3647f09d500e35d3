#pragma once
// Random numbers. The context generator keeps its state in the current property context
// (PROP_SLOT_RANDOM), so each context has its own sequence; RandomPm is a stand-alone
// generator for modules that need their own reproducible sequence.

#include <stdint.h>

struct RandomState {
    uint32_t seed1;
    uint32_t seed2;
    uint32_t w;
    uint32_t z;
};

struct RandomPm {
    uint32_t seed;
    uint32_t x;
};

constexpr uint32_t RANDOM_DEFAULT_SEED1 = 0x1F123BB5;
constexpr uint32_t RANDOM_DEFAULT_SEED2 = 0x159A55E5;
constexpr uint32_t RANDOM_PM_DEFAULT_SEED = 0x075BD924;

// A zero seed takes its default.
void RandomSetSeeds(uint32_t seed1, uint32_t seed2);
uint32_t RandomU32();
uint32_t RandomRange(uint32_t low, uint32_t high);  // [low, high); high > low
float RandomFloat();                                // [0, 1)
float RandomFloatRange(float low, float high);

void RandomPmInit(RandomPm* pm, uint32_t seed);
uint32_t RandomPmNext(RandomPm* pm);
float RandomPmNextFloat(RandomPm* pm);  // x × 2^-31 rounded to float: 1 for the largest x
uint32_t RandomPmNextRange(RandomPm* pm, uint32_t low, uint32_t high);  // [low, high]

// The 15-bit generator of the visual effects: values 0 to RANDOM_RAND_MAX from one process-wide
// state that starts at RANDOM_RAND_DEFAULT_SEED, so effects repeat from run to run until seeded.
constexpr uint32_t RANDOM_RAND_MAX = 32767;
constexpr uint32_t RANDOM_RAND_DEFAULT_SEED = 1;
void RandomRandSeed(uint32_t seed);
uint32_t RandomRand();

// The property layer's slot procedures for PROP_SLOT_RANDOM, and the default context's state.
void* IRandomStateCreate();
void IRandomStateDestroy(void* value);
extern RandomState g_randomDefaultState;
