// A character view drawn by the OpenGL ES driver on llvmpipe and checked against committed
// pictures: a figure standing in its idle, and the same figure after the server reports it
// dead, lying at the end of its death. The view runs over the real agent model, character
// client, trigger queue and default map; the figure is a box on one bone whose death turns it
// onto its side.

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelPictureFixture.h"
#include "Engine/Model/ModelTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>

// The clients' slots the views ask, there before the fixture's context is made.
static const bool g_charSlots = CharTestRegisterModule();
static const bool g_itemSlot = CharTestRegisterItemSlot();
static const bool g_cinematicSlot = (CinematicCliRegisterSlot(), true);

namespace {

constexpr uint32_t FIGURE_FILE = 0x6671;
constexpr uint32_t AGENT = 5;
constexpr uint32_t CLASS = 0x20000001;
constexpr uint32_t ANIM_IDLE = 2;
// One second of a sequence in the model's time units.
constexpr int32_t SECOND = 100000;

void CloseAll(TArray<HGrModel>* models) {
    for (unsigned i = 0; i < models->Count(); ++i)
        HandleClose((*models)[i]);
    models->Clear();
}

class AvCharPictureTest : public ModelPictureFixture {
protected:
    AvCharPictureTest() : ModelPictureFixture("AvCharPictureTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelPictureFixture::SetUp());
        ASSERT_TRUE(g_charSlots && g_itemSlot && g_cinematicSlot);
        ASSERT_TRUE(TestModelWriteArchive(FIGURE_FILE, 2, Figure()));
        ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));  // the default map, flat at 0
        AgentRegisterDef(1, Factory);
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        AvInit();
        const uint8_t white[3] = {255, 255, 255};
        HGrLight light = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1));
        GrLightSetDirection(light, {0.3f, 1, -0.4f}, 0);
    }
    void TearDown() override {
        if (m_view && m_view->m_play.animSet) {
            AvCharAnimRelease(m_view->m_play.animSet);
            m_view->m_play.animSet = nullptr;
        }
        AvShutdown();
        AgentDestroyAll(true);
        MapDestroy();
        AvUtilShutdown();
        ModelPictureFixture::TearDown();
    }

    static uint32_t Id(unsigned animation) {
        return AvSeqVariantId(CHAR_ANIM_ROWS[animation].code, AvCharAnimStanceLetter(0));
    }
    // A box 8 wide and 40 tall standing on bone 0; the idle (the first 0.9 s) keeps it upright,
    // the death (the second after) lies it along its facing by a quarter turn about its x.
    static std::string Figure() {
        TestModelGeometry geometry;
        geometry.layered = {TestModelPlainMaterial()};
        const float low[3] = {-4, -4, -40}, high[3] = {4, 4, 0};
        geometry.geosets.push_back(TestModelBoxOnBone(low, high, 0, 0));
        TestModelSkeleton skeleton;
        TestModelBone bone;
        const float s = sqrtf(0.5f);
        bone.times[1] = {0, 9 * SECOND / 10, SECOND, 2 * SECOND};
        bone.values[1] = {0, 0, 0, 1, 0, 0, 0, 1, s, 0, 0, s, s, 0, 0, s};
        skeleton.bones = {bone};
        skeleton.chunkFlags = 1;
        std::vector<ModelFileSequence> sequences = {
            ModelFileSequence{0, Id(ANIM_IDLE), 0, 9 * SECOND / 10, 0, 0, 0, 0},
            ModelFileSequence{0, Id(CHAR_ANIM_DEATH), SECOND, 2 * SECOND, 0, 0, 0, 0},
        };
        std::sort(sequences.begin(), sequences.end(),
                  [](const ModelFileSequence& a, const ModelFileSequence& b) { return a.sequenceId < b.sequenceId; });
        skeleton.sequences = sequences;
        return TestModelExpanded(&geometry, &skeleton);
    }
    static void CreateAgent(uint32_t agent, float x, float y) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.agentDef = 1;
        info.position = {{x, y}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 0.5f;
        info.boundingRadius = 10;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    // The character at (x, y) wearing the figure, with the set over it.
    void MakeCharacter(float x, float y) {
        CreateAgent(AGENT, x, y);
        AvCreateCharView(AGENT, CLASS);
        m_view = static_cast<CCharView*>(AvGetCharView(AGENT));
        ASSERT_TRUE(m_view);
        HModel model = ModelCreate(ModelTestPath(FIGURE_FILE).c_str(), {x, y, 0}, 0, nullptr);
        ASSERT_TRUE(model);
        m_view->SetModel(model);
        HandleClose(model);
        m_view->m_play.animSet = AvCharAnimAcquire(m_view->m_model, false);
        ASSERT_TRUE(m_view->m_play.animSet);
    }
    // Seen from the side, along +y with up at -z: the character's feet at (64, 24).
    void LookAtCharacter() {
        const Vec3 at = m_view->m_position;
        const Vec3 eye = {at.x, at.y - 100, at.z - 40};
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-64, -64, 64, 64}, MODEL_PICTURE_DEPTH);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 1, eye.z}, {0, 0, -1});
        ModelViewSet(eye, {0, 1, 0});
    }
    // A frame of the views' update, then the character's models.
    void Frame(float dt, TArray<HGrModel>* models) {
        AvTriggerTick(dt);
        m_view->Update(dt);
        CloseAll(models);
        m_view->CollectModels(false, dt, models);
    }
    std::vector<uint32_t> ShotOf(const TArray<HGrModel>& models, const char* name) {
        std::vector<HGrModel> list(models.Ptr(), models.Ptr() + models.Count());
        return Shot(list, name);
    }

    CCharView* m_view = nullptr;

private:
    static void Notify(const AgentNotice&) {}
    static void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
        *func = Notify;
        *userObject = nullptr;
    }
};

TEST_F(AvCharPictureTest, AnIdleCharacterStandsAndTheSameCharacterDeadLies) {
    ASSERT_NO_FATAL_FAILURE(MakeCharacter(300, 300));
    LookAtCharacter();
    TArray<HGrModel> models;
    for (int i = 0; i < 3; ++i)
        Frame(0.1f, &models);
    EXPECT_EQ(m_view->m_play.animation, ANIM_IDLE);
    ASSERT_GT(models.Count(), 0u);
    std::vector<uint32_t> idle = ShotOf(models, "CharacterIdle");
    // Upright: the figure reaches 40 up over its feet, nothing beside it at knee height.
    EXPECT_NE(At(idle, 64, 64 - 40 + 35), MODEL_PICTURE_BACKGROUND);
    EXPECT_EQ(At(idle, 64 + 30, 64 - 40 + 2), MODEL_PICTURE_BACKGROUND);

    AvCharSetStatus(AGENT, CHAR_STATUS_DEAD);
    Frame(0.1f, &models);
    EXPECT_TRUE(m_view->IsDead());
    EXPECT_EQ(m_view->m_play.animation, CHAR_ANIM_DEATH);
    EXPECT_NE(m_view->m_flags & AV_FLAG_GROUND_ALIGNED, 0u);
    // Well into the death, which lies on its side from its start.
    for (int i = 0; i < 5; ++i)
        Frame(0.1f, &models);
    ASSERT_GT(models.Count(), 0u);
    std::vector<uint32_t> dead = ShotOf(models, "CharacterDead");
    // Lying: nothing at head height, the body along the ground to one side of the feet.
    EXPECT_EQ(At(dead, 64, 64 - 40 + 35), MODEL_PICTURE_BACKGROUND);
    bool beside = At(dead, 64 + 30, 64 - 40 + 2) != MODEL_PICTURE_BACKGROUND ||
                  At(dead, 64 - 30, 64 - 40 + 2) != MODEL_PICTURE_BACKGROUND;
    EXPECT_TRUE(beside);
    CloseAll(&models);
}

// A character the server reported dead before its view was made lies from the first frame,
// with no death played.
TEST_F(AvCharPictureTest, ACharacterMadeDeadLiesWithoutADeath) {
    CharDataSetStatus(AGENT, CHAR_STATUS_DEAD, false);
    ASSERT_NO_FATAL_FAILURE(MakeCharacter(300, 300));
    ASSERT_TRUE(m_view->IsDead());
    TArray<HGrModel> models;
    Frame(0.1f, &models);
    EXPECT_EQ(m_view->m_play.animation, CharAnimIdle(m_view));
    EXPECT_NE(m_view->m_play.animation, CHAR_ANIM_DEATH);
    CloseAll(&models);
}

}  // namespace
