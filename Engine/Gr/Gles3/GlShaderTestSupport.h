#pragma once
// For the shader tests: Direct3D 9 bytecode assembled token by token in the published
// layout, the reference GLSL checker, and a current OpenGL ES context on Mesa.

#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <initializer_list>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

enum : uint32_t {
    T_TEMP = 0,
    T_INPUT = 1,
    T_CONST = 2,
    T_ADDR = 3,  // the texture registers of pixel shaders
    T_RAST = 4,
    T_ATTR = 5,
    T_OUT = 6,
    T_INT = 7,
    T_COLOROUT = 8,
    T_SAMPLER = 10,
};

constexpr uint32_t BC_END = 0x0000FFFF;
constexpr uint32_t BC_SAT = 0x100000;
constexpr uint32_t BC_REL = 0x2000;

constexpr uint32_t BcVs(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | major << 8 | minor;
}
constexpr uint32_t BcPs(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | major << 8 | minor;
}
constexpr uint32_t BcSwizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return x | y << 2 | z << 4 | w << 6;
}
constexpr uint32_t BC_XYZW = BcSwizzle(0, 1, 2, 3);
constexpr uint32_t BcReplicate(uint32_t c) {
    return BcSwizzle(c, c, c, c);
}
constexpr uint32_t BcReg(uint32_t type, uint32_t n) {
    return 0x80000000u | (type & 7) << 28 | (type >> 3) << 11 | n;
}
// Destination: write mask bits 16-19, saturate bit 20, shift bits 24-27.
constexpr uint32_t BcDst(uint32_t type, uint32_t n, uint32_t mask = 0xF, uint32_t flags = 0, uint32_t shift = 0) {
    return BcReg(type, n) | mask << 16 | flags | shift << 24;
}
// Source: swizzle bits 16-23, modifier bits 24-27.
constexpr uint32_t BcSrc(uint32_t type, uint32_t n, uint32_t swizzle = BC_XYZW, uint32_t modifier = 0) {
    return BcReg(type, n) | swizzle << 16 | modifier << 24;
}
inline uint32_t BcFloat(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}
inline uint32_t BcDclUsage(uint32_t usage, uint32_t index = 0) {
    return 0x80000000u | usage | index << 16;
}
inline uint32_t BcDclSampler(uint32_t textureType) {
    return 0x80000000u | textureType << 27;
}

// A token stream built by appending instructions.
struct Bytecode {
    std::vector<uint32_t> tokens;
    Bytecode(uint32_t version) { tokens.push_back(version); }
    Bytecode& Op(uint32_t instruction, std::initializer_list<uint32_t> operands = {}) {
        tokens.push_back(instruction);
        tokens.insert(tokens.end(), operands);
        return *this;
    }
    Bytecode& Def(uint32_t reg, float x, float y, float z, float w) {
        return Op(81, {BcDst(T_CONST, reg), BcFloat(x), BcFloat(y), BcFloat(z), BcFloat(w)});
    }
    Bytecode& Defi(uint32_t reg, int32_t x, int32_t y = 0, int32_t z = 0, int32_t w = 0) {
        return Op(48, {BcDst(T_INT, reg), (uint32_t)x, (uint32_t)y, (uint32_t)z, (uint32_t)w});
    }
    Bytecode& DclInput(uint32_t usage, uint32_t index, uint32_t reg) {
        return Op(31, {BcDclUsage(usage, index), BcDst(T_INPUT, reg)});
    }
    Bytecode& DclSampler(uint32_t textureType, uint32_t reg) {
        return Op(31, {BcDclSampler(textureType), BcDst(T_SAMPLER, reg)});
    }
    Bytecode& End() { return Op(BC_END); }
};

struct BcConstants {
    std::vector<const char*> names;
    std::vector<uint32_t> words;
    BcConstants() = default;
    BcConstants(std::initializer_list<std::pair<const char*, uint32_t>> list) {
        for (auto& [name, word] : list) {
            names.push_back(name);
            words.push_back(word);
        }
    }
};

inline GlTranslateInput BcInput(const Bytecode& bc, const BcConstants& constants = {}, uint32_t fvf = 0,
                                uint32_t flipMask = 0, uint32_t projectedMask = 0) {
    return {bc.tokens.data(),     (uint32_t)bc.tokens.size(),   (uint32_t)constants.names.size(),
            constants.names.data(), constants.words.data(),      fvf,
            flipMask,             projectedMask};
}

inline std::string BcTranslate(const Bytecode& bc, const BcConstants& constants = {}, uint32_t fvf = 0,
                               uint32_t flipMask = 0, uint32_t projectedMask = 0) {
    std::string text;
    EXPECT_TRUE(TranslateShaderText(BcInput(bc, constants, fvf, flipMask, projectedMask), &text));
    return text;
}

// Whether glslangValidator accepts the text as a vertex or fragment shader; its report in
// *report.
inline bool GlslangAccepts(const std::string& text, bool fragment, std::string* report) {
    std::filesystem::path folder = TestMakeTempFolder("glslang");
    std::filesystem::path file = folder / (fragment ? "shader.frag" : "shader.vert");
    TestWriteFile(file, text);
    std::string command = "glslangValidator " + file.string() + " > " + (folder / "report").string() + " 2>&1";
    int status = system(command.c_str());
    *report = TestReadFile((folder / "report").string());
    std::filesystem::remove_all(folder);
    return status == 0;
}

// A device whose context is current on this thread, on Mesa's software rasteriser.
using GlShaderGlTest = GlOpenDeviceTest<16>;

// With a shader cache of the fixture's context; the material constants its programs
// registered are dropped afterwards.
class GlShaderCacheGlTest : public GlShaderGlTest {
protected:
    void SetUp() override {
        GlShaderGlTest::SetUp();
        m_cache = GlShaderCacheCreate(m_context);
    }
    void TearDown() override {
        GlShaderCacheDestroy(m_cache);
        IGrMaterialConstantShutdown();
        GlShaderGlTest::TearDown();
    }
    GlShaderCache* m_cache = nullptr;
};
