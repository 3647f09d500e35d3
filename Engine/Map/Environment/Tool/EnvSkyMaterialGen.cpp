// EnvSkyMaterialGen OUTPUT.cpp: assembles the sky's shaders, wraps each material in a
// material block and writes the blocks as byte arrays into OUTPUT.cpp. Run by the build; any
// shader that does not assemble fails it.
#include "Engine/Map/Environment/EnvSkyMaterials.h"
#include "Tests/Support/ShaderAsm.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// The pixel shaders copy their coordinates before sampling: the translation for the OpenGL
// ES driver reads a texture register that a sampler of the same number has sampled as that
// sample.

// Direct3D 9 render state numbers and values the domes set.
enum : uint32_t {
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    BLEND_ONE = 2,
    BLEND_ZERO = 1,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    CULL_NONE = 1,
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    ADDRESS_WRAP = 1,
    FILTER_LINEAR = 2,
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

uint32_t Registers(uint32_t first, uint32_t count = 1) {
    return first | count << 16;
}

std::vector<Material> Materials() {
    std::vector<Material> m(ENV_SKY_BLOCKS);
    m[ENV_SKY_BLOCK_SKY_1] = {"sky, one layer", PS_SKY_1, {}, 2, false, SORT_CODE_3};
    m[ENV_SKY_BLOCK_SKY_2] = {"sky, two layers", PS_SKY_2, {{"skyBlendWeights0", Registers(0)}}, 4, false,
                              SORT_CODE_3};
    m[ENV_SKY_BLOCK_HAZE_1] = {"haze, one layer", PS_HAZE_1, {{"skyHazeColor", Registers(0)}}, 1, true, SORT_CODE_7};
    m[ENV_SKY_BLOCK_HAZE_2] = {"haze, two layers",
                               PS_HAZE_2,
                               {{"skyHazeColor", Registers(0)}, {"skyBlendWeights0", Registers(1)}},
                               2,
                               true,
                               SORT_CODE_7};
    return m;
}

bool Assemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens) {
    std::string error;
    if (ShaderAssemble(text + "end\n", tokens, &error))
        return true;
    fprintf(stderr, "EnvSkyMaterialGen: the %s shader does not assemble: %s\n", what, error.c_str());
    return false;
}

bool Block(const Material& m, std::string* block) {
    TestDx9sShader pixel, vertex;
    if (!Assemble(m.name, m.pixel, &pixel.tokens) || !Assemble(m.name, VS_DOME, &vertex.tokens))
        return false;
    pixel.constants = m.pixelConstants;
    vertex.constants = {
        {"grWorldViewProj", Registers(0, 4)}, {"skyCloudScroll1", Registers(4)}, {"skyHazeScale", Registers(5)}};

    TestDx9s d;
    d.shaders = {pixel, vertex};
    TestDx9sPass pass;
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    // The domes surround the camera: seen from inside, never written into the depth.
    pass.passFlags = PASS_NO_DEPTH_WRITE;
    uint32_t src = m.blended ? BLEND_SRCALPHA : BLEND_ONE, dest = m.blended ? BLEND_INVSRCALPHA : BLEND_ZERO;
    const uint32_t states[][2] = {{RS_ZWRITEENABLE, 0}, {RS_ALPHATESTENABLE, 0}, {RS_SRCBLEND, src},
                                  {RS_DESTBLEND, dest}, {RS_CULLMODE, CULL_NONE}, {RS_ALPHABLENDENABLE, m.blended},
                                  {RS_FOGENABLE, 0}};
    uint32_t mask = 0;
    std::vector<uint32_t> values;
    for (const auto& s : states) {
        mask |= 1u << s[0];
        values.push_back(s[1]);
    }
    pass.renderStates = {mask, 0};
    pass.renderStates.insert(pass.renderStates.end(), values.begin(), values.end());
    for (uint32_t i = 0; i < m.textures; ++i) {
        d.samplers.push_back({i,
                              {1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER,
                               ADDRESS_WRAP, ADDRESS_WRAP, FILTER_LINEAR, FILTER_LINEAR},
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
    properties.textureCount = (uint8_t)m.textures;
    properties.sortCode = (uint8_t)m.sortCode;
    std::vector<TestMmatLayer> layers(m.textures);
    for (uint32_t i = 0; i < m.textures; ++i)
        layers[i].texture = i;
    *block = TestMmatBlock({TestMmatGrmt(properties), TestMmatGrsn(layers), TestDx9sChunk(d)});
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: EnvSkyMaterialGen OUTPUT.cpp\n");
        return 2;
    }
    std::string out = "// Written by EnvSkyMaterialGen at build time; not to be edited.\n"
                      "#include \"Engine/Map/Environment/EnvSkyMaterials.h\"\n\n"
                      "#include \"Base/Os/Linux/Exe/ExeAssert.h\"\n\n";
    std::vector<Material> materials = Materials();
    for (size_t i = 0; i < materials.size(); ++i) {
        std::string block;
        if (!Block(materials[i], &block))
            return 1;
        // Word-aligned: the drivers read the shader chunk in words.
        out += "// " + std::string(materials[i].name) + "\nalignas(4) static const uint8_t s_block" +
               std::to_string(i) + "[] = {";
        for (size_t b = 0; b < block.size(); ++b) {
            if (b % 16 == 0)
                out += "\n   ";
            out += " " + std::to_string((uint8_t)block[b]) + ",";
        }
        out += "\n};\n\n";
    }
    out += "struct EnvSkyBlock {\n    const uint8_t* bytes;\n    uint32_t count;\n};\n\n"
           "static const EnvSkyBlock s_blocks[ENV_SKY_BLOCKS] = {\n";
    for (size_t i = 0; i < materials.size(); ++i)
        out += "    {s_block" + std::to_string(i) + ", sizeof(s_block" + std::to_string(i) + ")},\n";
    out += "};\n\n"
           "const uint8_t* EnvSkyMaterialGetBlock(uint32_t block, uint32_t* bytes) {\n"
           "    ASSERT(block < ENV_SKY_BLOCKS);\n"
           "    *bytes = s_blocks[block].count;\n"
           "    return s_blocks[block].bytes;\n"
           "}\n";
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "EnvSkyMaterialGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
