#include "Engine/Gr/Gles3/GlProgramRegistry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashTable.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlShaderTranslate.h"

#include <algorithm>
#include <atomic>
#include <string.h>
#include <string>
#include <unordered_map>

const char GL_DEFAULT_FRAGMENT_TEXT[] =
    "#version 300 es\nprecision highp float;\nout vec4 fragColor;\nvoid main () {\n"
    "  fragColor = vec4(1.0, 0.0, 1.0, 1.0);\n}\n";
const char GL_DEFAULT_VERTEX_TEXT[] =
    "#version 300 es\nprecision highp float;\nlayout(location = 0) in vec3 a_position;\nvoid main () {\n"
    "  gl_Position = vec4(a_position, 1.0);\n}\n";

namespace {

constexpr uint32_t ENGINE_CONSTANTS = 54;

struct EngineConstant {
    const char* name;
    uint32_t id;
};

// By id; the lookup searches a copy sorted by name.
constexpr const char* s_engineConstantNames[ENGINE_CONSTANTS] = {
    "grProjection", "grView", "grViewProj", "grWorld", "grWorldView", "grWorldViewProj", "grLightAmbient",
    "grLightDirDiffuse0", "grLightDirDiffuse1", "grLightDirDiffuse2", "grLightDirDiffuse3",
    "grLightDirDiffuse4", "grLightDirDiffuse5", "grLightDirDiffuse6", "grLightDirDiffuse7", "grLightDirDir0",
    "grLightDirDir1", "grLightDirDir2", "grLightDirDir3", "grLightDirDir4", "grLightDirDir5",
    "grLightDirDir6", "grLightDirDir7", "grLightPtDiffuse0", "grLightPtDiffuse1", "grLightPtDiffuse2",
    "grLightPtDiffuse3", "grLightPtDiffuse4", "grLightPtDiffuse5", "grLightPtDiffuse6", "grLightPtDiffuse7",
    "grLightPtPos0", "grLightPtPos1", "grLightPtPos2", "grLightPtPos3", "grLightPtPos4", "grLightPtPos5",
    "grLightPtPos6", "grLightPtPos7", "grTexTrans0", "grTexTrans1", "grTexTrans2", "grTexTrans3",
    "grTexTrans4", "grTexTrans5", "grTexTrans6", "grTexTrans7", "grCameraPosition", "grModelColor", "grTime",
    "grHazeColor", "grHazeHeight", "grHazeParams", "grBones",
};

std::vector<EngineConstant> MakeEngineConstants() {
    std::vector<EngineConstant> table;
    for (uint32_t id = 0; id < ENGINE_CONSTANTS; ++id)
        table.push_back({s_engineConstantNames[id], id});
    std::sort(table.begin(), table.end(),
              [](const EngineConstant& a, const EngineConstant& b) { return strcmp(a.name, b.name) < 0; });
    return table;
}

const std::vector<EngineConstant>& EngineConstants() {
    static const std::vector<EngineConstant> s_table = MakeEngineConstants();
    return s_table;
}

struct ShaderRecord {
    uint32_t id;
    std::atomic<uint32_t> refCount{0};
    bool isPixelShader;
    uint32_t hash;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> registerWords;
    std::vector<std::string> names;
    // pixel shaders
    GLuint shader = 0;
    bool translated = false;
    std::vector<GlConstantBinding> bindings;
};

uint32_t EntryHash(const GlShaderEntry* e) {
    uint32_t h = HashTableBytes(0x325D1EAE, e->tokens, 4 * (size_t)e->tokenCount);
    h = HashTableBytes(h, e->registerWords, 4 * (size_t)e->constantCount);
    for (uint32_t i = 0; i < e->constantCount; ++i)
        h = HashTableBytes(h, e->names[i], strlen(e->names[i]) + 1);
    return h;
}

bool EntryEquals(const ShaderRecord& r, const GlShaderEntry* e) {
    if (r.tokens.size() != e->tokenCount || r.names.size() != e->constantCount)
        return false;
    if (memcmp(r.tokens.data(), e->tokens, 4 * (size_t)e->tokenCount) ||
        (e->constantCount && memcmp(r.registerWords.data(), e->registerWords, 4 * (size_t)e->constantCount)))
        return false;
    for (uint32_t i = 0; i < e->constantCount; ++i)
        if (r.names[i] != e->names[i])
            return false;
    return true;
}

}  // namespace

struct GlShaderCache {
    GlContext* context;
    std::vector<ShaderRecord*> shaderData;
    std::vector<uint32_t> freeIds;
    std::unordered_multimap<uint32_t, ShaderRecord*> pixelShaders, vertexShaders;
    GLuint defaultFragmentShader = 0, defaultVertexShader = 0, defaultProgram = 0;
};

void GlProgramRegistryCreate(GlContext* context) {
    if (!context->programRegistry)
        context->programRegistry = new GlProgramRegistry{GlShaderCacheCreate(context)};
}

void GlProgramRegistryDestroy(GlContext* context) {
    if (context->programRegistry)
        GlShaderCacheDestroy(context->programRegistry->shaderCache);
    delete context->programRegistry;
    context->programRegistry = nullptr;
}

GlShaderCache* GlShaderCacheCreate(GlContext* context) {
    GlShaderCache* cache = new GlShaderCache;
    cache->context = context;
    return cache;
}

static void DeleteRecord(GlShaderCache* cache, ShaderRecord* record) {
    if (record->shader && record->shader != cache->defaultFragmentShader)
        GL_CALL(glDeleteShader)(record->shader);
    delete record;
}

void GlShaderCacheDestroy(GlShaderCache* cache) {
    if (!cache)
        return;
    for (ShaderRecord* record : cache->shaderData)
        if (record)
            DeleteRecord(cache, record);
    if (cache->defaultProgram)
        GL_CALL(glDeleteProgram)(cache->defaultProgram);
    if (cache->defaultFragmentShader)
        GL_CALL(glDeleteShader)(cache->defaultFragmentShader);
    if (cache->defaultVertexShader)
        GL_CALL(glDeleteShader)(cache->defaultVertexShader);
    delete cache;
}

int GlEngineConstantFind(const char* name) {
    const std::vector<EngineConstant>& table = EngineConstants();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const EngineConstant& a, const char* n) { return strcmp(a.name, n) < 0; });
    return it != table.end() && !strcmp(it->name, name) ? (int)it->id : -1;
}

uint32_t RegisterShader(GlShaderCache* cache, const GlShaderEntry* shader) {
    ASSERT(shader && shader->tokenCount);
    const bool pixel = shader->tokens[0] >= 0xFFFF0000u;
    auto& set = pixel ? cache->pixelShaders : cache->vertexShaders;
    const uint32_t hash = EntryHash(shader);
    ShaderRecord* record = nullptr;
    for (auto [it, end] = set.equal_range(hash); it != end; ++it)
        if (EntryEquals(*it->second, shader))
            record = it->second;
    if (!record) {
        record = new ShaderRecord;
        record->isPixelShader = pixel;
        record->hash = hash;
        record->tokens.assign(shader->tokens, shader->tokens + shader->tokenCount);
        record->registerWords.assign(shader->registerWords, shader->registerWords + shader->constantCount);
        for (uint32_t i = 0; i < shader->constantCount; ++i)
            record->names.emplace_back(shader->names[i]);
        if (!cache->freeIds.empty()) {
            record->id = cache->freeIds.back();
            cache->freeIds.pop_back();
        } else {
            record->id = (uint32_t)cache->shaderData.size();
            cache->shaderData.push_back(nullptr);
        }
        cache->shaderData[record->id] = record;
        set.emplace(hash, record);
    }
    record->refCount.fetch_add(1);
    return record->id;
}

void ReleaseShader(GlShaderCache* cache, uint32_t id) {
    ShaderRecord* ptr = id < cache->shaderData.size() ? cache->shaderData[id] : nullptr;
    ASSERT(ptr);
    if (ptr->refCount.load() == 1) {
        cache->shaderData[id] = nullptr;
        cache->freeIds.push_back(id);
        auto& set = ptr->isPixelShader ? cache->pixelShaders : cache->vertexShaders;
        for (auto [it, end] = set.equal_range(ptr->hash); it != end; ++it) {
            if (it->second == ptr) {
                set.erase(it);
                break;
            }
        }
    }
    uint32_t prevCount = ptr->refCount.fetch_sub(1);
    ASSERT(prevCount);
    if (prevCount == 1)
        DeleteRecord(cache, ptr);
}

uint32_t GlShaderCacheGetRefCount(GlShaderCache* cache, uint32_t id) {
    ShaderRecord* record = id < cache->shaderData.size() ? cache->shaderData[id] : nullptr;
    return record ? record->refCount.load() : 0;
}

void GetPixelProgram(GlShaderCache* cache, uint32_t pixelShaderId, uint32_t flipMask, uint32_t projectedMask,
                     GLuint* shader, const std::vector<GlConstantBinding>** bindings) {
    if (pixelShaderId >= cache->shaderData.size())
        AssertFail("pixelShaderId < m_shaderData.Count()", ASSERT_FILE, __LINE__);
    ShaderRecord* ptr = cache->shaderData[pixelShaderId];
    if (!ptr || ptr->id != pixelShaderId)
        AssertFail("ptr->id == pixelShaderId", ASSERT_FILE, __LINE__);
    ASSERT(ptr->isPixelShader);
    if (!ptr->translated) {
        std::vector<const char*> names;
        for (const std::string& name : ptr->names)
            names.push_back(name.c_str());
        GlTranslateInput input = {ptr->tokens.data(),        (uint32_t)ptr->tokens.size(), (uint32_t)names.size(),
                                  names.data(),              ptr->registerWords.data(),    0,
                                  flipMask,                  projectedMask};
        ptr->shader = TranslateShader(input);
        if (!ptr->shader)
            ptr->shader = GetDefaultFragmentShader(cache);
        for (size_t i = 0; i < ptr->names.size(); ++i) {
            int id = GlEngineConstantFind(names[i]);
            uint32_t bindingId = id >= 0 ? (uint32_t)id
                                         : ENGINE_CONSTANTS + GlServices().materialConstantRegister(
                                                                  names[i], ptr->registerWords[i] >> 16);
            ptr->bindings.push_back({bindingId, ptr->registerWords[i]});
        }
        std::stable_sort(ptr->bindings.begin(), ptr->bindings.end(),
                         [](const GlConstantBinding& a, const GlConstantBinding& b) { return a.id < b.id; });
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
