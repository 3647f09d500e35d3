// Sight chunks: any bytes load or fail, and a loaded chunk answers queries of every kind
// (plain and widened, every mask, gadget states set) without reading outside its bytes or
// walking without end.

#include "Engine/Map/Sight/Sight.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    static const uint32_t KEY[4] = {1, 2, 3, 4};
    Sight* sight = StLoad(KEY, nullptr, (uint32_t)size, size ? data : nullptr);
    if (!sight)
        return 0;
    static const Vec3 SEGMENTS[][2] = {
        {{-100, 0, 0}, {100, 0, 0}},   {{0, -100, 5}, {0, 100, -5}}, {{512, 512, 0}, {0, 0, 0}},
        {{1e30f, 0, 0}, {-1e30f, 1, 0}}, {{3, 3, 3}, {3, 3, 3.5f}},
    };
    for (unsigned round = 0; round < 3; ++round) {
        for (const auto& s : SEGMENTS) {
            for (uint32_t mask : {0u, 4u, 8u, 0xFu}) {
                for (float radius : {0.0f, 2.0f}) {
                    float t = 2;
                    if (StQueryLine(sight, s[0], s[1], mask, &t, radius) && !(t >= 0 && t < 1))
                        abort();
                }
            }
        }
        // Keys that the placements may hold, switched between the states.
        for (uint32_t key = 0; key < 16; ++key)
            StSetState(sight, key, round);
    }
    StDestroy(sight);
    return 0;
}
