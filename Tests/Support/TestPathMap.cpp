#include "Tests/Support/TestPathMap.h"

#include "Base/Rtl/Crc.h"
#include "Engine/Map/Collision/Collision.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Tests/Support/TestTerrainLod.h"

#include <string.h>

namespace {

void Put(std::string* s, const void* p, size_t n) {
    s->append((const char*)p, n);
}
void U8(std::string* s, uint8_t v) {
    Put(s, &v, 1);
}
void U16(std::string* s, uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    Put(s, b, 2);
}
void U32(std::string* s, uint32_t v) {
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    Put(s, b, 4);
}
void F32(std::string* s, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    U32(s, v);
}

PathRecord Rec(float x, float y, int16_t map, uint32_t flags = 0, int16_t portalId = 0, int16_t target = 0) {
    return {x, y, 0, map, 0, flags, portalId, target};
}

// A closed chain of records around a box, corners counter-clockwise from the south-west;
// edge k (from corner k) carries portal[k] when non-zero (its id), leading to target.
void Box(TArray<PathRecord>* out, float x0, float y0, float x1, float y1, int16_t map, const int16_t portal[4],
         int16_t target, TArray<Vec2>* portalPoints) {
    const float xs[5] = {x0, x1, x1, x0, x0};
    const float ys[5] = {y0, y0, y1, y1, y0};
    for (int k = 0; k < 5; ++k) {
        uint32_t flags = k == 4 ? (uint32_t)PATH_RECORD_CHAIN_END : 0u;
        int16_t id = 0;
        if (k < 4 && portal[k]) {
            flags |= PATH_RECORD_PORTAL | PATH_RECORD_PORTAL_SIDE_ONE;
            id = portal[k];
            if (portalPoints) {
                portalPoints->Add({xs[k], ys[k]});
                portalPoints->Add({xs[k + 1], ys[k + 1]});
            }
        }
        out->Add(Rec(xs[k], ys[k], map, flags, id, k < 4 && portal[k] ? target : 0));
    }
}

}  // namespace

std::string TestCollisionChunk(const std::vector<std::vector<TestCollisionVertex>>& polygons) {
    std::string s;
    U32(&s, COLLISION_SIGNATURE);
    U8(&s, COLLISION_VERSION);
    U16(&s, (uint16_t)polygons.size());
    size_t total = 0;
    for (const auto& p : polygons)
        total += p.size();
    U16(&s, (uint16_t)total);
    for (const auto& p : polygons) {
        U8(&s, (uint8_t)p.size());
        for (const TestCollisionVertex& v : p) {
            U32(&s, (uint32_t)v.x);
            U32(&s, (uint32_t)v.y);
            U8(&s, v.flags);
        }
    }
    return s;
}

std::string TestPathStripped(uint32_t sequence, const std::vector<Vec2>& starts, uint32_t expected) {
    std::string s;
    U32(&s, 0xEEFE704C);
    U8(&s, 12);
    U32(&s, sequence);
    U8(&s, 7);
    U16(&s, (uint16_t)starts.size());
    for (const Vec2& p : starts) {
        F32(&s, p.x);
        F32(&s, p.y);
    }
    U8(&s, 14);
    U32(&s, expected);
    U8(&s, 0);
    U8(&s, 255);
    return s;
}

TestPathMap::~TestPathMap() {
    if (props)
        PropsDestroy(props);
    if (collision)
        CollisionDestroy(collision);
    if (terrain)
        TerrainDestroy(terrain);
}

void TestPathMapMake(TestPathMapKind kind, TestPathMap* m) {
    m->terrain = TestTerrainShaped(kind == TEST_PATH_MAP_NOISE ? TEST_SHAPE_NOISE : TEST_SHAPE_FLAT, 2, 2, 3);
    const float size = 2 * 3072;
    MapParamsInit(&m->params, {size, size});
    // The shaped terrain lies at (0, 0).
    m->params.left = 0;
    m->params.top = 0;
    m->params.right = size;
    m->params.bottom = size;
    m->params.flags = 0;
    // Two square pillars, the first vertex repeated to close each.
    std::vector<std::vector<TestCollisionVertex>> pillars = {
        {{1000, 1000}, {1300, 1000}, {1300, 1300}, {1000, 1300}, {1000, 1000}},
        {{4000, 2500}, {4250, 2600}, {4150, 2850}, {3900, 2750}, {4000, 2500}},
    };
    if (kind == TEST_PATH_MAP_NOISE)
        pillars.pop_back();
    std::string bytes = TestCollisionChunk(pillars);
    m->collision = CollisionLoad((uint32_t)bytes.size(), bytes.data(), 1);
    m->props = PropsCreate({0, 0, size, size});
    m->starts = {{2501, 3003}, {600, 5001.5f}};
    if (kind == TEST_PATH_MAP_BRIDGE) {
        // The deck's footprint on the ground is a hole whose west and east sides lead onto
        // the deck (plane 1), whose own west and east sides lead back.
        const int16_t groundPortals[4] = {0, 2, 0, 1};
        const int16_t deckPortals[4] = {0, 2, 0, 1};
        Box(&m->props->collisionPoints, 2000, 4000, 3000, 4400, 0, groundPortals, 1, &m->props->portalPoints);
        Box(&m->props->collisionPoints, 2000, 4000, 3000, 4400, 1, deckPortals, 0, nullptr);
        m->props->collisionPoints.Add(Rec(2500, 4200, 1, PATH_RECORD_SEED));
        m->props->planeProps.Add(0);
        m->props->planeProps.Add(0);
        m->deckPoint = {2500, 4200};
        m->westOfDeck = {1800, 4200};
        m->eastOfDeck = {3200, 4200};
    }
}

bool TestPathMapBloat(const TestPathMap& m, const std::string& stripped, std::string* bloated) {
    MsProgress progress(nullptr, nullptr);
    progress.Push(1.0f);
    TArray<uint8_t> out;
    bool ok = PathBloat(MapParamsVersion(&m.params), &m.params, m.params.flags, (uint32_t)stripped.size(),
                        stripped.data(), m.terrain, m.props, nullptr, m.collision, &progress, &out);
    progress.Pop();
    bloated->assign((const char*)out.Ptr(), out.Count());
    return ok;
}

uint32_t TestPathChecksum(const std::string& b) {
    const uint8_t* p = (const uint8_t*)b.data();
    size_t n = b.size(), at = 12;
    uint32_t crc = 0;
    bool maps = false, grid = false;
    while (at + 5 <= n) {
        uint8_t tag = p[at];
        uint32_t len = p[at + 1] | p[at + 2] << 8 | p[at + 3] << 16 | (uint32_t)p[at + 4] << 24;
        at += 5;
        if (at + len > n)
            return 0;
        if (tag == 8) {
            crc ^= CrcCompute(0, p + at, len);
            maps = true;
        } else if (tag == 13) {
            crc ^= CrcCompute(0, p + at, len);
            grid = true;
        }
        at += len;
        if (tag == 255)
            break;
    }
    return maps && grid ? crc : 0;
}
