#include "Tests/Support/TestMapFile.h"

#include "Tests/Support/TestRiff.h"

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <stdexcept>
#include <string.h>

TestMapBytes& TestMapBytes::U8(uint32_t v) {
    m_bytes.push_back((char)v);
    return *this;
}

TestMapBytes& TestMapBytes::U16(uint32_t v) {
    return U8(v).U8(v >> 8);
}

TestMapBytes& TestMapBytes::U32(uint32_t v) {
    return U16(v).U16(v >> 16);
}

TestMapBytes& TestMapBytes::F32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return U32(bits);
}

TestMapBytes& TestMapBytes::Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

TestMapBytes& TestMapBytes::Tag(unsigned stage, unsigned tag, uint32_t length) {
    U8(tag);
    return stage == TEST_MAP_STRIPPED ? *this : U32(length);
}

uint32_t TestMapId(unsigned component, unsigned chunkType, unsigned stage) {
    return component | chunkType << 24 | stage << 28;
}

std::string TestMapFileMake(unsigned type, const std::vector<TestMapChunk>& chunks) {
    std::vector<std::pair<uint32_t, std::string>> list;
    for (const TestMapChunk& c : chunks)
        list.push_back({TestMapId(c.component, c.chunkType, c.stage), c.bytes});
    return TestRiffMake(type, list);
}

std::string TestMapHeader(uint32_t version) {
    return TestMapBytes().U32(0x39871124).U32(version);
}

std::string TestMapParams(float left, float top, float right, float bottom, uint32_t flags,
                          const uint32_t storedGuid[4]) {
    TestMapBytes b;
    b.U32(0x5943EEEF).U8(2).F32(left).F32(top).F32(right).F32(bottom).U32(flags);
    for (int i = 0; i < 4; ++i)
        b.U32(storedGuid ? storedGuid[i] : 0);
    return b;
}

std::string TestMapDependencies(const std::u16string& names) {
    TestMapBytes b;
    b.U32(0x29939830).U8(1);
    for (char16_t c : names)
        b.U16(c);
    return b;
}

std::vector<TestMapChunk> TestMapSmallest(unsigned stage) {
    return {
        {0, TEST_MAP_DATA, stage, TestMapHeader()},
        {12, TEST_MAP_DATA, stage, TestMapParams(-3072, -3072, 3072, 3072, 0x03000020)},
    };
}

static void StartList(TestMapBytes* b, const std::vector<TestMapStart>& list) {
    b->U16((uint32_t)list.size());
    for (const TestMapStart& s : list)
        b->U32((uint32_t)s.x).U32((uint32_t)s.y).U8((uint8_t)s.angle).U32(s.value);
}

std::string TestMapMission(const std::vector<TestMapStart>& list0, const std::vector<TestMapStart>& list1,
                           const std::vector<std::pair<float, float>>& points, bool hasPoints) {
    TestMapBytes b;
    b.U32(0x40010020).U8(10).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    StartList(&b, list0);
    StartList(&b, list1);
    if (hasPoints) {
        b.U16((uint32_t)points.size());
        for (const auto& [x, y] : points)
            b.F32(x).F32(y);
    }
    return b;
}

std::string TestMapLight(const std::vector<TestMapLightRecord>& lights) {
    TestMapBytes b;
    b.Raw("LITE").U8(2).U16((uint32_t)lights.size());
    for (const TestMapLightRecord& l : lights)
        b.U32((uint32_t)l.x)
            .U32((uint32_t)l.y)
            .U32((uint32_t)l.z)
            .U32(l.nearDist)
            .U32(l.farDist)
            .U8(l.color[0])
            .U8(l.color[1])
            .U8(l.color[2])
            .U8(l.intensityCode);
    return b;
}

std::string TestMapCollision(const std::vector<std::vector<TestMapVertex>>& polygons, unsigned totalVertices) {
    TestMapBytes b;
    b.U32(0xFA9A8550).U8(0).U16((uint32_t)polygons.size()).U16(totalVertices);
    for (const auto& polygon : polygons) {
        b.U8((uint32_t)polygon.size());
        for (const TestMapVertex& v : polygon)
            b.U32((uint32_t)v.x).U32((uint32_t)v.y).U8(v.flags);
    }
    return b;
}

std::string TestMapLocationsStripped(const std::vector<std::pair<unsigned, std::vector<TestMapLocation>>>& lists) {
    TestMapBytes b;
    b.U32(0x090923F8).U32(0);
    for (const auto& [tag, entries] : lists) {
        b.Tag(TEST_MAP_STRIPPED, tag, 0).U16((uint32_t)entries.size());
        for (const TestMapLocation& e : entries)
            b.F32(e.x).F32(e.y).U8(e.angle).U16(e.value);
    }
    return b.Tag(TEST_MAP_STRIPPED, 255, 0);
}

std::string TestMapVisData(float raise, const std::string& heights) {
    return TestMapBytes().Raw("VISD").U32(0).F32(raise).U32((uint32_t)heights.size()).Raw(heights);
}

TestMapBits& TestMapBits::Put(unsigned bitCount, uint32_t value) {
    for (unsigned i = bitCount; i-- > 0;)
        m_bits.push_back((value >> i) & 1);
    return *this;
}

TestMapBits& TestMapBits::Align() {
    while (m_bits.size() % 8)
        m_bits.push_back(false);
    return *this;
}

std::string TestMapBits::Bytes() const {
    std::string out((m_bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < m_bits.size(); ++i)
        if (m_bits[i])
            out[i / 8] = (char)(out[i / 8] | 0x80 >> (i % 8));
    return out;
}

static unsigned TestBitsFor(uint32_t value) {
    unsigned bits = 1;
    while (bits < 32 && value >> bits)
        ++bits;
    return bits;
}

void TestTerrainBlockFromCoefs(const int32_t coefs[16], int32_t samples[16]) {
    // Columns, then rows: (a, b, c, d) gives (a - b - c, a - b + c, a + b - d, a + b + d).
    int32_t t[16];
    for (int k = 0; k < 4; ++k) {
        int32_t a = coefs[k], b = coefs[4 + k], c = coefs[8 + k], d = coefs[12 + k];
        t[k] = a - b - c, t[4 + k] = a - b + c, t[8 + k] = a + b - d, t[12 + k] = a + b + d;
    }
    for (int r = 0; r < 4; ++r) {
        int32_t a = t[4 * r], b = t[4 * r + 1], c = t[4 * r + 2], d = t[4 * r + 3];
        samples[4 * r] = a - b - c, samples[4 * r + 1] = a - b + c, samples[4 * r + 2] = a + b - d,
                    samples[4 * r + 3] = a + b + d;
    }
}

// The coefficients of four outputs; they must divide exactly.
static void TestTerrainForward(int32_t* v, int stride) {
    int32_t o0 = v[0], o1 = v[stride], o2 = v[2 * stride], o3 = v[3 * stride];
    int32_t sum = o0 + o1 + o2 + o3, diff = o2 + o3 - o0 - o1;
    if (sum % 4 || diff % 4 || (o1 - o0) % 2 || (o3 - o2) % 2)
        throw std::runtime_error("heights not made of integer coefficients");
    v[0] = sum / 4, v[stride] = diff / 4, v[2 * stride] = (o1 - o0) / 2, v[3 * stride] = (o3 - o2) / 2;
}

std::string TestTerrainHeightCode(const uint32_t dims[2], const std::vector<int32_t>& heights) {
    TestMapBits bits;
    uint32_t chunks = dims[0] / 32 * (dims[1] / 32);
    for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
        std::vector<std::array<int32_t, 16>> blocks(64);
        for (int b = 0; b < 64; ++b) {
            int bx = b % 8, by = b / 8;
            auto& c = blocks[b];
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    c[4 * r + k] = heights[chunk * 1024 + (4 * by + r) * 32 + 4 * bx + k];
            for (int r = 0; r < 4; ++r)
                TestTerrainForward(&c[4 * r], 1);
            for (int k = 0; k < 4; ++k)
                TestTerrainForward(&c[k], 4);
        }
        int32_t dcMin = INT32_MAX, dcMax = INT32_MIN, escMin = INT32_MAX, escMax = INT32_MIN;
        std::map<uint32_t, uint32_t> codes;  // symbol -> index
        for (auto& c : blocks) {
            dcMin = std::min(dcMin, c[0]), dcMax = std::max(dcMax, c[0]);
            for (int k = 1; k < 16; ++k) {
                bool escaped = c[k] < -512 || c[k] > 510;
                codes[escaped ? 1023u : (uint32_t)(c[k] + 512)] = 0;
                if (escaped)
                    escMin = std::min(escMin, c[k]), escMax = std::max(escMax, c[k]);
            }
        }
        if (escMin > escMax)
            escMin = escMax = 0;
        unsigned dcBits = TestBitsFor((uint32_t)(dcMax - dcMin)), escBits = TestBitsFor((uint32_t)(escMax - escMin));
        bits.Put(16, (uint16_t)dcMin).Put(4, dcBits - 1).Put(16, (uint16_t)escMin).Put(4, escBits - 1).Align();
        // Every symbol gets the same length: a canonical code of consecutive values.
        unsigned length = std::max(1u, TestBitsFor((uint32_t)codes.size() - 1));
        if (codes.size() == 1)
            length = 1;
        unsigned countBits = TestBitsFor((uint32_t)codes.size());
        bits.Put(8, countBits - 1);
        for (unsigned l = 1; l <= 18; ++l)
            bits.Put(countBits, l == length ? (uint32_t)codes.size() : 0);
        uint32_t index = 0;
        for (auto& [symbol, code] : codes) {
            code = index++;
            bits.Put(10, symbol);
        }
        for (auto& c : blocks) {
            bits.Put(dcBits, (uint32_t)(c[0] - dcMin));
            for (int k = 1; k < 16; ++k) {
                bool escaped = c[k] < -512 || c[k] > 510;
                bits.Put(length, codes[escaped ? 1023u : (uint32_t)(c[k] + 512)]);
                if (escaped)
                    bits.Put(escBits, (uint32_t)(c[k] - escMin));
            }
        }
        bits.Align();
    }
    return bits.Bytes();
}

static std::string TestTerrainPacked(const std::vector<uint8_t>& values) {
    TestMapBits bits;
    bits.Put(8, (uint32_t)values.size());
    if (!values.empty()) {
        uint8_t top = *std::max_element(values.begin(), values.end());
        unsigned width = TestBitsFor(top);
        bits.Put(3, width);
        for (uint8_t v : values)
            bits.Put(width, v);
    }
    return bits.Align().Bytes();
}

static std::string TestTerrainShadowRecords(const TestTerrain& t) {
    TestMapBytes out;
    for (size_t i = 0; i < t.shadowRuns.size(); ++i)
        out.U32((uint32_t)t.shadowRuns[i].size()).Raw(t.shadowRuns[i]).Raw(t.cellMasks[i]);
    return out;
}

static std::string TestTerrainNormalMap(const TestTerrain& t) {
    TestMapBytes out;
    out.U8(0);
    for (float v : t.normalMap)
        out.F32(v);
    return out;
}

constexpr uint32_t TEST_TERRAIN_MAGIC = 0x87821134;

std::string TestTerrainStripped(const TestTerrain& t) {
    constexpr unsigned S = TEST_MAP_STRIPPED;
    TestMapBytes out;
    out.U32(TEST_TERRAIN_MAGIC).U32(17);
    out.Tag(S, 0, 9).U8(0x80 | t.viewChunks).U8(96).U8(t.dims[1] / 32 - 1).U8(t.dims[0] / 32 - 1);
    out.U8(t.elevationCode).U16(t.shadowColor).U8(t.ambientCode).U8(t.diffuseCode);
    out.Tag(S, 1, 0).Raw(TestTerrainHeightCode(t.dims, t.heights));
    out.Tag(S, 2, 0).Raw(std::string(t.tileIds.begin(), t.tileIds.end()));
    out.Tag(S, 4, 0).Raw(TestTerrainPacked(t.tileTypes));
    out.Tag(S, 5, 0).Raw(TestTerrainPacked(t.groundTypes));
    out.Tag(S, 3, 0).Raw(std::string(t.variants.begin(), t.variants.end()));
    out.Tag(S, 7, 0).Raw(TestTerrainShadowRecords(t));
    if (t.hasNormalMap)
        out.Tag(S, 3, 0).Raw(TestTerrainNormalMap(t));
    out.Tag(S, 255, 0);
    return out;
}

float TestTerrainElevation(const TestTerrain& t) {
    return (float)(t.elevationCode * 282.74334716796875 / 45720);
}

static std::string TestTerrainList(const std::vector<uint8_t>& values) {
    TestMapBytes out;
    out.U8((uint32_t)values.size());
    return out.Raw(std::string(values.begin(), values.end()));
}

std::string TestTerrainBloated(const TestTerrain& t, const std::vector<uint8_t>& intensity) {
    constexpr unsigned B = TEST_MAP_BLOATED;
    uint32_t samples = t.dims[0] * t.dims[1];
    TestMapBytes out;
    out.U32(TEST_TERRAIN_MAGIC).U32(17);
    out.Tag(B, 0, 26).U32(t.dims[0]).U32(t.dims[1]).F32(t.viewChunks * 3072.0f).F32(TestTerrainElevation(t));
    out.U16(t.shadowColor).F32(t.ambientCode * 2.0f / 255.0f).F32(t.diffuseCode * 2.0f / 255.0f);
    out.Tag(B, 1, 4 * samples);
    for (int32_t h : t.heights)
        out.F32((float)h);
    out.Tag(B, 2, samples).Raw(std::string(t.tileIds.begin(), t.tileIds.end()));
    if (!t.tileTypes.empty())
        out.Tag(B, 4, (uint32_t)t.tileTypes.size() + 1).Raw(TestTerrainList(t.tileTypes));
    if (!t.groundTypes.empty())
        out.Tag(B, 5, (uint32_t)t.groundTypes.size() + 1).Raw(TestTerrainList(t.groundTypes));
    out.Tag(B, 3, samples / 4).Raw(std::string(t.variants.begin(), t.variants.end()));
    out.Tag(B, 9, samples).Raw(std::string(intensity.begin(), intensity.end()));
    std::string shadows = TestTerrainShadowRecords(t);
    out.Tag(B, 7, (uint32_t)shadows.size()).Raw(shadows);
    if (t.hasNormalMap)
        out.Tag(B, 3, 17).Raw(TestTerrainNormalMap(t));
    out.Tag(B, 255, 0);
    return out;
}

TestTerrain TestTerrainRandom(uint32_t seed, uint32_t dimsX, uint32_t dimsY, unsigned tiles, bool gentle) {
    std::mt19937 random(seed);
    TestTerrain t;
    t.dims[0] = dimsX;
    t.dims[1] = dimsY;
    uint32_t samples = dimsX * dimsY, chunks = samples / 1024;
    t.heights.resize(samples);
    for (uint32_t chunk = 0; chunk < chunks; ++chunk)
        for (int b = 0; b < 64; ++b) {
            int32_t coefs[16], block[16];
            coefs[0] = (int32_t)(random() % 4000) - 2000;
            for (int k = 1; k < 16; ++k) {
                // Mostly small, now and then one that needs the escape.
                uint32_t pick = random() % 16;
                coefs[k] = pick < 10 ? (int32_t)(random() % 9) - 4 : pick < 15 ? (int32_t)(random() % 101) - 50
                                                                              : (int32_t)(random() % 4001) - 2000;
            }
            if (gentle) {
                coefs[0] = 10 * (int32_t)(b % 8) + 7 * (int32_t)(b / 8) + 30 * (int32_t)chunk + (int32_t)(random() % 5);
                for (int k = 1; k < 16; ++k)
                    coefs[k] = (int32_t)(random() % 5) - 2;
            }
            TestTerrainBlockFromCoefs(coefs, block);
            int bx = b % 8, by = b / 8;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    t.heights[chunk * 1024 + (4 * by + r) * 32 + 4 * bx + k] = block[4 * r + k];
        }
    t.tileIds.resize(samples);
    for (auto& id : t.tileIds)
        id = (uint8_t)(random() % tiles);
    for (unsigned i = 0; i < tiles; ++i) {
        t.tileTypes.push_back((uint8_t)(random() % 8));
        t.groundTypes.push_back((uint8_t)(random() % 100));
    }
    t.variants.resize(samples / 4);
    for (auto& v : t.variants)
        v = (uint8_t)random();
    for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
        std::string runs;
        // Rows of runs summing to 272 bits.
        for (int row = 0; row < 272; ++row) {
            uint32_t first = 18 + random() % 237;
            runs += (char)first;
            runs += (char)(272 - first);
        }
        t.shadowRuns.push_back(runs);
        std::string mask(128, '\0');
        for (auto& m : mask)
            m = (char)random();
        t.cellMasks.push_back(mask);
    }
    t.viewChunks = (uint8_t)(random() % 64);
    t.elevationCode = (uint8_t)(random() % 255);
    t.ambientCode = (uint8_t)random();
    t.diffuseCode = (uint8_t)random();
    return t;
}

std::string TestMapOccluders(const std::vector<TestMapOccluder>& occluders, int count) {
    TestMapBytes b;
    b.Raw("BCUF").U32(1).U8(0).U16(count < 0 ? (uint32_t)occluders.size() : (uint32_t)count);
    for (const TestMapOccluder& o : occluders) {
        b.U8((uint32_t)o.corners.size()).U32(o.id);
        for (const std::array<float, 3>& c : o.corners)
            b.F32(c[0]).F32(c[1]).F32(c[2]);
    }
    return b.U8(255);
}

std::string TestMapCubeMaps(const std::vector<TestMapCubeSample>& samples) {
    TestMapBytes b;
    b.Raw("CUBE").U32(2).U8(0).U16((uint32_t)samples.size());
    for (const TestMapCubeSample& s : samples) {
        uint32_t size = s.declaredSize == 0xFFFFFFFF ? (uint32_t)s.dds.size() : s.declaredSize;
        b.U32(size).F32(s.x).F32(s.y).F32(s.z).U32(s.flags).Raw(s.dds);
    }
    return b.U8(255);
}

std::string TestMapShore(const std::vector<TestMapShoreChain>& chains, uint32_t version) {
    TestMapBytes b;
    b.Raw("ROHS").U32(version).U32((uint32_t)chains.size());
    for (const TestMapShoreChain& c : chains) {
        b.U32(c.flags).F32(c.height).F32(c.opacity).F32(c.frequency).U32((uint32_t)c.points.size());
        for (const std::pair<float, float>& p : c.points)
            b.F32(p.first).F32(p.second);
        b.U32(c.texture);
    }
    return b.Tag(2, 255, 0);
}
