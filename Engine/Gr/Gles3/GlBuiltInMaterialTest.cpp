// The engine's own materials (sky, terrain, water, ground cover, post-processing, impostors
// and model blocks, written at build time) keep the limit of material state blocks on a real
// context: every state a pass sets goes back to its default when the next block leaves it
// out, so nothing is logged and nothing stays behind. Depth writes and tests are the pass
// flags' business, never a block's.

#include "Engine/Gr/Dx9/Dx9ShaderData.h"
#include "Engine/Gr/Gles3/GlRenderState.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Map/Environment/EnvSkyMaterials.h"
#include "Engine/Map/MapWaterMaterials.h"
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Map/Zones/ZnClusterMaterials.h"
#include "Engine/Model/ModelImpostorMaterial.h"
#include "Engine/Model/ModelMtlBlocks.h"
#include "Engine/Services/PostProc/PostProcMaterials.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct Block {
    std::string name;
    const uint8_t* bytes;
    uint32_t count;
};

std::vector<Block> BuiltInBlocks() {
    std::vector<Block> blocks;
    // Each getter's count comes through its out-parameter, so each is called before the record.
    auto add = [&](const std::string& name, uint32_t index, const std::function<const uint8_t*(uint32_t*)>& get) {
        uint32_t count = 0;
        const uint8_t* bytes = get(&count);
        blocks.push_back({name + " " + std::to_string(index), bytes, count});
    };
    for (uint32_t i = 0; i < ENV_SKY_BLOCKS; ++i)
        add("sky", i, [i](uint32_t* n) { return EnvSkyMaterialGetBlock(i, n); });
    for (uint32_t i = 0; i < TERRAIN_BLOCKS; ++i)
        add("terrain", i, [i](uint32_t* n) { return TerrainMaterialGetBlock(i, n); });
    add("water", 0, MapWaterMaterialGetBlock);
    for (uint32_t i = 0; i < ZONE_CLUSTER_BLOCKS; ++i)
        add("ground cover", i, [i](uint32_t* n) { return ZoneClusterMaterialGetBlock(i, n); });
    for (uint32_t i = 0; i < POST_MATERIALS; ++i)
        add("post-processing", i, [i](uint32_t* n) { return PostProcMaterialGetBlock(i, n); });
    add("impostor", 0, ModelImpostorMaterialGetBlock);
    for (uint32_t i = 0; i < MODEL_MTL_BLOCKS; ++i)
        add("model", i, [i](uint32_t* n) { return ModelMtlGetBlock(i, n); });
    return blocks;
}

using GlBuiltInMaterialTest = GlOpenDeviceTest<32>;

TEST_F(GlBuiltInMaterialTest, EveryPassesStatesGoBackToTheirDefaultsUnlogged) {
    const uint32_t emptyRender[] = {0, 0};
    const uint32_t emptySampler[] = {0};
    unsigned passes = 0;
    for (const Block& block : BuiltInBlocks()) {
        SCOPED_TRACE(block.name);
        uint32_t payload = 0;
        const uint8_t* chunk = IGrMaterialDataFindChunk(block.bytes, block.count, GR_MMAT_CHUNK_DX9S, &payload);
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(IDxShaderBinaryValidate(chunk));
        for (uint32_t t = 0; t < DxDataTechniqueCount(chunk); ++t) {
            DxDataTechnique technique = DxDataGetTechnique(chunk, t);
            for (uint32_t p = 0; p < technique.passCount; ++p) {
                SCOPED_TRACE("technique " + std::to_string(t) + " pass " + std::to_string(p));
                DxDataPass pass = DxDataGetPass(technique, p);
                GlTestLog log;
                if (pass.renderStateLength)
                    GlApplyRenderStateBlock(m_context, pass.renderStates, pass.renderStateLength);
                GlApplyRenderStateBlock(m_context, emptyRender, 2);
                EXPECT_EQ(m_context->renderStateSet & ~m_context->renderStateDriverOwned, 0u);
                for (uint32_t s = 0; s < pass.samplerCount; ++s) {
                    DxDataSampler sampler = DxDataGetSampler(chunk, pass.samplerIndices[s]);
                    if (sampler.blockLength)
                        GlApplySamplerStateBlock(m_context, s, sampler.block, sampler.blockLength);
                    GlApplySamplerStateBlock(m_context, s, emptySampler, 1);
                    EXPECT_EQ(m_context->samplerSet[s], 0u) << "sampler " << s;
                }
                EXPECT_EQ(log.Read(), std::vector<std::string>{});
                ++passes;
            }
        }
    }
    EXPECT_GT(passes, 40u);
}

}  // namespace
