#include "Engine/Gr/GrDeviceCaps.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

bool GrDeviceProbeInterface(uint32_t* flags, uint64_t* memory) {
    ASSERT(flags);
    ASSERT(memory);
    uint32_t videoMemory = 0;
    bool found = GrDeviceProbeInterface(0, 0, 0, nullptr, flags, &videoMemory);
    *memory = found ? videoMemory : 0;
    if (!found)
        *flags = 0;
    return found;
}
