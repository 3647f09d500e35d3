#include "Engine/Map/Terrain/TerrainTileAtlas.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Terrain/TerrainTexture.h"

namespace {

void WriteLayer(const TileAtlas& atlas, unsigned layer, uint32_t word, TerrainHighVertex cell[4]) {
    // Only the blank slot exists yet, so every word samples it.
    (void)word;
    float u = atlas.blankCentreU, v = atlas.blankCentreV;
    const float du[4] = {0, atlas.texelU, 0, atlas.texelU};
    const float dv[4] = {0, 0, atlas.texelV, atlas.texelV};
    for (unsigned k = 0; k < 4; ++k) {
        cell[k].layer[layer][0] = u + du[k];
        cell[k].layer[layer][1] = v + dv[k];
    }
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
    atlas->texelU = atlas->slotU / 256;
    atlas->texelV = atlas->slotV / 256;
    atlas->blankU = atlas->blankV = 0;
    atlas->blankCentreU = atlas->blankU + atlas->slotU / 2;
    atlas->blankCentreV = atlas->blankV + atlas->slotV / 2;
}

void TerrainCellLayers(const TerrainTexMgr* tex, Terrain* terrain, const uint8_t cornerTiles[4], uint8_t cornerOrder,
                       unsigned variant, TerrainHighVertex cell[4]) {
    ASSERT_MSG(terrain, "tileType");
    (void)cornerTiles, (void)cornerOrder, (void)variant;
    for (unsigned layer = 0; layer < TILE_LAYERS; ++layer)
        WriteLayer(tex->m_atlas, layer, TILE_LAYER_NONE, cell);
}
