#pragma once
// Zones chunks for the tests, written from the chunk format: the Stripped stage as shipped
// and the Bloated stage as the local cache keeps it.

#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

struct TestZoneLayer {
    uint32_t fadeKind = 0;
    float spacing = 10;
    float radius = 5;
    float density = 1;
    float scale = 0.25f;
    uint8_t pattern = 0;
    std::vector<float> probabilities{1};  // one per model
    std::vector<uint32_t> flags{0};
};

struct TestZoneDef {
    uint32_t id = 0;
    std::u16string name = u"Def";  // Stripped only
    std::vector<TestZoneLayer> layers{TestZoneLayer{}};
    int64_t modelCount = -1;  // M as stored; -1: the layers' sum
};

using TestZonePolygon = std::vector<std::pair<float, float>>;

struct TestZoneStripped {
    uint32_t defId = 0;
    uint8_t seed = 0;
    uint16_t altitudeCode = 32768;
    TestZonePolygon vertices;
};

struct TestZoneBloated {
    uint32_t defId = 0;
    uint8_t seed = 0;
    float altitude = 0;
    TestZonePolygon vertices;
    uint32_t coverageOffset = 0;
    int32_t cells[4] = {0, 0, 0, 0};
};

struct TestZoneTexSizes {
    std::vector<uint32_t> indices;  // into the names read so far
    std::vector<uint8_t> codes;     // 4-bit size codes
};

struct TestZonesChunk {
    uint32_t magic = 0x59220320;
    uint32_t version = 10;
    std::vector<TestZoneDef> defs;
    TestZoneTexSizes texSizes;
    uint32_t endLength = 0;  // declared by the end record, whose body is empty
};

// The M names of each definition, in order: "m<def>_<model>".
std::u16string TestZonesNames(const std::vector<TestZoneDef>& defs);
std::string TestZonesStripped(const TestZonesChunk& chunk, const std::vector<TestZoneStripped>& zones);
std::string TestZonesBloated(const TestZonesChunk& chunk, const std::vector<TestZoneBloated>& zones,
                             const std::string& coverage);
