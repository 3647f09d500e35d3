#include "Engine/Map/Terrain/TerrainLightMap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainShadow.h"

static_assert(TERRAIN_TEX_SHADOW_BYTES == SHADOW_MASK_BYTES);

#include <string.h>

namespace {

constexpr int64_t SHADOW_COST = 300;
constexpr int64_t STEP_COST_CAP = 1000;
constexpr unsigned MASK_MARGIN = 8;
const int64_t ROW_STEP_COST[4] = {1500, 1300, 210, 125};
const unsigned ROW_STEPS[4] = {2, 1, 1, 1};
const int64_t ENCODE_COST[4] = {1000, 601, 151, 38};

int64_t Capped(int64_t cost) {
    return cost < STEP_COST_CAP ? cost : STEP_COST_CAP;
}

// floor(0x70000 / r): one multiply turns a texel into its level of eight.
struct LightLevelTable {
    uint32_t q[256];
    LightLevelTable() {
        q[0] = 0;
        for (unsigned i = 1; i < 256; ++i)
            q[i] = 0x70000 / i;
    }
};
const LightLevelTable s_levels;

struct PopCount {
    uint8_t bits[256];
    PopCount() {
        for (unsigned i = 0; i < 256; ++i)
            bits[i] = (uint8_t)__builtin_popcount(i);
    }
};
const PopCount s_popCount;

inline unsigned MaskBit(const uint8_t* mask, unsigned x, unsigned y) {
    return mask[y * SHADOW_MASK_STRIDE + x / 8] >> (7 - x % 8) & 1;
}

// The set bits of the w x w square at (x, y); x a multiple of w for w of 4 or 8.
unsigned MaskCount(const uint8_t* mask, unsigned x, unsigned y, unsigned w) {
    unsigned n = 0;
    for (unsigned j = 0; j < w; ++j) {
        uint8_t byte = mask[(y + j) * SHADOW_MASK_STRIDE + x / 8];
        if (w < 8)
            byte = (uint8_t)(byte >> (8 - w - x % 8) & ((1u << w) - 1));
        n += s_popCount.bits[byte];
    }
    return n;
}

unsigned Log2(unsigned v) {
    return (unsigned)__builtin_ctz(v);
}

bool LightRows(TerrainTexMgr* tex, Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task,
               int64_t* allowance) {
    unsigned level = (unsigned)chunk->activeTextureLevel & 3;
    int64_t cost = Capped(ROW_STEP_COST[level]);
    if (*allowance < cost)
        return true;
    *allowance -= cost;
    unsigned t = 8 >> level, n = LIGHT_TEXELS >> level, s = task->step;
    unsigned rows = TERRAIN_CHUNK_SIZE / ROW_STEPS[level];
    const TerrainMapMgr& mgr = terrain->mapMgr;
    const uint8_t* cellMask =
        mgr.m_shadowData[chunk->coord[0] + chunk->coord[1] * terrain->chunkDims[0]].cellMask;
    for (unsigned y = s * rows; y < (s + 1) * rows; ++y)
        for (unsigned x = 0; x < TERRAIN_CHUNK_SIZE; ++x) {
            uint8_t* out = tex->m_lightBuffer + (size_t)t * y * n + t * x;
            if (cellMask[y * 4 + x / 8] >> (7 - x % 8) & 1) {
                for (unsigned j = 0; j < t; ++j)
                    memset(out + j * n, 0, t);
                continue;
            }
            uint32_t vx = chunk->coord[0] * TERRAIN_CHUNK_SIZE + x, vy = chunk->coord[1] * TERRAIN_CHUNK_SIZE + y;
            SampleGrid<uint8_t>& grid = terrain->mapMgr.intensity;
            TerrainLightFillCell(level, SampleGridAt(grid, vx, vy), SampleGridAt(grid, vx + 1, vy),
                                 SampleGridAt(grid, vx, vy + 1), SampleGridAt(grid, vx + 1, vy + 1), out, n);
            TerrainLightShadowCell(level, tex->m_shadowBits, x, y, out, n);
        }
    task->step = s + 1 == ROW_STEPS[level] ? LIGHT_STEP_ENCODE : s + 1;
    return false;
}

bool LightEncode(TerrainTexMgr* tex, TerrainChunk* chunk, ITerrain::TextureTask* task, int64_t* allowance) {
    unsigned level = (unsigned)chunk->activeTextureLevel & 3;
    int64_t cost = ENCODE_COST[level];
    if (*allowance < cost)
        return true;
    *allowance -= cost;
    ASSERT_MSG(!tex->m_lightMap, "!m_lightMap");
    unsigned n = LIGHT_TEXELS >> level;
    tex->m_lightMap = GrImageCreate(GR_FORMAT_DXT5, {n, n}, 0, nullptr);
    unsigned levels = GrImageGetLevelCount({n, n});
    uint8_t* buffer = tex->m_lightBuffer;
    for (unsigned i = 0, side = n; i < levels; ++i, side = side > 1 ? side / 2 : 1) {
        uint8_t* out = (uint8_t*)tex->m_lightMap[i];
        if (side < 4) {
            // A level below one block's size: the block repeats the level's own texels.
            uint8_t texels[16], avg[4];
            for (unsigned j = 0; j < 16; ++j)
                texels[j] = buffer[(j / 4 % side) * n + j % 4 % side];
            LightBlockEncode(texels, 4, tex->m_shadowColor, out, avg);
            buffer[0] = avg[0];
            continue;
        }
        unsigned c = side / 4;
        for (unsigned by = 0; by < c; ++by)
            for (unsigned bx = 0; bx < c; ++bx) {
                uint8_t avg[4];
                LightBlockEncode(buffer + (size_t)4 * by * n + 4 * bx, n, tex->m_shadowColor, out, avg);
                out += 16;
                // The next level's image grows in the buffer's upper-left corner, behind the reads.
                uint8_t* next = buffer + (size_t)2 * by * n + 2 * bx;
                next[0] = avg[0];
                next[1] = avg[1];
                next[n] = avg[2];
                next[n + 1] = avg[3];
            }
    }
    task->phase = chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) ? 5 : 3;
    task->step = 0;
    return false;
}

}  // namespace

void TerrainLightFillCell(unsigned level, unsigned tl, unsigned tr, unsigned bl, unsigned br, uint8_t* out,
                          unsigned stride) {
    int t = 8 >> level, shift = (int)Log2((unsigned)t);
    int TL = (int)tl, TR = (int)tr, BL = (int)bl, BR = (int)br;
    if (t == 1) {
        out[0] = (uint8_t)TL;
        return;
    }
    // The cell is cut along its TR-BL diagonal; each half is a plane.
    for (int j = 0; j < t; ++j)
        for (int i = 0; i < t; ++i) {
            int v = i + j <= t ? (t * TL + t / 2 + i * (TR - TL) + j * (BL - TL)) >> shift
                               : (t * BR + t / 2 - (t - i) * (BR - BL) - (t - j) * (BR - TR)) >> shift;
            out[j * stride + i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
}

void TerrainLightShadowCell(unsigned level, const uint8_t* mask, unsigned cellX, unsigned cellY, uint8_t* out,
                            unsigned stride) {
    unsigned t = 8 >> level;
    unsigned x0 = MASK_MARGIN + 8 * cellX, y0 = MASK_MARGIN + 8 * cellY;
    static const unsigned tent[3] = {1, 2, 1};
    for (unsigned j = 0; j < t; ++j)
        for (unsigned i = 0; i < t; ++i) {
            unsigned w = 0, W;
            switch (level) {
            case 0:
                for (unsigned dy = 0; dy < 3; ++dy)
                    for (unsigned dx = 0; dx < 3; ++dx)
                        w += tent[dx] * tent[dy] * MaskBit(mask, x0 + i + dx - 1, y0 + j + dy - 1);
                W = 16;
                break;
            case 1:
                for (unsigned dy = 0; dy < 3; ++dy)
                    for (unsigned dx = 0; dx < 3; ++dx) {
                        unsigned gx = x0 + 2 * i + 2 * dx - 2, gy = y0 + 2 * j + 2 * dy - 2;
                        unsigned bits = MaskBit(mask, gx, gy) + MaskBit(mask, gx + 1, gy) + MaskBit(mask, gx, gy + 1) +
                                        MaskBit(mask, gx + 1, gy + 1);
                        w += tent[dx] * tent[dy] * bits;
                    }
                W = 64;
                break;
            case 2:
                w = MaskCount(mask, x0 + 4 * i, y0 + 4 * j, 4);
                W = 16;
                break;
            default:
                w = MaskCount(mask, x0, y0, 8);
                W = 64;
                break;
            }
            uint8_t& texel = out[j * stride + i];
            texel = (uint8_t)((texel * (W - w)) >> Log2(W));
        }
}

void LightBlockEncode(const uint8_t* texels, unsigned stride, uint32_t shadowColor, uint8_t out[16], uint8_t avg[4]) {
    unsigned mx = 0, mn = 255;
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned i = 0; i < 4; ++i) {
            unsigned x = texels[j * stride + i];
            mx = x > mx ? x : mx;
            mn = x < mn ? x : mn;
        }
    int32_t v = (int32_t)s_levels.q[mx - mn], w = 0x8000 - (int32_t)mn * v;
    static const uint8_t index[8] = {0, 2, 3, 4, 5, 6, 7, 1};
    uint64_t bits = 0;
    for (unsigned k = 0; k < 16; ++k) {
        int32_t x = texels[(k / 4) * stride + k % 4];
        unsigned q = (unsigned)((v * x + w) >> 16);
        bits |= (uint64_t)index[q & 7] << (3 * k);
    }
    out[0] = (uint8_t)(255 - mn);
    out[1] = (uint8_t)(255 - mx);
    for (unsigned b = 0; b < 6; ++b)
        out[2 + b] = (uint8_t)(bits >> (8 * b));
    memcpy(out + 8, &shadowColor, 4);
    memset(out + 12, 0, 4);
    if (avg)
        for (unsigned q = 0; q < 4; ++q) {
            const uint8_t* at = texels + (q / 2) * 2 * stride + (q % 2) * 2;
            avg[q] = (uint8_t)((at[0] + at[1] + at[stride] + at[stride + 1]) >> 2);
        }
}

bool TerrainShadowPhase(TerrainTexMgr* tex, Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task,
                        int64_t* allowance) {
    if (*allowance < SHADOW_COST)
        return true;
    *allowance -= SHADOW_COST;
    if (!TerrainDecodeChunkShadow(&terrain->mapMgr, chunk->coord[0], chunk->coord[1], tex->m_shadowBits)) {
        memset(tex->m_shadowBits, 0, sizeof tex->m_shadowBits);
        LogWrite(LOG_TYPE_ERROR, "Shadow decompression failure");
    }
    task->phase = 2;
    task->step = 0;
    return false;
}

bool TerrainLightPhase(TerrainTexMgr* tex, Terrain* terrain, TerrainChunk* chunk, ITerrain::TextureTask* task,
                       int64_t* allowance) {
    if (task->step < LIGHT_STEP_ENCODE)
        return LightRows(tex, terrain, chunk, task, allowance);
    if (task->step < 2 * LIGHT_STEP_ENCODE)
        return LightEncode(tex, chunk, task, allowance);
    ASSERT_MSG(false, "No valid case for switch variable 'task->step'");
    return false;
}
