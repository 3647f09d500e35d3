// Monster composites drawn by the OpenGL ES driver on llvmpipe: the skin of a hue-shifted
// class beside the same model of a class without a shift, compared with a committed picture.

#include "Client/Composite/CpsMonster.h"

#include "Client/Char/CharData.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Const/Programmer/ConstGuild.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelTime.h"

#include "Client/Composite/CpsTestWorld.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelPictureFixture.h"

#include <gtest/gtest.h>

using namespace CpsTest;

namespace {

constexpr uint32_t PLAIN_CLASS = 5, SHIFTED_CLASS = 6;

class CpsPictureTest : public ModelPictureFixture {
protected:
    CpsPictureTest() : ModelPictureFixture("CpsPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
        AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        ASSERT_TRUE(WriteModels());
    }
    void TearDown() override {
        CompositeShutdown();
        AgentDestroyAll(true);
        MapDestroy();
        ModelPictureFixture::TearDown();
    }
    // A monster of the class with the appearance word: its model drawn at x of the picture.
    HGrModel Monster(uint32_t agent, uint32_t classNumber, uint32_t appearance, float x) {
        CharCliDisplay display = {};
        display.words[0] = MONSTER_FILE;
        display.words[1] = SKIN_TEXTURE;
        display.words[2] = 100u << 24;
        CharCliOnMonsterClass(classNumber, display, u"monster");
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = CHAR_CLASS_MONSTER_BASE + classNumber;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{100, 100}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        CharCliOnAgentScale(agent, appearance);
        HModel model = nullptr;
        m_composites.push_back(
            CompositeCreateAgentMonster(agent, CHAR_CLASS_MONSTER_BASE + classNumber, {x, 64, 100}, &model, nullptr));
        m_models.push_back(model);
        HGrModel drawn = IModelGet(model)->m_grModel;
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {x, 64, 100});
        GrModelSetTransform(drawn, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        return drawn;
    }

    std::vector<HComposite> m_composites;
};

// The left monster keeps the red skin; the right one's class turns it by its hue shift (byte 0
// of the appearance word, 0.0628 radians a step) with more saturation (byte 1, 1% a step).
TEST_F(CpsPictureTest, AHueShiftedMonsterBesideAPlainOne) {
    HGrModel plain = Monster(3, PLAIN_CLASS, 100u << 24, 32);
    HGrModel shifted = Monster(4, SHIFTED_CLASS, 100u << 24 | 0x001E28, 96);
    ASSERT_TRUE(plain && shifted);
    const std::vector<uint32_t> shot = Shot({plain, shifted}, "HueShiftedMonster");
    EXPECT_NE(At(shot, 32, 64), At(shot, 96, 64));
    EXPECT_NE(At(shot, 32, 64), MODEL_PICTURE_BACKGROUND);
    EXPECT_NE(At(shot, 96, 64), MODEL_PICTURE_BACKGROUND);
    for (HComposite composite : m_composites)
        HandleClose(composite);
}

// A player composite's parts as three quads side by side, each showing one blit texture
// whole: skin (left), armour (middle) and tabard (right).
constexpr uint32_t SKIN_QUAD = 0x7a01, ARMOUR_QUAD = 0x7a02, TABARD_QUAD = 0x7a03, HIDDEN_PART = 0x7a04;
constexpr uint32_t FACE_ARMOUR = 0x7b01, FACE_MASK = 0x7b03, FACE_SKIN = 0x7b05, BODY_SKIN = 0x7b07;
constexpr uint32_t ITEM_ARMOUR = 0x7b09;

// A quad on bone 0 from x0 to x1 (y -40 to 40) drawing the blit slot's texture over it.
std::string BlitQuad(uint8_t slot, float x0, float x1) {
    TestModelGeometry g;
    TestModelLayeredMtl m;
    TestModelShader shader;
    shader.texSlot = (uint8_t)(slot + 1);
    m.shaders = {shader};
    g.layered = {m};
    g.slotModeFlag = 1;
    TestModelGeoset quad;
    quad.modelFvf = 0x17;
    quad.vertexCount = 4;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        const float position[3] = {x0 + (x1 - x0) * c[0], -40 + 80 * c[1], 0};
        const float normal[3] = {0, 0, -1}, uv[2] = {c[0], 1 - c[1]};
        quad.vertices.append((const char*)position, sizeof(position));
        quad.vertices.append(4, '\0');
        quad.vertices.append((const char*)normal, sizeof(normal));
        quad.vertices.append((const char*)uv, sizeof(uv));
    }
    quad.indices = {0, 2, 1, 0, 3, 2};
    g.geosets = {quad};
    TestModelNames names;
    names.textures = {PathOf(0x7b01)};
    return TestModelExpanded(&g, nullptr, names);
}

// A dressed and dyed player: the face dyed with the hair colour (armour, middle) and the skin
// colour (skin, left, top left), an item dyed by its colour word over body part 3 (skin, the
// right column and the lower right), and a striped guild tabard with its emblem (right).
TEST_F(CpsPictureTest, ADressedPlayerWithATabard) {
    TestLogLines log;
    GrTextureSetModificationLimit(0);
    ASSERT_TRUE(TestModelWriteArchive(SKIN_QUAD, 2, BlitQuad(0, -62, -22)));
    ASSERT_TRUE(TestModelWriteArchive(ARMOUR_QUAD, 2, BlitQuad(1, -20, 20)));
    ASSERT_TRUE(TestModelWriteArchive(TABARD_QUAD, 2, BlitQuad(2, 22, 62)));
    TestModelGeometry hidden;
    hidden.layered = {TestModelPlainMaterial()};
    const float point[3] = {0, 0, 0};
    hidden.geosets = {TestModelBoxOnBone(point, point, 0, 0)};
    ASSERT_TRUE(TestModelWriteArchive(HIDDEN_PART, 2, TestModelExpanded(&hidden, nullptr)));
    const struct {
        uint32_t file, colour;
    } images[] = {{FACE_ARMOUR, 0xFF806040}, {FACE_MASK, 0xFFFFFFFF}, {FACE_SKIN, 0xFFC09070},
                  {BODY_SKIN, 0xFFA07050}, {ITEM_ARMOUR, 0xFF506080}};
    for (const auto& image : images)
        ASSERT_TRUE(TestModelWriteArchive(image.file, 0, GrTestImageFile({512, 512}, image.colour)));
    for (unsigned shape = 0; shape < ConstGuildGetTabardBaseCount(); ++shape)
        for (unsigned k = 0; k < 2; ++k)
            if (uint32_t file = ConstGuildGetTabardBaseFiles(shape)[k]) {
                ASSERT_TRUE(TestModelWriteArchive(file, 0, GrTestImageFile({256, 128}, k ? 0x60FFFFFF : 0xFFA06040)));
            }
    const uint32_t patternFile = *ConstGuildGetTabardPatternFile(2);
    if (patternFile) {
        // Stripes: the pattern's alpha shapes where its colour goes.
        std::vector<uint32_t> pixels(256 * 128);
        for (unsigned i = 0; i < pixels.size(); ++i)
            pixels[i] = (i % 256) / 32 % 2 ? 0xFF000000 : 0x00000000;
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {256, 128}, 1, nullptr);
        memcpy(slots[0], pixels.data(), pixels.size() * 4);
        TArray<uint8_t> file;
        ASSERT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, {256, 128}, 1));
        GrImageFree(slots);
        ASSERT_TRUE(TestModelWriteArchive(patternFile, 0, std::string((const char*)file.Ptr(), file.Count())));
    }
    if (uint32_t emblemFile = *ConstGuildGetEmblemFile(5)) {
        ASSERT_TRUE(TestModelWriteArchive(emblemFile, 0, GrTestImageFile({64, 64}, 0xFFC08040)));
    }

    TestCompositeData data;
    data.races = 1;
    const uint16_t skeleton = data.Add({1, 1, 0, {{0, COMPOSITED_FILE}, {5, COMPOSITED_FILE}}});
    data.lists[{0, 1, 1}] = {skeleton};
    const uint16_t face = data.Add(
        {11, 1, 0, {{0, SKIN_QUAD}, {1, FACE_ARMOUR}, {2, FACE_MASK}, {3, FACE_SKIN}, {4, FACE_MASK}}});
    data.lists[{0, 1, 11}] = {face};
    data.lists[{0, 1, 13}] = {data.Add({13, 1, 0, {{0, ARMOUR_QUAD}}})};
    for (unsigned type : {3u, 4u, 5u, 6u})
        data.lists[{0, 1, type}] = {data.Add({type, 1, 0, {{0, HIDDEN_PART}, {3, BODY_SKIN}}})};
    data.lists[{0, 1, 9}] = {data.Add({9, 1, 0, {{0, TABARD_QUAD}}})};
    const uint16_t item = data.Add({15, 1, 0x800, {{0, HIDDEN_PART}, {1, ITEM_ARMOUR}, {2, FACE_MASK}, {3, BODY_SKIN}}});
    const std::string bytes = data.Bytes();
    ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));

    const uint32_t look = CharDataAppearanceMake(3, 1) | CharDataAppearanceMake(7, 2) | CharDataAppearanceMake(1, 1);
    HModel model = nullptr;
    HCompositePlayer player = CompositeCreatePlayer(0, 0, look, {64, 64, 100}, &model, nullptr);
    m_models.push_back(model);
    ItemCliGeneral general = {90, item, 0, 3, 0x1234, 0, 0, COMPOSITE_ITEM_FLAG_COMPOSITE | 0x20000000, 0};
    bool existed;
    IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
    CompositeSetItem(player, 5, 90, 0);
    const uint32_t tabard[7] = {0x2a, 0x05, 0x3c, 0, 2, 5, 3};
    // Files load in the background and the painting waits for them: the picture is taken
    // once everything is painted.
    auto loadParts = [&] {
        CICompositePlayer* built = ICompositeGetPlayer(player);
        for (unsigned c = 0; c < 8; ++c)
            for (const CompositeComponent* part : {&built->m_componentBase[c], &built->m_componentItem[c]})
                for (HGrTexture texture : part->m_texture)
                    if (texture)
                        IGrTexturePrepare(IGrTextureGet(texture));
    };
    for (uint32_t file : {ConstGuildGetTabardBaseFiles(0)[0], ConstGuildGetTabardBaseFiles(0)[1], patternFile}) {
        if (!file)
            continue;
        HGrTexture texture = CompositeCacheGetTexture(file, COMPOSITE_CACHE_FULL, nullptr);
        IGrTexturePrepare(IGrTextureGet(texture));
        HandleClose(texture);
    }
    CompositeSetTabard(player, tabard, 0);
    loadParts();
    CompositeUpdate();
    ASSERT_EQ(ICompositeGetPlayer(player)->m_geometryCount, 7u);
    ModelSetScale(model, 1.0f);
    ModelAnimate(model, 0, nullptr, 0);
    HGrModel drawn = IModelGet(model)->m_grModel;
    ASSERT_TRUE(drawn);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {64, 64, 100});
    GrModelSetTransform(drawn, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    const std::vector<uint32_t> shot = Shot({drawn}, "DressedPlayer");
    EXPECT_NE(At(shot, 23, 64), MODEL_PICTURE_BACKGROUND);
    EXPECT_NE(At(shot, 64, 64), MODEL_PICTURE_BACKGROUND);
    EXPECT_NE(At(shot, 105, 64), MODEL_PICTURE_BACKGROUND);
    HandleClose(player);
    GrTextureSetModificationLimit(1);
}

}  // namespace
