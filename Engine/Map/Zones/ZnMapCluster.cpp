#include "Engine/Map/Zones/ZnMapCluster.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Zones/ZnApi.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned SOURCE_CLASS_MAX = 12;  // 512 x 512
constexpr float TILE = 96.0f;
constexpr int CLUSTER_FADE_SPAN = 768;

uint32_t ClassWidth(unsigned c) {
    return 8u << ((c + 1) >> 1);
}

uint32_t ClassHeight(unsigned c) {
    return 8u << (c >> 1);
}

unsigned SizeClass(const ZoneAtlasSize& s) {
    const bool valid = s.height >= 8 && s.height <= s.width && s.width <= 512 && s.width <= 2 * s.height &&
                       MathIsPow2(s.width) && MathIsPow2(s.height);
    return valid ? MathHighBitPos(s.width * s.height) - 6 : 0;
}

}  // namespace

bool ZoneAtlasPack(const ZoneAtlasSize* sizes, unsigned count, ZoneAtlasSize* positions, ZoneAtlasSize* atlas) {
    if (!count) {
        *atlas = {0, 0};
        return true;
    }
    unsigned counts[ZONE_ATLAS_CLASS_MAX + 1] = {};
    std::vector<uint32_t> keys(count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned c = SizeClass(sizes[i]);
        ++counts[c];
        keys[i] = c << 16 | i;
        positions[i] = {0, 0};
    }
    for (unsigned j = 1; j <= ZONE_ATLAS_CLASS_MAX; ++j)
        counts[j] += (counts[j - 1] + 1) / 2;
    if (counts[ZONE_ATLAS_CLASS_MAX] > 1) {
        LogWrite(LOG_TYPE_ERROR, "Maximum groundcover texture budget exceeded");
        *atlas = {ClassWidth(ZONE_ATLAS_CLASS_MAX), ClassHeight(ZONE_ATLAS_CLASS_MAX)};
        return false;
    }
    unsigned top = ZONE_ATLAS_CLASS_MAX;
    while (top > 1 && counts[top - 1] == 1)
        --top;
    *atlas = {ClassWidth(top), ClassHeight(top)};
    std::sort(keys.begin(), keys.end(), [](uint32_t a, uint32_t b) { return a > b; });
    // Node positions level by level; node i of level j has nodes 2i and 2i + 1 of level j - 1
    // as children while that level has nodes left.
    std::vector<ZoneAtlasSize> level(counts[top], ZoneAtlasSize{0, 0});
    unsigned key = 0;
    for (unsigned j = top + 1; j-- > 0;) {
        const unsigned below = j ? counts[j - 1] : 0;
        std::vector<ZoneAtlasSize> next(below);
        for (unsigned i = 0; i < level.size(); ++i) {
            if (2 * i < below) {
                next[2 * i] = level[i];
                if (2 * i + 1 < below)
                    next[2 * i + 1] = (j & 1) ? ZoneAtlasSize{level[i].width + ClassWidth(j) / 2, level[i].height}
                                              : ZoneAtlasSize{level[i].width, level[i].height + ClassHeight(j) / 2};
            } else if (key < count) {
                positions[keys[key++] & 0xFFFF] = level[i];
            }
        }
        level.swap(next);
    }
    ASSERT(key == count);
    return true;
}

void ZoneClusterBuild(ZoneComponent*, const RectI&, ZoneCluster*) {
}

void ZoneClusterRelease(ZoneCluster* cluster) {
    if (cluster->model) {
        HandleClose(cluster->model);
        cluster->model = nullptr;
    }
}

void ZoneClustersReleaseAll(ZoneMap* map) {
    for (unsigned i = 0; i < map->clusters.Count(); ++i)
        ZoneClusterRelease(&map->clusters[i]);
    if (map->atlas) {
        HandleClose((HandleRec*)map->atlas);
        map->atlas = 0;
    }
    map->propsInvalid = true;
}

void ZoneClusterFade(const ZoneMap* map, ZoneCluster* cluster) {
    const int d = (int)map->detailLevel;
    const int range = d < 2 ? d * 1920 : d * 3840;
    const float outer = (float)((range / 96 + 3) * 96);
    const float inner = outer - CLUSTER_FADE_SPAN;
    const float dx = cluster->x - map->camera[0], dy = cluster->y - map->camera[1];
    float d2 = dx * dx + dy * dy;
    float a = 1;
    if (d2 > outer * outer) {
        a = 0;
    } else if (d2 > inner * inner) {
        MathFastSqrt(&d2);
        a = 1 - (d2 - inner) / (outer - inner);
        a = a > 0 ? a : 0;
    }
    const uint8_t alpha = (uint8_t)MathRound(a * 255);
    if (alpha != cluster->alpha) {
        cluster->alpha = alpha;
        if (cluster->model)
            GrModelSetSubmodelColor(cluster->model, 0, 0x00FFFFFFu | (uint32_t)alpha << 24);
    }
}

void ZoneClusterLightTransform(ZoneCluster* cluster) {
    ASSERT(cluster->flags & CLUSTER_FLAG_MULTITEXTURED);
}

void ZoneClustersSetPhase(ZoneMap*) {
}
