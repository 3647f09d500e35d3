// Loaded-form zones chunks: any bytes give a component or null with a logged failure, and a
// component's coverage and polygons answer every query within their arrays, and its ground
// cover populates, draws and collects without a stop.
//
// Input: the Bloated chunk.

#include "FuzzZones.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    if (ZoneComponent* zones = ZonesCreateFromData(FUZZ_ZONES_MAP, 0, (uint32_t)size, data, FUZZ_ZONES_NAMES)) {
        FuzzZonesQuery(zones);
        FuzzZonesPopulate(zones);
        ZonesDestroy(zones);
    }
    return 0;
}
