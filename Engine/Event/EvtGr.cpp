#include "Engine/Event/EvtGr.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Event/EvtApi.h"

static HGrDevice s_grDevice;

static void ReleaseDevice() {
    ASSERT(s_grDevice);
    HandleClose(s_grDevice);
    s_grDevice = nullptr;
}

void EventSetGrDevice(HGrDevice device) {
    ASSERT(device);
    ASSERT(!s_grDevice);
    s_grDevice = HandleDuplicate(device);
    EventSetFreeHook(ReleaseDevice);
    if (!GrDeviceValidate(s_grDevice))
        AssertFail("Failed to validate Gr device", ASSERT_FILE, __LINE__);
}

HGrDevice EventGetGrDevice() {
    return s_grDevice;
}
