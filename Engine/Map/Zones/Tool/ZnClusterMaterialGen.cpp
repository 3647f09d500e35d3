// ZnClusterMaterialGen OUTPUT.cpp: assembles the ground-cover clusters' light-mapped shading,
// wraps each material in a material block and writes the blocks and the two programs as byte
// arrays into OUTPUT.cpp. Run by the build; any shader that does not assemble fails it.
#include "Engine/Map/Zones/ZnClusterMaterials.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>
#include <vector>

namespace {

enum : uint32_t {
    SORT_CODE_11 = 11,                 // translucent, after the opaque models
    PASS_TEXTURE_TRANSFORMS = 0x800,   // grTexTrans* are loaded from the pass's transforms
    COORD_TRANSFORMED_3D = 0x10000,    // the light map's coordinate is a camera-space point
};

// c0-c3 grWorldViewProj, c4-c7 grWorldView, c8-c9 the first rows of grTexTrans0, c10
// grModelColor, c11 lightAmbient, c12 lightDiffusePlusAmbient, c13 znAfs, c14 znConst1, c15
// znConst2, c16 znConst3. oT0 the atlas coordinates, oT1 the light map's.
const char* const VS_HEAD = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
dcl_texcoord2 v3
mov r0, v0
)";

// sin(phase + k (X + Y)) = cos(2 pi frc(angle / 2 pi + 1/4) - pi), the cosine from its series.
const char* const VS_SWAY = R"(
add r1.x, v3.x, v3.y
mad r1.x, r1.x, c16.z, c13.w
mad r1.x, r1.x, c16.x, c16.y
frc r1.x, r1.x
mad r1.x, r1.x, c14.x, c14.y
mul r2.x, r1.x, r1.x
mad r3.x, r2.x, c15.x, c15.y
mad r3.x, r2.x, r3.x, c15.z
mad r3.x, r2.x, r3.x, c15.w
mad r3.x, r2.x, r3.x, c14.w
mad r3.x, r2.x, r3.x, c14.z
mul r3.x, r3.x, v2.x
mul r3.x, r3.x, c13.x
add r0.x, r0.x, r3.x
mad r0.y, r3.x, c13.y, r0.y
)";

const char* const VS_TAIL = R"(
m4x4 oPos, r0, c0
mov oT0, v1
m4x4 r4, r0, c4
mov r4.w, c30.x
dp4 oT1.x, r4, c8
dp4 oT1.y, r4, c9
mov oT1.zw, c30.yyyx
add oD0.xyz, c12, -c11
mov oD0.w, c10.w
mov oD1, c11
mov oFog, c30.x
)";

// The coordinates are copied before sampling: the translation for the OpenGL ES driver reads
// a texture register that a sampler of the same number has sampled as that sample. r3 is the
// light map's sample, r0 the atlas's.
const char* const PS_HEAD = R"(
ps_2_0
def c0, 1, 2, 0, 0
dcl t0
dcl t1
dcl v0
dcl v1
dcl_2d s0
dcl_2d s1
mov r6, t1
mov r7, t0
texld r3, r6, s0
texld r0, r7, s1
add r4.w, c0.x, -r3.w
mad r5.xyz, v0, r4.w, v1
)";

const char* const PS_CAPPED = "min r5.xyz, r5, c0.x\n";
const char* const PS_DOUBLED = "mul r5.xyz, r5, c0.y\n";

const char* const PS_TAIL = R"(
mul r0.xyz, r0, r5
mul r0.w, r0.w, v0.w
mov oC0, r0
)";

// The programs of program-built materials read the clusters' constant table in order: c0
// grConstColor, c1 lightAmbient, c2 lightDiffusePlusAmbient, c3 znAfs, c4 znConst3, c5
// znConst1, c6 znConst2, c7 grZhot, c8-c11 grViewProjT0-3, c12-c14 grWorldViewT0-2, c15-c16
// grTexTrans0T0-1. Textures (light map, atlas); the light map's alpha picks between the lit
// and the ambient colour.
const char* const PROGRAM_PIXEL = R"(
ps_1_1
tex t0
tex t1
lrp r1.xyz, t0.w, c1, c2
mul r0.xyz, t1, r1
mul r0.w, t1.w, c0.w
)";

// Positions are in world space (the clusters' world transform is identity).
const char* const PROGRAM_VERTEX = R"(
vs_1_1
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
dcl_texcoord2 v3
mov r0, v0
add r1.x, v3.x, v3.y
mad r1.x, r1.x, c4.z, c3.w
mad r1.x, r1.x, c4.x, c4.y
frc r1.x, r1.x
mad r1.x, r1.x, c5.x, c5.y
mul r2.x, r1.x, r1.x
mad r3.x, r2.x, c6.x, c6.y
mad r3.x, r2.x, r3.x, c6.z
mad r3.x, r2.x, r3.x, c6.w
mad r3.x, r2.x, r3.x, c5.w
mad r3.x, r2.x, r3.x, c5.z
mul r3.x, r3.x, v2.x
mul r3.x, r3.x, c3.x
add r0.x, r0.x, r3.x
mad r0.y, r3.x, c3.y, r0.y
m4x4 oPos, r0, c8
dp4 r4.x, r0, c12
dp4 r4.y, r0, c13
dp4 r4.z, r0, c14
mov r4.w, c5.z
dp4 oT0.x, r4, c15
dp4 oT0.y, r4, c16
mov oT1, v1
mov oD0, c0
)";

struct Material {
    const char* name;
    bool animated;
    bool doubled;
};

std::vector<Material> Materials() {
    std::vector<Material> m(ZONE_CLUSTER_BLOCKS);
    m[ZONE_CLUSTER_BLOCK_STATIC] = {"cluster", false, false};
    m[ZONE_CLUSTER_BLOCK_STATIC_DOUBLED] = {"cluster, doubled", false, true};
    m[ZONE_CLUSTER_BLOCK_ANIMATED] = {"cluster, swaying", true, false};
    m[ZONE_CLUSTER_BLOCK_ANIMATED_DOUBLED] = {"cluster, swaying, doubled", true, true};
    return m;
}

bool Block(const Material& m, std::string* block) {
    TestDx9s d;
    TestDx9sPass pass;
    const std::string pixel = std::string(PS_HEAD) + (m.doubled ? PS_DOUBLED : PS_CAPPED) + PS_TAIL;
    const std::string vertex = std::string(VS_HEAD) + (m.animated ? VS_SWAY : "") + VS_TAIL;
    if (!GrMatGenShaders(&d, &pass, m.name, pixel, {}, vertex.c_str(),
                         {{"grWorldViewProj", GrMatGenRegisters(0, 4)},
                          {"grWorldView", GrMatGenRegisters(4, 4)},
                          {"grTexTrans0", GrMatGenRegisters(8, 2)},
                          {"grModelColor", GrMatGenRegisters(10)},
                          {"lightAmbient", GrMatGenRegisters(11)},
                          {"lightDiffusePlusAmbient", GrMatGenRegisters(12)},
                          {"znAfs", GrMatGenRegisters(13)},
                          {"znConst1", GrMatGenRegisters(14)},
                          {"znConst2", GrMatGenRegisters(15)},
                          {"znConst3", GrMatGenRegisters(16)}}))
        return false;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_SRCBLEND, GR_MAT_GEN_BLEND_SRCALPHA},
                                              {GR_MAT_GEN_RS_DESTBLEND, GR_MAT_GEN_BLEND_INVSRCALPHA},
                                              {GR_MAT_GEN_RS_CULLMODE, GR_MAT_GEN_CULL_NONE},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, 1},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    pass.passFlags = PASS_TEXTURE_TRANSFORMS;
    pass.texCoords = {COORD_TRANSFORMED_3D};
    pass.transforms = {0};
    // The light map clamps at its terrain chunk's edge; the atlas's coordinates stay inside
    // each model's slot.
    GrMatGenAddSampler(&d, &pass, GR_MAT_GEN_ADDRESS_CLAMP, GR_MAT_GEN_FILTER_LINEAR);
    GrMatGenAddSampler(&d, &pass, GR_MAT_GEN_ADDRESS_CLAMP, GR_MAT_GEN_FILTER_LINEAR);
    TestDx9sTechnique technique = GrMatGenTechnique(0x200, pass);
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = 2;
    properties.sortCode = SORT_CODE_11;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    *out = GrMatGenHead("ZnClusterMaterialGen", "Engine/Map/Zones/ZnClusterMaterials.h", true);
    const std::vector<Material> materials = Materials();
    if (!GrMatGenBlockArrays(out, materials, Block))
        return false;
    GrMatGenBlockTable(out, "ZoneClusterBlock", "ZONE_CLUSTER_BLOCKS", materials.size(),
                       "ZoneClusterMaterialGetBlock", "block");
    const char* const programs[ZONE_CLUSTER_PROGRAMS] = {PROGRAM_PIXEL, PROGRAM_VERTEX};
    static const char* const names[ZONE_CLUSTER_PROGRAMS] = {"cluster pixel program", "cluster vertex program"};
    for (uint32_t i = 0; i < ZONE_CLUSTER_PROGRAMS; ++i) {
        std::vector<uint32_t> tokens;
        if (!GrMatGenAssemble(names[i], programs[i], &tokens))
            return false;
        GrMatGenBytes(out, names[i], "s_program" + std::to_string(i),
                      std::string((const char*)tokens.data(), tokens.size() * 4));
    }
    *out += "const uint8_t* ZoneClusterProgramGet(uint32_t program, uint32_t* bytes) {\n"
            "    ASSERT(program < ZONE_CLUSTER_PROGRAMS);\n"
            "    static const uint8_t* const programs[ZONE_CLUSTER_PROGRAMS] = {s_program0, s_program1};\n"
            "    static const uint32_t sizes[ZONE_CLUSTER_PROGRAMS] = {sizeof(s_program0), sizeof(s_program1)};\n"
            "    *bytes = sizes[program];\n"
            "    return programs[program];\n"
            "}\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "ZnClusterMaterialGen", Write);
}
