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

// A shader chunk holding the given bytes as they are; its layout is the drivers' concern.
inline std::string TestMmatDx9s(const std::string& payload) {
    return TestMmatChunk(TestMmatCode("DX9S"), payload);
}

// The usual block: properties, one layer per texture, and optionally a shader chunk.
inline std::string TestMmatSimple(const TestMmatProperties& p, const std::vector<TestMmatLayer>& layers,
                                  const std::string& dx9s = std::string()) {
    std::vector<std::string> chunks = {TestMmatGrmt(p), TestMmatGrsn(layers)};
    if (!dx9s.empty())
        chunks.push_back(TestMmatDx9s(dx9s));
    return TestMmatBlock(chunks);
}
