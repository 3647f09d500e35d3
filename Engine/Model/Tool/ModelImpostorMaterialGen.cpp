// ModelImpostorMaterialGen OUTPUT.cpp: assembles the impostor pictures' shaders, wraps them
// in a material block and writes it as a byte array into OUTPUT.cpp. Run by the build; a
// shader that does not assemble fails it.
#include "Engine/Model/ModelImpostorMaterial.h"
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
    BLEND_ONE = 2,
    BLEND_INVSRCALPHA = 6,
    CULL_NONE = 1,
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    ADDRESS_CLAMP = 3,
    FILTER_LINEAR = 2,
    SORT_CODE_11 = 11,  // translucent, after the opaque models
    PASS_NO_DEPTH_WRITE = 0x40,
    PASS_TEXTURE_TRANSFORMS = 0x800,  // grTexTrans* are loaded from the pass's transforms
};

// c0-c3 grWorldViewProj, c4-c7 grWorldView, c8-c11 grWorld, c12-c13 the first two rows of
// grTexTrans0, c16 grHazeHeight, c17 grHazeParams, c18 grModelColor. The coordinates are
// (u, v, 1, 1): the picture's translation then reaches the rows whichever column carries it.
// oT1 carries the clarity k (x) and the submodel alpha (y); the fog factor is 1, the
// haze being mixed in by the pixel program.
const char* const VS_IMPOSTOR = R"(
vs_2_0
def c30, 1, 0, 0, 0
dcl_position v0
dcl_texcoord0 v1
m4x4 oPos, v0, c0
mov r0.xy, v1
mov r0.zw, c30.x
dp4 oT0.x, r0, c12
dp4 oT0.y, r0, c13
mov oT0.zw, c30.yyyx
dp4 r1.x, v0, c6
dp4 r1.y, v0, c10
mad r2.x, -r1.x, c16.y, c30.x
mad r2.y, -r1.y, c16.z, c16.w
mad r2.z, -r1.x, c17.z, c17.w
min r2.y, r2.y, r2.z
max r2.x, r2.x, r2.y
min r2.x, r2.x, c30.x
max r2.x, r2.x, c30.y
mov oT1.x, r2.x
mov oT1.y, c18.w
mov oT1.zw, c30.yyyx
add oD0, c30.x, -r2.x
mov oFog, c30.x
)";

// c0 grHazeColor. The coordinates are copied before sampling: the translation for the OpenGL
// ES driver reads a texture register that a sampler of the same number has sampled as that
// sample.
const char* const PS_IMPOSTOR = R"(
ps_2_0
def c5, 1, 0, 0, 0
dcl t0
dcl t1
dcl_2d s0
mov r6, t0
mov r7, t1
texld r0, r6, s0
add r1.x, c5.x, -r7.x
mul r2.xyz, r0, r7.x
mad r2.xyz, c0, r1.x, r2
mul r3.w, r0.w, r7.y
mul r2.xyz, r2, r3.w
mov r2.w, r3.w
mov oC0, r2
)";

uint32_t Registers(uint32_t first, uint32_t count = 1) {
    return first | count << 16;
}

bool Assemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens) {
    std::string error;
    if (ShaderAssemble(text + "end\n", tokens, &error))
        return true;
    fprintf(stderr, "ModelImpostorMaterialGen: the %s shader does not assemble: %s\n", what, error.c_str());
    return false;
}

bool Block(std::string* block) {
    TestDx9sShader pixel, vertex;
    if (!Assemble("pixel", PS_IMPOSTOR, &pixel.tokens) || !Assemble("vertex", VS_IMPOSTOR, &vertex.tokens))
        return false;
    pixel.constants = {{"grHazeColor", Registers(0)}};
    vertex.constants = {{"grWorldViewProj", Registers(0, 4)}, {"grWorldView", Registers(4, 4)},
                        {"grWorld", Registers(8, 4)},         {"grTexTrans0", Registers(12, 4)},
                        {"grHazeHeight", Registers(16)},      {"grHazeParams", Registers(17)},
                        {"grModelColor", Registers(18)}};
    TestDx9s d;
    d.shaders = {pixel, vertex};
    TestDx9sPass pass;
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    pass.passFlags = PASS_NO_DEPTH_WRITE | PASS_TEXTURE_TRANSFORMS;
    pass.texCoords = {0};
    pass.transforms = {0};
    const uint32_t states[][2] = {{RS_ALPHATESTENABLE, 0}, {RS_SRCBLEND, BLEND_ONE},   {RS_DESTBLEND, BLEND_INVSRCALPHA},
                                  {RS_CULLMODE, CULL_NONE}, {RS_ALPHABLENDENABLE, 1}, {RS_FOGENABLE, 0}};
    uint32_t mask = 0;
    std::vector<uint32_t> values;
    for (const auto& s : states) {
        mask |= 1u << s[0];
        values.push_back(s[1]);
    }
    pass.renderStates = {mask, 0};
    pass.renderStates.insert(pass.renderStates.end(), values.begin(), values.end());
    // The picture is a rectangle of a shared sheet: its edges must not reach the neighbours.
    d.samplers.push_back({0,
                          {1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER,
                           ADDRESS_CLAMP, ADDRESS_CLAMP, FILTER_LINEAR, FILTER_LINEAR},
                          -1});
    pass.samplers.push_back(0);
    TestDx9sTechnique technique;
    technique.name = "medium";
    technique.psVersion = 0x200;
    technique.vsVersion = 0x200;
    technique.passes = {pass};
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = 1;
    properties.transformCount = 1;
    properties.sortCode = SORT_CODE_11;
    std::vector<TestMmatLayer> layers(1);
    layers[0].texture = 0;
    layers[0].transform = 0;
    *block = TestMmatBlock({TestMmatGrmt(properties), TestMmatGrsn(layers), TestDx9sChunk(d)});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ModelImpostorMaterialGen OUTPUT.cpp\n");
        return 2;
    }
    std::string block;
    if (!Block(&block))
        return 1;
    std::string out = "// Written by ModelImpostorMaterialGen at build time; not to be edited.\n"
                      "#include \"Engine/Model/ModelImpostorMaterial.h\"\n\n"
                      "// Word-aligned: the drivers read the shader chunk in words.\n"
                      "alignas(4) static const uint8_t s_block[] = {";
    for (size_t b = 0; b < block.size(); ++b) {
        if (b % 16 == 0)
            out += "\n   ";
        out += ' ';
        out += std::to_string((uint8_t)block[b]);
        out += ',';
    }
    out += "\n};\n\n"
           "const uint8_t* ModelImpostorMaterialGetBlock(uint32_t* bytes) {\n"
           "    *bytes = sizeof(s_block);\n"
           "    return s_block;\n"
           "}\n";
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "ModelImpostorMaterialGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
