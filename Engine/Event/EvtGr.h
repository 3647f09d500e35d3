#pragma once
// The graphics device of the interactive context: bound once, and released when that
// context ends.

#include "Engine/Gr/GrDevice.h"

// Keeps a reference to device until the interactive context ends; a device that is not
// usable stops the program.
void EventSetGrDevice(HGrDevice device);
// The bound device, or null.
HGrDevice EventGetGrDevice();
