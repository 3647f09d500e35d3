#include "Engine/Gr/Tool/GrMatGen.h"

#include "Tests/Support/ShaderAsm.h"

#include <stdio.h>

namespace {

enum : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
};

// The running tool's name, for its messages.
const char* s_tool = "GrMatGen";

}  // namespace

int GrMatGenMain(int argc, char** argv, const char* tool, bool (*write)(std::string* out)) {
    s_tool = tool;
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.cpp\n", tool);
        return 2;
    }
    std::string out;
    if (!write(&out))
        return 1;
    FILE* f = fopen(argv[1], "wb");
    bool written = f && fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f && fclose(f) != 0)
        written = false;
    if (!written) {
        fprintf(stderr, "%s: cannot write %s\n", tool, argv[1]);
        return 1;
    }
    return 0;
}

uint32_t GrMatGenRegisters(uint32_t first, uint32_t count) {
    return first | count << 16;
}

bool GrMatGenAssemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens) {
    std::string error;
    if (ShaderAssemble(text + "end\n", tokens, &error))
        return true;
    fprintf(stderr, "%s: the %s shader does not assemble: %s\n", s_tool, what, error.c_str());
    return false;
}

bool GrMatGenShaders(TestDx9s* d, TestDx9sPass* pass, const char* what, const std::string& pixel,
                     const std::vector<TestDx9sConstant>& pixelConstants, const char* vertex,
                     const std::vector<TestDx9sConstant>& vertexConstants) {
    TestDx9sShader shader;
    if (!GrMatGenAssemble((std::string(what) + " pixel").c_str(), pixel, &shader.tokens))
        return false;
    shader.constants = pixelConstants;
    d->shaders = {shader};  // in place of the writer's stand-in shader
    pass->pixelShader = 0;
    pass->vertexShader = 0xFFFFFFFF;
    if (!vertex)
        return true;
    shader = {};
    if (!GrMatGenAssemble((std::string(what) + " vertex").c_str(), vertex, &shader.tokens))
        return false;
    shader.constants = vertexConstants;
    pass->vertexShader = 1;
    d->shaders.push_back(shader);
    return true;
}

std::vector<uint32_t> GrMatGenRenderStates(const std::vector<std::pair<uint32_t, uint32_t>>& states) {
    // The mask's bits (states 0-31, then 32-63), then one value per bit in bit order.
    std::vector<uint32_t> block = {0, 0};
    for (const auto& s : states) {
        block[0] |= 1u << s.first;
        block.push_back(s.second);
    }
    return block;
}

void GrMatGenAddSampler(TestDx9s* d, TestDx9sPass* pass, uint32_t address, uint32_t filter, bool mip) {
    uint32_t layer = (uint32_t)d->samplers.size();
    TestDx9sSampler sampler;
    sampler.layer = layer;
    sampler.block = {1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV | 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER |
                         (mip ? 1u << SAMP_MIPFILTER : 0),
                     address, address, filter, filter};
    if (mip)
        sampler.block.push_back(filter);
    d->samplers.push_back(sampler);
    pass->samplers.push_back(layer);
}

TestDx9sTechnique GrMatGenTechnique(uint32_t version, const TestDx9sPass& pass) {
    TestDx9sTechnique technique;
    technique.name = "high";
    technique.psVersion = version;
    technique.vsVersion = version;
    technique.passes = {pass};
    return technique;
}

std::string GrMatGenBlock(const TestMmatProperties& properties, const TestDx9s& d) {
    std::vector<TestMmatLayer> layers(properties.textureCount);
    for (uint32_t i = 0; i < layers.size(); ++i)
        layers[i].texture = i;
    return TestMmatBlock({TestMmatGrmt(properties), TestMmatGrsn(layers), TestDx9sChunk(d)});
}

std::string GrMatGenHead(const char* tool, const char* header, bool asserts) {
    std::string head = "// Written by " + std::string(tool) + " at build time; not to be edited.\n#include \"" +
                       header + "\"\n\n";
    if (asserts)
        head += "#include \"Base/Os/Linux/Exe/ExeAssert.h\"\n\n";
    return head;
}

void GrMatGenBytes(std::string* out, const std::string& comment, const std::string& name,
                   const std::string& bytes) {
    if (!comment.empty())
        *out += "// " + comment + "\n";
    // Word-aligned: the drivers read shader data in words.
    *out += "alignas(4) static const uint8_t " + name + "[] = {";
    for (size_t b = 0; b < bytes.size(); ++b) {
        if (b % 16 == 0)
            *out += "\n   ";
        *out += ' ';
        *out += std::to_string((uint8_t)bytes[b]);
        *out += ',';
    }
    *out += "\n};\n\n";
}

bool GrMatGenBlockArrays(std::string* out, size_t count,
                         const std::function<bool(size_t i, std::string* name, std::string* block)>& make) {
    for (size_t i = 0; i < count; ++i) {
        std::string name, block;
        if (!make(i, &name, &block))
            return false;
        GrMatGenBytes(out, name, "s_block" + std::to_string(i), block);
    }
    return true;
}

void GrMatGenBlockTable(std::string* out, const char* record, const char* countName, size_t count,
                        const char* getter, const char* index) {
    const std::string r = record, n = countName, i = index;
    *out += "struct " + r + " {\n    const uint8_t* bytes;\n    uint32_t count;\n};\n\n" +
            "static const " + r + " s_blocks[" + n + "] = {\n";
    for (size_t b = 0; b < count; ++b)
        *out += "    {s_block" + std::to_string(b) + ", sizeof(s_block" + std::to_string(b) + ")},\n";
    *out += "};\n\n"
            "const uint8_t* " + std::string(getter) + "(uint32_t " + i + ", uint32_t* bytes) {\n" +
            "    ASSERT(" + i + " < " + n + ");\n" +
            "    *bytes = s_blocks[" + i + "].count;\n" +
            "    return s_blocks[" + i + "].bytes;\n" +
            "}\n";
}
