#pragma once
// A flat fixture terrain with one zone over it, for the ground-cover tests.

#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Zones/ZnApi.h"
#include "Tests/Support/TestZones.h"

#include "Engine/Map/Zones/ZnMap.h"
#include "Engine/Model/ModelApi.h"

#include <functional>
#include <string>
#include <vector>

namespace ZnTest {

constexpr float kSize = 6144;  // 64 x 64 samples

// A flat terrain 100 units above altitude 0 (z grows downward) on tile 0 of ground type 0,
// reshaped per test.
struct Fixture {
    Terrain* terrain = nullptr;
    ZoneComponent* zones = nullptr;
    TerrainRect rect;

    explicit Fixture(TerrainRect r = {0, 0, kSize, kSize}) : rect(r) {
        const uint32_t dims[2] = {(uint32_t)((r.x1 - r.x0) / 96), (uint32_t)((r.y1 - r.y0) / 96)};
        terrain = TerrainAlloc(dims, r, 0);
        SetHeights([](uint32_t, uint32_t) { return -100.0f; });
        terrain->mapMgr.tileGroundTypes.Add(0);
        terrain->mapMgr.tileTypes.Add(0);
    }
    ~Fixture() {
        if (zones)
            ZonesDestroy(zones);
        TerrainDestroy(terrain);
        // The model files' records that population and the atlas read stay cached until then.
        ModelShutdown();
    }
    void SetHeights(const std::function<float(uint32_t, uint32_t)>& height) {
        for (uint32_t y = 0; y <= terrain->dims[1]; ++y)
            for (uint32_t x = 0; x <= terrain->dims[0]; ++x)
                SampleGridAt(terrain->mapMgr.heights, x, y) = height(x, y);
        TerrainComputeChunkRanges(terrain);
    }
    // One zone over the whole map (or the polygon given) with the definition's layers.
    // False when the chunk does not convert or load.
    bool Load(const std::vector<TestZoneLayer>& layers, uint16_t altitudeCode = 32768, uint8_t seed = 7,
              TestZonePolygon polygon = {}) {
        if (polygon.empty())
            polygon = {{rect.x0 - 10, rect.y0 - 10}, {rect.x0 - 10, rect.y1 + 10}, {rect.x1 + 10, rect.y1 + 10},
                       {rect.x1 + 10, rect.y0 - 10}};
        TestZonesChunk chunk;
        TestZoneDef def;
        def.id = 1;
        def.layers = layers;
        chunk.defs = {def};
        std::vector<uint32_t> indices;
        std::vector<uint8_t> codes;
        for (size_t i = 0; i < layers.size(); ++i)
            for (size_t m = 0; m < layers[i].flags.size(); ++m) {
                indices.push_back((uint32_t)indices.size());
                codes.push_back(0);
            }
        chunk.texSizes = {indices, codes};
        std::string stripped = TestZonesStripped(chunk, {{1, seed, altitudeCode, polygon}});
        TArray<uint8_t> bloated;
        if (ZonesBloat(rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated) != 1)
            return false;
        if (zones)
            ZonesDestroy(zones);
        zones = ZonesCreateFromData(rect, 0, bloated.Count(), bloated.Ptr(), TestZonesNames(chunk.defs).c_str());
        if (!zones)
            return false;
        ZonesSetTerrain(zones, terrain);
        return true;
    }
    void MoveTo(float x, float y) { ZonesUpdate(zones, Vec3{x, y, -500}, Vec3{x + 100, y, -100}); }
    std::vector<ZonePlacement> Collect(unsigned minLevel = 1, uint32_t skip = 0) {
        TArray<ZonePlacement> out;
        ZonesCollectPlacements(zones, minLevel, skip, &out);
        return std::vector<ZonePlacement>(out.Ptr(), out.Ptr() + out.Count());
    }
    // Every prop of the level's window, with its chunk; the site is right for one layer only
    // (a group holds its props in creation order).
    struct Placed {
        int cx, cy;
        unsigned site;
        ZoneProp prop;
    };
    std::vector<Placed> Props(unsigned level) {
        std::vector<Placed> out;
        const RectI& a = zones->zoneMap.levels[level].active;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) {
                unsigned count, mask;
                ZoneProp* props = ZoneMapCellProps(&zones->zoneMap, level, x, y, &count, &mask);
                unsigned site = 0;
                for (unsigned k = 0; k < count; ++k, ++site) {
                    while (!(mask >> site & 1))
                        ++site;
                    out.push_back({x, y, site, props[k]});
                }
            }
        return out;
    }
};

inline TestZoneLayer Layer(float spacing, uint8_t pattern, float density, float scale = 0, std::vector<uint32_t> flags = {0},
                    float radius = 2) {
    TestZoneLayer layer;
    layer.spacing = spacing;
    layer.pattern = pattern;
    layer.density = density;
    layer.scale = scale;
    layer.radius = radius;
    layer.flags = flags;
    layer.probabilities.clear();
    for (size_t i = 0; i < flags.size(); ++i)
        layer.probabilities.push_back((float)(i + 1) / (float)flags.size());
    return layer;
}

}  // namespace ZnTest
