// Monster composites drawn by the OpenGL ES driver on llvmpipe: the skin of a hue-shifted
// class beside the same model of a class without a shift, compared with a committed picture.

#include "Client/Composite/CpsMonster.h"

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

}  // namespace
