#include "Engine/Model/MdlBloat.h"

#include "Base/Rtl/Log.h"

#include <string.h>

constexpr uint8_t MORE = 0x80;
constexpr uint8_t SIGN = 0x40;
constexpr uint8_t LOW_BITS = 0x3F;
constexpr uint8_t NEXT_BITS = 0x7F;

static int SignedError(int level) {
    LogWrite(LOG_TYPE_ERROR, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", level);
    return 0;
}

int ExpandSignedDeltaVLEToWord(const uint8_t** cursor, const uint8_t* end, uint16_t* out, uint16_t previous) {
    const uint8_t* at = *cursor;
    if (at >= end)
        return SignedError(0);
    uint8_t first = *at++;
    uint32_t magnitude = first & LOW_BITS;
    if (first & MORE) {
        if (at >= end)
            return SignedError(1);
        uint8_t second = *at++;
        magnitude |= (uint32_t)(second & NEXT_BITS) << 6;
        if (second & MORE) {
            if (at >= end)
                return SignedError(2);
            uint8_t third = *at++;
            if (third > 7)
                return SignedError(3);
            magnitude |= (uint32_t)third << 13;
        }
    }
    *out = (uint16_t)(first & SIGN ? previous - magnitude : previous + magnitude);
    *cursor = at;
    return 1;
}

static int DeltaDeltaError(int level) {
    LogWrite(LOG_TYPE_ERROR, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", level);
    return 0;
}

int ExpandUnsignedDeltaDeltaVLEToDword(uint8_t** outCursor, const uint8_t** cursor, const uint8_t* end,
                                       uint32_t count) {
    const uint8_t* at = *cursor;
    uint8_t* out = *outCursor;
    uint32_t last = 0, before = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (at >= end)
            return 0;
        uint8_t first = *at++;
        uint32_t magnitude = first & LOW_BITS;
        bool more = first & MORE;
        for (int k = 0; more && k < 3; ++k) {
            if (at >= end)
                return DeltaDeltaError(k);
            uint8_t next = *at++;
            magnitude |= (uint32_t)(next & NEXT_BITS) << (6 + 7 * k);
            more = next & MORE;
        }
        if (more) {
            if (at >= end)
                return DeltaDeltaError(3);
            uint8_t last8 = *at++;
            if (last8 > 31)
                return DeltaDeltaError(4);
            magnitude |= (uint32_t)last8 << 27;
        }
        uint32_t predicted = 2 * last - before;
        uint32_t value = first & SIGN ? predicted + magnitude : predicted - magnitude;
        if (value < last) {
            LogWrite(LOG_TYPE_ERROR, "ExpandUnsignedDeltaDeltaVLEToDword() decomp error %u %u %u %u", value, last,
                     before, magnitude);
            return DeltaDeltaError(5);
        }
        memcpy(out, &value, 4);
        out += 4;
        before = last;
        last = value;
    }
    *cursor = at;
    *outCursor = out;
    return 1;
}
