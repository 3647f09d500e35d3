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
    PASS_NO_DEPTH_WRITE = 0x40,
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

// The shiny look's second pass, added over the plain shading. c0-c3 grWorldViewProj, c16-c19
// grWorld, c20 grCameraPosition, c21 trnShinyHeight, c22 trnShinyStep, c23 trnShinyStrength,
// c24 trnShinyScale, c25 trnNScale: registers of their own, as the passes' constants share
// one table. The pass colour oD0 is the shiny strength, faded out
// above the shiny band: s = clamp((p.z trnShinyHeight.x - 0.472) 17.857141), oD0 = (1 - s^2
// (3 - 2 s)) strength. Without the normal map oT0 is the eye's reflection about the
// normalised world normal; with it oT0 is the normal map's coordinates, oT1 to oT3 the rows of
// the tangent frame scaled by trnNScale with the unit vector to the eye in their w.
const char* const VS_SHINY_HEAD = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
dcl_normal v1
m4x4 oPos, v0, c0
m4x4 r0, v0, c16
mad r1.x, r0.z, c21.x, c22.x
mul r1.x, r1.x, c22.y
max r1.x, r1.x, c30.y
min r1.x, r1.x, c30.x
mad r1.y, r1.x, c22.z, c22.w
mul r1.z, r1.x, r1.x
mul r1.w, r1.z, r1.y
add r1.w, c30.x, -r1.w
mul oD0, r1.w, c23
add r2.xyz, c20, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
mov oFog, c30.x
)";

const char* const VS_SHINY_REFLECT = R"(
dp3 r3.x, v1, c16
dp3 r3.y, v1, c17
dp3 r3.z, v1, c18
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w
dp3 r4.x, r2, r3
add r4.x, r4.x, r4.x
mad r4.xyz, r4.x, r3, -r2
mov r4.w, c30.x
mov oT0, r4
)";

// b = normalise(0, -n.z, n.y), t = n x b.
const char* const VS_SHINY_BUMP = R"(
mov r5.x, c30.y
mov r5.y, -v1.z
mov r5.z, v1.y
mov r5.w, c30.y
dp3 r5.w, r5, r5
rsq r5.w, r5.w
mul r5.xyz, r5, r5.w
mul r6.xyz, v1.zxyw, r5.yzxw
mad r6.xyz, v1.yzxw, r5.zxyw, -r6
mul r7.xy, r6, c25.x
mov r7.z, r6.z
mov r7.w, r2.x
mov oT1, r7
mul r8.xy, r5, c25.x
mov r8.z, r5.z
mov r8.w, r2.y
mov oT2, r8
mul r9.xy, v1, c25.x
mov r9.z, v1.z
mov r9.w, r2.z
mov oT3, r9
mul r10.xy, r0, c24
mov r10.zw, c30.yx
mov oT0, r10
)";

// The cube map in the interpolated reflection, times the pass colour.
const char* const PS_SHINY_REFLECT = R"(
ps_2_0
dcl t0
dcl v0
dcl_cube s0
mov r6, t0
texld r0, r6, s0
mul r0, r0, v0
mov oC0, r0
)";

// N = 2 normal-map texel - 1 turned by the rows into N'; the cube map in the eye's reflection
// 2 N' (N'.e) / (N'.N') - e, times the pass colour.
const char* const PS_SHINY_BUMP = R"(
ps_2_0
def c0, 2, -1, 1, 0
dcl t0
dcl t1
dcl t2
dcl t3
dcl v0
dcl_2d s0
dcl_cube s1
mov r6, t0
mov r7, t1
mov r8, t2
mov r9, t3
texld r0, r6, s0
mad r0.xyz, r0, c0.x, c0.y
dp3 r1.x, r7, r0
dp3 r1.y, r8, r0
dp3 r1.z, r9, r0
mov r2.x, r7.w
mov r2.y, r8.w
mov r2.z, r9.w
dp3 r3.x, r1, r2
dp3 r3.y, r1, r1
rcp r3.y, r3.y
mul r3.x, r3.x, r3.y
add r3.x, r3.x, r3.x
mad r4.xyz, r1, r3.x, -r2
mov r4.w, c0.z
texld r5, r4, s1
mul r5, r5, v0
mov oC0, r5
)";

// The second-pass programs of program-built materials, in the programs' constant table
// (c0-c3 grWorldViewProjT0-3, c4-c6 grWorldT0-2, c7 trnShinyHeight, c8 trnShinyStep, c10
// trnShinyStrength, c11 grCamera, c12 trnShinyScale, c13 trnConst0, c14 trnNScale). The
// pixel programs are of version 2.0: the translation for the OpenGL ES driver takes cube
// samplers and the reflection only in declared form.
const char* const PROGRAM_VS_SHINY_HEAD = R"(
vs_1_1
dcl_position v0
dcl_normal v1
m4x4 oPos, v0, c0
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mad r1.x, r0.z, c7.x, c8.x
mul r1.x, r1.x, c8.y
max r1.x, r1.x, c13.y
min r1.x, r1.x, c13.x
mad r1.y, r1.x, c8.z, c8.w
mul r1.z, r1.x, r1.x
mul r1.w, r1.z, r1.y
add r1.w, c13.x, -r1.w
mul oD0, r1.w, c10
add r2.xyz, c11, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
)";

const char* const PROGRAM_VS_SHINY_REFLECT = R"(
dp3 r3.x, v1, c4
dp3 r3.y, v1, c5
dp3 r3.z, v1, c6
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w
dp3 r4.x, r2, r3
add r4.x, r4.x, r4.x
mad oT0.xyz, r4.x, r3, -r2
mov oT0.w, c13.x
)";

const char* const PROGRAM_VS_SHINY_BUMP = R"(
mov r5.x, c13.y
mov r5.y, -v1.z
mov r5.z, v1.y
dp3 r5.w, r5, r5
rsq r5.w, r5.w
mul r5.xyz, r5, r5.w
mul r6.xyz, v1.zxyw, r5.yzxw
mad r6.xyz, v1.yzxw, r5.zxyw, -r6
mul oT1.xy, r6, c14.x
mov oT1.z, r6.z
mov oT1.w, r2.x
mul oT2.xy, r5, c14.x
mov oT2.z, r5.z
mov oT2.w, r2.y
mul oT3.xy, v1, c14.x
mov oT3.z, v1.z
mov oT3.w, r2.z
mul oT0.xy, r0, c12
mov oT0.zw, c13.yx
)";

// The bump program samples the normal map on stage 0 and the cube map on stage 3.
const char* const PROGRAM_PS_SHINY_BUMP = R"(
ps_2_0
def c0, 2, -1, 1, 0
dcl t0
dcl t1
dcl t2
dcl t3
dcl v0
dcl_2d s0
dcl_cube s3
mov r6, t0
mov r7, t1
mov r8, t2
mov r9, t3
texld r0, r6, s0
mad r0.xyz, r0, c0.x, c0.y
dp3 r1.x, r7, r0
dp3 r1.y, r8, r0
dp3 r1.z, r9, r0
mov r2.x, r7.w
mov r2.y, r8.w
mov r2.z, r9.w
dp3 r3.x, r1, r2
dp3 r3.y, r1, r1
rcp r3.y, r3.y
mul r3.x, r3.x, r3.y
add r3.x, r3.x, r3.x
mad r4.xyz, r1, r3.x, -r2
mov r4.w, c0.z
texld r5, r4, s3
mul r5, r5, v0
mov oC0, r5
)";

enum Shiny : uint32_t { SHINY_NONE, SHINY_REFLECT, SHINY_BUMP };

struct Material {
    const char* name;
    bool high;
    bool doubled;
    bool grey;
    Shiny shiny = SHINY_NONE;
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
    m[TERRAIN_BLOCK_HIGH_BUMP] = {"terrain layers, bump reflection", true, false, false, SHINY_BUMP};
    m[TERRAIN_BLOCK_HIGH_REFLECT] = {"terrain layers, reflection", true, false, false, SHINY_REFLECT};
    m[TERRAIN_BLOCK_LOW_BUMP] = {"terrain low, bump reflection", false, false, false, SHINY_BUMP};
    m[TERRAIN_BLOCK_LOW_REFLECT] = {"terrain low, reflection", false, false, false, SHINY_REFLECT};
    return m;
}

// The shiny look's pass: the reflection added over the plain shading, on the normal map (bump)
// and the cube map after the plain shading's textures.
bool ShinyPass(const Material& m, TestDx9s* d, TestDx9sTechnique* technique, uint32_t* textures) {
    bool bump = m.shiny == SHINY_BUMP;
    TestDx9sPass pass;
    std::string vertex = std::string(VS_SHINY_HEAD) + (bump ? VS_SHINY_BUMP : VS_SHINY_REFLECT);
    // Appended to the first pass's shaders (GrMatGenShaders starts the table afresh).
    TestDx9sShader pixel, vertexShader;
    if (!GrMatGenAssemble((std::string(m.name) + " shiny pixel").c_str(), bump ? PS_SHINY_BUMP : PS_SHINY_REFLECT,
                          &pixel.tokens) ||
        !GrMatGenAssemble((std::string(m.name) + " shiny vertex").c_str(), vertex, &vertexShader.tokens))
        return false;
    vertexShader.constants = {{"grWorldViewProj", GrMatGenRegisters(0, 4)},
                          {"grWorld", GrMatGenRegisters(16, 4)},
                          {"grCameraPosition", GrMatGenRegisters(20)},
                          {"trnShinyHeight", GrMatGenRegisters(21)},
                          {"trnShinyStep", GrMatGenRegisters(22)},
                          {"trnShinyStrength", GrMatGenRegisters(23)},
                          {"trnShinyScale", GrMatGenRegisters(24)},
                          {"trnNScale", GrMatGenRegisters(25)}};
    pass.pixelShader = (uint32_t)d->shaders.size();
    d->shaders.push_back(pixel);
    pass.vertexShader = (uint32_t)d->shaders.size();
    d->shaders.push_back(vertexShader);
    // Added over the plain shading at its depth, which it leaves as it is.
    pass.passFlags = PASS_NO_DEPTH_WRITE;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHATESTENABLE, 0},
                                              {GR_MAT_GEN_RS_SRCBLEND, GR_MAT_GEN_BLEND_ONE},
                                              {GR_MAT_GEN_RS_DESTBLEND, GR_MAT_GEN_BLEND_ONE},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, 1},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    if (bump) {
        GrMatGenAddSampler(d, &pass, GR_MAT_GEN_ADDRESS_WRAP, GR_MAT_GEN_FILTER_LINEAR, true);
        ++*textures;
    }
    GrMatGenAddSampler(d, &pass, GR_MAT_GEN_ADDRESS_CLAMP, GR_MAT_GEN_FILTER_LINEAR, false);
    ++*textures;
    technique->passes.push_back(pass);
    return true;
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
    if (m.shiny != SHINY_NONE && !ShinyPass(m, &d, &technique, &textures))
        return false;
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)textures;
    if (m.shiny != SHINY_NONE)
        properties.cubeMask = (uint16_t)(1u << (textures - 1));  // the cube map comes last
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
    const std::string programs[TERRAIN_PROGRAMS] = {
        PROGRAM_LAYERS, PROGRAM_LOW, PS_SHINY_REFLECT, PROGRAM_PS_SHINY_BUMP,
        std::string(PROGRAM_VS_SHINY_HEAD) + PROGRAM_VS_SHINY_REFLECT,
        std::string(PROGRAM_VS_SHINY_HEAD) + PROGRAM_VS_SHINY_BUMP};
    static const char* const names[TERRAIN_PROGRAMS] = {"layer program",      "low program",
                                                        "reflection program", "bump-reflection program",
                                                        "reflection vertex program",
                                                        "bump-reflection vertex program"};
    for (uint32_t i = 0; i < TERRAIN_PROGRAMS; ++i) {
        std::vector<uint32_t> tokens;
        if (!GrMatGenAssemble(names[i], programs[i], &tokens))
            return false;
        GrMatGenBytes(out, names[i], "s_program" + std::to_string(i),
                      std::string((const char*)tokens.data(), tokens.size() * 4));
    }
    *out += "const uint8_t* TerrainProgramGet(uint32_t program, uint32_t* bytes) {\n"
            "    ASSERT(program < TERRAIN_PROGRAMS);\n"
            "    static const uint8_t* const programs[TERRAIN_PROGRAMS] = {s_program0, s_program1, s_program2,\n"
            "                                                              s_program3, s_program4, s_program5};\n"
            "    static const uint32_t sizes[TERRAIN_PROGRAMS] = {sizeof(s_program0), sizeof(s_program1),\n"
            "                                                     sizeof(s_program2), sizeof(s_program3),\n"
            "                                                     sizeof(s_program4), sizeof(s_program5)};\n"
            "    *bytes = sizes[program];\n"
            "    return programs[program];\n"
            "}\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "TerrainMaterialGen", Write);
}
