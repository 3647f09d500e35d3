#pragma once
// The terrain's texture state: the light settings its light maps and intensities are made
// from, the shiny (wet) look's values and the tile set. The chunk materials, light maps and
// tile atlas are made by the texture task, which runs only in an interactive context. A tile
// file that does not load is the solid white fallback under its name.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/Random.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Terrain/TerrainTile.h"
#include "Engine/Map/Terrain/TerrainTileAtlas.h"

#include <stdint.h>
#include <string>

struct Terrain;
struct HandleRec;

constexpr float TERRAIN_TEX_DEFAULT_AMBIENT = 0.55f;
constexpr float TERRAIN_TEX_DEFAULT_DIFFUSE = 0.7f;
constexpr float TERRAIN_TEX_DEFAULT_ANGLE = 0.6981317f;  // 40 degrees

constexpr unsigned TERRAIN_TEX_SHADOW_BYTES = 272 * 34;

struct TerrainTexMgr {
    uint32_t m_displayMode;
    uint32_t m_materialVariant;
    uint32_t m_texQuality;
    float m_ambientTerm;
    float m_diffuseTerm;
    uint32_t m_shadowColor;  // RGB565 in both halves
    float m_lightAngle;
    Vec3 m_lightDir;  // (cos a, 0, sin a)
    TArray<uint16_t> m_tileColors;
    TArray<TerrainTile> tiles;  // by tile id
    std::u16string normalMap;
    float m_normalScale;
    float m_shinyHeight;
    float m_shinyScale;
    float m_shinyStrength;  // 0: no shiny look
    TileAtlas m_atlas;  // the high-detail layers' slot layout
    RandomPm m_random;  // the chunk-seeded generator of random tile variants
    uint32_t m_cornerOrderCoord[2];  // the chunk m_cornerOrder was built for
    uint8_t m_cornerOrder[1024];     // per cell of that chunk, row-major
    void** m_loResBuffer;            // the low-resolution chunk texture being built, or null
    void** m_lightMap;               // the light map being built, or null
    uint8_t m_shadowBits[TERRAIN_TEX_SHADOW_BYTES];  // the current chunk's shadow mask
    uint8_t m_lightBuffer[256 * 256];                // the current chunk's light texels
    bool m_layerOverflowLogged;      // a cell with more tile types than layers was reported
    TerrainTile m_solidTile;         // for tile ids the dependency list did not name
    HandleRec* m_overlayTexture;     // display mode 1's debug overlay, or null
    HandleRec* m_blackTexture;       // display mode 3's, made on first use
    HandleRec* m_normalMap;          // the shiny look's normal map, or null
    // Per program path (layer program, explicit stages, low program): bit 0 not yet
    // validated, bit 1 validated; 0 failed once, never tried again.
    uint32_t m_shaderPathState[3];
    HandleRec* m_programs[TERRAIN_PROGRAMS];  // made on first use
};

// The texture flags of every tile and light layer: by the texture quality.
uint32_t TerrainTexLayerFlags();
// Frees the chunk images under construction.
void TerrainTexFreeImages(TerrainTexMgr* tex);
// Makes m_cornerOrder for the chunk unless it is already the current one.
void TerrainTexBuildCornerOrder(TerrainTexMgr* tex, Terrain* terrain, const uint32_t coord[2]);

// Asks the update for the whole terrain again (options: the update's refresh bits); nothing
// without a terrain.
void TerrainTexRequestRebuild(Terrain* terrain, uint32_t options);

void TerrainTexInit(TerrainTexMgr* tex);
void TerrainTexDestroy(TerrainTexMgr* tex);
// The tile set: with count 0 one solid white tile, else one tile per name, read from its file.
void TerrainTexLoadTiles(TerrainTexMgr* tex, unsigned count, const char16_t* const* names);
// The corner-order byte of a cell: its four corners sorted by blend order, ascending, two
// bits a corner (compare-exchange on positions (0,1) (0,2) (0,3) (1,2) (1,3) (2,3)).
uint8_t TerrainTexCornerOrder(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4]);
// Seeds the variant generator for the chunk: every level and the high-detail layers draw the
// same variants, cell for cell.
void TerrainTexSeedChunk(TerrainTexMgr* tex, const uint32_t coord[2]);
void TerrainTexSetQuality(TerrainTexMgr* tex, uint32_t quality);
void TerrainTexSetMaterialVariant(TerrainTexMgr* tex, Terrain* terrain, uint32_t value);
void TerrainTexSetAmbientTerm(TerrainTexMgr* tex, Terrain* terrain, float term);
void TerrainTexSetDiffuseTerm(TerrainTexMgr* tex, Terrain* terrain, float term);
void TerrainTexSetLightAngle(TerrainTexMgr* tex, Terrain* terrain, float angle);
void TerrainTexSetShadowColor565(TerrainTexMgr* tex, Terrain* terrain, uint16_t color);
// normalMap null: none.
void TerrainTexSetShiny(TerrainTexMgr* tex, const char16_t* normalMap, float strength, float scale,
                        float normalScale, float height);
