#pragma once
// New GUIDs: random (version 4) from the kernel's random bytes.

#include "Base/Rtl/Guid.h"

// false, with out zeroed, when the kernel gave no random bytes.
bool OsCreateGuid(Guid* out);
