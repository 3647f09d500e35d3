#include "Engine/Model/ModelLoad.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelFvf.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Chunks = std::vector<std::pair<uint32_t, std::string>>;

// One layered material with one shader, so that geosets and effects have a material 0.
TestModelGeometry OneMaterial() {
    TestModelGeometry g;
    g.layered.push_back({0, 0, 0x11, 0, {TestModelShader{0, 0, 0, 0, 0, 0}}});
    return g;
}

Chunks File(const TestModelGeometry* g, const TestModelSkeleton* s) {
    Chunks chunks = {{MODEL_CHUNK_TEXTURE_PATHS, TestModelNameList({u"tex.dds"})},
                     {MODEL_CHUNK_SOUND_PATHS, TestModelNameList({u"a.wav", u"b.wav"})},
                     {MODEL_CHUNK_MATERIAL_PATHS, TestModelNameList({u"m.mat"})},
                     {MODEL_CHUNK_ATTACH_PATHS, TestModelNameList({u"attach.mdl"})}};
    if (g)
        chunks.push_back({MODEL_CHUNK_GEOMETRY, g->Chunk()});
    if (s)
        chunks.push_back({MODEL_CHUNK_SKELETON, s->Chunk()});
    return chunks;
}

HModel CreateId(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return ModelCreateFromFile(path, {0, 0, 0});
}

class ModelLoad : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        // Where the event layer is linked in, the context runs on its own clock, which the
        // model cache reads and no event loop advances here.
        if (PropGetSlot(PROP_SLOT_TIME))
            TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        TestGrDeviceFixture::SetUp();
        m_folder = TestMakeTempFolder("ModelLoadTest");
    }
    void TearDown() override {
        ModelFileCacheShutdown();
        IGrMaterialConstantShutdown();
        std::filesystem::remove_all(m_folder);
        TestGrDeviceFixture::TearDown();
        IGrModelShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Writes the file under a name of its own and gives the path as the loader takes it.
    std::u16string Write(const std::string& bytes, const char* name = nullptr) {
        std::string file = name ? std::string(name) : "m" + std::to_string(m_files++) + ".mdl";
        TestWriteFile(m_folder / file, bytes);
        std::string path = (m_folder / file).string();
        return std::u16string(path.begin(), path.end());
    }
    void Load(const std::u16string& path, bool geometry = true, bool skeleton = true) {
        m_geometry = nullptr;
        m_skeleton = nullptr;
        ModelFileLoad(path.c_str(), geometry ? &m_geometry : nullptr, skeleton ? &m_skeleton : nullptr, nullptr);
    }
    void Load(const TestModelGeometry* g, const TestModelSkeleton* s) {
        Load(Write(TestModelFile(MODEL_FILE_TYPE, File(g, s))), g != nullptr, s != nullptr);
    }
    std::vector<std::string> Failures() {
        std::vector<std::string> codes;
        for (const std::string& line : m_log.ReadErrors())
            if (line.rfind("Model: load failed on '", 0) == 0)
                codes.push_back(line.substr(line.rfind(' ') + 1));
        return codes;
    }

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    unsigned m_files = 0;
    TestLogLines m_log;
    ModelGeometry* m_geometry = nullptr;
    ModelSkeleton* m_skeleton = nullptr;
};

ModelFileLight Light(uint8_t type) {
    return {type, 1, 2, 3, 0.5f, 1, 2, {4, 5, 6}};
}

TEST_F(ModelLoad, EveryGeometrySectionReachesItsRecord) {
    TestModelGeometry g = OneMaterial();
    g.modelSignature = 0x51;
    g.visSignature = 0x52;
    g.classFlags = 0x1000;
    g.lights = {Light(1), Light(2)};
    g.lightAnims.push_back({2, {0.5f, 1.0f}, {{0.25f}, {}, {2.0f, 3.0f}}});
    g.binary.push_back({0x2, 0, 0x22, {{0x80, 7, 5}}, {{1, 0x33, "ModelLoadConstant"}}, {{8, 0}}});
    g.slotModeFlag = 1;
    ModelFileLightning bolt = {};
    bolt.pointCount = 2;
    bolt.entryCount = 1;
    g.lightning.push_back({bolt, std::string(24 * 2 + 16, '\x5')});
    TestModelGeoset geo;
    geo.modelFvf = 0x37;
    geo.vertexCount = 4;
    geo.indices = {0, 1, 2, 1, 2, 3};
    geo.lod1 = {0, 1, 2};
    geo.groupBoneCounts = {1, 1};
    geo.boneIndices = {2, 6};
    geo.groupVertexCounts = {2, 2};
    g.geosets = {geo, TestModelGeoset{}};
    g.meshes.push_back({{0, 1, 2}, 3});
    g.streaks.push_back({1, -1});
    g.visTables = {{{MODEL_VIS_GEOSET, 1}, {MODEL_VIS_CLOUD, 0}}};
    g.clouds.push_back({3, 0, 2.0f, {{4, 0}, {1, 1}}, 1});
    g.planeTypes = {2};
    Load(&g, nullptr);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    ModelGeometry* r = m_geometry;
    EXPECT_EQ(r->modelSignature, 0x51u);
    EXPECT_EQ(r->visSignature, 0x52u);
    ASSERT_EQ(r->m_lightCount, 2u);
    EXPECT_EQ(r->lights[1].lightType, 2);
    ASSERT_EQ(r->lightAnims.count, 1u);
    const uint8_t* anim = r->lightAnims.records[0];
    // Times converted to ticks: two colour times, one b time, two d times.
    EXPECT_EQ(ModelFileGet<int32_t>(anim, 24), 50000);
    EXPECT_EQ(ModelFileGet<int32_t>(anim, 28), 100000);
    EXPECT_EQ(ModelFileGet<int32_t>(anim, 24 + 14), 25000);
    EXPECT_EQ(ModelFileGet<int32_t>(anim, 24 + 14 + 8), 200000);
    EXPECT_EQ(r->m_layeredMtls.mtlCount, 1u);
    ASSERT_EQ(r->m_binaryMtls.mtlCount, 1u);
    EXPECT_EQ(r->m_binaryMtls.mtls[0].mtlKey, 0x22u);
    EXPECT_EQ(r->m_binaryMtls.mtls[0].flags2 & 0x1, 0x1u);
    EXPECT_EQ(r->m_binaryMtls.consts[0].key, 0x33u);
    EXPECT_STREQ(r->m_binaryMtls.consts[0].name, "ModelLoadConstant");
    EXPECT_EQ(r->m_binaryMtls.consts[0].constantId, GrMaterialConstantGet("ModelLoadConstant"));
    EXPECT_EQ(r->m_binaryMtls.textures[0].texSlot, 4u);  // slot byte 5 kept: flags have 0x80
    EXPECT_EQ(r->m_lightningSystemCount, 1u);
    EXPECT_EQ(r->lightningEntries - r->lightningPoints, 48);
    ASSERT_EQ(r->m_geoCount, 2u);
    EXPECT_EQ(ModelFileGet<uint32_t>(r->m_geoHdrs.records[0], 20), ModelFvfToGrFvf(0x37));
    EXPECT_EQ(ModelFileGet<uint32_t>(r->m_geoHdrs.records[0], 12), 3u);  // second list: the first's count
    EXPECT_EQ(r->boneCountNeeded, 7u);
    ASSERT_EQ(r->meshes.count, 1u);
    EXPECT_NE(r->meshGeosets[0], nullptr);
    EXPECT_EQ(r->m_streakSystemCount, 1u);
    EXPECT_EQ(r->visTables.count, 1u);
    EXPECT_EQ(r->cloudCount, 1u);
    EXPECT_EQ(r->m_emitterCount, 2u);
    EXPECT_EQ(r->m_geometryFlags, (uint32_t)(MODEL_GEOMETRY_FLAG_UNBOUND | MODEL_GEOMETRY_FLAG_EFFECTS |
                                            MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM |
                                            MODEL_GEOMETRY_FLAG_CLASS_1000 | MODEL_GEOMETRY_FLAG_PATH));
    // The cloud's material is marked and its shader value raised.
    EXPECT_EQ(r->m_layeredMtls.mtls[0].flags & 0x8, 0x8u);
    EXPECT_EQ(r->m_layeredMtls.mtls[0].pixelShaderId, 15u);
    EXPECT_EQ(r->texturePaths.count, 1u);
    EXPECT_EQ(std::u16string(r->materialPaths.names[0]), u"m.mat");
}

TestModelSkeleton FullSkeleton() {
    TestModelSkeleton s;
    s.sectionFlags = 0x2;
    s.modelSignature = 0x61;
    s.classFlags = 0x70;
    s.attachKey = 0x71;
    s.attachScale = 0x72;
    s.impostorDistance = 5000;
    s.cylinders = {{0, 10, 100, 0}};
    s.actionPoints = {{0x41, {1, 2, 3}, 1, 1}};
    TestModelBone root, child;
    root.times[0] = {0, 100};
    child.boneFlags = 2;  // pops itself and the root
    child.times[1] = {5};
    s.bones = {root, child};
    s.visTracks = {{1, {0, 10, 20}}};
    s.markers = {{100000, 7}, {200000, 8}};
    s.sequences = {{0, 10, 0, 300000, 0, 2, 1000, 0.5f}, {0, 11, 300000, 400000, 2, 2, 0, 0}};
    s.deformers = {{10, {1, 2}}};
    s.sounds = {{1, {5, 1, 0.5f, 1, 2, 3}}, {MODEL_SOUND_NO_SEQUENCE, {0, 0, 1, 0, 0, 0}}};
    TestModelBone tex;
    tex.times[0] = {1, 2};
    s.texAnims = {tex};
    for (unsigned k = 0; k < 5; ++k)
        s.keyLists[k] = {{k + 1, {0, 50}}};
    s.attachEvents = {{100, {0, 0}}, {2147483647, {1, 0}}};
    return s;
}

TEST_F(ModelLoad, EverySkeletonSectionReachesItsRecord) {
    TestModelSkeleton s = FullSkeleton();
    Load(nullptr, &s);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    ModelSkeleton* r = m_skeleton;
    EXPECT_EQ(r->modelSignature, 0x61u);
    EXPECT_EQ(r->classFlags, 0x70u);
    EXPECT_EQ(r->attachKey, 0x71u);
    EXPECT_EQ(r->attachScale, 0x72u);
    EXPECT_EQ(r->impostorDistance, 5000.0f);
    EXPECT_EQ(r->m_skeletonFlags, (uint32_t)(MODEL_SKELETON_FLAG_IMPOSTOR | MODEL_SKELETON_FLAG_ANIMATED));
    ASSERT_EQ(r->actionPointCount, 1u);
    EXPECT_EQ(r->actionPoints[0].key, 0x41u);
    ASSERT_EQ(r->m_geoAnimCount, 2u);
    EXPECT_EQ(r->bones[1].boneFlags, 2u);
    EXPECT_EQ(ModelFileGet<uint16_t>(r->bones[0].keys, 0), 2u);
    EXPECT_EQ(ModelFileGet<uint16_t>(r->bones[1].keys, 2), 1u);
    EXPECT_EQ(ModelFileGet<int32_t>(r->bones[1].keys, 6), 5);
    EXPECT_EQ(r->m_visTrackCount, 1u);
    ASSERT_EQ(r->markerCount, 2u);
    EXPECT_EQ(r->markers[1].value, 8u);
    EXPECT_FLOAT_EQ(r->markers[1].time, 2.0f);
    ASSERT_EQ(r->m_seqCount, 2u);
    EXPECT_EQ(r->sequences[0].sequenceId, 10u);
    EXPECT_EQ(r->sequences[0].end, 300000);
    EXPECT_EQ(r->sequences[0].loopOffset, 1000);
    EXPECT_EQ(r->sequences[0].seqFloat, 0.5f);
    EXPECT_EQ(r->sequences[0].markerCount, 2u);
    EXPECT_EQ(r->sequences[0].markers, r->markers.get());
    EXPECT_EQ(r->sequences[1].markerCount, 0u);
    EXPECT_EQ(r->deformers.count, 1u);
    EXPECT_EQ(r->soundEffectCount, 2u);
    EXPECT_EQ(r->soundPaths.count, 2u);
    ASSERT_EQ(r->texAnimCount, 1u);
    EXPECT_EQ(ModelFileGet<uint16_t>(r->texAnims[0].keys, 0), 2u);
    for (const ModelRecordList& list : r->keyLists)
        EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(ModelFileGet<uint32_t>(r->keyLists[2].records[0], 0), 3u);
    ASSERT_EQ(r->attachEventCount, 2u);
    EXPECT_EQ(r->attachTimes[1], 2147483647);
    EXPECT_EQ(r->attachPairs[1].skip, 1u);
    EXPECT_EQ(r->attachPaths.count, 1u);
}

TEST_F(ModelLoad, MaterialWordsConvert) {
    struct Flags {
        uint32_t byte, word, second;
    } const flags[] = {{0x0, 0, 0}, {0x1, 0x80, 0}, {0x2, 0x20000, 0x2}, {0x4, 0x80000, 0x0},
                       {0x6, 0xE0000, 0x2}, {0x8, 0x40, 0x0}, {0xA, 0x20040, 0x2}, {0x30, 0, 0xC}};
    for (const Flags& f : flags) {
        uint32_t second = 0;
        EXPECT_EQ(ModelConvertMtlFlags(f.byte, &second), f.word) << f.byte;
        EXPECT_EQ(second, f.second) << f.byte;
    }
    const uint32_t sorts[] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15, 0, 0};
    for (uint32_t i = 0; i < 13; ++i)
        EXPECT_EQ(ModelConvertSortOrder(i), sorts[i]) << i;
    EXPECT_EQ(ModelConvertSortOrder(0x88), 11u);  // the low 7 bits
    const uint32_t ops[] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6, 0};
    for (uint32_t i = 0; i < 14; ++i)
        EXPECT_EQ(ModelConvertTexOp(i), ops[i]) << i;
    struct Tex {
        uint32_t word, converted;
    } const tex[] = {
        {0x1 | 0x4, 0x1 | 0x8},        {0x2 | 0x800, 0x2 | 0x10},      {0x1 | 0x2 | 0x4, 0},      // both 1 and 2: none
        {0x1 | 0x4 | 0x8, 0},          {0x4, 0},                         {0x1, 0},                  // no 0x78: no 1, 2
        {0x2 | 0x1000 | 0x800, 0},     {0x1 | 0x4 | 0x20, 0x1 | 0x8 | 0x40000},
        {0x40 | 0x80 | 0x700, 0xF80},  {0x2000 | 0x4000 | 0x10, 0x20C000 & ~0u},
        {0x8000 | 0x10000, 0xA0000},
    };
    for (const Tex& t : tex)
        EXPECT_EQ(ModelConvertTexFlags(t.word), t.converted) << std::hex << t.word;
}

TEST_F(ModelLoad, SlotsAndObstructionTypesConvertInTheLoad) {
    TestModelGeometry g;
    g.slotModeFlag = 1;
    // Slots 0, 1, 6, 7, 0x25 and 5: 5 stays only for a cube path.
    std::vector<TestModelShader> shaders;
    for (uint8_t slot : {0, 1, 6, 7, 0x25, 5})
        shaders.push_back({0, 0, 0, 0, 0, slot});
    shaders.push_back({0, 0, 0, 0, 0x80, 5});
    g.layered.push_back({0, 0, 0, 0, shaders});
    g.geosets = {TestModelGeoset{}};
    g.clouds.push_back({0, 0, 1, {{0, 0}}, 3});
    g.planeTypes = {3, 4, 9};
    Load(&g, nullptr);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    const uint32_t expected[] = {6, 0, 5, 6, 0x26, 6, 4};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(m_geometry->m_layeredMtls.shaders[0][i], expected[i]) << i;
    const uint8_t* types = m_geometry->m_sClouds.get() + 88 + 80 + 20 * 3;
    EXPECT_EQ(ModelFileGet<uint32_t>(types, 0), 3u);
    EXPECT_EQ(ModelFileGet<uint32_t>(types, 4), 0u);
    EXPECT_EQ(ModelFileGet<uint32_t>(types, 8), 0u);
}

TEST_F(ModelLoad, CylindersFillTheThreeSlots) {
    struct Case {
        std::vector<ModelFileCylinder> file;
        ModelCylinder expected[3];
    } const cases[] = {
        {{}, {{36, 72, 0}, {36, 72, 0}, {36, 72, 0}}},
        {{{2, 5, 6, 7}}, {{5, 6, 7}, {5, 6, 7}, {5, 6, 7}}},
        {{{0, 1, 2, 3}, {2, 4, 5, 6}}, {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        TestModelSkeleton s;
        s.cylinders = c.file;
        Load(nullptr, &s);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m_skeleton->cylinders[k].radius, c.expected[k].radius) << k;
            EXPECT_EQ(m_skeleton->cylinders[k].top, c.expected[k].top) << k;
            EXPECT_EQ(m_skeleton->cylinders[k].bottom, c.expected[k].bottom) << k;
        }
    }
}

TEST_F(ModelLoad, StaticSkeletonsAreNotAnimated) {
    struct Case {
        const char* what;
        void (*change)(TestModelSkeleton*);
        bool animated;
    } const cases[] = {
        {"plain", [](TestModelSkeleton*) {}, false},
        {"texture animation", [](TestModelSkeleton* s) { s->texAnims = {TestModelBone{}}; }, true},
        {"bone keys", [](TestModelSkeleton* s) { s->bones[0].times[2] = {0}; }, true},
        {"two sequences", [](TestModelSkeleton* s) { s->sequences.push_back(s->sequences[0]); }, true},
        {"visibility track", [](TestModelSkeleton* s) { s->visTracks = {{1, {}}}; }, true},
        {"key list 1", [](TestModelSkeleton* s) { s->keyLists[0] = {{1, {}}}; }, true},
        {"negative chunk flags", [](TestModelSkeleton* s) { s->chunkFlags = 0x80000000; }, true},
    };
    for (const Case& c : cases) {
        TestModelSkeleton s;
        c.change(&s);
        Load(nullptr, &s);
        ASSERT_EQ(Failures(), std::vector<std::string>{}) << c.what;
        EXPECT_EQ((m_skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_ANIMATED) != 0, c.animated) << c.what;
    }
}

TEST_F(ModelLoad, ImpostorRuleAndDistance) {
    auto geosets = [](uint32_t count, uint32_t indices) {
        TestModelGeometry g = OneMaterial();
        TestModelGeoset geo;
        geo.vertexCount = 3;
        geo.indices.assign(indices, 0);
        g.geosets.assign(count, geo);
        return g;
    };
    struct Case {
        const char* what;
        float top;
        TestModelGeometry geometry;
        bool impostor;
    } const cases[] = {
        {"low cylinder", 1.5f, geosets(3, 300), false},
        {"few indices, one element", 100, geosets(1, 299), false},
        {"few indices, two elements", 100, geosets(2, 100), true},
        {"enough indices", 100, geosets(1, 300), true},
    };
    for (const Case& c : cases) {
        TestModelSkeleton s;
        s.sectionFlags = 0x4;
        s.cylinders = {{0, 10, c.top, 0}};
        Load(&c.geometry, &s);
        EXPECT_EQ((m_skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) != 0, c.impostor) << c.what;
    }
    struct Distance {
        float radius, top, expected;
    } const distances[] = {{10, 100, 3000}, {300, 100, 600 * 5.2083335f / 0.767327f}, {5000, 0, 16000}};
    for (const Distance& d : distances)
        EXPECT_FLOAT_EQ(SkeletonDefaultImpostorDistance({d.radius, d.top, 0}), d.expected) << d.radius;
}

TEST_F(ModelLoad, AnEmptyGeometryOfJustItsHeaderLoads) {
    TestModelGeometry g;
    std::string chunk = g.Chunk();
    ASSERT_EQ(chunk.size(), 84u);
    Load(&g, nullptr);
    EXPECT_EQ(Failures(), std::vector<std::string>{});
    EXPECT_EQ(m_geometry->m_geoCount, 0u);
}

// A working geometry or skeleton, changed so that one section breaks.
struct Broken {
    const char* what;
    void (*geometry)(TestModelGeometry*);
    void (*skeleton)(TestModelSkeleton*);
    std::string (*chunk)(std::string);  // applied to the written chunk, when given
    const char* code;
};

TestModelGeoset Geoset() {
    return TestModelGeoset{};
}

const Broken BROKEN[] = {
    {"short geometry header", nullptr, nullptr, [](std::string c) { return c.substr(0, 40); }, "(3)"},
    {"geometry version", nullptr, nullptr, [](std::string c) { c[0] = 37; return c; }, "(6)"},
    {"geometry bytes left over", nullptr, nullptr, [](std::string c) { return c + "x"; }, "(4)"},
    {"light animation of no light", [](TestModelGeometry* g) { g->lights = {Light(0)}; g->lightAnims.push_back({2, {}, {}}); }, nullptr, nullptr, "(20)"},
    {"light animation times decrease", [](TestModelGeometry* g) { g->lights = {Light(0)}; g->lightAnims.push_back({1, {}, {{2.0f, 1.0f}}}); }, nullptr, nullptr, "(20)"},
    {"light animation beyond the tick range", [](TestModelGeometry* g) { g->lights = {Light(0)}; g->lightAnims.push_back({1, {30000.0f}, {}}); }, nullptr, nullptr, "(20)"},
    {"shader counts short of the table", [](TestModelGeometry* g) { g->layered[0].shaders.push_back({}); }, nullptr,
     [](std::string c) { c[8 + 84 - 8 + 7] = 1; return c; }, "(11)"},
    {"texture path index", [](TestModelGeometry* g) { g->layered[0].shaders[0].texPathIndex = 1; }, nullptr, nullptr, "(11)"},
    {"pixel shader 8", [](TestModelGeometry* g) { g->layered[0].pixelShaderId = 8; }, nullptr, nullptr, "(11)"},
    {"texture array below -3", [](TestModelGeometry* g) { g->layered[0].shaders[0].texArray = -4; }, nullptr, nullptr, "(11)"},
    {"material file index", [](TestModelGeometry* g) { g->binary.push_back({0, 1, 0, {}, {}, {}}); }, nullptr, nullptr, "(11)"},
    {"cloth past the section", [](TestModelGeometry* g) { std::string c(46, '\0'); c[17] = 1; c[20] = 3; g->cloths = {c}; }, nullptr, nullptr, "(16)"},
    {"cloth rigidness 0", [](TestModelGeometry* g) { g->cloths = {std::string(46, '\0')}; }, nullptr, nullptr, "(16)"},
    {"cloth rigidness 32", [](TestModelGeometry* g) { std::string c(46, '\0'); c[17] = 32; g->cloths = {c}; }, nullptr, nullptr, "(16)"},
    {"projected animation without its slot", [](TestModelGeometry* g) { g->binary.push_back({0, 0, 0, {}, {}, {{1, 0}}}); }, nullptr, nullptr, "(11)"},
    {"visibility of a missing light", [](TestModelGeometry* g) { g->visTables = {{{MODEL_VIS_LIGHT, 0}}}; }, nullptr, nullptr, "(28)"},
    {"cloth soft locks on locked vertices", [](TestModelGeometry* g) {
         ModelFileClothHead h = {};
         h.vertexCount = 3; h.lockCount = 2; h.softLockCount = 2; h.rigidness = 1; h.clothFlags = MODEL_CLOTH_FLAG_SINGLE_LEVEL;
         std::string c((const char*)&h, 46);
         c += std::string(4 * 2 + 12 * 3 + 4 * 2, '\0');
         g->cloths = {c};
     }, nullptr, nullptr, "(16)"},
    {"lightning without points", [](TestModelGeometry* g) { ModelFileLightning l = {}; l.entryCount = 1; g->lightning.push_back({l, std::string(16, '\0')}); }, nullptr, nullptr, "(27)"},
    {"lightning material", [](TestModelGeometry* g) { ModelFileLightning l = {}; l.materialIndex = 1; l.pointCount = l.entryCount = 1; g->lightning.push_back({l, std::string(40, '\0')}); }, nullptr, nullptr, "(27)"},
    {"geoset material", [](TestModelGeometry* g) { TestModelGeoset s = Geoset(); s.materialIndex = 1; g->geosets = {s}; }, nullptr, nullptr, "(14)"},
    {"geoset index past its vertices", [](TestModelGeometry* g) { TestModelGeoset s = Geoset(); s.indices = {0, 1, 3}; g->geosets = {s}; }, nullptr, nullptr, "(14)"},
    {"geoset without groups", [](TestModelGeometry* g) { TestModelGeoset s = Geoset(); s.groupBoneCounts = {}; g->geosets = {s}; }, nullptr, nullptr, "(14)"},
    {"geoset group word past its groups", [](TestModelGeometry* g) { TestModelGeoset s = Geoset(); s.modelFvf = 0x7; s.groupVertexCounts = {2, 1}; g->geosets = {s}; }, nullptr, nullptr, "(14)"},
    {"geoset bone counts past the bones", [](TestModelGeometry* g) { TestModelGeoset s = Geoset(); s.groupBoneCounts = {2}; g->geosets = {s}; }, nullptr, nullptr, "(14)"},
    {"mesh index past its vertices", [](TestModelGeometry* g) { g->meshes.push_back({{0, 5, 1}, 3}); }, nullptr, nullptr, "(14)"},
    {"streak material", [](TestModelGeometry* g) { g->streaks.push_back({1, 0}); }, nullptr, nullptr, "(29)"},
    {"visibility of a missing geoset", [](TestModelGeometry* g) { g->visTables = {{{MODEL_VIS_GEOSET, 0}}}; }, nullptr, nullptr, "(28)"},
    {"visibility table count past the chunk", nullptr, nullptr, [](std::string c) { TestModelPatch(&c, 72, 0x7FFFFFFFu); return c; }, "(28)"},
    {"visibility object type", [](TestModelGeometry* g) { g->visTables = {{{6, 0}}}; }, nullptr, nullptr, "(28)"},
    {"cloud material", [](TestModelGeometry* g) { g->clouds.push_back({0, 1, 1, {{0, 0}}, 0}); }, nullptr, nullptr, "(15)"},
    {"negative cloud scale", [](TestModelGeometry* g) { g->clouds.push_back({0, 0, -1, {{0, 0}}, 0}); }, nullptr, nullptr, "(15)"},
    {"cloud emitters past the count", [](TestModelGeometry* g) { g->clouds.push_back({0, 0, 1, {}, 0}); }, nullptr,
     [](std::string c) { return c; }, "(15)"},
    {"short skeleton header", nullptr, nullptr, nullptr, "(3)"},
    {"action point bone", nullptr, [](TestModelSkeleton* s) { s->actionPoints = {{1, {}, 1, 0}}; }, nullptr, "(9)"},
    {"action point visibility track", nullptr, [](TestModelSkeleton* s) { s->actionPoints = {{1, {}, 0, 1}}; }, nullptr, "(9)"},
    {"no bones", nullptr, [](TestModelSkeleton* s) { s->bones = {}; }, nullptr, "(12)"},
    {"bone key times decrease", nullptr, [](TestModelSkeleton* s) { s->bones[0].times[1] = {5, 4}; }, nullptr, "(12)"},
    {"pop above the root", nullptr, [](TestModelSkeleton* s) { s->bones[0].boneFlags = 2; }, nullptr, "(12)"},
    {"last pop above the root", nullptr, [](TestModelSkeleton* s) { s->chunkFlags = 2; }, nullptr, "(12)"},
    {"chain deeper than 24", nullptr, [](TestModelSkeleton* s) { s->bones.assign(25, TestModelBone{}); }, nullptr, "(12)"},
    {"visibility times decrease", nullptr, [](TestModelSkeleton* s) { s->visTracks = {{1, {3, 2}}}; }, nullptr, "(17)"},
    {"no sequences", nullptr, [](TestModelSkeleton* s) { s->sequences = {}; }, nullptr, "(8)"},
    {"markers past the end", nullptr, [](TestModelSkeleton* s) { s->markers = {{0, 0}}; s->sequences[0].endMarker = 2; }, nullptr, "(8)"},
    {"first marker after the end marker", nullptr, [](TestModelSkeleton* s) { s->markers = {{0, 0}}; s->sequences[0].firstMarker = 1; }, nullptr, "(8)"},
    {"animation file index", nullptr, [](TestModelSkeleton* s) { s->sequences[0].fileIndex = 1; }, nullptr, "(8)"},
    {"deformer bone", nullptr, [](TestModelSkeleton* s) { s->deformers = {{1, {2}}}; }, nullptr, "(33)"},
    {"deformer bone 0", nullptr, [](TestModelSkeleton* s) { s->deformers = {{1, {0}}}; }, nullptr, "(33)"},
    {"sound sequence", nullptr, [](TestModelSkeleton* s) { s->sounds = {{1, {}}}; }, nullptr, "(25)"},
    {"sound path", nullptr, [](TestModelSkeleton* s) { s->sounds = {{0, {0, 2, 0, 0, 0, 0}}}; }, nullptr, "(25)"},
    {"texture animation times decrease", nullptr, [](TestModelSkeleton* s) { TestModelBone t; t.times[2] = {2, 1}; s->texAnims = {t}; }, nullptr, "(13)"},
    {"key list 1 times decrease", nullptr, [](TestModelSkeleton* s) { s->keyLists[0] = {{1, {2, 1}}}; }, nullptr, "(18)"},
    {"key list 5 times decrease", nullptr, [](TestModelSkeleton* s) { s->keyLists[4] = {{1, {2, 1}}}; }, nullptr, "(15)"},
    {"key list 2 times decrease", nullptr, [](TestModelSkeleton* s) { s->keyLists[1] = {{1, {2, 1}}}; }, nullptr, "(30)"},
    {"key list 4 times decrease", nullptr, [](TestModelSkeleton* s) { s->keyLists[3] = {{1, {2, 1}}}; }, nullptr, "(31)"},
    {"key list 3 times decrease", nullptr, [](TestModelSkeleton* s) { s->keyLists[2] = {{1, {2, 1}}}; }, nullptr, "(32)"},
    {"attachment path", nullptr, [](TestModelSkeleton* s) { s->attachEvents = {{0, {0, 1}}}; }, nullptr, "(34)"},
    {"attachment times decrease", nullptr, [](TestModelSkeleton* s) { s->attachEvents = {{5, {0, 0}}, {4, {0, 0}}}; }, nullptr, "(34)"},
};

TEST_F(ModelLoad, BrokenSectionsFailWithTheirCodes) {
    for (const Broken& b : BROKEN) {
        bool skeleton = b.skeleton || (!b.geometry && !b.chunk);
        TestModelGeometry g = OneMaterial();
        TestModelSkeleton s;
        std::string chunk;
        if (skeleton) {
            if (b.skeleton)
                b.skeleton(&s);
            chunk = b.skeleton ? s.Chunk() : s.Chunk().substr(0, 80);
        } else {
            if (b.geometry)
                b.geometry(&g);
            chunk = g.Chunk();
            if (b.chunk)
                chunk = b.chunk(chunk);
        }
        if (std::string(b.what) == "cloud emitters past the count")
            TestModelPatch(&chunk, 60, 0u);  // the emitter count the clouds need is missing
        Chunks chunks = File(nullptr, nullptr);
        chunks.push_back({skeleton ? MODEL_CHUNK_SKELETON : MODEL_CHUNK_GEOMETRY, chunk});
        Load(Write(TestModelFile(MODEL_FILE_TYPE, chunks)), !skeleton, skeleton);
        std::vector<std::string> failures = Failures();
        ASSERT_FALSE(failures.empty()) << b.what;
        EXPECT_EQ(failures.back(), b.code) << b.what;
        if (skeleton) {
            // A skeleton is tried once more after its expansion, and stays empty.
            EXPECT_EQ(failures.size(), 2u) << b.what;
            EXPECT_EQ(m_skeleton->m_seqCount, 0u) << b.what;
            EXPECT_EQ(m_skeleton->m_geoAnimCount, 0u) << b.what;
            EXPECT_EQ(m_skeleton->cylinders[0].top, 72.0f) << b.what;
        } else {
            EXPECT_EQ(failures.size(), 1u) << b.what;
            EXPECT_EQ(m_geometry->m_geoCount, 0u) << b.what;
            EXPECT_EQ(m_geometry->m_layeredMtls.mtlCount, 0u) << b.what;
            EXPECT_EQ(m_geometry->m_lightCount, 0u) << b.what;
        }
    }
}

TEST_F(ModelLoad, TaggedMeshesAreSkippedByTheirLayout) {
    TestModelGeometry g = OneMaterial();
    g.taggedMeshes.push_back({{0, 1, 2}, 3});
    g.streaks.push_back({0, 2});
    Load(&g, nullptr);
    EXPECT_EQ(Failures(), std::vector<std::string>{});
    EXPECT_EQ(m_geometry->m_streakSystemCount, 1u);
    EXPECT_EQ(m_geometry->boneCountNeeded, 3u);
}

TEST_F(ModelLoad, ABadSkeletonIsExpandedOnceAndTriedAgain) {
    TestModelSkeleton s;
    s.sequences = {};
    Load(nullptr, &s);
    std::vector<std::string> lines = m_log.Read();
    unsigned rebloats = 0, failures = 0;
    for (const std::string& line : lines) {
        rebloats += line.find("1:Model: rebloating '") == 0;
        failures += line.find("Model: load failed on '") != std::string::npos;
    }
    EXPECT_EQ(rebloats, 1u);
    EXPECT_EQ(failures, 2u);
    // Cached, empty: a second load is not tried.
    ModelSkeleton* first = m_skeleton;
    Load(std::u16string(first->name), false, true);
    EXPECT_EQ(m_skeleton, first);
    EXPECT_TRUE(m_log.Read().empty());
}

TEST_F(ModelLoad, AnOrdinaryFileOfAnotherTypeIsInvalidAndNotExpanded) {
    TestModelSkeleton s;
    std::u16string path = Write(TestModelFile(3, {{MODEL_CHUNK_SKELETON, s.Chunk()}}));
    Load(path);
    std::vector<std::string> lines = m_log.Read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("2:Model: invalid model file '", 0), 0u) << lines[0];
    EXPECT_EQ(m_skeleton->m_seqCount, 0u);
    EXPECT_TRUE(ModelFileIsLoaded(MODEL_FILE_KIND_GEOMETRY, path.c_str()));
}

TEST_F(ModelLoad, EmittersAreSortedByActionPointWithTheirCloudsAndPlaces) {
    TestModelGeometry g = OneMaterial();
    g.clouds.push_back({0, 0, 1, {{5, 100}, {1, 101}, {5, 102}}, 0});
    g.clouds.push_back({0, 0, 1, {{0, 200}, {3, 201}}, 0});
    Load(&g, nullptr);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    const uint8_t* emitters = m_geometry->m_sClouds.get() + 2 * 88;
    uint8_t last = 0;
    std::vector<unsigned> placesOf[2];
    for (uint32_t i = 0; i < 5; ++i) {
        ModelFileEmitter e = ModelFileGet<ModelFileEmitter>(emitters, 80 * i);
        EXPECT_GE((uint8_t)e.actionPoint, last);
        last = (uint8_t)e.actionPoint;
        // The tag says which cloud wrote the emitter.
        EXPECT_EQ(m_geometry->emitterCloud[i], e.rest[0] / 100 - 1) << i;
        placesOf[m_geometry->emitterCloud[i]].push_back(m_geometry->emitterPlace[i]);
    }
    EXPECT_EQ(placesOf[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(placesOf[1], (std::vector<unsigned>{0, 1}));
}

TEST_F(ModelLoad, AnAnimationFileWithoutSequencesIsReleasedNotDestroyed) {
    // The animation file's record is cached (empty, its file absent) and shared.
    std::u16string anim = std::u16string(Write("not a model", "anim.mdl"));
    ModelSkeleton* shared = nullptr;
    ModelFileLoad(anim.c_str(), nullptr, &shared, nullptr);
    ModelFileDataAddRef(shared);
    TestModelSkeleton s;
    Chunks chunks = File(nullptr, &s);
    chunks.push_back({MODEL_CHUNK_ANIM_FILES, TestModelNameList({u"anim.mdl"})});
    Load(Write(TestModelFile(MODEL_FILE_TYPE, chunks)), false, true);
    std::vector<std::string> failures = Failures();
    EXPECT_EQ(failures, (std::vector<std::string>{"(2)", "(2)"}));
    EXPECT_EQ(m_skeleton->m_seqCount, 0u);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_SKELETON, anim.c_str()), shared);
    EXPECT_EQ(shared->m_instanceCount, 1u);
    ModelFileDataRelease(shared, true);
}

TEST_F(ModelLoad, AnimationFilesJoinTheLineage) {
    TestModelSkeleton animation;
    Write(TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_SKELETON, animation.Chunk()}}), "walk.mdl");
    TestModelSkeleton s;
    s.sequences[0].fileIndex = 1;
    Chunks chunks = File(nullptr, &s);
    chunks.push_back({MODEL_CHUNK_ANIM_FILES, TestModelNameList({u"walk.mdl"})});
    Load(Write(TestModelFile(MODEL_FILE_TYPE, chunks)), false, true);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    ASSERT_EQ(m_skeleton->lineageCount, 1u);
    ASSERT_NE(m_skeleton->m_lineage[0], nullptr);
    EXPECT_EQ(m_skeleton->m_lineage[0]->m_seqCount, 1u);
    EXPECT_EQ(m_skeleton->m_lineage[0]->m_instanceCount, 1u);
}

TEST_F(ModelLoad, CamerasLoadOnRequest) {
    struct Case {
        std::string chunk;
        uint32_t code;
    } const cases[] = {
        {TestModelCameras({{7, {{0.5f, 1.0f}, {0.25f}, {}}}}), 0},
        {TestModelCameras({{7, {{1.0f, 0.5f}, {}, {}}}}), MODEL_LOAD_CAMERAS},  // decreasing
        {TestModelCameras({{7, {{}, {}, {22000.0f}}}}), MODEL_LOAD_CAMERAS},    // beyond the tick range
        {TestModelCameras({{7, {}}}) + "x", MODEL_LOAD_LEFT_OVER},
        {TestModelCameras({{7, {{1.0f}, {}, {}}}}).substr(0, 60), MODEL_LOAD_CAMERAS},
        {std::string("\2\0\0\0", 4), MODEL_LOAD_VERSION},
    };
    for (const Case& c : cases) {
        std::string file = TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_CAMERAS, c.chunk}});
        HRiff riff = RiffOpen(RIFF_CREATE_BORROW, (uint32_t)file.size(), file.data());
        ModelSkeleton skeleton(u"cameras");
        EXPECT_EQ(ModelFileReadCameras(&skeleton, riff), c.code);
        if (!c.code) {
            ASSERT_EQ(skeleton.cameras.count, 1u);
            const uint8_t* camera = skeleton.cameras.records[0];
            EXPECT_EQ(ModelFileGet<uint32_t>(camera, 0), 7u);
            EXPECT_EQ(ModelFileGet<int32_t>(camera, 48), 50000);
            EXPECT_EQ(ModelFileGet<int32_t>(camera, 52), 100000);
            EXPECT_EQ(ModelFileGet<int32_t>(camera, 48 + 32), 25000);
        } else {
            EXPECT_EQ(skeleton.cameras.count, 0u);
        }
        HandleClose(riff);
    }
}

TEST_F(ModelLoad, InstancesGetTheGeosetsOfTheirFile) {
    TestDataArchive data;
    PropContextSet(nullptr);
    ASSERT_TRUE(data.Create("ModelLoadInstances"));
    PropContextSet(m_context);
    TestModelGeometry g = OneMaterial();
    g.geosets = {TestModelGeoset{}, TestModelGeoset{}};
    TestModelGeoset grouped;
    grouped.modelFvf = 0x7;
    grouped.groupBoneCounts = {1, 1};
    grouped.boneIndices = {0, 1};
    grouped.groupVertexCounts = {1, 2};
    g.geosets.push_back(grouped);
    TestModelSkeleton s;
    s.bones = {TestModelBone{}, TestModelBone{}};
    std::string file = TestModelFile(MODEL_FILE_TYPE, File(&g, &s));
    HFile out = FileOpenArchiveId(nullptr, 0x7001, 2, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(FileWrite(out, file.data(), (uint32_t)file.size()));
    HandleClose(out);
    HModel model = CreateId(0x7001);
    TArray<HGrModel> models;
    ModelAnimate(model, 0, &models, 0);
    ASSERT_EQ(models.Count(), 1u);
    EXPECT_EQ(IGrModelGet(models[0])->m_submodel.Count(), 3u) << "one submodel per geoset";
    HandleClose(model);
    HModel missing = CreateId(0x7002);
    models.Clear();
    ModelAnimate(missing, 0, &models, 0);
    EXPECT_EQ(models.Count(), 1u) << "the placeholder";
    EXPECT_FALSE(ModelIsBuilt(missing));
    HandleClose(missing);
    ModelFileCacheShutdown();
    PropContextSet(nullptr);
    data.Close();
    PropContextSet(m_context);
}

// Instances share their file's records through the cache: released records wait on the
// unused list, so a model that comes back at once is not loaded again.
TEST_F(ModelLoad, InstancesShareAndReleaseTheCachedRecords) {
    TestDataArchive data;
    PropContextSet(nullptr);
    ASSERT_TRUE(data.Create("ModelLoadShared"));
    PropContextSet(m_context);
    TestModelGeometry g = OneMaterial();
    g.geosets = {TestModelGeoset{}};
    const TestModelSkeleton s;
    std::string file = TestModelFile(MODEL_FILE_TYPE, File(&g, &s));
    HFile out = FileOpenArchiveId(nullptr, 0x7003, 2, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(FileWrite(out, file.data(), (uint32_t)file.size()));
    HandleClose(out);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 0x7003);
    const bool retained = ModelGetRetainUnused();
    ModelSetRetainUnused(1);

    HModel first = CreateId(0x7003);
    HModel second = CreateId(0x7003);
    EXPECT_TRUE(ModelIsBuilt(first));
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(first, &geometry, &skeleton);
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, path), geometry);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_SKELETON, path), skeleton);
    EXPECT_EQ(geometry->m_instanceCount, 2u);
    EXPECT_EQ(IModelGetLiveCount(), 2u);
    HandleClose(first);
    HandleClose(second);
    EXPECT_EQ(IModelGetLiveCount(), 0u);
    // Retained: both wait out their second, and a new instance takes them back.
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, path), geometry);
    EXPECT_EQ(geometry->m_instanceCount, 0u);
    ModelPurgeUnused();
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, path), geometry);
    HModel again = CreateId(0x7003);
    ModelGeometry* geometryAgain = nullptr;
    ModelSkeleton* skeletonAgain = nullptr;
    IModelGetFileData(again, &geometryAgain, &skeletonAgain);
    EXPECT_EQ(geometryAgain, geometry);
    EXPECT_EQ(skeletonAgain, skeleton);
    EXPECT_EQ(geometry->m_instanceCount, 1u);

    // Not retained: the last close destroys every unused record, expired or not.
    ModelSetRetainUnused(0);
    HModel missing = CreateId(0x7004);
    EXPECT_FALSE(ModelIsBuilt(missing));
    HandleClose(missing);
    char16_t missingPath[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(missingPath, 0x7004);
    EXPECT_NE(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, missingPath), nullptr) << "one instance still lives";
    HandleClose(again);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, path), nullptr);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_SKELETON, path), nullptr);
    EXPECT_EQ(ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, missingPath), nullptr);
    ModelSetRetainUnused(retained);
    PropContextSet(nullptr);
    data.Close();
    PropContextSet(m_context);
}

// Released records expire a second after their release; a purge takes them oldest first and
// stops at the first that has not expired.
TEST_F(ModelLoad, APurgeTakesOnlyTheExpiredRecordsAtTheHead) {
    TestDataArchive data;
    PropContextSet(nullptr);
    ASSERT_TRUE(data.Create("ModelLoadPurge"));
    PropContextSet(m_context);
    // The context's own clock, which the test advances.
    const unsigned clockMode = TimeGetClockMode();
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    const bool retained = ModelGetRetainUnused();
    ModelSetRetainUnused(1);
    auto cached = [](uint32_t fileId) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        return ModelFileDataFind(MODEL_FILE_KIND_GEOMETRY, path) != nullptr &&
               ModelFileDataFind(MODEL_FILE_KIND_SKELETON, path) != nullptr;
    };
    HModel keep = CreateId(0x7010);
    HModel early = CreateId(0x7011);
    HModel late = CreateId(0x7012);
    HandleClose(early);
    TimeAdvance(500);
    HandleClose(late);
    TimeAdvance(500);
    ModelPurgeUnused();
    EXPECT_TRUE(cached(0x7011)) << "a record is kept for its whole second";
    TimeAdvance(1);
    ModelPurgeUnused();
    EXPECT_FALSE(cached(0x7011));
    EXPECT_TRUE(cached(0x7012));
    TimeAdvance(500);
    ModelPurgeUnused();
    EXPECT_FALSE(cached(0x7012));
    EXPECT_TRUE(cached(0x7010)) << "records in use are never purged";
    HandleClose(keep);
    ModelSetRetainUnused(retained);
    TimeSetClockMode(clockMode);
    PropContextSet(nullptr);
    data.Close();
    PropContextSet(m_context);
}

TEST_F(ModelLoad, ClothsLoadByTheirLengthRule) {
    TestModelGeometry g = OneMaterial();
    ModelFileClothHead h = {};
    h.vertexCount = 3;
    h.lockCount = 1;
    h.indexCount = 3;
    h.uvSetCount = 1;
    h.groupCount = 1;
    h.transCount = 1;
    h.rigidness = 4;
    h.clothFlags = MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    std::string single((const char*)&h, 46);
    // Sizes and bones, one group number (locked vertices only), vertices, then the triangle.
    single += std::string(4 * 3 + 20 * 3, '\0') + std::string("\0\0\1\0\2\0", 6);
    h.clothFlags = MODEL_CLOTH_FLAG_ALL_GROUPED;
    h.reducedVertexCount = 2;
    h.softLockCount = 2;
    std::string twoLevel((const char*)&h, 46);
    // Three group numbers, two soft-lock weights and one transition vertex.
    twoLevel += std::string(4 * 5 + 20 * 3, '\0') + std::string("\0\0\1\0\2\0", 6) + std::string(4 * 2 + 18, '\0');
    g.cloths = {single, twoLevel};
    Load(&g, nullptr);
    ASSERT_EQ(Failures(), std::vector<std::string>{});
    ASSERT_EQ(m_geometry->m_clothCount, 2u);
    EXPECT_EQ(m_geometry->m_clothHdrs.records[1] - m_geometry->m_clothHdrs.records[0], (ptrdiff_t)single.size());
    EXPECT_EQ(m_geometry->m_geometryFlags & MODEL_GEOMETRY_FLAG_EFFECTS, (uint32_t)MODEL_GEOMETRY_FLAG_EFFECTS);
}

}  // namespace
