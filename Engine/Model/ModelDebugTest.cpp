#include "Engine/Model/ModelDebug.h"

#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t DEBUG_FILE = 0x2401;

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        bytes.append((const char*)&w, 4);
    return bytes;
}

// A collision point: kind byte (0 tall), flags byte, then x, y, z.
std::string Point(uint8_t kind, uint8_t flags, float x, float y, float z) {
    std::string r(4, '\0');
    r[0] = (char)kind;
    r[1] = (char)flags;
    r.append((const char*)&x, 4).append((const char*)&y, 4).append((const char*)&z, 4);
    return r;
}

// The planes of the box [-s, s]^3, each facing in.
std::string BoxPlanes(float s) {
    std::string planes;
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        const float p[4] = {n[0], n[1], n[2], s};
        planes.append((const char*)p, 16);
    }
    return planes;
}

// Collision points: a tall chain of three, a low segment, a free point, and a list ending on
// a point that is neither free nor a chain's end; two hulls.
std::string CollisionStream() {
    std::string records = Point(0, 0, -20, -20, 0) + Point(0, 0, 20, -20, 0) + Point(0, 2, 20, 20, 0) +
                           Point(1, 0, -30, 30, 0) + Point(1, 2, 30, 30, 0) + Point(0, 1, 0, 0, 0) +
                           Point(0, 0, -40, -40, 0);
    const std::string collision = Words({2, 7}) + records;
    const std::string sight = Words({1, 2}) + Words({3, 6}) + BoxPlanes(10) + Words({1, 6}) + BoxPlanes(20);
    return TestModelFile(2, {{MODEL_CHUNK_COLLISION, collision}, {MODEL_CHUNK_SIGHT_PLANES, sight}});
}

class ModelDebugViews : public ModelTestFixture {
protected:
    ModelDebugViews() : ModelTestFixture("ModelDebugTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        TestModelGeometry g = ModelTestBoxes(2);
        TestModelSkeleton s;
        s.cylinders = {{0, 20, -3, 7}, {1, 30, 40, 0}};
        ASSERT_TRUE(TestModelWriteArchive(DEBUG_FILE, 2, TestModelExpanded(&g, &s)));
        ASSERT_TRUE(TestModelWriteArchive(DEBUG_FILE, 11, CollisionStream()));
        m_model = ModelCreate(PathOf(DEBUG_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        ASSERT_TRUE(ModelIsBuilt(m_model));
    }
    void TearDown() override {
        HandleCloseOptional(m_model);
        ModelTestFixture::TearDown();
    }
    CModel* M() const { return IModelGet(m_model); }
    uint32_t Submodels() const {
        return M()->m_grEffectModel ? IGrModelGet(M()->m_grEffectModel)->m_submodel.Count() : 0;
    }

    HModel m_model = nullptr;
    TestLogLines m_log;
};

}  // namespace

TEST(ModelDebugShapes, CylinderRangesColoursAndGroups) {
    const struct {
        float top, bottom, from, to;
    } ranges[] = {{-3, 7, 0, 3}, {5, 7, -5, -7}, {5, -1, -5, 0}, {0, 0, 0, 0}};
    for (const auto& r : ranges) {
        const Vec2 z = ModelDebugCylinderRange(r.top, r.bottom);
        EXPECT_EQ(z.x, r.from) << r.top << " " << r.bottom;
        EXPECT_EQ(z.y, r.to) << r.top << " " << r.bottom;
    }
    const struct {
        uint32_t flags, colour;
    } hulls[] = {{0, 0xFF000000}, {1, 0x6000FF00}, {3, 0x6000FF00}, {2, 0x600000FF}, {14, 0x600000FF},
                 {12, 0x60CF6060}, {4, 0x60FFFF00}, {13, 0x6000FF00}, {8, 0x6000FFFF}};
    for (const auto& h : hulls)
        EXPECT_EQ(ModelDebugHullColour(h.flags), h.colour) << h.flags;
    const struct {
        uint32_t n, colour;
    } groups[] = {{0, 0xFF0000FF}, {1, 0xFFFFFFFF}, {2, 0xFFFF0000}, {3, 0xFF00FF00},
                  {4, 0xFF0000FF}, {5, 0xFFFFFFFF}, {9, 0xFFFFFFFF}};
    for (const auto& g : groups)
        EXPECT_EQ(ModelDebugGroupColour(g.n), g.colour) << g.n;
}

// A box of six planes gives six square faces on its sides; a plane whose nearest point to
// the origin misses it (a normal that is no unit vector) gives none.
TEST(ModelDebugShapes, HullFacesAreThePlanesClippedByEachOther) {
    const std::string planes = BoxPlanes(10);
    std::vector<ModelSightPlane> p(6);
    memcpy(p.data(), planes.data(), planes.size());
    std::vector<std::vector<Vec3>> faces;
    ModelDebugHullFaces(p.data(), 6, &faces);
    ASSERT_EQ(faces.size(), 6u);
    for (const auto& f : faces) {
        ASSERT_EQ(f.size(), 4u);
        for (const Vec3& v : f) {
            EXPECT_NEAR(fabsf(v.x), 10, 1e-2);
            EXPECT_NEAR(fabsf(v.y), 10, 1e-2);
            EXPECT_NEAR(fabsf(v.z), 10, 1e-2);
        }
    }
    p[0].plane[0] = 2;
    faces.clear();
    ModelDebugHullFaces(p.data(), 6, &faces);
    EXPECT_EQ(faces.size(), 5u);
    // Planes that leave no room between them: an empty hull, no faces.
    const ModelSightPlane away = {{1, 0, 0, -50}};
    p[0] = away;
    faces.clear();
    ModelDebugHullFaces(p.data(), 6, &faces);
    EXPECT_TRUE(faces.empty());
}

// Type 0 builds nothing; a type builds its model once with the debug id and a dirty transform;
// setting type 3 twice makes the hull and wall caches once.
TEST_F(ModelDebugViews, TypesBuildTheirModelsAndCachesOnce) {
    ModelSetDebugView(m_model, 0);
    EXPECT_EQ(M()->m_grEffectModel, nullptr);
    const uint32_t builds = IModelDebugGetCacheBuilds();
    M()->m_flags &= ~MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    ModelSetDebugView(m_model, 3);
    ASSERT_NE(M()->m_grEffectModel, nullptr);
    EXPECT_EQ(IModelDebugGetCacheBuilds(), builds + 2);
    EXPECT_TRUE(M()->m_flags & MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
    EXPECT_EQ(IGrModelGetDebugId(IGrModelGet(M()->m_grEffectModel)), DEBUG_FILE | MODEL_DEBUG_ID_VIEW);
    EXPECT_EQ(Submodels(), 4u) << "tall and low walls, two hulls (the boxes have no meshes)";
    ModelSetDebugView(m_model, 3);
    EXPECT_EQ(IModelDebugGetCacheBuilds(), builds + 2);
    ModelSetDebugView(m_model, 1);
    EXPECT_EQ(Submodels(), 2u);
    EXPECT_EQ(IGrModelGet(M()->m_grEffectModel)->m_submodel[1].m_color, ModelDebugHullColour(13));
    ModelSetDebugView(m_model, 4);
    EXPECT_EQ(Submodels(), 3u) << "wide and narrow strips, point squares";
    ModelSetDebugView(m_model, 0);
    EXPECT_EQ(M()->m_grEffectModel, nullptr);
    EXPECT_FALSE(IModelBuildDebugView(M(), 11));
    EXPECT_TRUE(IModelBuildDebugView(M(), 9)) << "no lights: nothing, but a known type";
    EXPECT_EQ(M()->m_grEffectModel, nullptr);
}

// The normals and bone-group views stand for the whole model; the cylinder views are models
// of their own.
TEST_F(ModelDebugViews, NormalsGroupsAndCylinders) {
    for (uint32_t type : {5u, 6u}) {
        ModelSetDebugView(m_model, type);
        ASSERT_NE(M()->m_grEffectModel, nullptr) << type;
        EXPECT_TRUE(M()->m_flags & MODEL_INSTANCE_FLAG_EFFECT_MODEL) << type;
        EXPECT_EQ(Submodels(), 2u) << type;
    }
    ModelSetDebugView(m_model, 7);
    EXPECT_FALSE(M()->m_flags & MODEL_INSTANCE_FLAG_EFFECT_MODEL);
    EXPECT_EQ(Submodels(), 1u);
    ModelSetDebugView(m_model, 10);
    EXPECT_EQ(M()->m_grEffectModel, nullptr) << "no sound effects";
    // A rebuild builds the view again.
    ModelSetDebugView(m_model, 8);
    IModelRebuildDebugView(M());
    EXPECT_EQ(Submodels(), 1u);
    ModelSetDebugView(m_model, 0);
    EXPECT_TRUE(m_log.ReadErrors().empty());
}
