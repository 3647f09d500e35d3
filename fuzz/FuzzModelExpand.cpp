// Downloaded model files expanded from their packed chunks (geometry with its geosets and
// cloths, skeleton with its tracks and animation-file list, and the small chunks): any bytes
// expand or fail with a reported chunk, never more, and what was expanded saves.
//
// Input: the packed model file.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"
#include "Engine/Model/MdlBloat.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    // As the expansion of a downloaded file takes it: only model containers are expanded.
    unsigned type = RiffDataGetType((uint32_t)size, data);
    if (type != 2 && type != 5)
        return 0;
    HRiff packed = RiffOpen(RIFF_CREATE_BORROW, (uint32_t)size, data);
    if (!packed)
        return 0;
    HRiff expanded = RiffCreate(type);
    HRiff collision = RiffCreate(2);
    ModelFileExpand(u"Fuzz.mdl", packed, expanded, collision);
    TArray<uint8_t> bytes;
    RiffSave(expanded, &bytes);
    RiffSave(collision, &bytes);
    HandleClose(collision);
    HandleClose(expanded);
    HandleClose(packed);
    return 0;
}
