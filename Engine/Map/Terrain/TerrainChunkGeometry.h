#pragma once
// A chunk's per-box statistics and vertex data, made from the height grid when the chunk is
// built: the error of every splittable box against its flat two-triangle form, the highest
// ground (smallest height) of every box with the chunk's height extremes, and either the
// plain 33 x 33 grid or the high-detail cells (four vertices a cell, three atlas layers).

#include <stdint.h>

struct Terrain;
struct TerrainChunk;
struct TerrainUpdateState;

constexpr unsigned CHUNK_HIGH_VERTICES = 4096;
constexpr uint32_t CHUNK_LOW_FVF = 0x105;   // position, normal, one texture set
constexpr uint32_t CHUNK_HIGH_FVF = 0xF05;  // position, normal, four texture sets

// One box's error byte: 4 sqrt(sum of squared plane distances) / (c + 1)^2, rounded, at most
// 255. origin in samples of the terrain; c the size in samples, worldSize in world units.
uint8_t BoxError(Terrain* terrain, const uint32_t origin[2], uint32_t c, float worldSize);
void ChunkBuildErrors(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]);
TerrainChunk* ChunkBuildPeaks(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]);
// (hE - hW) / 96, (hN - hS) / 96, -2; a neighbour outside the grid counts as the vertex itself.
void VertexNormal(Terrain* terrain, uint32_t x, uint32_t y, float normal[3]);
void ChunkBuildLowVertices(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]);
void ChunkBuildHighVertices(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2]);
