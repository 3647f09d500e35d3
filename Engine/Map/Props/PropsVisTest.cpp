#include "Base/Rtl/Time.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestPropsChunk.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

constexpr TerrainRect MAP_RECT = {0, 0, 6144, 6144};
// A box 100 wide and 100 high, bounds radius 60 and height 100; a small one of height 36.
constexpr uint32_t MODEL_BOX = 0x5201, MODEL_SMALL = 0x5202, MODEL_NONE = 0x5299;
constexpr uint16_t NAME_BOX = 0, NAME_SMALL = 1, NAME_NONE = 2;

// The props of a chunk drawn frame by frame, with the models in a fresh archive.
class PropsVis : public ModelTestFixture {
protected:
    PropsVis() : ModelTestFixture("PropsVis") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        PropsSetDetailLevel(1);
        MapVisSetAllVisible();
        ASSERT_TRUE(WriteBox(MODEL_BOX, 50, 100, 60));
        ASSERT_TRUE(WriteBox(MODEL_SMALL, 50, 36, 60));
        m_names = TestPropsNames({PathOf(MODEL_BOX), PathOf(MODEL_SMALL), PathOf(MODEL_NONE)});
    }
    void TearDown() override {
        if (m_props)
            PropsDestroy(m_props);
        MapVisReset();
        ModelTestFixture::TearDown();
    }
    static bool WriteBox(uint32_t fileId, float half, float height, float radius) {
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial()};
        const float minPoint[3] = {-half, -half, -height}, maxPoint[3] = {half, half, 0};
        geometry.geosets.push_back(TestModelBox(minPoint, maxPoint, 0));
        // The same box is its one walkable (collision) layer.
        const TestModelGeoset& box = geometry.geosets.back();
        std::vector<float> positions(3 * box.vertexCount);
        for (uint32_t v = 0; v < box.vertexCount; ++v)
            memcpy(&positions[3 * v], box.vertices.data() + 24 * v, 12);
        geometry.meshes.push_back({box.indices, box.vertexCount});
        geometry.meshPositions.push_back(positions);
        TestModelSkeleton skeleton;
        skeleton.cylinders = {ModelFileCylinder{0, radius, height, 0}, ModelFileCylinder{1, radius, height, 0},
                              ModelFileCylinder{2, radius, height, 0}};
        return TestPropsWriteModel(fileId, {}, {}, &geometry, &skeleton);
    }
    void Load(const TestPropsChunk& chunk) {
        const std::string stripped = TestPropsStripped(chunk);
        TArray<uint8_t> out;
        ASSERT_TRUE(PropsBloat((uint32_t)stripped.size(), stripped.data(), m_names.c_str(), nullptr, &out));
        m_props = PropsCreateFromData(MAP_RECT, out.Count(), out.Ptr(), m_names.c_str(), 0);
        ASSERT_NE(m_props, nullptr);
    }
    // One update and main pass; the number of graphics models drawn.
    unsigned Frame(const Vec3& eye, const Vec3& target, float elapsed) {
        PropsUpdate(m_props, eye, target, 100000);
        TArray<HGrModel> models;
        PropsRender(m_props, 0, elapsed, ++m_frame, &models, nullptr);
        return models.Count();
    }
    IProps::Prop* P(unsigned i) { return m_props->propArray[i]; }

    std::u16string m_names;
    Props* m_props = nullptr;
    uint32_t m_frame = 0;
    TestLogLines m_log;
};

TestPropsRecord Prop(uint16_t nameIndex, float x, float y, uint8_t flags = 0) {
    TestPropsRecord r;
    r.nameIndex = nameIndex;
    r.x = x;
    r.y = y;
    r.flags = flags;
    return r;
}

// The eye west of the prop at (1000, 1000) looking east through it, or past it to the north.
constexpr Vec3 EYE = {700, 1000, -50};
constexpr Vec3 THROUGH = {1300, 1000, -50};
constexpr Vec3 PAST = {1300, 1500, -50};

// The visibility bit of the partition cell in the level the props read: the window of the
// grid has the eye's chunk (column 0, row 1 from the north) at chunk 12, two cells a chunk.
uint32_t* VisWord(unsigned visType, unsigned cellX, unsigned cellY, uint32_t* bit) {
    const unsigned x = cellX + 24, y = cellY + 22;
    *bit = 1u << (x & 31);
    return const_cast<uint32_t*>(MapVisGetLevel(visType, 3, nullptr)) + y * MapVisGetLevelWords(3) + x / 32;
}

}  // namespace

TEST_F(PropsVis, ModelsAreMadeWhenFirstSeen) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 5000, 5000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    EXPECT_EQ(PropsGetName(m_props, 0), nullptr);
    EXPECT_EQ(PropsGetModel(m_props, 0), nullptr);
    // The far prop lies beyond the visible distance of detail level 1.
    EXPECT_EQ(m_props->maxDistance, 21504.f);
    EXPECT_GT(Frame(EYE, PAST, 0.1f), 0u);
    ASSERT_NE(PropsGetName(m_props, 0), nullptr);
    EXPECT_EQ(std::u16string(PropsGetName(m_props, 0)), PathOf(MODEL_BOX));
    HModel model = PropsGetModel(m_props, 0);
    ASSERT_NE(model, nullptr);
    HandleClose(model);
    // Bounds of the model file, read once, place the prop again by its radius.
    EXPECT_EQ(P(0)->modelData->radius, 60.f);
    EXPECT_EQ(P(0)->modelData->top, 100.f);
    EXPECT_EQ(P(0)->modelData, P(1)->modelData);
}

TEST_F(PropsVis, TheDetailLevelSetsTheVisibleDistance) {
    const struct {
        unsigned level;
        float distance;
    } cases[] = {{0, 21504}, {1, 21504}, {2, 36864}, {3, 36864}};
    for (const auto& c : cases) {
        PropsSetDetailLevel(c.level);
        EXPECT_EQ(PropsGetDetailLevel(), c.level ? c.level : 1u);
        Props* props = PropsCreate(MAP_RECT);
        EXPECT_EQ(props->maxDistance, c.distance) << c.level;
        PropsDestroy(props);
    }
}

TEST_F(PropsVis, AModelThatCannotBeMadeLeavesItsPropUndrawn) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_NONE, 1000, 1000), Prop(NAME_BOX, 1100, 1000)};
    // The conversion needs the file in the archive; the model's data are not there.
    ASSERT_TRUE(TestModelWriteArchive(MODEL_NONE, 0, "packed"));
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    m_log.Read();
    const unsigned drawn = Frame(EYE, PAST, 0.1f);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(Frame(EYE, PAST, 0.1f), drawn);
    EXPECT_EQ(P(0)->model, nullptr);
    EXPECT_EQ(PropsGetName(m_props, 0), nullptr);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("could not be made"), std::string::npos);
    float distance = 1000;
    EXPECT_FALSE(PropsIntersectPropModels(m_props, 0, EYE, Vec3{1, 0, 0}, &distance));
}

TEST_F(PropsVis, ReflectionCellsDrawInTheReflectionPassAlone) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 4000, 1000), Prop(NAME_BOX, 4000, 5000, 2)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    // The cell of the second prop (column 2, row 3) is seen only in the reflection.
    uint32_t bit;
    uint32_t* seen = VisWord(0, 2, 3, &bit);
    *seen &= ~bit;
    PropsUpdate(m_props, EYE, PAST, 100000);
    ASSERT_EQ(m_props->visibleLists[0].Count(), 2u);
    EXPECT_EQ(m_props->visibleLists[0][0], P(0));
    EXPECT_EQ(m_props->visibleLists[0][1], P(2));  // always visible
    ASSERT_EQ(m_props->visibleLists[1].Count(), 3u);
    // A far distance below the cells' reach keeps out the props beyond it.
    PropsUpdate(m_props, EYE, PAST, 100);
    EXPECT_EQ(m_props->visibleLists[1].Count(), 2u);
    MapVisSetAllVisible();
}

TEST_F(PropsVis, WhicheverPassRunsFirstAnimatesTheFrame) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    PropsUpdate(m_props, EYE, PAST, 100000);
    TArray<HGrModel> models;
    PropsRender(m_props, 1, 0.1f, 7, &models, nullptr);
    ASSERT_NE(P(0)->model, nullptr);
    const int32_t afterReflection = IModelGet(P(0)->model)->m_seqState.time;
    EXPECT_EQ(afterReflection, 10000);
    EXPECT_GT(models.Count(), 0u);
    models.Trim(0);
    PropsRender(m_props, 0, 0.1f, 7, &models, nullptr);
    EXPECT_EQ(IModelGet(P(0)->model)->m_seqState.time, afterReflection);
    EXPECT_GT(models.Count(), 0u);
    // The next frame value animates by the elapsed time times the factor of its place in the
    // cycle (frame 8: the second, 1.04).
    PropsRender(m_props, 0, 0.1f, 8, &models, nullptr);
    EXPECT_NEAR(IModelGet(P(0)->model)->m_seqState.time, afterReflection + 10400, 1);
}

// Hiding the target: opaque for 1.5 s, down to 0.2 in 0.4 s; once clear, 0.5 s of waiting and
// back to full opacity in 0.2 s.
TEST_F(PropsVis, APropHidingTheTargetFadesAndComesBack) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    ASSERT_GT(Frame(EYE, PAST, 0), 0u);
    struct Step {
        const Vec3* target;
        float elapsed, opacity, timer;
    };
    const Step steps[] = {
        {&THROUGH, 1.0f, 1, 0.5f}, {&THROUGH, 0.5f, 1, 0},    {&THROUGH, 0.2f, 0.6f, 0},
        {&THROUGH, 0.2f, 0.2f, 0}, {&THROUGH, 0.1f, 0.2f, 0}, {&PAST, 0.3f, 0.2f, 0.3f},
        {&PAST, 0.2f, 0.2f, 0.5f}, {&PAST, 0.1f, 0.6f, 0.5f}, {&PAST, 0.1f, 1, 1.5f},
    };
    for (const Step& s : steps) {
        Frame(EYE, *s.target, s.elapsed);
        EXPECT_NEAR(P(0)->opacity, s.opacity, 1e-5);
        EXPECT_NEAR(P(0)->fadeTimer, s.timer, 1e-5);
        EXPECT_EQ(IModelGet(P(0)->model)->m_alpha, (uint32_t)lroundf(P(0)->opacity * 255));
    }
}

TEST_F(PropsVis, SuspendedUpdatesAndSmallModelsNeverHideTheTarget) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_SMALL, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    Frame(EYE, THROUGH, 1.5f);
    Frame(EYE, THROUGH, 0.4f);
    EXPECT_NEAR(P(0)->opacity, 0.2f, 1e-5);
    // A second bound of 36 or less never fades.
    EXPECT_EQ(P(1)->opacity, 1.f);
    EXPECT_EQ(P(1)->fadeTimer, 1.5f);
    // With updates suspended nothing occludes: the faded prop comes back.
    PropsSetUpdatesEnabled(m_props, false);
    Frame(EYE, THROUGH, 0.5f);
    Frame(EYE, THROUGH, 0.2f);
    EXPECT_EQ(P(0)->opacity, 1.f);
    PropsSetUpdatesEnabled(m_props, true);
    Frame(EYE, THROUGH, 1.5f);
    EXPECT_EQ(P(0)->fadeTimer, 0.f);
}

TEST_F(PropsVis, ABadCameraVectorSkipsTheFrameAfterItsLogLine) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 1000, 1010)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    m_log.Read();
    // The eye on the target: no direction to test along.
    Frame(EYE, EYE, 1.5f);
    EXPECT_EQ(P(0)->fadeTimer, 1.5f);
    const std::vector<std::string> errors = m_log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Props: uVec=(0,0,0) pos=(700,1000,-50) dist=0", 0), 0u);
    Frame(EYE, THROUGH, 1.5f);
    EXPECT_EQ(P(0)->fadeTimer, 0.f);
}

TEST_F(PropsVis, PickingTestsWhatTheLastMainPassDrew) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 1200, 1000), Prop(NAME_BOX, 4000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    ASSERT_GT(Frame(EYE, PAST, 0), 0u);
    const Vec3 east = {1, 0, 0};
    float distance = 1000;
    EXPECT_TRUE(PropsIntersectPropModels(m_props, 1, EYE, east, &distance));
    EXPECT_NEAR(distance, 1200 - 49.8f - 700, 0.1f);
    unsigned propIndex = 9, layer = 9;
    distance = 1000;
    EXPECT_TRUE(PropsIntersect(m_props, EYE, east, &distance, &propIndex, &layer));
    EXPECT_EQ(propIndex, 0u);  // the nearer one
    EXPECT_EQ(layer, 1u);      // its walkable layers count from 1
    EXPECT_NEAR(distance, 1000 - 49.8f - 700, 0.1f);
    distance = 1000;
    EXPECT_FALSE(PropsIntersect(m_props, EYE, Vec3{-1, 0, 0}, &distance, &propIndex, &layer));
    EXPECT_EQ(propIndex, 0u);
    EXPECT_EQ(distance, 1000.f);

    // The third prop's cell goes out of sight: not drawn in the last pass, not picked.
    uint32_t bit;
    uint32_t* seen = VisWord(0, 2, 3, &bit);
    *seen &= ~bit;
    *VisWord(1, 2, 3, &bit) &= ~bit;
    ASSERT_GT(Frame(EYE, PAST, 0), 0u);
    ASSERT_NE(P(2)->model, nullptr);
    distance = 5000;
    EXPECT_FALSE(PropsIntersectPropModels(m_props, 2, Vec3{3000, 1000, -50}, east, &distance));
    MapVisSetAllVisible();
}

TEST_F(PropsVis, TheSecondListTakesThePostProcessedProps) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 1100, 1000, PROPS_FLAG_POST_PROC),
                   Prop(NAME_BOX, 1200, 1000, PROPS_FLAG_ALWAYS)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    PropsUpdate(m_props, EYE, PAST, 100000);
    TArray<HGrModel> models, extra;
    PropsRender(m_props, 0, 0, 1, &models, &extra);
    ASSERT_EQ(models.Count(), 3u);
    ASSERT_EQ(extra.Count(), 1u);
    EXPECT_EQ(extra[0], models[1]);
    EXPECT_EQ(P(1)->grIndex, 1u);
    EXPECT_EQ(P(1)->grCount, 1u);
}

TEST_F(PropsVis, TheAltitudeIsTheLayersTopUnderThePoint) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    float altitude = 7;
    EXPECT_FALSE(PropsQueryAltitude(m_props, 0, 0, Vec3{1000, 1000, 0}, 0, &altitude));
    EXPECT_EQ(altitude, 0.f);  // no model yet
    Frame(EYE, PAST, 0);
    ASSERT_TRUE(PropsQueryAltitude(m_props, 0, 0, Vec3{1010, 990, 0}, 0, &altitude));
    EXPECT_NEAR(altitude, -100 * 0.996124267578125f, 0.02f);
    // Beside the box, and on a layer the model does not have.
    EXPECT_FALSE(PropsQueryAltitude(m_props, 0, 0, Vec3{1100, 1000, 0}, 0, &altitude));
    EXPECT_EQ(altitude, 0.f);
    EXPECT_FALSE(PropsQueryAltitude(m_props, 0, 1, Vec3{1010, 990, 0}, 0, &altitude));
    // A radius reaches the box from beside it.
    EXPECT_TRUE(PropsQueryAltitude(m_props, 0, 0, Vec3{1055, 1000, 0}, 10, &altitude));
}

TEST_F(PropsVis, TheCylinderTestUsesTheBounds) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    Frame(EYE, PAST, 0);
    const float s = 0.996124267578125f;
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float distance;
        bool hit;
        float result;
    };
    const Case cases[] = {
        {"through the middle", {700, 1000, -50}, {1, 0, 0}, 1000, true, 300 - 60 * s},
        {"too short", {700, 1000, -50}, {1, 0, 0}, 100, false, 100},
        {"below 0.1", {700, 1000, -50}, {1, 0, 0}, 0.05f, false, 0.05f},
        {"above the top", {700, 1000, -150}, {1, 0, 0}, 1000, false, 1000},
        {"below the bottom", {700, 1000, 20}, {1, 0, 0}, 1000, false, 1000},
        {"passing by", {700, 1100, -50}, {1, 0, 0}, 1000, false, 1000},
        {"from inside", {1000, 1000, -50}, {1, 0, 0}, 1000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float distance = c.distance;
        EXPECT_EQ(PropsIntersectProp(m_props, 0, c.origin, c.direction, &distance), c.hit);
        EXPECT_NEAR(distance, c.result, 0.5f);  // a fast square root
    }
}

TEST_F(PropsVis, DisplayModesFollowTheFlagsAndCycleBack) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 1000, 1100, PROPS_FLAG_NO_SURFACES),
                   Prop(NAME_BOX, 1000, 1200, PROPS_FLAG_DISPLAY)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    Frame(EYE, PAST, 0);
    // From mode 6 (at creation) round to 6 again.
    const uint32_t expected[7][3] = {
        {2, 0, 2}, {1, 1, 0}, {3, 0, 0}, {9, 9, 9}, {10, 10, 10}, {0, 0, 0}, {0, 0, 0},
    };
    // The map's material mode; mode 5 shows its own for every model and gives it back.
    ModelSetMaterialMode(1);
    for (unsigned cycle = 0; cycle < 7; ++cycle) {
        PropsCycleVisMode(m_props);
        EXPECT_EQ(m_props->visMode, cycle);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(P(i)->displayMode, expected[cycle][i]) << cycle << " " << i;
            EXPECT_EQ(IModelGet(P(i)->model)->m_debugViewType, expected[cycle][i]) << cycle << " " << i;
        }
        EXPECT_EQ(P(0)->materialMode, cycle == 5 ? 2u : 0u);
        EXPECT_EQ(ModelGetMaterialMode(), cycle == 5 ? 2 : 1) << cycle;
    }
    PropsCycleVisMode(m_props);
    EXPECT_EQ(m_props->visMode, 0u);
    ModelSetMaterialMode(0);
}

TEST_F(PropsVis, AColourSetTwiceIsOneEntry) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000), Prop(NAME_BOX, 1100, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    const float red[5] = {0.1f, 1, 0.5f, 1, 1}, blue[5] = {0.1f, 1, 2.5f, 1, 1};
    PropsSetColor(m_props, 0, red);
    PropsSetColor(m_props, 0, red);
    PropsSetColor(m_props, 1, red);
    EXPECT_EQ(m_props->colors.Count(), 2u);
    EXPECT_EQ(P(0)->colorIndex, 1u);
    EXPECT_EQ(P(1)->colorIndex, 1u);
    PropsSetColor(m_props, 1, blue);
    EXPECT_EQ(m_props->colors.Count(), 3u);
    EXPECT_EQ(P(1)->colorIndex, 2u);

    // Callbacks: an entry per callback, keeping its first user value.
    struct Seen {
        static void Call(HGrTexture, void*, unsigned) {}
        static void Other(HGrTexture, void*, unsigned) {}
    };
    int a = 0, b = 0;
    PropsSetBlitCallback(m_props, 0, Seen::Call, &a);
    PropsSetBlitCallback(m_props, 1, Seen::Call, &b);
    EXPECT_EQ(m_props->callbacks.Count(), 2u);
    EXPECT_EQ(m_props->callbacks[1].userValue, &a);
    PropsSetBlitCallback(m_props, 1, Seen::Other, &b);
    PropsSetBlitCallback(m_props, 0, nullptr, nullptr);
    EXPECT_EQ(m_props->callbacks.Count(), 3u);
    EXPECT_EQ(P(0)->callbackIndex, 0u);
    EXPECT_EQ(P(1)->callbackIndex, 2u);
    // Drawn with a colour and a callback, the model is made without trouble.
    EXPECT_GT(Frame(EYE, PAST, 0), 0u);
}

TEST_F(PropsVis, ANewModelFileIsMadeAtTheNextDraw) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    PropsPlaySequence(m_props, 0, 0, 0);
    Frame(EYE, PAST, 0);
    ASSERT_NE(P(0)->model, nullptr);
    const std::u16string small = PathOf(MODEL_SMALL);
    PropsSetModelFile(m_props, 0, small.c_str());
    EXPECT_EQ(P(0)->model, nullptr);
    PropsUpdateVisibility(m_props);
    EXPECT_EQ(m_props->visibleLists[0].Count(), 0u);
    Frame(EYE, PAST, 0);
    ASSERT_NE(P(0)->model, nullptr);
    EXPECT_EQ(std::u16string(PropsGetName(m_props, 0)), small);
}

TEST_F(PropsVis, MisuseStops) {
    TestPropsChunk chunk;
    chunk.props = {Prop(NAME_BOX, 1000, 1000)};
    ASSERT_NO_FATAL_FAILURE(Load(chunk));
    EXPECT_DEATH(PropsGetName(m_props, 1), "propIndex");
    EXPECT_DEATH(PropsRender(m_props, 0, 0, 1, nullptr, nullptr), "models");
    unsigned index;
    float distance = 1;
    EXPECT_DEATH(PropsIntersect(m_props, EYE, Vec3{1, 0, 0}, &distance, &index, nullptr), "propLayer");
    m_props->visMode = 7;
    EXPECT_DEATH(PropsCycleVisMode(m_props), "No valid case for switch variable 'props->visMode'");
    m_props->visMode = 0;
}
