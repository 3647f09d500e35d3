#include "Engine/Model/ModelBuild.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTex.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <math.h>
#include <string>
#include <vector>

namespace {

using Chunks = std::vector<std::pair<uint32_t, std::string>>;

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        bytes.append((const char*)&w, 4);
    return bytes;
}
std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values)
        bytes.append((const char*)&v, 4);
    return bytes;
}

class ModelCollision : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_folder = TestMakeTempFolder("ModelCollisionTest");
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // An opened collision stream of these chunks, of the given container type.
    HFile Open(const Chunks& chunks, unsigned type = 2) {
        const std::string name = "c" + std::to_string(m_files++) + ".col";
        TestWriteFile(m_folder / name, TestModelFile(type, chunks));
        const std::string path = (m_folder / name).string();
        const std::u16string path16(path.begin(), path.end());
        HFile file = ModelLoadCollision(path16.c_str(), nullptr);
        EXPECT_NE(file, nullptr);
        return file;
    }

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    unsigned m_files = 0;
    TestLogLines m_log;
};

}  // namespace

// Each chunk is read only when it is there whole and of its version; records are appended
// to what the arrays hold.
TEST_F(ModelCollision, TheCollisionChunksAreReadOnlyWhenWholeAndOfTheirVersion) {
    const std::string records = Words({1, 2, 3, 4, 5, 6, 7, 8});
    const std::string cylinder = Words({2}) + Floats({36, 72, 0});
    struct Case {
        const char* name;
        unsigned type;
        Chunks chunks;
        uint32_t geometryFlags, skeletonFlags;
        unsigned records, cylinders;
    };
    const Case cases[] = {
        {"all chunks",
         2,
         {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20, 0x40})},
          {MODEL_CHUNK_COLLISION, Words({2, 2}) + records},
          {MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 1}) + cylinder}},
         0x20, 0x40, 2, 1},
        {"none", 2, {}, 0, 0, 0, 0},
        {"another container type", 4, {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20, 0x40})}}, 0, 0, 0, 0},
        {"short header", 2, {{MODEL_CHUNK_COLLISION_HEADER, Words({1, 0x20})}}, 0, 0, 0, 0},
        {"header of another version", 2, {{MODEL_CHUNK_COLLISION_HEADER, Words({2, 0x20, 0x40})}}, 0, 0, 0, 0},
        {"records of another version", 2, {{MODEL_CHUNK_COLLISION, Words({1, 2}) + records}}, 0, 0, 0, 0},
        {"records overrunning the chunk", 2, {{MODEL_CHUNK_COLLISION, Words({2, 3}) + records}}, 0, 0, 0, 0},
        {"a huge record count", 2, {{MODEL_CHUNK_COLLISION, Words({2, 0x10000000}) + records}}, 0, 0, 0, 0},
        {"records without their head", 2, {{MODEL_CHUNK_COLLISION, Words({2})}}, 0, 0, 0, 0},
        {"no cylinders", 2, {{MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 0})}}, 0, 0, 0, 0},
        {"cylinders overrunning", 2, {{MODEL_CHUNK_BOUNDING_CYLINDERS, Words({1, 2}) + cylinder}}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFile file = Open(c.chunks, c.type);
        ASSERT_NE(file, nullptr);
        uint32_t skeletonFlags = 99, geometryFlags = 99;
        TArray<ModelCollisionRecord> collision;
        collision.Add(ModelCollisionRecord{{9, 9, 9, 9}});
        TArray<ModelFileCylinder> cylinders;
        ModelFileReadCollision(file, &skeletonFlags, &geometryFlags, &collision, &cylinders);
        // Always set, also when the stream is no collision container.
        EXPECT_EQ(geometryFlags, c.geometryFlags);
        EXPECT_EQ(skeletonFlags, c.skeletonFlags);
        ASSERT_EQ(collision.Count(), 1 + c.records);
        EXPECT_EQ(collision[0].words[0], 9u);
        if (c.records) {
            EXPECT_EQ(collision[2].words[3], 8u);
        }
        ASSERT_EQ(cylinders.Count(), c.cylinders);
        if (c.cylinders) {
            EXPECT_EQ(cylinders[0].radius, 36.0f);
        }
        // No output given reads nothing and fails nothing.
        ModelFileReadCollision(file, nullptr, nullptr, nullptr, nullptr);
        HandleClose(file);
    }
    ModelFileReadCollision(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// Groups give their flags byte, count and planes in order; a group of an unknown kind is
// skipped, and a group whose planes run past the chunk ends the reading, adding nothing.
TEST_F(ModelCollision, SightPlaneGroupsAreAppendedInOrder) {
    const std::string plane = Floats({0, 0, 1, 5});
    struct Case {
        const char* name;
        std::string chunk;
        std::vector<uint8_t> flags;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {"every kind", Words({1, 5, 0, 1}) + plane + Words({1, 0, 2, 2}) + plane + plane + Words({3, 0, 4, 1}) + plane,
         {12, 13, 14, 4, 8}, {1, 0, 2, 0, 1}},
        {"at most the group count", Words({1, 1, 0, 1}) + plane + Words({4, 1}) + plane, {12}, {1}},
        {"an unknown kind skipped", Words({1, 2, 7, 1}) + plane + Words({3, 1}) + plane, {4}, {1}},
        {"planes past the chunk end it", Words({1, 3, 0, 1}) + plane + Words({1, 2}) + plane + Words({2, 0}), {12}, {1}},
        {"a group head past the chunk", Words({1, 2, 0, 1}) + plane + Words({1}), {12}, {1}},
        {"another version", Words({2, 1, 0, 1}) + plane, {}, {}},
        {"too short", Words({1}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFile file = Open({{MODEL_CHUNK_SIGHT_PLANES, c.chunk}});
        ASSERT_NE(file, nullptr);
        TArray<uint8_t> flags;
        TArray<uint32_t> counts;
        TArray<ModelSightPlane> planes;
        ModelReadSightPlanes(file, &flags, &counts, &planes);
        HandleClose(file);
        EXPECT_EQ(std::vector<uint8_t>(flags.Ptr(), flags.Ptr() + flags.Count()), c.flags);
        EXPECT_EQ(std::vector<uint32_t>(counts.Ptr(), counts.Ptr() + counts.Count()), c.counts);
        uint32_t total = 0;
        for (uint32_t n : c.counts)
            total += n;
        ASSERT_EQ(planes.Count(), total);
        for (unsigned i = 0; i < planes.Count(); ++i)
            EXPECT_EQ(planes[i].plane[3], 5.0f);
    }
}

TEST_F(ModelCollision, AStreamThatCannotBeOpenedIsLogged) {
    const std::string path = (m_folder / "missing.col").string();
    const std::u16string path16(path.begin(), path.end());
    uint32_t error = 0;
    EXPECT_EQ(ModelLoadCollision(path16.c_str(), &error), nullptr);
    EXPECT_NE(error, 0u);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Model: collision data for model file '"), std::string::npos);
}

// A model file expanded before its collision stream existed is expanded again, once, when
// the stream is asked for.
TEST_F(ModelCollision, AMissingCollisionStreamIsExpandedFromThePackedFile) {
    TestDataArchive data;
    PropContextSet(nullptr);
    ASSERT_TRUE(data.Create("ModelCollisionRebloat"));
    PropContextSet(m_context);
    std::string geometryHead(48, '\0'), skeletonHead(44, '\0');
    geometryHead[36] = 0x5A;
    skeletonHead[28] = 0x21;
    skeletonHead[24] = 1;  // one sequence, of zeros
    skeletonHead += std::string(22, '\0');
    const std::string packed = TestModelFile(
        2, {{3000, geometryHead}, {3001, skeletonHead}, {3002, Words({2, 1}) + std::string(16, '\x11')}});
    HFile out = FileOpenArchiveId(nullptr, 0x7101, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(FileWrite(out, packed.data(), (uint32_t)packed.size()));
    HandleClose(out);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 0x7101);
    HFile file = ModelLoadCollision(path, nullptr);
    ASSERT_NE(file, nullptr);
    uint32_t skeletonFlags = 0, geometryFlags = 0;
    TArray<ModelCollisionRecord> records;
    ModelFileReadCollision(file, &skeletonFlags, &geometryFlags, &records, nullptr);
    HandleClose(file);
    EXPECT_EQ(geometryFlags, 0x5Au);
    EXPECT_EQ(skeletonFlags, 0x21u);
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records[0].words[0], 0x11111111u);
    // Neither stream there: logged, null.
    MakeArchiveFilePath(path, 0x7102);
    EXPECT_EQ(ModelLoadCollision(path, nullptr), nullptr);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Model: collision data for model file '0x007102' could not be opened (0)"});
    PropContextSet(nullptr);
    data.Close();
    PropContextSet(m_context);
}

// ---- The build

namespace {

class ModelBuilds : public ModelTestFixture {
protected:
    ModelBuilds() : ModelTestFixture("ModelBuildTest") {}

    // Writes the file under a file id of its own and makes an instance of it.
    HModel Make(const std::string& file, uint32_t flags = 0) {
        const uint32_t fileId = m_nextId++;
        EXPECT_TRUE(TestModelWriteArchive(fileId, 2, file));
        return ModelCreate(PathOf(fileId).c_str(), {0, 0, 0}, flags, nullptr);
    }
    HModel Make(const TestModelGeometry& g, const TestModelSkeleton& s, uint32_t flags = 0) {
        return Make(TestModelExpanded(&g, &s), flags);
    }
    static const CGrModel* Drawn(HModel model) { return IGrModelGet(IModelGet(model)->m_grModel); }
    static void ExpectPlaceholder(HModel model) {
        EXPECT_FALSE(ModelIsBuilt(model));
        const CGrModel* drawn = Drawn(model);
        ASSERT_EQ(drawn->m_submodel.Count(), 1u);
        ASSERT_EQ(drawn->m_combinedBound.Count(), 1u);
        // The cylinder of radius 36 standing from z = -72 to 0 on the position.
        const GrBound& bound = drawn->m_combinedBound[0];
        EXPECT_NEAR(bound.m_center.z, -36.0f, 1e-4f);
        EXPECT_NEAR(bound.m_boxExtent.x, 36.0f, 1e-4f);
        EXPECT_NEAR(bound.m_boxExtent.z, 36.0f, 1e-4f);
    }

    uint32_t m_nextId = 0x9000;
    TestLogLines m_log;
};

}  // namespace

// Data the build cannot use give the white cylinder and an instance that is not built; a
// geometry that does not fit its skeleton says so.
TEST_F(ModelBuilds, UnusableDataShowsThePlaceholder) {
    TestModelGeometry bones = ModelTestBoxes(1);
    bones.geosets[0].boneIndices = {3};
    TestModelGeometry emitter = ModelTestBoxes(1);
    emitter.clouds = {TestModelCloud{0, 0, 1, {TestModelEmitter{2, 0}}, 0}};
    TestModelSkeleton noSequences;
    noSequences.sequences.clear();
    TestModelSkeleton onePoint;
    onePoint.actionPoints = {{5, {0, 0, 0}, 0, 0}};
    const TestModelSkeleton plain;
    const TestModelGeometry empty = [] {
        TestModelGeometry g;
        g.layered = {TestModelPlainMaterial()};
        return g;
    }();
    struct Case {
        const char* name;
        std::string file;  // empty: none
        bool misfit;
    };
    const Case cases[] = {
        {"missing file", "", false},
        {"no content", TestModelExpanded(&empty, &plain), false},
        {"a skeleton without sequences", TestModelExpanded(&bones, &noSequences), false},
        {"a bone the skeleton lacks", TestModelExpanded(&bones, &plain), true},
        {"an emitter at an action point the skeleton lacks", TestModelExpanded(&emitter, &onePoint), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HModel model = c.file.empty() ? ModelCreate(PathOf(0x8FFF).c_str(), {1, 2, 3}, 0, nullptr) : Make(c.file);
        ExpectPlaceholder(model);
        // The loader tells of a file it cannot load; the build only of a misfit.
        unsigned misfits = 0;
        for (const std::string& line : m_log.ReadErrors())
            misfits += line.find("does not fit its skeleton") != std::string::npos;
        EXPECT_EQ(misfits, c.misfit ? 1u : 0u);
        HandleClose(model);
    }
}

// Every geoset is a submodel of one graphics model, each in the instance's colour (alpha
// 255, red 102, green 102, blue 127); the debug id carries the file id; the instance starts
// at level of detail 1, shown at once when it asked for no fade-in.
TEST_F(ModelBuilds, EachGeosetIsASubmodelInTheInstancesColour) {
    HModel model = Make(ModelTestBoxes(2), TestModelSkeleton{}, MODEL_INSTANCE_FLAG_NO_FADE_IN);
    ASSERT_TRUE(ModelIsBuilt(model));
    const CGrModel* drawn = Drawn(model);
    ASSERT_EQ(drawn->m_submodel.Count(), 2u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(drawn->m_submodel[i].m_color, 0xFF66667Fu);
    EXPECT_EQ(IGrModelGetDebugId(drawn), 0xF0000000u | (m_nextId - 1));
    EXPECT_EQ(IModelGet(model)->m_stateFlags, MODEL_STATE_FLAG_LOD_1 | MODEL_STATE_FLAG_SHOWN);
    HModel faded = Make(ModelTestBoxes(1), TestModelSkeleton{});
    EXPECT_EQ(IModelGet(faded)->m_stateFlags, MODEL_STATE_FLAG_LOD_1);
    HandleClose(faded);
    HandleClose(model);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// A detail level whose index list is as long as the one before shares its handle's geoset;
// the levels are made once per geometry, for all its instances.
TEST_F(ModelBuilds, EqualIndexCountsShareOneGeosetAcrossLevels) {
    struct Case {
        const char* name;
        std::vector<uint16_t> lod1, lod2;
        bool firstShared, secondShared;
    };
    const Case cases[] = {
        {"no lists of their own", {}, {}, true, true},
        {"a second list", {0, 1, 2}, {}, false, true},
        {"three lists", {0, 1, 2}, {0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModelGeometry g = ModelTestBoxes(1);
        g.geosets.push_back(TestModelGeoset{});
        g.geosets[1].indices = {0, 1, 2, 0, 2, 1};
        g.geosets[1].lod1 = c.lod1;
        g.geosets[1].lod2 = c.lod2;
        HModel model = Make(g, TestModelSkeleton{});
        ASSERT_TRUE(ModelIsBuilt(model));
        const ModelGeometry* geometry = IModelGet(model)->m_geom;
        auto object = [&](unsigned level, unsigned geoset) {
            HGrGeoset handle = geometry->m_grGeosets[level * 2 + geoset];
            return HandleGetObject(handle, handle->accessKey);
        };
        EXPECT_EQ(object(0, 1) == object(1, 1), c.firstShared);
        EXPECT_EQ(object(1, 1) == object(2, 1), c.secondShared);
        EXPECT_EQ(object(0, 0), object(2, 0)) << "the box has one list";
        HGrGeoset shared = geometry->m_grGeosets[0];
        HModel second = ModelCreate(geometry->name, {0, 0, 0}, 0, nullptr);
        EXPECT_EQ(IModelGet(second)->m_geom->m_grGeosets[0], shared);
        HandleClose(second);
        HandleClose(model);
    }
}

// The texture transform slots after the skeleton's n texture animations: identity at n and
// the projection at n + 1 when both are reserved, the projection at n when only it is.
TEST_F(ModelBuilds, TheReservedTextureTransformsFollowTheAnimations) {
    struct Case {
        const char* name;
        uint32_t classFlags;
        int identityAt, projectionAt;  // -1: none
    };
    const Case cases[] = {
        {"both", 0x8000 | 0x10000, 1, 2},
        {"the projection only", 0x10000, -1, 1},
        {"the identity only", 0x8000, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModelGeometry g = ModelTestBoxes(1);
        g.classFlags = c.classFlags;
        TestModelSkeleton s;
        s.texAnims = {TestModelBone{}};
        HModel model = Make(g, s);
        ASSERT_TRUE(ModelIsBuilt(model));
        unsigned count = 0;
        const GrMatrix* matrices = nullptr;
        IGrModelGetTextureTransforms(Drawn(model), &count, &matrices);
        const int last = std::max(c.identityAt, c.projectionAt);
        ASSERT_EQ(count, (unsigned)last + 1);
        if (c.identityAt >= 0) {
            const GrMatrix& m = matrices[c.identityAt];
            EXPECT_EQ(m.m[0][0], 1.0f);
            EXPECT_EQ(m.m[1][1], 1.0f);
            EXPECT_EQ(m.m[0][3], 0.0f);
        }
        if (c.projectionAt >= 0) {
            // (u, v) = (x / 2 + 1/2, 1/2 - y / 2).
            const GrMatrix& m = matrices[c.projectionAt];
            EXPECT_EQ(m.m[0][0], 0.5f);
            EXPECT_EQ(m.m[1][1], -0.5f);
            EXPECT_EQ(m.m[0][3], 0.5f);
            EXPECT_EQ(m.m[1][3], 0.5f);
        }
        HandleClose(model);
    }
}

// The emitter kinds of the file reach the cloud with 3 and 4 traded and any kind above 4
// as 4.
TEST_F(ModelBuilds, EmitterKindsReachTheCloudRemapped) {
    const uint32_t kinds[] = {0, 1, 2, 3, 4, 7};
    const uint32_t shapes[] = {0, 1, 2, 4, 3, 4};
    TestModelGeometry g = ModelTestBoxes(1);
    TestModelCloud cloud;
    for (uint32_t kind : kinds)
        cloud.emitters.push_back(TestModelEmitter{0, kind});
    g.clouds = {cloud};
    std::string chunk = g.Chunk();
    ModelTestLiveClouds(&chunk, g);
    TestModelSkeleton s;
    s.actionPoints = {{1, {0, 0, 0}, 0, 0}};
    HModel model = Make(TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, chunk}, {MODEL_CHUNK_SKELETON, s.Chunk()}}));
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* instance = IModelGet(model);
    ASSERT_EQ(instance->m_clouds.Count(), 1u);
    EXPECT_EQ(instance->m_clouds[0].enabled, 1u);
    EXPECT_EQ(Drawn(model)->m_submodel.Count(), 2u) << "the geoset, then the cloud";
    const CGrCloud* object = IGrCloudGet(instance->m_clouds[0].cloud);
    ASSERT_EQ(object->m_emitters.Count(), 6u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(object->m_emitters[i]->shape, shapes[i]) << "kind " << kinds[i];
    HandleClose(model);
}

// Light type 1 is directional and every other type omni; a far distance of 0 keeps the
// light's default range.
TEST_F(ModelBuilds, LightsAreOmniUnlessDirectional) {
    TestModelGeometry g = ModelTestBoxes(1);
    g.lights = {{0, 255, 0, 0, 1, 10, 50, {0, 0, 0}}, {1, 0, 255, 0, 1, 10, 50, {0, 0, 0}},
                {2, 0, 0, 255, 1, 10, 0, {0, 0, 0}}};
    HModel model = Make(g, TestModelSkeleton{});
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* instance = IModelGet(model);
    ASSERT_EQ(instance->m_lights.Count(), 3u);
    const uint32_t types[] = {GR_LIGHT_OMNI, GR_LIGHT_DIRECTIONAL, GR_LIGHT_OMNI};
    // A directional light has no range to set: its far distance is never taken.
    const float far[] = {50, INFINITY, INFINITY};
    for (unsigned i = 0; i < 3; ++i) {
        const CGrLight* light = static_cast<CGrLight*>(HandleGetObject(instance->m_lights[i], GR_LIGHT_ACCESS_KEY));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->m_type, types[i]);
        EXPECT_EQ(light->m_farDist, far[i]);
    }
    EXPECT_TRUE(instance->m_flags & MODEL_INSTANCE_FLAG_ANIMATED);
    const unsigned handles = HandleGetLiveCount();
    HandleClose(model);
    EXPECT_LE(HandleGetLiveCount(), handles - 5) << "its handle, graphics model and three lights";
}

// Only the trailing run of sound events bound to no sequence loops with the build; an
// instance made without sounds starts none.
TEST_F(ModelBuilds, OnlyTheTrailingSoundEventsLoop) {
    TestModelSkeleton s;
    const ModelFileSoundEffect effect = {0, 0, 0.5f, 1, 2, 3};
    // Volumes beyond 0 to 1 are clamped for the sound's volume.
    const ModelFileSoundEffect loud = {0, 0, 3.0f, 1, 2, 3}, negative = {0, 0, -1.0f, 1, 2, 3};
    s.sounds = {{0, effect}, {MODEL_SOUND_NO_SEQUENCE, effect}, {0, effect}, {MODEL_SOUND_NO_SEQUENCE, loud},
                {MODEL_SOUND_NO_SEQUENCE, negative}};
    TestModelNames names;
    names.sounds = {u"loop.wav"};
    const TestModelGeometry g = ModelTestBoxes(1);
    const std::string file = TestModelExpanded(&g, &s, names);
    HModel model = Make(file);
    ASSERT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ(IModelGet(model)->m_sounds.Count(), 2u);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_HAS_SOUNDS);
    EXPECT_EQ(IModelGet(model)->m_sounds[0].position.z, 3.0f);
    // A handle comes back while sound is off too, and takes the clamped volume.
    EXPECT_NE(IModelGet(model)->m_sounds[1].sound, nullptr);
    HandleClose(model);
    HModel quiet = Make(file, MODEL_INSTANCE_FLAG_NO_SOUNDS);
    EXPECT_EQ(IModelGet(quiet)->m_sounds.Count(), 0u);
    EXPECT_FALSE(IModelGetFlags(quiet) & MODEL_INSTANCE_FLAG_HAS_SOUNDS);
    HandleClose(quiet);
}

// ---- Rebuilds with new geometry files

namespace {

class ModelRebuilds : public ModelBuilds {
protected:
    // A composite of a skeleton with attachment points 10 and 20 and its part, a box.
    void SetUp() override {
        ModelBuilds::SetUp();
        TestModelSkeleton skeleton;
        skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
        skeleton.actionPoints = {{10, {0, 0, 0}, 0, 0}, {20, {0, 0, 0}, 0, 0}};
        ASSERT_TRUE(TestModelWriteArchive(COMPOSITE, 2, TestModelExpanded(nullptr, &skeleton)));
        const TestModelGeometry box = ModelTestBoxes(1);
        ASSERT_TRUE(TestModelWriteArchive(PART, 2, TestModelExpanded(&box, &skeleton)));
        m_composite = ModelCreateSkeletonOnly(PathOf(COMPOSITE).c_str(), {0, 0, 0}, 0, nullptr);
    }
    void TearDown() override {
        HandleCloseOptional(m_composite);
        ModelBuilds::TearDown();
    }
    void SetParts() {
        const std::u16string part = PathOf(PART);
        const char16_t* names[] = {part.c_str()};
        uint32_t work[1] = {0xDEAD};
        ModelSetGeometryFiles(m_composite, 1, names, work);
        EXPECT_EQ(work[0], 0u) << "no part combined";
    }

    static constexpr uint32_t COMPOSITE = 0xA000;
    static constexpr uint32_t PART = 0xA001;
    HModel m_composite = nullptr;
};

}  // namespace

// After new geometry files, by name or by file id, the instance's graphics model has
// category 1 and the instance is posed again; until its parts are combined it shows the
// placeholder.
TEST_F(ModelRebuilds, TheRebuiltGraphicsModelHasCategory1) {
    GrModelSetCategory(IModelGet(m_composite)->m_grModel, 5);
    SetParts();
    const CModel* instance = IModelGet(m_composite);
    EXPECT_EQ(Drawn(m_composite)->m_category, 1u);
    // By file id, the parts' results dropped.
    GrModelSetCategory(instance->m_grModel, 5);
    const uint32_t parts[] = {PART};
    ModelSetGeometryFileIds(m_composite, 1, parts, nullptr);
    EXPECT_EQ(Drawn(m_composite)->m_category, 1u);
    EXPECT_FALSE(ModelIsBuilt(m_composite));
    EXPECT_TRUE(instance->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    EXPECT_EQ(instance->m_stateFlags & 0x7, MODEL_STATE_FLAG_LOD_1);
    EXPECT_EQ(instance->m_visTrackMask, ~0u);
}

// Children stay linked at the attachment points whose keys the rebuilt skeleton still has;
// those at points that went are unlinked and released.
TEST_F(ModelRebuilds, ChildrenStayAtMatchingKeysAndTheOthersAreReleased) {
    CModel* composite = IModelGet(m_composite);
    // As a combine leaves it: the copy with points of its own, 10 and 99.
    composite->m_skel->actionPoints.release();
    composite->m_skel->actionPoints.reset(
        new ModelFileActionPoint[2]{{10, {0, 0, 0}, 0, 0}, {99, {0, 0, 0}, 0, 0}});
    HModel kept = Make(ModelTestBoxes(1), TestModelSkeleton{});
    HModel dropped = Make(ModelTestBoxes(1), TestModelSkeleton{});
    ModelLink(m_composite, 10, kept, 0);
    ModelLink(m_composite, 99, dropped, 0);
    EXPECT_EQ(composite->m_linkedCount, 2u);
    EXPECT_EQ(IModelGet(kept)->GetRefCount(), 2);
    composite->m_actionPoints[0].shown = 0;
    SetParts();
    composite = IModelGet(m_composite);
    EXPECT_EQ(composite->m_linkedCount, 1u);
    ASSERT_EQ(composite->m_actionPointCount, 2u);
    ASSERT_NE(composite->m_actionPoints[0].children, nullptr);
    ASSERT_EQ(composite->m_actionPoints[0].children->Count(), 1u);
    EXPECT_EQ((*composite->m_actionPoints[0].children)[0], IModelGet(kept));
    EXPECT_EQ(composite->m_actionPoints[0].shown, 1u);
    EXPECT_EQ(composite->m_actionPoints[1].children, nullptr);
    EXPECT_TRUE(IModelGetFlags(kept) & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_FALSE(IModelGetFlags(dropped) & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_EQ(IModelGet(dropped)->GetRefCount(), 1) << "only the test's handle";
    HandleClose(dropped);
    HandleClose(kept);
    EXPECT_EQ(IModelGet(m_composite)->m_actionPoints[0].children->Count(), 1u) << "the link holds it";
}

// A rebuild closes everything the previous build made, the lights too; a composite's
// geometry is its own, so its debug id carries 0xE0000000.
TEST_F(ModelRebuilds, ARebuildReleasesWhatThePreviousBuildMade) {
    CModel* composite = IModelGet(m_composite);
    // The shared textures and materials live until the model module shuts down.
    ModelTexGetDefaults();
    const unsigned handles = HandleGetLiveCount();
    // As a combine leaves it: the composite's own geometry filled.
    TestModelGeometry g = ModelTestBoxes(2);
    g.lights = {{0, 255, 255, 255, 1, 10, 50, {0, 0, 0}}, {1, 255, 255, 255, 1, 0, 0, {0, 0, 0}}};
    const std::string chunk = g.Chunk();
    ASSERT_EQ(ModelFileParseGeometry(composite->m_geom, chunk.data(), (uint32_t)chunk.size()), 0u);
    HandleClose(composite->m_grModel);
    composite->m_grModel = nullptr;
    ModelBuild(composite);
    ASSERT_TRUE(ModelIsBuilt(m_composite));
    EXPECT_EQ(IGrModelGetDebugId(Drawn(m_composite)), 0xE0000000u | COMPOSITE);
    EXPECT_EQ(composite->m_lights.Count(), 2u);
    EXPECT_GT(HandleGetLiveCount(), handles);
    SetParts();
    EXPECT_EQ(composite->m_lights.Count(), 0u);
    EXPECT_EQ(composite->m_geom->m_geoCount, 0u) << "the previous parts' data went";
    EXPECT_EQ(HandleGetLiveCount(), handles);
}

// A build-time attachment event (time 0x7FFFFFFF) creates its model with the build and
// links it at the key that model's skeleton names; the link keeps it alive.
TEST_F(ModelBuilds, TheBuildTimeAttachmentIsCreatedAndLinked) {
    TestModelSkeleton childSkeleton;
    childSkeleton.attachKey = 7;
    const TestModelGeometry box = ModelTestBoxes(1);
    ASSERT_TRUE(TestModelWriteArchive(0x9101, 2, TestModelExpanded(&box, &childSkeleton)));
    TestModelSkeleton s;
    s.actionPoints = {{3, {0, 0, 0}, 0, 0}, {7, {0, 0, 0}, 0, 0}};
    s.attachEvents = {{0x7FFFFFFF, {0, 0}}};
    TestModelNames names;
    names.attachments = {PathOf(0x9101)};
    HModel model = Make(TestModelExpanded(&box, &s, names));
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* parent = IModelGet(model);
    EXPECT_EQ(parent->m_linkedCount, 1u);
    EXPECT_EQ(parent->m_actionPoints[0].children, nullptr);
    ASSERT_NE(parent->m_actionPoints[1].children, nullptr);
    ASSERT_EQ(parent->m_actionPoints[1].children->Count(), 1u);
    const CModel* child = (*parent->m_actionPoints[1].children)[0];
    EXPECT_TRUE(child->m_flags & MODEL_INSTANCE_FLAG_LINKED);
    EXPECT_FALSE(child->m_flags & MODEL_INSTANCE_FLAG_LINK_OPTION_1) << "not transient";
    EXPECT_EQ(child->GetRefCount(), 1);
    const uint32_t live = IModelGetLiveCount();
    HandleClose(model);
    EXPECT_EQ(IModelGetLiveCount(), live - 2) << "the child goes with its parent";
}

// A cloth record of the expanded form becomes a cloth after the geosets, with its
// constraints: a triangle hanging from one locked vertex.
TEST_F(ModelBuilds, AClothRecordBecomesAClothSubmodel) {
    ModelFileClothHead h = {};
    h.groupCount = 1;
    h.transCount = 1;
    h.clothFlags = MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    h.rigidness = 4;
    h.uvSetCount = 1;
    h.vertexCount = 3;
    h.indexCount = 3;
    h.lockCount = 1;
    h.constraintCount = 2;
    TestModelBytes b;
    b.Raw(std::string((const char*)&h, sizeof(h)));
    b.Put(1u).Put(0u).Put(0u);  // group sizes, bone numbers, the locked vertex's group
    const float vertices[3][5] = {{0, 0, 0, 0, 0}, {10, 0, 0, 1, 0}, {0, 10, 0, 0, 1}};
    for (const auto& v : vertices)
        for (float f : v)
            b.Put(f);
    b.Put((uint16_t)0).Put((uint16_t)1).Put((uint16_t)2);
    b.Put((uint16_t)0).Put((uint16_t)1).Put((uint16_t)1).Put((uint16_t)2).Put(10.0f).Put(14.142f);
    TestModelGeometry g = ModelTestBoxes(1);
    g.cloths = {b.bytes};
    HModel model = Make(g, TestModelSkeleton{});
    ASSERT_TRUE(ModelIsBuilt(model));
    ASSERT_EQ(IModelGet(model)->m_iCloths.Count(), 1u);
    EXPECT_EQ(Drawn(model)->m_submodel.Count(), 2u) << "the geoset, then the cloth";
    const CGrCloth* cloth = IGrClothGet(IModelGet(model)->m_iCloths[0]);
    ASSERT_NE(cloth, nullptr);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_ANIMATED);
    HandleClose(model);
}

// A lightning system becomes a submodel after the geosets, with its sources and targets, the
// kinds above 2 taken as 0.
TEST_F(ModelBuilds, ALightningSystemBecomesASubmodel) {
    ModelFileLightning record = {};
    const float lifetime[2] = {0.5f, 1.0f};
    memcpy(record.rest, lifetime, sizeof(lifetime));
    const float flicker = 10, values[4] = {1, 10, 2, 1};
    const uint32_t segments = 8;
    memcpy(record.rest + 8, &flicker, 4);
    memcpy(record.rest + 12, &segments, 4);
    memcpy(record.rest + 16, values, sizeof(values));
    record.pointCount = 1;
    record.entryCount = 2;
    TestModelBytes points;
    points.Put(0u).Put(1u).Put(0.5f).Put(0.0f).Put(1.0f).Put(1u);
    points.Put(0u).Put(2u).Put(0.0f).Put(1.0f);
    points.Put(0u).Put(7u).Put(0.0f).Put(1.0f);
    TestModelGeometry g = ModelTestBoxes(1);
    g.lightning = {{record, points.bytes}};
    HModel model = Make(g, TestModelSkeleton{});
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* instance = IModelGet(model);
    ASSERT_EQ(instance->m_iLightnings.Count(), 1u);
    EXPECT_EQ(Drawn(model)->m_submodel.Count(), 2u) << "the geoset, then the lightning";
    const CGrLightning* lightning = IGrLightningGet(instance->m_iLightnings[0]);
    ASSERT_EQ(lightning->m_sources.Count(), 1u);
    ASSERT_EQ(lightning->m_targets.Count(), 2u);
    EXPECT_EQ(lightning->m_targets[0].shape, 2u);
    EXPECT_EQ(lightning->m_targets[1].shape, 0u);
    HandleClose(model);
}

// A streak system becomes a submodel after the geosets; each streak emitter configures its
// system and finds its colour track by key (1-based, 0 when the skeleton has none of it).
TEST_F(ModelBuilds, StreakEmittersFindTheirColourTracks) {
    TestModelGeometry g = ModelTestBoxes(1);
    g.streaks = {TestModelStreak{0, -1}};
    g.streakEmitters = 2;
    std::string chunk = g.Chunk();
    // The streak emitters end the chunk when it has no visibility tables and no clouds.
    const size_t at = chunk.size() - 2 * MODEL_STREAK_EMITTER_BYTES;
    const uint32_t keys[2] = {0x55, 0x66};
    for (size_t e = 0; e < 2; ++e) {
        const size_t emitter = at + MODEL_STREAK_EMITTER_BYTES * e;
        TestModelPatch(&chunk, emitter + 0, 0x5u);
        TestModelPatch(&chunk, emitter + 68, 1.0f);
        TestModelPatch(&chunk, emitter + 72, 0.1f);
        TestModelPatch(&chunk, emitter + 76, 1.0f);
        TestModelPatch(&chunk, emitter + 80, keys[e]);
    }
    TestModelSkeleton s;
    s.keyLists[0] = {TestModelKeyed{0x44, {0}}, TestModelKeyed{0x55, {0}}};
    HModel model = Make(TestModelFile(MODEL_FILE_TYPE, {{MODEL_CHUNK_GEOMETRY, chunk}, {MODEL_CHUNK_SKELETON, s.Chunk()}}));
    ASSERT_TRUE(ModelIsBuilt(model));
    const CModel* instance = IModelGet(model);
    ASSERT_EQ(instance->m_streaks.Count(), 1u);
    EXPECT_EQ(Drawn(model)->m_submodel.Count(), 2u) << "the geoset, then the streak";
    ASSERT_EQ(instance->m_streakEmitters.Count(), 2 * MODEL_STREAK_EMITTER_WORDS);
    EXPECT_EQ(instance->m_streakEmitters[0], 2u);
    EXPECT_EQ(instance->m_streakEmitters[MODEL_STREAK_EMITTER_WORDS], 0u);
    EXPECT_EQ(IGrStreakGet(instance->m_streaks[0])->m_emitters.Count(), 2u);
    EXPECT_TRUE(IModelGetFlags(model) & MODEL_INSTANCE_FLAG_COLOR_TRACKS);
    HandleClose(model);
}
