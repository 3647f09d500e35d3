#pragma once
// The explored map: which cells of the world the player has seen, one bit per cell, row after
// row, least significant bit first in each 32-bit word. It arrives run-length coded in chunks
// when the player enters a world and then grows cell by cell as the player moves.
//
// The coded payload is a series of bands of 16 rows: a 16-bit little-endian byte count, then
// that many bytes of runs alternating unexplored and explored, unexplored first. A run is the
// sum of its bytes, a byte of 255 continuing it; every run after a band's first is one longer
// than its bytes say. Runs past a band's cells are read and dropped.

#include <stddef.h>
#include <stdint.h>
#include <vector>

constexpr uint32_t CHAR_MAP_BAND_ROWS = 16;
// Limits on what the server may announce: the buffer and the bits stay bounded.
constexpr uint32_t CHAR_MAP_DIM_MAX = 4096;
constexpr uint32_t CHAR_MAP_INIT_BYTES_MAX = 1u << 20;
// Bit numbers of the character bit sets.
constexpr uint32_t CHAR_BIT_NUMBERS = 0x10000;

struct CharCliMapState {
    std::vector<uint8_t> initData;
    uint32_t initDims[2] = {};
    uint32_t initOffset = 0;
    bool initOpen = false;
    uint32_t dims[2] = {};
    std::vector<uint32_t> bits;
    uint32_t effectValue = 0;
    uint32_t effectFlag = 0;
};

// UI_MSG_COMPASS_PING: a player's ping with its knots widened to 32-bit coordinates.
struct CharCliCompassPoint {
    int32_t x, y;
};
struct CharCliCompassPing {
    uint32_t player;
    uint32_t value;
    uint32_t count;
    const CharCliCompassPoint* points;  // valid during the broadcast
};
// UI_MSG_COMPASS_DRAWING.
struct CharCliCompassDrawing {
    int32_t x, y;
    uint32_t value;
};

// Decodes a payload into dimsX * dimsY / 32 words (dimsX a multiple of 32), zeroed first.
// Reads only inside [data, data + size) and writes only inside the words.
void CharCliMapDecode(const uint8_t* data, size_t size, uint32_t dimsX, uint32_t dimsY, uint32_t* words);

// Whether the server's dimensions and size can be taken; logs why not.
bool CharCliMapInitIsValid(uint32_t dimsX, uint32_t dimsY, uint32_t size);
bool CharCliMapIsExplored(uint32_t x, uint32_t y);
void CharCliMapGetDims(uint32_t* x, uint32_t* y);
const std::vector<uint32_t>& CharCliMapGetBits();
uint32_t CharCliGetMapEffectValue();
uint32_t CharCliGetMapEffectFlag();
