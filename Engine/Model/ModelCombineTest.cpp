// The composite combine over parts parsed from written model files and a composited
// skeleton: sets, seams, the bone reduction and the material tables of the result.

#include "Base/Rtl/File.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/ModelAnim.h"
#include "Engine/Model/ModelFvf.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string.h>

namespace {

// Position, group, normal and one texture set: 36 bytes a vertex.
constexpr uint32_t FVF = 0x7 | 0x10;
constexpr uint32_t VERTEX = 36;

std::string Vertex(float x, float y, float z, uint32_t group = 0, float u = 0, float v = 0, float nz = 1) {
    TestModelBytes b;
    b.Put(x).Put(y).Put(z).Put(group).Put(0.0f).Put(0.0f).Put(nz).Put(u).Put(v);
    return b.bytes;
}

// A triangle of the material skinned to one bone.
TestModelGeoset Triangle(uint16_t mtl, uint32_t bone, float x = 0) {
    TestModelGeoset g;
    g.materialIndex = mtl;
    g.modelFvf = FVF;
    g.vertexCount = 3;
    g.vertices = Vertex(x, 0, 0) + Vertex(x + 1, 0, 0) + Vertex(x, 1, 0);
    g.boneIndices = {bone};
    return g;
}

// A layered material of one layer on the texture name, in the slot byte's slot.
TestModelLayeredMtl Layered(uint8_t path, uint8_t slot = 0, uint32_t key = 0) {
    TestModelLayeredMtl m;
    m.mtlKey = key;
    TestModelShader s;
    s.texPathIndex = path;
    s.texSlot = slot;
    m.shaders = {s};
    return m;
}

// A one-level cloth of three vertices with material 1: one group of bone 2, a lock, and a
// collider on bone 3.
std::string ClothRecord() {
    ModelFileClothHead h = {};
    h.groupCount = 1;
    h.transCount = 1;
    h.materialIndex = 1;
    h.clothFlags = MODEL_CLOTH_FLAG_SINGLE_LEVEL;
    h.weight = 1;
    h.rigidness = 4;
    h.vertexCount = 3;
    h.indexCount = 3;
    h.lockCount = 1;
    h.colliderCount = 1;
    TestModelBytes cloth;
    cloth.Put(h).Put(1u).Put(2u).Put(0u);
    for (int i = 0; i < 9; ++i)
        cloth.Put(0.0f);
    cloth.Put((uint16_t)0).Put((uint16_t)1).Put((uint16_t)2);
    cloth.Put(0u).Put(3u);
    for (int i = 0; i < 7; ++i)
        cloth.Put(0.0f);
    return cloth.bytes;
}

struct Names {
    std::vector<std::u16string> textures = {u"skin.dds"};
    std::vector<std::u16string> materials;
};

void FillNames(ModelNameList* list, const std::vector<std::u16string>& names, std::vector<std::u16string>* keep) {
    *keep = names;
    list->count = (uint32_t)keep->size();
    list->block.reset(new uint8_t[sizeof(char16_t*) * (keep->size() + 1)]);
    list->names = (const char16_t**)list->block.get();
    for (size_t i = 0; i < keep->size(); ++i)
        list->names[i] = (*keep)[i].c_str();
}

struct Part {
    std::unique_ptr<ModelGeometry> g;
    std::vector<std::u16string> textures, materials;
};

class Combine : public ::testing::Test {
protected:
    // Bones 0-4: 1 and 3 children of 0, 2 a child of 1, 4 a child of 3.
    void SetUp() override {
        m_skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
        m_skeleton.bones.assign(5, TestModelBone{});
        const uint32_t parents[] = {0, 1, 2, 1, 4};
        for (uint32_t i = 0; i < 5; ++i)
            m_skeleton.bones[i].boneFlags = parents[i];
        for (uint32_t i = 0; i < 5; ++i)
            m_skeleton.bones[i].pivot[0] = (float)i;
        m_skeleton.visTracks = {{1, {0}}, {2, {0}}};
    }

    std::unique_ptr<ModelSkeleton> Skeleton() {
        auto s = std::make_unique<ModelSkeleton>(u"C:\\art\\hero.mdl");
        const std::string chunk = m_skeleton.Chunk();
        EXPECT_EQ(ModelFileParseSkeleton(s.get(), chunk.data(), (uint32_t)chunk.size()), 0u);
        return s;
    }

    Part MakePart(const TestModelGeometry& geometry, const char16_t* name = u"C:\\art\\parts\\arm.mdl",
                  const Names& names = {}) {
        Part p;
        p.g = std::make_unique<ModelGeometry>(name);
        FillNames(&p.g->texturePaths, names.textures, &p.textures);
        FillNames(&p.g->materialPaths, names.materials, &p.materials);
        const std::string chunk = geometry.Chunk();
        EXPECT_EQ(ModelFileParseGeometry(p.g.get(), chunk.data(), (uint32_t)chunk.size()), 0u);
        return p;
    }

    // Combines the parts onto a fresh skeleton into m_combined; the per-part results.
    std::vector<uint32_t> Run(const std::vector<const Part*>& parts, uint32_t flags = 0) {
        m_s = Skeleton();
        for (size_t i = 0; i < m_texAnimKeys.size(); ++i)
            m_s->texAnims[i].key = m_texAnimKeys[i];
        if (m_prepare)
            m_prepare(m_s.get());
        m_combined = std::make_unique<ModelGeometry>(u"");
        m_combined->m_geometryFlags = flags;
        std::vector<ModelGeometry*> geoms;
        for (const Part* p : parts)
            geoms.push_back(p->g.get());
        std::vector<uint32_t> result(parts.size(), 0xDEAD);
        ModelCombineParts(m_combined.get(), (uint32_t)parts.size(), geoms.data(), m_s.get(), m_blit, result.data());
        return result;
    }

    ModelFileGeoset Header(uint32_t geoset) const {
        ModelFileGeoset h;
        memcpy(&h, m_combined->m_geoHdrs.records[geoset], sizeof(h));
        return h;
    }
    // A combined geoset's vertex, its index list of a level and its group table.
    const uint8_t* VertexOf(uint32_t geoset, uint32_t v) const {
        const ModelFileGeoset h = Header(geoset);
        uint64_t at = sizeof(h) + 2ull * h.indexCount;
        if (h.lod1IndexCount != h.indexCount)
            at += 2ull * h.lod1IndexCount;
        if (h.lod2IndexCount != h.lod1IndexCount)
            at += 2ull * h.lod2IndexCount;
        return m_combined->m_geoHdrs.records[geoset] + at + (uint64_t)VERTEX * v;
    }
    std::vector<uint16_t> Indices(uint32_t geoset) const {
        const ModelFileGeoset h = Header(geoset);
        std::vector<uint16_t> out(h.indexCount);
        memcpy(out.data(), m_combined->m_geoHdrs.records[geoset] + sizeof(h), 2ull * h.indexCount);
        return out;
    }
    std::vector<uint32_t> GroupTable(uint32_t geoset) const {
        const ModelFileGeoset h = Header(geoset);
        const uint8_t* at = VertexOf(geoset, h.vertexCount);
        std::vector<uint32_t> out(h.groupCount + h.boneIndexCount);
        memcpy(out.data(), at, 4 * out.size());
        return out;
    }
    static float Float(const uint8_t* at, uint32_t offset) {
        float f;
        memcpy(&f, at + offset, 4);
        return f;
    }
    static uint32_t Word(const uint8_t* at, uint32_t offset) {
        uint32_t w;
        memcpy(&w, at + offset, 4);
        return w;
    }
    std::vector<std::pair<uint32_t, uint32_t>> VisTable(uint32_t track) const {
        const uint8_t* t = m_combined->visTables.records[track];
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t k = 0; k < Word(t, 0); ++k)
            out.emplace_back(Word(t, 4 + 8 * k), Word(t, 8 + 8 * k));
        return out;
    }

    TestModelSkeleton m_skeleton;
    std::unique_ptr<ModelSkeleton> m_s;
    std::unique_ptr<ModelGeometry> m_combined;
    HGrTexture m_blit[6] = {};
    std::vector<uint32_t> m_texAnimKeys;
    std::function<void(ModelSkeleton*)> m_prepare;
};

}  // namespace

// One part: a geoset per material, materials renumbered layered first, unused bones dropped
// and the kept ones in the pop-count form; a parent kept for its child has no transform.
TEST_F(Combine, OnePartGivesAGeosetPerMaterialOverTheReducedSkeleton) {
    TestModelGeometry g;
    g.classFlags = 0x40;
    g.layered = {Layered(0)};
    TestModelBinaryMtl binary;
    binary.textures = {TestModelBinaryTexture{}};
    g.binary = {binary};
    g.geosets = {Triangle(1, 2), Triangle(0, 1, 5), Triangle(1, 2, 9)};
    Names names;
    names.materials = {u"skin.mat"};
    const Part part = MakePart(g, u"C:\\art\\parts\\arm.mdl", names);
    EXPECT_EQ(Run({&part}), std::vector<uint32_t>{0x40u});
    EXPECT_EQ(m_combined->classFlags, 0x40u);
    ASSERT_EQ(m_combined->m_geoCount, 2u);
    EXPECT_EQ(Header(0).materialIndex, 1u) << "the binary set came first but numbers after the layered";
    EXPECT_EQ(Header(1).materialIndex, 0u);
    EXPECT_EQ(Header(0).vertexCount, 6u);
    EXPECT_EQ(Header(0).indexCount, 6u);
    EXPECT_EQ(Header(0).vertexFormat, ModelFvfToGrFvf(FVF));
    EXPECT_EQ(Indices(0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_combined->m_layeredMtls.mtlCount, 1u);
    EXPECT_EQ(m_combined->m_binaryMtls.mtlCount, 1u);
    ASSERT_EQ(m_combined->materialPaths.count, 1u);
    EXPECT_EQ(std::u16string(m_combined->materialPaths.names[0]), u"C:\\art\\parts\\skin.mat");

    // Bones 0 (parent only), 1 and 2 stay; 3 and 4 go.
    ASSERT_EQ(m_s->m_geoAnimCount, 3u);
    EXPECT_EQ(m_s->bones[0].boneFlags, (uint32_t)MODEL_BONE_SLOTLESS);
    EXPECT_EQ(m_s->bones[1].boneFlags, 0u);
    EXPECT_EQ(m_s->bones[2].boneFlags, 0u);
    EXPECT_EQ(m_s->bones[2].pivot[0], 2.0f);
    EXPECT_EQ(m_s->chunkFlags & 0xFF, 3u) << "the depth left at the end";
    // Transforms: bone 1 is 0, bone 2 is 1.
    EXPECT_EQ(GroupTable(0), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(GroupTable(1), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(m_combined->boneCountNeeded, 2u);
    EXPECT_TRUE(m_s->m_skeletonFlags & MODEL_SKELETON_FLAG_COMBINED);
}

// A sibling after a deeper chain pops back to its parent.
TEST_F(Combine, PopCountsClimbBackToTheParent) {
    TestModelGeometry g;
    g.layered = {Layered(0)};
    g.geosets = {Triangle(0, 2), Triangle(0, 4)};
    const Part part = MakePart(g);
    Run({&part});
    ASSERT_EQ(m_s->m_geoAnimCount, 5u);
    const uint32_t pops[] = {0, 0, 0, 2, 0};
    for (uint32_t b = 0; b < 5; ++b)
        EXPECT_EQ(m_s->bones[b].boneFlags & 0xFF, pops[b]) << b;
    EXPECT_EQ(m_s->chunkFlags & 0xFF, 3u);
}

// A part of another skeleton or visibility signature contributes nothing, silently; a part
// that breaks a limit is left out with a log line; the others combine.
TEST_F(Combine, PartsThatDoNotFitAreLeftOutAndTheOthersCombine) {
    TestModelGeometry good;
    good.classFlags = 0x3;
    good.layered = {Layered(0)};
    good.geosets = {Triangle(0, 1)};
    const Part kept = MakePart(good);
    TestModelGeometry other = good;
    other.visSignature = 7;
    const Part foreign = MakePart(other);
    {
        TestLogLines log;
        EXPECT_EQ(Run({&foreign, &kept}), (std::vector<uint32_t>{0, 0x3}));
        EXPECT_TRUE(log.ReadErrors().empty());
        EXPECT_EQ(m_combined->m_geoCount, 1u);
    }

    struct Case {
        const char* name;
        void (*change)(TestModelGeometry*);
        void (*patch)(ModelGeometry*);
    };
    const Case cases[] = {
        {"a light", nullptr, [](ModelGeometry* p) { p->m_lightCount = 1; }},
        {"a group of five bones",
         [](TestModelGeometry* g) {
             g->geosets[0].groupBoneCounts = {5};
             g->geosets[0].boneIndices = {0, 1, 2, 3, 4};
         },
         nullptr},
        {"a bone the skeleton lacks", [](TestModelGeometry* g) { g->geosets[0].boneIndices = {9}; }, nullptr},
        {"groups short of the bones",
         [](TestModelGeometry* g) {
             g->geosets[0].boneIndices = {1, 2};
         },
         nullptr},
        {"seams out of order", [](TestModelGeometry* g) { g->geosets[0].seams = {{{2, 1, 1}}, {{1, 1, 2}}}; }, nullptr},
        {"sixteen layers", [](TestModelGeometry* g) { g->layered[0].shaders.assign(16, TestModelShader{}); }, nullptr},
        {"a light's visibility entry",
         [](TestModelGeometry* g) { g->visTables = {{{MODEL_VIS_GEOSET, 0}}}; },
         [](ModelGeometry* p) {
             const uint32_t light = MODEL_VIS_LIGHT;
             memcpy(p->visTables.records[0] + 4, &light, 4);
         }},
        {"more tracks than the skeleton", [](TestModelGeometry* g) { g->visTables.assign(3, {}); }, nullptr},
        {"cloth groups off its bone count", [](TestModelGeometry* g) {
             g->layered.push_back(Layered(0));
             g->cloths = {ClothRecord()};
         },
         [](ModelGeometry* p) {
             const uint32_t two = 2;
             memcpy(p->m_clothHdrs.records[0] + sizeof(ModelFileClothHead), &two, 4);
         }},
    };
    for (const Case& c : cases) {
        TestModelGeometry bad = good;
        bad.classFlags = 0x8;
        if (c.change)
            c.change(&bad);
        Part broken = MakePart(bad);
        if (c.patch)
            c.patch(broken.g.get());
        TestLogLines log;
        EXPECT_EQ(Run({&broken, &kept}), (std::vector<uint32_t>{0, 0x3})) << c.name;
        EXPECT_FALSE(log.ReadErrors().empty()) << c.name;
        EXPECT_EQ(m_combined->m_geoCount, 1u) << c.name;
        EXPECT_EQ(m_combined->classFlags, 0x3u) << c.name;
    }
}

// Without the combine mark the skeleton's keyed points stay, listed in their tracks; with
// it only the emitters' points remain and no action point is listed. A bone that only
// carries a point is kept without a transform.
TEST_F(Combine, TheCombineMarkDropsTheSkeletonsActionPoints) {
    m_skeleton.actionPoints = {{10, {0, 0, 0}, 3, 1}};
    TestModelGeometry g;
    g.layered = {Layered(0)};
    g.geosets = {Triangle(0, 1)};
    const Part part = MakePart(g);
    Run({&part});
    ASSERT_EQ(m_s->actionPointCount, 1u);
    EXPECT_EQ(m_s->actionPoints[0].key, 10u);
    ASSERT_EQ(m_combined->visTables.count, 2u);
    EXPECT_EQ(VisTable(0), (std::vector<std::pair<uint32_t, uint32_t>>{{MODEL_VIS_ACTION_POINT, 0}}));
    // Bones 0, 1 and 3: 3 keeps its point and no transform.
    ASSERT_EQ(m_s->m_geoAnimCount, 3u);
    EXPECT_EQ(m_s->bones[2].boneFlags, (uint32_t)MODEL_BONE_SLOTLESS | (1u << 8) | 1u);

    Run({&part}, MODEL_GEOMETRY_FLAG_COMBINE_MARK);
    EXPECT_EQ(m_s->actionPointCount, 0u);
    EXPECT_TRUE(VisTable(0).empty());
    EXPECT_EQ(m_s->m_geoAnimCount, 2u);
}

// Points on one bone end up adjacent, the bone counting them; each emitter's word 4 names a
// point on the emitter's bone.
TEST_F(Combine, ActionPointsAreOrderedByBoneAndEmittersFollowTheirs) {
    m_skeleton.actionPoints = {{10, {0, 0, 0}, 2, 0}, {11, {0, 0, 0}, 0, 0}, {12, {0, 0, 0}, 2, 0}};
    TestModelGeometry g;
    g.layered = {Layered(0)};
    g.geosets = {Triangle(0, 1)};
    TestModelCloud cloud;
    cloud.boneIndex = 1;
    cloud.emitters = {{0, 100}, {1, 101}};
    g.clouds = {cloud};
    std::string chunk = g.Chunk();
    // The emitters' bones: 4, then 1.
    Part part;
    part.g = std::make_unique<ModelGeometry>(u"C:\\art\\parts\\arm.mdl");
    FillNames(&part.g->texturePaths, {u"skin.dds"}, &part.textures);
    const size_t emitters = chunk.size() - 160;
    TestModelPatch(&chunk, emitters, 4u);
    TestModelPatch(&chunk, emitters + 80, 1u);
    ASSERT_EQ(ModelFileParseGeometry(part.g.get(), chunk.data(), (uint32_t)chunk.size()), 0u);
    Run({&part});
    ASSERT_EQ(m_s->actionPointCount, 5u);
    std::vector<uint32_t> bones;
    for (uint32_t i = 0; i < 5; ++i)
        bones.push_back(m_s->actionPoints[i].boneIndex);
    EXPECT_EQ(bones, (std::vector<uint32_t>{0, 1, 2, 2, 4}));
    // Bones 0, 1, 2, 3 (parent of 4) and 4; bone 2 holds two points.
    ASSERT_EQ(m_s->m_geoAnimCount, 5u);
    EXPECT_EQ((m_s->bones[2].boneFlags & MODEL_BONE_ACTION_POINT_MASK) >> MODEL_BONE_ACTION_POINT_SHIFT, 2u);
    EXPECT_TRUE(m_s->bones[3].boneFlags & MODEL_BONE_SLOTLESS);
    ASSERT_EQ(m_combined->m_emitterCount, 2u);
    const uint8_t* out = m_combined->m_sClouds.get() + 88;
    for (uint32_t e = 0; e < 2; ++e) {
        const uint32_t point = Word(out + 80 * e, 16);
        ASSERT_LT(point, 5u);
        EXPECT_EQ(m_s->actionPoints[point].boneIndex, Word(out + 80 * e, 0)) << e;
        EXPECT_EQ(m_s->actionPoints[point].key, 0u);
        EXPECT_EQ(m_combined->emitterCloud[e], 0u);
    }
    // Sorted by their points: the one on bone 1 first.
    EXPECT_EQ(Word(out, 0), 1u);
    EXPECT_EQ(m_combined->emitterPlace[0], 0u);
    EXPECT_EQ(m_combined->emitterPlace[1], 1u);
    // The cloud follows bone 1's transform (0) and its set's material.
    EXPECT_EQ(Word(m_combined->m_sClouds.get(), 4), 0u);
}

// A cloud on bone 0 keeps 0: it follows transform 0, whichever bone that became, and marks
// no bone itself.
TEST_F(Combine, ABoneZeroCloudFollowsTransformZero) {
    TestModelGeometry g;
    g.layered = {Layered(0)};
    g.geosets = {Triangle(0, 2)};
    TestModelCloud cloud;
    cloud.boneIndex = 0;
    cloud.emitters = {{0, 0}};
    g.clouds = {cloud};
    std::string chunk = g.Chunk();
    TestModelPatch(&chunk, chunk.size() - 80, 2u);  // the emitter on bone 2
    Part part;
    part.g = std::make_unique<ModelGeometry>(u"C:\\art\\parts\\arm.mdl");
    FillNames(&part.g->texturePaths, {u"skin.dds"}, &part.textures);
    ASSERT_EQ(ModelFileParseGeometry(part.g.get(), chunk.data(), (uint32_t)chunk.size()), 0u);
    Run({&part});
    EXPECT_EQ(Word(m_combined->m_sClouds.get(), 4), 0u);
    // Only bone 2 has a transform: transform 0 is bone 2's.
    ASSERT_EQ(m_s->m_geoAnimCount, 3u);
    EXPECT_TRUE(m_s->bones[0].boneFlags & MODEL_BONE_SLOTLESS);
    EXPECT_TRUE(m_s->bones[1].boneFlags & MODEL_BONE_SLOTLESS);
    EXPECT_FALSE(m_s->bones[2].boneFlags & MODEL_BONE_SLOTLESS);
}

// ---- Seams

namespace {

// A triangle whose vertex 0 is a seam vertex of keys (7, 9) at x, with texture u.
TestModelGeoset SeamTriangle(uint16_t mtl, uint32_t bone, float x, float u, float nz) {
    TestModelGeoset g = Triangle(mtl, bone, x + 10);
    g.vertices = Vertex(x, 0, 0, 0, u, 0, nz) + g.vertices.substr(VERTEX);
    g.seams = {{{0, 7, 9}}};
    return g;
}

}  // namespace

// Equal keys and texture coordinates in one set: one vertex at the first part's position
// and normal, used by both parts' triangles.
TEST_F(Combine, SeamVerticesWithEqualCoordinatesShareOneVertex) {
    TestModelGeometry a, b;
    a.layered = b.layered = {Layered(0)};
    a.geosets = {SeamTriangle(0, 1, 1, 0.5f, 1)};
    b.geosets = {SeamTriangle(0, 1, 3, 0.5f, -1)};
    const Part pa = MakePart(a), pb = MakePart(b);
    Run({&pa, &pb});
    ASSERT_EQ(m_combined->m_geoCount, 1u);
    EXPECT_EQ(Header(0).vertexCount, 5u);
    const std::vector<uint16_t> indices = Indices(0);
    ASSERT_EQ(indices.size(), 6u);
    EXPECT_EQ(indices[0], indices[3]);
    EXPECT_EQ(Float(VertexOf(0, indices[0]), 0), 1.0f);
    EXPECT_EQ(Float(VertexOf(0, indices[0]), 24), 1.0f) << "the first part's normal";
}

// Texture coordinates 0.01 apart: two vertices, both at the first part's position and both
// skinned to the one merged group.
TEST_F(Combine, SeamVerticesWithOtherCoordinatesAreTwoVerticesOfOneGroup) {
    TestModelGeometry a, b;
    a.layered = b.layered = {Layered(0)};
    a.geosets = {SeamTriangle(0, 1, 1, 0.5f, 1)};
    b.geosets = {SeamTriangle(0, 2, 3, 0.51f, 1)};
    const Part pa = MakePart(a), pb = MakePart(b);
    Run({&pa, &pb});
    ASSERT_EQ(m_combined->m_geoCount, 1u);
    EXPECT_EQ(Header(0).vertexCount, 6u);
    const std::vector<uint16_t> indices = Indices(0);
    ASSERT_NE(indices[0], indices[3]);
    for (uint16_t v : {indices[0], indices[3]}) {
        EXPECT_EQ(Float(VertexOf(0, v), 0), 1.0f);
        EXPECT_EQ(Word(VertexOf(0, indices[0]), 12), Word(VertexOf(0, v), 12)) << "one group";
    }
    // The merged group holds both bones; the groups of bone 1 and bone 2 alone still serve the
    // other vertices.
    const std::vector<uint32_t> groups = GroupTable(0);
    EXPECT_NE(std::find(groups.begin(), groups.end(), 2u), groups.end());
}

// The same keys in two sets: one output vertex in each, with the shared position.
TEST_F(Combine, SeamKeysInTwoSetsWriteAVertexInEach) {
    TestModelGeometry a, b;
    a.layered = {Layered(0)};
    b.layered = {Layered(0, 0, 5)};
    a.geosets = {SeamTriangle(0, 1, 1, 0.5f, 1)};
    b.geosets = {SeamTriangle(0, 1, 3, 0.5f, 1)};
    const Part pa = MakePart(a), pb = MakePart(b);
    Run({&pa, &pb});
    ASSERT_EQ(m_combined->m_geoCount, 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(Header(k).vertexCount, 3u);
        EXPECT_EQ(Float(VertexOf(k, Indices(k)[0]), 0), 1.0f) << k;
    }
}

// Seam bones used nowhere else keep their groups and are marked used; a fifth used bone
// among a seam's copies is logged, once per extra bone, and dropped.
TEST_F(Combine, SeamGroupsKeepUnusedBonesAndHoldFourAtMost) {
    TestModelGeometry a;
    a.layered = {Layered(0)};
    TestModelGeoset seamOnly = SeamTriangle(0, 1, 1, 0.5f, 1);
    // Vertex 0 alone in group 0 on bone 4; the others on bone 1.
    seamOnly.vertices = Vertex(1, 0, 0, 0) + Vertex(2, 0, 0, 1) + Vertex(1, 1, 0, 1);
    seamOnly.groupBoneCounts = {1, 1};
    seamOnly.boneIndices = {4, 1};
    a.geosets = {seamOnly};
    const Part pa = MakePart(a);
    Run({&pa});
    ASSERT_EQ(m_s->m_geoAnimCount, 4u) << "bone 4, used by the seam alone, stays with its parent";
    EXPECT_FALSE(m_s->bones[3].boneFlags & MODEL_BONE_SLOTLESS);

    // Six parts whose seam copies name six bones, each used elsewhere too.
    m_skeleton.bones.resize(8, TestModelBone{});
    std::vector<Part> parts;
    for (uint32_t bone = 1; bone <= 6; ++bone) {
        TestModelGeometry p;
        p.layered = {Layered(0)};
        TestModelGeoset t = SeamTriangle(0, bone, 1, 0.5f, 1);
        p.geosets = {t};
        parts.push_back(MakePart(p));
    }
    std::vector<const Part*> list;
    for (const Part& p : parts)
        list.push_back(&p);
    TestLogLines log;
    Run(list);
    const std::vector<std::string> errors = log.ReadErrors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("too many seam groups for combine")), 2);
    ASSERT_EQ(m_combined->m_geoCount, 1u);
    EXPECT_EQ(Header(0).vertexCount, 13u) << "one shared seam vertex and two of each part";
}

// Equal level counts give one list to all three levels; an emptied group gets no number.
TEST_F(Combine, LevelsAndEmptiedGroups) {
    TestModelGeometry a, b;
    a.layered = b.layered = {Layered(0)};
    TestModelGeoset t = SeamTriangle(0, 1, 1, 0.5f, 1);
    t.lod1 = {0, 1, 2, 0, 1, 2};
    a.geosets = {t};
    // b's seam vertex sits alone on bone 3, whose group the merge empties.
    TestModelGeoset u = SeamTriangle(0, 1, 3, 0.5f, 1);
    u.vertices = Vertex(3, 0, 0, 0) + Vertex(4, 0, 0, 1) + Vertex(3, 1, 0, 1);
    u.groupBoneCounts = {1, 1};
    u.boneIndices = {3, 1};
    b.geosets = {u};
    const Part pa = MakePart(a), pb = MakePart(b);
    Run({&pa, &pb});
    ASSERT_EQ(m_combined->m_geoCount, 1u);
    const ModelFileGeoset h = Header(0);
    EXPECT_EQ(h.indexCount, 6u);
    EXPECT_EQ(h.lod1IndexCount, 9u);
    EXPECT_EQ(h.lod2IndexCount, 9u) << "level 2 shares level 1's list";
    // One group: bone 1's; bone 3's group went empty and is not numbered.
    EXPECT_EQ(h.groupCount, 1u);
    EXPECT_EQ(GroupTable(0), (std::vector<uint32_t>{1, 0}));
}

// Over 256 groups in one set: logged once, the set left undrawn, the combine goes on.
TEST_F(Combine, TooManyGroupsAreLoggedOnceAndLeaveTheSetUndrawn) {
    m_skeleton.bones.assign(24, TestModelBone{});
    TestModelGeometry g;
    g.layered = {Layered(0), Layered(0, 0, 3)};
    TestModelGeoset many;
    many.materialIndex = 0;
    many.modelFvf = FVF;
    many.groupBoneCounts.clear();
    many.boneIndices.clear();
    // 257 groups of distinct bone pairs.
    std::vector<std::vector<uint32_t>> groups;
    for (uint32_t a = 0; a < 24 && groups.size() < 257; ++a)
        for (uint32_t b = a + 1; b < 24 && groups.size() < 257; ++b)
            groups.push_back({a, b});
    many.vertexCount = 257 * 3;
    many.indices.clear();
    for (uint32_t k = 0; k < groups.size(); ++k) {
        many.groupBoneCounts.push_back((uint32_t)groups[k].size());
        for (uint32_t bone : groups[k])
            many.boneIndices.push_back(bone);
        for (uint32_t v = 0; v < 3; ++v) {
            many.vertices += Vertex((float)k, (float)v, 0, k);
            many.indices.push_back((uint16_t)(3 * k + v));
        }
    }
    g.geosets = {many, Triangle(1, 1)};
    const Part part = MakePart(g);
    TestLogLines log;
    Run({&part});
    const std::vector<std::string> errors = log.ReadErrors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("Too many groups for 'C:\\art\\hero.mdl'")), 1);
    ASSERT_EQ(m_combined->m_geoCount, 1u);
    EXPECT_EQ(Header(0).materialIndex, 1u);
}

// ---- Materials

// Identical materials at the same path index share a set; the same texture at another path
// index makes a second; other tracks make other sets.
TEST_F(Combine, MaterialsMergeWhenTheirPartsNumberThemAlike) {
    TestModelGeometry a, b, c;
    a.layered = b.layered = {Layered(0)};
    c.layered = {Layered(1)};
    a.geosets = {Triangle(0, 1)};
    b.geosets = {Triangle(0, 1, 3)};
    c.geosets = {Triangle(0, 1, 6)};
    Names other;
    other.textures = {u"other.dds", u"skin.dds"};
    const Part pa = MakePart(a), pb = MakePart(b), pc = MakePart(c, u"C:\\art\\parts\\arm.mdl", other);
    Run({&pa, &pb, &pc});
    EXPECT_EQ(m_combined->m_geoCount, 2u);
    EXPECT_EQ(m_combined->m_layeredMtls.mtlCount, 2u);
    EXPECT_EQ(m_combined->texturePaths.count, 1u) << "one name, at two path indices";

    TestModelGeometry tracked = a;
    tracked.geosets = {Triangle(0, 1), Triangle(0, 1, 3)};
    tracked.visTables = {{{MODEL_VIS_GEOSET, 0}}, {{MODEL_VIS_GEOSET, 1}}};
    const Part pt = MakePart(tracked);
    Run({&pt});
    ASSERT_EQ(m_combined->m_geoCount, 2u);
    EXPECT_EQ(VisTable(0), (std::vector<std::pair<uint32_t, uint32_t>>{{MODEL_VIS_GEOSET, 0}}));
    EXPECT_EQ(VisTable(1), (std::vector<std::pair<uint32_t, uint32_t>>{{MODEL_VIS_GEOSET, 1}}));
}

// With the combine mark an element whose material uses a blit slot the model has no texture
// for is left out; without it, kept. A later texture of a blit slot takes the slot's first id.
TEST_F(Combine, BlitSlotsFilterAndShareTheirFirstTexture) {
    TestModelGeometry g;
    g.slotModeFlag = 1;
    g.layered = {Layered(0, 3), Layered(1, 4), Layered(2, 4)};  // slots 2, 3, 3
    g.geosets = {Triangle(0, 1), Triangle(1, 1, 3), Triangle(2, 1, 6)};
    Names names;
    names.textures = {u"a.dds", u"b.dds", u"c.dds"};
    const Part part = MakePart(g, u"C:\\art\\parts\\arm.mdl", names);
    m_blit[3] = (HGrTexture)1;
    Run({&part}, MODEL_GEOMETRY_FLAG_COMBINE_MARK);
    ASSERT_EQ(m_combined->m_geoCount, 2u) << "slot 2 has no blit texture";
    ASSERT_EQ(m_combined->m_layeredMtls.mtlCount, 2u);
    EXPECT_EQ(m_combined->m_layeredMtls.shaders[6][0] & 0x7F, m_combined->m_layeredMtls.shaders[6][1] & 0x7F);
    EXPECT_EQ(m_combined->texturePaths.count, 1u);
    EXPECT_EQ(m_combined->m_layeredMtls.shaders[0][0], 3u);
    m_blit[3] = nullptr;
    Run({&part});
    EXPECT_EQ(m_combined->m_geoCount, 3u);
}

// Relative names take the folder of a part named by a path and stay relative for a part
// named by a file id; names differing in case share an id.
TEST_F(Combine, TextureNamesAreMadeAbsoluteAndMatchedWithoutCase) {
    TestModelGeometry a, b, c;
    a.layered = b.layered = c.layered = {Layered(0)};
    a.geosets = {Triangle(0, 1)};
    b.geosets = {Triangle(0, 1, 3)};
    c.geosets = {Triangle(0, 1, 6)};
    Names upper;
    upper.textures = {u"SKIN.DDS"};
    Names absolute;
    absolute.textures = {u"C:\\art\\parts\\Skin.dds"};
    char16_t byId[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(byId, 0x1234);
    const Part pa = MakePart(a), pb = MakePart(b, byId, upper),
               pc = MakePart(c, u"C:\\art\\parts\\leg.mdl", absolute);
    Run({&pa, &pb, &pc});
    ASSERT_EQ(m_combined->texturePaths.count, 2u);
    EXPECT_EQ(std::u16string(m_combined->texturePaths.names[0]), u"C:\\art\\parts\\skin.dds");
    EXPECT_EQ(std::u16string(m_combined->texturePaths.names[1]), u"SKIN.DDS");
    EXPECT_EQ(m_combined->m_geoCount, 2u) << "the absolute name matches the first without case";
}

// Texture animations no combined material names are dropped; the others keep their order.
TEST_F(Combine, UnusedTextureAnimationsAreDropped) {
    m_skeleton.texAnims.assign(3, TestModelBone{});
    m_texAnimKeys = {5, 6, 7};
    TestModelGeometry g;
    TestModelLayeredMtl m = Layered(0);
    m.shaders.push_back(m.shaders[0]);
    for (auto& shader : m.shaders)
        shader.texFlags = 0x40;  // the transform flag
    m.shaders[0].texTransformHash = 7;
    m.shaders[1].texTransformHash = 5;
    g.layered = {m};
    g.geosets = {Triangle(0, 1)};
    const Part part = MakePart(g);
    Run({&part});
    ASSERT_EQ(m_s->texAnimCount, 2u);
    EXPECT_EQ(m_s->texAnims[0].key, 5u);
    EXPECT_EQ(m_s->texAnims[1].key, 7u);
}

// ---- Cloths and results the runtime cannot hold

// A cloth's bones and collider bones become transform indices and its material the set's;
// a cloth on a track is listed there.
TEST_F(Combine, ClothBonesBecomeTransforms) {
    TestModelGeometry g;
    g.layered = {Layered(0), Layered(0, 0, 4)};
    g.geosets = {Triangle(0, 1)};
    g.sectionFlags |= MODEL_GEOM_SECTION_CLOTHS;
    g.cloths = {ClothRecord()};
    g.visTables = {{}, {{MODEL_VIS_CLOTH, 0}}};
    const Part part = MakePart(g);
    Run({&part});
    ASSERT_EQ(m_combined->m_clothCount, 1u);
    const uint8_t* out = m_combined->m_clothHdrs.records[0];
    ModelFileClothHead o;
    memcpy(&o, out, sizeof(o));
    EXPECT_EQ(o.materialIndex, 0u) << "cloths are gathered before geosets";
    EXPECT_EQ(Header(0).materialIndex, 1u);
    EXPECT_EQ(Word(out, sizeof(o) + 4), 1u) << "bone 2 is transform 1";
    const uint32_t colliderAt = sizeof(o) + 12 + 36 + 6;
    EXPECT_EQ(Word(out, colliderAt + 4), 2u) << "bone 3 is transform 2";
    EXPECT_EQ(VisTable(1), (std::vector<std::pair<uint32_t, uint32_t>>{{MODEL_VIS_CLOTH, 0}}));
    EXPECT_TRUE(m_combined->m_geometryFlags & MODEL_GEOMETRY_FLAG_EFFECTS);
}

// A result the runtime cannot hold fails whole: every part reports 0, the geometry stays
// empty and the skeleton as it was.
TEST_F(Combine, AResultBeyondTheRuntimesLimitsChangesNothing) {
    struct Case {
        const char* name;
        void (*skeleton)(TestModelSkeleton*);
        void (*geometry)(TestModelGeometry*);
    };
    const Case cases[] = {
        {"31 action points on one bone",
         [](TestModelSkeleton* s) { s->actionPoints.assign(31, ModelFileActionPoint{1, {0, 0, 0}, 1, 0}); }, nullptr},
        {"a chain deeper than the pose",
         [](TestModelSkeleton* s) {
             s->bones.assign(30, TestModelBone{});
             for (uint32_t i = 0; i < 30; ++i)
                 s->bones[i].boneFlags = i;
         },
         [](TestModelGeometry* g) { g->geosets = {Triangle(0, 29)}; }},
        {"a set of 65,537 vertices", nullptr,
         [](TestModelGeometry* g) {
             TestModelGeoset big = Triangle(0, 1);
             big.vertexCount = 40000;
             big.vertices.clear();
             g->geosets = {big, big};
         }},
        {"257 clouds",
         nullptr,
         [](TestModelGeometry* g) {
             g->clouds.assign(129, TestModelCloud{});
             g->clouds[0].emitters = {{0, 0}};
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.skeleton)
            c.skeleton(&m_skeleton);
        TestModelGeometry g;
        g.layered = {Layered(0)};
        g.geosets = {Triangle(0, 1)};
        if (c.geometry)
            c.geometry(&g);
        const Part a = MakePart(g), b = MakePart(g);
        TestLogLines log;
        EXPECT_EQ(Run({&a, &b}), (std::vector<uint32_t>{0, 0})) << c.name;
        EXPECT_FALSE(log.ReadErrors().empty()) << c.name;
        EXPECT_EQ(m_combined->m_geoCount, 0u) << c.name;
        EXPECT_EQ(m_combined->cloudCount, 0u) << c.name;
        EXPECT_EQ(m_s->m_geoAnimCount, (uint32_t)m_skeleton.bones.size()) << c.name;
        EXPECT_FALSE(m_s->m_skeletonFlags & MODEL_SKELETON_FLAG_COMBINED) << c.name;
    }
}

// Every animation file's skeleton takes the reduced bones with its own keys; the deformers'
// bones are renumbered, a dropped one to 0. An animation file of another bone count fails the
// combine.
TEST_F(Combine, LineageAndDeformersFollowTheReduction) {
    m_skeleton.deformers = {{1, {3, 5}}};
    TestModelGeometry g;
    g.layered = {Layered(0)};
    g.geosets = {Triangle(0, 2)};
    const Part part = MakePart(g);
    std::unique_ptr<ModelSkeleton> kin = Skeleton();
    const uint8_t* keys = kin->bones[2].keys;
    m_prepare = [&](ModelSkeleton* s) {
        s->lineageCount = 1;
        s->m_lineage.reset(new ModelSkeleton*[2]{kin.get(), nullptr});
    };
    Run({&part});
    ASSERT_EQ(m_s->m_geoAnimCount, 3u);
    ASSERT_EQ(kin->m_geoAnimCount, 3u);
    EXPECT_EQ(kin->bones[2].keys, keys);
    EXPECT_EQ(kin->bones[2].boneFlags, m_s->bones[2].boneFlags);
    for (ModelSkeleton* s : {m_s.get(), kin.get()}) {
        ASSERT_EQ(s->deformers.count, 1u);
        EXPECT_EQ(Word(s->deformers.records[0], 16), 3u);
        EXPECT_EQ(Word(s->deformers.records[0], 20), 0u);
    }
    m_s->m_lineage.reset();
    m_s->lineageCount = 0;

    m_skeleton.deformers.clear();
    m_skeleton.bones.resize(4);
    std::unique_ptr<ModelSkeleton> shorter = Skeleton();
    m_skeleton.bones.resize(5, TestModelBone{});
    m_skeleton.bones[4].boneFlags = 4;
    m_prepare = [&](ModelSkeleton* s) {
        s->lineageCount = 1;
        s->m_lineage.reset(new ModelSkeleton*[2]{shorter.get(), nullptr});
    };
    TestLogLines log;
    EXPECT_EQ(Run({&part}), std::vector<uint32_t>{0u});
    EXPECT_FALSE(log.ReadErrors().empty());
    EXPECT_EQ(m_combined->m_geoCount, 0u);
    EXPECT_EQ(m_s->m_geoAnimCount, 5u);
    m_s->m_lineage.reset();
    m_s->lineageCount = 0;
}
