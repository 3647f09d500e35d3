#include "Base/Rtl/Guid.h"

#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrFormat.h"

unsigned GuidToString(const Guid* guid, char16_t* dst, unsigned count) {
    const uint8_t* d = guid->data4;
    return StrPrintf(dst, count, u"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid->data1, guid->data2,
                     guid->data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool GuidFromString(Guid* guid, const char* text) {
    if (text[0] == '0' && text[1] == 'x')
        text += 2;

    uint8_t bytes[16] = {};
    for (unsigned digit = 0; digit < 32; ++text) {
        if (*text == '-')
            continue;
        int value = HexValue(*text);
        if (value < 0) {
            MemZero(guid, sizeof(*guid));
            return false;
        }
        bytes[digit / 2] = (uint8_t)(bytes[digit / 2] << 4 | value);
        ++digit;
    }

    guid->data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    guid->data2 = (uint16_t)(bytes[4] << 8 | bytes[5]);
    guid->data3 = (uint16_t)(bytes[6] << 8 | bytes[7]);
    MemCopy(guid->data4, bytes + 8, 8);
    return true;
}
