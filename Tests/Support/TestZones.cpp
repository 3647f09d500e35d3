#include "Tests/Support/TestZones.h"

#include "Tests/Support/TestMapFile.h"

static uint32_t ModelCount(const TestZoneDef& def) {
    if (def.modelCount >= 0)
        return (uint32_t)def.modelCount;
    uint32_t sum = 0;
    for (const TestZoneLayer& layer : def.layers)
        sum += (uint32_t)layer.probabilities.size();
    return sum;
}

// N, M and the arrays.
static void DefBody(TestMapBytes* b, const TestZoneDef& def) {
    b->U32((uint32_t)def.layers.size()).U32(ModelCount(def));
    for (const TestZoneLayer& l : def.layers)
        b->U32(l.fadeKind);
    for (const TestZoneLayer& l : def.layers)
        b->F32(l.spacing);
    for (const TestZoneLayer& l : def.layers)
        b->F32(l.radius);
    for (const TestZoneLayer& l : def.layers)
        b->F32(l.density);
    for (const TestZoneLayer& l : def.layers)
        b->F32(l.scale);
    for (const TestZoneLayer& l : def.layers)
        b->U8(l.pattern);
    for (const TestZoneLayer& l : def.layers)
        b->U32((uint32_t)l.probabilities.size());
    for (const TestZoneLayer& l : def.layers)
        for (float p : l.probabilities)
            b->F32(p);
    for (const TestZoneLayer& l : def.layers)
        for (uint32_t f : l.flags)
            b->U32(f);
}

static std::string TexSizes(const TestZoneTexSizes& t) {
    TestMapBytes body;
    body.U8((uint32_t)t.indices.size());
    for (uint32_t index : t.indices)
        body.U32(index);
    for (size_t k = 0; k < t.codes.size(); k += 2)
        body.U8((uint32_t)(t.codes[k] | (k + 1 < t.codes.size() ? t.codes[k + 1] << 4 : 0)));
    return TestMapBytes().Tag(TEST_MAP_BLOATED, 2, (uint32_t)body.Str().size()).Raw(body);
}

static std::string End(uint32_t length) {
    return TestMapBytes().Tag(TEST_MAP_BLOATED, 255, length);
}

std::u16string TestZonesNames(const std::vector<TestZoneDef>& defs) {
    std::u16string names;
    for (size_t d = 0; d < defs.size(); ++d) {
        uint32_t count = ModelCount(defs[d]);
        for (uint32_t m = 0; m < count; ++m) {
            // Built piece by piece: GCC 12 warns (falsely) of an overlap in "m" + a temporary.
            std::string name = "m";
            name += std::to_string(d);
            name += '_';
            name += std::to_string(m);
            names.append(name.begin(), name.end());
            names.push_back(0);
        }
    }
    names.push_back(0);
    return names;
}

static void Vertices(TestMapBytes* b, const TestZonePolygon& vertices) {
    b->U32((uint32_t)vertices.size());
    for (const auto& v : vertices)
        b->F32(v.first).F32(v.second);
}

std::string TestZonesStripped(const TestZonesChunk& chunk, const std::vector<TestZoneStripped>& zones) {
    TestMapBytes b;
    b.U32(chunk.magic).U8(chunk.version);
    b.Tag(TEST_MAP_STRIPPED, 1, 0).U32(0).U32((uint32_t)chunk.defs.size());
    for (const TestZoneDef& def : chunk.defs) {
        b.U32(def.id);
        for (char16_t c : def.name)
            b.U16(c);
        b.U16(0);
        DefBody(&b, def);
    }
    b.Raw(TexSizes(chunk.texSizes));
    b.Tag(TEST_MAP_STRIPPED, 3, 0).U32(0).U32((uint32_t)zones.size());
    for (const TestZoneStripped& z : zones) {
        b.U32(z.defId).U8(z.seed).U16(z.altitudeCode);
        Vertices(&b, z.vertices);
    }
    b.Raw(End(chunk.endLength));
    return b;
}

std::string TestZonesBloated(const TestZonesChunk& chunk, const std::vector<TestZoneBloated>& zones,
                             const std::string& coverage) {
    TestMapBytes defs;
    defs.U32((uint32_t)chunk.defs.size());
    for (const TestZoneDef& def : chunk.defs) {
        defs.U32(def.id);
        DefBody(&defs, def);
    }
    TestMapBytes zoneBytes;
    zoneBytes.U32((uint32_t)zones.size());
    for (const TestZoneBloated& z : zones) {
        zoneBytes.U32(z.defId).U8(z.seed).F32(z.altitude);
        Vertices(&zoneBytes, z.vertices);
        zoneBytes.U32(z.coverageOffset);
        for (int32_t c : z.cells)
            zoneBytes.U32((uint32_t)c);
    }
    TestMapBytes b;
    b.U32(chunk.magic).U32(chunk.version);
    b.Tag(TEST_MAP_BLOATED, 1, (uint32_t)defs.Str().size()).Raw(defs);
    b.Raw(TexSizes(chunk.texSizes));
    b.Tag(TEST_MAP_BLOATED, 3, (uint32_t)zoneBytes.Str().size()).Raw(zoneBytes);
    b.Tag(TEST_MAP_BLOATED, 4, (uint32_t)coverage.size()).Raw(coverage);
    b.Raw(End(chunk.endLength));
    return b;
}
