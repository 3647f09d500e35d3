// The composite texture cache and the monster models over real texture files in the archive:
// shared textures per file and size, placeholders while a file downloads, one coloured skin
// per monster class, the monster's scale and geometry, and both caches emptied with the last
// composite.

#include "Client/Composite/CpsCache.h"

#include "Client/Composite/CpsMonster.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CpsTest;

namespace {

constexpr uint32_t PART_TEXTURE = 0x7601;   // and its low-resolution variant 0x7602
constexpr uint32_t LATE_TEXTURE = 0x7611;   // only its variant 0x7612 is there at first
constexpr uint32_t NONE_TEXTURE = 0x7621;   // neither is there
constexpr uint32_t MONSTER_CLASS = 5;
constexpr uint32_t MONSTER_ID = CHAR_CLASS_MONSTER_BASE + MONSTER_CLASS;

class CpsCacheTest : public CpsTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        ASSERT_TRUE(TestModelWriteArchive(PART_TEXTURE, 0, GrTestImageFile({8, 8}, 0xFF102030)));
        ASSERT_TRUE(TestModelWriteArchive(PART_TEXTURE + 1, 0, GrTestImageFile({4, 4}, 0xFF405060)));
        ASSERT_TRUE(TestModelWriteArchive(LATE_TEXTURE + 1, 0, GrTestImageFile({4, 4}, 0xFF708090)));
    }
    static CIGrTexture2dData* Data(HGrTexture texture) {
        return static_cast<CIGrTexture2dData*>(IGrTextureGet(texture)->m_data);
    }
    static Coord2u Dims(HGrTexture texture) {
        IGrTexturePrepare(IGrTextureGet(texture));
        return {Data(texture)->m_dims[0], Data(texture)->m_dims[1]};
    }
    // A monster agent of the class with the appearance word.
    void MonsterAgent(uint32_t agent, uint32_t appearance) {
        Agent(agent, MONSTER_ID);
        CharCliOnAgentScale(agent, appearance);
        m_log.Read();  // the character client's note that no map shows views
    }
};

// Full-size requests share one texture; the half-size request is an entry of its own.
TEST_F(CpsCacheTest, OneTexturePerFileAndSize) {
    bool pending = true;
    HGrTexture first = CompositeCacheGetTexture(PART_TEXTURE, COMPOSITE_CACHE_FULL, &pending);
    EXPECT_FALSE(pending);
    HGrTexture second = CompositeCacheGetTexture(PART_TEXTURE, COMPOSITE_CACHE_FULL_OR_STAND_IN, &pending);
    EXPECT_FALSE(pending);
    EXPECT_NE(first, second);
    EXPECT_EQ(Data(first), Data(second));
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 1u);
    HGrTexture low = CompositeCacheGetTexture(PART_TEXTURE, COMPOSITE_CACHE_LOW, &pending);
    EXPECT_FALSE(pending);
    EXPECT_NE(Data(low), Data(first));
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 2u);
    EXPECT_EQ(Dims(first).x, 8u);
    EXPECT_EQ(Dims(low).x, 4u);
    HandleClose(first);
    HandleClose(second);
    HandleClose(low);
    CompositeCacheClear();
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 0u);
}

// A missing full-size file gets a placeholder of twice its variant's size, pending, until the
// first request after the file arrives, which replaces the entry.
TEST_F(CpsCacheTest, APlaceholderStandsInUntilTheFileArrives) {
    bool pending = false;
    HGrTexture standIn = CompositeCacheGetTexture(LATE_TEXTURE, COMPOSITE_CACHE_FULL_OR_STAND_IN, &pending);
    EXPECT_TRUE(pending);
    EXPECT_EQ(Dims(standIn).x, 8u);
    EXPECT_EQ(Data(standIn)->m_levels, 4u);
    HGrTexture again = CompositeCacheGetTexture(LATE_TEXTURE, COMPOSITE_CACHE_FULL, &pending);
    EXPECT_TRUE(pending) << "still missing: the placeholder again";
    EXPECT_EQ(Data(again), Data(standIn));
    HandleClose(again);

    ASSERT_TRUE(TestModelWriteArchive(LATE_TEXTURE, 0, GrTestImageFile({16, 16}, 0xFF0000FF)));
    HGrTexture real = CompositeCacheGetTexture(LATE_TEXTURE, COMPOSITE_CACHE_FULL, &pending);
    EXPECT_FALSE(pending);
    EXPECT_NE(Data(real), Data(standIn));
    EXPECT_EQ(Dims(real).x, 16u);
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 1u);
    HGrTexture after = CompositeCacheGetTexture(LATE_TEXTURE, COMPOSITE_CACHE_FULL_OR_STAND_IN, &pending);
    EXPECT_FALSE(pending);
    EXPECT_EQ(Data(after), Data(real));
    // The placeholder lives on while held.
    EXPECT_EQ(Dims(standIn).x, 8u);
    for (HGrTexture t : {standIn, real, after})
        HandleClose(t);
}

// Half-size requests never get a placeholder, nor does a file whose variant is missing too.
TEST_F(CpsCacheTest, NoPlaceholderAtHalfSizeOrWithoutAVariant) {
    struct {
        uint32_t fileId;
        unsigned mode;
    } const cases[] = {{LATE_TEXTURE, COMPOSITE_CACHE_HALF},
                       {NONE_TEXTURE, COMPOSITE_CACHE_LOW},
                       {NONE_TEXTURE, COMPOSITE_CACHE_FULL_OR_STAND_IN},
                       {NONE_TEXTURE, COMPOSITE_CACHE_FULL}};
    for (const auto& c : cases) {
        bool pending = true;
        HGrTexture texture = CompositeCacheGetTexture(c.fileId, c.mode, &pending);
        EXPECT_FALSE(pending) << c.fileId << " " << c.mode;
        ASSERT_TRUE(texture);
        HandleClose(texture);
    }
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 3u) << "the two full-size requests of one file share an entry";
    // A half-size file loses its largest level.
    HGrTexture half = CompositeCacheGetTexture(PART_TEXTURE, COMPOSITE_CACHE_HALF, nullptr);
    EXPECT_EQ(Dims(half).x, 4u);
    HandleClose(half);
    m_log.Read();
}

// The first monster of a hue-shifted class colours its skin; later monsters of the class take
// the cached skin as it is.
TEST_F(CpsCacheTest, OneColouredSkinPerMonsterClass) {
    MonsterClass(MONSTER_CLASS, MONSTER_FILE, SKIN_TEXTURE, 100u << 24);
    MonsterAgent(3, 100u << 24 | 0x000A20);  // hue +32 steps, saturation +10
    MonsterAgent(4, 100u << 24 | 0x000A20);
    HModel model = nullptr;
    float scale = 0;
    HComposite first = CompositeCreateAgentMonster(3, MONSTER_ID, {0, 0, 0}, &model, &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_FLOAT_EQ(ModelGetScale(model), 1.0f);
    HandleClose(model);
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 1u);
    HGrTexture skin = ICompositeCacheGetSkin(MONSTER_ID);
    ASSERT_TRUE(skin);
    const uint32_t coloured = FirstPixel(skin);
    EXPECT_NE(coloured, SKIN_RED);

    HComposite second = CompositeCreateAgentMonster(4, MONSTER_ID, {0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 1u);
    EXPECT_EQ(ICompositeCacheGetSkin(MONSTER_ID), skin);
    EXPECT_EQ(FirstPixel(skin), coloured) << "not adjusted a second time";
    HGrTexture secondSkin = nullptr;
    ModelGetBlitTexture(Of(second)->m_model, 0, &secondSkin, nullptr);
    ASSERT_TRUE(secondSkin);
    EXPECT_EQ(FirstPixel(secondSkin), coloured);
    HandleClose(secondSkin);
    EXPECT_TRUE(m_log.ReadErrors().empty());
    HandleClose(first);
    HandleClose(second);
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 0u) << "emptied with the last composite";
}

// The scale byte in percent: 100 keeps the model's own scale; the given-back scale is the
// byte's in any case. A class without a skin blit logs the hue shift it cannot apply.
TEST_F(CpsCacheTest, MonsterScaleAndMissingSkin) {
    MonsterClass(MONSTER_CLASS, SKELETON_FILE, 0, 0);
    struct {
        uint32_t appearance;
        float scale, modelScale;
    } const cases[] = {{100u << 24, 1.0f, 1.0f}, {150u << 24, 1.5f, 1.5f}, {50u << 24, 0.5f, 0.5f}};
    uint32_t agent = 10;
    for (const auto& c : cases) {
        MonsterAgent(agent, c.appearance);
        float scale = 0;
        HComposite composite = CompositeCreateAgentMonster(agent++, MONSTER_ID, {0, 0, 0}, nullptr, &scale);
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_FLOAT_EQ(ModelGetScale(Of(composite)->m_model), c.modelScale);
        HandleClose(composite);
    }
    EXPECT_TRUE(m_log.ReadErrors().empty());
    MonsterAgent(agent, 100u << 24 | 5);
    HComposite shifted = CompositeCreateAgentMonster(agent, MONSTER_ID, {0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Monster class 536870917 specifies a hue shift but model "
                                                           "does not use MODEL_TEX_BLITID_SKIN.  FileId=7101."});
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 0u);
    HandleClose(shifted);
}

// A class listing composite geometry builds its model from the first eight ids, with one log
// line for the rest; a class whose model is no composite skeleton is built whole, logged.
TEST_F(CpsCacheTest, NineGeometryIdsAreCutToEight) {
    MonsterClass(MONSTER_CLASS, COMPOSITED_FILE, 0, 100u << 24, 0x4);
    const uint32_t ids[9] = {PART_FILE, PART_FILE, PART_FILE, PART_FILE, PART_FILE,
                             PART_FILE, PART_FILE, PART_FILE, PART_FILE};
    ICharCliGetContext()->monsterClassTable[MONSTER_CLASS].compositeIds.assign(ids, ids + 9);
    MonsterAgent(3, 100u << 24);
    uint32_t got[COMPOSITE_MONSTER_GEOMETRY_MAX];
    EXPECT_EQ(ICompositeEnumAgentGeometry(3, got), 8u);
    EXPECT_EQ(m_log.Read(), std::vector<std::string>{"1:CharCliCharacterEnumCompositeData() returned more than 7 "
                                                     "composite ids and the model geometry was truncated."});
    HComposite composite = CompositeCreateAgentMonster(3, MONSTER_ID, {0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(m_log.Read().size(), 1u) << "the creation's own enumeration";
    EXPECT_TRUE(ModelIsBuilt(Of(composite)->m_model));
    HandleClose(composite);

    MonsterClass(MONSTER_CLASS, SKELETON_FILE, 0, 100u << 24, 0x4);
    ICharCliGetContext()->monsterClassTable[MONSTER_CLASS].compositeIds.assign(ids, ids + 2);
    composite = CompositeCreateAgentMonster(3, MONSTER_ID, {0, 0, 0}, nullptr, nullptr);
    std::vector<std::string> errors = m_log.ReadErrors();
    EXPECT_EQ(errors, std::vector<std::string>{"Composite geometry for 0x007101, which is not a composite skeleton: "
                                               "left out"});
    EXPECT_TRUE(ModelIsBuilt(Of(composite)->m_model));
    HandleClose(composite);
}

// An existing composite takes the geometry its agent's class lists, when the class lists any.
TEST_F(CpsCacheTest, AgentGeometryOnAnExistingComposite) {
    auto geosets = [](HComposite composite) {
        ModelGeometry* geometry = nullptr;
        ModelSkeleton* skeleton = nullptr;
        IModelGetFileData(Of(composite)->m_model, &geometry, &skeleton);
        return geometry ? geometry->m_geoCount : 0u;
    };
    const uint32_t ids[2] = {PART_FILE, PART_FILE};
    for (uint32_t flags : {0x4u, 0u}) {
        SCOPED_TRACE(flags);
        MonsterClass(MONSTER_CLASS, COMPOSITED_FILE, 0, 100u << 24, flags);
        ICharCliGetContext()->monsterClassTable[MONSTER_CLASS].compositeIds.assign(ids, ids + 2);
        MonsterAgent(3 + flags, 100u << 24);
        HComposite composite = CompositeCreateMonster(COMPOSITED_FILE, 0, {0, 0, 0}, nullptr, nullptr);
        EXPECT_EQ(geosets(composite), 0u) << "the skeleton's file has no geometry";
        EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Model: load failed on '0x007104' (6)"});
        CompositeSetAgentGeometry(composite, 3 + flags);
        EXPECT_EQ(geosets(composite) != 0, flags != 0);
        HandleClose(composite);
    }
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{});
}

// A class naming no model file gets an empty model, logged; a plain monster is its file.
TEST_F(CpsCacheTest, AMonsterWithoutAModelFileIsEmpty) {
    MonsterClass(MONSTER_CLASS, 0, 0, 100u << 24);
    MonsterAgent(3, 100u << 24);
    HModel model = nullptr;
    HComposite composite = CompositeCreateAgentMonster(3, MONSTER_ID, {0, 0, 0}, &model, nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Monster class 0x20000005 has no model file: the agent 3 "
                                                           "is shown without a model"});
    HandleClose(model);
    HandleClose(composite);
    composite = CompositeCreateMonster(0, 0, {0, 0, 0}, &model, nullptr);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Monster model file 0 is not an archive file: shown without a model"});
    HandleClose(model);
    HandleClose(composite);
    float scale = 0;
    composite = CompositeCreateMonster(SKELETON_FILE, 0, {0, 0, 0}, &model, &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_TRUE(ModelIsBuilt(model));
    HandleClose(model);
    HandleClose(composite);
}

// Both caches empty when the last composite goes.
TEST_F(CpsCacheTest, BothCachesEmptyWithTheLastComposite) {
    MonsterClass(MONSTER_CLASS, MONSTER_FILE, SKIN_TEXTURE, 100u << 24);
    MonsterAgent(3, 100u << 24);
    HComposite monster = CompositeCreateAgentMonster(3, MONSTER_ID, {0, 0, 0}, nullptr, nullptr);
    HComposite other = CompositeCreateMonster(SKELETON_FILE, 0, {0, 0, 0}, nullptr, nullptr);
    HandleClose(CompositeCacheGetTexture(PART_TEXTURE, COMPOSITE_CACHE_FULL, nullptr));
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 1u);
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 1u);
    HandleClose(monster);
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 1u);
    HandleClose(other);
    EXPECT_EQ(ICompositeCacheGetSkinCount(), 0u);
    EXPECT_EQ(ICompositeCacheGetTextureCount(), 0u);
}

}  // namespace
