#include "Engine/Gr/GrDevice.h"

bool GrDeviceValidate(HGrDevice device) {
    // No pending changes can exist without a device front end, so a device that resolves
    // has nothing left to send and is usable.
    return HandleGetObject(device, GR_DEVICE_ACCESS_KEY) != nullptr;
}
