// The path chunk's conversion over a small fixture map (noisy ground of one chunk with a
// collision pillar): any Stripped bytes convert or fail, never stop; a converted chunk loads,
// and a failed conversion leaves the output as it was.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Collision/Collision.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Tests/Support/TestTerrainLod.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Fixture {
    Terrain* terrain;
    Collision* collision;
    Props* props;
    MapParams params;
};

Fixture* Make() {
    Fixture* f = new Fixture();
    f->terrain = TestTerrainShaped(TEST_SHAPE_NOISE, 1, 1, 5);
    MapParamsInit(&f->params, {3072, 3072});
    f->params.left = 0;
    f->params.top = 0;
    f->params.right = 3072;
    f->params.bottom = 3072;
    // A square pillar, its first vertex repeated, as the collision chunk stores it.
    static const int32_t PILLAR[5][2] = {{1000, 1000}, {1300, 1000}, {1300, 1300}, {1000, 1300}, {1000, 1000}};
    uint8_t bytes[9 + 1 + 5 * 9];
    uint8_t* p = bytes;
    auto u32 = [&p](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            *p++ = (uint8_t)(v >> (8 * i));
    };
    u32(COLLISION_SIGNATURE);
    *p++ = COLLISION_VERSION;
    *p++ = 1, *p++ = 0;  // one polygon
    *p++ = 5, *p++ = 0;  // five vertices
    *p++ = 5;
    for (const auto& v : PILLAR) {
        u32((uint32_t)v[0]);
        u32((uint32_t)v[1]);
        *p++ = 0;
    }
    f->collision = CollisionLoad((uint32_t)(p - bytes), bytes, 1);
    if (!f->collision)
        abort();
    f->props = PropsCreate({0, 0, 3072, 3072});
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    static Fixture* f = Make();
    MsProgress progress(nullptr, nullptr);
    progress.Push(1.0f);
    TArray<uint8_t> out;
    out.Add((const uint8_t*)"xyz", 3);
    bool ok = PathBloat(MapParamsVersion(&f->params), &f->params, 0, (uint32_t)size, size ? data : nullptr,
                        f->terrain, f->props, nullptr, f->collision, &progress, &out);
    progress.Pop();
    if (out.Count() < 3 || memcmp(out.Ptr(), "xyz", 3))
        abort();
    if (!ok) {
        if (out.Count() != 3)
            abort();
        return 0;
    }
    const uint32_t guid[4] = {1, 2, 3, 4};
    PathState* path = PathCreateFromData(guid, out.Count() - 3, out.Ptr() + 3, nullptr);
    if (!path)
        abort();  // what the conversion writes always loads
    PathDestroy(path);
    return 0;
}
