#include "Engine/Map/Shore/Shore.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

Shore* ShrCreate(const TerrainRect& mapRect) {
    Shore* shore = new Shore;
    shore->rect = mapRect;
    return shore;
}

Shore* ShrLoad(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t*) {
    const void* bloatData = data;
    uint32_t bloatDataLength = bytes;
    ASSERT(!bloatDataLength || bloatData);
    if (!bytes)
        return ShrCreate(mapRect);
    LogWrite(LOG_TYPE_ERROR, "Shore: Failed to import data.");
    return nullptr;
}

void ShrDestroy(Shore* shore) {
    delete shore;
}

void ShrUpdate(Shore* shore, float, float, const Vec3& eye) {
    ASSERT(shore);
    shore->eye = eye;
}

void ShrSetLight(Shore* shore, const Vec3& sunDirection, uint32_t colorA, float intensityA, uint32_t colorB,
                 float intensityB) {
    ASSERT(shore);
    shore->light = {sunDirection, colorA, intensityA, colorB, intensityB};
}

unsigned ShrRender(Shore* shore, TArray<HandleRec*>*) {
    ASSERT(shore);
    return 0;
}
