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
