// The fixed-function vertex shader generator over keys from material data: any state word,
// vertex format and descriptor list either yields no program or a stream that starts with
// the version token, ends with the end token, keeps its engine constants below the bone
// palette, and that the GLSL translator reads without going out of bounds.
// Input: state (4 bytes), vertex format (4 bytes, GR_FVF), bone count (1 byte), descriptor
// count (1 byte, below 8), then the descriptors (4 bytes each).

#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9VsGen.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10)
        return 0;
    uint32_t state = Read32(data);
    uint32_t fvf = Read32(data + 4);
    uint32_t boneCount = data[8];
    uint32_t texGenCount = data[9] % 8;
    uint32_t texGen[8] = {};
    for (uint32_t i = 0; i < texGenCount; ++i)
        if (10 + 4 * (size_t)(i + 1) <= size)
            texGen[i] = Read32(data + 10 + 4 * i);

    std::vector<uint32_t> tokens, bindings;
    VsGenFormat format = VsGenFormatFromGrFvf(fvf);
    if (!GenerateFixedVertexShader(&tokens, &bindings, state, format, texGenCount, texGen, boneCount)) {
        Check(tokens.empty());
        return 0;
    }
    Check(tokens.size() >= 2 && tokens.front() == 0xFFFE0101u && tokens.back() == 0x0000FFFFu);
    Check(bindings.size() % 2 == 0);

    std::vector<const char*> names;
    std::vector<uint32_t> registerWords;
    for (size_t i = 0; i < bindings.size(); i += 2) {
        uint32_t id = bindings[i], word = bindings[i + 1];
        Check(id < 54);
        uint32_t first = word & 0xFFFF, count = word >> 16;
        if (id == 53)
            Check(first == 53);
        else
            Check(count >= 1 && first + count <= 53);
        names.push_back(Dx9EngineConstantName(id));
        registerWords.push_back(word);
    }

    GlTranslateInput input = {};
    input.tokens = tokens.data();
    input.tokenCount = (uint32_t)tokens.size();
    input.constantCount = (uint32_t)names.size();
    input.names = names.data();
    input.registerWords = registerWords.data();
    input.fvf = fvf;
    std::string text;
    TranslateShaderText(input, &text);
    return 0;
}
