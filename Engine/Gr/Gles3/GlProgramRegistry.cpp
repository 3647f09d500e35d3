#include "Engine/Gr/Gles3/GlProgramRegistry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlFragmentLean.h"
#include "Engine/Gr/Gles3/GlFragmentProgram.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"
#include "Engine/Gr/Gles3/GlVertexProgram.h"

#include <algorithm>
#include <string.h>

const char GL_DEFAULT_FRAGMENT_TEXT[] =
    "#version 300 es\nprecision highp float;\nout vec4 fragColor;\nvoid main () {\n"
    "  fragColor = vec4(1.0, 0.0, 1.0, 1.0);\n}\n";
const char GL_DEFAULT_VERTEX_TEXT[] =
    "#version 300 es\nprecision highp float;\nlayout(location = 0) in vec3 a_position;\nvoid main () {\n"
    "  gl_Position = vec4(a_position, 1.0);\n}\n";

namespace {

constexpr uint32_t ENGINE_CONSTANTS = 54;

struct ShaderRecord : GrShaderRecord {
    // pixel shaders
    GLuint shader = 0;
    bool translated = false;
    std::vector<GlConstantBinding> bindings;
};

}  // namespace

struct GlShaderCache {
    GlContext* context;
    GrShaderRecordStore records;
    GlVertexProgramSet* vertexPrograms = nullptr;
    GLuint defaultFragmentShader = 0, defaultVertexShader = 0, defaultProgram = 0;
};

void GlProgramRegistryCreate(GlContext* context) {
    if (!context->programRegistry)
        context->programRegistry = new GlProgramRegistry{GlShaderCacheCreate(context)};
}

void GlProgramRegistryDestroy(GlContext* context) {
    // The fragment programs hold the registry's default shader: they go first.
    GlFragmentProgramsDestroy(context);
    if (context->programRegistry)
        GlShaderCacheDestroy(context->programRegistry->shaderCache);
    delete context->programRegistry;
    context->programRegistry = nullptr;
    // Twins whose shaders are all gone with the registry and the fragment programs.
    GlFragmentLeanDestroy(context);
}

GlShaderCache* GlShaderCacheCreate(GlContext* context) {
    GlShaderCache* cache = new GlShaderCache;
    cache->context = context;
    cache->vertexPrograms = IGlVertexProgramSetCreate();
    return cache;
}

static void DeleteRecord(GlShaderCache* cache, ShaderRecord* record) {
    if (record->shader && record->shader != cache->defaultFragmentShader) {
        GlFragmentLeanForget(cache->context, record->shader);
        GL_CALL(glDeleteShader)(record->shader);
    }
    delete record;
}

void GlShaderCacheDestroy(GlShaderCache* cache) {
    if (!cache)
        return;
    cache->records.Clear([cache](GrShaderRecord* record) { DeleteRecord(cache, (ShaderRecord*)record); });
    IGlVertexProgramSetDestroy(cache->vertexPrograms, cache->defaultVertexShader);
    if (cache->defaultProgram)
        GL_CALL(glDeleteProgram)(cache->defaultProgram);
    if (cache->defaultFragmentShader) {
        GlFragmentLeanForget(cache->context, cache->defaultFragmentShader);
        GL_CALL(glDeleteShader)(cache->defaultFragmentShader);
    }
    if (cache->defaultVertexShader)
        GL_CALL(glDeleteShader)(cache->defaultVertexShader);
    delete cache;
}

int GlEngineConstantFind(const char* name) {
    uint32_t id = Dx9EngineConstantId(name);
    return id < ENGINE_CONSTANTS ? (int)id : -1;
}

const char* GlEngineConstantName(uint32_t id) {
    return id < ENGINE_CONSTANTS ? Dx9EngineConstantName(id) : nullptr;
}

uint32_t RegisterShader(GlShaderCache* cache, const GlShaderEntry* shader) {
    ASSERT(shader && shader->tokenCount);
    GrShaderRecord* record = cache->records.Find(shader);
    if (!record) {
        record = new ShaderRecord;
        cache->records.Insert(record, shader);
    }
    cache->records.AddRef(record);
    return record->id;
}

void ReleaseShader(GlShaderCache* cache, uint32_t id) {
    if (GrShaderRecord* last = cache->records.Release(id)) {
        IGlVertexProgramsFreeShader(cache->vertexPrograms, id, cache->defaultVertexShader);
        DeleteRecord(cache, (ShaderRecord*)last);
    }
}

uint32_t GlShaderCacheGetRefCount(GlShaderCache* cache, uint32_t id) {
    GrShaderRecord* record = cache->records.Get(id);
    return record ? record->refCount.load() : 0;
}

const GrShaderRecord* IGlShaderCacheRecord(GlShaderCache* cache, uint32_t id) {
    return cache->records.Get(id);
}

GlVertexProgramSet* IGlShaderCacheVertexPrograms(GlShaderCache* cache) {
    return cache->vertexPrograms;
}

void IGlShaderCacheBuildBindings(const GrShaderRecord* record, std::vector<GlConstantBinding>* bindings) {
    bindings->clear();
    for (size_t i = 0; i < record->names.size(); ++i) {
        const char* name = record->namePointers[i];
        int id = GlEngineConstantFind(name);
        uint32_t bindingId = id >= 0 ? (uint32_t)id
                                     : ENGINE_CONSTANTS + GlServices().materialConstantRegister(
                                                              name, record->registerWords[i] >> 16);
        bindings->push_back({bindingId, record->registerWords[i]});
    }
    std::stable_sort(bindings->begin(), bindings->end(),
                     [](const GlConstantBinding& a, const GlConstantBinding& b) { return a.id < b.id; });
}

void GetPixelProgram(GlShaderCache* cache, uint32_t pixelShaderId, uint32_t flipMask, uint32_t projectedMask,
                     GLuint* shader, const std::vector<GlConstantBinding>** bindings) {
    if (pixelShaderId >= cache->records.Count())
        AssertFail("pixelShaderId < m_shaderData.Count()", ASSERT_FILE, __LINE__);
    ShaderRecord* ptr = (ShaderRecord*)cache->records.Get(pixelShaderId);
    if (!ptr || ptr->id != pixelShaderId)
        AssertFail("ptr->id == pixelShaderId", ASSERT_FILE, __LINE__);
    ASSERT(ptr->isPixelShader);
    if (!ptr->translated) {
        const std::vector<const char*>& names = ptr->namePointers;
        GlTranslateInput input = {ptr->tokens.data(),        (uint32_t)ptr->tokens.size(), (uint32_t)names.size(),
                                  names.data(),              ptr->registerWords.data(),    0,
                                  flipMask,                  projectedMask};
        ptr->shader = TranslateShader(input);
        if (!ptr->shader)
            ptr->shader = GetDefaultFragmentShader(cache);
        IGlShaderCacheBuildBindings(ptr, &ptr->bindings);
        ptr->translated = true;
    }
    *shader = ptr->shader;
    *bindings = &ptr->bindings;
}

GLuint GetDefaultFragmentShader(GlShaderCache* cache) {
    if (!cache->defaultFragmentShader) {
        cache->defaultFragmentShader =
            CompileShaderText(GL_FRAGMENT_SHADER, (int)strlen(GL_DEFAULT_FRAGMENT_TEXT), GL_DEFAULT_FRAGMENT_TEXT);
        if (!cache->defaultFragmentShader)
            AssertFail("GL ES 3.0 default fragment shader compilation failed", ASSERT_FILE, __LINE__);
    }
    return cache->defaultFragmentShader;
}

GLuint GetDefaultVertexShader(GlShaderCache* cache) {
    if (!cache->defaultVertexShader) {
        cache->defaultVertexShader =
            CompileShaderText(GL_VERTEX_SHADER, (int)strlen(GL_DEFAULT_VERTEX_TEXT), GL_DEFAULT_VERTEX_TEXT);
        if (!cache->defaultVertexShader)
            AssertFail("GL ES 3.0 default vertex shader compilation failed", ASSERT_FILE, __LINE__);
    }
    return cache->defaultVertexShader;
}

GLuint GetDefaultProgram(GlShaderCache* cache) {
    if (!cache->defaultProgram) {
        cache->defaultProgram = LinkProgram(GetDefaultVertexShader(cache), GetDefaultFragmentShader(cache));
        if (!cache->defaultProgram)
            AssertFail("GL ES 3.0 default program link failed", ASSERT_FILE, __LINE__);
    }
    return cache->defaultProgram;
}
