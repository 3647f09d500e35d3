// Bloated client map files loaded into a map: any bytes load or fail with a reported chunk,
// never more; a loaded map is destroyed again.
//
// Input: the map file.

#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsProgress.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 0xFFFFFFFF)
        return 0;
    MsProgress progress(nullptr, nullptr);
    if (MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Fuzz.map", 0, (uint32_t)size, data, &progress))
        MapDataDestroy(map);
    return 0;
}
