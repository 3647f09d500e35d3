#include "Engine/Gr/GrDeviceCaps.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

uint32_t GrDeviceGetMetric(HGrDevice, unsigned) {
    // No device answers yet.
    return 0;
}

bool GrDeviceProbeInterface(uint32_t* flags, uint64_t* memory) {
    ASSERT(flags);
    ASSERT(memory);
    *flags = 0;
    *memory = 0;
    return false;
}
