#include "Engine/Sound/SndFilter.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Sound/SndMain.h"

#include <new>
#include <stdlib.h>

constexpr float RATE_DOWN_MAX = -0.00004f;
constexpr float RATE_UP_MAX = 0.00009f;

SndFilter::SndFilter()
    : m_refCount(1), m_format(), m_steps(0), m_next(nullptr), m_ring(nullptr), m_ringSize(0),
      m_readIndex(0), m_writeIndex(0), m_blockSize(0), m_blockCount(0), m_peak(0.0f), m_level(0.0f),
      m_rate(0.0f), m_hasData(false) {}

SndFilter::~SndFilter() {
    MemFree(m_ring);
    if (m_next)
        SndFilterChainRelease(m_next);
}

void SndFilter::SetFormat(const WaveFormat* wfx, uint32_t ringSize) {
    ASSERT(wfx);
    m_format = *wfx;
    m_steps = SndGetCurrentTime();
    std::atomic<float>* ring =
        ringSize ? (std::atomic<float>*)MEM_ALLOC((size_t)ringSize * sizeof(float), MEM_FLAG_ZERO)
                 : nullptr;
    std::atomic<float>* old;
    {
        CCritSectLock lock(&m_ringLock);
        old = m_ring;
        m_ring = ring;
        m_ringSize = ringSize;
        m_writeIndex = 0;
        m_readIndex = ringSize ? SND_FILTER_READ_START % ringSize : 0;
    }
    MemFree(old);
    m_blockSize = wfx->samplesPerSec / 1000;
    m_blockCount = 0;
    m_peak = 0.0f;
}

void SndFilter::Process(const void* pcm, uint32_t bytes) {
    const uint8_t* p = (const uint8_t*)pcm;
    uint32_t write = m_writeIndex.load(std::memory_order_relaxed);
    float level = m_level.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i + 2 <= bytes; i += 2) {
        if (m_blockCount >= m_blockSize) {
            float target = m_peak * (1.0f / 32768.0f) * 0.9f;
            float change = (target - level) - m_rate;
            change = change < RATE_DOWN_MAX ? RATE_DOWN_MAX : change > RATE_UP_MAX ? RATE_UP_MAX : change;
            m_rate += change;
            level += m_rate;
            if (level < 0.0f) {
                level = 0.0f;
                m_rate = 0.0f;
            } else if (level > SND_FILTER_LEVEL_MAX) {
                level = SND_FILTER_LEVEL_MAX;
                m_rate = 0.0f;
            }
            // Without a ring the levels are followed but not kept.
            if (m_ringSize) {
                m_ring[write].store(level, std::memory_order_relaxed);
                write = write + 1 < m_ringSize ? write + 1 : 0;
                m_writeIndex.store(write, std::memory_order_release);
            }
            m_blockCount = 0;
            m_peak = 0.0f;
        }
        int16_t value = (int16_t)(p[i] | p[i + 1] << 8);
        ++m_blockCount;
        float magnitude = (float)abs(value);
        if (magnitude > m_peak)
            m_peak = magnitude;
    }
    m_level.store(level, std::memory_order_relaxed);
    m_hasData.store(true, std::memory_order_release);
    if (m_next)
        m_next->Process(pcm, bytes);
}

float SndFilter::GetLevel() {
    uint32_t steps = m_steps.load(std::memory_order_relaxed);
    if (!steps || !m_hasData.load(std::memory_order_acquire))
        return m_level.load(std::memory_order_relaxed);
    CCritSectLock lock(&m_ringLock);
    uint32_t write = m_writeIndex.load(std::memory_order_acquire);
    if (!m_ringSize || m_readIndex == write)
        return 0.0f;
    float result = m_ring[m_readIndex].load(std::memory_order_relaxed);
    for (uint32_t n = 0; n < steps && m_readIndex != write; ++n)
        m_readIndex = m_readIndex + 1 < m_ringSize ? m_readIndex + 1 : 0;
    return result;
}

void SndFilter::Reset() {
    {
        CCritSectLock lock(&m_ringLock);
        m_readIndex = m_ringSize ? SND_FILTER_READ_START % m_ringSize : 0;
    }
    if (m_next)
        m_next->Reset();
}

SndFilter* SndFilterCreate(int kind) {
    ASSERT(kind == 0);
    return new SndFilter();
}

void SndFilterChainSetSteps(SndFilter* chain, uint32_t ms) {
    for (SndFilter* f = chain; f; f = f->m_next)
        f->m_steps = ms;
}

void SndFilterChainReset(SndFilter* chain) {
    if (chain)
        chain->Reset();
}

void SndFilterChainAddRef(SndFilter* chain) {
    if (chain)
        chain->m_refCount.fetch_add(1);
}

void SndFilterChainRelease(SndFilter* chain) {
    if (chain && chain->m_refCount.fetch_sub(1) == 1)
        delete chain;
}
