// TerrainMaterialGen OUTPUT.cpp: assembles the terrain's plain shading, wraps each material in
// a material block and writes the blocks as byte arrays into OUTPUT.cpp. Run by the build; any
// shader that does not assemble fails it.
#include "Engine/Map/Terrain/TerrainMaterials.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>
#include <vector>

namespace {

enum : uint32_t {
    SORT_CODE_1 = 1,  // the terrain's sort order
};

// c0-c3 grWorldViewProj, c4 lightDiffusePlusAmbient, c5 lightAmbient. The fog factor is 1.
const char* const VS_HIGH = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
dcl_texcoord2 v3
dcl_texcoord3 v4
m4x4 oPos, v0, c0
mov oT0, v1
mov oT1, v2
mov oT2, v3
mov oT3, v4
add oD0, c4, -c5
mov oD1, c5
mov oFog, c30.x
)";

const char* const VS_LOW = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
dcl_texcoord0 v1
m4x4 oPos, v0, c0
mov oT0, v1
add oD0, c4, -c5
mov oD1, c5
mov oFog, c30.x
)";

// The pixel shaders copy their coordinates before sampling: the translation for the OpenGL
// ES driver reads a texture register that a sampler of the same number has sampled as that
// sample. r0 is the colour, r3 the light map's sample.
const char* const PS_HIGH_LAYERS = R"(
ps_2_0
def c0, 1, 2, 0, 0
dcl t0
dcl t1
dcl t2
dcl t3
dcl v0
dcl v1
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
lrp r0.xyz, r1.w, r1, r0
lrp r0.xyz, r2.w, r2, r0
)";

const char* const PS_LOW_LAYERS = R"(
ps_2_0
def c0, 1, 2, 0, 0
dcl t0
dcl v0
dcl v1
dcl_2d s0
dcl_2d s1
mov r6, t0
mov r7, t0
texld r0, r6, s0
texld r3, r7, s1
)";

// (1 - a) col0 + col1, capped at 1 or doubled.
const char* const PS_LIGHT = R"(
add r4.w, c0.x, -r3.w
mad r5.xyz, v0, r4.w, v1
min r5.xyz, r5, c0.x
mul r0.xyz, r0, r5
mov r0.w, c0.x
mov oC0, r0
)";

const char* const PS_LIGHT_DOUBLED = R"(
add r4.w, c0.x, -r3.w
mad r5.xyz, v0, r4.w, v1
mul r5.xyz, r5, c0.y
mul r0.xyz, r0, r5
mov r0.w, c0.x
mov oC0, r0
)";

// The pixel programs of program-built materials (version 1.1, no vertex program): col0 and
// col1 are the device's two colour inputs, the light map's alpha a the amount of shadow;
// result = lerp(c x col0, c x col1, a).
const char* const PROGRAM_LAYERS = R"(
ps_1_1
tex t0
tex t1
tex t2
tex t3
lrp r0.xyz, t1.w, t1, t0
lrp r0.xyz, t2.w, t2, r0
mul r1.xyz, r0, v0
mul r0.xyz, r0, v1
lrp r0.xyz, t3.w, r0, r1
mov r0.w, v0.w
)";

const char* const PROGRAM_LOW = R"(
ps_1_1
tex t0
tex t1
mul r1.xyz, t0, v0
mul r0.xyz, t0, v1
lrp r0.xyz, t1.w, r0, r1
mov r0.w, v0.w
)";

// Display mode 4's second pass: constant grey over the plain shading.
const char* const PS_GREY = R"(
ps_2_0
def c0, 0.5, 0.5, 0.5, 1
mov oC0, c0
)";

struct Material {
    const char* name;
    bool high;
    bool doubled;
    bool grey;
};

std::vector<Material> Materials() {
    std::vector<Material> m(TERRAIN_BLOCKS);
    m[TERRAIN_BLOCK_HIGH] = {"terrain layers", true, false, false};
    m[TERRAIN_BLOCK_HIGH_DOUBLED] = {"terrain layers, doubled", true, true, false};
    m[TERRAIN_BLOCK_LOW] = {"terrain low", false, false, false};
    m[TERRAIN_BLOCK_LOW_DOUBLED] = {"terrain low, doubled", false, true, false};
    m[TERRAIN_BLOCK_HIGH_GREY] = {"terrain layers, grey", true, false, true};
    m[TERRAIN_BLOCK_HIGH_DOUBLED_GREY] = {"terrain layers, doubled, grey", true, true, true};
    m[TERRAIN_BLOCK_LOW_GREY] = {"terrain low, grey", false, false, true};
    m[TERRAIN_BLOCK_LOW_DOUBLED_GREY] = {"terrain low, doubled, grey", false, true, true};
    return m;
}

bool Block(const Material& m, std::string* block) {
    TestDx9s d;
    TestDx9sPass pass;
    std::string pixel = std::string(m.high ? PS_HIGH_LAYERS : PS_LOW_LAYERS) + (m.doubled ? PS_LIGHT_DOUBLED : PS_LIGHT);
    if (!GrMatGenShaders(&d, &pass, m.name, pixel, {}, m.high ? VS_HIGH : VS_LOW,
                         {{"grWorldViewProj", GrMatGenRegisters(0, 4)},
                          {"lightDiffusePlusAmbient", GrMatGenRegisters(4)},
                          {"lightAmbient", GrMatGenRegisters(5)}}))
        return false;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHATESTENABLE, 0},
                                              {GR_MAT_GEN_RS_SRCBLEND, GR_MAT_GEN_BLEND_ONE},
                                              {GR_MAT_GEN_RS_DESTBLEND, GR_MAT_GEN_BLEND_ZERO},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, 0},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    // The tile layers sample quadrants inside their atlas slots; the light map clamps at the
    // chunk's edge.
    uint32_t textures = m.high ? 4 : 2;
    for (uint32_t i = 0; i < textures; ++i)
        GrMatGenAddSampler(&d, &pass, i + 1 == textures ? GR_MAT_GEN_ADDRESS_CLAMP : GR_MAT_GEN_ADDRESS_WRAP,
                           GR_MAT_GEN_FILTER_LINEAR, true);
    TestDx9sTechnique technique = GrMatGenTechnique(0x200, pass);
    if (m.grey) {
        TestDx9sShader grey;
        if (!GrMatGenAssemble((std::string(m.name) + " pixel").c_str(), PS_GREY, &grey.tokens))
            return false;
        d.shaders.push_back(grey);
        TestDx9sPass second;
        second.pixelShader = (uint32_t)d.shaders.size() - 1;
        second.vertexShader = pass.vertexShader;
        second.renderStates = pass.renderStates;
        technique.passes.push_back(second);
    }
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)textures;
    properties.sortCode = SORT_CODE_1;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    *out = GrMatGenHead("TerrainMaterialGen", "Engine/Map/Terrain/TerrainMaterials.h", true);
    const std::vector<Material> materials = Materials();
    if (!GrMatGenBlockArrays(out, materials, Block))
        return false;
    GrMatGenBlockTable(out, "TerrainBlock", "TERRAIN_BLOCKS", materials.size(), "TerrainMaterialGetBlock", "block");
    const char* const programs[TERRAIN_PROGRAMS] = {PROGRAM_LAYERS, PROGRAM_LOW};
    static const char* const names[TERRAIN_PROGRAMS] = {"layer program", "low program"};
    for (uint32_t i = 0; i < TERRAIN_PROGRAMS; ++i) {
        std::vector<uint32_t> tokens;
        if (!GrMatGenAssemble(names[i], programs[i], &tokens))
            return false;
        GrMatGenBytes(out, names[i], "s_program" + std::to_string(i),
                      std::string((const char*)tokens.data(), tokens.size() * 4));
    }
    *out += "const uint8_t* TerrainProgramGet(uint32_t program, uint32_t* bytes) {\n"
            "    ASSERT(program < TERRAIN_PROGRAMS);\n"
            "    static const uint8_t* const programs[TERRAIN_PROGRAMS] = {s_program0, s_program1};\n"
            "    static const uint32_t sizes[TERRAIN_PROGRAMS] = {sizeof(s_program0), sizeof(s_program1)};\n"
            "    *bytes = sizes[program];\n"
            "    return programs[program];\n"
            "}\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "TerrainMaterialGen", Write);
}
