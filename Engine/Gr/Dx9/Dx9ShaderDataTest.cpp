#include "Engine/Gr/Dx9/Dx9ShaderData.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMaterialBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PS11 = 0xFFFF0101;
constexpr uint32_t VS11 = 0xFFFE0101;
constexpr uint32_t END = 0x0000FFFF;

// A chunk in word-aligned memory, as the material block's copy holds it.
struct Chunk {
    explicit Chunk(const std::string& bytes) : words((bytes.size() + 3) / 4) {
        memcpy(words.data(), bytes.data(), bytes.size());
    }
    const uint8_t* Ptr() const { return (const uint8_t*)words.data(); }
    std::vector<uint32_t> words;
};

bool Valid(const std::string& bytes) {
    return IDxShaderBinaryValidate(Chunk(bytes).Ptr());
}

// Two samplers, a pixel shader with constants, a vertex shader, and one technique of two
// passes using all of them: every kind of record the validation follows.
TestDx9s RichData() {
    TestDx9s d;
    d.samplers = {{0, {0x2, 3}, -1}, {1, {0x60, 2, 2}, -1}};
    d.shaders = {{{PS11, 0x1, END}, {{"grWorld", 0 | 4u << 16}, {"tint", 4 | 1u << 16}}},
                 {{VS11, 0x2, END}, {{"grWorldViewProj", 0 | 4u << 16}}}};
    TestDx9sPass first;
    first.renderStates = {0x08000000, 0, 1};  // alpha blending on
    first.samplers = {0, 1};
    first.texCoords = {0, 0x100};
    first.transforms = {0, 0x101};
    TestDx9sPass second;
    second.samplers = {1};
    second.vertexShader = 1;
    second.texCoords = {14};  // its own vertex shader: the words are not generator descriptors
    d.techniques = {TestDx9sTechnique()};
    d.techniques[0].passes = {first, second};
    return d;
}

TEST(Dx9ShaderDataTest, WrittenChunksPass) {
    EXPECT_TRUE(Valid(TestDx9sChunk(TestDx9s())));
    EXPECT_TRUE(Valid(TestDx9sChunk(RichData())));
    TestDx9s none;
    none.shaders.clear();
    none.techniques.clear();
    EXPECT_TRUE(Valid(TestDx9sChunk(none)));

    // Every render state below 64 and every sampler state that Direct3D 9 has.
    TestDx9s all = RichData();
    all.samplers[0].block = std::vector<uint32_t>(14, 1);
    all.samplers[0].block[0] = 0x3FFE;
    std::vector<uint32_t>& rs = all.techniques[0].passes[0].renderStates;
    rs = std::vector<uint32_t>(2 + 31, 0);
    rs[0] = 1u << 7 | 1u << 8 | 1u << 9 | 1u << 14 | 1u << 15 | 1u << 16 | 1u << 19 | 1u << 20 | 0xFFu << 22;
    rs[1] = 0x1Fu << 2 | 1u << 16 | 0x1FFu << 20;  // 34-38, 48, 52-60
    EXPECT_TRUE(Valid(TestDx9sChunk(all)));

    // Bytecode walked by instruction and comment lengths to its end token.
    TestDx9s walked = RichData();
    walked.shaders[0].tokens = {0xFFFF0200, 0x02000001, 0x1, END, 0x0001FFFE, END, END};
    walked.shaders[1].tokens = {VS11, 0x0001FFFE, END, 0x5, END};
    EXPECT_TRUE(Valid(TestDx9sChunk(walked)));
}

// Each case breaks one limit of a chunk that is otherwise valid.
struct BrokenCase {
    const char* name;
    std::function<void(TestDx9s*)> edit;  // on the records
    std::function<void(std::string*, const TestDx9sLayout&)> patch;  // on the written chunk
};

TEST(Dx9ShaderDataTest, EveryBrokenLimitRejectsTheChunk) {
    auto pass = [](TestDx9s* d) -> TestDx9sPass& { return d->techniques[0].passes[0]; };
    const BrokenCase cases[] = {
        {"register word of no registers", [](TestDx9s* d) { d->shaders[0].constants[0].registerWord = 5; }, nullptr},
        {"eight texture coordinates",
         [&](TestDx9s* d) { pass(d).texCoords = {0, 1, 2, 3, 4, 5, 6, 7}; pass(d).transforms.clear(); }, nullptr},
        {"technique id", [](TestDx9s* d) { d->techniques[0].id = TestMmatCode("TECX"); }, nullptr},
        {"pass id", [&](TestDx9s* d) { pass(d).id = TestMmatCode("PASX"); }, nullptr},
        {"pixel shader beyond the entries", [&](TestDx9s* d) { pass(d).pixelShader = 2; }, nullptr},
        {"pixel shader naming a vertex shader", [&](TestDx9s* d) { pass(d).pixelShader = 1; }, nullptr},
        {"vertex shader naming a pixel shader", [&](TestDx9s* d) { d->techniques[0].passes[1].vertexShader = 0; },
         nullptr},
        {"pixel shader without tokens", [](TestDx9s* d) { d->shaders[0].tokens.clear(); }, nullptr},
        {"pixel shader of the version token alone", [](TestDx9s* d) { d->shaders[0].tokens = {PS11}; }, nullptr},
        {"bytecode without its end token", [](TestDx9s* d) { d->shaders[1].tokens = {VS11, 0x2, 0x3}; }, nullptr},
        {"instruction length past the end token",
         [](TestDx9s* d) { d->shaders[0].tokens = {0xFFFF0200, 0x0F000001, END}; }, nullptr},
        {"comment past the end token", [](TestDx9s* d) { d->shaders[0].tokens = {PS11, 0x0005FFFE, END}; }, nullptr},
        {"sampler index beyond the samplers", [&](TestDx9s* d) { pass(d).samplers = {0, 2}; }, nullptr},
        {"eight pass samplers", [&](TestDx9s* d) { pass(d).samplers = {0, 1, 0, 1, 0, 1, 0, 1}; }, nullptr},
        {"render-state length against its masks", [&](TestDx9s* d) { pass(d).renderStates = {0x08000000, 0}; },
         nullptr},
        {"render-state length of one", [&](TestDx9s* d) { pass(d).renderStates = {0}; }, nullptr},
        {"sampler block length against its mask", [](TestDx9s* d) { d->samplers[1].block = {0x60, 2}; }, nullptr},
        {"sampler state 0", [](TestDx9s* d) { d->samplers[0].block = {0x1, 0}; }, nullptr},
        {"sampler state 14", [](TestDx9s* d) { d->samplers[0].block = {1u << 14, 0}; }, nullptr},
        {"render state 10, which is none", [&](TestDx9s* d) { pass(d).renderStates = {1u << 10, 0, 0}; }, nullptr},
        {"render state 61, which is none", [&](TestDx9s* d) { pass(d).renderStates = {0, 1u << 29, 0}; }, nullptr},
        {"generated coordinates from source 14", [&](TestDx9s* d) { pass(d).texCoords = {0, 14}; }, nullptr},
        {"generated coordinates from source 15", [&](TestDx9s* d) { pass(d).texCoords = {0x2F, 0}; }, nullptr},
        {"depth with other bits and no plain depth", [&](TestDx9s* d) { pass(d).texCoords = {0, 0x2D}; }, nullptr},
        {"chunk size short of the last record", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 4, TestMmatGet32(*c, 4) - 8); }},
        {"chunk size of the header alone", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 4, 16); }},
        {"offset before the chunk", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 28, (uint32_t)-32); }},
        {"offset of half the address space", nullptr,
         [](std::string* c, const TestDx9sLayout& l) {
             // Table entry 0 + 0xFFFFFFF0 would wrap to 16 bytes before the entry.
             TestMmatSet32(c, 20, 0x80000000u);
             (void)l;
         }},
        {"technique table off a word boundary", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 28, TestMmatGet32(*c, 28) + 2); }},
        {"shader entry larger than the chunk", nullptr,
         [](std::string* c, const TestDx9sLayout& l) { TestMmatSet32(c, l.shaders[0] + 4, 0x7FFFFFF0); }},
        {"bytecode outside its shader entry", nullptr,
         [](std::string* c, const TestDx9sLayout& l) {
             // Point the bytecode at the technique records, which lie past the entry.
             TestMmatSet32(c, l.shaders[0] + 12, l.techniques[0] - (l.shaders[0] + 12));
         }},
        {"token count past the entry", nullptr,
         [](std::string* c, const TestDx9sLayout& l) { TestMmatSet32(c, l.shaders[0] + 8, 0x40000000); }},
        {"technique name running to the end", nullptr,
         [](std::string* c, const TestDx9sLayout& l) {
             uint32_t last = (uint32_t)c->size() - 4;
             TestMmatSet32(c, last, 0x41414141);
             TestMmatSet32(c, l.techniques[0] + 8, last - (l.techniques[0] + 8));
         }},
        {"constant name running to the end", nullptr,
         [](std::string* c, const TestDx9sLayout& l) {
             // The entry's own bytes end before the chunk's: a name may not run out of them.
             uint32_t names = l.shaders[0] + 24 + TestMmatGet32(*c, l.shaders[0] + 24);
             uint32_t entryEnd = l.shaders[0] + 8 + TestMmatGet32(*c, l.shaders[0] + 4);
             TestMmatSet32(c, entryEnd - 4, 0x41414141);
             TestMmatSet32(c, names + 4, entryEnd - 4 - (names + 4));
         }},
        {"pass record past the end", nullptr,
         [](std::string* c, const TestDx9sLayout& l) {
             uint32_t table = l.techniques[0] + 20 + TestMmatGet32(*c, l.techniques[0] + 20);
             TestMmatSet32(c, table, (uint32_t)c->size() - 20 - table);
         }},
        {"sampler entry past the end", nullptr,
         [](std::string* c, const TestDx9sLayout&) {
             uint32_t table = 12 + TestMmatGet32(*c, 12);
             TestMmatSet32(c, table, (uint32_t)c->size() - 8 - table);
         }},
        {"sampler count past the table", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 8, 0x40000000); }},
        {"technique count past the table", nullptr,
         [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 24, 0xFFFFFFFF); }},
        {"wrong chunk id", nullptr, [](std::string* c, const TestDx9sLayout&) { TestMmatSet32(c, 0, 0x53395845); }},
    };
    for (const BrokenCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        TestDx9s d = RichData();
        if (bc.edit)
            bc.edit(&d);
        TestDx9sLayout layout;
        std::string chunk = TestDx9sChunk(d, &layout);
        if (bc.patch)
            bc.patch(&chunk, layout);
        EXPECT_FALSE(Valid(chunk));
    }
}

TEST(Dx9ShaderDataTest, EverySizeThatCutsARecordRejects) {
    std::string chunk = TestDx9sChunk(RichData());
    // The writer ends with one spare word; any end before it cuts into a record.
    uint32_t full = (uint32_t)chunk.size();
    for (uint32_t end = 0; end < full - 4; ++end) {
        std::string cut = chunk;
        TestMmatSet32(&cut, 4, end < 8 ? 0 : end - 8);
        ASSERT_FALSE(Valid(cut)) << "end " << end;
    }
    std::string spare = chunk;
    TestMmatSet32(&spare, 4, full - 4 - 8);
    EXPECT_TRUE(Valid(spare));
}

TEST(Dx9ShaderDataTest, GeneratorDescriptors) {
    struct Case {
        std::vector<uint32_t> words;
        bool generates;
    } cases[] = {
        {{}, true},
        {{0, 7, 0x2C, 0x2B, 0x2028, 0xFFFFFFFF}, true},
        {{13}, true},
        {{13, 0x8D}, true},      // a plain depth word keeps the clip position for the other
        {{0x8D}, false},
        {{0x10D, 0}, false},
        {{14}, false},
        {{0x3F}, false},
        {{0, 0xFFFFFFFE}, false},  // source 14 with every other bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(DxShaderDataCoordsGenerate((uint32_t)c.words.size(), c.words.data()), c.generates);
    }
}

TEST(Dx9ShaderDataTest, GeneratedPassAcceptsPlainDepthWithOthers) {
    TestDx9s d = RichData();
    d.techniques[0].passes[0].texCoords = {13, 0x2D};
    EXPECT_TRUE(Valid(TestDx9sChunk(d)));
}

struct TechniqueSpec {
    const char* name;
    uint16_t ps;
};

TestDx9s Techniques(const std::vector<TechniqueSpec>& specs) {
    TestDx9s d;
    d.techniques.clear();
    for (const TechniqueSpec& s : specs) {
        TestDx9sTechnique t;
        t.name = s.name;
        t.psVersion = s.ps;
        d.techniques.push_back(t);
    }
    return d;
}

TEST(Dx9ShaderDataTest, TechniqueChoice) {
    constexpr uint32_t NONE = DX_SHADER_NO_TECHNIQUE;
    const std::vector<TechniqueSpec> hml = {{"high", 0x200}, {"medium", 0x200}, {"low", 0x101}};
    struct Case {
        const char* what;
        std::vector<TechniqueSpec> techniques;
        uint32_t quality;
        uint32_t versioned;  // device ps 2.0
        uint32_t last;
    } cases[] = {
        {"quality 0 chooses none", hml, 0, NONE, NONE},
        {"quality 3", hml, 3, 0, 0},
        {"quality 2", hml, 2, 1, 1},
        {"quality 1", hml, 1, 2, 2},
        {"no letter matches: the last eligible", {{"high", 0x200}, {"medium", 0x200}}, 1, 1, 1},
        {"beyond the device, never even as the fallback", {{"medium", 0x200}, {"high", 0x300}}, 1, 0, 1},
        {"beyond the device is skipped", {{"high", 0x300}, {"low", 0x101}}, 3, 1, 0},
        {"everything beyond the device", {{"high", 0x300}, {"low", 0x300}}, 1, NONE, 1},
        {"hi and lo, quality 1", {{"hi", 0x101}, {"lo", 0x101}}, 1, 1, 1},
        {"hi and lo, quality 3", {{"hi", 0x101}, {"lo", 0x101}}, 3, 0, 0},
        {"no techniques", {}, 3, NONE, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunk chunk(TestDx9sChunk(Techniques(c.techniques)));
        ASSERT_TRUE(IDxShaderBinaryValidate(chunk.Ptr()));
        EXPECT_EQ(DxShaderDataChooseTechnique(chunk.Ptr(), DX_TECHNIQUE_RULE_VERSIONED, c.quality, 0x200, 0x200, 9),
                  c.versioned);
        EXPECT_EQ(DxShaderDataChooseTechnique(chunk.Ptr(), DX_TECHNIQUE_RULE_LAST, c.quality, 0x200, 0x200, 9), c.last);
    }
}

TEST(Dx9ShaderDataTest, VertexVersionCountsToo) {
    TestDx9s d = Techniques({{"high", 0x101}, {"low", 0x101}});
    d.techniques[0].vsVersion = 0x300;
    Chunk chunk(TestDx9sChunk(d));
    EXPECT_EQ(DxShaderDataChooseTechnique(chunk.Ptr(), DX_TECHNIQUE_RULE_VERSIONED, 3, 0x300, 0x200, 1), 1u);
    EXPECT_EQ(DxShaderDataChooseTechnique(chunk.Ptr(), DX_TECHNIQUE_RULE_VERSIONED, 3, 0x300, 0x300, 1), 0u);
}

TEST(Dx9ShaderDataTest, OtherFirstLetterIsTakenAndLogged) {
    Chunk chunk(TestDx9sChunk(Techniques({{"high", 0x101}, {"xray", 0x101}, {"low", 0x101}})));
    for (DxTechniqueRule rule : {DX_TECHNIQUE_RULE_VERSIONED, DX_TECHNIQUE_RULE_LAST}) {
        TestLogLines log;
        EXPECT_EQ(DxShaderDataChooseTechnique(chunk.Ptr(), rule, 1, 0x300, 0x300, 42), 1u);
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Invalid shader technique name for 42."});
    }
}

// Pass building with a recording stand-in for a driver's shader cache.
struct Registry {
    static int32_t Add(void* user, const GrShaderEntry* e) {
        Registry* r = static_cast<Registry*>(user);
        std::string text = std::to_string(e->tokenCount) + ":" + std::to_string(e->tokens[0] >> 16);
        for (uint32_t i = 0; i < e->constantCount; ++i)
            text += std::string(" ") + e->names[i] + "@" + std::to_string(e->registerWords[i]);
        r->entries.push_back(text);
        return (int32_t)r->entries.size() + 99;
    }
    std::vector<std::string> entries;
};

struct Built {
    explicit Built(const TestDx9s& d, uint32_t flagWord = 0, std::vector<uint32_t> table = {}, uint32_t a = 0)
        : chunk(TestDx9sChunk(d)) {
        EXPECT_TRUE(IDxShaderBinaryValidate(chunk.Ptr()));
        DxShaderDataBuildPasses(chunk.Ptr(), 0, flagWord, (uint32_t)table.size(), table.data(), a, Registry::Add,
                                &registry, &passes);
    }
    ~Built() { DxPassDestroyRun(passes.Ptr(), passes.Count()); }
    Chunk chunk;
    Registry registry;
    DxPassArray passes;
};

TEST(Dx9ShaderDataTest, PassRecordsFromTheTechnique) {
    Built b(RichData(), 0x1000, {7, 8});
    ASSERT_EQ(b.passes.Count(), 2u);
    const std::string pixel = "3:65535 grWorld@262144 tint@65540";
    EXPECT_EQ(b.registry.entries, (std::vector<std::string>{pixel, pixel, "3:65534 grWorldViewProj@262144"}));
    const DxPass& p0 = b.passes[0];
    EXPECT_EQ(p0.pixelShader, 100);
    EXPECT_EQ(p0.vertexShader, -1);
    EXPECT_EQ(p0.cullMode, 1u);
    EXPECT_EQ(p0.shaderFlags, 0x10u);
    EXPECT_EQ(std::vector<uint32_t>(p0.samplerLayers, p0.samplerLayers + 2), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(std::vector<uint32_t>(p0.transforms, p0.transforms + 2), (std::vector<uint32_t>{7, 8 | 0x100}));
    // Sampler words without the override: the blocks as they are.
    EXPECT_EQ(std::vector<uint32_t>(p0.samplerWords, p0.samplerWords + 8),
              (std::vector<uint32_t>{2, 3, 5, 0x2, 3, 0x60, 2, 2}));
    const DxPass& p1 = b.passes[1];
    EXPECT_EQ(p1.pixelShader, 101);
    EXPECT_EQ(p1.vertexShader, 102);
    EXPECT_EQ(p1.samplerLayers[0], 1u);
}

TEST(Dx9ShaderDataTest, CullModes) {
    struct Case {
        uint32_t flagWord, passFlags, cull;
    } cases[] = {
        {0, 0, 1}, {0, 0x1, 3}, {0, 0x2, 2}, {0, 0x3, 3},
        {0x4, 0x2, 3}, {0x8, 0x1, 2}, {0x10, 0x1, 1}, {0xC, 0, 3}, {0x18, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flagWord << " " << c.passFlags);
        TestDx9s d;
        d.techniques[0].passes[0].passFlags = c.passFlags;
        Built b(d, c.flagWord);
        EXPECT_EQ(b.passes[0].cullMode, c.cull);
        EXPECT_EQ(b.passes[0].shaderFlags, 0u);
    }
}

TEST(Dx9ShaderDataTest, TransformReferences) {
    struct Case {
        uint32_t reference;
        std::vector<uint32_t> table;
        uint32_t resolved;
    } cases[] = {
        {0x105, {1, 2, 3}, 0xFFFFFFFF},
        {0x105, {1, 2, 3, 4, 5, 6}, 6 | 0x100},
        {0x005, {1, 2, 3, 4, 5, 6}, 6},
        {0xFFFFFFFF, {1, 2, 3}, 0xFFFFFFFF},
        {0x300, {0x40}, 0x140},  // bits above 8 are not kept
        {0x1, {}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        TestDx9s d;
        d.techniques[0].passes[0].texCoords = {0};
        d.techniques[0].passes[0].transforms = {c.reference};
        Built b(d, 0, c.table);
        EXPECT_EQ(b.passes[0].transforms[0], c.resolved);
    }
}

// The sampler words of one pass whose samplers have the given blocks, with override a.
std::vector<std::vector<uint32_t>> SamplerBlocks(const std::vector<std::vector<uint32_t>>& blocks, uint32_t a) {
    TestDx9s d;
    for (uint32_t i = 0; i < blocks.size(); ++i) {
        d.samplers.push_back({i, blocks[i], -1});
        d.techniques[0].passes[0].samplers.push_back(i);
    }
    Built b(d, 0, {}, a);
    const uint32_t* w = b.passes[0].samplerWords;
    EXPECT_EQ(w[0], blocks.size());
    std::vector<std::vector<uint32_t>> out;
    for (uint32_t i = 0; i < blocks.size(); ++i) {
        const uint32_t* block = w + w[1 + i];
        out.emplace_back(block, block + 1 + __builtin_popcount(block[0]));
    }
    return out;
}

TEST(Dx9ShaderDataTest, AnisotropicOverride) {
    constexpr uint32_t U = 1u << 1, MIN = 1u << 6, MIP = 1u << 7, MAXA = 1u << 10;
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> blocks;
        uint32_t a;
        std::vector<std::vector<uint32_t>> expected;
    } cases[] = {
        {"address only takes it", {{U, 3}}, 8, {{U | MIN | MIP | MAXA, 3, 3, 2, 8}}},
        {"point minification keeps", {{MIN, 1}}, 8, {{MIN, 1}}},
        {"point mip keeps", {{MIP, 1}}, 8, {{MIP, 1}}},
        {"no mip keeps", {{MIP, 0}}, 8, {{MIP, 0}}},
        {"linear mip takes it", {{MIP, 2}}, 4, {{MIN | MIP | MAXA, 3, 2, 4}}},
        {"more anisotropy than offered keeps", {{MAXA, 16}}, 8, {{MAXA, 16}}},
        {"as much anisotropy as offered takes it", {{U | MAXA, 1, 8}}, 8, {{U | MIN | MIP | MAXA, 1, 3, 2, 8}}},
        {"each block by itself", {{MIN, 1}, {U, 3}}, 8, {{MIN, 1}, {U | MIN | MIP | MAXA, 3, 3, 2, 8}}},
        {"states above the override keep their places",
         {{U | MIN | (1u << 12), 3, 2, 5}}, 16, {{U | MIN | MIP | MAXA | (1u << 12), 3, 3, 2, 16, 5}}},
        {"without the override blocks are copied", {{U | MIN, 3, 1}, {0}}, 0, {{U | MIN, 3, 1}, {0}}},
        {"an empty block takes it", {{0}}, 8, {{MIN | MIP | MAXA, 3, 2, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SamplerBlocks(c.blocks, c.a), c.expected);
    }
}

TEST(Dx9ShaderDataTest, SamplerWithoutStatesIsTheEmptyBlock) {
    TestDx9s d;
    d.samplers = {{0xFFFFFFFF, {}, 0}};
    d.techniques[0].passes[0].samplers = {0};
    Built b(d);
    const uint32_t* w = b.passes[0].samplerWords;
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[w[1]], 0u);
    EXPECT_EQ(b.passes[0].samplerLayers[0], 0xFFFFFFFFu);
}

TEST(Dx9ShaderDataTest, AnisotropyLevel) {
    struct Case {
        bool chosen;
        uint32_t caps, level;
    } cases[] = {{false, 0xE, 0}, {true, 0, 0}, {true, 0x2, 4}, {true, 0x6, 8}, {true, 0xE, 16}, {true, 0x9, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(DxShaderDataAnisotropy(c.chosen, c.caps), c.level) << c.chosen << " " << c.caps;
}

TEST(Dx9ShaderDataTest, ResizingKeepsRecordsAndZeroesNewOnes) {
    DxPassArray passes;
    DxPassArrayResize(&passes, 2);
    passes[0].cullMode = 3;
    passes[1].samplerLayers = new uint32_t[1]{5};
    DxPassArrayResize(&passes, 5);
    EXPECT_EQ(passes[0].cullMode, 3u);
    EXPECT_EQ(passes[1].samplerLayers[0], 5u);
    for (uint32_t i = 2; i < 5; ++i) {
        EXPECT_EQ(passes[i].cullMode, 0u);
        EXPECT_EQ(passes[i].samplerWords, nullptr);
    }
    DxPassArrayResize(&passes, 1);  // frees the second record's array
    EXPECT_EQ(passes.Count(), 1u);
    DxPassDestroyRun(passes.Ptr(), passes.Count());
}

TEST(Dx9ShaderDataTest, ReadersFollowTheLayout) {
    Chunk chunk(TestDx9sChunk(RichData()));
    const uint8_t* c = chunk.Ptr();
    EXPECT_EQ(DxDataSamplerCount(c), 2u);
    EXPECT_EQ(DxDataShaderCount(c), 2u);
    EXPECT_EQ(DxDataTechniqueCount(c), 1u);
    DxDataShader s = DxDataGetShader(c, 0);
    EXPECT_EQ(s.tokenCount, 3u);
    EXPECT_EQ(s.tokens[0], PS11);
    EXPECT_STREQ(DxDataShaderName(s, 1), "tint");
    DxDataTechnique t = DxDataGetTechnique(c, 0);
    EXPECT_STREQ(t.name, "high");
    EXPECT_EQ(t.psVersion, 0x101u);
    DxDataPass p = DxDataGetPass(t, 0);
    EXPECT_EQ(p.renderStateLength, 3u);
    EXPECT_EQ(p.renderStates[2], 1u);
    EXPECT_EQ(p.texCoords[1], 0x100u);
    DxShaderEntryView view;
    DxShaderDataGetEntry(c, 1, &view);
    EXPECT_EQ(view.entry.constantCount, 1u);
    EXPECT_STREQ(view.entry.names[0], "grWorldViewProj");
}

}  // namespace
