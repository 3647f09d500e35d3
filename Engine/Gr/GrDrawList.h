#pragma once

// What both drivers' draws do alike: a batch's items go into one list, chained by vertex
// format within each run of equal sequence numbers, and each item picks its lights.
// Templates over the driver's own entry and light slot records, which differ only in
// the types the drivers keep beside these fields.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"

#include <stdint.h>

namespace GrDrawIds {

// Engine constant ids the draws load.
enum : uint32_t {
    C_PROJECTION = 0,
    C_VIEW = 1,
    C_VIEW_PROJ = 2,
    C_WORLD = 3,
    C_WORLD_VIEW = 4,
    C_WORLD_VIEW_PROJ = 5,
    C_LIGHT_AMBIENT = 6,
    C_LIGHT_DIR_DIFFUSE0 = 7,
    C_LIGHT_DIR_DIR0 = 15,
    C_LIGHT_PT_DIFFUSE0 = 23,
    C_LIGHT_PT_POS0 = 31,
    C_TEX_TRANS0 = 39,
    C_CAMERA_POSITION = 47,
    C_MODEL_COLOR = 48,
    C_TIME = 49,
    C_HAZE_COLOR = 50,
    C_HAZE_HEIGHT = 51,
    C_HAZE_PARAMS = 52,
    C_BONES = 53,
};

// Shader flags, material flags and pass flags as the draws read them.
enum : uint32_t {
    SHADER_NO_DEPTH_TEST = 0x80,
    SHADER_NO_DEPTH_WRITE = 0x100,
    SHADER_USES_CONSTANT = 0x20000,
    SHADER_USES_DXTL = 0x40000,
    SHADER_USES_DIFFUSE = 0x80000,
    SHADER_ORDER_DEPENDENT = 0x400000,
    SHADER_DEPTH_WRITE_OFF_MASK = 0x3800000,
    SHADER_TRANSLUCENT = 0x4000000,
    SHADER_WIREFRAME = 0x40000000,

    MATERIAL_DEPTH_EQUAL = 0x4,
    MATERIAL_DEPTH_ALWAYS_LESS_EQUAL = 0x40,
    MATERIAL_NO_FOG = 0x100,
    MATERIAL_NO_DIRECTIONAL_LIGHTS = 0x1000,
    MATERIAL_SORT_MASK = 0xE0000,

    PASS_NO_COLOR = 0x4,
    PASS_ALPHA_ONLY = 0x8,
    PASS_LESS_EQUAL = 0x10,
    PASS_NO_DEPTH_TEST = 0x20,
    PASS_NO_DEPTH_WRITE = 0x40,
    PASS_BUMP_MATRICES = 0x400,
    PASS_TEXTURE_TRANSFORMS = 0x800,
};

}  // namespace GrDrawIds

// The first three formats of a run keep chains of their own; all others share the last.
constexpr uint32_t GR_DRAW_CHAINS = 4;
// An item draws at most this many lights of each kind: the programs hold each count in
// three bits.
constexpr uint32_t GR_DRAW_LIGHTS_PER_KIND = 7;

struct GrDrawChain {
    uint32_t fvf;
    int32_t head, tail;
};

// Links a batch's entries (records with an int32_t `next`, -1 at the end) into draw order.
struct GrDrawChains {
    GrDrawChain chains[GR_DRAW_CHAINS];
    int32_t first;  // the list's first entry, -1 while empty
    int32_t last;   // the last entry of the closed runs

    void Reset() {
        for (GrDrawChain& chain : chains)
            chain = {0, -1, -1};
        first = last = -1;
    }

    // Puts entry `index` of vertex format `fvf` on its chain in the open run.
    template <class Entry>
    void Add(TArray<Entry>& list, int32_t index, uint32_t fvf) {
        uint32_t c = 0;
        while (c < GR_DRAW_CHAINS - 1 && chains[c].head >= 0 && chains[c].fvf != fvf)
            ++c;
        GrDrawChain& chain = chains[c];
        if (chain.head < 0)
            chain.head = index;
        else
            list[(unsigned)chain.tail].next = index;
        chain.tail = index;
        chain.fvf = fvf;
    }

    // Appends the open run's chains to the list in chain order and empties them.
    template <class Entry>
    void CloseRun(TArray<Entry>& list) {
        for (GrDrawChain& chain : chains) {
            if (chain.head < 0)
                continue;
            if (last < 0)
                first = chain.head;
            else
                list[(unsigned)last].next = chain.head;
            last = chain.tail;
            chain = {0, -1, -1};
        }
    }
};

// The lights in `mask`, highest slot first: directional ones only when `directional`,
// at most GR_DRAW_LIGHTS_PER_KIND a kind, unused places -1; the ambient part sums every
// light in the mask. Slot is a record with `type` (0 directional, 1 omni) and `color2`.
template <class Slot>
void GrDrawGatherLights(const Slot* slots, uint32_t mask, bool directional, uint32_t* dirCount,
                        int32_t dirLights[8], uint32_t* pointCount, int32_t pointLights[8], float ambient[4]) {
    *dirCount = *pointCount = 0;
    for (uint32_t i = 0; i < 8; ++i)
        dirLights[i] = pointLights[i] = -1;
    float sum[3] = {0, 0, 0};
    while (mask) {
        const uint32_t slot = 31 - (uint32_t)__builtin_clz(mask);
        mask &= ~(1u << slot);
        const Slot& light = slots[slot];
        if (light.type == 0) {
            if (directional && *dirCount < GR_DRAW_LIGHTS_PER_KIND)
                dirLights[(*dirCount)++] = (int32_t)slot;
        } else if (light.type == 1) {
            if (*pointCount < GR_DRAW_LIGHTS_PER_KIND)
                pointLights[(*pointCount)++] = (int32_t)slot;
        } else {
            AssertFail("(light.type == GR_LIGHT_DIRECTIONAL) || (light.type == GR_LIGHT_OMNI)", ASSERT_FILE,
                       __LINE__);
        }
        for (uint32_t c = 0; c < 3; ++c)
            sum[c] += light.color2[c];
    }
    ambient[0] = sum[0];
    ambient[1] = sum[1];
    ambient[2] = sum[2];
    ambient[3] = 0.0f;
}
