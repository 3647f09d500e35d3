#include "Engine/Map/PathEngine/PathEngine.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A scripted stand-in for the outside library: it answers each role from what the test set
// and records what it was asked.
struct Script {
    // Off the mesh west of this x.
    int32_t meshWest = -1000;
    int32_t height = 120;
    std::vector<std::vector<int32_t>> collisions;  // per call: {} none, else the edge
    std::vector<std::pair<int32_t, int32_t>> path, smoothed;
    bool noPath = false, noSmoothed = false, refuseMesh = false, lackEntry = false;
    const char16_t* errorOnEntry = nullptr;

    std::vector<std::string> calls;
    std::vector<int32_t> shape;
    unsigned opened = 0, closed = 0, released = 0;
};

Script* s_script = nullptr;

void Record(const std::string& call) {
    s_script->calls.push_back(call);
}

class StandInPath : public PePath {
public:
    explicit StandInPath(std::vector<std::pair<int32_t, int32_t>> points) : m_points(std::move(points)) {}
    unsigned Size() const override { return (unsigned)m_points.size(); }
    void GetPoint(unsigned index, int32_t* x, int32_t* y) const override {
        *x = m_points[index].first;
        *y = m_points[index].second;
    }
    void Release() override {
        ++s_script->released;
        delete this;
    }

private:
    std::vector<std::pair<int32_t, int32_t>> m_points;
};

class StandInCollision : public PeCollision {
public:
    explicit StandInCollision(const std::vector<int32_t>& edge) { memcpy(m_edge, edge.data(), sizeof(m_edge)); }
    void GetEdge(int32_t edge[4]) const override { memcpy(edge, m_edge, sizeof(m_edge)); }
    void Release() override {
        ++s_script->released;
        delete this;
    }

private:
    int32_t m_edge[4];
};

class StandInMesh : public PeMesh {
public:
    void PrepareCollision(PeShape*, const void*) override { Record("prepare collision"); }
    void PreparePathFinding(PeShape*, const void*) override { Record("prepare path finding"); }
    PeMeshPosition Locate(int32_t x, int32_t y, int32_t height) override {
        Record("locate " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(height));
        return {x, y, x < s_script->meshWest ? PE_OFF_MESH : 7};
    }
    int32_t HeightAt(const PeMeshPosition&) override { return s_script->height; }
    PeCollision* FirstCollision(PeShape*, const void*, const PeMeshPosition& start, int32_t endX,
                                int32_t endY) override {
        Record("collision " + std::to_string(start.x) + " " + std::to_string(start.y) + " to " +
               std::to_string(endX) + " " + std::to_string(endY));
        const size_t call = m_collisionCalls++;
        if (call >= s_script->collisions.size() || s_script->collisions[call].empty())
            return nullptr;
        return new StandInCollision(s_script->collisions[call]);
    }
    PePath* ShortestPath(PeShape*, const void*, const PeMeshPosition&, const PeMeshPosition&) override {
        Record("shortest");
        return s_script->noPath ? nullptr : new StandInPath(s_script->path);
    }
    PePath* SmoothPath(PeShape*, PePath*, int a, int b, int c, int32_t stride, float tolerance,
                       float bias) override {
        char text[96];
        snprintf(text, sizeof(text), "smooth %d %d %d %d %g %g", a, b, c, stride, tolerance, bias);
        Record(text);
        return s_script->noSmoothed ? nullptr : new StandInPath(s_script->smoothed);
    }
    void Release() override {
        ++s_script->released;
        delete this;
    }

private:
    size_t m_collisionCalls = 0;
};

class StandInRoot : public PeRoot {
public:
    PeShape* CreateShape(unsigned vertexCount, const int32_t* coordinates) override {
        s_script->shape.assign(coordinates, coordinates + 2 * vertexCount);
        return (PeShape*)this;
    }
    PeMesh* LoadMesh(const char* format, const void* data, uint32_t bytes, const void*) override {
        Record(std::string("load ") + format + " " + std::string((const char*)data, bytes));
        return s_script->refuseMesh ? nullptr : new StandInMesh;
    }
    void Release() override {
        ++s_script->released;
        delete this;
    }
};

PeRoot* Entry(PeErrorHandler* handler) {
    if (s_script->errorOnEntry)
        handler->HandleError(u"Warning", s_script->errorOnEntry, nullptr);
    return new StandInRoot;
}

class PathEngineWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        s_script = &m_script;
        LoaderLibraryOps ops = {};
        ops.open = [](void*) {
            ++s_script->opened;
            return true;
        };
        ops.getExport = [](void*, const char* name) -> void* {
            return !s_script->lackEntry && !strcmp(name, PE_LIBRARY_ENTRY) ? (void*)&Entry : nullptr;
        };
        ops.close = [](void*) { ++s_script->closed; };
        LoaderRegister(PE_LIBRARY_NAME, &ops);
    }
    void TearDown() override {
        if (m_object)
            PeDestroy(m_object);
        LoaderRegister(PE_LIBRARY_NAME, nullptr);
        s_script = nullptr;
    }
    void Load() {
        m_object = PeCreateFromData(4, "mesh");
        ASSERT_NE(m_object, nullptr);
        ASSERT_TRUE(PeIsLoaded(m_object));
        m_script.calls.clear();
    }

    Script m_script;
    PeObject* m_object = nullptr;
    TestLogLines m_log;
};

std::vector<std::pair<float, float>> Points(unsigned count, const PathPosition* points) {
    std::vector<std::pair<float, float>> out;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(points[i].plane, 0u);
        EXPECT_EQ(points[i].trapezoid, nullptr);
        out.push_back({points[i].position.x, points[i].position.y});
    }
    return out;
}

}  // namespace

// Nothing registers the library in the program: no wrapper loads a mesh, and the mesh data
// are kept out without failing the map.
TEST(PathEngineAbsent, WithoutTheLibraryNoMeshIsLoaded) {
    PeObject* object = PeCreate();
    EXPECT_FALSE(PeIsLoaded(object));
    EXPECT_EQ(object->module, nullptr);
    PeDestroy(object);
    object = PeCreateFromData(4, "mesh");
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(PeIsLoaded(object));
    float altitude = 5;
    EXPECT_FALSE(PeQueryAltitude(object, Vec2{1, 2}, &altitude));
    EXPECT_EQ(altitude, 0.f);
    unsigned count = 9;
    PathPosition points[4];
    PeSearchPath(object, Vec2{0, 0}, Vec2{10, 10}, true, 0, 4, &count, points);
    EXPECT_EQ(count, 0u);
    PeDestroy(object);
}

TEST_F(PathEngineWrapper, TheLibraryGivesTheShapeAndLoadsTheMesh) {
    m_script.errorOnEntry = u"Mesh version is old";
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Path error (Warning): Mesh version is old"});
    EXPECT_EQ(m_script.shape, (std::vector<int32_t>{0, 10, 10, 3, 10, -3, 0, -10, -10, -3, -10, 3}));
    PeDestroy(m_object);
    m_object = nullptr;
    EXPECT_EQ(m_script.closed, m_script.opened);
    EXPECT_EQ(m_script.released, 2u);  // the mesh and the root

    m_script.calls.clear();
    PeObject* object = PeCreateFromData(4, "mesh");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(m_script.calls,
              (std::vector<std::string>{"load tok mesh", "prepare collision", "prepare path finding"}));
    PeDestroy(object);
    // No data: a wrapper with the library and no mesh.
    object = PeCreateFromData(0, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->root, nullptr);
    EXPECT_FALSE(PeIsLoaded(object));
    PeDestroy(object);
    // Refused data fail the load, and leave nothing open.
    m_script.refuseMesh = true;
    EXPECT_EQ(PeCreateFromData(4, "mesh"), nullptr);
    EXPECT_EQ(m_script.closed, m_script.opened);
}

TEST_F(PathEngineWrapper, ALibraryWithoutItsEntryIsLeftAlone) {
    m_script.lackEntry = true;
    PeObject* object = PeCreateFromData(4, "mesh");
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(PeIsLoaded(object));
    EXPECT_EQ(object->module, nullptr);
    EXPECT_EQ(m_script.opened, 1u);
    EXPECT_EQ(m_script.closed, 1u);
    PeDestroy(object);
}

TEST_F(PathEngineWrapper, PositionsAreRoundedAndAskedAtHeight50000) {
    ASSERT_NO_FATAL_FAILURE(Load());
    float altitude = 0;
    EXPECT_TRUE(PeQueryAltitude(m_object, Vec2{100.6f, -3.4f}, &altitude));
    EXPECT_EQ(altitude, -120.f);
    EXPECT_EQ(m_script.calls, std::vector<std::string>{"locate 101 -3 50000"});
    altitude = 5;
    EXPECT_FALSE(PeQueryAltitude(m_object, Vec2{-2000, 0}, &altitude));
    EXPECT_EQ(altitude, 0.f);
}

TEST_F(PathEngineWrapper, SearchesFindSmoothAndCut) {
    ASSERT_NO_FATAL_FAILURE(Load());
    m_script.path = {{0, 0}, {50, 0}, {50, 50}, {100, 50}};
    m_script.smoothed = {{0, 0}, {100, 50}};
    PathPosition points[8];
    unsigned count = 0;
    struct Case {
        const char* name;
        Vec2 start, goal;
        bool smooth, noPath, noSmoothed;
        unsigned maxCount;
        std::vector<std::pair<float, float>> points;
    };
    const Case cases[] = {
        {"the shortest path", {0, 0}, {100, 50}, false, false, false, 8, {{0, 0}, {50, 0}, {50, 50}, {100, 50}}},
        {"smoothed", {0, 0}, {100, 50}, true, false, false, 8, {{0, 0}, {100, 50}}},
        {"no smoothed path keeps the path", {0, 0}, {100, 50}, true, false, true, 8,
         {{0, 0}, {50, 0}, {50, 50}, {100, 50}}},
        {"cut to maxCount", {0, 0}, {100, 50}, false, false, false, 3, {{0, 0}, {50, 0}, {50, 50}}},
        {"no path", {0, 0}, {100, 50}, true, true, false, 8, {}},
        {"start off the mesh", {-2000, 0}, {100, 50}, false, false, false, 8, {}},
        {"goal off the mesh", {0, 0}, {-2000, 50}, false, false, false, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script.noPath = c.noPath;
        m_script.noSmoothed = c.noSmoothed;
        m_script.calls.clear();
        count = 99;
        PeSearchPath(m_object, c.start, c.goal, c.smooth, 10000, c.maxCount, &count, points);
        EXPECT_EQ(Points(count, points), c.points);
        if (c.smooth && !c.noPath) {
            EXPECT_EQ(m_script.calls.back(), "smooth 0 0 0 20 0.3 0.4");
        }
    }
    // Every path and collision made was released.
    EXPECT_EQ(m_script.released, 5u);
}

// Two legs: up to the first wall, then along it; a contact point truncated onto the wall's
// blocked side is moved one unit off it.
TEST_F(PathEngineWrapper, DirectionsSlideAlongTheFirstWall) {
    ASSERT_NO_FATAL_FAILURE(Load());
    PathPosition points[4];
    unsigned count = 0;
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> collisions;
        bool stopAtWall;
        unsigned maxCount;
        std::vector<std::pair<float, float>> points;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no wall", {{}}, false, 4, {{5, 20}}, {"locate 5 0 50000", "collision 5 0 to 5 20"}},
        {"a wall, then along it",
         {{0, 10, 20, 11}, {}},
         false,
         4,
         {{5, 11}, {6, 11}},
         {"locate 5 0 50000", "collision 5 0 to 5 20", "locate 5 11 50000", "collision 5 11 to 6 11"}},
        {"stopping at the wall", {{0, 10, 20, 11}}, true, 4, {{5, 11}}, {"locate 5 0 50000", "collision 5 0 to 5 20"}},
        {"one point of room", {{0, 10, 20, 11}, {}}, false, 1, {{5, 11}}, {}},
        {"two walls", {{0, 10, 20, 11}, {6, 0, 6, 20}}, false, 4, {{5, 11}, {6, 11}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script.collisions = c.collisions;
        m_script.calls.clear();
        // Each case on a fresh mesh, whose collision script starts again.
        PeDestroy(m_object);
        m_object = PeCreateFromData(4, "mesh");
        m_script.calls.clear();
        count = 99;
        PeQueryDirection(m_object, Vec2{5, 0}, Vec2{0, 20}, c.stopAtWall, c.maxCount, &count, points);
        EXPECT_EQ(Points(count, points), c.points);
        if (!c.calls.empty()) {
            EXPECT_EQ(m_script.calls, c.calls);
        }
    }
    // The slide along the wall from a contact right on it would end (1, 10), on the blocked
    // side: it is moved one unit off, to (1, 11).
    m_script.collisions = {{0, 10, 20, 11}, {}};
    PeDestroy(m_object);
    m_object = PeCreateFromData(4, "mesh");
    m_script.calls.clear();
    PeQueryDirection(m_object, Vec2{0, 0}, Vec2{0, 20}, false, 4, &count, points);
    EXPECT_EQ(Points(count, points), (std::vector<std::pair<float, float>>{{0, 10}, {1, 11}}));
    EXPECT_EQ(m_script.calls.back(), "collision 0 10 to 1 11");
    // Off the mesh: nothing.
    PeQueryDirection(m_object, Vec2{-2000, 0}, Vec2{0, 20}, false, 4, &count, points);
    EXPECT_EQ(count, 0u);
}
