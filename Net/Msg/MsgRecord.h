#pragma once
// Reads a received record field by field, in the order of its table entry: the message layer
// has already checked the record against its fields, so the reads stay inside it.

#include <stdint.h>
#include <string.h>

class MsgRecordReader {
public:
    // Past the record's message id.
    explicit MsgRecordReader(const void* record) : m_at((const uint8_t*)record + 4) {}
    uint32_t U32() {
        uint32_t value;
        memcpy(&value, Bytes(4), 4);
        return value;
    }
    float Float() {
        float value;
        memcpy(&value, Bytes(4), 4);
        return value;
    }
    const float* Floats(unsigned count) { return (const float*)Bytes(count * 4); }
    const char16_t* Str(unsigned chars) { return (const char16_t*)Bytes(chars * 2); }
    const uint8_t* Bytes(unsigned count) {
        const uint8_t* at = m_at;
        m_at += count;
        return at;
    }

private:
    const uint8_t* m_at;
};
