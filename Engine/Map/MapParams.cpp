#include "Engine/Map/MapParams.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Model/ModelMtls.h"

#include <math.h>
#include <string.h>

void MapSetModelMaterialMode(int mode) {
    ModelSetMaterialMode(mode);
}

int MapGetModelMaterialMode() {
    return ModelGetMaterialMode();
}

unsigned MapParamsVersion(const MapParams* params) {
    return params->flags >> MAP_PARAMS_VERSION_SHIFT;
}

void MapParamsInit(MapParams* params, const Vec2& size) {
    struct {
        int x, y;
    } chunkDims = {(int)lroundf(size.x / MAP_CHUNK_DIMS), (int)lroundf(size.y / MAP_CHUNK_DIMS)};
    const Vec2& dims = size;
    constexpr float CHUNK_DIMS = MAP_CHUNK_DIMS;
    ASSERT(chunkDims.x * CHUNK_DIMS == dims.x);
    ASSERT(chunkDims.y * CHUNK_DIMS == dims.y);
    memset(params, 0, sizeof(*params));
    params->left = -(float)(chunkDims.x / 2) * CHUNK_DIMS;
    params->top = -(float)(chunkDims.y / 2) * CHUNK_DIMS;
    params->right = (float)(chunkDims.x - chunkDims.x / 2) * CHUNK_DIMS;
    params->bottom = (float)(chunkDims.y - chunkDims.y / 2) * CHUNK_DIMS;
    params->flags = 3u << MAP_PARAMS_VERSION_SHIFT | MAP_PARAMS_FLAG_VERSION_3;
    params->materialMode = 1;
}

uint32_t MapParamsNameKey(const char16_t* fileName) {
    return StrHashI(fileName) ^ (StrHashI(fileName + 1) * 2);
}

bool MapParamsLoad(MapParams* params, const char16_t* fileName, uint32_t bytes, const void* data) {
    if (bytes == 16 || bytes < MAP_PARAMS_CHUNK_BYTES || !data)
        return false;
    const uint8_t* p = (const uint8_t*)data;
    if (MsGetU32(p) != MAP_PARAMS_SIGNATURE || p[4] != MAP_PARAMS_FORMAT_VERSION)
        return false;
    params->left = MsGetF32(p + 5);
    params->top = MsGetF32(p + 9);
    params->right = MsGetF32(p + 13);
    params->bottom = MsGetF32(p + 17);
    params->flags = MsGetU32(p + 21);
    for (int i = 0; i < 4; ++i)
        params->guid[i] = MsGetU32(p + 25 + 4 * i);
    if (!MapParamsVersion(params))
        params->flags |= 1u << MAP_PARAMS_VERSION_SHIFT;
    if (MapParamsVersion(params) >= 3)
        params->flags |= MAP_PARAMS_FLAG_VERSION_3;
    params->materialMode = MapParamsVersion(params) >= 3 ? 1 : 0;
    const char16_t* filename = fileName;
    ASSERT(filename[0]);
    uint32_t key = MapParamsNameKey(fileName);
    for (uint32_t& word : params->guid)
        word ^= key;
    return true;
}

void MapParamsApplyMaterialMode(const MapParams* params) {
    MapSetModelMaterialMode(params->materialMode);
}

void MapParamsClearMaterialMode() {
    MapSetModelMaterialMode(0);
}
