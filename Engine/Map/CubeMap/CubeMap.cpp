#include "Engine/Map/CubeMap/CubeMap.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Map/Services/MsChunk.h"

constexpr unsigned RECORD_TAG_START = 0;
constexpr unsigned RECORD_TAG_END = 255;

CubeMaps* CubeMapCreate() {
    return new CubeMaps;
}

static HGrTextureCube MakeTexture(uint32_t bytes, const uint8_t* data) {
    void*** faces = nullptr;
    unsigned format = 0, levels = 0;
    Coord2u dims = {0, 0};
    if (GrImageLoadCube(data, bytes, &faces, &format, &dims, &levels) && dims.x == dims.y)
        return GrTextureCubeCreate(faces, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP);
    if (faces)
        GrImageFree((void**)faces);
    LogWrite(LOG_TYPE_ERROR, "Failed to load cubeMap sample cube texture data.");
    return GrBuildColorTextureCube(CUBE_MAP_BAD_SAMPLE_COLOR, 0);
}

CubeMaps* CubeMapLoad(uint32_t bytes, const void* data, const char16_t*) {
    CubeMaps* cubeMaps = CubeMapCreate();
    MsReader r = MsReaderMake(bytes, data);
    uint32_t magic = 0, version = 0;
    uint8_t tag = 0;
    uint16_t count = 0;
    bool ok = r.U32(&magic) && magic == CUBE_MAP_MAGIC && r.U32(&version) && version == CUBE_MAP_VERSION &&
              r.U8(&tag) && tag == RECORD_TAG_START && r.U16(&count);
    if (ok)
        cubeMaps->samples.SetCapacity(count);
    for (unsigned i = 0; ok && i < count; ++i) {
        uint32_t size = 0;
        CubeMapSample sample = {};
        ok = r.U32(&size) && r.F32(&sample.position.x) && r.F32(&sample.position.y) && r.F32(&sample.position.z) &&
             r.U32(&sample.flags) && r.Has(size);
        if (!ok)
            break;
        sample.texture = MakeTexture(size, r.cursor);
        r.Skip(size);
        cubeMaps->samples.Add(sample);
    }
    if (ok)
        ok = r.U8(&tag) && tag == RECORD_TAG_END;
    if (!ok) {
        CubeMapDestroy(cubeMaps);
        return nullptr;
    }
    return cubeMaps;
}

void CubeMapDestroy(CubeMaps* cubeMaps) {
    if (!cubeMaps)
        return;
    for (unsigned i = 0; i < cubeMaps->samples.Count(); ++i)
        HandleCloseOptional(cubeMaps->samples[i].texture);
    HandleCloseOptional(cubeMaps->fallback);
    delete cubeMaps;
}

HGrTextureCube CubeMapGetNearest(CubeMaps* cubeMaps, const Vec3& point) {
    const CubeMapSample* nearest = nullptr;
    float best = 0;
    for (unsigned i = 0; i < cubeMaps->samples.Count(); ++i) {
        const CubeMapSample& s = cubeMaps->samples[i];
        float x = s.position.x - point.x, y = s.position.y - point.y, z = s.position.z - point.z;
        float d2 = x * x + y * y + z * z;
        if (!nearest || d2 < best) {
            nearest = &s;
            best = d2;
        }
    }
    if (nearest)
        return nearest->texture;
    if (!cubeMaps->fallback)
        cubeMaps->fallback = GrBuildColorTextureCube(CUBE_MAP_FALLBACK_COLOR, 0);
    return cubeMaps->fallback;
}

HGrTextureCube CubeMapGet(const CubeMaps* cubeMaps, unsigned kind) {
    if (kind != 1 || !cubeMaps || !cubeMaps->samples.Count())
        return nullptr;
    const CubeMapSample& first = cubeMaps->samples[0];
    if (!(first.flags & CUBE_MAP_FLAG_KIND1) || !first.texture)
        return nullptr;
    return HandleDuplicate(first.texture);
}
