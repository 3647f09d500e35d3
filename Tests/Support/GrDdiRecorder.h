#pragma once
// A driver entry for tests of the graphics front end: installed on one interface, it keeps
// every record it is handed, answers scripted results and lets a test act during a
// hand-over (append more commands, mark ids created) as a driver calling the services would.

#include "Engine/Gr/GrDdi.h"

#include <deque>
#include <functional>
#include <map>
#include <vector>

struct GrDdiRecord {
    uint32_t type;
    std::vector<uint8_t> bytes;  // the whole record; a draw batch with its items

    // The record as its struct, copied out whatever the alignment.
    template <class T>
    T As() const {
        T value{};
        memcpy(&value, bytes.data(), bytes.size() < sizeof(T) ? bytes.size() : sizeof(T));
        return value;
    }
    // Word at a byte offset, for the payloads that follow a header (planes, bit sets).
    uint32_t Word(size_t offset) const;
};

struct GrDdiCall {
    uint32_t deviceId;
    uint32_t bytes;
    std::vector<GrDdiRecord> records;
    uint32_t result;
};

class CGrDdiRecorder {
public:
    // Takes the entry of the interface until destroyed; one recorder per interface.
    explicit CGrDdiRecorder(uint32_t interfaceId);
    ~CGrDdiRecorder();
    CGrDdiRecorder(const CGrDdiRecorder&) = delete;
    CGrDdiRecorder& operator=(const CGrDdiRecorder&) = delete;

    // The next record of this type answers result (results queue up per type); others
    // answer the default.
    void Script(uint32_t type, uint32_t result) { m_scripted[type].push_back(result); }
    void SetDefaultResult(uint32_t result) { m_defaultResult = result; }
    // Runs after each record is kept, inside the hand-over.
    std::function<void(uint32_t deviceId, const GrDdiRecord& record)> m_onRecord;

    std::vector<GrDdiCall> m_calls;
    // The services table of the latest DDI_CMD_CREATE_CONTEXT, for callbacks that answer
    // as a driver does.
    const IGrDdiServices* m_services = nullptr;
    // Every record of every call, in order.
    std::vector<GrDdiRecord> Records() const;
    std::vector<uint32_t> Types() const;
    // The records of one type, in order.
    std::vector<GrDdiRecord> OfType(uint32_t type) const;
    void Clear() { m_calls.clear(); }

private:
    static uint32_t Entry(unsigned slot, uint32_t deviceId, uint32_t bytes, const void* buffer);
    template <unsigned SLOT>
    static uint32_t EntryAt(uint32_t deviceId, uint32_t bytes, const void* buffer) {
        return Entry(SLOT, deviceId, bytes, buffer);
    }

    uint32_t m_interfaceId;
    DdiEntry m_previous;
    uint32_t m_defaultResult = DDI_RESULT_OK;
    std::map<uint32_t, std::deque<uint32_t>> m_scripted;
};
