// Mannequins over the composite test world: each set dresses a new player composite (the old
// one and its model closed), placed where the last place said, in the mannequin's pose and
// size; removal closes both and keeps the place.

#include "Client/AgentView/AvMannequin.h"

#include "Base/Rtl/Handle.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsPlayer.h"
#include "Client/Composite/CpsTestWorld.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

using namespace CpsTest;

namespace {

constexpr unsigned PROFESSION = 1;

class AvMannequinTest : public CpsTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CpsTestWorld::SetUp());
        // A skeleton for every race of the profession and two armour items.
        TestCompositeData data;
        data.races = 3;
        const uint16_t skeleton = data.Add({1, PROFESSION, 0, {{0, SKELETON_FILE}, {5, SKELETON_FILE}}});
        for (unsigned race = 0; race < 3; ++race)
            data.lists[{race, PROFESSION, 1}] = {skeleton};
        m_item = data.Add({15, PROFESSION, 0, {{0, PART_FILE}, {1, ARMOUR_TEXTURE}, {5, PART_FILE}}});
        m_overlay = data.Add({17, PROFESSION, 0x4000, {{0, PART_FILE}, {1, ARMOUR_TEXTURE}}});
        const std::string bytes = data.Bytes();
        ASSERT_TRUE(CompositeDataParse((uint32_t)bytes.size(), bytes.data()));
        m_log.Read();
    }
    void TearDown() override {
        AvMannequinShutdown();
        CpsTestWorld::TearDown();
    }
    static uint32_t Look() { return CharDataAppearanceMake(3, (int32_t)PROFESSION); }
    void Set(uint32_t slot, unsigned count) {
        const uint32_t ids[AV_MANNEQUIN_ITEMS] = {m_item, m_overlay, 0, 0, 0};
        const uint32_t colours[AV_MANNEQUIN_ITEMS] = {NO_DYE, NO_DYE, 0, 0, 0};
        const uint8_t dyes[AV_MANNEQUIN_ITEMS] = {};
        AvMannequinSet(slot, Look(), count, ids, colours, dyes);
    }
    static CICompositePlayer* Player(uint32_t slot) {
        const AvMannequinRecord* record = AvMannequinFind(slot);
        return record ? ICompositeGetPlayer(record->composite) : nullptr;
    }

    uint16_t m_item = 0, m_overlay = 0;
};

TEST_F(AvMannequinTest, APlaceBeforeTheSetIsWhereTheDressedModelStands) {
    const float point[3] = {10, 20, 30}, facing[2] = {0, -1};
    AvMannequinPlace(3, point, facing);
    ASSERT_NE(AvMannequinFind(3), nullptr);
    EXPECT_EQ(AvMannequinFind(3)->composite, nullptr);
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);

    Set(3, 2);
    const AvMannequinRecord* record = AvMannequinFind(3);
    ASSERT_TRUE(record->composite);
    ASSERT_TRUE(record->model);
    const CModel* model = IModelGet(record->model);
    EXPECT_EQ(model->m_position.x, 10.0f);
    EXPECT_EQ(model->m_position.y, 20.0f);
    EXPECT_EQ(model->m_position.z, 30.0f);
    EXPECT_EQ(model->m_forward.y, -1.0f);
    EXPECT_EQ(model->m_forward.z, 0.0f);
    // The appearance's own scale is replaced by the mannequin's.
    EXPECT_FLOAT_EQ(ModelGetScale(record->model), AV_MANNEQUIN_SCALE);
    // The model is the composite's own.
    HModel own = CompositeGetModel(record->composite);
    EXPECT_EQ(IModelGet(own), model);
    HandleClose(own);
    // Both items are worn, each on its component.
    CICompositePlayer* player = Player(3);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_componentItem[3].m_id, m_item);
    EXPECT_EQ(player->m_componentItem[2].m_id, m_overlay);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    // A place moves nothing until the next set.
    const float later[3] = {50, 60, 70}, ahead[2] = {1, 0};
    AvMannequinPlace(3, later, ahead);
    EXPECT_EQ(model->m_position.x, 10.0f);
}

TEST_F(AvMannequinTest, ASetTwiceClosesTheOldCompositeAndModel) {
    Set(5, 1);
    Set(6, 1);
    EXPECT_EQ(ICompositeGetLiveCount(), 2u);
    HModel first = HandleDuplicate(AvMannequinFind(5)->model);
    const CModel* firstModel = IModelGet(first);
    // The composite's and the record's handles go with the old composite; ours stays.
    const int32_t held = firstModel->GetRefCount();

    Set(5, 0);
    EXPECT_EQ(ICompositeGetLiveCount(), 2u) << "the old composite is gone";
    EXPECT_EQ(firstModel->GetRefCount(), held - 2);
    EXPECT_NE(IModelGet(AvMannequinFind(5)->model), firstModel);
    HandleClose(first);
    // A count of 0 is the bare appearance: no item parts.
    CICompositePlayer* player = Player(5);
    ASSERT_NE(player, nullptr);
    for (const CompositeComponent& part : player->m_componentItem)
        EXPECT_FALSE(part.IsSet());
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

TEST_F(AvMannequinTest, RemovalClosesBothAndKeepsThePlace) {
    const float point[3] = {1, 2, 3}, facing[2] = {1, 0};
    AvMannequinPlace(7, point, facing);
    Set(7, 2);
    AvMannequinRemove(7);
    AvMannequinRemove(8);  // never used: nothing happens
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);
    const AvMannequinRecord* record = AvMannequinFind(7);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->composite, nullptr);
    EXPECT_EQ(record->model, nullptr);
    EXPECT_EQ(record->position.z, 3.0f);
    EXPECT_EQ(AvMannequinFind(8), nullptr);
    EXPECT_TRUE(m_log.ReadErrors().empty());

    // Dressed again where it stood; shutdown lets go of everything.
    Set(7, 1);
    EXPECT_EQ(IModelGet(AvMannequinFind(7)->model)->m_position.x, 1.0f);
    AvMannequinShutdown();
    EXPECT_EQ(ICompositeGetLiveCount(), 0u);
    EXPECT_EQ(AvMannequinFind(7), nullptr);
}

}  // namespace
