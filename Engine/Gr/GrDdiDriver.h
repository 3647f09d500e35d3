#pragma once
// What both drivers' entries share: the table of their contexts by device id, bound to the
// thread of the first call, and the walk over a buffer of command records.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDdi.h"

#include <atomic>
#include <stdint.h>

// A small number of the calling thread's own, never 0.
inline uint32_t GrDdiDriverThreadId() {
    static std::atomic<uint32_t> s_next{1};
    thread_local uint32_t t_id = s_next.fetch_add(1);
    return t_id;
}

template <typename Context>
class GrDdiContextTable {
public:
    // Binds the driver to the calling thread on its first call; another thread stops.
    void Bind() {
        uint32_t threadId = GrDdiDriverThreadId();
        if (!m_threadId)
            m_threadId = threadId;
        else if (m_threadId != threadId)
            AssertFail("s_threadId == threadId", ASSERT_FILE, __LINE__);
    }
    bool IsBound() const { return m_threadId != 0; }

    Context* Get(uint32_t deviceId) const { return deviceId < m_contexts.Count() ? m_contexts[deviceId] : nullptr; }
    // The entry of a device, made (empty) when the table is shorter.
    Context*& Slot(uint32_t deviceId) {
        if (m_contexts.Count() < deviceId + 1)
            m_contexts.SetCountZero(deviceId + 1);
        return m_contexts[deviceId];
    }
    unsigned Count() const { return m_contexts.Count(); }

    // Drops trailing empty entries; an empty table frees the driver for another thread.
    void Trim() {
        while (m_contexts.Count() && !m_contexts.Top())
            m_contexts.Trim(m_contexts.Count() - 1);
        if (!m_contexts.Count())
            m_threadId = 0;
    }

private:
    TArray<Context*> m_contexts{64};
    uint32_t m_threadId = 0;
};

// Hands each record of a buffer to dispatch(record, &advance) in order and returns the last
// record's result; a lost device and a skipped record count as done. The walk ends at a record
// shorter than its header, which would never advance.
template <typename Dispatch>
uint32_t GrDdiRunRecords(uint32_t bytes, const void* buffer, Dispatch dispatch) {
    uint32_t result = DDI_RESULT_OK;
    const uint8_t* record = static_cast<const uint8_t*>(buffer);
    uint32_t remaining = bytes;
    while (remaining) {
        if (remaining < sizeof(DdiCmd) || DdiRead<DdiCmd>(record).size < sizeof(DdiCmd))
            break;
        uint32_t advance = 0;
        result = dispatch(record, &advance);
        if (result == DDI_RESULT_DEVICE_LOST || result == DDI_RESULT_SKIPPED)
            result = DDI_RESULT_OK;
        if (advance < sizeof(DdiCmd))
            break;
        record += advance;
        remaining -= advance < remaining ? advance : remaining;
    }
    return result;
}
