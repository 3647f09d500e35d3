#include "Tests/Support/GrDdiRecorder.h"

#include "Engine/Gr/GrDevice.h"

#include <gtest/gtest.h>

static CGrDdiRecorder* s_recorders[GR_QUEUES];

uint32_t GrDdiRecord::Word(size_t offset) const {
    uint32_t word = 0;
    if (offset + 4 <= bytes.size())
        memcpy(&word, bytes.data() + offset, 4);
    else
        ADD_FAILURE() << "record of " << bytes.size() << " bytes has no word at " << offset;
    return word;
}

CGrDdiRecorder::CGrDdiRecorder(uint32_t interfaceId) : m_interfaceId(interfaceId) {
    static const DdiEntry entries[GR_QUEUES] = {EntryAt<0>, EntryAt<1>, EntryAt<2>};
    unsigned slot = interfaceId - 1;
    EXPECT_LT(slot, GR_QUEUES);
    EXPECT_EQ(s_recorders[slot], nullptr);
    s_recorders[slot] = this;
    m_previous = IGrDeviceSetDriverEntry(interfaceId, entries[slot]);
}

CGrDdiRecorder::~CGrDdiRecorder() {
    IGrDeviceSetDriverEntry(m_interfaceId, m_previous);
    s_recorders[m_interfaceId - 1] = nullptr;
}

std::vector<GrDdiRecord> CGrDdiRecorder::Records() const {
    std::vector<GrDdiRecord> all;
    for (const GrDdiCall& call : m_calls)
        all.insert(all.end(), call.records.begin(), call.records.end());
    return all;
}

std::vector<uint32_t> CGrDdiRecorder::Types() const {
    std::vector<uint32_t> types;
    for (const GrDdiCall& call : m_calls)
        for (const GrDdiRecord& record : call.records)
            types.push_back(record.type);
    return types;
}

std::vector<GrDdiRecord> CGrDdiRecorder::OfType(uint32_t type) const {
    std::vector<GrDdiRecord> found;
    for (const GrDdiCall& call : m_calls)
        for (const GrDdiRecord& record : call.records)
            if (record.type == type)
                found.push_back(record);
    return found;
}

uint32_t CGrDdiRecorder::Entry(unsigned slot, uint32_t deviceId, uint32_t bytes, const void* buffer) {
    CGrDdiRecorder* self = s_recorders[slot];
    // The call is kept before the records run so that callbacks may flush again.
    size_t callIndex = self->m_calls.size();
    self->m_calls.push_back({deviceId, bytes, {}, DDI_RESULT_OK});
    const uint8_t* data = static_cast<const uint8_t*>(buffer);
    uint32_t result = DDI_RESULT_OK;
    uint32_t offset = 0;
    // As a driver does: advance by each record's size (a batch by its byte count) and stop
    // once a record reaches or passes the end.
    while (offset < bytes) {
        DdiCmd header;
        if (bytes - offset < sizeof(header)) {
            ADD_FAILURE() << "a record header is cut at " << offset;
            break;
        }
        memcpy(&header, data + offset, sizeof(header));
        uint32_t advance = header.size;
        if (header.type == DDI_CMD_DRAW_BATCH && bytes - offset >= sizeof(DdiCmdDrawBatch))
            advance = DdiRead<DdiCmdDrawBatch>(data + offset).batchBytes;
        if (advance < sizeof(header) || advance > bytes - offset) {
            ADD_FAILURE() << "record of type " << header.type << " at " << offset << " advances " << advance
                          << " in a buffer of " << bytes;
            break;
        }
        GrDdiRecord record{header.type, std::vector<uint8_t>(data + offset, data + offset + advance)};
        std::deque<uint32_t>& scripted = self->m_scripted[header.type];
        result = self->m_defaultResult;
        if (!scripted.empty()) {
            result = scripted.front();
            scripted.pop_front();
        }
        if (header.type == DDI_CMD_CREATE_CONTEXT && advance >= sizeof(DdiCmdCreateContext))
            self->m_services = DdiRead<DdiCmdCreateContext>(data + offset).services;
        self->m_calls[callIndex].records.push_back(record);
        if (self->m_onRecord)
            self->m_onRecord(deviceId, record);
        offset += advance;
    }
    if (result == DDI_RESULT_DEVICE_LOST || result == DDI_RESULT_SKIPPED)
        result = DDI_RESULT_OK;
    self->m_calls[callIndex].result = result;
    return result;
}
