#include "Engine/Map/Terrain/TerrainTileAtlas.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainBlendLo.h"
#include "Engine/Map/Terrain/TerrainTexture.h"

#include <string.h>

namespace {

constexpr unsigned SLOT_TEXELS = 256;
constexpr float QUAD_INSET = 8.5f;  // texels of level 0 kept clear on each side of a quadrant
constexpr uint32_t BLANK_TEXTURE_FLAGS = 2;
constexpr uint32_t TILE_TEXTURE_FLAGS = 3;  // the texture takes the image over
const uint8_t BLANK_BLOCK[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};

// Per corner mask the one or two quadrants that draw it, 0x8000 for the turned form; 0xFFFF
// ends a list.
const uint16_t MASK_PIECES[16][2] = {
    {0x8000, 0x0},    {0x8003, 0xFFFF}, {0x1, 0xFFFF},    {0x8000, 0xFFFF}, {0x8001, 0xFFFF}, {0x2, 0xFFFF},
    {0x8001, 0x1},    {0x2, 0x1},       {0x3, 0xFFFF},    {0x8003, 0x3},    {0x8002, 0xFFFF}, {0x8000, 0x3},
    {0x0, 0xFFFF},    {0x0, 0x8003},    {0x0, 0x1},       {0x8002, 0x2},
};

HGrTexture MakeBlankSlot() {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {SLOT_TEXELS, SLOT_TEXELS}, 0, nullptr);
    unsigned levels = GrImageGetLevelCount({SLOT_TEXELS, SLOT_TEXELS});
    for (unsigned i = 0, side = SLOT_TEXELS; i < levels; ++i, side = side > 1 ? side / 2 : 1) {
        unsigned blocks = side >= 4 ? side / 4 : 1;
        uint8_t* at = (uint8_t*)image[i];
        for (unsigned b = 0; b < blocks * blocks; ++b)
            memcpy(at + 16 * b, BLANK_BLOCK, 16);
    }
    HGrTexture blank = GrTextureCreate(image, GR_FORMAT_DXT3, {SLOT_TEXELS, SLOT_TEXELS}, levels, BLANK_TEXTURE_FLAGS);
    GrImageFree(image);
    return blank;
}

}  // namespace

void TileAtlasLayout(TileAtlas* atlas, unsigned tileCount) {
    uint32_t slots = 1;
    while (slots < tileCount + 1)
        slots <<= 1;
    unsigned h = MathHighBitPos(slots);
    atlas->m_tileDims[0] = 1u << (h - h / 2);
    atlas->m_tileDims[1] = 1u << (h / 2);
    atlas->slotU = 1.0f / (float)atlas->m_tileDims[0];
    atlas->slotV = 1.0f / (float)atlas->m_tileDims[1];
    atlas->texelU = atlas->slotU / SLOT_TEXELS;
    atlas->texelV = atlas->slotV / SLOT_TEXELS;
    atlas->blankU = atlas->blankV = 0;
    atlas->blankCentreU = atlas->blankU + atlas->slotU / 2;
    atlas->blankCentreV = atlas->blankV + atlas->slotV / 2;
    atlas->quadSpanU = atlas->slotU / 2 - 2 * QUAD_INSET * atlas->texelU;
    atlas->quadSpanV = atlas->slotV / 2 - 2 * QUAD_INSET * atlas->texelV;
    for (unsigned q = 0; q < 4; ++q) {
        atlas->quadOrigin[q][0] = (q & 1 ? atlas->slotU / 2 : 0) + QUAD_INSET * atlas->texelU;
        atlas->quadOrigin[q][1] = (q & 2 ? atlas->slotV / 2 : 0) + QUAD_INSET * atlas->texelV;
    }
    atlas->nextU = atlas->nextV = 0;
    atlas->m_advTilePos[0] = atlas->m_advTilePos[1] = 0;
}

void TileAtlasReset(TileAtlas* atlas, unsigned tileCount) {
    HandleCloseOptional(atlas->texture);
    atlas->texture = nullptr;
    ASSERT_MSG(tileCount <= MAP_TILE_MAX_COUNT, "count <= MAP_TILE_MAX_COUNT");
    TileAtlasLayout(atlas, tileCount);
    if (GrDeviceExists()) {
        atlas->texture = GrTextureCreateEmpty(
            GR_FORMAT_DXT3, {SLOT_TEXELS * atlas->m_tileDims[0], SLOT_TEXELS * atlas->m_tileDims[1]},
            TILE_ATLAS_LEVELS, TILE_ATLAS_FLAGS);
        if (atlas->texture) {
            HGrTexture blank = MakeBlankSlot();
            if (blank) {
                GrTextureBltWhole(atlas->texture, {0, 0}, blank, 0);
                HandleClose(blank);
            }
        }
    }
    atlas->blankU = atlas->nextU;
    atlas->blankV = atlas->nextV;
    atlas->blankCentreU = atlas->blankU + atlas->slotU / 2;
    atlas->blankCentreV = atlas->blankV + atlas->slotV / 2;
    TileAtlasAdvance(atlas);
}

void TileAtlasAdd(TileAtlas* atlas, TerrainTile* tile) {
    tile->atlasU = atlas->nextU;
    tile->atlasV = atlas->nextV;
    if (atlas->texture && tile->hiTile) {
        HGrTexture image = GrTextureCreate(tile->hiTile, GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY}, HTILE_LEVELS,
                                           TILE_TEXTURE_FLAGS);
        tile->hiTile = nullptr;
        if (image) {
            GrTextureBltWhole(atlas->texture,
                              {SLOT_TEXELS * atlas->m_advTilePos[0], SLOT_TEXELS * atlas->m_advTilePos[1]}, image, 0);
            HandleClose(image);
        }
    }
    TileAtlasAdvance(atlas);
}

void TileAtlasAdvance(TileAtlas* atlas) {
    ASSERT_MSG(atlas->m_advTilePos[0] < atlas->m_tileDims[0], "m_advTilePos.x < m_tileDims.x");
    ASSERT_MSG(atlas->m_advTilePos[1] < atlas->m_tileDims[1], "m_advTilePos.y < m_tileDims.y");
    atlas->m_advTilePos[0] += 1;
    atlas->nextU += atlas->slotU;
    if (atlas->m_advTilePos[0] == atlas->m_tileDims[0]) {
        atlas->m_advTilePos[0] = 0;
        atlas->nextU = 0;
        atlas->m_advTilePos[1] += 1;
        atlas->nextV += atlas->slotV;
    }
}

void TileAtlasDestroy(TileAtlas* atlas) {
    HandleCloseOptional(atlas->texture);
    atlas->texture = nullptr;
}

bool TerrainCellLayerWords(const uint8_t* tileTypes, unsigned typeCount, const uint8_t cornerTiles[4],
                           uint8_t cornerOrder, unsigned variant, uint32_t words[TILE_LAYERS]) {
    TerrainCellGroups groups;
    TerrainCellGroup(tileTypes, typeCount, cornerTiles, cornerOrder, &groups);
    words[0] = groups.lowestTile | (variant & 3) << 16;
    words[1] = words[2] = TILE_LAYER_NONE;
    unsigned count = 1;
    bool fits = true;
    for (unsigned g = 0; g < groups.count; ++g)
        for (uint16_t piece : MASK_PIECES[groups.mask[g] & 15]) {
            if (piece == 0xFFFF)
                break;
            if (count == TILE_LAYERS) {
                fits = false;
                break;
            }
            words[count++] = groups.tile[g] | (uint32_t)piece << 16;
        }
    return fits;
}

void TileAtlasLayerCoords(const TileAtlas& atlas, const TerrainTile* tiles, unsigned tileCount,
                          const uint32_t words[TILE_LAYERS], TerrainHighVertex cell[4]) {
    for (unsigned layer = 0; layer < TILE_LAYERS; ++layer) {
        uint32_t word = words[layer];
        unsigned tile = word & 0xFFFF;
        float u[4], v[4];
        if (word >= TILE_LAYER_NONE || tile >= tileCount) {
            // The blank slot's centre: alpha 0, so the layer adds nothing.
            const float du[4] = {0, atlas.texelU, 0, atlas.texelU}, dv[4] = {0, 0, atlas.texelV, atlas.texelV};
            for (unsigned k = 0; k < 4; ++k) {
                u[k] = atlas.blankCentreU + du[k];
                v[k] = atlas.blankCentreV + dv[k];
            }
        } else {
            unsigned q = word >> 16 & 3;
            float a = tiles[tile].atlasU + atlas.quadOrigin[q][0], b = tiles[tile].atlasV + atlas.quadOrigin[q][1];
            float su = atlas.quadSpanU, sv = atlas.quadSpanV;
            if (word & TILE_LAYER_TURNED) {
                const float pu[4] = {a + su, a, a + su, a}, pv[4] = {b + sv, b + sv, b, b};
                memcpy(u, pu, sizeof u);
                memcpy(v, pv, sizeof v);
            } else {
                const float pu[4] = {a, a + su, a, a + su}, pv[4] = {b, b, b + sv, b + sv};
                memcpy(u, pu, sizeof u);
                memcpy(v, pv, sizeof v);
            }
        }
        for (unsigned k = 0; k < 4; ++k) {
            cell[k].layer[layer][0] = u[k];
            cell[k].layer[layer][1] = v[k];
        }
    }
}

void TerrainCellLayers(TerrainTexMgr* tex, Terrain* terrain, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                       unsigned variant, TerrainHighVertex cell[4]) {
    ASSERT_MSG(terrain && terrain->mapMgr.tileTypes.Ptr(), "tileType");
    uint32_t drawn = RandomPmNext(&tex->m_random);
    unsigned v = variant ? variant & 3 : drawn & 3;
    const TArray<uint8_t>& types = terrain->mapMgr.tileTypes;
    uint32_t words[TILE_LAYERS];
    if (!TerrainCellLayerWords(types.Ptr(), types.Count(), cornerTiles, cornerOrder, v, words) &&
        !tex->m_layerOverflowLogged) {
        LogWrite(LOG_TYPE_ERROR, "Terrain: a high-detail cell needs more than %u tile layers", TILE_LAYERS);
        tex->m_layerOverflowLogged = true;
    }
    TileAtlasLayerCoords(tex->m_atlas, tex->tiles.Ptr(), tex->tiles.Count(), words, cell);
}
