#include "Engine/Map/Terrain/TerrainChunkMaterial.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

namespace {

constexpr uint32_t TILE_LAYER_EXTRA_FLAGS = 0x62;
constexpr uint32_t OVERLAY_LAYER_FLAGS = 0x980;
constexpr uint32_t BLACK_LAYER_FLAGS = 0x400180;
constexpr uint32_t SORT_ORDER = 1;
// A device that runs shaders: the serialised blocks' techniques need both.
constexpr uint32_t CAPS_SHADERS = 0x8000 | 0x2000000;
constexpr uint32_t CAPS_PROGRAMS = 0x200;  // program-built materials
constexpr uint32_t CAPS_PROGRAM_PASSES = 0x8000 | 0x1000000;
constexpr uint32_t PROGRAM_MATERIAL_FLAGS = 0x1000400;
constexpr uint32_t STAGES_MATERIAL_FLAGS = 0x1000000;
constexpr uint32_t CAPS_SHINY = 0x8000 | 0x2000000;
// The second pass adds its colour over the first.
constexpr uint32_t FRAME_BLEND_FIRST = 0, FRAME_BLEND_ADD = 3;
// A flat normal, (0, 0, 1) once unpacked, for a shiny look without a normal map of its own.
constexpr uint32_t FLAT_NORMAL_COLOR = 0xFF8080FF;
// The constant table of every terrain program, registers 0 to 14 in order.
constexpr uint32_t PROGRAM_CONSTANTS = 15;
const char* const s_programConstants[PROGRAM_CONSTANTS] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldT0",
    "grWorldT1",         "grWorldT2",         "trnShinyHeight",    "trnShinyStep",      "grZhot",
    "trnShinyStrength",  "grCamera",          "trnShinyScale",     "trnConst0",         "trnNScale"};

HGrMaterial Layered(uint32_t count, const HGrTexture* textures, const uint32_t* ops, const uint32_t* flags,
                    const int32_t* sets, const int32_t* transforms) {
    return GrMaterialCreate(count, textures, ops, flags, sets, transforms, 0, SORT_ORDER);
}

// The plain shading from its material block: the layers, or the low-resolution texture, lit
// by the lighting constants less the light map's shadow.
HGrMaterial PlainBlock(TerrainTexMgr* tex, HGrTexture low, HGrTexture light, bool grey) {
    uint32_t index = (low ? TERRAIN_BLOCK_LOW : TERRAIN_BLOCK_HIGH) + (tex->m_materialVariant ? 1 : 0) +
                     (grey ? (uint32_t)TERRAIN_BLOCK_HIGH_GREY : 0u);
    uint32_t bytes = 0;
    const uint8_t* block = TerrainMaterialGetBlock(index, &bytes);
    HGrTexture atlas = tex->m_atlas.texture;
    const HGrTexture high[4] = {atlas, atlas, atlas, light}, lowSet[2] = {low, light};
    return GrMaterialCreateFromData(bytes, block, low ? 2 : 4, low ? lowSet : high, 0, nullptr, 0);
}

uint32_t Caps() {
    if (!GrDeviceExists() || GrDeviceGetMode(nullptr) >= GR_MODES)
        return 0;
    return GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
}

// A path's material is checked by the device once; a failure closes it and shuts the path
// for the rest of the terrain's life.
HGrMaterial Validated(uint32_t* state, HGrMaterial material) {
    if (!material || !(*state & 1))
        return material;
    if (GrDeviceValidateMaterial(nullptr, material)) {
        *state = 2;
        return material;
    }
    HandleClose(material);
    *state = 0;
    return nullptr;
}

HGrMaterialProgram Program(TerrainTexMgr* tex, uint32_t which) {
    if (!tex->m_programs[which]) {
        uint32_t bytes = 0;
        const uint8_t* tokens = TerrainProgramGet(which, &bytes);
        bool vertex = which == TERRAIN_PROGRAM_REFLECT_VERTEX || which == TERRAIN_PROGRAM_BUMP_VERTEX;
        tex->m_programs[which] = GrMaterialProgramCreate(vertex ? 1u : (uint32_t)GR_MATERIAL_PROGRAM_PIXEL, bytes, tokens,
                                                         PROGRAM_CONSTANTS, s_programConstants);
    }
    return tex->m_programs[which];
}

// The plain shading on a device of program-built materials: the pixel program, then (high
// detail) explicit stages without the light map, then plain layers.
HGrMaterial PlainPrograms(TerrainTexMgr* tex, HGrTexture low, HGrTexture light, uint32_t caps) {
    uint32_t f = TerrainTexLayerFlags();
    HGrTexture atlas = tex->m_atlas.texture;
    uint32_t* state = tex->m_shaderPathState;
    uint32_t& programState = low ? state[2] : state[0];
    if (programState && (caps & CAPS_PROGRAM_PASSES) == CAPS_PROGRAM_PASSES) {
        HGrMaterialProgram pixel = Program(tex, low ? TERRAIN_PROGRAM_LOW : TERRAIN_PROGRAM_LAYERS);
        HGrMaterialProgram vertex = nullptr;
        const HGrTexture high[4] = {atlas, atlas, atlas, light}, lowSet[2] = {low, light};
        const uint32_t highFlags[4] = {f, f, f, 0}, lowFlags[2] = {f, 0};
        const int32_t sets[4] = {0, 1, 2, 3};
        const uint32_t count = low ? 2 : 4, blend = 0;
        HGrMaterial m = pixel ? GrMaterialCreateFromProgram(1, &pixel, &vertex, &count, low ? lowSet : high,
                                                            low ? lowFlags : highFlags, low ? nullptr : sets,
                                                            nullptr, &blend, PROGRAM_MATERIAL_FLAGS, SORT_ORDER)
                              : nullptr;
        if ((m = Validated(&programState, m)))
            return m;
    }
    if (!low && state[1]) {
        const uint32_t bufferOp = 0, stages = 4, argMask[4] = {3, 3, 3, 0x30};
        const HGrTexture textures[4] = {atlas, atlas, atlas, nullptr};
        const uint32_t colorOps[4] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND, GR_TEXOP_BLEND, GR_TEXOP_MODULATE};
        const uint32_t alphaOps[4] = {0x10, 0x10, 0x10, 0x10}, flags[4] = {f, f, f, 0};
        const int32_t sets[4] = {0, 1, 2, -1};
        HGrMaterial m = GrMaterialCreatePasses(1, &bufferOp, &stages, 4, argMask, textures, colorOps, alphaOps, flags,
                                               sets, nullptr, STAGES_MATERIAL_FLAGS, SORT_ORDER);
        if ((m = Validated(&state[1], m)))
            return m;
    }
    if (low) {
        const uint32_t op = GR_TEXOP_LOAD, flags = f | TILE_LAYER_EXTRA_FLAGS;
        return Layered(1, &low, &op, &flags, nullptr, nullptr);
    }
    const HGrTexture textures[3] = {atlas, atlas, atlas};
    const uint32_t ops[3] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND, GR_TEXOP_BLEND};
    const uint32_t e = f | TILE_LAYER_EXTRA_FLAGS, flags[3] = {e, e, e};
    const int32_t sets[3] = {0, 1, 2};
    return Layered(3, textures, ops, flags, sets, nullptr);
}

// The layers, or the low-resolution texture, under the light map: its alpha blends towards the
// shadow colour by the amount of shadow. Devices of program-built materials take the program
// paths, devices that run the shading's block that.
HGrMaterial Plain(TerrainTexMgr* tex, HGrTexture low, HGrTexture light) {
    uint32_t caps = Caps();
    if (light && (caps & CAPS_PROGRAMS))
        return PlainPrograms(tex, low, light, caps);
    if (light && (caps & CAPS_SHADERS) == CAPS_SHADERS)
        if (HGrMaterial block = PlainBlock(tex, low, light, false))
            return block;
    uint32_t f = TerrainTexLayerFlags();
    if (!low) {
        HGrTexture atlas = tex->m_atlas.texture;
        const HGrTexture textures[4] = {atlas, atlas, atlas, light};
        const uint32_t ops[4] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND, GR_TEXOP_BLEND, GR_TEXOP_BLEND};
        const uint32_t flags[4] = {f | TILE_LAYER_EXTRA_FLAGS, f | TILE_LAYER_EXTRA_FLAGS, f | TILE_LAYER_EXTRA_FLAGS, f};
        const int32_t sets[4] = {0, 1, 2, 3};
        return Layered(light ? 4 : 3, textures, ops, flags, sets, nullptr);
    }
    const HGrTexture textures[2] = {low, light};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND};
    const uint32_t flags[2] = {f | TILE_LAYER_EXTRA_FLAGS, f};
    return Layered(light ? 2 : 1, textures, ops, flags, nullptr, nullptr);
}

// The chunk's colour layers with one more layer of the given op and flags on top.
HGrMaterial WithTop(TerrainTexMgr* tex, HGrTexture low, HGrTexture top, uint32_t topOp, uint32_t topFlags,
                    bool transformTop) {
    uint32_t f = TerrainTexLayerFlags();
    if (!low) {
        HGrTexture atlas = tex->m_atlas.texture;
        const HGrTexture textures[4] = {atlas, atlas, atlas, top};
        const uint32_t ops[4] = {GR_TEXOP_LOAD, GR_TEXOP_BLEND, GR_TEXOP_BLEND, topOp};
        const uint32_t flags[4] = {f, f, f, topFlags};
        const int32_t sets[4] = {0, 1, 2, 3};
        const int32_t words[4] = {-1, -1, -1, 0};
        return Layered(4, textures, ops, flags, sets, transformTop ? words : nullptr);
    }
    const HGrTexture textures[2] = {low, top};
    const uint32_t ops[2] = {GR_TEXOP_LOAD, topOp};
    const uint32_t flags[2] = {f, topFlags};
    const int32_t words[2] = {-1, 0};
    return Layered(2, textures, ops, flags, nullptr, transformTop ? words : nullptr);
}

HGrMaterial Darkened(TerrainTexMgr* tex, HGrTexture low) {
    if (!tex->m_blackTexture)
        tex->m_blackTexture = GrBuildColorTexture(0);
    return WithTop(tex, low, tex->m_blackTexture, GR_TEXOP_MODULATE, BLACK_LAYER_FLAGS, false);
}

HGrTexture NormalMap(TerrainTexMgr* tex) {
    if (!tex->m_normalMap)
        tex->m_normalMap = GrBuildColorTexture(FLAT_NORMAL_COLOR);
    return tex->m_normalMap;
}

// The shiny look as two program passes: the layer or low pixel program, then the reflection
// (bump: turned by the normal map) added by the pass colour.
HGrMaterial ShinyPrograms(TerrainTexMgr* tex, HGrTexture low, HGrTexture light, HGrTexture cube, bool bump) {
    HGrTexture first = low ? low : tex->m_atlas.texture;
    HGrMaterialProgram pixel[2] = {Program(tex, low ? TERRAIN_PROGRAM_LOW : TERRAIN_PROGRAM_LAYERS),
                                   Program(tex, bump ? TERRAIN_PROGRAM_BUMP : TERRAIN_PROGRAM_REFLECT)};
    HGrMaterialProgram vertex[2] = {nullptr,
                                    Program(tex, bump ? TERRAIN_PROGRAM_BUMP_VERTEX : TERRAIN_PROGRAM_REFLECT_VERTEX)};
    if (!pixel[0] || !pixel[1] || !vertex[1])
        return nullptr;
    HGrTexture textures[8];
    uint32_t flags[8] = {}, n = 0;
    int32_t sets[8] = {};
    uint32_t f = TerrainTexLayerFlags();
    for (uint32_t i = 0; i < (low ? 1u : 3u); ++i, ++n) {
        textures[n] = first;
        flags[n] = f;
        sets[n] = low ? 0 : (int32_t)i;
    }
    textures[n] = light;
    sets[n++] = low ? 0 : 3;
    const uint32_t firstCount = n;
    if (bump)
        for (uint32_t i = 0; i < 3; ++i) {
            sets[n] = (int32_t)i;
            textures[n++] = NormalMap(tex);
        }
    sets[n] = bump ? 3 : 0;
    textures[n++] = cube;
    const uint32_t counts[2] = {firstCount, n - firstCount};
    const uint32_t blends[2] = {FRAME_BLEND_FIRST, FRAME_BLEND_ADD};
    return GrMaterialCreateFromProgram(2, pixel, vertex, counts, textures, flags, sets, nullptr, blends,
                                       PROGRAM_MATERIAL_FLAGS, SORT_ORDER);
}

HGrMaterial ShinyBlock(TerrainTexMgr* tex, HGrTexture low, HGrTexture light, HGrTexture cube, bool bump) {
    uint32_t index = low ? (bump ? TERRAIN_BLOCK_LOW_BUMP : TERRAIN_BLOCK_LOW_REFLECT)
                         : (bump ? TERRAIN_BLOCK_HIGH_BUMP : TERRAIN_BLOCK_HIGH_REFLECT);
    uint32_t bytes = 0;
    const uint8_t* block = TerrainMaterialGetBlock(index, &bytes);
    HGrTexture textures[6], atlas = tex->m_atlas.texture;
    uint32_t n = 0;
    if (low)
        textures[n++] = low;
    else
        for (uint32_t i = 0; i < 3; ++i)
            textures[n++] = atlas;
    textures[n++] = light;
    if (bump)
        textures[n++] = NormalMap(tex);
    textures[n++] = cube;
    return GrMaterialCreateFromData(bytes, block, n, textures, 0, nullptr, 0);
}

// The shiny ladder: the bump reflection at high texture quality, then the plain reflection,
// each as programs on a device of program-built materials, else from its block; last the plain
// shading.
HGrMaterial Shiny(TerrainTexMgr* tex, const TerrainChunk* chunk, HGrTexture low, HGrTexture light) {
    uint32_t caps = Caps();
    HGrTexture cube = nullptr;
    if (light && (caps & CAPS_SHINY) == CAPS_SHINY && MapGetCurrent()) {
        const Vec3 point = {chunk->origin[0], chunk->origin[1], chunk->heightExtremes[0]};
        cube = MapGetNearestCubeMap(point);
    }
    if (!cube)
        return Plain(tex, low, light);
    bool programs = caps & CAPS_PROGRAMS;
    for (bool bump : {true, false}) {
        if (bump && tex->m_texQuality <= 2)
            continue;
        HGrMaterial m = programs ? ShinyPrograms(tex, low, light, cube, bump) : ShinyBlock(tex, low, light, cube, bump);
        if (m)
            return m;
    }
    return Plain(tex, low, light);
}

GrVec4 Rgb(uint32_t color, float scale) {
    return {(float)(color >> 16 & 0xFF) / 255 * scale, (float)(color >> 8 & 0xFF) / 255 * scale,
            (float)(color & 0xFF) / 255 * scale, 1};
}

}  // namespace

bool TerrainChunkIsShiny(const TerrainTexMgr* tex, const TerrainChunk* chunk) {
    return tex->m_shinyStrength != 0 && tex->m_shinyHeight >= -chunk->heightExtremes[0];
}

HGrMaterial TerrainChunkMaterial(TerrainTexMgr* tex, const TerrainChunk* chunk, HGrTexture low, HGrTexture light) {
    switch (tex->m_displayMode) {
    case 0:
        return TerrainChunkIsShiny(tex, chunk) ? Shiny(tex, chunk, low, light) : Plain(tex, low, light);
    case 4:
        // The plain shading, then constant grey: a block on every device that runs shaders
        // (programs or not); elsewhere the plain shading alone.
        if (light && (Caps() & CAPS_SHADERS) == CAPS_SHADERS)
            if (HGrMaterial block = PlainBlock(tex, low, light, true))
                return block;
        return Plain(tex, low, light);
    case 1:
        ASSERT_MSG(tex->m_overlayTexture, "m_overlayTexture");
        return WithTop(tex, low, tex->m_overlayTexture, GR_TEXOP_ADD, OVERLAY_LAYER_FLAGS, true);
    case 2:
        return TerrainChunkIsShiny(tex, chunk) ? Darkened(tex, low) : Plain(tex, low, light);
    case 3:
        return Darkened(tex, low);
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'm_displayMode'");
        return nullptr;
    }
}

void TerrainSetDisplayMode(Terrain* terrain, uint32_t mode) {
    ASSERT(terrain && terrain->type == TERRAIN_TYPE_CLIENT);
    ASSERT(mode < TERRAIN_DISPLAY_MODES);
    TerrainTexMgr* tex = &terrain->texMgr;
    if (tex->m_displayMode == mode)
        return;
    TerrainFlush(&terrain->update, terrain);
    tex->m_displayMode = mode;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_GEOMETRY);
    TerrainFlush(&terrain->update, terrain);
}

void TerrainSetOverlayTexture(Terrain* terrain, HGrTexture texture) {
    ASSERT(terrain);
    TerrainTexMgr* tex = &terrain->texMgr;
    HandleCloseOptional(tex->m_overlayTexture);
    tex->m_overlayTexture = texture ? HandleDuplicate(texture) : nullptr;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_GEOMETRY);
}

void TerrainSetLighting(Terrain* terrain, uint32_t diffuse, float diffuseScale, uint32_t ambient, float ambientScale,
                        const Vec3& lightDir) {
    ASSERT(terrain);
    // Looked up by name each time: the registry may be reset between devices (tests, exit).
    uint32_t ambientId = GrMaterialConstantGet("lightAmbient");
    uint32_t diffusePlusAmbientId = GrMaterialConstantGet("lightDiffusePlusAmbient");
    GrVec4 a = Rgb(ambient, ambientScale), d = Rgb(diffuse, diffuseScale * lightDir.z);
    auto sum = [](float x, float y) { return x + y < 1 ? x + y : 1; };
    GrDeviceSetConstant(nullptr, ambientId, a);
    GrDeviceSetConstant(nullptr, diffusePlusAmbientId, {sum(a.x, d.x), sum(a.y, d.y), sum(a.z, d.z), 1});
}

uint16_t TerrainShadowColor565(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint16_t)(((red * 31 + 128) / 255) << 11 | ((green * 63 + 128) / 255) << 5 | ((blue * 31 + 128) / 255));
}

void TerrainTexSetShadowColorRgb(TerrainTexMgr* tex, Terrain* terrain, const uint8_t rgb[3]) {
    unsigned b = rgb[0], g = rgb[1], r = rgb[2];
    unsigned top = r > g ? r : g;
    top = top > b ? top : b;
    float m = (float)top / 255;
    if (m > 0.15f) {
        float k = 0.15f / m;
        r = MathRoundUnsigned((float)r * k);
        g = MathRoundUnsigned((float)g * k);
        b = MathRoundUnsigned((float)b * k);
    }
    TerrainTexSetShadowColor565(tex, terrain, TerrainShadowColor565((uint8_t)r, (uint8_t)g, (uint8_t)b));
}
