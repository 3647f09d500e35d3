#include "Base/Os/Linux/Exe/OsGuid.h"

#include "Base/Os/Linux/Exe/OsRandom.h"
#include "Base/Rtl/Mem.h"

bool OsCreateGuid(Guid* out) {
    if (!OsRandomBytes(out, sizeof(*out))) {
        MemZero(out, sizeof(*out));
        return false;
    }
    out->data3 = (uint16_t)((out->data3 & 0x0FFF) | 0x4000);
    out->data4[0] = (uint8_t)((out->data4[0] & 0x3F) | 0x80);
    return true;
}
