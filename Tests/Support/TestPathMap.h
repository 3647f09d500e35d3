#pragma once
// Fixture maps for the path build: a shaped terrain, collision polygons written as the
// collision chunk stores them, props whose path data (walls, a bridge deck with portals to the
// ground, seed points) are set as the props' expansion leaves them, and the path chunk's
// Stripped stage. Also the checksum of a Bloated chunk as the conversion computes it.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/MapParams.h"
#include "Engine/Map/Path/PathRecord.h"

#include <stdint.h>
#include <string>
#include <vector>

struct Terrain;
struct Collision;
struct Props;

struct TestCollisionVertex {
    int32_t x, y;
    uint8_t flags = 0;  // 1, 2: the edge to the next vertex is a portal of side one, two
};
// The collision chunk's bytes: signature, version, counts, then each polygon's vertices.
std::string TestCollisionChunk(const std::vector<std::vector<TestCollisionVertex>>& polygons);

// The path chunk's Stripped stage: header, start points, the expected checksum, the end.
std::string TestPathStripped(uint32_t sequence, const std::vector<Vec2>& starts, uint32_t expected);

enum TestPathMapKind {
    TEST_PATH_MAP_PILLARS,  // flat ground of 2 x 2 chunks with two collision pillars
    TEST_PATH_MAP_BRIDGE,   // the pillars and a bridge prop: a deck plane with portals at both ends
    TEST_PATH_MAP_NOISE,    // noisy ground of 2 x 2 chunks, steep in places, one pillar
};

struct TestPathMap {
    TestPathMap() = default;
    TestPathMap(const TestPathMap&) = delete;
    TestPathMap& operator=(const TestPathMap&) = delete;
    ~TestPathMap();

    Terrain* terrain = nullptr;
    Collision* collision = nullptr;
    Props* props = nullptr;
    MapParams params = {};
    std::vector<Vec2> starts;
    // The bridge deck's plane and a point on it, and the ground on either side.
    Vec2 deckPoint = {0, 0};
    Vec2 westOfDeck = {0, 0}, eastOfDeck = {0, 0};
};

void TestPathMapMake(TestPathMapKind kind, TestPathMap* map);
// PathBloat of the Stripped bytes over the map; false when it fails.
bool TestPathMapBloat(const TestPathMap& map, const std::string& stripped, std::string* bloated);
// CRC-32 of record 8's body exclusive-or CRC-32 of record 13's body; 0 when the records
// are not found.
uint32_t TestPathChecksum(const std::string& bloated);
