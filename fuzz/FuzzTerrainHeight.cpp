// The shipped terrain's coded heights: any bits decode or fail, never read past their bytes.
//
// Input: one byte choosing the grid (1 to 4 chunks a side), then the coded heights.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainHeight.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32_t dims[2] = {32u * (1 + (data[0] & 3)), 32u * (1 + (data[0] >> 2 & 3))};
    const uint8_t* cursor = data + 1;
    TArray<uint8_t> out;
    bool ok = HeightDecode(dims, &cursor, data + size, &out);
    // A decode consumes within its bytes and writes the whole grid, or nothing.
    if (cursor > data + size || out.Count() != (ok ? 4 * dims[0] * dims[1] : 0))
        abort();
    return 0;
}
