// Shipped zones chunks converted to the loaded form: any bytes convert or give 0 with the
// output as it was; what converts loads back and populates.
//
// Input: the Stripped chunk.

#include "FuzzZones.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    TArray<uint8_t> out;
    out.Add(0x5A);
    if (!ZonesBloat(FUZZ_ZONES_MAP, 0, (uint32_t)size, data, &out)) {
        ASSERT(out.Count() == 1);
        return 0;
    }
    if (ZoneComponent* zones = ZonesCreateFromData(FUZZ_ZONES_MAP, 0, out.Count() - 1, out.Ptr() + 1, FUZZ_ZONES_NAMES)) {
        FuzzZonesQuery(zones);
        FuzzZonesPopulate(zones);
        ZonesDestroy(zones);
    }
    return 0;
}
