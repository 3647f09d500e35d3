// MapWaterMaterialGen OUTPUT.cpp: assembles the water's fresnel shaders, wraps them in a
// material block and writes it as a byte array into OUTPUT.cpp. Run by the build; a shader
// that does not assemble fails it.
#include "Engine/Map/MapWaterMaterials.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>

namespace {

enum : uint32_t {
    SORT_CODE_5 = 5,  // the water's sort order
};

// c0-c3 grWorldViewProj, c4-c7 grWorldView, c8-c10 the rows of the waves' texture
// transform, c12-c14 the reflection's (projective), c16-c18 the pattern's, c20-c23 grWorld,
// c24 grCameraPosition, c25 waterFresnel. The fog factor is 1: the water is hazed by its own
// alpha only.
const char* const VS_WATER = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
m4x4 oPos, v0, c0
m4x4 r0, v0, c4
mov r0.w, c30.x
dp4 oT0.x, r0, c8
dp4 oT0.y, r0, c9
dp4 oT0.z, r0, c10
mov oT0.w, c30.x
dp4 oT1.x, r0, c12
dp4 oT1.y, r0, c13
dp4 oT1.z, r0, c14
mov oT1.w, c30.x
dp4 oT3.x, r0, c16
dp4 oT3.y, r0, c17
dp4 oT3.z, r0, c18
mov oT3.w, c30.x
m4x4 r1, v0, c20
add r2.xyz, r1, -c24
nrm r3.xyz, r2
mul r4, r3.z, c25.x
mov oT2, r4
mov oFog, c30.x
)";

// c0 waterPattern, c1 waterAbsorption. The coordinates are copied before sampling: the
// translation for the OpenGL ES driver reads a texture register that a sampler of the same
// number has sampled as that sample.
const char* const PS_WATER = R"(
ps_2_0
def c5, 1, 0.04, 0.5, 0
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
rcp r10.w, r7.z
mul r7.xy, r7, r10.w
mad r7.xy, r0, c5.y, r7
texld r1, r7, s1
texld r2, r8, s2
texld r3, r9, s3
mul r3, r3, c0
mul r1.xyz, r1, c1
mul r4.w, r2.w, c1.w
mul r1.xyz, r1, r4.w
add r5.w, c5.x, -r3.w
mul r1.xyz, r1, r5.w
mad r1.xyz, r3, r3.w, r1
add r5.x, c5.x, -r4.w
mul r5.x, r5.x, r5.w
add r1.w, c5.x, -r5.x
mov oC0, r1
)";

bool Block(std::string* block) {
    // The water hands its three texture transforms over as rows of its own constants.
    std::vector<TestDx9sConstant> vertexConstants = {
        {"grWorldViewProj", GrMatGenRegisters(0, 4)}, {"grWorldView", GrMatGenRegisters(4, 4)},
        {"grWorld", GrMatGenRegisters(20, 4)},        {"grCameraPosition", GrMatGenRegisters(24)},
        {"waterFresnel", GrMatGenRegisters(25)}};
    static const char* const ROWS[3] = {"waterWaveRow", "waterReflectRow", "waterPatternRow"};
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t r = 0; r < 3; ++r)
            vertexConstants.push_back({ROWS[t] + std::to_string(r), GrMatGenRegisters(8 + 4 * t + r)});

    TestDx9s d;
    TestDx9sPass pass;
    if (!GrMatGenShaders(&d, &pass, "water", PS_WATER,
                         {{"waterPattern", GrMatGenRegisters(0)}, {"waterAbsorption", GrMatGenRegisters(1)}}, VS_WATER,
                         vertexConstants))
        return false;
    pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHATESTENABLE, 0},
                                              {GR_MAT_GEN_RS_SRCBLEND, GR_MAT_GEN_BLEND_SRCALPHA},
                                              {GR_MAT_GEN_RS_DESTBLEND, GR_MAT_GEN_BLEND_INVSRCALPHA},
                                              {GR_MAT_GEN_RS_CULLMODE, GR_MAT_GEN_CULL_NONE},
                                              {GR_MAT_GEN_RS_ALPHABLENDENABLE, 1},
                                              {GR_MAT_GEN_RS_FOGENABLE, 0}});
    // Waves and pattern repeat; the reflection target and the fresnel lookup clamp.
    const uint32_t address[4] = {GR_MAT_GEN_ADDRESS_WRAP, GR_MAT_GEN_ADDRESS_CLAMP, GR_MAT_GEN_ADDRESS_CLAMP,
                                 GR_MAT_GEN_ADDRESS_WRAP};
    for (uint32_t i = 0; i < 4; ++i)
        GrMatGenAddSampler(&d, &pass, address[i], GR_MAT_GEN_FILTER_LINEAR);
    d.techniques = {GrMatGenTechnique(0x200, pass)};

    TestMmatProperties properties;
    properties.textureCount = 4;
    // The three transforms the water hands the material (waves, reflection, pattern).
    properties.transformCount = 3;
    properties.sortCode = SORT_CODE_5;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    std::string block;
    if (!Block(&block))
        return false;
    *out = GrMatGenHead("MapWaterMaterialGen", "Engine/Map/MapWaterMaterials.h", false) +
           "// Word-aligned: the drivers read the shader chunk in words.\n";
    GrMatGenBytes(out, "", "s_block", block);
    *out += "const uint8_t* MapWaterMaterialGetBlock(uint32_t* bytes) {\n"
            "    *bytes = sizeof(s_block);\n"
            "    return s_block;\n"
            "}\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "MapWaterMaterialGen", Write);
}
