// Packed cloth records expanded: any bytes expand or are refused, never more.
//
// Input: one byte, the number of records (0 to 255), then the records.

#include "Base/Rtl/Array.h"
#include "Engine/Model/ModelCloth.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0xFFFFFFFF)
        return 0;
    TArray<uint8_t> out(256);
    ModelClothExpand(data + 1, (uint32_t)(size - 1), data[0], &out);
    return 0;
}
