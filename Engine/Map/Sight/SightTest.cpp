// The sight chunk's load checks, its segment queries and its build from placed models, with
// the models' sight solids read from real collision files on disk.
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Sight/SightBuild.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Model/ModelFile.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutWords(Bytes* out, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out->push_back((uint8_t)(w >> (8 * i)));
}
void PutFloats(Bytes* out, std::initializer_list<float> values) {
    for (float v : values) {
        uint32_t w;
        memcpy(&w, &v, 4);
        PutWords(out, {w});
    }
}
Bytes Of(const TArray<uint8_t>& a) {
    return Bytes(a.Ptr(), a.Ptr() + a.Count());
}
uint32_t WordAt(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// A Bloated chunk of these bodies.
Bytes Chunk(const Bytes& nodes, const Bytes& placements, const Bytes& models) {
    TArray<uint8_t> out;
    MsPutU32(&out, ST_SIGNATURE);
    MsPutU32(&out, ST_VERSION);
    const Bytes* bodies[3] = {&nodes, &placements, &models};
    for (unsigned tag = 0; tag < 3; ++tag) {
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, (uint32_t)bodies[tag]->size(), nullptr, &out);
        if (!bodies[tag]->empty())
            out.Add(bodies[tag]->data(), (unsigned)bodies[tag]->size());
    }
    MsChunkWriteTag(MAP_STAGE_BLOAT, MS_CHUNK_TAG_END, 0, nullptr, &out);
    return Of(out);
}

// The planes of an axis-aligned box of half size h about the model's origin.
std::vector<std::array<float, 4>> BoxPlanes(float h) {
    return {{1, 0, 0, -h}, {-1, 0, 0, -h}, {0, 1, 0, -h}, {0, -1, 0, -h}, {0, 0, 1, -h}, {0, 0, -1, -h}};
}

// Model bytes of one model at offset 0 with one solid per entry.
Bytes Models(const std::vector<std::pair<uint32_t, std::vector<std::array<float, 4>>>>& solids) {
    Bytes out;
    PutWords(&out, {(uint32_t)solids.size()});
    size_t at = 4 + 4 * solids.size();
    for (const auto& s : solids) {
        PutWords(&out, {(uint32_t)at});
        at += 8 + 16 * s.second.size();
    }
    for (const auto& s : solids) {
        PutWords(&out, {s.first, (uint32_t)s.second.size()});
        for (const auto& p : s.second)
            PutFloats(&out, {p[0], p[1], p[2], p[3]});
    }
    return out;
}

// A placement of the model at offset 0, translated by (x, y, z), with a key.
void PutPlacement(Bytes* out, float x, float y, float z, uint32_t key, uint32_t model = 0) {
    PutWords(out, {model});
    PutFloats(out, {1, 0, 0, 0.0f - x, 0, 1, 0, 0.0f - y, 0, 0, 1, 0.0f - z});
    PutWords(out, {key});
}

Bytes RootNode(float split, std::initializer_list<uint32_t> placements) {
    Bytes out;
    PutWords(&out, {0, 0});
    PutFloats(&out, {split});
    PutWords(&out, {(uint32_t)placements.size()});
    for (uint32_t p : placements)
        PutWords(&out, {p});
    return out;
}

const uint32_t KEY[4] = {1, 2, 3, 4};

Sight* Load(const Bytes& chunk) {
    return StLoad(KEY, nullptr, (uint32_t)chunk.size(), chunk.data());
}

class SightQuery : public ::testing::Test {
protected:
    void TearDown() override { StDestroy(m_sight); }
    // Boxes of half size 10 at the given x along y = 0, each with its solid flags and key.
    void LoadBoxes(const std::vector<std::tuple<float, uint32_t, uint32_t>>& boxes) {
        Bytes placements, models;
        std::vector<uint32_t> indices;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint32_t offset = (uint32_t)models.size();
            const Bytes model = Models({{std::get<1>(boxes[i]), BoxPlanes(10)}});
            // Every model record's own offsets start at its place in the model bytes.
            Bytes shifted = model;
            for (size_t w = 4; w < 8; w += 4) {
                const uint32_t v = WordAt(model, w) + offset;
                memcpy(&shifted[w], &v, 4);
            }
            models.insert(models.end(), shifted.begin(), shifted.end());
            PutPlacement(&placements, std::get<0>(boxes[i]), 0, 0, std::get<2>(boxes[i]), offset);
        }
        Bytes nodes;
        PutWords(&nodes, {0, 0});
        PutFloats(&nodes, {0});
        PutWords(&nodes, {(uint32_t)boxes.size()});
        for (size_t i = 0; i < boxes.size(); ++i)
            PutWords(&nodes, {(uint32_t)i});
        m_sight = Load(Chunk(nodes, placements, models));
        ASSERT_NE(m_sight, nullptr);
    }
    bool Query(Vec3 a, Vec3 b, uint32_t mask = 0, float radius = 0) {
        m_t = -5;
        return StQueryLine(m_sight, a, b, mask, &m_t, radius);
    }
    Sight* m_sight = nullptr;
    float m_t = -5;
};

TEST_F(SightQuery, AnEmptyMapBlocksNothingAndLeavesTUntouched) {
    m_sight = StCreate(KEY, nullptr);
    EXPECT_FALSE(Query({-100, 0, 0}, {100, 0, 0}));
    EXPECT_EQ(m_t, -5.0f);
    EXPECT_FALSE(Query({-100, 0, 0}, {100, 0, 0}, 0, 5));
    EXPECT_EQ(m_t, -5.0f);
    StSetState(m_sight, 7, 1);
    EXPECT_EQ(StGetPlacementCount(m_sight), 0u);
    // So does a loaded chunk without nodes.
    StDestroy(m_sight);
    m_sight = Load(Chunk({}, {}, {}));
    ASSERT_NE(m_sight, nullptr);
    EXPECT_FALSE(Query({-100, 0, 0}, {100, 0, 0}));
    EXPECT_EQ(m_t, -5.0f);
}

TEST_F(SightQuery, ASegmentIsBlockedWhereItEntersASolid) {
    LoadBoxes({{0, 8, ST_NO_KEY}});
    ASSERT_TRUE(Query({-100, 0, 0}, {100, 0, 0}));
    EXPECT_NEAR(m_t, 0.45f, 1e-5);
    ASSERT_TRUE(Query({100, 0, 0}, {-100, 0, 0}));
    EXPECT_NEAR(m_t, 0.45f, 1e-5);
    // Passing beside it, or stopping short of it.
    EXPECT_FALSE(Query({-100, 20, 0}, {100, 20, 0}));
    EXPECT_FALSE(Query({-100, 0, 0}, {-20, 0, 0}));
    // A segment ending inside the solid is blocked where it enters.
    ASSERT_TRUE(Query({-100, 0, 0}, {0, 0, 0}));
    EXPECT_NEAR(m_t, 0.9f, 1e-5);
    // Grown by a radius, a segment passing 5 beside the box is blocked.
    EXPECT_FALSE(Query({-100, 15, 0}, {100, 15, 0}));
    ASSERT_TRUE(Query({-100, 15, 0}, {100, 15, 0}, 0, 6));
}

TEST_F(SightQuery, AStartInsideASolidIsNotBlockedByItWithoutARadius) {
    LoadBoxes({{0, 8, ST_NO_KEY}});
    EXPECT_FALSE(Query({0, 0, 0}, {100, 0, 0}));
    ASSERT_TRUE(Query({0, 0, 0}, {100, 0, 0}, 0, 1));
    EXPECT_EQ(m_t, 0.0f);
}

TEST_F(SightQuery, StateSolidsBlockOnlyInTheirStateAndUnknownKeysChangeNothing) {
    LoadBoxes({{0, 8 | ST_SOLID_STATE_1, 7}, {50, 8 | ST_SOLID_STATE_2, 9}});
    const Vec3 a = {-100, 0, 0}, b = {100, 0, 0};
    EXPECT_FALSE(Query(a, b));
    StSetState(m_sight, 7, 1);
    ASSERT_TRUE(Query(a, b));
    EXPECT_NEAR(m_t, 0.45f, 1e-5);
    StSetState(m_sight, 7, 2);
    StSetState(m_sight, 9, 2);
    ASSERT_TRUE(Query(a, b));
    EXPECT_NEAR(m_t, 0.7f, 1e-5);
    StSetState(m_sight, 9, 1);
    EXPECT_FALSE(Query(a, b));
    StSetState(m_sight, 12345, 1);
    StSetState(m_sight, ST_NO_KEY, 1);
    EXPECT_FALSE(Query(a, b));
}

TEST_F(SightQuery, TheMaskSelectsTheSolidKinds) {
    LoadBoxes({{0, ST_SOLID_KIND_8, ST_NO_KEY}, {50, ST_SOLID_KIND_4, ST_NO_KEY}});
    const Vec3 a = {-100, 0, 0}, b = {100, 0, 0};
    ASSERT_TRUE(Query(a, b, 4));
    EXPECT_NEAR(m_t, 0.7f, 1e-5);
    ASSERT_TRUE(Query(a, b, 8));
    EXPECT_NEAR(m_t, 0.45f, 1e-5);
    ASSERT_TRUE(Query(a, b, 0));  // 0 stands for 8
    EXPECT_NEAR(m_t, 0.45f, 1e-5);
    EXPECT_FALSE(Query(a, b, 0x13));  // no kind bit
}

TEST_F(SightQuery, TheSmallestFractionWinsWhateverTheOrder) {
    LoadBoxes({{50, 8, ST_NO_KEY}, {-50, 8, ST_NO_KEY}, {0, 8, ST_NO_KEY}});
    ASSERT_TRUE(Query({-100, 0, 0}, {100, 0, 0}));
    EXPECT_NEAR(m_t, 0.2f, 1e-5);
    ASSERT_TRUE(Query({100, 0, 0}, {-100, 0, 0}));
    EXPECT_NEAR(m_t, 0.2f, 1e-5);
}

TEST(SightLoad, MalformedChunksFailTheLoad) {
    const Bytes models = Models({{8, BoxPlanes(10)}});
    Bytes placement;
    PutPlacement(&placement, 0, 0, 0, ST_NO_KEY);
    const Bytes node = RootNode(0, {0});
    auto nodes = [](std::initializer_list<uint32_t> words) {
        Bytes out;
        PutWords(&out, words);
        return out;
    };
    // Words of nodes: child 0, child 1, split (0), count, indices.
    const Bytes oneChild = nodes({20, 0, 0, 1, 0, 0, 0, 0, 0});
    const Bytes childInsideParent = nodes({4, 4, 0, 1, 0, 0, 0, 0, 0});
    const Bytes childAtItself = nodes({20, 20, 0, 1, 0, 20, 20, 0, 0});
    const Bytes childPastTheBytes = nodes({40, 40, 0, 1, 0, 0, 0, 0, 0});
    const Bytes bothChildrenAtOneNode = nodes({20, 20, 0, 1, 0, 0, 0, 0, 0});
    // Root children 20 and 36; the node at 20 has children 36 and 52: 36 has two parents.
    const Bytes twoParents = nodes({20, 36, 0, 1, 0, 36, 52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Bytes twoLevels = nodes({20, 36, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes badSolidOffset = models;
    memcpy(&badSolidOffset[4], "\xF0\0\0\0", 4);
    Bytes badPlaneCount = models;
    memcpy(&badPlaneCount[12], "\x07\0\0\0", 4);
    Bytes hugeSolidCount = models;
    memcpy(&hugeSolidCount[0], "\xFF\xFF\xFF\x3F", 4);
    Bytes badModel;
    PutPlacement(&badModel, 0, 0, 0, ST_NO_KEY, 200);
    const Bytes good = Chunk(node, placement, models);
    struct Case {
        const char* name;
        Bytes chunk;
    };
    Bytes wrongSignature = good;
    wrongSignature[0] ^= 1;
    Bytes wrongVersion = good;
    wrongVersion[4] = 3;
    Bytes noEnd(good.begin(), good.end() - 5);
    Bytes cut(good.begin(), good.end() - 30);
    const Case cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 4)},
        {"wrong signature", wrongSignature},
        {"wrong version", wrongVersion},
        {"no end record", noEnd},
        {"cut short", cut},
        {"placements not a multiple of 56", Chunk(node, Bytes(placement.begin(), placement.end() - 4), models)},
        {"a placement index out of range", Chunk(RootNode(0, {1}), placement, models)},
        {"a node past the node bytes", Chunk(Bytes(node.begin(), node.end() - 2), placement, models)},
        {"one child only", Chunk(oneChild, placement, models)},
        {"a child inside its parent", Chunk(childInsideParent, placement, models)},
        {"a child at itself", Chunk(childAtItself, placement, models)},
        {"a child past the node bytes", Chunk(childPastTheBytes, placement, models)},
        {"both children at one node", Chunk(bothChildrenAtOneNode, placement, models)},
        {"a node with two parents", Chunk(twoParents, placement, models)},
        {"a model past the model bytes", Chunk(node, badModel, models)},
        {"a solid past the model bytes", Chunk(node, placement, badSolidOffset)},
        {"planes past the model bytes", Chunk(node, placement, badPlaneCount)},
        {"a huge solid count", Chunk(node, placement, hugeSolidCount)},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.chunk), nullptr);
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Sight: Failed to import data."});
    }
    for (const Bytes& chunk : {good, Chunk(twoLevels, placement, models)}) {
        Sight* sight = Load(chunk);
        ASSERT_NE(sight, nullptr);
        float t = 0;
        EXPECT_TRUE(StQueryLine(sight, {-100, 0, 0}, {100, 0, 0}, 0, &t, 0));
        StDestroy(sight);
    }
    EXPECT_TRUE(log.ReadErrors().empty());
    StDestroy(nullptr);
}

TEST(SightLoad, TreesDeeperThanTheBoundFail) {
    // A chain of nodes, each with a leaf and the next node of the chain as its children.
    auto chain = [](unsigned depth) {
        Bytes nodes;
        for (unsigned i = 0; i < depth; ++i) {
            const bool last = i + 1 == depth;
            PutWords(&nodes, {last ? 0 : 32 * (i + 1), last ? 0 : 32 * i + 16});
            PutFloats(&nodes, {0});
            PutWords(&nodes, {0, 0, 0});
            PutFloats(&nodes, {0});
            PutWords(&nodes, {0});
        }
        return nodes;
    };
    TestLogLines log;
    Sight* sight = Load(Chunk(chain(ST_MAX_DEPTH), {}, {}));
    ASSERT_NE(sight, nullptr);
    float t = 0;
    EXPECT_FALSE(StQueryLine(sight, {-100, 0, 0}, {100, 5, 0}, 0, &t, 2));
    StDestroy(sight);
    EXPECT_EQ(Load(Chunk(chain(ST_MAX_DEPTH + 1), {}, {})), nullptr);
}

// ---- Build

class SightBuild : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_folder = TestMakeTempFolder("SightBuildTest");
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // A collision file with these sight-plane groups {kind, planes}.
    using Groups = std::vector<std::pair<uint32_t, std::vector<std::array<float, 4>>>>;
    std::u16string Model(const char* name, const Groups& groups) {
        std::string chunk;
        auto word = [&](uint32_t w) { chunk.append((const char*)&w, 4); };
        word(1);
        word((uint32_t)groups.size());
        for (const auto& g : groups) {
            word(g.first);
            word((uint32_t)g.second.size());
            for (const auto& p : g.second)
                chunk.append((const char*)p.data(), 16);
        }
        TestWriteFile(m_folder / name, TestModelFile(2, {{MODEL_CHUNK_SIGHT_PLANES, chunk}}));
        return Path(name);
    }
    std::u16string Path(const char* name) {
        const std::string path = (m_folder / name).string();
        return std::u16string(path.begin(), path.end());
    }
    PropsSightSolid Prop(const std::u16string& name, float x, float y, float scale = 1, uint32_t key = ST_NO_KEY) {
        m_names.push_back(name);
        return PropsSightSolid{m_names.back().c_str(), {x, y, 0}, {0, 1, 0}, {0, 0, -1}, scale, key, 0, 0};
    }
    void Build(const std::vector<PropsSightSolid>& props, const std::vector<ZonePlacement>& zones = {}) {
        m_nodes.Clear();
        m_placements.Clear();
        m_models.Clear();
        ASSERT_TRUE(StBuildRecords(props.data(), (unsigned)props.size(), zones.data(), (unsigned)zones.size(),
                                   StRect{0, 0, 1024, 1024}, &m_nodes, &m_placements, &m_models));
    }
    // The node at a byte offset: its children and placement indices.
    struct Node {
        uint32_t child0, child1;
        float split;
        std::vector<uint32_t> placements;
    };
    Node NodeAt(uint32_t at) {
        const Bytes b = Of(m_nodes);
        Node node{WordAt(b, at), WordAt(b, at + 4), 0, {}};
        const uint32_t split = WordAt(b, at + 8);
        memcpy(&node.split, &split, 4);
        for (uint32_t i = 0; i < WordAt(b, at + 12); ++i)
            node.placements.push_back(WordAt(b, at + 16 + 4 * i));
        return node;
    }
    unsigned PlacementCount() const { return m_placements.Count() / 56; }
    Sight* LoadBuilt() {
        return Load(Chunk(Of(m_nodes), Of(m_placements), Of(m_models)));
    }

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    std::vector<std::u16string> m_names{};
    TArray<uint8_t> m_nodes, m_placements, m_models;
    TestLogLines m_log;
};

TEST_F(SightBuild, NoPlacementsGiveThreeEmptyRecords) {
    Build({});
    EXPECT_EQ(m_nodes.Count() + m_placements.Count() + m_models.Count(), 0u);
    // Through the convert handler, with its header and end.
    MapParams params = {0, 0, 1024, 1024, 0, {}, 0};
    const uint8_t stripped[] = {0x54, 0x48, 0x47, 0x53, 2, 0, 0, 0, 255};
    TArray<uint8_t> out;
    ASSERT_TRUE(StBloat(&params, 0, sizeof(stripped), stripped, nullptr, nullptr, nullptr, &out));
    EXPECT_EQ(Of(out), Chunk({}, {}, {}));
    Sight* sight = Load(Of(out));
    ASSERT_NE(sight, nullptr);
    float t = 7;
    EXPECT_FALSE(StQueryLine(sight, {-100, 0, 0}, {100, 0, 0}, 0, &t, 0));
    EXPECT_EQ(t, 7.0f);
    StDestroy(sight);
    // A source that is no Stripped sight chunk does not convert and leaves the buffer.
    for (size_t cut : {0, 4, 8}) {
        out.SetCount(3);
        EXPECT_FALSE(StBloat(&params, 0, (uint32_t)cut, cut ? stripped : nullptr, nullptr, nullptr, nullptr, &out));
        EXPECT_EQ(out.Count(), 3u);
    }
    const uint8_t wrongVersion[] = {0x54, 0x48, 0x47, 0x53, 1, 0, 0, 0, 255};
    EXPECT_FALSE(StBloat(&params, 0, sizeof(wrongVersion), wrongVersion, nullptr, nullptr, nullptr, &out));
}

TEST_F(SightBuild, ThreePlacementsGiveTheHandComputedChunk) {
    m_names.reserve(8);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    Build({Prop(box, 100, 100, 1, 7), Prop(box, 300, 100), Prop(box, 100, 300, 1, 9)});
    const Bytes models = Models({{8, BoxPlanes(10)}});
    Bytes placements;
    PutPlacement(&placements, 100, 100, 0, 7);
    PutPlacement(&placements, 300, 100, 0, ST_NO_KEY);
    PutPlacement(&placements, 100, 300, 0, 9);
    EXPECT_EQ(Of(m_models), models);
    EXPECT_EQ(Of(m_placements), placements);
    EXPECT_EQ(Of(m_nodes), RootNode(512, {0, 1, 2}));
    Sight* sight = LoadBuilt();
    ASSERT_NE(sight, nullptr);
    float t = 0;
    ASSERT_TRUE(StQueryLine(sight, {0, 100, 0}, {400, 100, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 0.225f, 1e-5);
    StDestroy(sight);
}

TEST_F(SightBuild, ASixthSmallPlacementSplitsTheLeaf) {
    m_names.reserve(16);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    // Two of them straddle the root's split at x = 512.
    std::vector<PropsSightSolid> props = {Prop(box, 100, 100), Prop(box, 512, 100), Prop(box, 700, 700),
                                          Prop(box, 900, 100), Prop(box, 505, 900)};
    Build(props);
    EXPECT_EQ(NodeAt(0).placements, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(NodeAt(0).child0, 0u);
    props.push_back(Prop(box, 300, 300));
    Build(props);
    const Node root = NodeAt(0);
    EXPECT_TRUE(root.placements.empty());
    ASSERT_NE(root.child0, 0u);
    // Child 1 (x above 512) is written first.
    const Node right = NodeAt(root.child1), left = NodeAt(root.child0);
    EXPECT_EQ(root.child1, 16u);
    EXPECT_EQ(right.split, 512.0f);
    EXPECT_EQ(right.placements.size() + left.placements.size(), 8u);
    EXPECT_EQ(right.placements.size(), 4u);  // 512, 700, 900, 505
    EXPECT_EQ(left.placements.size(), 4u);   // 100, 512, 505, 300
    EXPECT_EQ(PlacementCount(), 6u);
    Sight* sight = LoadBuilt();
    ASSERT_NE(sight, nullptr);
    float t = 0;
    ASSERT_TRUE(StQueryLine(sight, {0, 300, 0}, {400, 300, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 0.725f, 1e-5);
    ASSERT_TRUE(StQueryLine(sight, {1000, 700, 0}, {600, 700, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 0.725f, 1e-5);
    StDestroy(sight);
}

TEST_F(SightBuild, AFootprintOverAQuarterOfTheRootStaysThere) {
    m_names.reserve(16);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    std::vector<PropsSightSolid> props;
    for (int i = 0; i < 6; ++i)
        props.push_back(Prop(box, 100.f + 150 * i, 100));
    props.push_back(Prop(box, 512, 512, 30));  // 600 across: over a quarter of 1024 x 1024
    Build(props);
    const Node root = NodeAt(0);
    ASSERT_NE(root.child0, 0u);
    ASSERT_EQ(root.placements.size(), 1u);
    Sight* sight = LoadBuilt();
    ASSERT_NE(sight, nullptr);
    float t = 0;
    ASSERT_TRUE(StQueryLine(sight, {512, 0, 0}, {512, 1024, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 212.0f / 1024, 1e-4);
    StDestroy(sight);
}

TEST_F(SightBuild, NamesDifferingInCaseShareOneModel) {
    m_names.reserve(8);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    std::u16string upper = box;
    upper.replace(upper.size() - 7, 7, u"BOX.COL");
    Build({Prop(box, 100, 100), Prop(upper, 300, 100)});
    EXPECT_EQ(Of(m_models), Models({{8, BoxPlanes(10)}}));
    ASSERT_EQ(PlacementCount(), 2u);
    EXPECT_EQ(WordAt(Of(m_placements), 56), 0u);
    EXPECT_TRUE(m_log.ReadErrors().empty());  // the second spelling was never opened
}

TEST_F(SightBuild, UnusableModelsAndPlacementsAreLeftOut) {
    m_names.reserve(16);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    // No three planes meet inside the others: a slab open at its sides.
    const std::u16string open = Model("open.col", {{4, {{0, 0, 1, -1}, {0, 0, -1, -1}, {1, 0, 0, -1}}}});
    const std::u16string none = Model("none.col", {});
    const std::u16string missing = Path("missing.col");
    PropsSightSolid hidden = Prop(box, 500, 500);
    hidden.flags = 0x80;
    Build({Prop(open, 100, 100), Prop(none, 150, 100), Prop(missing, 200, 100), hidden,
           Prop(box, 300, 100, 0),  // scale 0: no inverse
           Prop(box, 400, 100), Prop(open, 450, 100)});
    EXPECT_EQ(Of(m_models), Models({{8, BoxPlanes(10)}}));
    ASSERT_EQ(PlacementCount(), 1u);
    EXPECT_EQ(NodeAt(0).placements, std::vector<uint32_t>{0});
    EXPECT_FLOAT_EQ(MsGetF32(m_placements.Ptr() + 16), -400.0f);
    EXPECT_EQ(m_log.ReadErrors().size(), 1u);  // the missing file, opened once
}

TEST_F(SightBuild, ZonesPlaceKeylessModelsFacingForward) {
    m_names.reserve(8);
    const std::u16string box = Model("box.col", {{1, BoxPlanes(10)}});
    m_names.push_back(box);
    ZonePlacement zone = {m_names.back().c_str(), {600, 200, 5}, {}, {0, 0, -1}, 0, 2};
    Build({}, {zone});
    ASSERT_EQ(PlacementCount(), 1u);
    Bytes expected;
    PutWords(&expected, {0});
    PutFloats(&expected, {0.5f, 0, 0, -300, 0, 0.5f, 0, -100, 0, 0, 0.5f, -2.5f});
    PutWords(&expected, {ST_NO_KEY});
    EXPECT_EQ(Of(m_placements), expected);
    EXPECT_EQ(WordAt(Of(m_models), 8), 13u);  // kind 1: both kinds, state 1
}

// Footprints of no area at one spot would split nodes without end: the depth is bounded and
// the chunk still loads and answers.
TEST_F(SightBuild, FootprintsOfNoAreaStopSplittingAtTheDepthBound) {
    m_names.reserve(32);
    // A post: x and y pinned to 0, z from -10 to 10.
    const std::u16string post =
        Model("post.col",
              {{4, {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, -10}, {0, 0, -1, -10}}}});
    std::vector<PropsSightSolid> props;
    for (int i = 0; i < 12; ++i)
        props.push_back(Prop(post, 333, 333));
    Build(props);
    Sight* sight = LoadBuilt();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(StGetPlacementCount(sight), 12u);
    StDestroy(sight);
}

}  // namespace

namespace {

// A widened query running beside a split, on the other side of it from a solid that its
// radius reaches, still finds the solid: both children are walked.
TEST_F(SightBuild, AWidenedQueryBesideASplitReachesTheOtherSide) {
    m_names.reserve(16);
    const std::u16string box = Model("box.col", {{4, BoxPlanes(10)}});
    Build({Prop(box, 100, 900), Prop(box, 200, 900), Prop(box, 800, 900), Prop(box, 900, 900), Prop(box, 900, 100),
           Prop(box, 500, 300)});
    ASSERT_NE(NodeAt(0).child0, 0u);
    Sight* sight = LoadBuilt();
    ASSERT_NE(sight, nullptr);
    float t = 0;
    EXPECT_FALSE(StQueryLine(sight, {530, 0, 0}, {530, 1024, 0}, 0, &t, 0));
    ASSERT_TRUE(StQueryLine(sight, {530, 0, 0}, {530, 1024, 0}, 0, &t, 25));
    EXPECT_NEAR(t, 265.0f / 1024, 1e-5);
    // Crossing the split, each part of the segment steers its own side.
    ASSERT_TRUE(StQueryLine(sight, {400, 905, 0}, {1000, 895, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 390.0f / 600, 1e-5);
    ASSERT_TRUE(StQueryLine(sight, {1000, 895, 0}, {400, 905, 0}, 0, &t, 0));
    EXPECT_NEAR(t, 90.0f / 600, 1e-5);
    StDestroy(sight);
}

}  // namespace

namespace {

// Through the current map: its line-of-sight query asks the loaded solids, and the gadget
// state set through the map switches them.
class SightOnMap : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        map = MapGetCurrent();
        ASSERT_TRUE(map && map->sight);
    }
    void TearDown() override {
        MapDestroy();
        TestGrDeviceFixture::TearDown();
    }
    MapObject* map = nullptr;
};

TEST_F(SightOnMap, TheMapsLineOfSightAsksTheSolids) {
    Bytes placements;
    PutPlacement(&placements, 0, 0, -200, 5);
    const Bytes chunk = Chunk(RootNode(0, {0}), placements, Models({{8 | ST_SOLID_STATE_2, BoxPlanes(10)}}));
    StDestroy(map->sight);
    map->sight = Load(chunk);
    ASSERT_NE(map->sight, nullptr);
    const Vec3 a = {-100, 0, -200}, b = {100, 0, -200};
    float t = -1;
    EXPECT_FALSE(MapQueryLineOfSight(&a, &b, 0, &t, 0));
    MapSetSightState(5, 2);
    ASSERT_TRUE(MapQueryLineOfSight(&a, &b, 0, &t, 0));
    EXPECT_NEAR(t, 0.45f, 1e-5);
    MapSetSightState(5, 0);
    EXPECT_FALSE(MapQueryLineOfSight(&a, &b, 0, &t, 0));
}

}  // namespace
