// ModelMtlBlockGen OUTPUT.cpp: assembles the pixel shaders of the model materials' program
// path, wraps the five blocks' shaders in material blocks, and writes the blocks and the glow
// program as byte arrays into OUTPUT.cpp. Run by the build; any shader that does not assemble
// fails it.
#include "Engine/Model/ModelMtlBlocks.h"
#include "Engine/Gr/Tool/GrMatGen.h"

#include <string>
#include <vector>

namespace {

enum : uint32_t {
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

bool MakeBlock(const Block& m, std::string* block) {
    TestDx9s d;
    TestDx9sPass pass;
    // No vertex shader: the device makes the vertex stage for the geometry.
    if (!GrMatGenShaders(&d, &pass, m.name, m.pixel, {}))
        return false;
    pass.shaderFlags = PASS_SHADER_LIT_DIFFUSE;
    if (m.blend)
        pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_SRCBLEND, GR_MAT_GEN_BLEND_SRCALPHA},
                                                  {GR_MAT_GEN_RS_DESTBLEND, GR_MAT_GEN_BLEND_INVSRCALPHA},
                                                  {GR_MAT_GEN_RS_ALPHABLENDENABLE, 1}});
    else
        pass.renderStates = GrMatGenRenderStates({{GR_MAT_GEN_RS_ALPHABLENDENABLE, 0}});
    for (uint32_t i = 0; i < m.layers; ++i) {
        GrMatGenAddSampler(&d, &pass, GR_MAT_GEN_ADDRESS_WRAP, GR_MAT_GEN_FILTER_LINEAR, true);
        pass.texCoords.push_back(0);  // every layer on the first texture set
    }
    d.techniques = {GrMatGenTechnique(0x0101, pass)};

    TestMmatProperties properties;
    properties.textureCount = (uint8_t)m.layers;
    properties.sortCode = m.blend ? SORT_CODE_11 : SORT_CODE_2;
    properties.propertyBits = PROPERTY_LIT;
    if (m.blend)
        properties.propertyBits |= PROPERTY_TRANSLUCENT;
    *block = GrMatGenBlock(properties, d);
    return true;
}

bool Write(std::string* out) {
    *out = GrMatGenHead("ModelMtlBlockGen", "Engine/Model/ModelMtlBlocks.h", true);
    const std::vector<Block> blocks = Blocks();
    if (!GrMatGenBlockArrays(out, blocks, MakeBlock))
        return false;
    std::vector<uint32_t> glow;
    if (!GrMatGenAssemble("glow", PS_GLOW, &glow))
        return false;
    GrMatGenBytes(out, "the glow program", "s_glow", std::string((const char*)glow.data(), glow.size() * 4));
    GrMatGenBlockTable(out, "ModelMtlBlockBytes", "MODEL_MTL_BLOCKS", blocks.size(), "ModelMtlGetBlock", "block");
    *out += "\n"
            "const uint8_t* ModelMtlGetGlowProgram(uint32_t* bytes) {\n"
            "    *bytes = sizeof(s_glow);\n"
            "    return s_glow;\n"
            "}\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return GrMatGenMain(argc, argv, "ModelMtlBlockGen", Write);
}
