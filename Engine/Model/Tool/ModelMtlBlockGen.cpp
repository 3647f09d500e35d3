// ModelMtlBlockGen OUTPUT.cpp: assembles the pixel shaders of the model materials' program
// path, wraps the five blocks' shaders in material blocks, and writes the blocks and the glow
// program as byte arrays into OUTPUT.cpp. Run by the build; any shader that does not assemble
// fails it.
#include "Engine/Model/ModelMtlBlocks.h"
#include "Tests/Support/ShaderAsm.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Direct3D 9 render and sampler state numbers and values the blocks set.
enum : uint32_t {
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_ALPHABLENDENABLE = 27,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    ADDRESS_WRAP = 1,
    FILTER_LINEAR = 2,
    SORT_CODE_2 = 1,
    SORT_CODE_11 = 8,
    // The made vertex stage writes the lit diffuse colour the pixel shaders read in v0.
    PASS_SHADER_LIT_DIFFUSE = 0x1,
    // Material properties: lit by the diffuse colour (the draw gathers its lights), blended.
    PROPERTY_LIT = 0x2,
    PROPERTY_TRANSLUCENT = 0x80,
};

// Layer 1 laid over layer 0 by its alpha, lit by the diffuse colour (twice it under a nonzero
// material mode, which trades the modulate for its doubled form).
const char* const PS_TWO_HEAD = R"(
ps_1_1
def c0, 1, 1, 1, 1
tex t0
tex t1
lrp r0, t1.w, t1, t0
)";
const char* const PS_LIT = "mul r0.xyz, r0, v0\n";
const char* const PS_LIT_MODE = "mul_x2 r0.xyz, r0, v0\n";
const char* const PS_ALPHA_OF_BASE = "mov r0.w, t0.w\n";
const char* const PS_ALPHA_OPAQUE = "mov r0.w, c0.w\n";
// The third layer modulates twice over (its op 14).
const char* const PS_THREE = R"(
ps_1_1
tex t0
tex t1
tex t2
lrp r0, t1.w, t1, t0
mul_x2 r0.xyz, r0, v0
mul_x2 r0.xyz, r0, t2
mov r0.w, t0.w
)";
// The glow: the base lit, plus the glow layer in mdlGlowColor (c4; the constants are named
// in register order).
const char* const PS_GLOW = R"(
ps_1_1
tex t0
tex t1
mul r0, t0, v0
mad r0.xyz, t1, c4, r0
)";

struct Block {
    const char* name;
    std::string pixel;
    uint32_t layers;
    bool blend;
};

std::vector<Block> Blocks() {
    const std::string two = PS_TWO_HEAD;
    std::vector<Block> b(MODEL_MTL_BLOCKS);
    b[MODEL_MTL_BLOCK_BLEND] = {"two-layer blend", two + PS_LIT + PS_ALPHA_OF_BASE, 2, true};
    b[MODEL_MTL_BLOCK_BLEND_MODE] = {"two-layer blend, material mode", two + PS_LIT_MODE + PS_ALPHA_OF_BASE, 2, true};
    b[MODEL_MTL_BLOCK_OPAQUE] = {"two-layer opaque", two + PS_LIT + PS_ALPHA_OPAQUE, 2, false};
    b[MODEL_MTL_BLOCK_OPAQUE_MODE] = {"two-layer opaque, material mode", two + PS_LIT_MODE + PS_ALPHA_OPAQUE, 2,
                                      false};
    b[MODEL_MTL_BLOCK_THREE] = {"three-layer", PS_THREE, 3, true};
    return b;
}

bool Assemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens) {
    std::string error;
    if (ShaderAssemble(text + "end\n", tokens, &error))
        return true;
    fprintf(stderr, "ModelMtlBlockGen: the %s shader does not assemble: %s\n", what, error.c_str());
    return false;
}

bool MakeBlock(const Block& m, std::string* block) {
    TestDx9sShader pixel;
    if (!Assemble(m.name, m.pixel, &pixel.tokens))
        return false;
    TestDx9s d;
    d.shaders = {pixel};
    TestDx9sPass pass;
    pass.pixelShader = 0;
    pass.vertexShader = 0xFFFFFFFF;  // the vertex stage the device makes for the geometry
    pass.shaderFlags = PASS_SHADER_LIT_DIFFUSE;
    if (m.blend)
        pass.renderStates = {1u << RS_SRCBLEND | 1u << RS_DESTBLEND | 1u << RS_ALPHABLENDENABLE, 0, BLEND_SRCALPHA,
                             BLEND_INVSRCALPHA, 1};
    else
        pass.renderStates = {1u << RS_ALPHABLENDENABLE, 0, 0};
    for (uint32_t i = 0; i < m.layers; ++i) {
        d.samplers.push_back({i,
                              {1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER |
                                   1u << SAMP_MINFILTER | 1u << SAMP_MIPFILTER,
                               ADDRESS_WRAP, ADDRESS_WRAP, FILTER_LINEAR, FILTER_LINEAR, FILTER_LINEAR},
                              -1});
        pass.samplers.push_back(i);
        pass.texCoords.push_back(0);  // every layer on the first texture set
    }
    TestDx9sTechnique technique;
    technique.name = "high";
    technique.psVersion = 0x0101;
    technique.vsVersion = 0x0101;
    technique.passes = {pass};
    d.techniques = {technique};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)m.layers;
    properties.sortCode = m.blend ? SORT_CODE_11 : SORT_CODE_2;
    properties.propertyBits = PROPERTY_LIT | (m.blend ? PROPERTY_TRANSLUCENT : 0);
    std::vector<TestMmatLayer> layers(m.layers);
    for (uint32_t i = 0; i < m.layers; ++i)
        layers[i].texture = i;
    *block = TestMmatBlock({TestMmatGrmt(properties), TestMmatGrsn(layers), TestDx9sChunk(d)});
    return true;
}

void Bytes(std::string* out, const char* name, const std::string& bytes) {
    // Word-aligned: the drivers read shader data in words.
    *out += "alignas(4) static const uint8_t " + std::string(name) + "[] = {";
    for (size_t b = 0; b < bytes.size(); ++b) {
        if (b % 16 == 0)
            *out += "\n   ";
        *out += " " + std::to_string((uint8_t)bytes[b]) + ",";
    }
    *out += "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ModelMtlBlockGen OUTPUT.cpp\n");
        return 2;
    }
    std::string out = "// Written by ModelMtlBlockGen at build time; not to be edited.\n"
                      "#include \"Engine/Model/ModelMtlBlocks.h\"\n\n"
                      "#include \"Base/Os/Linux/Exe/ExeAssert.h\"\n\n";
    const std::vector<Block> blocks = Blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string block;
        if (!MakeBlock(blocks[i], &block))
            return 1;
        out += "// " + std::string(blocks[i].name) + "\n";
        Bytes(&out, ("s_block" + std::to_string(i)).c_str(), block);
    }
    std::vector<uint32_t> glow;
    if (!Assemble("glow", PS_GLOW, &glow))
        return 1;
    out += "// the glow program\n";
    Bytes(&out, "s_glow", std::string((const char*)glow.data(), glow.size() * 4));
    out += "struct ModelMtlBlockBytes {\n    const uint8_t* bytes;\n    uint32_t count;\n};\n\n"
           "static const ModelMtlBlockBytes s_blocks[MODEL_MTL_BLOCKS] = {\n";
    for (size_t i = 0; i < blocks.size(); ++i)
        out += "    {s_block" + std::to_string(i) + ", sizeof(s_block" + std::to_string(i) + ")},\n";
    out += "};\n\n"
           "const uint8_t* ModelMtlGetBlock(uint32_t block, uint32_t* bytes) {\n"
           "    ASSERT(block < MODEL_MTL_BLOCKS);\n"
           "    *bytes = s_blocks[block].count;\n"
           "    return s_blocks[block].bytes;\n"
           "}\n\n"
           "const uint8_t* ModelMtlGetGlowProgram(uint32_t* bytes) {\n"
           "    *bytes = sizeof(s_glow);\n"
           "    return s_glow;\n"
           "}\n";
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "ModelMtlBlockGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
