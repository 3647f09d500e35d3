#pragma once
// A chunk's light map: the texture task's shadow and light passes turn the chunk's vertex
// intensities, its shadow mask and its mask of wholly shadowed cells into a DXT5 texture whose
// alpha is the amount of shadow (255 minus the light) and whose colour is the shadow colour.
// Each step checks its cost against the allowance, charges it and moves the task on itself.

#include "Engine/Map/Terrain/TerrainTaskMgr.h"

#include <stdint.h>

struct Terrain;
struct TerrainChunk;
struct TerrainTexMgr;

constexpr unsigned LIGHT_TEXELS = 256;
constexpr uint32_t LIGHT_STEP_ENCODE = 0x10000;

// Phase 1: decodes the chunk's shadow runs into the shadow bits (cleared, logged, when they do
// not decode). True when the allowance was below the cost (nothing changed).
bool TerrainShadowPhase(TerrainTexMgr* tex, Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task,
                        int64_t* allowance);
// Phase 2: the light rows' steps, then the encoding; the same result.
bool TerrainLightPhase(TerrainTexMgr* tex, Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task,
                       int64_t* allowance);

// One cell's t x t light texels (t = 8 >> level) from its corner intensities, before shadow;
// out has the given row stride.
void TerrainLightFillCell(unsigned level, unsigned tl, unsigned tr, unsigned bl, unsigned br, uint8_t* out,
                          unsigned stride);
// The cell's texels darkened by the share of set shadow bits around each (mask: 272 rows of 34
// bytes, the chunk's texels at rows and bits 8 to 263).
void TerrainLightShadowCell(unsigned level, const uint8_t* mask, unsigned cellX, unsigned cellY, uint8_t* out,
                            unsigned stride);
// One DXT5 block from 4 x 4 light texels (row stride) and the shadow colour word; avg receives
// the four 2 x 2 averages (avg[0], avg[1] the top pair; may be null).
void LightBlockEncode(const uint8_t* texels, unsigned stride, uint32_t shadowColor, uint8_t out[16],
                      uint8_t avg[4]);
