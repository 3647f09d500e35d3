// Downloaded client map files converted from one stage to the next: any bytes convert or fail
// with a reported chunk, never more.
//
// Input: one byte whose low bits choose the stage to convert into, then the map file.

#include "Base/Rtl/Array.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsProgress.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0xFFFFFFFF)
        return 0;
    unsigned stage = data[0] % MAP_STAGES;
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> out;
    MapDataConvert(u"Fuzz.map", (uint32_t)(size - 1), data + 1, MAP_TYPE_CLIENT, stage, &progress, &out);
    return 0;
}
