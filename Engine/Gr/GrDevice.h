#pragma once
// The graphics device as the event system sees it: a handle, and whether the device is
// usable. Devices themselves are not built yet; a device handle holds a reference-counted
// object under the access key "grdv".

#include "Base/Rtl/Handle.h"

typedef HandleRec* HGrDevice;

constexpr uint32_t GR_DEVICE_ACCESS_KEY = HandleKey("grdv");

// True when the handle resolves to a device; a null handle names the default device, and
// there is none yet. A handle of another kind stops the program.
bool GrDeviceValidate(HGrDevice device);
