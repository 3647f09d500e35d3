#pragma once
// The level filter of a metered sound: the decode thread feeds it the decoded 16-bit PCM and
// it writes one smoothed level per block of samples per second / 1000 values into a ring; the
// game-logic side reads the entry that matches the time passed. Filters chain through m_next
// (nothing links them yet); the chain's holder keeps one reference on its first filter,
// whose last release frees the rest.

#include "Base/Os/Linux/Exe/OsLock.h"
#include "Engine/Sound/SndFormat.h"

#include <atomic>
#include <stdint.h>

constexpr uint32_t SND_FILTER_READ_START = 200;
constexpr float SND_FILTER_LEVEL_MAX = 0.4f;

class SndFilter {
public:
    SndFilter();
    ~SndFilter();
    SndFilter(const SndFilter&) = delete;
    SndFilter& operator=(const SndFilter&) = delete;

    // Decode thread: a fresh zeroed ring of ringSize entries for PCM of this format.
    void SetFormat(const WaveFormat* wfx, uint32_t ringSize);
    // Decode thread; also feeds the rest of the chain.
    void Process(const void* pcm, uint32_t bytes);
    // Game-logic side.
    float GetLevel();
    void Reset();

    std::atomic<int32_t> m_refCount;
    WaveFormat m_format;
    std::atomic<uint32_t> m_steps;
    SndFilter* m_next;

private:
    // SetFormat swaps the ring while the game-logic side may be reading it.
    CCritSect m_ringLock;
    std::atomic<float>* m_ring;
    uint32_t m_ringSize;
    uint32_t m_readIndex;
    std::atomic<uint32_t> m_writeIndex;
    uint32_t m_blockSize;
    uint32_t m_blockCount;
    float m_peak;
    std::atomic<float> m_level;
    float m_rate;
    std::atomic<bool> m_hasData;
};

// kind must be 0, the level filter; one reference.
SndFilter* SndFilterCreate(int kind);
void SndFilterChainSetSteps(SndFilter* chain, uint32_t ms);
void SndFilterChainReset(SndFilter* chain);
void SndFilterChainAddRef(SndFilter* chain);
void SndFilterChainRelease(SndFilter* chain);
