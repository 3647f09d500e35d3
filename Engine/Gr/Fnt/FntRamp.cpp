#include "Engine/Gr/Fnt/FntRamp.h"

void FntRampAge(bool) {
    // No ramp is built yet, so the cache is empty.
}

unsigned FntRampGetCount() {
    return 0;
}
