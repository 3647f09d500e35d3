// GrMatGen: what the build-time material generators share. Each generator keeps its own
// shaders and materials; this assembles them into material blocks and writes the blocks as
// word-aligned byte arrays into the generated source.
#pragma once

#include "Tests/Support/TestMaterialBlock.h"

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Direct3D 9 render and sampler state numbers and values the generators set. A block carries
// only states with a default (or the fog switch, which the draw owns), since the next block
// that leaves a state out returns it to its default; depth tests and writes are pass flags.
enum : uint32_t {
    GR_MAT_GEN_RS_ALPHATESTENABLE = 15,
    GR_MAT_GEN_RS_SRCBLEND = 19,
    GR_MAT_GEN_RS_DESTBLEND = 20,
    GR_MAT_GEN_RS_CULLMODE = 22,
    GR_MAT_GEN_RS_ALPHABLENDENABLE = 27,
    GR_MAT_GEN_RS_FOGENABLE = 28,
    GR_MAT_GEN_BLEND_ZERO = 1,
    GR_MAT_GEN_BLEND_ONE = 2,
    GR_MAT_GEN_BLEND_SRCALPHA = 5,
    GR_MAT_GEN_BLEND_INVSRCALPHA = 6,
    GR_MAT_GEN_BLEND_DESTCOLOR = 9,
    GR_MAT_GEN_CULL_NONE = 1,
    GR_MAT_GEN_ADDRESS_WRAP = 1,
    GR_MAT_GEN_ADDRESS_CLAMP = 3,
    GR_MAT_GEN_FILTER_POINT = 1,
    GR_MAT_GEN_FILTER_LINEAR = 2,
};

// Writes the generated file: the usage check, then write() fills the text, then the file.
// Returns main's exit status (2 for a wrong call, 1 when write() or the file fails). The tool's
// name heads its messages.
int GrMatGenMain(int argc, char** argv, const char* tool, bool (*write)(std::string* out));

// A shader register word: the first register, and how many.
uint32_t GrMatGenRegisters(uint32_t first, uint32_t count = 1);
// Assembles one shader (the closing "end" is added); a failure is reported, naming what.
bool GrMatGenAssemble(const char* what, const std::string& text, std::vector<uint32_t>* tokens);

// Assembles a pass's shaders as the shader chunk's shaders: the pixel shader, then the vertex
// shader unless vertex is null (the device then makes the vertex stage). A failure is
// reported, naming what.
bool GrMatGenShaders(TestDx9s* d, TestDx9sPass* pass, const char* what, const std::string& pixel,
                     const std::vector<TestDx9sConstant>& pixelConstants, const char* vertex = nullptr,
                     const std::vector<TestDx9sConstant>& vertexConstants = {});
// A pass's render-state block from {state, value} pairs given in rising state order.
std::vector<uint32_t> GrMatGenRenderStates(const std::vector<std::pair<uint32_t, uint32_t>>& states);
// Adds a sampler on the next layer to the shader chunk and the pass: u and v addressed alike,
// the filter for magnify and minify, and for the mip levels too when mip is set.
void GrMatGenAddSampler(TestDx9s* d, TestDx9sPass* pass, uint32_t address, uint32_t filter, bool mip = false);
// The shader chunk's one technique, "high", of one pass, for the given shader version.
TestDx9sTechnique GrMatGenTechnique(uint32_t version, const TestDx9sPass& pass);
// The material block: the properties (their texture count used, one layer per texture), the
// layers, and the shader chunk written whole with its own header.
std::string GrMatGenBlock(const TestMmatProperties& properties, const TestDx9s& d);

// The generated file's head: who wrote it and the header it defines (and the assertion
// header when the file indexes blocks).
std::string GrMatGenHead(const char* tool, const char* header, bool asserts);
// One byte array, with a comment line above it unless comment is empty.
void GrMatGenBytes(std::string* out, const std::string& comment, const std::string& name,
                   const std::string& bytes);
// The blocks s_block0.. as byte arrays under their names; make(i, name, block) gives block i
// and fails the file when it fails.
bool GrMatGenBlockArrays(std::string* out, size_t count,
                         const std::function<bool(size_t i, std::string* name, std::string* block)>& make);
// The same for a generator's own materials, each with a name, made by make(material, block).
template <class T>
bool GrMatGenBlockArrays(std::string* out, const std::vector<T>& materials, bool (*make)(const T&, std::string*)) {
    return GrMatGenBlockArrays(out, materials.size(), [&](size_t i, std::string* name, std::string* block) {
        *name = materials[i].name;
        return make(materials[i], block);
    });
}
// The table of s_block0.. and its getter: const uint8_t* getter(uint32_t index, uint32_t* bytes),
// which asserts index < countName.
void GrMatGenBlockTable(std::string* out, const char* record, const char* countName, size_t count,
                        const char* getter, const char* index);
