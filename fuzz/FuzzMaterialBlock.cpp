// Serialised material blocks: any block makes a material without stopping; compilation, the
// driver's chunk lookup, the texture-use masks and every pass request at every stage
// capacity a driver may give then run, and each pass is either the block's, within the
// capacity and naming only the material's textures, UV sets below 8 and transform table
// entries, or the two-record default pass. Nothing may stop or read or write out of bounds.
// Input: one byte of texture count, one of transform count, that many transform entries,
// then the block.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialData.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

constexpr uint32_t MAX_TEXTURES = 5;
constexpr uint32_t MAX_PASSES = 128;

// The line of a failed check is printed before the stop, for the report of a finding.
void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

struct World {
    PropContext* context;
    HGrTexture textures[MAX_TEXTURES];
};

World& TheWorld() {
    static World s_world = [] {
        World w;
        w.context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(w.context);
        for (HGrTexture& t : w.textures)
            t = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0);
        return w;
    }();
    return s_world;
}

void CheckPass(const GrStageRecord* records, uint32_t count, uint32_t capacity, uint32_t textures,
               const std::vector<uint32_t>& transforms) {
    Check(count >= 1 && count <= capacity);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const GrStageRecord& r = records[i];
        Check(r.colorOp < GR_TEXOPS && r.alphaOp < GR_TEXOPS);
        if (r.texLayer < 0)
            continue;
        Check((uint32_t)r.texLayer < textures);
        Check(r.texArray < 8);
        Check(r.texArray >= 0 ? !(r.texFlags & GR_TEXFLAG_PROCEDURAL) : (r.texFlags & DDI_TEXFLAG_PROCEDURAL_3D) != 0);
        if (r.texTransform != -1) {
            bool listed = false;
            for (uint32_t t : transforms)
                listed |= (int32_t)t == r.texTransform;
            Check(listed);
        }
    }
    Check(records[count - 1].alphaOp == GR_TEXOPS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    if (size < 3)
        return 0;
    uint32_t textureCount = data[0] % (MAX_TEXTURES + 1);
    uint32_t transformCount = data[1] % 9;
    size_t at = 2;
    std::vector<uint32_t> transforms;
    for (uint32_t i = 0; i < transformCount && at < size; ++i)
        transforms.push_back(data[at++]);
    if (at >= size)
        return 0;
    const uint8_t* block = data + at;
    uint32_t blockBytes = (uint32_t)(size - at);

    HGrMaterial handle = GrMaterialCreateFromData(blockBytes, block, textureCount, world.textures,
                                                  (uint32_t)transforms.size(), transforms.data(), 0);
    GrMaterial* material = IGrMaterialGet(handle);
    IGrMaterialIsDrawable(material);
    uint32_t shaderId, shaderFlags, setId, materialFlags, sortOrder;
    IGrMaterialGetDrawInfo(material, &shaderId, &shaderFlags, &setId, &materialFlags, &sortOrder);
    Check(sortOrder > 0 && sortOrder < 17);
    uint32_t targets, count;
    const uint32_t* table = nullptr;
    const uint8_t* chunk = (const uint8_t*)IGrShaderGetProgramData(shaderId, GR_MMAT_CHUNK_DX9S, &shaderFlags,
                                                                   &targets, &count, &table);
    if (chunk) {
        // The block's own copy: every byte of the chunk must be readable.
        uint32_t payload = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | (uint32_t)chunk[7] << 24;
        Check(payload < blockBytes && !memcmp(chunk, "DX9S", 4));
        volatile uint32_t sum = 0;
        for (uint32_t i = 0; i < 8 + payload; ++i)
            sum = sum + chunk[i];
    }
    for (uint32_t i = 0; i < 4; ++i)
        material->m_shader->GetValue(i);

    for (uint32_t capacity = 2; capacity <= 9; ++capacity) {
        uint32_t counts[MAX_PASSES];
        for (uint32_t pass = 0;; ++pass) {
            Check(pass < MAX_PASSES);
            counts[pass] = capacity;
            // Exactly the capacity, so that a record too many is an overflow.
            std::vector<GrStageRecord> records(capacity);
            uint32_t last = 0;
            uint32_t ok = IGrShaderGetPassData(shaderId, pass, counts, records.data(), &shaderFlags, &targets, &last);
            CheckPass(records.data(), counts[pass], capacity, textureCount, transforms);
            if (!ok)
                Check(counts[pass] == 2 && last == 1);
            if (last)
                break;
        }
    }
    HandleClose(handle);
    return 0;
}
