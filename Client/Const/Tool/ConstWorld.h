#pragma once
// The worlds (continents) of the world map: their picture style, the tile grids of their
// chunk, parchment and satellite pictures, and their area in world-map pixels.

#include <stdint.h>

constexpr unsigned WORLDS = 9;

struct ConstWorldData {
    uint32_t style;
    uint32_t chunkCX;
    uint32_t chunkCY;
    uint32_t parchmentCX;
    uint32_t parchmentCY;
    uint32_t tileSize;
    uint32_t satelliteCX;
    uint32_t satelliteCY;
    uint32_t originX;
    uint32_t originY;
    uint32_t width;
    uint32_t height;
};

const ConstWorldData* ConstWorldGetData(unsigned world);
