// Streaks and projectiles drawn by the OpenGL ES driver on llvmpipe and checked against
// committed pictures: a streak behind a box swung along an arc, and a projectile's arc with
// its streak over the default map's flat ground, both seen from the side.

#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Engine/Agent/AgApi.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvUtil.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <math.h>
#include <thread>

namespace {

constexpr uint32_t BOX_FILE = 0x6661;
// An orange trail of 0.3 s from half opacity, on the plain texture.
constexpr uint32_t ORANGE_CLASS = 4;

// The frame's handles go after the drawing, as the game view lets them go.
void CloseAll(TArray<HGrModel>* models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->Clear();
}

class AvPictureTest : public ModelPictureFixture {
protected:
    AvPictureTest() : ModelPictureFixture("AvPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(1);
        TestModelSkeleton skeleton;
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        // Seen from the side, along +y with up at -z: (x, z) shows at (64 + x, 64 - z).
        const Vec3 eye = {-64, -100, 64};
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
        ModelViewSet(eye, {0, 1, 0});
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0, 1, 0}, 0);
    }
    void TearDown() override {
        AvProjShutdown();
        AvStreakShutdown();
        AvUtilShutdown();
        ModelPictureFixture::TearDown();
    }
};

// The box swings a half circle of radius 40 over 0.3 s; its trail fades behind it, the oldest
// part nearly gone.
TEST_F(AvPictureTest, AStreakTrailsASwingingModel) {
    HModel box = ModelCreate(ModelTestPath(BOX_FILE).c_str(), {40, 0, 0}, 0, nullptr);
    m_models.push_back(box);
    ModelSetScale(box, 4);
    HStreak streak = AvStreakCreate(ORANGE_CLASS, box, 0.3f, false, true);
    ASSERT_TRUE(streak);
    TArray<HGrModel> queue;
    constexpr int STEPS = 12;
    for (int i = 1; i <= STEPS; ++i) {
        float angle = 3.14159265f * (float)i / STEPS;
        ModelSetPositionOnly(box, {40 * cosf(angle), 0, -40 * sinf(angle)});
        CloseAll(&queue);
        AvStreakUpdateAll(0.3f / STEPS, &queue);
    }
    ASSERT_EQ(queue.Count(), 1u);
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    TArray<HGrModel> own;
    ModelAnimate(box, 0, &own, 0);
    models.insert(models.end(), own.Ptr(), own.Ptr() + own.Count());
    const std::vector<uint32_t> shot = Shot(models, "StreakSwing");
    CloseAll(&queue);
    // The trail's newest part (near the top of the arc's end) is lit; far from the arc is not.
    EXPECT_NE(At(shot, 64 - 28, 64 + 28), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(At(shot, 64, 20), MODEL_PICTURE_BACKGROUND);
    HandleClose(streak);
}

// A projectile flown 100 units in 0.5 s over flat ground rises 45 units at the middle; 0.4 s in,
// the box flies on its way down with its streak behind it along the arc.
TEST_F(AvPictureTest, AProjectileArcsOverTheGround) {
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    const std::u16string path = ModelTestPath(BOX_FILE);
    for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AvProjectile* proj = AvProjLaunch(path.c_str(), {-50, 0, 0}, {50, 0, 0}, 0.5f, 0);
    ASSERT_TRUE(proj);
    ModelSetScale(proj->model, 3);
    AvProjSetStreak(proj, ORANGE_CLASS);
    TArray<HGrModel> queue;
    for (int i = 0; i < 8; ++i) {
        CloseAll(&queue);
        AvProjUpdateAll(0.05f, &queue);
        AvStreakUpdateAll(0.05f, &queue);
    }
    ASSERT_EQ(queue.Count(), 2u);
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    const std::vector<uint32_t> shot = Shot(models, "ProjectileArc");
    CloseAll(&queue);
    // The top of the arc (x 0, 45 up) carries the streak; below it, at the ground, nothing.
    EXPECT_NE(At(shot, 64, 64 + 45), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(At(shot, 64, 64 + 10), MODEL_PICTURE_BACKGROUND);
    MapDestroy();
}

// A ring texture of side texels written as a TGA file into the archive: white on clear, in
// eight dashes when dashed.
void WriteRing(HArchive archive, uint32_t fileId, bool dashed) {
    constexpr uint32_t SIDE = 64;
    void** bits = GrImageCreate(GR_FORMAT_ARGB_8888, Coord2u{SIDE, SIDE}, 1, nullptr);
    uint32_t* texels = (uint32_t*)bits[0];
    for (uint32_t y = 0; y < SIDE; ++y)
        for (uint32_t x = 0; x < SIDE; ++x) {
            float u = ((float)x + 0.5f) / SIDE - 0.5f, v = ((float)y + 0.5f) / SIDE - 0.5f;
            float d = sqrtf(u * u + v * v) * 2;
            bool ring = d > 0.75f && d < 0.95f;
            if (dashed && fmodf(atan2f(v, u) + 6.2831853f, 0.7853982f) > 0.39f)
                ring = false;
            texels[y * SIDE + x] = ring ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(bits, nullptr, GR_FORMAT_ARGB_8888, Coord2u{SIDE, SIDE}, 1, &bytes));
    GrImageFree(bits);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
}

void TextureReady(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, GR_TEXTURE_ONE_LEVEL);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

// The three selection rings on the default map's ground seen from straight above through an
// orthographic view of 400 x 400 units: the plain one, the pulsing one the selected views
// wear, and the dashed turning one.
TEST_F(AvPictureTest, TheSelectionRingsLieOnTheGround) {
    WriteRing(m_archive.Get(), SELECT_TEXTURE_FILE, false);
    WriteRing(m_archive.Get(), SELECT_TEXTURE_DASHED_FILE, true);
    FileArchiveWaitCommitted(m_archive.Get());
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    MapObject* map = MapGetCurrent();
    const float eye[3] = {0, 0, -1000}, target[3] = {0, 100, 0};
    TerrainUpdate(map->terrain, eye, target, true);
    AvSelectInit();
    TextureReady(SELECT_TEXTURE_FILE);
    TextureReady(SELECT_TEXTURE_DASHED_FILE);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-200, -200, 200, 200}, 2000);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, Vec3{0, 0, 1000});
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    HAvMark plain = AvSelectCreateMark(50, SELECT_ART_PLAIN, {-110, 100}, 0, {1, 0});
    HAvMark pulse = AvSelectCreateMark(50, SELECT_ART_PULSE, {110, 100}, 0, {1, 0});
    HAvMark dashed = AvSelectCreateMark(70, SELECT_ART_DASHED, {0, -90}, 0, {1, 0});
    ASSERT_TRUE(plain && pulse && dashed);
    AvSelectMarkSetColor(plain, 0xFFF0F0F0);
    AvSelectMarkSetColor(pulse, 0xFF00FF00);
    AvSelectMarkSetColor(dashed, 0xFFFF4040);
    TArray<HGrModel> models;
    MapOverlaysRender(&map->overlays, map, 0.5f, &models);
    ASSERT_EQ(models.Count(), 3u);
    std::vector<HGrModel> drawn(models.Ptr(), models.Ptr() + models.Count());
    // The overlays' own models: they stay theirs.
    const std::vector<uint32_t> shot = Shot(drawn, "SelectionRings");
    // 128 pixels over 400 units: a ring's edge lit, its middle and the space between clear.
    auto at = [&](float x, float y) { return At(shot, (x + 200) * 128 / 400, (y + 200) * 128 / 400); };
    EXPECT_NE(at(-110 + 42, 100), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(at(-110, 100), MODEL_PICTURE_BACKGROUND);
    EXPECT_NE(at(110 - 42, 100), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(at(0, 100), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(at(0, -90), MODEL_PICTURE_BACKGROUND);
    for (HAvMark mark : {plain, pulse, dashed})
        AvSelectMarkClose(mark);
    AvSelectShutdown();
    MapDestroy();
}

const bool s_slots = CharTestRegisterModule() && CharTestRegisterItemSlot();
constexpr uint32_t ITEM_FILE = 0x6662;

void WriteBox(uint32_t fileId, const float low[3], const float high[3]) {
    TestModelGeometry g;
    g.layered = {TestModelPlainMaterial()};
    g.geosets.push_back(TestModelBox(low, high, 0));
    TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&g, &skeleton)));
}

void Preload(uint32_t fileId) {
    const std::u16string path = ModelTestPath(fileId);
    for (int i = 0; i < 2000 && !ModelPreload(path.c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void IgnoreNotice(const AgentNotice&) {}
void ItemAgent(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = IgnoreNotice;
    *userObject = nullptr;
}

// Two items on the ground, a flat box each: the left one with its sparkle (a thin post over
// it), the right one of an item whose data flags want none.
TEST_F(AvPictureTest, AnItemOnTheGroundWithItsSparkle) {
    ASSERT_TRUE(s_slots);
    const float flatLow[3] = {-12, -12, -6}, flatHigh[3] = {12, 12, 0};
    const float postLow[3] = {-2, -2, -40}, postHigh[3] = {2, 2, -10};
    WriteBox(ITEM_FILE, flatLow, flatHigh);
    WriteBox(AV_ITEM_SPARKLE_FILE, postLow, postHigh);
    Preload(ITEM_FILE);
    Preload(AV_ITEM_SPARKLE_FILE);
    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    AgentRegisterDef(1, ItemAgent);
    float rect[4];
    MapGetRect(rect);
    AgentSetWorldDims(rect);
    AvInit();
    const struct {
        uint32_t agent, item, flags;
        float x;
    } items[] = {{3, 30, 0, -30}, {4, 40, AV_ITEM_DATA_NO_SPARKLE, 30}};
    for (const auto& it : items) {
        ItemCliGeneral general = {};
        general.itemId = it.item;
        general.fileWord = ITEM_FILE;
        general.flags = it.flags;
        bool existed;
        IItemCliSetGeneral(IItemCliGetContext(), general, &existed);
        AgentCreateInfo info = {};
        info.agent = it.agent;
        info.agentDef = 1;
        info.position = {{it.x, 0}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        AvCreateItemView(it.agent, it.item);
    }
    CAgentView* left = ManagerFindItem(3);
    ASSERT_TRUE(left && ManagerFindItem(4));
    EXPECT_TRUE(static_cast<CItemView*>(left)->m_sparkleModel);
    EXPECT_FALSE(static_cast<CItemView*>(ManagerFindItem(4))->m_sparkleModel);
    // Seen from the side at the ground's height: (x, height) shows at (64 + x, 64 + height).
    const float ground = left->m_position.z;
    const Vec3 eye = {-64, -100, ground + 64};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
    ModelViewSet(eye, {0, 1, 0});
    AvSetCamera({0, -100, ground - 50}, {0, 0, ground});
    TArray<HGrModel> queue;
    for (CAgentView* view : {left, ManagerFindItem(4)})
        ASSERT_TRUE(view->CollectModels(false, 0.01f, &queue));
    ASSERT_EQ(queue.Count(), 3u) << "two items and one sparkle";
    std::vector<HGrModel> models(queue.Ptr(), queue.Ptr() + queue.Count());
    const std::vector<uint32_t> shot = Shot(models, "ItemSparkle");
    CloseAll(&queue);
    EXPECT_NE(At(shot, 64 - 30, 64 + 3), MODEL_PICTURE_BACKGROUND) << "the left item";
    EXPECT_NE(At(shot, 64 + 30, 64 + 3), MODEL_PICTURE_BACKGROUND) << "the right item";
    EXPECT_NE(At(shot, 64 - 30, 64 + 25), MODEL_PICTURE_BACKGROUND) << "the sparkle over the left";
    EXPECT_EQ(At(shot, 64 + 30, 64 + 25), MODEL_PICTURE_BACKGROUND) << "none over the right";
    AvShutdown();
    AgentDestroyAll(true);
    MapDestroy();
}

}  // namespace
