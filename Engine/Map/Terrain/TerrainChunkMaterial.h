#pragma once
// A textured chunk's material by the terrain's display mode: 0 the plain shading (the tile
// layers or the low-resolution texture lit less the light map's shadow: from its material
// block on a device that runs shaders, else as layers under the light map), or on a shiny
// chunk of such a device the shiny look (the plain shading with the map's nearest cube map's
// reflection added, turned by the normal map at high texture quality), 1 the debug overlay
// added, 2 the plain shading, or mode 3's where the chunk is shiny, 3 the layers darkened by
// the black texture, 4 the plain shading. Also the display, overlay and lighting setters.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

struct Terrain;
struct TerrainChunk;
struct TerrainTexMgr;

constexpr uint32_t TERRAIN_DISPLAY_MODES = 5;

// Whether the chunk takes the shiny look: a shiny strength and the chunk reaching its height.
bool TerrainChunkIsShiny(const TerrainTexMgr* tex, const TerrainChunk* chunk);
// The chunk's new material (null when the device makes none); low is null for a high-detail chunk.
HGrMaterial TerrainChunkMaterial(TerrainTexMgr* tex, const TerrainChunk* chunk, HGrTexture low, HGrTexture light);

// No effect when unchanged; else the built chunks get materials of the new mode.
void TerrainSetDisplayMode(Terrain* terrain, uint32_t mode);
// Keeps a reference to the texture (null: none) and rebuilds the chunks' materials.
void TerrainSetOverlayTexture(Terrain* terrain, HGrTexture texture);
// The lighting constants the chunk materials read: colours are ARGB words.
void TerrainSetLighting(Terrain* terrain, uint32_t diffuse, float diffuseScale, uint32_t ambient, float ambientScale,
                        const Vec3& lightDir);
// The shadow colour from red, green and blue (rgb[0] blue), its brightness capped at 0.15.
void TerrainTexSetShadowColorRgb(TerrainTexMgr* tex, Terrain* terrain, const uint8_t rgb[3]);
// The RGB565 value of that colour.
uint16_t TerrainShadowColor565(uint8_t red, uint8_t green, uint8_t blue);
