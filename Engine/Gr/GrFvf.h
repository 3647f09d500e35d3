#pragma once
// The vertex format word: a set of element bits. A vertex is the packed sequence of the
// elements whose bits are set, in the order of the bits below, with no padding, so sizes and
// offsets follow from the word alone.

#include <bit>
#include <stdint.h>

enum : uint32_t {
    GR_FVF_POSITION = 0x1,       // three floats
    GR_FVF_GROUP = 0x2,          // u32 index into a per-group matrix or plane array, 0 to 255
    GR_FVF_NORMAL = 0x4,         // three floats
    GR_FVF_DIFFUSE = 0x8,        // one colour word, carried unchanged
    GR_FVF_TANGENT = 0x10,       // three floats
    GR_FVF_BITANGENT = 0x20,     // three floats
    GR_FVF_TANGENT_FRAME = 0x40, // three packed direction words: normal, tangent, bitangent
    // 0x80 is no element; texture set k (two floats) is 0x100 << k, k = 0..7.
    GR_FVF_TEXCOORD0 = 0x100,
    GR_FVF_TEXCOORD_MASK = 0xFF00,
    GR_FVF_TEXCOORD_SETS = 8,
};

// The bits of texture sets 0 to n - 1, n = 0..8.
constexpr uint32_t GR_FVF_TEXCOORDS(uint32_t n) {
    return ((1u << n) - 1) << 8;
}

// One more than the highest texture set present; only meaningful when fvf has a texture bit.
// It is the set count for every format built with GR_FVF_TEXCOORDS.
constexpr uint32_t GR_FVF_TEXCOORD_COUNT(uint32_t fvf) {
    uint32_t sets = (fvf & GR_FVF_TEXCOORD_MASK) >> 8;
    uint32_t count = 0;
    while (sets) {
        ++count;
        sets >>= 1;
    }
    return count;
}

// Bit 0x80 and bits from 0x10000 up add nothing.
uint32_t GrFvfGetVertexSize(uint32_t fvf);
// Offset of an element (one GR_FVF_* bit, or 0x100 << k) in a vertex of fvf. Texture set k
// sits behind sets 0 to k - 1, which every format of the system has.
uint32_t GrFvfGetElementOffset(uint32_t fvf, uint32_t element);

// Packs a unit direction into one word: byte (0.5 + 0.49999952·c) × 256 of each component,
// x in bits 16-23, y in 8-15, z in 0-7, so that in memory it reads as a B8G8R8A8 colour.
// Components outside [-1, 1] are not clamped. Inline: vertex conversion packs three per vertex.
inline uint32_t GrFvfPackComponent(float c) {
    // For t in [1, 2) the top mantissa bits are the fraction t - 1 in 1/256 steps; both steps
    // round to float (SSE arithmetic, no contraction).
    return (std::bit_cast<uint32_t>(1.5f + 0.4999995231628418f * c) >> 15) & 0xFF;
}
inline uint32_t GrFvfPackDirection(float c0, float c1, float c2) {
    return GrFvfPackComponent(c0) << 16 | GrFvfPackComponent(c1) << 8 | GrFvfPackComponent(c2);
}

// The format of a simple mesh vertex: position and texCoordCount (0 to 8) sets, a normal when
// hasNormal, a group when there is more than one group.
void GrFvfBuild(uint32_t hasNormal, uint32_t texCoordCount, uint32_t groupCount, uint32_t* outFvf, uint32_t* outSize);
