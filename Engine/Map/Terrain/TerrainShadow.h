#pragma once
// Run-length bytes of the chunks' shadow masks: rows of bits, most significant bit first,
// cut into alternating runs that start with a run of 0-bits. A byte of 0 to 254 is a run of
// that many bits after which the value flips; 255 is 254 bits with no flip.

#include "Engine/Map/Terrain/TerrainHeight.h"

#include <stdint.h>

constexpr uint32_t SHADOW_MASK_BITS = 272;
constexpr uint32_t SHADOW_MASK_STRIDE = 34;
constexpr uint32_t SHADOW_MASK_BYTES = SHADOW_MASK_BITS * SHADOW_MASK_STRIDE;

// Encodes rowCount rows into output (capacity bytes); *written receives the bytes kept.
// False when the output is too small and bytes were dropped.
bool ShadowEncode(const uint8_t* rows, uint32_t bitCount, uint32_t stride, uint32_t rowCount, uint32_t capacity,
                  uint8_t* output, uint32_t* written);
// False as soon as a row does not decode to exactly bitCount bits.
bool ShadowDecode(uint32_t bytes, const uint8_t* input, uint8_t* rows, uint32_t bitCount, uint32_t stride,
                  uint32_t rowCount);

void ShadowEncodeRow(TerrainBitReader* reader, uint32_t bitCount, TerrainBitWriter* out);
// One run of run (> 0) bits.
void ShadowWriteRun(uint32_t run, TerrainBitWriter* out);
bool ShadowDecodeRow(const uint8_t** cursor, const uint8_t* end, uint32_t bitCount, TerrainBitWriter* row);
