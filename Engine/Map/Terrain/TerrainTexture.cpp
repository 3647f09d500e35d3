#include "Engine/Map/Terrain/TerrainTexture.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"

#include <math.h>

static uint32_t s_texLayerFlags = 0x180;

uint32_t TerrainTexLayerFlags() {
    return s_texLayerFlags;
}

void TerrainTexFreeImages(TerrainTexMgr* tex) {
    if (tex->m_loResBuffer)
        GrImageFree(tex->m_loResBuffer);
    tex->m_loResBuffer = nullptr;
    if (tex->m_lightMap)
        GrImageFree(tex->m_lightMap);
    tex->m_lightMap = nullptr;
}

void TerrainTexBuildCornerOrder(TerrainTexMgr* tex, Terrain* terrain, const uint32_t coord[2]) {
    if (tex->m_cornerOrderCoord[0] == coord[0] && tex->m_cornerOrderCoord[1] == coord[1])
        return;
    const TArray<uint8_t>& types = terrain->mapMgr.tileTypes;
    for (uint32_t y = 0; y < TERRAIN_CHUNK_SIZE; ++y)
        for (uint32_t x = 0; x < TERRAIN_CHUNK_SIZE; ++x) {
            uint32_t vx = coord[0] * TERRAIN_CHUNK_SIZE + x, vy = coord[1] * TERRAIN_CHUNK_SIZE + y;
            const uint8_t corners[4] = {SampleGridAt(terrain->mapMgr.tileIds, vx, vy),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx + 1, vy),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx, vy + 1),
                                        SampleGridAt(terrain->mapMgr.tileIds, vx + 1, vy + 1)};
            tex->m_cornerOrder[y * TERRAIN_CHUNK_SIZE + x] = TerrainTexCornerOrder(types.Ptr(), types.Count(), corners);
        }
    tex->m_cornerOrderCoord[0] = coord[0];
    tex->m_cornerOrderCoord[1] = coord[1];
}

void TerrainTexInit(TerrainTexMgr* tex) {
    tex->m_displayMode = 0;
    tex->m_materialVariant = 0;
    tex->m_texQuality = 0;
    tex->m_ambientTerm = TERRAIN_TEX_DEFAULT_AMBIENT;
    tex->m_diffuseTerm = TERRAIN_TEX_DEFAULT_DIFFUSE;
    tex->m_shadowColor = 0;
    tex->m_lightAngle = TERRAIN_TEX_DEFAULT_ANGLE;
    tex->m_lightDir = {cosf(TERRAIN_TEX_DEFAULT_ANGLE), 0, sinf(TERRAIN_TEX_DEFAULT_ANGLE)};
    tex->m_tileColors.Clear();
    tex->tiles.Clear();
    tex->normalMap.clear();
    tex->m_normalScale = 0;
    tex->m_shinyHeight = 0;
    tex->m_shinyScale = 0;
    tex->m_shinyStrength = 0;
    tex->m_atlas.texture = nullptr;
    TileAtlasLayout(&tex->m_atlas, 1);
    RandomPmInit(&tex->m_random, 0);
    tex->m_cornerOrderCoord[0] = tex->m_cornerOrderCoord[1] = 0xFFFFFFFF;
    tex->m_loResBuffer = nullptr;
    tex->m_lightMap = nullptr;
    tex->m_layerOverflowLogged = false;
    tex->m_overlayTexture = nullptr;
    tex->m_blackTexture = nullptr;
    tex->m_normalMap = nullptr;
    for (uint32_t& state : tex->m_shaderPathState)
        state = 1;
    for (HandleRec*& program : tex->m_programs)
        program = nullptr;
    TerrainTileInitSolid(&tex->m_solidTile);
}

static void ClearTiles(TerrainTexMgr* tex) {
    for (unsigned i = 0; i < tex->tiles.Count(); ++i)
        if (!tex->tiles[i].shared)
            TerrainTileDestroy(&tex->tiles[i]);
    tex->tiles.Clear();
    tex->m_tileColors.Clear();
}

void TerrainTexDestroy(TerrainTexMgr* tex) {
    TerrainTexFreeImages(tex);
    TerrainTileDestroy(&tex->m_solidTile);
    ClearTiles(tex);
    TileAtlasDestroy(&tex->m_atlas);
    HandleCloseOptional(tex->m_overlayTexture);
    HandleCloseOptional(tex->m_blackTexture);
    HandleCloseOptional(tex->m_normalMap);
    for (HandleRec*& program : tex->m_programs) {
        HandleCloseOptional(program);
        program = nullptr;
    }
    tex->m_overlayTexture = tex->m_blackTexture = tex->m_normalMap = nullptr;
    tex->normalMap.clear();
}

// The first tile id of a shared tile's name.
static unsigned FindOwner(const TerrainTexMgr* tex, unsigned i) {
    unsigned first = 0;
    while (first < i && (tex->tiles[first].shared || tex->tiles[first].name != tex->tiles[i].name))
        ++first;
    return first < i ? first : i;
}

void TerrainTexLoadTiles(TerrainTexMgr* tex, unsigned count, const char16_t* const* names) {
    ClearTiles(tex);
    if (!count) {
        tex->tiles.Add(TerrainTile{});
        TerrainTileInitSolid(&tex->tiles[0]);
    } else {
        ASSERT(names);
        if (count > MAP_TILE_MAX_COUNT) {
            // The atlas holds no more; the ids past them draw the solid white tile.
            LogWrite(LOG_TYPE_ERROR, "Terrain: %u tile textures, only the first %u are used", count,
                     MAP_TILE_MAX_COUNT);
            count = MAP_TILE_MAX_COUNT;
        }
        for (unsigned i = 0; i < count; ++i) {
            tex->tiles.Add(TerrainTile{});
            // A name repeated in the list shares the first one's tile (names compare case-blind).
            unsigned first = 0;
            while (first < i && StrCmpI(names[first], names[i]))
                ++first;
            if (first < i) {
                tex->tiles[i] = tex->tiles[first];
                tex->tiles[i].shared = true;
                continue;
            }
            HFile file = FileOpenPath(names[i], FILE_OPEN_READ, nullptr);
            TerrainTileLoad(&tex->tiles[i], names[i], file);
            HandleCloseOptional(file);
        }
    }
    // The atlas takes every tile's full image over, in tile id order after the blank slot.
    TileAtlasReset(&tex->m_atlas, tex->tiles.Count());
    for (unsigned i = 0; i < tex->tiles.Count(); ++i) {
        TerrainTile& tile = tex->tiles[i];
        if (tile.shared) {
            const TerrainTile& owner = tex->tiles[FindOwner(tex, i)];
            tile.atlasU = owner.atlasU;
            tile.atlasV = owner.atlasV;
            tile.hiTile = owner.hiTile;
        } else {
            TileAtlasAdd(&tex->m_atlas, &tile);
        }
        tex->m_tileColors.Add(tile.color);
    }
}

void TerrainTexSeedChunk(TerrainTexMgr* tex, const uint32_t coord[2]) {
    RandomPmInit(&tex->m_random, coord[0] << 16 ^ coord[1]);
}

uint8_t TerrainTexCornerOrder(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4]) {
    // A tile id beyond the type table (bad data) blends lowest.
    auto type = [&](unsigned corner) { return cornerTiles[corner] < typeCount ? tileTypes[cornerTiles[corner]] : 0; };
    uint8_t at[4] = {0, 1, 2, 3};
    static const uint8_t pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const uint8_t* p : pairs)
        if (type(at[p[0]]) > type(at[p[1]])) {
            uint8_t swap = at[p[0]];
            at[p[0]] = at[p[1]];
            at[p[1]] = swap;
        }
    return (uint8_t)(at[0] | at[1] << 2 | at[2] << 4 | at[3] << 6);
}

void TerrainTexSetQuality(TerrainTexMgr* tex, uint32_t quality) {
    tex->m_texQuality = quality;
    s_texLayerFlags = quality < 3 ? 0x180 : 0x2180;
}

// The setters below ask for the whole terrain to be rebuilt: new material inputs give the
// built chunks new textures (and the high-detail ones new geometry), new lighting inputs new
// light. A terrain whose window has no built chunk has nothing to rebuild.
void TerrainTexRequestRebuild(Terrain* terrain, uint32_t options) {
    if (!terrain)
        return;
    const uint32_t all[4] = {0, 0, terrain->chunkDims[0], terrain->chunkDims[1]};
    TerrainRebuildRect(&terrain->update, terrain, all, options);
}

void TerrainTexSetMaterialVariant(TerrainTexMgr* tex, Terrain* terrain, uint32_t value) {
    if (tex->m_materialVariant == value)
        return;
    if (terrain)
        TerrainFlush(&terrain->update, terrain);
    tex->m_materialVariant = value;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_GEOMETRY);
    if (terrain)
        TerrainFlush(&terrain->update, terrain);
}

void TerrainTexSetAmbientTerm(TerrainTexMgr* tex, Terrain* terrain, float term) {
    tex->m_ambientTerm = term;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_LIGHT);
}

void TerrainTexSetDiffuseTerm(TerrainTexMgr* tex, Terrain* terrain, float term) {
    tex->m_diffuseTerm = term;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_LIGHT);
}

void TerrainTexSetLightAngle(TerrainTexMgr* tex, Terrain* terrain, float angle) {
    tex->m_lightAngle = angle;
    tex->m_lightDir = {cosf(angle), 0, sinf(angle)};
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_LIGHT);
}

void TerrainTexSetShadowColor565(TerrainTexMgr* tex, Terrain* terrain, uint16_t color) {
    tex->m_shadowColor = (uint32_t)color | (uint32_t)color << 16;
    TerrainTexRequestRebuild(terrain, TERRAIN_REFRESH_LIGHT);
}

void TerrainTexSetShiny(TerrainTexMgr* tex, const char16_t* normalMap, float strength, float scale,
                        float normalScale, float height) {
    HandleCloseOptional(tex->m_normalMap);
    tex->m_normalMap = nullptr;
    tex->normalMap = normalMap ? normalMap : u"";
    tex->m_shinyStrength = strength;
    tex->m_shinyScale = scale;
    tex->m_normalScale = normalScale;
    tex->m_shinyHeight = height;
    if (!GrDeviceExists())
        return;
    if (normalMap)
        tex->m_normalMap = GrTextureCreateFromFile(normalMap, 0);
    struct Named {
        const char* name;
        GrVec4 value;
    };
    float inverse = scale == 0 ? 0 : 1 / scale;
    // A height of 0 leaves the shiny band's slope at 0 rather than dividing by it.
    float slope = height == 0 ? 0 : -1 / (2 * height);
    const Named constants[] = {
        {"trnShinyScale", {inverse, inverse, inverse, inverse}},
        {"trnShinyStrength", {strength, strength, strength, strength}},
        {"trnShinyHeight", {slope, 0, 0, 0}},
        {"trnNScale", {normalScale, 0, 0, 0}},
        {"trnConst0", {1, 0, 0, 0}},
        {"trnShinyStep", {-0.472f, 17.857141f, -2, 3}},
    };
    for (const Named& c : constants)
        GrDeviceSetConstant(nullptr, GrMaterialConstantGet(c.name), c.value);
}
