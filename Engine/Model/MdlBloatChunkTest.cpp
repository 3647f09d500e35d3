#include "Engine/Model/MdlBloat.h"

#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Packed = std::vector<std::pair<uint32_t, std::string>>;
using Expanded = std::map<uint32_t, std::string>;

std::string Words(const std::vector<uint32_t>& words) {
    TestModelBytes b;
    for (uint32_t w : words)
        b.Put(w);
    return b.bytes;
}

std::string Lights(uint32_t n) {
    return Words({n}) + std::string(28 * n, '\x01');
}

// Each packed chunk alone: what it expands to, and whether the file fails.
TEST(MdlBloatChunks, EachChunkExpandsOrFailsByItsForm) {
    TestPackedGeometry manyGeosets;
    manyGeosets.sectionFlags = MODEL_GEOM_SECTION_GEOSETS;
    std::string tooMany = manyGeosets.Chunk() + Words({255});
    TestPackedSkeleton noSequences;
    noSequences.sequences.clear();
    TestPackedSkeleton manyMarkers;
    manyMarkers.markers.assign(256, {0, 1});
    TestPackedGeometry lights;
    lights.sections = {{MODEL_GEOM_SECTION_LIGHTS, Lights(4)}};
    TestPackedGeometry fiveLights;
    fiveLights.sections = {{MODEL_GEOM_SECTION_LIGHTS, Lights(5)}};
    TestPackedGeometry streaks;
    streaks.sections = {{MODEL_GEOM_SECTION_STREAKS, Words({33, 1}) + std::string(16 * 33 + 84, '\0')}};
    TestPackedGeometry clouds;
    clouds.sections = {{MODEL_GEOM_SECTION_CLOUDS, Words({88 + 80 + 24, 1, 1, 1}) + std::string(192, '\0')}};
    TestPackedGeometry badClouds = clouds;
    badClouds.sections[0].second = Words({88 + 80, 1, 1, 1}) + std::string(168, '\0');
    TestPackedGeometry meshes;
    meshes.sections = {{MODEL_GEOM_SECTION_MESHES, Words({1, 3, 0})}};
    const std::string cameras = Words({1, 0});
    const struct {
        const char* what;
        Packed packed;
        int result;
        Expanded want;  // every chunk but 4012
    } cases[] = {
        {"geometry of 1 byte", {{3000, "\x01"}}, 1, {}},
        {"geometry of 4 bytes", {{3000, "\x01\x02\x03\x04"}}, 1, {}},
        {"skeleton of 4 bytes", {{3001, "\x01\x02\x03\x04"}}, 1, {}},
        {"geometry shorter than its header", {{3000, std::string(47, '\0')}}, 0, {}},
        {"skeleton shorter than its header", {{3001, std::string(43, '\0')}}, 0, {}},
        {"geometry with a byte left over", {{3000, lights.Chunk() + "x"}}, 0, {}},
        {"five lights", {{3000, fiveLights.Chunk()}}, 0, {}},
        {"255 geosets", {{3000, tooMany}}, 0, {}},
        {"33 streak systems", {{3000, streaks.Chunk()}}, 0, {}},
        {"a cloud byte count that is not the records'", {{3000, badClouds.Chunk()}}, 0, {}},
        {"a mesh without vertices", {{3000, meshes.Chunk()}}, 0, {}},
        {"no sequences", {{3001, noSequences.Chunk()}}, 0, {}},
        {"256 markers", {{3001, manyMarkers.Chunk()}}, 0, {}},
        {"texture paths", {{3003, Words({1, 0})}}, 1, {{4005, Words({0})}}},
        {"sound paths of format 2", {{3004, Words({2, 0})}}, 0, {}},
        {"material paths of 3 bytes", {{3008, "\x01\0\0"}}, 0, {}},
        {"attach paths", {{3009, Words({1, 1}) + std::string("a\0\0\0", 4)}}, 1, {{4014, Words({1}) + std::string("a\0\0\0", 4)}}},
        {"cameras keep their format word", {{3006, cameras}}, 1, {{4009, cameras}}},
        {"cameras of format 2", {{3006, Words({2, 0})}}, 0, {}},
        {"a sight chunk of 4 bytes", {{3007, Words({1})}}, 1, {}},
        {"a sight chunk of no groups", {{3007, Words({1, 0})}}, 0, {}},
        {"a collision chunk of 7 bytes", {{3002, std::string(7, '\x02')}}, 1, {}},
        {"a collision chunk of no records", {{3002, Words({2, 0})}}, 1, {{4004, Words({2, 0})}}},
        {"a collision chunk of format 1", {{3002, Words({1, 0})}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int result = -1;
        Expanded got = TestModelExpand(c.packed, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(got.count(4012), 1u);
        got.erase(4012);
        EXPECT_EQ(got, c.want);
    }
}

// The report names the file, chunk, size and flags, then the checksum of the chunk's bytes.
TEST(MdlBloatChunks, TheFailureReportCarriesTheChecksumOfTheChunk) {
    TestLogLines log;
    int result = -1;
    TestModelExpand({{3003, Words({2})}}, &result);
    EXPECT_EQ(result, 0);
    // 0xA20B56F5, then for each byte c: ((sum ^ c ^ (c << 2)) << 1) mod 2^32, by hand for
    // the bytes 02 00 00 00.
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Model Decomp failed on 'Test.mdl' chunk 3003 size 4 flags 0",
                                                          "checksum 20b56ff0"}));
    // A failed geometry reports its class flags.
    TestPackedGeometry g;
    g.classFlags = 0x5A;
    TestModelExpand({{3000, g.Chunk() + "x"}}, &result);
    EXPECT_EQ(log.ReadErrors()[0], "Model Decomp failed on 'Test.mdl' chunk 3000 size 49 flags 5a");
}

// The expanded skeleton read back by its counts.
struct SkeletonView {
    ModelFileSkeletonHeader h = {};
    std::string rest;
    size_t at = 0;
    template <class T>
    T Get() {
        T v;
        memcpy(&v, rest.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    std::string Take(size_t n) {
        std::string s = rest.substr(at, n);
        at += n;
        return s;
    }
};

SkeletonView View(const std::string& chunk) {
    SkeletonView v;
    memcpy(&v.h, chunk.data(), sizeof(v.h));
    v.rest = chunk.substr(sizeof(v.h));
    return v;
}

std::string Expand1(const TestPackedSkeleton& s, int* result, const char16_t* = nullptr) {
    Expanded e = TestModelExpand({{3001, s.Chunk()}}, result);
    return e[4001];
}

// The rotation matrix of a unit quaternion in the row-vector form the expansion builds.
void RowMatrix(const float q[4], double m[3][3]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[j][i];
}

// Each key is the rotation I·X·Y·Z of its three angles (double precision reference), as a
// unit quaternion whose w is not negative for the first key and whose dot product with the
// key before is not negative for the others.
TEST(MdlBloatChunks, RotationKeysAreUnitQuaternionsOfTheAnglesWithTheSignRule) {
    TestPackedSkeleton s;
    std::vector<std::array<uint16_t, 3>> angles = {
        {500, 32768, 32768}, {65000, 32768, 32768}, {32768, 65000, 32768}, {32768, 32768, 500},
        {1000, 2000, 3000},  {60000, 100, 33000},   {32768, 32768, 32768}, {20000, 50000, 65535},
        {0, 0, 0},           {65535, 65535, 65535}, {12000, 40000, 7000},  {31000, 34000, 64000},
    };
    s.bones[0].angles = angles;
    for (uint32_t i = 0; i < angles.size(); ++i)
        s.bones[0].times[1].push_back(1000 * i);
    int result = 0;
    SkeletonView v = View(Expand1(s, &result));
    ASSERT_EQ(result, 1);
    ASSERT_EQ(v.h.boneCount, 1u);
    v.Take(sizeof(ModelFileBone));
    uint16_t counts[3] = {v.Get<uint16_t>(), v.Get<uint16_t>(), v.Get<uint16_t>()};
    ASSERT_EQ(counts[1], angles.size());
    for (uint32_t i = 0; i < angles.size(); ++i)
        EXPECT_EQ(v.Get<int32_t>(), (int32_t)(1000 * i));
    const double k4 = (float)(2 * M_PI / 65535), pi = (float)M_PI;
    float previous[4] = {};
    int flips = 0;
    for (uint32_t key = 0; key < angles.size(); ++key) {
        float q[4];
        for (float& c : q)
            c = v.Get<float>();
        double c[3], sn[3];
        for (int i = 0; i < 3; ++i) {
            double a = angles[key][i] * k4 - pi;
            c[i] = cos(a);
            sn[i] = sin(a);
        }
        double X[3][3] = {{1, 0, 0}, {0, c[0], sn[0]}, {0, -sn[0], c[0]}};
        double Y[3][3] = {{c[1], 0, -sn[1]}, {0, 1, 0}, {sn[1], 0, c[1]}};
        double Z[3][3] = {{c[2], sn[2], 0}, {-sn[2], c[2], 0}, {0, 0, 1}};
        double XY[3][3] = {}, M[3][3] = {}, got[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    XY[i][j] += X[i][k] * Y[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    M[i][j] += XY[i][k] * Z[k][j];
        RowMatrix(q, got);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got[i][j], M[i][j], 1e-4) << key << " " << i << j;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-4) << key;
        float dot = key ? q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] : q[3];
        EXPECT_GE(dot, 0.0f) << key;
        // The trace method alone puts w or the largest part positive; count the keys whose
        // sign the rule turned.
        double trace = M[0][0] + M[1][1] + M[2][2];
        if (trace > 0 ? q[3] < 0 : (q[0] < 0 && fabs(q[0]) > 0.5) || (q[1] < 0 && fabs(q[1]) > 0.5) ||
                                       (q[2] < 0 && fabs(q[2]) > 0.5))
            ++flips;
        memcpy(previous, q, sizeof(q));
    }
    EXPECT_GT(flips, 0);
}

// The sound effects bind to the first sequence of their id plus their offset, 0xd3bdf2c9 binds
// to none with time 0, a missing sequence drops the effect with its line; the 20- and
// 21-byte forms give the same bytes; the effects come sorted by sequence, then time.
TEST(MdlBloatChunks, SoundEffectsBindToTheirSequences) {
    TestPackedSkeleton s;
    s.sequences = {{1}, {5}, {5}, {9}};
    s.sounds = {
        {300, 5, 1, 2, 0.5f, 1, 2, 3},   // sequence 2
        {-7, 9, 0, 1, 1, 0, 0, 0},        // sequence 3
        {100, 5, 1, 3, 1, 0, 0, 0},       // sequence 2, before the first
        {50, 0xd3bdf2c9, 0, 4, 1, 0, 0, 0},  // none
        {10, 5, 2, 5, 1, 0, 0, 0},        // sequence 3 is 9: dropped
        {20, 7, 0, 6, 1, 0, 0, 0},        // no sequence 7: dropped
        {-5, 1, 0, 7, 1, 0, 0, 0},        // sequence 0
    };
    s.soundExtras = 2;
    TestLogLines log;
    int result = 0;
    std::string wide = Expand1(s, &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"Model (Test.mdl): Sound effect missing sequence 5:2",
                                                          "Model (Test.mdl): Sound effect missing sequence 7:0"}));
    s.wideSounds = false;
    EXPECT_EQ(Expand1(s, &result), wide);
    SkeletonView v = View(wide);
    ASSERT_EQ(v.h.soundEffectCount, 5u);
    EXPECT_EQ(v.h.soundEffectExtraCount, 2u);
    // Bones, their blocks, the sequences; then the effects.
    v.Take(16 + 6 + 4 * sizeof(ModelFileSequence));
    std::vector<uint32_t> indices;
    for (int i = 0; i < 5; ++i)
        indices.push_back(v.Get<uint32_t>());
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 2, 2, 3, MODEL_SOUND_NO_SEQUENCE}));
    std::vector<std::pair<int32_t, uint32_t>> effects;
    for (int i = 0; i < 5; ++i) {
        ModelFileSoundEffect e = v.Get<ModelFileSoundEffect>();
        effects.push_back({e.time, e.soundPathIndex});
        if (e.soundPathIndex == 2) {
            EXPECT_EQ(std::vector<int>({e.x, e.y, e.z}), std::vector<int>({1, 2, 3}));
        }
    }
    EXPECT_EQ(effects, (std::vector<std::pair<int32_t, uint32_t>>{{-5, 7}, {100, 3}, {300, 2}, {-7, 1}, {0, 4}}));
    EXPECT_EQ(v.Take(24), std::string(24, '\x0c'));
    EXPECT_EQ(v.at, v.rest.size());
}

// Every section of a skeleton lands where the loader reads it.
TEST(MdlBloatChunks, AFullSkeletonExpandsIntoWhatTheLoaderReads) {
    TestPackedSkeleton s;
    s.classFlags = 0x21;
    s.cylinders = {{0, 1, 2, 3}};
    s.actionPoints = {ModelFileActionPoint{7, {0, 0, 0}, 1, 0}};
    s.bones = {TestPackedTrack{}, TestPackedTrack{}};
    s.bones[0].flags = 0;
    s.bones[1].flags = 1;
    s.bones[1].times[0] = {0, 100, 100000};
    s.bones[1].times[1] = {5, 6};
    s.bones[1].angles = {{1, 2, 3}, {4, 5, 6}};
    s.bones[1].times[2] = {0};
    s.markers = {{10, 1}, {20, 2}};
    s.sequences = {{1, 0, 100000, 0, 2, 1.5f, 7}, {2, 100000, 200000, 2, 2, 0, 0}};
    s.deformers = {{1, {1, 2}}};
    for (int k = 0; k < 5; ++k)
        s.keyLists[k] = {{(uint32_t)k + 1, {0, 10}}};
    s.texAnims = {TestPackedTrack{}};
    s.texAnims[0].times[0] = {1, 2};
    s.texAnims[0].times[2] = {3};
    s.attachEvents = {{500, {1, 0}}};
    s.visTracks = {{1, {0, 50000}}};
    int result = 0;
    std::string chunk = Expand1(s, &result);
    ASSERT_EQ(result, 1);
    SkeletonView v = View(chunk);
    EXPECT_EQ(v.h.boneCount, 2u);
    EXPECT_EQ(v.h.markerCount, 2u);
    EXPECT_EQ(v.h.sequenceCount, 2u);
    EXPECT_EQ(v.h.attachEventCount, 1u);
    EXPECT_EQ(v.h.keyList1Count + v.h.keyList2Count + v.h.keyList3Count + v.h.keyList4Count + v.h.keyList5Count, 5);
    ModelSkeleton skeleton(u"Test.mdl");
    skeleton.attachPaths.count = 1;  // as the name list would give, read before the chunk
    EXPECT_EQ(ModelFileParseSkeleton(&skeleton, chunk.data(), (uint32_t)chunk.size()), (uint32_t)MODEL_LOAD_OK);
    ASSERT_EQ(skeleton.m_seqCount, 2u);
    EXPECT_EQ(skeleton.classFlags, 0x21u);
    EXPECT_EQ(skeleton.attachTimes[0], 500);
    EXPECT_EQ(skeleton.attachPairs[0].skip, 1u);
    // The sequences: file 0, the packed fields in their widened places.
    v.Take(16 + 24 + 32 + (6) + (6 + 12 + 36 + 8 + 32 + 4 + 12) + (12 + 8) + 10);  // to the sequences
    ModelFileSequence first = v.Get<ModelFileSequence>();
    EXPECT_EQ(+first.fileIndex, 0);
    EXPECT_EQ(+first.sequenceId, 1u);
    EXPECT_EQ(+first.end, 100000);
    EXPECT_EQ(+first.endMarker, 2);
    EXPECT_EQ(+first.loopOffset, 7);
    EXPECT_EQ(+first.seqFloat, 1.5f);
}

}  // namespace

namespace {

// The sections the expansion copies: the packed form is each section's expanded bytes behind
// its counts, and the expansion gives back what the expanded-file writer writes for them
// all, header counts included.
TEST(MdlBloatChunks, CopiedGeometrySectionsGiveTheExpandedLayout) {
    auto lights = [](TestModelGeometry* g) { g->lights = {{1, 2, 3, 4, 0.5f, 1, 2, {4, 5, 6}}, {2, 0, 0, 0, 1, 1, 1, {}}}; };
    auto lightAnims = [](TestModelGeometry* g) { g->lightAnims.push_back({2, {0.5f, 1.0f}, {{0.25f}, {}, {2.0f, 3.0f}}}); };
    auto tables = [](TestModelGeometry* g) {
        g->slotModeFlag = 1;
        g->layered.push_back({0, 0, 0x11, 0, {TestModelShader{1, 0, 2, 3, 0, 4}}});
        g->binary.push_back({0x2, 0, 0x22, {{0x80, 7, 5}}, {{1, 0x33, "Constant"}, {2, 0x34, "Other"}}, {{8, 0}}});
    };
    ModelFileLightning bolt = {};
    bolt.pointCount = 2;
    bolt.entryCount = 1;
    auto lightning = [&](TestModelGeometry* g) { g->lightning.push_back({bolt, std::string(24 * 2 + 16, '\x5')}); };
    auto meshes = [](TestModelGeometry* g) { g->meshes = {{{0, 1, 2}, 3}, {{0, 0, 0}, 1}}; };
    auto tagged = [](TestModelGeometry* g) { g->taggedMeshes = {{{0, 1, 2}, 3}}; };
    auto streaks = [](TestModelGeometry* g) {
        g->streaks = {{1, -1}, {0, 2}};
        g->streakEmitters = 3;
    };
    auto visTables = [](TestModelGeometry* g) { g->visTables = {{{MODEL_VIS_GEOSET, 1}, {MODEL_VIS_CLOUD, 0}}, {}}; };
    auto clouds = [](TestModelGeometry* g) {
        g->clouds.push_back({3, 0, 2.0f, {{4, 0}, {1, 1}}, 1});
        g->planeTypes = {2};
    };
    const uint32_t flags = MODEL_GEOM_SECTION_LIGHT_ANIMS | MODEL_GEOM_SECTION_MESHES | MODEL_GEOM_SECTION_TAGGED_MESHES |
                           MODEL_GEOM_SECTION_STREAKS | MODEL_GEOM_SECTION_VIS_TABLES | MODEL_GEOM_SECTION_CLOUDS;
    TestModelGeometry all;
    all.sectionFlags = flags;
    for (auto set : std::vector<std::function<void(TestModelGeometry*)>>{lights, lightAnims, tables, lightning, meshes,
                                                                          tagged, streaks, visTables, clouds})
        set(&all);
    const std::string expanded = all.Chunk();
    auto bytes = [](std::function<void(TestModelGeometry*)> set) {
        TestModelGeometry g;
        set(&g);
        return g.Chunk().substr(sizeof(ModelFileGeometryHeader));
    };
    std::string cloudBytes = bytes(clouds);
    std::string packed = expanded.substr(0, 48) + Words({2}) + bytes(lights) + Words({1}) + bytes(lightAnims) +
                         bytes(tables) + Words({1, 2, 1}) + bytes(lightning) + Words({2}) + bytes(meshes) + Words({1}) +
                         bytes(tagged) + Words({2, 3}) + bytes(streaks) + Words({2}) + bytes(visTables) +
                         Words({(uint32_t)cloudBytes.size(), 1, 2, 1}) + cloudBytes;
    int result = 0;
    Expanded e = TestModelExpand({{3000, packed}}, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(e[4000].size(), expanded.size());
    EXPECT_EQ(e[4000].substr(0, sizeof(ModelFileGeometryHeader)), expanded.substr(0, sizeof(ModelFileGeometryHeader)));
    EXPECT_EQ(e[4000], expanded);
}

}  // namespace
