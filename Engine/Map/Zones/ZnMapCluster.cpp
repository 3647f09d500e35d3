#include "Engine/Map/Zones/ZnMapCluster.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Model/ModelCluster.h"
#include "Engine/Map/Terrain/TerrainTexTask.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Engine/Map/Zones/ZnClusterMaterials.h"

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr int CLUSTER_FADE_SPAN = 768;
constexpr uint32_t CLUSTER_RENDER_CATEGORY = 8;
constexpr uint32_t CLUSTER_ANIMATED_MERGE_MASK = 0x120;
constexpr unsigned DXT_BLOCK_BYTES = 16;
// A device that runs the stored blocks' shaders needs both; one of program-built materials
// takes the programs instead.
constexpr uint32_t CAPS_SHADERS = 0x8000 | 0x2000000;
constexpr uint32_t CAPS_VERTEX_PROGRAMS = 0x2000000;
constexpr uint32_t CAPS_PROGRAMS = 0x200;
constexpr uint32_t RENDER_FLAG_VARIANT = 0x20;
constexpr uint32_t PROGRAM_KIND_VERTEX = 1;  // any kind but the pixel one
constexpr uint32_t STATE_UNCHECKED = 1, STATE_VALID = 2;
constexpr float LIGHT_MAP_UNITS = 3072;  // one terrain chunk per light-map width
// The constant table of both programs, registers 0 to 16 in order.
const char* const s_programConstants[ZONE_CLUSTER_CONSTANTS] = {
    "grConstColor",   "lightAmbient",   "lightDiffusePlusAmbient", "znAfs",         "znConst3",
    "znConst1",       "znConst2",       "grZhot",                  "grViewProjT0",  "grViewProjT1",
    "grViewProjT2",   "grViewProjT3",   "grWorldViewT0",           "grWorldViewT1", "grWorldViewT2",
    "grTexTrans0T0",  "grTexTrans0T1"};
// The sway's range reduction and sine series.
constexpr GrVec4 ZN_CONST1 = {6.2831855f, -3.1415927f, 1.0f, -0.5f};
constexpr GrVec4 ZN_CONST2 = {-2.5239851e-07f, 2.4760900e-05f, -0.0013888397f, 0.041666642f};
constexpr GrVec4 ZN_CONST3 = {0.15915494f, 0.25f, 0.001f, 0.0f};
constexpr float ZN_AFS_AMPLITUDE = 16.0f, ZN_AFS_Y_SHARE = 0.2f;

// A white DXT3 block: every alpha 15, colour 0 white, every index 0.
constexpr uint8_t WHITE_BLOCK[DXT_BLOCK_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The stand-in for a model without cluster geometry: one upright quad, 32 wide and 32 high.
HGrGeoset PlaceholderQuad() {
    const float v[4][8] = {{-16, 0, 0, 0, 0, -1, 0, 1},
                           {-16, 0, -32, 0, 0, -1, 0, 0},
                           {16, 0, 0, 0, 0, -1, 1, 1},
                           {16, 0, -32, 0, 0, -1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0, v, 6, indices, 0);
}

std::u16string Folded(const char16_t* name) {
    std::u16string key(name);
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - u'a' + u'A');
    return key;
}

// Copies the texture's top level, when it is DXT3 of the size packed, into the atlas image;
// anything else leaves its place white.
void CopyInto(std::vector<uint8_t>* image, const ZoneAtlasSize& atlas, HGrTexture texture,
              const ZoneAtlasSize& at, const ZoneAtlasSize& size) {
    const void* bits = nullptr;
    if (texture) {
        CIGrTexture* instance = IGrTextureGet(texture);
        if (instance->m_data) {
            instance->m_data->Prepare();
            void* level = nullptr;
            uint32_t format = 0;
            Coord2u dims = {0, 0};
            instance->m_data->GetLevel(0, &level, &format, &dims);
            if (level && format == GR_FORMAT_DXT3 && dims.x == size.width && dims.y == size.height)
                bits = level;
        }
    }
    const unsigned rowBlocks = atlas.width / 4, blocksX = size.width / 4, blocksY = size.height / 4;
    for (unsigned by = 0; by < blocksY; ++by) {
        const unsigned ay = at.height / 4 + by;
        if (ay >= atlas.height / 4)
            break;
        for (unsigned bx = 0; bx < blocksX; ++bx) {
            const unsigned ax = at.width / 4 + bx;
            if (ax >= rowBlocks)
                break;
            uint8_t* dest = image->data() + ((size_t)ay * rowBlocks + ax) * DXT_BLOCK_BYTES;
            const uint8_t* src = bits ? (const uint8_t*)bits + ((size_t)by * blocksX + bx) * DXT_BLOCK_BYTES : WHITE_BLOCK;
            memcpy(dest, src, DXT_BLOCK_BYTES);
        }
    }
}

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

uint32_t Caps() {
    if (!GrDeviceExists() || GrDeviceGetMode(nullptr) >= GR_MODES)
        return 0;
    return GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
}

void SetConstant(const char* name, const GrVec4& value) {
    GrDeviceSetConstant(nullptr, GrMaterialConstantGet(name), value);
}

void SetSwayConstants() {
    SetConstant("znConst1", ZN_CONST1);
    SetConstant("znConst2", ZN_CONST2);
    SetConstant("znConst3", ZN_CONST3);
}

// The light map of the block's terrain chunk; none without a terrain, or for a block whose
// corner lies off it.
HGrTexture BlockLightMap(const ZoneComponent* zones, const RectI& block) {
    const Terrain* terrain = zones->terrain;
    if (!terrain)
        return nullptr;
    const RectI& edges = zones->zoneMap.levels[0].map;
    const int x = block.x0 - edges.x0, y = edges.y1 - (block.y0 + 4);
    if (x < 0 || y < 0 || (uint32_t)x >= terrain->dims[0] || (uint32_t)y >= terrain->dims[1])
        return nullptr;
    return (HGrTexture)TerrainGetLightTexture(const_cast<Terrain*>(terrain), (uint32_t)x, (uint32_t)y, nullptr);
}

// The cluster's material and its flags: the atlas under the light map, swaying when animated,
// from the stored blocks, or from the programs on a device of program-built materials (checked
// by the device once; a refusal shuts that path for good); otherwise the atlas alone.
HGrMaterial ClusterMaterial(ZoneMap* map, HGrTexture atlas, HGrTexture light, bool animated, uint8_t* flags) {
    const uint32_t caps = Caps();
    const HGrTexture textures[2] = {light, atlas};
    *flags = 0;
    if (light && !(caps & CAPS_PROGRAMS) && (caps & CAPS_SHADERS) == CAPS_SHADERS) {
        const uint32_t index = (animated ? ZONE_CLUSTER_BLOCK_ANIMATED : ZONE_CLUSTER_BLOCK_STATIC) +
                               ((map->renderFlags & RENDER_FLAG_VARIANT) ? 1 : 0);
        uint32_t bytes = 0;
        const uint8_t* block = ZoneClusterMaterialGetBlock(index, &bytes);
        // The light map's coordinates come in through texture transform 0.
        const uint32_t transform = 0;
        if (HGrMaterial m = GrMaterialCreateFromData(bytes, block, 2, textures, 1, &transform, 0)) {
            // The blocks' sway reads the same constants as the programs.
            SetSwayConstants();
            *flags = CLUSTER_FLAG_MULTITEXTURED | (animated ? CLUSTER_FLAG_ANIMATED : 0);
            return m;
        }
    } else if (map->materialState && light && (caps & CAPS_SHADERS) == CAPS_SHADERS) {
        uint32_t bytes = 0;
        const uint8_t* tokens = ZoneClusterProgramGet(ZONE_CLUSTER_PROGRAM_PIXEL, &bytes);
        HGrMaterialProgram pixel = GrMaterialProgramCreate(GR_MATERIAL_PROGRAM_PIXEL, bytes, tokens,
                                                           ZONE_CLUSTER_CONSTANTS, s_programConstants);
        HGrMaterialProgram vertex = nullptr;
        if (animated && (caps & CAPS_VERTEX_PROGRAMS)) {
            tokens = ZoneClusterProgramGet(ZONE_CLUSTER_PROGRAM_VERTEX, &bytes);
            vertex = GrMaterialProgramCreate(PROGRAM_KIND_VERTEX, bytes, tokens, ZONE_CLUSTER_CONSTANTS,
                                             s_programConstants);
        }
        // Without a vertex program the device's own stage makes the light map's coordinates:
        // the camera-space position through texture transform 0.
        const uint32_t count = 2, blend = 0, texFlags[2] = {GR_TEXFLAG_TRANSFORM, 0};
        const int32_t sets[2] = {-1, 0}, transforms[2] = {0, -1};
        HGrMaterial m = pixel ? GrMaterialCreateFromProgram(1, &pixel, &vertex, &count, textures, texFlags, sets,
                                                            transforms, &blend, 0, 0)
                              : nullptr;
        HandleCloseOptional(pixel);
        HandleCloseOptional(vertex);
        if (m && (map->materialState & STATE_UNCHECKED)) {
            map->materialState &= ~STATE_UNCHECKED;
            if (GrDeviceValidateMaterial(nullptr, m)) {
                map->materialState |= STATE_VALID;
                SetSwayConstants();
                SetConstant("znAfs", GrVec4{0, 0, 0, 0});
            } else {
                HandleClose(m);
                map->materialState &= ~STATE_VALID;
                m = nullptr;
            }
        }
        if (m) {
            *flags = CLUSTER_FLAG_MULTITEXTURED | (vertex ? CLUSTER_FLAG_ANIMATED : 0);
            return m;
        }
    }
    HGrTexture only = atlas;
    const uint32_t op = GR_TEXOP_BLEND, layerFlags = 0;
    return GrMaterialCreate(1, &only, &op, &layerFlags, nullptr, nullptr, 0, 0);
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

void ZoneClustersBuildAtlas(ZoneComponent* zones) {
    ZoneMap* map = &zones->zoneMap;
    std::vector<const char16_t*> names;
    std::vector<std::u16string> seen;
    const TArray<ZoneDef*>& defs = zones->defTable.defs;
    for (unsigned id = 0; id < defs.Count(); ++id) {
        const ZoneDef* def = defs[id];
        if (!def || !def->refCount)
            continue;
        for (const ZoneLayer& layer : def->layers) {
            if (layer.level != 0)
                continue;
            for (unsigned m = 0; m < layer.modelCount; ++m) {
                std::u16string key = Folded(layer.modelNames[m]);
                if (std::find(seen.begin(), seen.end(), key) != seen.end())
                    continue;
                seen.push_back(std::move(key));
                names.push_back(layer.modelNames[m]);
            }
        }
    }
    const unsigned count = (unsigned)names.size();
    map->clusterModels.Clear();
    if (!count)
        return;
    // The chunk lists every level-0 model's texture size; one it leaves out packs as 8 x 8.
    std::vector<ZoneAtlasSize> modelSizes(count);
    bool missingLogged = false;
    for (unsigned i = 0; i < count; ++i) {
        const ZoneTexSize* size = ZoneModelFindTexSize(&zones->modelTable, names[i]);
        modelSizes[i] = size ? ZoneAtlasSize{size->width, size->height} : ZoneAtlasSize{8, 8};
        if (!size && !missingLogged) {
            LogWrite(LOG_TYPE_ERROR, "Zones: ground-cover model has no texture size");
            missingLogged = true;
        }
    }
    std::vector<HGrGeoset> geosets(count, nullptr);
    std::vector<uint32_t> texIndices(count, 0), flags(count, 0);
    std::vector<HGrTexture> textures(2 * count, nullptr);
    uint32_t texCount = 0;
    GetClusterInfo(count, names.data(), geosets.data(), &texCount, texIndices.data(), textures.data(), flags.data());
    if (texCount > count)
        texCount = count;
    bool indexLogged = false;
    for (unsigned i = 0; i < count; ++i) {
        const bool badIndex = geosets[i] && texIndices[i] >= texCount;
        if (badIndex && !indexLogged) {
            LogWrite(LOG_TYPE_ERROR, "Zones: ground-cover model's texture index is past the texture count");
            indexLogged = true;
        }
        if (geosets[i] && !badIndex)
            continue;
        // A model without cluster geometry, or naming no texture, is a white quad.
        if (geosets[i])
            HandleClose(geosets[i]);
        geosets[i] = PlaceholderQuad();
        texIndices[i] = texCount;
        textures[texCount++] = nullptr;
        flags[i] = 0;
    }
    std::vector<ZoneAtlasSize> texSizes(texCount, ZoneAtlasSize{8, 8});
    for (unsigned i = 0; i < count; ++i)
        texSizes[texIndices[i]] = modelSizes[i];
    // Packing treats an unusable size as 8 x 8; so does the copy.
    for (ZoneAtlasSize& size : texSizes)
        if (!SizeClass(size) && !(size.width == 8 && size.height == 8))
            size = {8, 8};
    std::vector<ZoneAtlasSize> positions(texCount);
    ZoneAtlasSize atlas;
    ZoneAtlasPack(texSizes.data(), texCount, positions.data(), &atlas);
    std::vector<uint8_t> image((size_t)atlas.width / 4 * (atlas.height / 4) * DXT_BLOCK_BYTES);
    for (size_t k = 0; k < image.size(); k += DXT_BLOCK_BYTES)
        memcpy(&image[k], WHITE_BLOCK, DXT_BLOCK_BYTES);
    for (unsigned t = 0; t < texCount; ++t)
        CopyInto(&image, atlas, textures[t], positions[t], texSizes[t]);
    void* bits = image.data();
    map->atlas = (uintptr_t)GrTextureCreate(&bits, GR_FORMAT_DXT3, {atlas.width, atlas.height}, 1,
                                            GR_TEXTURE_ENABLE_MODIFICATION);
    map->clusterModels.SetCountZero(count + 1);
    for (unsigned i = 0; i < count; ++i) {
        ZoneClusterModel& record = map->clusterModels[i + 1];
        const ZoneAtlasSize& at = positions[texIndices[i]];
        const ZoneAtlasSize& size = texSizes[texIndices[i]];
        record.geoset = geosets[i];
        record.uRow[0] = (float)size.width / (float)atlas.width;
        record.uRow[1] = 0;
        record.uRow[2] = (float)at.width / (float)atlas.width;
        record.vRow[0] = 0;
        record.vRow[1] = (float)size.height / (float)atlas.height;
        record.vRow[2] = (float)at.height / (float)atlas.height;
        record.flags = flags[i];
    }
    for (HGrTexture texture : textures)
        if (texture)
            HandleClose(texture);
}

void ZoneClusterBuild(ZoneComponent* zones, const RectI& block, ZoneCluster* cluster) {
    ZoneMap* map = &zones->zoneMap;
    if (!map->atlas || map->collectTarget)
        return;
    static TArray<ZoneProp*> s_listed(256);
    s_listed.Trim(0);
    float sum = 0;
    for (int y = block.y0; y < block.y1; ++y)
        for (int x = block.x0; x < block.x1; ++x) {
            unsigned n, mask;
            ZoneProp* props = ZoneMapCellProps(map, 0, x, y, &n, &mask);
            for (unsigned k = 0; k < n; ++k) {
                sum += props[k].z;
                if (!props[k].clusterModel)
                    continue;
                if (props[k].clusterModel >= map->clusterModels.Count()) {
                    // The chunk's texture-size index names no model of the atlas.
                    if (!map->clusterIndexLogged)
                        LogWrite(LOG_TYPE_ERROR, "Zones: ground-cover prop names no cluster model");
                    map->clusterIndexLogged = true;
                    continue;
                }
                s_listed.Add(&props[k]);
            }
        }
    const unsigned count = s_listed.Count();
    if (!count)
        return;
    ZoneClusterRelease(cluster);
    const RectI& edges = map->levels[0].map;
    cluster->x = 96.0f * (float)block.x0 + 192;
    cluster->y = 96.0f * (float)block.y0 + 192;
    cluster->z = sum / (float)count;
    const int tx = edges.x0 + ((block.x0 - edges.x0) & ~31);
    const int ty = edges.y1 - ((edges.y1 - (block.y0 + 4)) & ~31) - 32;
    cluster->u = -96.0f * (float)tx;
    cluster->v = -96.0f * (float)ty;

    static TArray<HGrGeoset> s_geosets(256);
    static TArray<GrVec4> s_rows[3]{TArray<GrVec4>(256), TArray<GrVec4>(256), TArray<GrVec4>(256)};
    static TArray<Vec3> s_texRows[2]{TArray<Vec3>(256), TArray<Vec3>(256)};
    s_geosets.Trim(0);
    for (auto& rows : s_rows)
        rows.Trim(0);
    for (auto& rows : s_texRows)
        rows.Trim(0);
    uint32_t flags = 0;
    for (unsigned i = 0; i < count; ++i) {
        const ZoneProp* p = s_listed[i];
        const ZoneClusterModel& record = map->clusterModels[p->clusterModel];
        const Vec3 f = {p->forward[0], p->forward[1], p->forward[2]};
        const Vec3 u = {p->up[0], p->up[1], p->up[2]};
        const Vec3 side = {f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
        s_geosets.Add(record.geoset);
        s_rows[0].Add(GrVec4{-side.x, side.y, -side.z, p->x});
        s_rows[1].Add(GrVec4{-f.x, f.y, -f.z, p->y});
        s_rows[2].Add(GrVec4{-u.x, u.y, -u.z, p->z});
        s_texRows[0].Add(Vec3{record.uRow[0], record.uRow[1], record.uRow[2]});
        s_texRows[1].Add(Vec3{record.vRow[0], record.vRow[1], record.vRow[2]});
        flags |= record.flags;
    }
    HGrTexture light = BlockLightMap(zones, block);
    HGrMaterial material =
        ClusterMaterial(map, (HGrTexture)map->atlas, light, (flags & CLUSTER_FLAG_ANIMATED) != 0, &cluster->flags);
    HandleCloseOptional(light);
    cluster->alpha = 255;
    cluster->model = GrModelCreateMerged(count, s_geosets.Ptr(), material, s_rows[0].Ptr(), s_rows[1].Ptr(),
                                         s_rows[2].Ptr(), s_texRows[0].Ptr(), s_texRows[1].Ptr(),
                                         (cluster->flags & CLUSTER_FLAG_ANIMATED) ? CLUSTER_ANIMATED_MERGE_MASK : 0);
    HandleClose(material);
    if (!cluster->model)
        return;
    GrModelSetSubmodelColor(cluster->model, 0, 0xFFFFFFFF);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(cluster->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrModelSetCategory(cluster->model, CLUSTER_RENDER_CATEGORY);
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
    for (unsigned i = 0; i < map->clusterModels.Count(); ++i)
        if (map->clusterModels[i].geoset)
            HandleClose(map->clusterModels[i].geoset);
    map->clusterModels.Clear();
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
    ASSERT_MSG(cluster->flags & CLUSTER_FLAG_MULTITEXTURED, "cluster->flags & CLUSTER_FLAG_MULTITEXTURED");
    if (!cluster->model)
        return;
    // Camera space back to the world, moved by the chunk's offset, then one chunk per texture
    // width with v running south from the chunk's north edge.
    const float k = 1 / LIGHT_MAP_UNITS;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, Vec3{k, -k, 1}, Vec3{cluster->u * k, 1 - cluster->v * k, 0});
    GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE);
    GrModelSetTextureTransform(cluster->model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

void ZoneClustersSetPhase(ZoneMap* map) {
    if (!GrDeviceExists())
        return;
    if (map->afsHandle < 0)
        map->afsHandle = (int32_t)GrMaterialConstantGet("znAfs");
    GrDeviceSetConstant(nullptr, (uint32_t)map->afsHandle, GrVec4{ZN_AFS_AMPLITUDE, ZN_AFS_Y_SHARE, 0, map->animPhase});
}
