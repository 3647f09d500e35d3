// Shader bytecode into GLSL text, no GL: any stream either gives no text or a text that
// starts with the version line, ends main and holds only printable ASCII and line breaks
// (nothing of the file's own bytes beyond names that are identifiers). Nothing may stop or
// read or write out of bounds.
// Input: vertex format (2 bytes), flip mask, projected mask, constant count (up to 4), then
// per constant its register word (4 bytes) and a name (length byte, characters), then tokens.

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    size_t pos = 0;
    GlTranslateInput input = {};
    input.fvf = data[0] | (uint32_t)data[1] << 8;
    input.flipMask = data[2];
    input.projectedMask = data[3];
    uint32_t count = data[4] % 5;
    pos = 5;
    std::vector<uint32_t> words;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < 5)
            return 0;
        uint32_t word;
        memcpy(&word, data + pos, 4);
        size_t length = data[pos + 4];
        pos += 5;
        if (size - pos < length)
            return 0;
        words.push_back(word);
        names.emplace_back(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
    }
    std::vector<const char*> namePointers;
    for (const std::string& name : names)
        namePointers.push_back(name.c_str());
    // The tokens in their own exact-size block, so a read past the count is caught.
    size_t tokenCount = (size - pos) / 4;
    std::vector<uint32_t> tokens(tokenCount);
    if (tokenCount)
        memcpy(tokens.data(), data + pos, tokenCount * 4);
    input.tokens = tokenCount ? tokens.data() : nullptr;
    input.tokenCount = (uint32_t)tokenCount;
    input.constantCount = count;
    input.names = namePointers.data();
    input.registerWords = words.data();

    std::string text = "stale";
    if (!TranslateShaderText(input, &text)) {
        Check(text.empty());
        return 0;
    }
    Check(text.rfind("#version 300 es // ", 0) == 0);
    Check(text.size() >= 2 && text.compare(text.size() - 2, 2, "}\n") == 0);
    for (char c : text)
        Check(c == '\n' || (c >= 0x20 && c < 0x7F));
    return 0;
}
