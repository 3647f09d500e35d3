// The test-side wrapper of the assembler, kept apart so that the assembler itself builds
// without GoogleTest for the build-time material tool.
#include "Tests/Support/ShaderAsm.h"

#include <gtest/gtest.h>

std::vector<uint32_t> ShaderAsm(const std::string& text) {
    std::vector<uint32_t> tokens;
    std::string error;
    if (!ShaderAssemble(text, &tokens, &error))
        ADD_FAILURE() << "shader text does not assemble: " << error;
    return tokens;
}
