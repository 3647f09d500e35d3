#pragma once
// What the path logs print of the map they serve.

#include <stdint.h>
#include <string.h>

// The current map's mission id; 0 when no map is current (a component used on its own).
int PathLogMissionId();

inline uint32_t PathLogBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}
