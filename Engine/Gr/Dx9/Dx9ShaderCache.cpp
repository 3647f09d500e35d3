#include "Engine/Gr/Dx9/Dx9ShaderCache.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9VsGen.h"

#include <algorithm>
#include <string.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t TEXGEN_WORDS = 8;

struct DxVsKey {
    uint32_t state;
    uint32_t vertexFormat;
    int32_t dataId;  // -1 for a generated shader
    uint32_t texGenCount;
    uint32_t texGen[TEXGEN_WORDS];

    bool operator==(const DxVsKey& other) const {
        return state == other.state && vertexFormat == other.vertexFormat && dataId == other.dataId &&
               texGenCount == other.texGenCount && !memcmp(texGen, other.texGen, sizeof(texGen));
    }
    uint32_t Hash() const {
        uint32_t h = (uint32_t)dataId ^ state ^ vertexFormat;
        for (uint32_t i = 0; i < texGenCount; ++i)
            h ^= texGen[i];
        return h;
    }
};

struct DxVsInstance {
    DxVsKey key;
    std::vector<DxShaderBinding> bindings;
    IDirect3DVertexShader9* shader = nullptr;
};

struct DxShaderData : GrShaderRecord {
    ~DxShaderData() override {
        if (pixelShader)
            pixelShader->Release();
    }
    // pixel data
    std::vector<DxShaderBinding> bindings;
    IDirect3DPixelShader9* pixelShader = nullptr;
    bool pixelTried = false;
    // vertex data
    std::vector<DxVsInstance*> instances;
};

}  // namespace

struct DxShaderCache {
    std::vector<uint32_t> tokens;        // the generated shader being made
    std::vector<uint32_t> bindingWords;  // its constants, as the generator lists them
    IDirect3DDevice9* device;
    std::unordered_multimap<uint32_t, DxVsInstance*> instances;  // by key hash
    GrShaderRecordStore data;
};

DxShaderCache* Dx9ShaderCacheCreate(IDirect3DDevice9* device) {
    DxShaderCache* cache = new DxShaderCache;
    cache->device = device;
    return cache;
}

static void DestroyInstance(DxShaderCache* cache, DxVsInstance* instance) {
    for (auto [it, end] = cache->instances.equal_range(instance->key.Hash()); it != end; ++it) {
        if (it->second == instance) {
            cache->instances.erase(it);
            break;
        }
    }
    if (instance->shader)
        instance->shader->Release();
    delete instance;
}

void Dx9ShaderCacheFree(DxShaderCache* cache) {
    if (!cache)
        return;
    for (auto& [hash, instance] : cache->instances) {
        if (instance->shader)
            instance->shader->Release();
        delete instance;
    }
    cache->instances.clear();
    cache->data.Clear([](GrShaderRecord* record) { delete (DxShaderData*)record; });
    delete cache;
}

uint32_t Dx9ShaderCacheAdd(DxShaderCache* cache, const GrShaderEntry* shader) {
    if (!shader || !shader->tokenCount)
        AssertFail("shader && shader->tokenCount", ASSERT_FILE, __LINE__);
    GrShaderRecord* record = cache->data.Find(shader);
    if (!record) {
        record = new DxShaderData;
        cache->data.Insert(record, shader);
    }
    cache->data.AddRef(record);
    return record->id;
}

void Dx9ShaderCacheRelease(DxShaderCache* cache, uint32_t shaderDataId) {
    if (!cache->data.Get(shaderDataId))
        AssertFail("ptr", ASSERT_FILE, __LINE__);
    DxShaderData* last = (DxShaderData*)cache->data.Release(shaderDataId);
    if (!last)
        return;
    for (DxVsInstance* instance : last->instances)
        DestroyInstance(cache, instance);
    delete last;
}

uint32_t Dx9ShaderCacheGetRefCount(DxShaderCache* cache, uint32_t shaderDataId) {
    GrShaderRecord* record = cache->data.Get(shaderDataId);
    return record ? record->refCount.load() : 0;
}

// Engine constants by their ids, other names as material constants (registered on first
// use), by rising constant id.
static void BuildBindings(const GrShaderRecord* record, std::vector<DxShaderBinding>* out) {
    out->clear();
    for (size_t i = 0; i < record->names.size(); ++i) {
        const char* name = record->namePointers[i];
        uint32_t id = Dx9EngineConstantId(name);
        if (id >= DX9_ENGINE_CONSTANTS)
            id = DX9_ENGINE_CONSTANTS + Dx9Services().materialConstantRegister(name, record->registerWords[i] >> 16);
        out->push_back({id, record->registerWords[i]});
    }
    if (out->size() >= 2)
        std::stable_sort(out->begin(), out->end(), [](const DxShaderBinding& a, const DxShaderBinding& b) {
            return a.constantId < b.constantId;
        });
}

IDirect3DPixelShader9* Dx9ShaderCacheGetPixelShader(DxShaderCache* cache, uint32_t shaderDataId,
                                                    const DxShaderBinding** bindings, uint32_t* bindingCount) {
    if (shaderDataId >= cache->data.Count())
        AssertFail("pixelShaderId < m_shaderData.Count()", ASSERT_FILE, __LINE__);
    DxShaderData* ptr = (DxShaderData*)cache->data.Get(shaderDataId);
    if (!ptr || ptr->id != shaderDataId)
        AssertFail("ptr->id == pixelShaderId", ASSERT_FILE, __LINE__);
    *bindings = nullptr;
    *bindingCount = 0;
    // Material data whose pass names a vertex shader here: drawn without a pixel shader.
    if (!ptr->isPixelShader) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Shader data %u is not a pixel shader", shaderDataId);
        return nullptr;
    }
    if (!ptr->pixelTried) {
        ptr->pixelTried = true;
        HRESULT result = cache->device->CreatePixelShader(ptr->tokens.data(), &ptr->pixelShader);
        if (FAILED(result)) {
            LogWrite(LOG_TYPE_ERROR, "CreatePixelShader failed, result = 0x%x", (uint32_t)result);
            ptr->pixelShader = nullptr;
        }
        BuildBindings(ptr, &ptr->bindings);
    }
    *bindings = ptr->bindings.data();
    *bindingCount = (uint32_t)ptr->bindings.size();
    return ptr->pixelShader;
}

static void MakeGenerated(DxShaderCache* cache, DxVsInstance* instance, uint32_t boneGroupLimit) {
    const DxVsKey& key = instance->key;
    const VsGenFormat format = VsGenFormatFromD3dFvf(key.vertexFormat);
    uint32_t state = key.state;
    for (;;) {
        cache->tokens.clear();
        cache->bindingWords.clear();
        if (GenerateFixedVertexShader(&cache->tokens, &cache->bindingWords, state, format, key.texGenCount,
                                      key.texGen, boneGroupLimit)) {
            IDirect3DVertexShader9* shader = nullptr;
            if (!FAILED(cache->device->CreateVertexShader(cache->tokens.data(), &shader)) && shader) {
                instance->shader = shader;
                break;
            }
        }
        LogWrite(LOG_TYPE_ERROR, "Failed to create vertex shader, reducing complexity.\n");
        if (!VsGenReduceState(&state)) {
            cache->bindingWords.clear();
            break;
        }
    }
    instance->bindings.clear();
    for (size_t i = 0; i + 1 < cache->bindingWords.size(); i += 2)
        instance->bindings.push_back({cache->bindingWords[i], cache->bindingWords[i + 1]});
}

static void MakeFromData(DxShaderCache* cache, DxVsInstance* instance) {
    const uint32_t id = (uint32_t)instance->key.dataId;
    DxShaderData* data = (DxShaderData*)cache->data.Get(id);
    if (!data)
        AssertFail("data", ASSERT_FILE, __LINE__);
    if (data->id != id)
        AssertFail("data->id == vertexShaderId", ASSERT_FILE, __LINE__);
    // Material data whose pass names a pixel shader here: an instance without a shader, which
    // lives until the cache goes (the data record keeps only its own kind's instances).
    if (data->isPixelShader) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Shader data %u is not a vertex shader", id);
        return;
    }
    data->instances.push_back(instance);
    BuildBindings(data, &instance->bindings);
    HRESULT result = cache->device->CreateVertexShader(data->tokens.data(), &instance->shader);
    if (FAILED(result)) {
        LogWrite(LOG_TYPE_ERROR, "CreateVertexShader failed, result = 0x%x", (uint32_t)result);
        instance->shader = nullptr;
    }
}

IDirect3DVertexShader9* Dx9ShaderCacheGetVertexShader(DxShaderCache* cache, const DxShaderBinding** bindings,
                                                      uint32_t* bindingCount, int32_t vertexShaderId,
                                                      uint32_t state, uint32_t vertexFormat, uint32_t texGenCount,
                                                      const uint32_t* texGen, uint32_t boneGroupLimit) {
    DxVsKey key = {};
    key.dataId = vertexShaderId;
    if (vertexShaderId == -1) {
        if (texGenCount >= TEXGEN_WORDS)
            AssertFail("texGenCount < arrsize(key.texGen)", ASSERT_FILE, __LINE__);
        key.state = state;
        key.vertexFormat = vertexFormat;
        key.texGenCount = texGenCount;
        if (texGenCount)
            memcpy(key.texGen, texGen, 4 * (size_t)texGenCount);
    }
    const uint32_t hash = key.Hash();
    DxVsInstance* instance = nullptr;
    for (auto [it, end] = cache->instances.equal_range(hash); it != end && !instance; ++it)
        if (it->second->key == key)
            instance = it->second;
    if (!instance) {
        instance = new DxVsInstance;
        instance->key = key;
        cache->instances.emplace(hash, instance);
        if (vertexShaderId == -1)
            MakeGenerated(cache, instance, boneGroupLimit);
        else
            MakeFromData(cache, instance);
    }
    *bindings = instance->bindings.data();
    *bindingCount = (uint32_t)instance->bindings.size();
    return instance->shader;
}
