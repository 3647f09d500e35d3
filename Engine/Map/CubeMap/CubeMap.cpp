#include "Engine/Map/CubeMap/CubeMap.h"

#include "Base/Rtl/Log.h"

CubeMaps* CubeMapCreate() {
    return new CubeMaps{0};
}

CubeMaps* CubeMapLoad(uint32_t bytes, const void*, const char16_t*) {
    if (!bytes)
        return CubeMapCreate();
    LogWrite(LOG_TYPE_ERROR, "CubeMap: Failed to import data.");
    return nullptr;
}

void CubeMapDestroy(CubeMaps* cubeMaps) {
    delete cubeMaps;
}
