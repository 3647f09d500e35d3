#pragma once
// Map files for the tests, written from the file format: chunk ids, the Header, dependency
// lists, tagged records and the chunks of the map's small components. The smallest map file
// is a Header and Map Parameters.

#include <stdint.h>
#include <string>
#include <array>
#include <utility>
#include <vector>

enum : unsigned {
    TEST_MAP_RAW = 0,
    TEST_MAP_STRIPPED = 1,
    TEST_MAP_BLOATED = 2,
};

enum : unsigned {
    TEST_MAP_DATA = 0,
    TEST_MAP_DEPENDENCIES = 1,
};

// Little-endian fields, appended.
class TestMapBytes {
public:
    TestMapBytes& U8(uint32_t v);
    TestMapBytes& U16(uint32_t v);
    TestMapBytes& U32(uint32_t v);
    TestMapBytes& F32(float v);
    TestMapBytes& Raw(const std::string& bytes);
    // A record header: the tag, and outside the Stripped stage a 32-bit body length.
    TestMapBytes& Tag(unsigned stage, unsigned tag, uint32_t length);
    const std::string& Str() const { return m_bytes; }
    operator const std::string&() const { return m_bytes; }

private:
    std::string m_bytes;
};

uint32_t TestMapId(unsigned component, unsigned chunkType, unsigned stage);

struct TestMapChunk {
    unsigned component;
    unsigned chunkType;
    unsigned stage;
    std::string bytes;
};

// A container of type (3: client maps) with the chunks in the order given.
std::string TestMapFileMake(unsigned type, const std::vector<TestMapChunk>& chunks);

std::string TestMapHeader(uint32_t version = 3);
// The guid words as stored, that is XOR-ed with the file name's key already.
std::string TestMapParams(float left, float top, float right, float bottom, uint32_t flags,
                          const uint32_t storedGuid[4] = nullptr);
// A Dependencies chunk of names, each followed by its NUL in the string.
std::string TestMapDependencies(const std::u16string& names);
// Header and Map Parameters (of a 6144 x 6144 map of version 3) in stage.
std::vector<TestMapChunk> TestMapSmallest(unsigned stage);

struct TestMapStart {
    int32_t x, y;
    int8_t angle;
    uint32_t value;
};
// The mission chunk: header, camera, lists 0 and 1, and list 2 unless hasPoints is false.
std::string TestMapMission(const std::vector<TestMapStart>& list0, const std::vector<TestMapStart>& list1,
                           const std::vector<std::pair<float, float>>& points, bool hasPoints = true);

struct TestMapLightRecord {
    int32_t x, y, z;
    uint32_t nearDist, farDist;
    uint8_t color[3];
    uint8_t intensityCode;
};
std::string TestMapLight(const std::vector<TestMapLightRecord>& lights);

struct TestMapVertex {
    int32_t x, y;
    uint8_t flags;
};
// totalVertices: the count the header declares.
std::string TestMapCollision(const std::vector<std::vector<TestMapVertex>>& polygons, unsigned totalVertices);

struct TestMapLocation {
    float x, y;
    uint8_t angle;
    uint16_t value;
};
// Shipped locations: the header, a record per list given, then the end tag.
std::string TestMapLocationsStripped(const std::vector<std::pair<unsigned, std::vector<TestMapLocation>>>& lists);

// Visibility heights: a header, then the bytes (offset table and chunk codes) as given.
std::string TestMapVisData(float raise, const std::string& heights);

// Bits appended most significant first, as the terrain's coded records store them.
class TestMapBits {
public:
    TestMapBits& Put(unsigned bitCount, uint32_t value);
    // Pads with 0 to the next byte.
    TestMapBits& Align();
    std::string Bytes() const;  // the last byte padded

private:
    std::vector<bool> m_bits;
};

// A terrain chunk's content: grids in grid order (a page of 32 x 32 per chunk, chunks
// row-major), tile variants per chunk as 32 rows of 8 bytes, the header's codes as the
// Stripped stage stores them.
struct TestTerrain {
    uint32_t dims[2] = {32, 32};
    uint8_t viewChunks = 4;
    uint8_t elevationCode = 127;
    uint16_t shadowColor = 0x1234;
    uint8_t ambientCode = 64;
    uint8_t diffuseCode = 96;
    std::vector<int32_t> heights;
    std::vector<uint8_t> tileIds;
    std::vector<uint8_t> tileTypes;
    std::vector<uint8_t> groundTypes;
    std::vector<uint8_t> variants;
    std::vector<std::string> shadowRuns;  // per chunk
    std::vector<std::string> cellMasks;   // per chunk, 128 bytes
    bool hasNormalMap = false;
    float normalMap[4] = {};  // normal scale, shiny height, shiny scale, shiny strength
};

// A terrain of dims with random heights (whole units, each block a transform's output),
// tiles, variants and shadow records, from seed. Gentle heights rise slowly with little
// noise; the others jump, with coefficients that need the escape.
TestTerrain TestTerrainRandom(uint32_t seed, uint32_t dimsX, uint32_t dimsY, unsigned tiles = 3,
                              bool gentle = false);
// The coded heights of the dims grid; every block must come from integer coefficients.
std::string TestTerrainHeightCode(const uint32_t dims[2], const std::vector<int32_t>& heights);
// A block's sixteen samples from its coefficients (row-major).
void TestTerrainBlockFromCoefs(const int32_t coefs[16], int32_t samples[16]);
std::string TestTerrainStripped(const TestTerrain& terrain);
// The Bloated stage with the intensities given (grid order).
std::string TestTerrainBloated(const TestTerrain& terrain, const std::vector<uint8_t>& intensity);
// The header's values as the Bloated stage stores them.
float TestTerrainElevation(const TestTerrain& terrain);

struct TestMapOccluder {
    uint32_t id;
    std::vector<std::array<float, 3>> corners;
};
// The occluders chunk: header, start tag, count, the occluders and the end tag. count, when
// not -1, is the count declared in place of the list's size.
std::string TestMapOccluders(const std::vector<TestMapOccluder>& occluders, int count = -1);

struct TestMapCubeSample {
    float x, y, z;
    uint32_t flags;
    std::string dds;
    uint32_t declaredSize = 0xFFFFFFFF;  // the data size written; the default is the data's own
};
std::string TestMapCubeMaps(const std::vector<TestMapCubeSample>& samples);

struct TestMapShoreChain {
    uint32_t flags;  // bit 0: loop
    float height, opacity, frequency;
    std::vector<std::pair<float, float>> points;
    uint32_t texture;  // index into the chunk's dependency list
};
// The shore chunk: magic, version, chain count, the chains and the end tag.
std::string TestMapShore(const std::vector<TestMapShoreChain>& chains, uint32_t version = 3);
