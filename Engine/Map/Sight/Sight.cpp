#include "Engine/Map/Sight/Sight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

SightData* StCreate(const uint32_t key[4], const MapParams*) {
    return new SightData{{key[0], key[1], key[2], key[3]}};
}

SightData* StLoad(const uint32_t key[4], const MapParams* params, uint32_t bytes, const void* data) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(bloatData || !bloatDataLength);
    if (!bytes)
        return StCreate(key, params);
    LogWrite(LOG_TYPE_ERROR, "Sight: Failed to import data.");
    return nullptr;
}

bool StBloat(const MapParams*, uint32_t, uint32_t, const void*, Props*, ZoneComponent*, MsProgress*,
             TArray<uint8_t>* buffer) {
    ASSERT(buffer);
    LogWrite(LOG_TYPE_ERROR, "Sight: Failed to bloat data.");
    return false;
}

void StDestroy(SightData* sight) {
    delete sight;
}

bool StQueryLine(const SightData* sight, const Vec3&, const Vec3&, uint32_t, float* t, float) {
    ASSERT_MSG(sight, "sight");
    ASSERT(t);
    return false;
}

void StSetState(SightData* sight, uint32_t, uint32_t) {
    ASSERT_MSG(sight, "sight");
}
