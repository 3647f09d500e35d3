#include "Engine/Map/Shore/Shore.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

Shore* ShrCreate(const TerrainRect& mapRect) {
    return new Shore{mapRect};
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
