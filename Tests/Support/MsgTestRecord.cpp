#include "Tests/Support/MsgTestRecord.h"

#include <string.h>

static uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

// Record bytes of the fields [first, end); a repeat takes every field after it.
static unsigned LayoutBytes(const MsgField* fields, unsigned first, unsigned end) {
    unsigned bytes = 0;
    unsigned lastMax = 0;
    for (unsigned i = first; i < end; ++i) {
        unsigned count = MSG_FIELD_COUNT_GET(fields[i]);
        switch (MSG_FIELD_TYPE_GET(fields[i])) {
            case MSG_FIELD_TYPE_U32X2:
                bytes += 8;
                break;
            case MSG_FIELD_TYPE_U32X3:
                bytes += 12;
                break;
            case MSG_FIELD_TYPE_BYTES:
            case MSG_FIELD_TYPE_BYTES_ALT:
                bytes += count;
                break;
            case MSG_FIELD_TYPE_ARRAY:
            case MSG_FIELD_TYPE_ARRAY_ALT:
                bytes += lastMax;
                break;
            case MSG_FIELD_TYPE_STRING:
                bytes += 2 * count;
                break;
            case MSG_FIELD_TYPE_COUNT:
                lastMax = count << MSG_FIELD_INDEX_GET(fields[i]);
                bytes += 4;
                break;
            case MSG_FIELD_TYPE_REPEAT:
                return bytes + 4 + count * LayoutBytes(fields, i + 1, end);
            default:
                bytes += 4;
                break;
        }
    }
    return bytes;
}

unsigned MsgTestRecordBytes(const MsgField* fields, unsigned count) {
    return 4 + LayoutBytes(fields, 1, count);
}

// Canonicalises the fields [first, end) at p; returns the end of their room.
static uint8_t* Canonical(const MsgField* fields, unsigned first, unsigned end, uint8_t* p) {
    uint32_t elements = 0;
    unsigned elementBytes = 1;
    unsigned lastMax = 0;
    for (unsigned i = first; i < end; ++i) {
        unsigned count = MSG_FIELD_COUNT_GET(fields[i]);
        switch (MSG_FIELD_TYPE_GET(fields[i])) {
            case MSG_FIELD_TYPE_U32X2:
                p += 8;
                break;
            case MSG_FIELD_TYPE_U32X3:
                p += 12;
                break;
            case MSG_FIELD_TYPE_BYTES:
            case MSG_FIELD_TYPE_BYTES_ALT:
                p += count;
                break;
            case MSG_FIELD_TYPE_COUNT:
                elements = Load32(p);
                elementBytes = 1u << MSG_FIELD_INDEX_GET(fields[i]);
                lastMax = count << MSG_FIELD_INDEX_GET(fields[i]);
                p += 4;
                break;
            case MSG_FIELD_TYPE_ARRAY:
            case MSG_FIELD_TYPE_ARRAY_ALT: {
                uint64_t used = (uint64_t)elements * elementBytes;
                if (used < lastMax)
                    memset(p + used, 0, lastMax - used);
                p += lastMax;
                break;
            }
            case MSG_FIELD_TYPE_STRING: {
                unsigned chars = 0;
                while (chars < count && (p[2 * chars] || p[2 * chars + 1]))
                    ++chars;
                if (chars < count)
                    memset(p + 2 * chars, 0, 2 * (count - chars));
                p += 2 * count;
                break;
            }
            case MSG_FIELD_TYPE_REPEAT: {
                uint32_t items = Load32(p);
                p += 4;
                unsigned itemBytes = LayoutBytes(fields, i + 1, end);
                for (unsigned k = 0; k < count; ++k) {
                    if (k < items)
                        Canonical(fields, i + 1, end, p);
                    else
                        memset(p, 0, itemBytes);
                    p += itemBytes;
                }
                return p;
            }
            default:
                p += 4;
                break;
        }
    }
    return p;
}

void MsgTestRecordCanonical(const MsgField* fields, unsigned count, void* record) {
    Canonical(fields, 1, count, (uint8_t*)record + 4);
}
