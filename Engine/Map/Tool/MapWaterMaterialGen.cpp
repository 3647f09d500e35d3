// MapWaterMaterialGen OUTPUT.cpp: assembles the water's fresnel shaders, wraps them in a
// material block and writes it as a byte array into OUTPUT.cpp. Run by the build; a shader
// that does not assemble fails it.
#include "Engine/Map/MapWaterMaterials.h"
#include "Tests/Support/ShaderAsm.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

enum : uint32_t {
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    CULL_NONE = 1,
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    ADDRESS_WRAP = 1,
    ADDRESS_CLAMP = 3,
    FILTER_LINEAR = 2,
    SORT_CODE_5 = 5,  // the water's sort order
    MODEL_NONE = 0xFFFFFFFF,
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

uint32_t Registers(uint32_t first, uint32_t count = 1) {
    return first | count << 16;
}

bool Assemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens) {
    std::string error;
    if (ShaderAssemble(text + "end\n", tokens, &error))
        return true;
    fprintf(stderr, "MapWaterMaterialGen: the %s shader does not assemble: %s\n", what, error.c_str());
    return false;
}

bool Block(std::string* block) {
    TestDx9sShader pixel, vertex;
    if (!Assemble("pixel", PS_WATER, &pixel.tokens) || !Assemble("vertex", VS_WATER, &vertex.tokens))
        return false;
    pixel.constants = {{"waterPattern", Registers(0)}, {"waterAbsorption", Registers(1)}};
    vertex.constants = {{"grWorldViewProj", Registers(0, 4)}, {"grWorldView", Registers(4, 4)},
                        {"grWorld", Registers(20, 4)},        {"grCameraPosition", Registers(24)},
                        {"waterFresnel", Registers(25)}};
    // The water hands its three texture transforms over as rows of its own constants.
    static const char* const ROWS[3] = {"waterWaveRow", "waterReflectRow", "waterPatternRow"};
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t r = 0; r < 3; ++r)
            vertex.constants.push_back({ROWS[t] + std::to_string(r), Registers(8 + 4 * t + r)});

    TestDx9s d;
    d.shaders = {pixel, vertex};
    TestDx9sPass pass;
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    const uint32_t states[][2] = {{RS_ALPHATESTENABLE, 0},         {RS_SRCBLEND, BLEND_SRCALPHA},
                                  {RS_DESTBLEND, BLEND_INVSRCALPHA}, {RS_CULLMODE, CULL_NONE},
                                  {RS_ALPHABLENDENABLE, 1},         {RS_FOGENABLE, 0}};
    uint32_t mask = 0;
    std::vector<uint32_t> values;
    for (const auto& s : states) {
        mask |= 1u << s[0];
        values.push_back(s[1]);
    }
    pass.renderStates = {mask, 0};
    pass.renderStates.insert(pass.renderStates.end(), values.begin(), values.end());
    // Waves and pattern repeat; the reflection target and the fresnel lookup clamp.
    const uint32_t address[4] = {ADDRESS_WRAP, ADDRESS_CLAMP, ADDRESS_CLAMP, ADDRESS_WRAP};
    for (uint32_t i = 0; i < 4; ++i) {
        d.samplers.push_back({i,
                              {1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER,
                               address[i], address[i], FILTER_LINEAR, FILTER_LINEAR},
                              -1});
        pass.samplers.push_back(i);
    }
    TestDx9sTechnique technique;
    technique.name = "high";
    technique.psVersion = 0x200;
    technique.vsVersion = 0x200;
    technique.passes = {pass};
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = 4;
    properties.sortCode = SORT_CODE_5;
    std::vector<TestMmatLayer> layers(4);
    for (uint32_t i = 0; i < 4; ++i)
        layers[i].texture = i;
    *block = TestMmatBlock({TestMmatGrmt(properties), TestMmatGrsn(layers), TestDx9sChunk(d)});
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: MapWaterMaterialGen OUTPUT.cpp\n");
        return 2;
    }
    std::string block;
    if (!Block(&block))
        return 1;
    std::string out = "// Written by MapWaterMaterialGen at build time; not to be edited.\n"
                      "#include \"Engine/Map/MapWaterMaterials.h\"\n\n"
                      "// Word-aligned: the drivers read the shader chunk in words.\n"
                      "alignas(4) static const uint8_t s_block[] = {";
    for (size_t b = 0; b < block.size(); ++b) {
        if (b % 16 == 0)
            out += "\n   ";
        out += " " + std::to_string((uint8_t)block[b]) + ",";
    }
    out += "\n};\n\n"
           "const uint8_t* MapWaterMaterialGetBlock(uint32_t* bytes) {\n"
           "    *bytes = sizeof(s_block);\n"
           "    return s_block;\n"
           "}\n";
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "MapWaterMaterialGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
