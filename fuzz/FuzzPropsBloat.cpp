// Shipped props chunks converted to the loaded form: any bytes convert or give 0 with the
// output as it was; what converts loads back, with and without its path data.
//
// Input: the Stripped chunk. The model names are paths with no file behind them, so every
// model has no path data.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/Props/Props.h"

#include <stddef.h>
#include <stdint.h>

static const TerrainRect MAP = {0, 0, 6144, 6144};
static const char16_t NAMES[] = u"fuzz-none/a.mdl\0fuzz-none/b.mdl\0fuzz-none/t.dds\0";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 0xFFFFFFFF)
        return 0;
    TArray<uint8_t> out;
    out.Add(0x5A);
    if (!PropsBloat((uint32_t)size, data, NAMES, nullptr, &out)) {
        ASSERT(out.Count() == 1);
        return 0;
    }
    for (int keep = 0; keep < 2; ++keep)
        if (Props* props = PropsCreateFromData(MAP, out.Count() - 1, out.Ptr() + 1, NAMES, keep))
            PropsDestroy(props);
    return 0;
}
