// EnvSkyMaterialGen OUTPUT.cpp: assembles the sky's shaders, wraps each material in a
// material block and writes the blocks as byte arrays into OUTPUT.cpp. Run by the build; any
// shader that does not assemble fails it.
#include "Engine/Map/Environment/EnvSkyMaterials.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>
#include <vector>

namespace {

// The pixel shaders copy their coordinates before sampling: the translation for the OpenGL
// ES driver reads a texture register that a sampler of the same number has sampled as that
// sample.

enum : uint32_t {
    SORT_CODE_3 = 2,  // the sky's sort order
    SORT_CODE_7 = 4,  // the haze dome's, over the sky
    PASS_NO_DEPTH_WRITE = 0x40,
};

// c0-c3 grWorldViewProj, c4 skyCloudScroll1 (xy), c5 skyHazeScale: the haze (fog) factor
// is the vertex's grey (rising from the horizon) × c5.x + c5.y, 1 for none.
const char* const VS_DOME = R"(
vs_2_0
dcl_position v0
dcl_color v1
dcl_texcoord0 v2
m4x4 oPos, v0, c0
mad oFog, v1.x, c5.x, c5.y
mov oT0, v2
add oT1.xy, v2, c4
mov oT1.zw, v2
mov oT2, v2
add oT3.xy, v2, c4
mov oT3.zw, v2
)";

const char* const PS_SKY_1 = R"(
ps_2_0
dcl t0
dcl t1
dcl_2d s0
dcl_2d s1
mov r6, t0
mov r7, t1
texld r0, r6, s0
texld r1, r7, s1
mul r0.xyz, r0, r0.w
lrp r2.xyz, r1.w, r1, r0
mov r2.w, r0.w
mov oC0, r2
)";

// c0 skyBlendWeights0 (w: layer 0's share).
const char* const PS_SKY_2 = R"(
ps_2_0
def c1, 1, 0, 0, 0
dcl t0
dcl t1
dcl t2
dcl t3
dcl_2d s0
dcl_2d s1
dcl_2d s2
dcl_2d s3
mov r6, t0
mov r7, t1
mov r8, t2
mov r9, t3
texld r0, r6, s0
texld r1, r7, s1
texld r2, r8, s2
texld r3, r9, s3
mul r0.xyz, r0, r0.w
mul r1.xyz, r1, r1.w
mul r2.xyz, r2, r2.w
mul r3.xyz, r3, r3.w
lrp r4, c0.w, r0, r2
lrp r5, c0.w, r1, r3
add r6.x, c1.x, -r5.w
mad r4.xyz, r4, r6.x, r5
mov oC0, r4
)";

// c0 skyHazeColor.
const char* const PS_HAZE_1 = R"(
ps_2_0
dcl t0
dcl_2d s0
mov r6, t0
texld r0, r6, s0
mul r1.xyz, c0, r0
mov r1.w, r0.w
mov oC0, r1
)";

// c0 skyHazeColor, c1 skyBlendWeights0 (w: layer 0's share).
const char* const PS_HAZE_2 = R"(
ps_2_0
dcl t0
dcl t2
dcl_2d s0
dcl_2d s1
mov r6, t0
mov r7, t2
texld r0, r6, s0
texld r1, r7, s1
lrp r2, c1.w, r0, r1
mul r3.xyz, c0, r2
mov r3.w, r2.w
mov oC0, r3
)";

struct Material {
    const char* name;
    const char* pixel;
    std::vector<TestDx9sConstant> pixelConstants;
    uint32_t textures;
    bool blended;
    uint32_t sortCode;
};

std::vector<Material> Materials() {
    std::vector<Material> m(ENV_SKY_BLOCKS);
    m[ENV_SKY_BLOCK_SKY_1] = {"sky, one layer", PS_SKY_1, {}, 2, false, SORT_CODE_3};
    m[ENV_SKY_BLOCK_SKY_2] = {"sky, two layers", PS_SKY_2, {{"skyBlendWeights0", GrMatGenRegisters(0)}}, 4, false,
                              SORT_CODE_3};
    m[ENV_SKY_BLOCK_HAZE_1] = {"haze, one layer", PS_HAZE_1, {{"skyHazeColor", GrMatGenRegisters(0)}}, 1, true,
                               SORT_CODE_7};
    m[ENV_SKY_BLOCK_HAZE_2] = {"haze, two layers",
                               PS_HAZE_2,
                               {{"skyHazeColor", GrMatGenRegisters(0)}, {"skyBlendWeights0", GrMatGenRegisters(1)}},
                               2,
                               true,
                               SORT_CODE_7};
    return m;
}

bool Block(const Material& m, std::string* block) {
    TestDx9s d;
    TestDx9sPass pass;
    if (!GrMatGenShaders(&d, &pass, m.name, m.pixel, m.pixelConstants, VS_DOME,
                         {{"grWorldViewProj", GrMatGenRegisters(0, 4)},
                          {"skyCloudScroll1", GrMatGenRegisters(4)},
                          {"skyHazeScale", GrMatGenRegisters(5)}}))
        return false;
    // The domes surround the camera: seen from inside, never written into the depth.
    pass.passFlags = PASS_NO_DEPTH_WRITE;
    uint32_t src = m.blended ? GR_MAT_GEN_BLEND_SRCALPHA : GR_MAT_GEN_BLEND_ONE;
    uint32_t dest = m.blended ? GR_MAT_GEN_BLEND_INVSRCALPHA : GR_MAT_GEN_BLEND_ZERO;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHATESTENABLE, 0},
                                              {GR_MAT_GEN_RS_SRCBLEND, src},
                                              {GR_MAT_GEN_RS_DESTBLEND, dest},
                                              {GR_MAT_GEN_RS_CULLMODE, GR_MAT_GEN_CULL_NONE},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, m.blended},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    for (uint32_t i = 0; i < m.textures; ++i)
        GrMatGenAddSampler(&d, &pass, GR_MAT_GEN_ADDRESS_WRAP, GR_MAT_GEN_FILTER_LINEAR);
    d.techniques = {GrMatGenTechnique(0x200, pass)};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)m.textures;
    properties.sortCode = (uint8_t)m.sortCode;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    *out = GrMatGenHead("EnvSkyMaterialGen", "Engine/Map/Environment/EnvSkyMaterials.h", true);
    const std::vector<Material> materials = Materials();
    if (!GrMatGenBlockArrays(out, materials, Block))
        return false;
    GrMatGenBlockTable(out, "EnvSkyBlock", "ENV_SKY_BLOCKS", materials.size(), "EnvSkyMaterialGetBlock", "block");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "EnvSkyMaterialGen", Write);
}
