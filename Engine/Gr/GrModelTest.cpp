#include "Engine/Gr/GrModel.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrGeosetIntersect.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestRayScene.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A vertex of a grouped geoset.
struct GroupedVertex {
    float x, y, z;
    uint32_t group;
};

// Hand-written group tables: per group its part count, and the flat list of part indices.
struct Table {
    std::vector<uint32_t> counts;
    std::vector<uint32_t> parts;
};

GrMatrix Translation(float x, float y, float z) {
    GrMatrix m;
    GrMatrixSetIdentity(&m);
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

class GrModelFixture : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TestGrDeviceFixture::SetUp();
        // Looking along +z from the origin at a box 20 units wide, 100 deep.
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-10, -10, 10, 10}, 100);
    }
    void TearDown() override {
        for (HGrModel m : m_models)
            HandleClose(m);
        for (HGrGeoset g : m_geosets)
            HandleClose(g);
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        IGrModelShutdown();
        TestGrDeviceFixture::TearDown();
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Opaque for sort orders 1 to 3 and 12 to 14, else blended (translucent).
    HGrMaterial Material(uint32_t sortOrder = 2) {
        m_textures.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0));
        bool opaque = (sortOrder >= 1 && sortOrder <= 3) || (sortOrder >= 12 && sortOrder <= 14);
        uint32_t op = opaque ? GR_TEXOP_LOAD : GR_TEXOP_BLEND, flags = 0;
        m_materials.push_back(GrMaterialCreate(1, &m_textures.back(), &op, &flags, nullptr, nullptr, 0, sortOrder));
        return m_materials.back();
    }
    // A square of two triangles facing -z, in the xy plane at depth z, one group.
    HGrGeoset Square(float x, float y, float z, float half = 1) {
        const Vec3 points[4] = {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                                {x - half, y + half, z}};
        const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
        m_geosets.push_back(GrGeosetCreate(4, GR_FVF_POSITION, points, 6, indices, 0));
        return m_geosets.back();
    }
    // One square (at x = 3 · group) per group of the table.
    HGrGeoset Grouped(const Table& table) {
        std::vector<GroupedVertex> vertices;
        std::vector<uint16_t> indices;
        for (uint32_t g = 0; g < table.counts.size(); ++g) {
            uint16_t base = (uint16_t)vertices.size();
            float x = 3.0f * g;
            vertices.push_back({x - 1, -1, 5, g});
            vertices.push_back({x + 1, -1, 5, g});
            vertices.push_back({x + 1, 1, 5, g});
            vertices.push_back({x - 1, 1, 5, g});
            for (uint16_t i : {0, 2, 1, 0, 3, 2})
                indices.push_back((uint16_t)(base + i));
        }
        m_geosets.push_back(GrGeosetCreateGrouped((uint32_t)vertices.size(), GR_FVF_POSITION | GR_FVF_GROUP,
                                                  vertices.data(), (uint32_t)indices.size(), indices.data(),
                                                  (uint32_t)table.counts.size(), table.counts.data(),
                                                  (uint32_t)table.parts.size(), table.parts.data(), 0));
        return m_geosets.back();
    }
    HGrModel Keep(HGrModel model) {
        if (model)
            m_models.push_back(model);
        return model;
    }
    HGrModel Model(const std::vector<HGrGeoset>& geosets, std::vector<HGrMaterial> materials = {}) {
        while (materials.size() < geosets.size())
            materials.push_back(Material());
        return Keep(GrModelCreate((uint32_t)geosets.size(), geosets.data(), materials.data(), nullptr, nullptr));
    }
    // Every part at the current world matrix, and the frustum captured.
    void Place(HGrModel model) {
        CGrModel* ptr = IGrModelGet(model);
        for (uint32_t p = 0; p < ptr->m_worldToCombined.Count(); ++p)
            GrModelSetTransform(model, p);
        GrModelSetFrustum(model);
    }
    // The submodel items of the draw batches the driver receives for one render.
    std::vector<DdiCmdBatchSubmodel> Render(const std::vector<HGrModel>& models, uint32_t flags = 0) {
        m_driver->Clear();
        GrDeviceRenderModels(m_device, (uint32_t)models.size(), models.data(), flags);
        EXPECT_TRUE(GrDeviceFlush(m_device));
        std::vector<DdiCmdBatchSubmodel> items;
        for (const GrDdiRecord& record : m_driver->OfType(DDI_CMD_DRAW_BATCH)) {
            size_t at = sizeof(DdiCmdDrawBatch);
            while (at + sizeof(DdiCmd) <= record.bytes.size()) {
                DdiCmd hdr;
                memcpy(&hdr, record.bytes.data() + at, sizeof(hdr));
                if (hdr.size < sizeof(DdiCmd))
                    break;
                if (hdr.type == DDI_CMD_BATCH_SUBMODEL || hdr.type == DDI_CMD_BATCH_GEOSET_SUBMODEL) {
                    DdiCmdBatchSubmodel item;
                    memcpy(&item, record.bytes.data() + at, sizeof(item));
                    items.push_back(item);
                }
                at += hdr.size;
            }
        }
        return items;
    }
    static uint32_t GeosetId(HGrGeoset geoset) {
        return static_cast<CGrIdObject*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY))->m_id;
    }

    PropContext* m_context = nullptr;
    std::vector<HGrModel> m_models;
    std::vector<HGrGeoset> m_geosets;
    std::vector<HGrMaterial> m_materials;
    std::vector<HGrTexture> m_textures;
};

}  // namespace

// A model made by the creating call, placed and given a frustum, reaches the driver as one
// batch item per submodel, and its triangles are counted under its category.
TEST_F(GrModelFixture, ACreatedModelIsDrawnThroughTheDevice) {
    HGrGeoset square = Square(0, 0, 5);
    HGrModel model = Model({square});
    ASSERT_NE(model, nullptr);
    CGrModel* ptr = IGrModelGet(model);
    GrModelSetDebugId(model, 0x77);
    GrModelSetCategory(model, 31);
    GrModelSetColor(model, 0xFF102030);
    Place(model);
    std::vector<DdiCmdBatchSubmodel> items = Render({model});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].hdr.type, (uint32_t)DDI_CMD_BATCH_GEOSET_SUBMODEL);
    EXPECT_EQ(items[0].modelId, ptr->m_id);
    EXPECT_EQ(items[0].submodel, 0u);
    EXPECT_EQ(items[0].geometryId, GeosetId(square));
    EXPECT_EQ(items[0].color, 0xFF102030u);
    EXPECT_EQ(items[0].frustumId, ptr->m_submodel[0].m_frustumId);
    EXPECT_NE(items[0].frustumId, DDI_INVALID_ID);
    EXPECT_EQ(IGrDeviceGet(m_device)->m_modelCounts[31], 2.0f);
    EXPECT_EQ(ptr->m_renderRefCount, 0u);  // released by the flush
    EXPECT_EQ(IGrModelIdGetDebugId(ptr->m_id), 0x77u);

    // Out of the view volume nothing is queued.
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(50, 0, 0));
    Place(model);
    EXPECT_TRUE(Render({model}).empty());
}

namespace {

class GrModelTest : public ::testing::Test {
protected:
    void TearDown() override { IGrIdShutdown(); }

    float m_stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> m_groups[GR_SORTS];
};

}  // namespace

// Every queued model holds a render reference until its device's list is released, even
// one whose category the mask leaves out.
TEST_F(GrModelTest, QueueingHoldsARenderReferenceUntilTheDeviceReleases) {
    CGrModel shown;
    CGrModel masked;
    IGrModelSetCategory(&masked, 5);
    IGrModelQueueForRender(3, &shown, m_stats, 0xFFFFFFFF, 0, m_groups);
    IGrModelQueueForRender(3, &masked, m_stats, ~(1u << 5), 0, m_groups);
    IGrModelQueueForRender(1, &shown, m_stats, 0xFFFFFFFF, 0, m_groups);
    EXPECT_EQ(shown.m_renderRefCount, 2u);
    EXPECT_EQ(masked.m_renderRefCount, 1u);
    EXPECT_EQ(IGrModelGetQueuedCount(3), 2u);
    EXPECT_EQ(IGrModelGetQueuedCount(2), 0u);

    IGrModelReleaseRenderRefs(3);
    EXPECT_EQ(shown.m_renderRefCount, 1u);
    EXPECT_EQ(masked.m_renderRefCount, 0u);
    EXPECT_EQ(IGrModelGetQueuedCount(3), 0u);
    IGrModelReleaseRenderRefs(3);  // an empty list releases nothing
    IGrModelReleaseRenderRefs(9);  // nor does a device that never queued
    IGrModelReleaseRenderRefs(1);
    EXPECT_EQ(shown.m_renderRefCount, 0u);
    for (const TArray<GrSubmodel*>& group : m_groups)
        EXPECT_EQ(group.Count(), 0u);
    for (float stat : m_stats)
        EXPECT_EQ(stat, 0.0f);
}

TEST_F(GrModelTest, TheDriverReadsDebugIdsByModelId) {
    CGrModel* model = new CGrModel;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    GrModelSetDebugId(handle, 0x5A5A);
    GrModelSetCategory(handle, 31);
    EXPECT_EQ(IGrModelIdGetDebugId(model->m_id), 0x5A5Au);
    EXPECT_EQ(IGrModelGetDebugId(model), 0x5A5Au);
    EXPECT_EQ(model->m_category, 31u);
    EXPECT_EQ(model->m_type, DDI_ID_MODEL);
    HandleClose(handle);
}

static void CloseWhileQueued() {
    CGrModel* model = new CGrModel;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    float stats[GR_MODEL_CATEGORIES];
    TArray<GrSubmodel*> groups[GR_SORTS];
    IGrModelQueueForRender(1, model, stats, 0xFFFFFFFF, 0, groups);
    HandleClose(handle);
}

static void CloseWhileCached() {
    CGrModel* model = new CGrModel;
    model->m_cachedCount = 1;
    HandleClose(HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY));
}

TEST(GrModelDeathTest, MisuseStops) {
    EXPECT_ASSERT(CloseWhileQueued(), "Model closed while in render queue");
    EXPECT_ASSERT(CloseWhileCached(), "Model closed while cached");
    EXPECT_ASSERT(GrModelSetDebugId(nullptr, 1), "ptr");
    EXPECT_ASSERT(IGrModelSetCategory(new CGrModel, GR_MODEL_CATEGORIES), "category < GR_MODEL_CATEGORIES");
}

namespace {

struct CombinerCase {
    const char* what;
    std::vector<Table> submodels;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> worldToCombined;
    uint32_t slots;
    std::vector<uint32_t> program;
};

constexpr uint32_t E = GR_MODEL_NO_SLOT;

std::vector<uint32_t> Words(const TArray<uint32_t>& a) {
    return std::vector<uint32_t>(a.Ptr(), a.Ptr() + a.Count());
}

}  // namespace

// The slots and the program built from hand-written group tables: single-transform groups
// take their part directly, a larger group's lowest part keeps the group's slot, other parts
// and unreferenced ones get slots past the group range.
TEST_F(GrModelFixture, TheCombinerBuildsSlotsAndProgramFromTheGroupTables) {
    const CombinerCase cases[] = {
        {"one group, one part", {{{1}, {0}}}, {0, 1}, {0}, 1, {E, E, E, E}},
        {"a shared part goes to the later single group",
         {{{1, 2}, {0, 0, 1}}, {{1}, {1}}},
         {0, 2, 3},
         {0, 2},
         3,
         {E, E, 1, 0, 2, E, E}},
        {"a pair with an unreferenced part between",
         {{{2}, {0, 2}}},
         {0, 1},
         {0, 2, 1},
         3,
         {E, E, 0, 0, 1, E, E}},
        {"four and three transforms",
         {{{4, 3}, {0, 1, 2, 3, 1, 2, 3}}},
         {0, 2},
         {0, 1, 3, 2},
         4,
         {0, 0, 1, 3, 2, E, 1, 1, 3, 2, E, E, E}},
        {"a single group copying a part placed elsewhere",
         {{{1}, {0}}, {{1}, {0}}},
         {0, 1, 2},
         {1},
         2,
         {E, E, E, 0, 1, E}},
    };
    for (const CombinerCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HGrGeoset> geosets;
        for (const Table& t : c.submodels)
            geosets.push_back(Grouped(t));
        HGrModel model = Model(geosets);
        ASSERT_NE(model, nullptr);
        CGrModel* ptr = IGrModelGet(model);
        EXPECT_EQ(Words(ptr->m_combinedOffset), c.offsets);
        EXPECT_EQ(Words(ptr->m_worldToCombined), c.worldToCombined);
        EXPECT_EQ(ptr->m_combinedTransform.Count(), c.slots);
        EXPECT_EQ(Words(ptr->m_combineProgram), c.program);
        EXPECT_EQ(ptr->m_combinedBound.Count(), c.offsets.back());
        EXPECT_EQ(ptr->m_combinedDirty, 1u);
    }
}

// Each group's matrix is the mean of its parts' matrices, flags or-ed; a single-transform
// group copies its part's.
TEST_F(GrModelFixture, GroupMatricesAreTheMeansOfTheirParts) {
    HGrModel model = Model({Grouped({{4, 3, 1}, {0, 1, 2, 3, 1, 2, 3, 0}})});
    ASSERT_NE(model, nullptr);
    const float x[4] = {4, 8, 12, 16};
    for (uint32_t p = 0; p < 4; ++p) {
        GrMatrix m = Translation(x[p], 0, 0);
        if (p == 3) {
            m.m[0][0] = 2;  // a scale, to see the flags or-ed
            m.flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
        }
        GrTransformLoadMatrix(GR_TRANSFORM_WORLD, m);
        GrModelSetTransform(model, p);
    }
    unsigned count;
    const GrMatrix* groups;
    IGrModelGetSubmodelTransform(IGrModelGet(model), 0, &count, &groups);
    ASSERT_EQ(count, 3u);
    EXPECT_FLOAT_EQ(groups[0].m[0][3], 10);
    EXPECT_FLOAT_EQ(groups[0].m[0][0], 1.25f);
    EXPECT_FLOAT_EQ(groups[1].m[0][3], 12);
    EXPECT_FLOAT_EQ(groups[1].m[0][0], (1 + 1 + 2) * 0.33333334f);
    EXPECT_EQ(groups[1].flags, (uint32_t)(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE));
    EXPECT_FLOAT_EQ(groups[2].m[0][3], 4);
    EXPECT_EQ(groups[2].flags, 0u);
}

// Group tables come from model files: a group of five part transforms, or a part list
// shorter than the groups ask for, refuses the model with a logged error.
TEST_F(GrModelFixture, RefusedGroupTablesFailTheCreation) {
    const struct {
        const char* what;
        Table table;
    } cases[] = {
        {"five transforms", {{5}, {0, 1, 2, 3, 4}}},
        {"a list too short", {{3}, {0}}},
        {"a part index past what a model may have", {{1}, {GR_MODEL_PARTS}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HGrGeoset geoset = Grouped(c.table);
        ASSERT_NE(geoset, nullptr);
        TestLogLines log;
        EXPECT_EQ(Model({geoset}), nullptr);
        std::vector<std::string> errors = log.ReadErrors();
        EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    }
}

// An instruction naming a slot beyond the matrices is logged with the instructions around
// it (all of them for a short program) and the combiner is rebuilt.
TEST_F(GrModelFixture, ACorruptedInstructionIsLoggedAndTheCombinerRebuilt) {
    const struct {
        const char* what;
        Table table;
        uint32_t at;
        std::vector<std::string> lines;
    } cases[] = {
        {"a short program",
         {{2}, {0, 2}},
         2,
         {"GrCombiner: Invalid combine instruction at 2 of 7 for model 0x5",
          "GrCombiner: All instructions: ffffffff ffffffff 00000063 00000000 00000001 ffffffff ffffffff "}},
        {"a long one",
         {{4, 3}, {0, 1, 2, 3, 1, 2, 3}},
         7,
         {"GrCombiner: Invalid combine instruction at 6 of 13 for model 0x5",
          "GrCombiner: Instructions: 00000001 00000063 00000003 00000002 ffffffff ffffffff ffffffff "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HGrModel model = Model({Grouped(c.table)});
        CGrModel* ptr = IGrModelGet(model);
        GrModelSetDebugId(model, 5);
        std::vector<uint32_t> built = Words(ptr->m_combineProgram);
        ptr->m_combineProgram[c.at] = 0x63;
        GrModelSetTransform(model, 0);
        TestLogLines log;
        unsigned count;
        const GrVec4* spheres;
        IGrModelGetBounds(ptr, &count, &spheres);
        EXPECT_EQ(log.ReadErrors(), c.lines);
        EXPECT_EQ(Words(ptr->m_combineProgram), built);
        EXPECT_EQ(ptr->m_combinedDirty, 1u);
    }
}

// A matrix with a translation of 1e6 or more, an infinite row or not a number becomes
// identity; only the first eight of a run are logged (four lines each).
TEST_F(GrModelFixture, BadPartMatricesBecomeIdentityAndOnlyEightAreLogged) {
    HGrModel model = Model({Square(0, 0, 5)});
    const struct {
        const char* what;
        GrMatrix matrix;
        bool bad;
    } cases[] = {
        {"just inside", Translation(999999, 0, -999999), false},
        {"exactly 1e6", Translation(0, 1e6f, 0), true},
        {"minus 1e6", Translation(0, 0, -1e6f), true},
        {"an infinite row", [] { GrMatrix m = Translation(1, 2, 3); m.m[1][1] = INFINITY; m.flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE; return m; }(), true},
        {"not a number", Translation(NAN, 0, 0), true},
    };
    TestLogLines log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GrTransformLoadMatrix(GR_TRANSFORM_WORLD, c.matrix);
        GrModelSetTransform(model, 0);
        const GrMatrix* stored = IGrModelGetPartTransform(IGrModelGet(model), 0);
        GrMatrix expect = c.matrix;
        if (c.bad)
            GrMatrixSetIdentity(&expect);
        EXPECT_EQ(memcmp(stored, &expect, sizeof(GrMatrix)), 0);
    }
    std::vector<std::string> lines = log.ReadErrors();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "Bad transform (index 0) set on model 0x0. (1.000000, 1.000000, 1.000000)");
    EXPECT_EQ(lines[1], "(1.000000, 0.000000, 0.000000, 0.000000)");
    EXPECT_EQ(lines[2], "(0.000000, 1.000000, 0.000000, 1000000.000000)");
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(2e6f, 0, 0));
    for (int i = 0; i < 6; ++i)
        GrModelSetTransform(model, 0);
    EXPECT_EQ(log.ReadErrors().size(), 4u * 4);  // the fifth to the eighth
    EXPECT_EQ(IGrModelGetPartTransform(IGrModelGet(model), 0)->m[0][3], 0.0f);
}

// Replacing geometry rebuilds the combiner and carries every part matrix over to the part's
// new slot; a refused table leaves the model as it was.
TEST_F(GrModelFixture, GeometryChangesKeepThePartMatrices) {
    HGrModel model = Model({Grouped({{1, 1}, {0, 1}}), Square(0, 0, 5)});
    CGrModel* ptr = IGrModelGet(model);
    EXPECT_EQ(Words(ptr->m_worldToCombined), (std::vector<uint32_t>{2, 1}));
    for (uint32_t p = 0; p < 2; ++p) {
        GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(1.0f + p, 2, 3));
        GrModelSetTransform(model, p);
    }
    // Both parts now reach one pair group: part 0 copies into the square's group (the later
    // single one), part 1 keeps the pair's slot, whose mean then overwrites it.
    ASSERT_EQ(GrModelSetGeometry(model, 0, Grouped({{2}, {0, 1}})), 1);
    EXPECT_EQ(Words(ptr->m_worldToCombined), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(ptr->m_combinedTransform[1].m[0][3], 1.0f);
    EXPECT_EQ(ptr->m_combinedTransform[0].m[0][3], 2.0f);
    unsigned count;
    const GrMatrix* groups;
    IGrModelGetSubmodelTransform(ptr, 0, &count, &groups);
    ASSERT_EQ(count, 1u);
    EXPECT_FLOAT_EQ(groups[0].m[0][3], 1.5f);
    IGrModelGetSubmodelTransform(ptr, 1, &count, &groups);
    EXPECT_FLOAT_EQ(groups[0].m[0][3], 1.0f);

    std::vector<uint32_t> program = Words(ptr->m_combineProgram);
    HGrGeoset refused = Grouped({{5}, {0, 1, 2, 3, 4}});
    HGrGeoset both[2] = {refused, Square(0, 0, 5)};
    TestLogLines log;
    EXPECT_EQ(GrModelSetGeosets(model, 2, both), 0);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    EXPECT_EQ(Words(ptr->m_combineProgram), program);
    EXPECT_EQ(ptr->m_submodel[0].m_geosetId, GeosetId(m_geosets[m_geosets.size() - 3]));
}

// A single group under a pure translation keeps its box, moved; under a rotation or scale
// the submodel's bound encloses the group's transformed sphere.
TEST_F(GrModelFixture, SubmodelBoundsFollowTheirGroups) {
    HGrModel model = Model({Square(0, 0, 5, 2)});
    CGrModel* ptr = IGrModelGet(model);
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(1, 2, 3));
    GrModelSetTransform(model, 0);
    unsigned count;
    const GrVec4* spheres;
    IGrModelGetBounds(ptr, &count, &spheres);
    ASSERT_EQ(count, 1u);
    const GrBound& moved = ptr->m_submodel[0].m_bound;
    EXPECT_EQ(moved.m_center.x, 1.0f);
    EXPECT_EQ(moved.m_center.y, 2.0f);
    EXPECT_EQ(moved.m_center.z, 8.0f);
    EXPECT_EQ(moved.m_boxExtent.x, 2.0f);
    EXPECT_EQ(moved.m_boxExtent.z, 0.0f);  // flat, not re-enclosed
    EXPECT_FLOAT_EQ(spheres[0].w, sqrtf(8));

    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, 3);
    GrModelSetTransform(model, 0);
    IGrModelGetBounds(ptr, &count, &spheres);
    EXPECT_FLOAT_EQ(spheres[0].z, 15);
    EXPECT_NEAR(spheres[0].w, 3 * sqrtf(8), 0.05);  // the scale's fast square root
    const GrBound& scaled = ptr->m_submodel[0].m_bound;
    EXPECT_FLOAT_EQ(scaled.m_center.z, 15);
    EXPECT_NEAR(scaled.m_boxExtent.z, 3 * sqrtf(8), 0.05);  // the sphere's box
}

// Sort order 16 is drawn only with render flag 2; flag 4 keeps only sort orders 1 to 3,
// flag 8 all but those. Hidden submodels are never queued.
TEST_F(GrModelFixture, RenderFlagsAndShownFlagsChooseTheSubmodels) {
    HGrModel model = Model({Square(0, 0, 5), Square(0, 0, 6), Square(0, 0, 7), Square(0, 0, 8)},
                           {Material(1), Material(5), Material(16), Material(2)});
    GrModelSetSubmodelVisible(model, 3, 0);
    Place(model);
    const struct {
        uint32_t flags;
        std::vector<uint32_t> submodels;
    } cases[] = {
        {0, {0, 1}}, {2, {2}}, {4, {0}}, {8, {1}}, {2 | 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<uint32_t> drawn;
        for (const DdiCmdBatchSubmodel& item : Render({model}, c.flags))
            drawn.push_back(item.submodel);
        EXPECT_EQ(drawn, c.submodels);
    }
    GrModelSetVisible(model, 0);
    EXPECT_TRUE(Render({model}).empty());
    GrModelSetVisible(model, 1);
    EXPECT_EQ(Render({model}).size(), 3u);
}

// The per-category statistics take the triangles of what was queued, indices / 3 for a
// geoset, for a provider its indices / 3 or without indices its vertices / 3.
TEST_F(GrModelFixture, CategoryStatisticsCountQueuedTriangles) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION);
    Vec3* points = (Vec3*)GrDynasetLockVertices(dynaset, 9);
    for (int i = 0; i < 9; ++i)
        points[i] = {(float)(i % 3), (float)(i / 3), 5};
    GrDynasetUnlockVertices(dynaset, {0, 0, 5}, {2, 2, 5});
    m_geosets.push_back(dynaset);
    HGrModel model = Model({Square(0, 0, 5), dynaset});
    GrModelSetCategory(model, 31);
    Place(model);
    float stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> groups[GR_SORTS];
    CGrModel* ptr = IGrModelGet(model);
    uint32_t device = IGrDeviceGet(m_device)->m_id;
    IGrModelQueueForRender(device, ptr, stats, 0xFFFFFFFF, 0, groups);
    EXPECT_EQ(stats[31], 2.0f + 3.0f);
    EXPECT_EQ(groups[2].Count(), 2u);
    EXPECT_EQ(ptr->m_submodel[1].m_geometryId, static_cast<CGrIdObject*>(HandleGetObject(dynaset, GR_GEOSET_ACCESS_KEY))->m_id);
    EXPECT_EQ(ptr->m_submodel[1].m_geosetId, DDI_INVALID_ID);
    // Clear in the mask: still held and released, nothing counted.
    IGrModelQueueForRender(device, ptr, stats, 0x7FFFFFFF, 0, groups);
    EXPECT_EQ(stats[31], 5.0f);
    EXPECT_EQ(groups[2].Count(), 2u);
    EXPECT_EQ(ptr->m_renderRefCount, 2u);
    IGrModelReleaseRenderRefs(device);
    EXPECT_EQ(ptr->m_renderRefCount, 0u);
}

// Constant overrides stay sorted by id, one per id; colours and alpha change what they say.
TEST_F(GrModelFixture, ConstantsColoursAndAlpha) {
    HGrModel model = Model({Square(0, 0, 5), Square(0, 0, 6)});
    CGrModel* ptr = IGrModelGet(model);
    const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 9, 9, 9};
    GrModelSetSubmodelConstant(model, 1, 7, a);
    GrModelSetSubmodelConstant(model, 1, 3, b);
    GrModelSetSubmodelConstant(model, 1, 7, c);
    GrModelSetSubmodelConstant(model, 1, 5, a);
    const TArray<DdiSubmodelConstant>& constants = ptr->m_submodel[1].m_constants;
    ASSERT_EQ(constants.Count(), 3u);
    EXPECT_EQ(constants[0].id, 3u);
    EXPECT_EQ(constants[1].id, 5u);
    EXPECT_EQ(constants[2].id, 7u);
    EXPECT_EQ(constants[2].value[0], 9.0f);
    EXPECT_EQ(constants[0].value[3], 8.0f);
    EXPECT_EQ(ptr->m_submodel[0].m_constants.Count(), 0u);

    EXPECT_EQ(ptr->m_submodel[0].m_color, 0xFFFFFFFFu);
    GrModelSetColor(model, 0x80123456);
    GrModelSetSubmodelColor(model, 1, 0x10ABCDEF);
    GrModelSetAlpha(model, 0x2FF);
    EXPECT_EQ(ptr->m_submodel[0].m_color, 0xFF123456u);
    EXPECT_EQ(ptr->m_submodel[1].m_color, 0xFFABCDEFu);
}

// The model's ray and thick-ray tests place each group by its own part matrix and agree with
// a brute-force test of the world triangles.
TEST_F(GrModelFixture, RayTestsAgreeWithATriangleReference) {
    std::mt19937 random(8101);
    for (float radius : {0.0f, 0.15f, 0.6f}) {
        SCOPED_TRACE(radius);
        int hits = 0;
        for (int round = 0; round < (radius == 0 ? 150 : 40); ++round) {
            TestRayScene scene = TestRandomRayScene(random, 10, 2, 0.5);
            std::vector<GroupedVertex> vertices;
            for (size_t i = 0; i < scene.model.size(); ++i)
                vertices.push_back({scene.model[i].x, scene.model[i].y, scene.model[i].z, scene.group[i]});
            std::vector<uint16_t> indices(vertices.size());
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = (uint16_t)i;
            const uint32_t counts[2] = {1, 1}, parts[2] = {0, 1};
            HGrGeoset geoset = GrGeosetCreateGrouped((uint32_t)vertices.size(), GR_FVF_POSITION | GR_FVF_GROUP,
                                                     vertices.data(), (uint32_t)indices.size(), indices.data(), 2,
                                                     counts, 2, parts, 0);
            m_geosets.push_back(geoset);
            HGrModel model = Model({geoset});
            for (uint32_t p = 0; p < 2; ++p) {
                GrTransformLoadMatrix(GR_TRANSFORM_WORLD, scene.parts[p]);
                GrModelSetTransform(model, p);
            }
            float distance = 100;
            int hit = GrModelIntersectRay(model, scene.start, scene.direction, radius, &distance, 0);
            TestD3 start = TestToD(scene.start), direction = TestToD(scene.direction);
            if (radius == 0)
                TestCheckAgainst(TestRayReference(scene.world, start, direction, 1e-4),
                                 TestRayReference(scene.world, start, direction, -1e-4), hit, distance, 1e-3);
            else
                TestCheckAgainst(
                    TestShapeReference(scene.world, start, direction, TEST_SHAPE_THICK, radius, 0.1, 60),
                    TestShapeReference(scene.world, start, direction, TEST_SHAPE_THICK, radius, -0.1, 60), hit,
                    distance, GR_GEOSET_INTERSECT_TOLERANCE);
            hits += hit;
        }
        EXPECT_GT(hits, radius == 0 ? 30 : 10);
    }
}

// Hidden submodels and, with flag 1, translucent ones are left out; the nearest submodel
// hit sets the distance, and a distance shorter than the bound skips the test.
TEST_F(GrModelFixture, RayTestsSkipHiddenAndTranslucentSubmodels) {
    HGrGeoset nearSquare = Square(0, 0, 5), farSquare = Square(0, 0, 9);
    HGrModel model = Model({farSquare, nearSquare}, {Material(2), Material(5)});
    GrModelSetTransform(model, 0);
    const Vec3 origin = {0.25f, 0.25f, 0}, along = {0, 0, 1};
    const struct {
        const char* what;
        uint32_t nearShown;
        uint32_t flags;
        float distance;
        int hit;
        float expect;
    } cases[] = {
        {"nearest first", 1, 0, 100, 1, 5},
        {"translucent left out", 1, GR_MODEL_RAY_SKIP_TRANSLUCENT, 100, 1, 9},
        {"hidden left out", 0, 0, 100, 1, 9},
        {"too short to reach", 1, 0, 4, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GrModelSetSubmodelVisible(model, 1, c.nearShown);
        float distance = c.distance;
        EXPECT_EQ(GrModelIntersectRay(model, origin, along, 0, &distance, c.flags), c.hit);
        EXPECT_NEAR(distance, c.expect, 1e-4);
    }
}

// A clone copies submodels, constants, transforms and the combiner, holds its own
// references, and starts with its own id, debug id 0 and category 0.
TEST_F(GrModelFixture, AClonedModelIsADeepCopy) {
    HGrGeoset square = Square(0, 0, 5);
    HGrModel model = Model({square, Grouped({{2}, {0, 1}})});
    CGrModel* source = IGrModelGet(model);
    const float value[4] = {1, 2, 3, 4};
    GrModelSetSubmodelConstant(model, 1, 9, value);
    GrModelSetDebugId(model, 0x99);
    GrModelSetCategory(model, 7);
    GrModelSetSubmodelColor(model, 1, 0x11223344);
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(1, 0, 0));
    GrModelSetTransform(model, 0);
    GrModelSetTextureTransform(model, 2);
    GrModelSetFrustum(model);
    int32_t geosetRefs = static_cast<CGrIdObject*>(HandleGetObject(square, GR_GEOSET_ACCESS_KEY))->GetRefCount();

    HGrModel copy = Keep(GrModelClone(model));
    CGrModel* clone = IGrModelGet(copy);
    EXPECT_NE(clone->m_id, source->m_id);
    EXPECT_EQ(clone->m_debugId, 0u);
    EXPECT_EQ(clone->m_category, 0u);
    EXPECT_EQ(clone->m_renderRefCount, 0u);
    EXPECT_EQ(clone->m_cachedCount, 0u);
    EXPECT_EQ(clone->m_frustum, source->m_frustum);
    ASSERT_EQ(clone->m_submodel.Count(), 2u);
    EXPECT_EQ(clone->m_submodel[0].m_modelId, clone->m_id);
    EXPECT_EQ(clone->m_submodel[1].m_color, 0x11223344u);
    ASSERT_EQ(clone->m_submodel[1].m_constants.Count(), 1u);
    EXPECT_EQ(clone->m_submodel[1].m_constants[0].id, 9u);
    EXPECT_EQ(Words(clone->m_combineProgram), Words(source->m_combineProgram));
    EXPECT_EQ(IGrModelGetPartTransform(clone, 0)->m[0][3], 1.0f);
    EXPECT_EQ(clone->m_textureTransform.Count(), source->m_textureTransform.Count());
    EXPECT_EQ(static_cast<CGrIdObject*>(HandleGetObject(square, GR_GEOSET_ACCESS_KEY))->GetRefCount(),
              geosetRefs + 2);  // geoset and ray geoset
    // Each goes its own way.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(copy, 0);
    EXPECT_EQ(IGrModelGetPartTransform(source, 0)->m[0][3], 1.0f);
    HandleClose(model);
    m_models.erase(m_models.begin());
    EXPECT_EQ(Render({copy}).size(), 2u);
}

// A merged model draws one new geoset of every source moved by its own rows, with texture
// sets filled by the mask's fields; more vertices than 16-bit indices reach are refused.
TEST_F(GrModelFixture, MergedModelsJoinTheirGeosets) {
    HGrGeoset parts[2] = {Square(0, 0, 5), Square(0, 0, 5)};
    const GrVec4 x[2] = {{1, 0, 0, 3}, {1, 0, 0, -3}}, y[2] = {{0, 1, 0, 1}, {0, 1, 0, 2}},
                 z[2] = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    const Vec3 u[2] = {{1, 0, 0}, {1, 0, 0}}, v[2] = {{0, 1, 0}, {0, 1, 0}};
    // Set 0 the translation, set 1 zero.
    HGrModel model = Keep(GrModelCreateMerged(2, parts, Material(), x, y, z, u, v, 0x21));
    ASSERT_NE(model, nullptr);
    CGrModel* ptr = IGrModelGet(model);
    ASSERT_EQ(ptr->m_submodel.Count(), 1u);
    const CIGrGeosetData& data = *ptr->m_submodel[0].m_geoset->m_data;
    EXPECT_EQ(data.m_vertexCount, 8u);
    EXPECT_EQ(data.m_indexCount, 12u);
    EXPECT_EQ(data.m_fvf, (uint32_t)(GR_FVF_POSITION | GR_FVF_TEXCOORDS(2)));
    EXPECT_EQ(data.m_index[6], 4u);  // the second geoset's indices follow its vertices
    const float* second = (const float*)(data.m_vertices.Ptr() + 4 * data.m_vertexSize);
    EXPECT_EQ(second[0], -4.0f);  // -1 moved by -3
    EXPECT_EQ(second[1], 1.0f);   // -1 moved by 2
    EXPECT_EQ(second[3], -3.0f);  // set 0: the translation
    EXPECT_EQ(second[4], 2.0f);
    EXPECT_EQ(second[5], 0.0f);  // set 1: zero
    EXPECT_EQ(ptr->m_submodel[0].m_shown, 1u);
    EXPECT_EQ(ptr->m_submodel[0].m_color, 0xFFFFFFFFu);
    EXPECT_EQ(ptr->m_submodel[0].m_frustumId, DDI_INVALID_ID);

    std::vector<Vec3> many(GR_MODEL_MERGE_VERTICES / 2 + 1, Vec3{0, 0, 0});
    const uint16_t triangle[3] = {0, 1, 2};
    m_geosets.push_back(GrGeosetCreate((uint32_t)many.size(), GR_FVF_POSITION, many.data(), 3, triangle, 0));
    HGrGeoset big[2] = {m_geosets.back(), m_geosets.back()};
    TestLogLines log;
    EXPECT_EQ(GrModelCreateMerged(2, big, Material(), x, y, z, u, v, 0), nullptr);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    big[1] = parts[0];
    HGrModel fits = Keep(GrModelCreateMerged(2, big, Material(), x, y, z, u, v, 0));
    EXPECT_NE(fits, nullptr);
}

// Texture matrices of two rows: rotation when a cross term is set, scale when a row's length
// is not 1, non-uniform when the two differ.
TEST_F(GrModelFixture, MergedTextureRowsGiveTheirFlags) {
    const struct {
        Vec3 u, v;
        uint32_t flags;
    } cases[] = {
        {{1, 0, 0.5f}, {0, 1, 0.25f}, 0},
        {{0, 1, 0}, {-1, 0, 0}, GR_MATRIX_ROTATION},
        {{2, 0, 0}, {0, 2, 0}, GR_MATRIX_SCALE},
        {{2, 0, 0}, {0, 1, 0}, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE},
    };
    HGrGeoset square = Square(0, 0, 5);
    const GrVec4 x = {1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {0, 0, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        struct Vertex {
            float x, y, z, u, v;
        } vertices[4] = {{0, 0, 5, 1, 1}, {1, 0, 5, 0, 0}, {1, 1, 5, 1, 0}, {0, 1, 5, 0, 1}};
        const uint16_t indices[3] = {0, 1, 2};
        m_geosets.push_back(GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 3, indices, 0));
        HGrGeoset source = m_geosets.back();
        HGrModel model = Keep(GrModelCreateMerged(1, &source, Material(), &x, &y, &z, &c.u, &c.v, 0));
        ASSERT_NE(model, nullptr);
        const CIGrGeosetData& data = *IGrModelGet(model)->m_submodel[0].m_geoset->m_data;
        const float* first = (const float*)data.m_vertices.Ptr();
        EXPECT_FLOAT_EQ(first[3], c.u.x + c.u.y + c.u.z);
        EXPECT_FLOAT_EQ(first[4], c.v.x + c.v.y + c.v.z);
    }
    (void)square;
}

static void QueueThenSetFrustum(CGrModel* model, HGrModel handle) {
    float stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> groups[GR_SORTS];
    IGrModelQueueForRender(1, model, stats, 0, 0, groups);
    GrModelSetFrustum(handle);
}

TEST_F(GrModelFixture, MisuseStops) {
    HGrModel model = Model({Square(0, 0, 5)});
    CGrModel* ptr = IGrModelGet(model);
    HGrGeoset square = m_geosets.back();
    HGrMaterial material = Material();
    GrMatrix shear = Translation(0, 0, 0);
    shear.flags = GR_MATRIX_SHEAR;
    const float value[4] = {};
    EXPECT_ASSERT(QueueThenSetFrustum(ptr, model), "m_renderRefCount == 0");
    EXPECT_ASSERT(GrModelSetTransform(model, 1), "index < m_worldToCombined.Count()");
    EXPECT_ASSERT((GrTransformLoadMatrix(GR_TRANSFORM_WORLD, shear), GrModelSetTransform(model, 0)),
                  "!(m.flags & GR_MATRIX_SHEAR)");
    EXPECT_ASSERT(GrModelReleaseCache(1, &model), "m_cachedCount");
    EXPECT_ASSERT(GrModelCreate(1, nullptr, &material, nullptr, nullptr), "geoset");
    EXPECT_ASSERT(GrModelCreate(1, &square, nullptr, nullptr, nullptr), "material");
    HGrGeoset empty = nullptr;
    EXPECT_ASSERT(GrModelCreate(1, &empty, &material, nullptr, nullptr), "result");
    EXPECT_ASSERT(GrModelCreate(0, &square, &material, nullptr, nullptr), "combinedTransformRange");
    float distance = 100;
    EXPECT_ASSERT(GrModelIntersectRay(model, {0, 0, 0}, {0, 0, 2}, 0, &distance, 0), "Invalid unit vector");
    EXPECT_ASSERT(GrModelIntersectRay(model, {0, 0, 0}, {NAN, 0, 1}, 0, &distance, 0), "Invalid unit vector");
    EXPECT_ASSERT(GrModelSetSubmodelConstant(model, 1, 0, value), "index < model->m_submodel.Count()");
    float stats[GR_MODEL_CATEGORIES] = {};
    TArray<GrSubmodel*> groups[GR_SORTS];
    auto queueWithoutFrustum = [&] { IGrModelQueueForRender(1, ptr, stats, 0xFFFFFFFF, 0, groups); };
    EXPECT_ASSERT(queueWithoutFrustum(), "m_frustum");
    auto closeQueued = [&] {
        GrModelSetFrustum(model);
        IGrModelQueueForRender(1, ptr, stats, 0xFFFFFFFF, 0, groups);
        HandleClose(model);
    };
    EXPECT_ASSERT(closeQueued(), "Model closed while in render queue");
}

// Zones and materials are taken with a reference and copied into what the device reads;
// a material change also grows the texture transforms and frees the model's driver data.
TEST_F(GrModelFixture, ZonesMaterialsAndTheCombinedTransform) {
    HGrModel model = Model({Square(0, 0, 5), Square(0, 0, 6)});
    CGrModel* ptr = IGrModelGet(model);
    HGrLightZone zone = GrLightZoneCreate(0);
    GrLightZone* zoneObject = IGrLightZoneGet(zone);
    int32_t refs = zoneObject->GetRefCount();
    GrModelSetLightZone(1, &model, zone);
    EXPECT_EQ(ptr->m_lightZone, zoneObject);
    EXPECT_EQ(zoneObject->GetRefCount(), refs + 1);
    Place(model);
    EXPECT_EQ(Render({model}).size(), 2u);
    EXPECT_EQ(ptr->m_submodel[1].m_lightZone, zoneObject);
    GrModelSetDefaultLightZone(1, &model);
    EXPECT_EQ(ptr->m_lightZone, IGrLightGetDefaultZone());
    EXPECT_EQ(zoneObject->GetRefCount(), refs);
    GrModelSetLightZone(1, &model, nullptr);
    EXPECT_EQ(ptr->m_lightZone, nullptr);
    HandleClose(zone);

    HGrMaterial translucent = Material(9);
    GrModelSetMaterial(model, 1, translucent);
    EXPECT_EQ(ptr->m_submodel[1].m_sortOrder, 9u);
    EXPECT_EQ(ptr->m_submodel[0].m_sortOrder, 2u);
    EXPECT_EQ(ptr->m_submodel[1].m_material, IGrMaterialGet(translucent));
    GrModelSetMaterialAll(model, translucent);
    EXPECT_EQ(ptr->m_submodel[0].m_sortOrder, 9u);
    EXPECT_EQ(ptr->m_submodel[1].m_shaderFlags & GR_SHADER_TRANSLUCENT, (uint32_t)GR_SHADER_TRANSLUCENT);

    // The combined slot of a part multiplies the world matrix.
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(2, 0, 0));
    GrModelSetTransform(model, 0);
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(0, 3, 0));
    GrModelApplyCombinedTransform(model, 0);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->m[0][3], 2.0f);
    EXPECT_EQ(GrTransformGetMatrix(GR_TRANSFORM_WORLD)->m[1][3], 3.0f);
    IGrModelResetTransform(ptr, 0);
    EXPECT_EQ(IGrModelGetPartTransform(ptr, 0)->m[0][3], 0.0f);
    EXPECT_EQ(IGrModelGetSubmodelGeometry(ptr, 1), static_cast<CGrIdObject*>(HandleGetObject(m_geosets.back(), GR_GEOSET_ACCESS_KEY)));

    GrModelAddCache(1, &model);
    GrModelAddCache(1, &model);
    EXPECT_EQ(ptr->m_cachedCount, 2u);
    GrModelReleaseCache(1, &model);
    GrModelReleaseCache(1, &model);
    EXPECT_EQ(ptr->m_cachedCount, 0u);
}

// A provider's bound is read again at every update, so its submodel's bound follows what was
// last written without the model being touched.
TEST_F(GrModelFixture, ProviderBoundsAreReadAtEveryUpdate) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION);
    m_geosets.push_back(dynaset);
    GrDynasetLockVertices(dynaset, 3);
    GrDynasetUnlockVertices(dynaset, {0, 0, 0}, {2, 2, 2});
    HGrModel model = Model({dynaset});
    CGrModel* ptr = IGrModelGet(model);
    ASSERT_EQ(ptr->m_dynasetToBound.Count(), 1u);
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, Translation(10, 0, 0));
    GrModelSetTransform(model, 0);
    unsigned count;
    const GrVec4* spheres;
    IGrModelGetBounds(ptr, &count, &spheres);
    EXPECT_EQ(spheres[0].x, 11.0f);
    GrDynasetLockVertices(dynaset, 3);
    GrDynasetUnlockVertices(dynaset, {4, 0, 0}, {6, 2, 2});
    EXPECT_EQ(ptr->m_combinedDirty, 0u);
    IGrModelGetBounds(ptr, &count, &spheres);
    EXPECT_EQ(spheres[0].x, 15.0f);
    EXPECT_EQ(ptr->m_submodel[0].m_bound.m_center.x, 15.0f);
    EXPECT_EQ(ptr->m_submodel[0].m_bound.m_boxExtent.x, 1.0f);
}
