#include "Engine/Gr/Dx9/Dx9ShaderCache.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/Dx9/Dx9VsGen.h"
#include "Tests/Support/TestDx9Context.h"
#include "Tests/Support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PS_2_0 = 0xFFFF0200, VS_1_1 = 0xFFFE0101, END = 0x0000FFFF;
constexpr uint32_t FVF_XYZ_NORMAL_TEX2 = 0x002 | 0x010 | 0x200;

// An entry with storage of its own, so that equal entries never share memory.
struct Entry {
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> words;
    std::vector<std::string> names;
    std::vector<const char*> pointers;

    Entry(std::vector<uint32_t> t, std::vector<std::pair<std::string, uint32_t>> constants = {}) : tokens(t) {
        for (auto& [name, word] : constants) {
            names.push_back(name);
            words.push_back(word);
        }
        for (const std::string& name : names)
            pointers.push_back(name.c_str());
    }
    GrShaderEntry Get() const {
        return {(uint32_t)tokens.size(), tokens.data(), (uint32_t)names.size(), words.data(), pointers.data()};
    }
};

std::map<std::string, uint32_t>& MaterialConstants() {
    static std::map<std::string, uint32_t> s_constants;
    return s_constants;
}

class Dx9ShaderCacheTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        MaterialConstants().clear();
        IGrDdiServices services = Dx9Services();
        services.materialConstantRegister = [](const char* name, uint32_t) {
            auto [it, added] = MaterialConstants().emplace(name, (uint32_t)MaterialConstants().size());
            return it->second;
        };
        Dx9EntrySetServices(&services);
        m_cache = Dx9ShaderCacheCreate(m_context.device);
        m_log = LogQueueCreate(0);
    }
    void TearDown() override {
        LogQueueDestroy(m_log);
        Dx9ShaderCacheFree(m_cache);
        Dx9TestContext::TearDown();
    }
    uint32_t Add(const Entry& e) {
        GrShaderEntry entry = e.Get();
        return Dx9ShaderCacheAdd(m_cache, &entry);
    }
    IDirect3DVertexShader9* Generated(uint32_t state, std::vector<uint32_t> texGen,
                                      std::vector<DxShaderBinding>* bindings = nullptr) {
        const DxShaderBinding* list = nullptr;
        uint32_t count = 0;
        IDirect3DVertexShader9* shader =
            Dx9ShaderCacheGetVertexShader(m_cache, &list, &count, -1, state, FVF_XYZ_NORMAL_TEX2,
                                          (uint32_t)texGen.size(), texGen.data(), m_context.maxSkinGroups);
        if (bindings)
            bindings->assign(list, list + count);
        return shader;
    }
    std::vector<std::u16string> ErrorLines() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* text = LogQueueRead(m_log, &severity))
            if (severity == LOG_TYPE_ERROR)
                lines.push_back(text);
        return lines;
    }
    bool IsLive(IUnknown* object) const {
        std::vector<std::string> live = m_standIn->LiveObjects();
        return std::find(live.begin(), live.end(), m_standIn->Name(object)) != live.end();
    }

    DxShaderCache* m_cache = nullptr;
    LogQueue* m_log = nullptr;
};

}  // namespace

TEST_F(Dx9ShaderCacheTest, ByteEqualEntriesShareAnIdAndCountReferences) {
    Entry a({PS_2_0, 1, 2, END}, {{"grHazeColor", 0 | 1 << 16}});
    Entry sameAsA({PS_2_0, 1, 2, END}, {{"grHazeColor", 0 | 1 << 16}});
    uint32_t id = Add(a);
    EXPECT_EQ(Add(sameAsA), id);
    EXPECT_EQ(Dx9ShaderCacheGetRefCount(m_cache, id), 2u);

    // Each differs from a in one respect.
    const Entry others[] = {
        Entry({PS_2_0, 1, 3, END}, {{"grHazeColor", 0 | 1 << 16}}),   // a token
        Entry({PS_2_0, 1, 2, END}, {{"grHazeColor", 1 | 1 << 16}}),   // a register word
        Entry({PS_2_0, 1, 2, END}, {{"grHazeColoR", 0 | 1 << 16}}),   // a name
        Entry({PS_2_0, 1, 2, END}),                                   // the constants
        Entry({PS_2_0, 1, 2, 0, END}, {{"grHazeColor", 0 | 1 << 16}}),  // the length
        Entry({VS_1_1, 1, 2, END}, {{"grHazeColor", 0 | 1 << 16}}),   // the kind
    };
    std::vector<uint32_t> ids = {id};
    for (const Entry& other : others) {
        uint32_t otherId = Add(other);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), otherId), 0) << "id " << otherId;
        ids.push_back(otherId);
    }
    EXPECT_EQ(Dx9ShaderCacheGetRefCount(m_cache, id), 2u);
}

TEST_F(Dx9ShaderCacheTest, AReleasedIdIsTheNextHandedOut) {
    Entry a({PS_2_0, END}), b({PS_2_0, 7, END}), c({VS_1_1, END}), d({PS_2_0, 8, END});
    uint32_t idA = Add(a), idB = Add(b), idC = Add(c);
    EXPECT_EQ(idA, 0u);
    EXPECT_EQ(idB, 1u);
    EXPECT_EQ(idC, 2u);
    Add(b);
    Dx9ShaderCacheRelease(m_cache, idB);
    EXPECT_EQ(Dx9ShaderCacheGetRefCount(m_cache, idB), 1u);
    EXPECT_EQ(Add(d), 3u) << "b still holds its id";

    const DxShaderBinding* bindings;
    uint32_t count;
    IDirect3DPixelShader9* shaderA = Dx9ShaderCacheGetPixelShader(m_cache, idA, &bindings, &count);
    ASSERT_NE(shaderA, nullptr);
    Dx9ShaderCacheRelease(m_cache, idB);
    Dx9ShaderCacheRelease(m_cache, idA);
    EXPECT_EQ(Dx9ShaderCacheGetRefCount(m_cache, idA), 0u);
    EXPECT_FALSE(IsLive(shaderA)) << "the last reference releases the Direct3D shader";
    EXPECT_EQ(Add(b), idA) << "the most recently freed id first";
    EXPECT_EQ(Add(a), idB);
    EXPECT_EQ(Add(Entry({PS_2_0, 9, END})), 4u);
}

TEST_F(Dx9ShaderCacheTest, APixelShaderIsMadeOnceWithItsConstantsByRisingId) {
    Entry e({PS_2_0, 5, END}, {{"matGlow", 2 | 2 << 16}, {"grHazeColor", 0 | 1 << 16}, {"grTime", 1 | 1 << 16}});
    uint32_t id = Add(e);
    const DxShaderBinding* bindings = nullptr;
    uint32_t count = 0;
    IDirect3DPixelShader9* shader = Dx9ShaderCacheGetPixelShader(m_cache, id, &bindings, &count);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(m_standIn->ShaderTokens(shader), e.tokens);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(bindings[0].constantId, 49u);
    EXPECT_EQ(bindings[0].registerWord, 1u | 1u << 16);
    EXPECT_EQ(bindings[1].constantId, 50u);
    EXPECT_EQ(bindings[2].constantId, 54u + MaterialConstants().at("matGlow"));
    EXPECT_EQ(bindings[2].registerWord, 2u | 2u << 16);
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, id, &bindings, &count), shader);
    EXPECT_EQ(m_standIn->CallCount("CreatePixelShader"), 1u);
}

// Shader data the device refuses, or a pass naming a shader of the other kind, is drawn
// without that shader; the program goes on.
TEST_F(Dx9ShaderCacheTest, RefusedOrMismatchedDataShadersGiveNone) {
    uint32_t pixel = Add(Entry({PS_2_0, 1, END}));
    uint32_t vertex = Add(Entry({VS_1_1, 1, END}));
    const DxShaderBinding* bindings;
    uint32_t count;
    m_standIn->Fail("CreatePixelShader", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, pixel, &bindings, &count), nullptr);
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, pixel, &bindings, &count), nullptr) << "not retried";
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, vertex, &bindings, &count), nullptr);
    EXPECT_EQ(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)pixel, 0, 0, 0, nullptr, 67),
              nullptr);
    m_standIn->Fail("CreateVertexShader", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)vertex, 0, 0, 0, nullptr, 67),
              nullptr);
    EXPECT_EQ(m_standIn->CallCount("CreatePixelShader"), 1u);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 1u);
    EXPECT_EQ(ErrorLines().size(), 4u);
}

TEST_F(Dx9ShaderCacheTest, ADataVertexShaderIsKeyedByItsIdAndDiesWithItsData) {
    Entry e({VS_1_1, 3, END}, {{"grWorld", 4 | 4 << 16}});
    uint32_t id = Add(e);
    const DxShaderBinding* bindings = nullptr;
    uint32_t count = 0;
    const uint32_t texGen[2] = {0, 1};
    IDirect3DVertexShader9* shader =
        Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)id, 0x49, 0x112, 2, texGen, 67);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(m_standIn->ShaderTokens(shader), e.tokens);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(bindings[0].constantId, 3u);
    // Only the id counts for data shaders.
    EXPECT_EQ(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)id, 0, 0x2, 0, nullptr, 67), shader);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 1u);

    Dx9ShaderCacheRelease(m_cache, id);
    EXPECT_FALSE(IsLive(shader));
    uint32_t again = Add(e);
    EXPECT_EQ(again, id);
    EXPECT_NE(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)again, 0, 0, 0, nullptr, 67),
              nullptr);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 2u) << "a new instance for the new record";
}

TEST_F(Dx9ShaderCacheTest, GeneratedKeysDifferingInOneCoordinateWordAreTwoInstances) {
    IDirect3DVertexShader9* first = Generated(0x1, {0});
    IDirect3DVertexShader9* second = Generated(0x1, {1});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Generated(0x1, {0}), first);
    EXPECT_EQ(Generated(0x1, {1}), second);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 2u);
    EXPECT_NE(Generated(0x2, {0}), first) << "the state word is part of the key";
}

// The device takes no more than the simplest shader: 0x49 (one directional light, one point
// light, height haze) is tried again as 0x41, 0x40 and then 0x80.
TEST_F(Dx9ShaderCacheTest, ARefusedGeneratedShaderIsReducedStepByStep) {
    const VsGenFormat format = VsGenFormatFromD3dFvf(FVF_XYZ_NORMAL_TEX2);
    const uint32_t texGen[1] = {0};
    std::map<uint32_t, std::vector<uint32_t>> tokens, bindingWords;
    for (uint32_t state : {0x49u, 0x41u, 0x40u, 0x80u})
        ASSERT_TRUE(GenerateFixedVertexShader(&tokens[state], &bindingWords[state], state, format, 1, texGen,
                                              m_context.maxSkinGroups));
    const size_t limit = tokens[0x80].size();
    for (uint32_t state : {0x49u, 0x41u, 0x40u})
        ASSERT_GT(tokens[state].size(), limit) << std::hex << state;
    m_standIn->SetShaderTokenLimit((unsigned)limit);
    ErrorLines();

    std::vector<DxShaderBinding> bindings;
    IDirect3DVertexShader9* shader = Generated(0x49, {0}, &bindings);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(m_standIn->ShaderTokens(shader), tokens[0x80]);
    std::vector<uint32_t> words;
    for (const DxShaderBinding& b : bindings) {
        words.push_back(b.constantId);
        words.push_back(b.registerWord);
    }
    EXPECT_EQ(words, bindingWords[0x80]) << "only the reduced shader's constants";
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 4u);
    EXPECT_EQ(ErrorLines(), std::vector<std::u16string>(3, u"Failed to create vertex shader, reducing complexity.\n"));

    EXPECT_EQ(Generated(0x49, {0}), shader) << "the first key finds the reduced shader at once";
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 4u);
}

TEST_F(Dx9ShaderCacheTest, AGeneratedShaderRefusedEvenWithoutLightsAndHazeGivesNone) {
    m_standIn->SetShaderTokenLimit(2);
    ErrorLines();
    std::vector<DxShaderBinding> bindings;
    EXPECT_EQ(Generated(0x149, {0}, &bindings), nullptr);
    EXPECT_TRUE(bindings.empty());
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 4u) << "0x149, 0x141, 0x140, 0x180";
    EXPECT_EQ(ErrorLines().size(), 4u);
    EXPECT_EQ(Generated(0x149, {0}), nullptr);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexShader"), 4u) << "the failed key is not tried again";
}

TEST_F(Dx9ShaderCacheTest, FreeingTheCacheReleasesEveryShader) {
    uint32_t pixel = Add(Entry({PS_2_0, END}));
    uint32_t vertex = Add(Entry({VS_1_1, END}));
    const DxShaderBinding* bindings;
    uint32_t count;
    IUnknown* shaders[] = {
        Dx9ShaderCacheGetPixelShader(m_cache, pixel, &bindings, &count),
        Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, (int32_t)vertex, 0, 0, 0, nullptr, 67),
        Generated(0x1, {0}),
    };
    Dx9ShaderCacheFree(m_cache);
    m_cache = nullptr;
    for (IUnknown* shader : shaders) {
        ASSERT_NE(shader, nullptr);
        EXPECT_FALSE(IsLive(shader)) << m_standIn->Name(shader);
    }
    EXPECT_TRUE(m_standIn->Misuse().empty());
}

TEST_F(Dx9ShaderCacheTest, MisuseStops) {
    EXPECT_ASSERT(Dx9ShaderCacheRelease(m_cache, 0), "ptr");
    Entry empty({});
    EXPECT_ASSERT(Add(empty), "shader && shader->tokenCount");
    const DxShaderBinding* bindings;
    uint32_t count;
    EXPECT_ASSERT(Dx9ShaderCacheGetPixelShader(m_cache, 5, &bindings, &count), "pixelShaderId < m_shaderData.Count()");
    const uint32_t texGen[8] = {};
    EXPECT_ASSERT(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, &count, -1, 0, 0x2, 8, texGen, 67),
                  "texGenCount < arrsize(key.texGen)");
}
