#pragma once
// Serialised material blocks ("MMAT") written by hand, for the tests and fuzz seeds of the
// material front end and the drivers' shader data: chunks back to back after the header,
// with the properties ("GRMT"), layer description ("GRSN") and shader ("DX9S") chunks laid
// out field by field. Values are written as given, so a test can also write what a valid
// writer never would.

#include <stdint.h>
#include <string>
#include <vector>

// Little-endian words.
inline void TestMmatPut32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out->push_back((char)(value >> (8 * i)));
}

inline void TestMmatPut16(std::string* out, uint16_t value) {
    out->push_back((char)value);
    out->push_back((char)(value >> 8));
}

inline uint32_t TestMmatCode(const char (&code)[5]) {
    return (uint32_t)(uint8_t)code[0] | (uint32_t)(uint8_t)code[1] << 8 | (uint32_t)(uint8_t)code[2] << 16 |
           (uint32_t)(uint8_t)code[3] << 24;
}

// A chunk {id, size, payload}; size is the payload's unless given.
inline std::string TestMmatChunk(uint32_t id, const std::string& payload, int64_t size = -1) {
    std::string out;
    TestMmatPut32(&out, id);
    TestMmatPut32(&out, size < 0 ? (uint32_t)payload.size() : (uint32_t)size);
    return out + payload;
}

// The header ("MMAT", version) and the chunks.
inline std::string TestMmatBlock(const std::vector<std::string>& chunks, uint32_t version = 4,
                                 const char (&magic)[5] = "MMAT") {
    std::string out(magic, 4);
    TestMmatPut32(&out, version);
    for (const std::string& chunk : chunks)
        out += chunk;
    return out;
}

struct TestMmatProperties {
    uint8_t uvSetCount = 1;
    uint8_t textureCount = 1;
    uint8_t transformCount = 0;
    uint8_t sortCode = 1;  // sort order 2
    uint16_t propertyBits = 0;
    uint16_t cubeMask = 0;
    uint32_t masks[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

inline std::string TestMmatGrmt(const TestMmatProperties& p) {
    std::string payload;
    payload.push_back((char)p.uvSetCount);
    payload.push_back((char)p.textureCount);
    payload.push_back((char)p.transformCount);
    payload.push_back((char)p.sortCode);
    TestMmatPut16(&payload, p.propertyBits);
    TestMmatPut16(&payload, p.cubeMask);
    for (uint32_t mask : p.masks)
        TestMmatPut32(&payload, mask);
    return TestMmatChunk(TestMmatCode("GRMT"), payload);
}

// One layer in the stored layout: stored op (0-15 as the file numbers them) and stored flags.
struct TestMmatLayer {
    uint32_t op = 0;
    int32_t uvSet = 0;
    int32_t transform = -1;
    uint32_t flags = 0;
    uint32_t texture = 0;
};

// The layer description: count, five offsets (each from its own field), then the five
// arrays in field order. offsetDelta is added to every offset, layerCount replaces the
// count when not negative, to write blocks that lie.
inline std::string TestMmatGrsn(const std::vector<TestMmatLayer>& layers, int64_t layerCount = -1,
                                int32_t offsetDelta = 0) {
    uint32_t n = (uint32_t)layers.size();
    std::string payload;
    TestMmatPut32(&payload, layerCount < 0 ? n : (uint32_t)layerCount);
    // Fields at chunk offsets 12 to 28; the arrays begin at chunk offset 32.
    for (uint32_t a = 0; a < 5; ++a) {
        uint32_t field = 12 + 4 * a;
        uint32_t array = 32 + 4 * n * a;
        TestMmatPut32(&payload, array - field + (uint32_t)offsetDelta);
    }
    for (const TestMmatLayer& l : layers)
        TestMmatPut32(&payload, l.op);
    for (const TestMmatLayer& l : layers)
        TestMmatPut32(&payload, (uint32_t)l.uvSet);
    for (const TestMmatLayer& l : layers)
        TestMmatPut32(&payload, (uint32_t)l.transform);
    for (const TestMmatLayer& l : layers)
        TestMmatPut32(&payload, l.flags);
    for (const TestMmatLayer& l : layers)
        TestMmatPut32(&payload, l.texture);
    return TestMmatChunk(TestMmatCode("GRSN"), payload);
}

// A shader chunk holding the given payload as it is (TestDx9sChunk writes one field by field).
inline std::string TestMmatDx9s(const std::string& payload) {
    return TestMmatChunk(TestMmatCode("DX9S"), payload);
}

// The shader chunk's records, written by TestDx9sChunk in the layout the drivers read:
// the header, the three tables, then each record followed by what it refers to. Counts and
// lengths left at -1 are those of the vectors; other values are written as given.
struct TestDx9sSampler {
    uint32_t layer = 0;
    std::vector<uint32_t> block = {0};  // mask, values
    int64_t blockLength = -1;
};

struct TestDx9sConstant {
    std::string name;
    uint32_t registerWord;  // first register | count << 16
};

struct TestDx9sShader {
    std::vector<uint32_t> tokens;  // the version token first
    std::vector<TestDx9sConstant> constants;
};

struct TestDx9sPass {
    uint32_t id = TestMmatCode("PASS");
    std::vector<uint32_t> renderStates = {0, 0};  // mask 0-31, mask 32-63, values
    int64_t renderStateLength = -1;
    std::vector<uint32_t> samplers;  // indexes into the sampler table
    int64_t samplerCount = -1;
    uint32_t pixelShader = 0;
    uint32_t vertexShader = 0xFFFFFFFF;  // none
    std::vector<uint32_t> texCoords;
    std::vector<uint32_t> transforms;  // one per coordinate; 0xFFFFFFFF each when empty
    int64_t texCoordCount = -1;
    uint32_t shaderFlags = 0;
    uint32_t passFlags = 0;
};

struct TestDx9sTechnique {
    uint32_t id = TestMmatCode("TECH");
    std::string name = "high";
    uint16_t psVersion = 0x0101;
    uint16_t vsVersion = 0x0101;
    std::vector<TestDx9sPass> passes = {TestDx9sPass()};
};

struct TestDx9s {
    std::vector<TestDx9sSampler> samplers;
    std::vector<TestDx9sShader> shaders = {{{0xFFFF0101, 0x0000FFFF}, {}}};  // ps 1.1, end
    std::vector<TestDx9sTechnique> techniques = {TestDx9sTechnique()};
};

// Where the writer put each record, in bytes from the chunk's start, for tests that then
// break one field.
struct TestDx9sLayout {
    std::vector<uint32_t> samplers;
    std::vector<uint32_t> shaders;
    std::vector<uint32_t> techniques;
    std::vector<std::vector<uint32_t>> passes;  // by technique
};

inline void TestMmatSet32(std::string* out, uint32_t position, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*out)[position + i] = (char)(value >> (8 * i));
}

inline uint32_t TestMmatGet32(const std::string& in, uint32_t position) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= (uint32_t)(uint8_t)in[position + i] << (8 * i);
    return v;
}

// Appends words; returns the position of the first.
inline uint32_t TestDx9sWords(std::string* out, const std::vector<uint32_t>& words) {
    uint32_t at = (uint32_t)out->size();
    for (uint32_t w : words)
        TestMmatPut32(out, w);
    return at;
}

inline uint32_t TestDx9sName(std::string* out, const std::string& name) {
    uint32_t at = (uint32_t)out->size();
    *out += name;
    out->push_back('\0');
    while (out->size() % 4)
        out->push_back('\0');
    return at;
}

inline void TestDx9sLink(std::string* out, uint32_t field, uint32_t target) {
    TestMmatSet32(out, field, target - field);
}

// The whole chunk, header included.
inline std::string TestDx9sChunk(const TestDx9s& d, TestDx9sLayout* layout = nullptr) {
    TestDx9sLayout l;
    std::string out;
    TestMmatPut32(&out, TestMmatCode("DX9S"));
    TestMmatPut32(&out, 0);
    uint32_t counts[3] = {(uint32_t)d.samplers.size(), (uint32_t)d.shaders.size(), (uint32_t)d.techniques.size()};
    for (uint32_t c : counts) {
        TestMmatPut32(&out, c);
        TestMmatPut32(&out, 0);
    }
    uint32_t tables[3];
    for (int t = 0; t < 3; ++t) {
        tables[t] = TestDx9sWords(&out, std::vector<uint32_t>(counts[t], 0));
        TestDx9sLink(&out, 12 + 8 * t, tables[t]);
    }
    for (uint32_t i = 0; i < counts[0]; ++i) {
        const TestDx9sSampler& s = d.samplers[i];
        uint32_t length = s.blockLength < 0 ? (uint32_t)s.block.size() : (uint32_t)s.blockLength;
        uint32_t at = TestDx9sWords(&out, {s.layer, length, 0});
        TestDx9sLink(&out, tables[0] + 4 * i, at);
        TestDx9sLink(&out, at + 8, TestDx9sWords(&out, s.block));
        l.samplers.push_back(at);
    }
    for (uint32_t i = 0; i < counts[1]; ++i) {
        const TestDx9sShader& s = d.shaders[i];
        uint32_t at = TestDx9sWords(&out, {0x52444853, 0, (uint32_t)s.tokens.size(), 0,
                                           (uint32_t)s.constants.size(), 0, 0});
        TestDx9sLink(&out, tables[1] + 4 * i, at);
        TestDx9sLink(&out, at + 12, TestDx9sWords(&out, s.tokens));
        std::vector<uint32_t> registers;
        for (const TestDx9sConstant& c : s.constants)
            registers.push_back(c.registerWord);
        TestDx9sLink(&out, at + 20, TestDx9sWords(&out, registers));
        uint32_t names = TestDx9sWords(&out, std::vector<uint32_t>(s.constants.size(), 0));
        TestDx9sLink(&out, at + 24, names);
        for (uint32_t c = 0; c < s.constants.size(); ++c)
            TestDx9sLink(&out, names + 4 * c, TestDx9sName(&out, s.constants[c].name));
        TestMmatSet32(&out, at + 4, (uint32_t)out.size() - at - 8);
        l.shaders.push_back(at);
    }
    for (uint32_t i = 0; i < counts[2]; ++i) {
        const TestDx9sTechnique& t = d.techniques[i];
        uint32_t at = TestDx9sWords(&out, {t.id, 0, 0, 0, (uint32_t)t.passes.size(), 0,
                                           (uint32_t)t.psVersion | (uint32_t)t.vsVersion << 16});
        TestDx9sLink(&out, tables[2] + 4 * i, at);
        l.techniques.push_back(at);
        TestDx9sLink(&out, at + 8, TestDx9sName(&out, t.name));
        uint32_t passTable = TestDx9sWords(&out, std::vector<uint32_t>(t.passes.size(), 0));
        TestDx9sLink(&out, at + 20, passTable);
        l.passes.emplace_back();
        for (uint32_t p = 0; p < t.passes.size(); ++p) {
            const TestDx9sPass& s = t.passes[p];
            uint32_t coords = s.texCoordCount < 0 ? (uint32_t)s.texCoords.size() : (uint32_t)s.texCoordCount;
            uint32_t rsLength =
                s.renderStateLength < 0 ? (uint32_t)s.renderStates.size() : (uint32_t)s.renderStateLength;
            uint32_t samplers = s.samplerCount < 0 ? (uint32_t)s.samplers.size() : (uint32_t)s.samplerCount;
            uint32_t pass = TestDx9sWords(&out, {s.id, 0, rsLength, 0, samplers, 0, s.pixelShader, s.vertexShader,
                                                 coords, 0, 0, s.shaderFlags, s.passFlags});
            TestMmatSet32(&out, pass + 4, 44);
            TestDx9sLink(&out, passTable + 4 * p, pass);
            l.passes.back().push_back(pass);
            TestDx9sLink(&out, pass + 12, TestDx9sWords(&out, s.renderStates));
            TestDx9sLink(&out, pass + 20, TestDx9sWords(&out, s.samplers));
            TestDx9sLink(&out, pass + 36, TestDx9sWords(&out, s.texCoords));
            std::vector<uint32_t> transforms = s.transforms;
            if (transforms.empty())
                transforms.assign(s.texCoords.size(), 0xFFFFFFFF);
            TestDx9sLink(&out, pass + 40, TestDx9sWords(&out, transforms));
        }
        TestMmatSet32(&out, at + 4, (uint32_t)out.size() - at - 8);
    }
    // Something after the last record, so that a position at the end is one past real data.
    TestMmatPut32(&out, 0);
    TestMmatSet32(&out, 4, (uint32_t)out.size() - 8);
    if (layout)
        *layout = l;
    return out;
}

// The usual block: properties, one layer per texture, and optionally a shader chunk.
inline std::string TestMmatSimple(const TestMmatProperties& p, const std::vector<TestMmatLayer>& layers,
                                  const std::string& dx9s = std::string()) {
    std::vector<std::string> chunks = {TestMmatGrmt(p), TestMmatGrsn(layers)};
    if (!dx9s.empty())
        chunks.push_back(TestMmatDx9s(dx9s));
    return TestMmatBlock(chunks);
}
