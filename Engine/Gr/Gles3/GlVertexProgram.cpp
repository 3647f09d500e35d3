#include "Engine/Gr/Gles3/GlVertexProgram.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9VsGen.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include <string.h>
#include <unordered_map>

namespace {

struct GlVertexProgram {
    VertexProgramKey key;
    std::vector<GlConstantBinding> bindings;
    GLuint shader = 0;
};

}  // namespace

struct GlVertexProgramSet {
    std::unordered_multimap<uint32_t, GlVertexProgram*> programs;  // by key hash
    // The entries made from each material vertex shader, freed with its record.
    std::unordered_map<uint32_t, std::vector<GlVertexProgram*>> byShader;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> bindingWords;
    std::vector<const char*> names;
    std::vector<uint32_t> registerWords;
    GlVertexProgramRefuse refuse = nullptr;
    void* refuseUser = nullptr;
};

uint32_t VertexProgramKey::Hash() const {
    uint32_t h = state ^ fvf ^ vertexShaderId;
    for (uint32_t i = 0; i < texGenCount; ++i)
        h ^= texGen[i];
    return h;
}

bool VertexProgramKey::operator==(const VertexProgramKey& other) const {
    return Hash() == other.Hash() && state == other.state && fvf == other.fvf &&
           vertexShaderId == other.vertexShaderId && texGenCount == other.texGenCount &&
           !memcmp(texGen, other.texGen, 4 * (size_t)texGenCount);
}

GlVertexProgramSet* IGlVertexProgramSetCreate() {
    return new GlVertexProgramSet;
}

static void DeleteProgram(GlVertexProgram* program, GLuint defaultShader) {
    if (program->shader && program->shader != defaultShader)
        GL_CALL(glDeleteShader)(program->shader);
    delete program;
}

void IGlVertexProgramSetDestroy(GlVertexProgramSet* set, GLuint defaultShader) {
    for (auto& [hash, program] : set->programs)
        DeleteProgram(program, defaultShader);
    delete set;
}

void IGlVertexProgramsFreeShader(GlVertexProgramSet* set, uint32_t vertexShaderId, GLuint defaultShader) {
    auto found = set->byShader.find(vertexShaderId);
    if (found == set->byShader.end())
        return;
    for (GlVertexProgram* program : found->second) {
        for (auto [it, end] = set->programs.equal_range(program->key.Hash()); it != end; ++it) {
            if (it->second == program) {
                set->programs.erase(it);
                break;
            }
        }
        DeleteProgram(program, defaultShader);
    }
    set->byShader.erase(found);
}

void GlVertexProgramSetRefuse(GlShaderCache* cache, GlVertexProgramRefuse refuse, void* user) {
    GlVertexProgramSet* set = IGlShaderCacheVertexPrograms(cache);
    set->refuse = refuse;
    set->refuseUser = user;
}

size_t GlVertexProgramCount(GlShaderCache* cache) {
    return IGlShaderCacheVertexPrograms(cache)->programs.size();
}

// Generates, translates and compiles; false when the generator yields no program for the
// state or the device does not take it. The bindings are then those of the shader made.
static bool TryGenerated(GlVertexProgramSet* set, GlVertexProgram* program, uint32_t state, uint32_t boneCount) {
    const VertexProgramKey& key = program->key;
    set->tokens.clear();
    set->bindingWords.clear();
    program->bindings.clear();
    if (!GenerateFixedVertexShader(&set->tokens, &set->bindingWords, state, VsGenFormatFromGrFvf(key.fvf),
                                   key.texGenCount, key.texGen, boneCount))
        return false;
    if (set->refuse && set->refuse(set->refuseUser, set->tokens.data(), set->tokens.size()))
        return false;
    set->names.clear();
    set->registerWords.clear();
    for (size_t i = 0; i + 1 < set->bindingWords.size(); i += 2) {
        program->bindings.push_back({set->bindingWords[i], set->bindingWords[i + 1]});
        set->names.push_back(GlEngineConstantName(set->bindingWords[i]));
        set->registerWords.push_back(set->bindingWords[i + 1]);
    }
    GlTranslateInput input = {set->tokens.data(),
                              (uint32_t)set->tokens.size(),
                              (uint32_t)set->names.size(),
                              set->names.data(),
                              set->registerWords.data(),
                              key.fvf,
                              0,
                              0};
    program->shader = TranslateShader(input);
    if (!program->shader)
        program->bindings.clear();
    return program->shader != 0;
}

static void MakeGenerated(GlShaderCache* cache, GlVertexProgramSet* set, GlVertexProgram* program,
                          uint32_t boneCount) {
    // The entry keeps its key; a reduced state only shapes the shader stored in it.
    uint32_t state = program->key.state;
    while (!TryGenerated(set, program, state, boneCount)) {
        LogWrite(LOG_TYPE_ERROR, "Failed to create vertex shader, reducing complexity.\n");
        if (!VsGenReduceState(&state)) {
            // Drawn position-only rather than not at all, as a material shader that fails is.
            program->shader = GetDefaultVertexShader(cache);
            return;
        }
    }
}

static void MakeFromShader(GlShaderCache* cache, GlVertexProgramSet* set, GlVertexProgram* program) {
    const uint32_t id = program->key.vertexShaderId;
    const GrShaderRecord* data = IGlShaderCacheRecord(cache, id);
    if (!data)
        AssertFail("data", ASSERT_FILE, __LINE__);
    if (data->id != id)
        AssertFail("data->id == vertexShaderId", ASSERT_FILE, __LINE__);
    set->byShader[id].push_back(program);
    // Material data whose pass names a pixel shader as its vertex shader is drawn with the
    // default, as bytecode that does not translate is.
    if (!data->isPixelShader) {
        IGlShaderCacheBuildBindings(data, &program->bindings);
        GlTranslateInput input = {data->tokens.data(),
                                  (uint32_t)data->tokens.size(),
                                  (uint32_t)data->namePointers.size(),
                                  data->namePointers.data(),
                                  data->registerWords.data(),
                                  program->key.fvf,
                                  0,
                                  0};
        program->shader = TranslateShader(input);
    }
    if (!program->shader) {
        LogWriteW(LOG_TYPE_ERROR, u"Failed to transpile vertex shader %u, using default", id);
        program->bindings.clear();
        program->shader = GetDefaultVertexShader(cache);
    }
}

void GetVertexProgram(GlShaderCache* cache, uint32_t vertexShaderId, uint32_t state, uint32_t fvf,
                      uint32_t texGenCount, const uint32_t* texGen, uint32_t boneCount, GLuint* shader,
                      const std::vector<GlConstantBinding>** bindings) {
    VertexProgramKey key = {};
    key.fvf = fvf;
    key.vertexShaderId = vertexShaderId;
    if (vertexShaderId == GL_GENERATED_VERTEX_SHADER) {
        if (texGenCount >= GL_VERTEX_TEXGEN_SLOTS)
            AssertFail("texGenCount < arrsize(key.texGen)", ASSERT_FILE, __LINE__);
        key.state = state;
        key.texGenCount = texGenCount;
        if (texGenCount)
            memcpy(key.texGen, texGen, 4 * (size_t)texGenCount);
    }
    GlVertexProgramSet* set = IGlShaderCacheVertexPrograms(cache);
    const uint32_t hash = key.Hash();
    GlVertexProgram* program = nullptr;
    for (auto [it, end] = set->programs.equal_range(hash); it != end && !program; ++it)
        if (it->second->key == key)
            program = it->second;
    if (!program) {
        program = new GlVertexProgram;
        program->key = key;
        set->programs.emplace(hash, program);
        if (vertexShaderId == GL_GENERATED_VERTEX_SHADER)
            MakeGenerated(cache, set, program, boneCount);
        else
            MakeFromShader(cache, set, program);
    }
    *shader = program->shader;
    *bindings = &program->bindings;
}
