// Preview models over the composite test world: appearance changes that keep the model and
// those that build a new one without a jump in the idle motion, the measured height range,
// the random start phase and the selected preview's default composite.

#include "Client/Ui/Char/UiChModel.h"

#include "Client/Char/CharData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace CpsTest;

namespace {

constexpr uint32_t IDLE_FILE = 0x7110;
constexpr uint32_t IDLE_ID = 0x8985FC38;
constexpr int32_t IDLE_TICKS = 200000;  // two seconds
constexpr float TICKS_PER_SECOND = 100000;

uint32_t Look(unsigned profession, unsigned sex = 0, int bodyScale = 0, unsigned hair = 0) {
    return CharDataAppearanceMake(3, (int32_t)profession) | CharDataAppearanceMake(6, (int32_t)sex) |
           CharDataAppearanceMake(5, bodyScale) | CharDataAppearanceMake(1, (int32_t)hair);
}

class UiChModelTest : public CpsTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        // A composite skeleton with a moving bone, so that the model's clock runs, and a box part
        // for every face, hair and body type of both sexes.
        TestModelSkeleton skeleton = Skeleton(72);
        skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
        skeleton.sequences = {ModelFileSequence{0, IDLE_ID, 0, IDLE_TICKS, 0, 0, 0, 0}};
        skeleton.bones[0].times[0] = {0, IDLE_TICKS};
        skeleton.bones[0].values[0] = {0, 0, 0, 0, 0, 1};
        ASSERT_TRUE(TestModelWriteArchive(IDLE_FILE, 2, TestModelExpanded(nullptr, &skeleton)));
        TestCompositeData data;
        const uint16_t id = data.Add({1, 0, 0, {{0, IDLE_FILE}, {5, IDLE_FILE}}});
        for (unsigned profession = 1; profession <= 2; ++profession) {
            data.lists[{0, profession, 1}] = {id};
            for (unsigned type : {3u, 4u, 5u, 6u, 9u, 10u, 11u, 12u, 13u})
                data.lists[{0, profession, type}] = {data.Add({type, profession, 0, {{0, PART_FILE}, {5, PART_FILE}}})};
        }
        m_item = data.Add({15, 2, 0, {{0, PART_FILE}, {1, ARMOUR_TEXTURE}, {5, PART_FILE}}});
        const std::string bytes = data.Bytes();
        ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
        m_model = UiChModel::Create();
        m_model->AddRef();
    }
    void TearDown() override {
        if (m_model)
            m_model->Release();
        CpsTestWorld::TearDown();
    }
    bool Wears(uint32_t compositeId) const {
        for (const CompositeComponent& c : ICompositeGetPlayer(m_model->Composite())->m_componentItem)
            if (c.m_id == compositeId)
                return true;
        return false;
    }
    int32_t PlayTicks() const { return IModelGet(m_model->Model())->m_seqState.time; }

    UiChModel* m_model = nullptr;
    uint16_t m_item = 0;
};

TEST_F(UiChModelTest, HairOrBodyKeepTheModelWhileProfessionOrSexBuildANewOneInStep) {
    m_model->SetComposite(Look(1));
    ASSERT_NE(m_model->Model(), nullptr);
    CompositeUpdate();
    ASSERT_TRUE(ModelIsBuilt(m_model->Model()));
    EXPECT_FLOAT_EQ(m_model->Duration(), 2.0f);
    m_model->Update(0.5f);
    EXPECT_FLOAT_EQ(m_model->Elapsed(), 0.5f);

    struct Case {
        const char* name;
        uint32_t look;
        bool rebuilt;
    } cases[] = {
        {"hair", Look(1, 0, 0, 3), false},
        {"body size", Look(1, 0, 4, 3), false},
        {"profession", Look(2, 0, 4, 3), true},
        {"sex", Look(2, 1, 4, 3), true},
    };
    float elapsed = 0.5f;
    for (const Case& c : cases) {
        HCompositePlayer composite = m_model->Composite();
        HModel model = m_model->Model();
        m_model->SetComposite(c.look);
        CompositeUpdate();  // as the pre-game frame does: a new model is built before its update
        m_model->Update(0);
        EXPECT_EQ(m_model->Model() != model, c.rebuilt) << c.name;
        EXPECT_EQ(m_model->Composite() != composite, c.rebuilt) << c.name;
        EXPECT_EQ(ICompositeGetPlayer(m_model->Composite())->m_appearance, c.look) << c.name;
        EXPECT_FLOAT_EQ(m_model->Elapsed(), elapsed) << c.name;
        EXPECT_NEAR(PlayTicks(), elapsed * TICKS_PER_SECOND, 2) << c.name << ": the idle motion goes on";
        m_model->Update(0.25f);
        elapsed += 0.25f;
    }
    EXPECT_EQ(ICompositeGetLiveCount(), 1u) << "the old composites are gone";
}

TEST_F(UiChModelTest, TheMeasureSpansTheSmallestToTheLargestBody) {
    const uint32_t look = Look(2, 1, 3);
    float heights[3] = {1, 1, 1};
    EXPECT_FALSE(m_model->Measure(heights)) << "no model yet";
    EXPECT_EQ(heights[0] + heights[1] + heights[2], 0.0f);
    m_model->SetComposite(look);
    EXPECT_FALSE(m_model->Measure(heights)) << "nothing drawn yet";
    CompositeUpdate();
    std::vector<HGrModel> drawn;
    m_model->Update(0, &drawn);
    ASSERT_FALSE(drawn.empty());
    ASSERT_TRUE(m_model->Measure(heights));
    EXPECT_GT(heights[0], 0.0f);
    EXPECT_LT(heights[1], heights[2]);
    const float ratio = CompositePlayerGetScale(2, 1, -8) / CompositePlayerGetScale(2, 1, 7);
    EXPECT_NEAR(heights[1] / heights[2], ratio, 1e-4f);
    EXPECT_NEAR(heights[2], heights[0] * CompositePlayerGetScale(2, 1, 7) / m_model->GetScale(), 1e-3f);
    EXPECT_EQ(ICompositeGetPlayer(m_model->Composite())->m_appearance, look) << "the real body is back";
    EXPECT_FLOAT_EQ(m_model->GetScale(), CompositePlayerGetScale(2, 1, 3));
}

TEST_F(UiChModelTest, AfterAnInvalidateEachPreviewStartsAtItsOwnPhase) {
    m_model->SetComposite(Look(1));
    std::vector<float> phases;
    for (int i = 0; i < 8; ++i) {
        m_model->Invalidate();
        m_model->Update(5.0f);  // the step is replaced by the random phase
        EXPECT_GE(m_model->Elapsed(), 0.0f);
        EXPECT_LE(m_model->Elapsed(), 0.49f * m_model->Duration() + 1e-6f);
        phases.push_back(m_model->Elapsed());
        m_model->Update(0.1f);
        EXPECT_FLOAT_EQ(m_model->Elapsed(), phases.back() + 0.1f) << "only the next update is random";
    }
    std::sort(phases.begin(), phases.end());
    EXPECT_LT(std::unique(phases.begin(), phases.end()) - phases.begin(), 8 + 1);
    EXPECT_GT(std::unique(phases.begin(), phases.end()) - phases.begin(), 1) << "not all in step";
}

TEST_F(UiChModelTest, TheSelectedPreviewIsThePlayersCompositeUntilItGoes) {
    m_model->SetComposite(Look(1));
    m_model->Select();
    EXPECT_TRUE(m_model->IsSelected());
    EXPECT_EQ(Of(ICompositeGetControlled()), Of(m_model->Composite()));
    m_model->SetComposite(Look(2));
    EXPECT_EQ(Of(ICompositeGetControlled()), Of(m_model->Composite())) << "a new composite stays the player's";

    UiChModel* other = UiChModel::Create();
    other->AddRef();
    other->SetComposite(Look(1));
    other->Select();
    EXPECT_FALSE(m_model->IsSelected());
    EXPECT_EQ(Of(ICompositeGetControlled()), Of(other->Composite()));
    other->Release();
    EXPECT_EQ(ICompositeGetControlled(), nullptr) << "the destroyed preview takes its default with it";

    // Components are kept for a rebuilt composite.
    m_model->SetComponent(m_item, NO_DYE, 0);
    ASSERT_EQ(m_model->Parts().size(), 1u);
    EXPECT_TRUE(Wears(m_item));
    HCompositePlayer before = m_model->Composite();
    m_model->SetComposite(Look(2, 1));
    ASSERT_NE(m_model->Composite(), before);
    EXPECT_TRUE(Wears(m_item)) << "a new composite wears them again";
    m_model->ClearComponents();
    EXPECT_TRUE(m_model->Parts().empty());
    EXPECT_FALSE(Wears(m_item));
}

TEST_F(UiChModelTest, StarterClothesInTheAskedDyeOrOneOfTheTable) {
    // The first chapter and profession of the table with starter clothes.
    std::vector<uint32_t> starters;
    unsigned chapter = 1, profession = 1;
    for (chapter = 1; chapter <= 5 && starters.empty(); ++chapter)
        for (profession = 1; profession <= 10 && starters.empty(); ++profession)
            for (unsigned type = 0; type < 4; ++type)
                if (uint32_t item = ConstItemGetStarter(chapter, profession, type, nullptr))
                    starters.push_back(item);
    ASSERT_FALSE(starters.empty());
    --chapter, --profession;
    m_model->SetComposite(Look(profession));
    std::set<uint32_t> dyes;
    for (unsigned i = 0; ConstItemColorGetDyeIndex(i); ++i)
        dyes.insert(ConstItemColorGetDyeIndex(i));
    const uint32_t tableDye = *dyes.rbegin();
    const uint32_t strangeDye = 1;
    ASSERT_EQ(dyes.count(strangeDye), 0u);
    for (uint32_t dye : {tableDye, strangeDye}) {
        m_model->SetComponent(m_item, 0, 0);  // worn before: the clothes replace it
        m_model->DressDefault(chapter, dye);
        ASSERT_EQ(m_model->Parts().size(), starters.size()) << dye;
        for (size_t i = 0; i < starters.size(); ++i) {
            EXPECT_EQ(m_model->Parts()[i].compositeId, starters[i]);
            EXPECT_EQ(m_model->Parts()[i].colour, m_model->Parts()[0].colour) << "one dye for all";
        }
        if (dye == tableDye)
            EXPECT_EQ(m_model->Parts()[0].colour, tableDye);
        else
            EXPECT_EQ(dyes.count(m_model->Parts()[0].colour), 1u) << "a dye of the table";
    }
    m_model->DressDefault(9, tableDye);
    EXPECT_TRUE(m_model->Parts().empty()) << "no starter clothes beyond the chapters";
}

TEST_F(UiChModelTest, TheHighlightComesOffAndOthersStay) {
    m_model->ClearHighlight();  // no model yet: nothing to do
    m_model->SetComposite(Look(1));
    CompositeUpdate();
    ModelAddEffect(m_model->Model(), 4);
    ModelAddEffect(m_model->Model(), 2);
    m_model->ClearHighlight();
    const uint8_t* ids = IModelGet(m_model->Model())->m_effectIds;
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 0);
}

TEST_F(UiChModelTest, ALinkedItemFollowsTheCharacterToANewModel) {
    constexpr uint32_t ITEM_FILE = 0x7111;
    TestModelSkeleton skeleton;
    skeleton.attachKey = LINK_KEYS[0];
    const TestModelGeometry boxes = ModelTestBoxes(1);
    ASSERT_TRUE(TestModelWriteArchive(ITEM_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
    m_model->SetComposite(Look(1));
    CompositeUpdate();
    m_model->LinkItem(MISSING_FILE);
    EXPECT_EQ(m_model->LinkedModel(), nullptr) << "a model that cannot be built is dropped";
    m_model->LinkItem(ITEM_FILE);
    ASSERT_NE(m_model->LinkedModel(), nullptr);
    EXPECT_EQ(IModelGet(m_model->Model())->m_linkedCount, 1u);
    m_model->SetComposite(Look(2));
    EXPECT_EQ(IModelGet(m_model->Model())->m_linkedCount, 1u) << "linked to the new model";
    EXPECT_DEATH(m_model->LinkItem(ITEM_FILE), "!m_linked");
}

TEST_F(UiChModelTest, TheHeadPointIsFoundOnceTheModelIsBuilt) {
    TArray<Vec3> points;
    m_model->FindPoints(0x9A20, &points, nullptr);
    EXPECT_EQ(points.Count(), 0u) << "no model yet";
    m_model->SetComposite(Look(1));
    CompositeUpdate();
    m_model->FindPoints(0x9A20, &points, nullptr);
    EXPECT_EQ(points.Count(), 1u);
}

TEST_F(UiChModelTest, TheModelStandsWhereItIsPlacedFacingTheWayGiven) {
    m_model->SetPosition({10, 20, 0}, Vec3{0, 0, 0});  // no facing: the default
    m_model->SetComposite(Look(1));
    const CModel* model = IModelGet(m_model->Model());
    EXPECT_FLOAT_EQ(model->m_position.x, 10);
    EXPECT_FLOAT_EQ(model->m_forward.y, 1);
    m_model->SetPosition({1, 2, 3}, Vec3{3, 4, 9});  // flattened and made a unit
    EXPECT_FLOAT_EQ(model->m_position.z, 3);
    EXPECT_FLOAT_EQ(model->m_forward.x, 0.6f);
    EXPECT_FLOAT_EQ(model->m_forward.y, 0.8f);
    EXPECT_FLOAT_EQ(model->m_forward.z, 0);
    m_model->SetPosition({1, 2, 3}, 0.0f);
    EXPECT_FLOAT_EQ(model->m_forward.y, 1);
}

}  // namespace
