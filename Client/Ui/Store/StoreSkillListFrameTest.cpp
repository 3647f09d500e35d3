// The skill list as a frame: its frame list's headers and lines for a pack, no line showing
// a skill until a group's names have all come, then that group sorted into its lines and the
// others in their first order, and
// a rebuild for another pack leaving nothing of the first.

#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StoreSkillList.h"

#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Frame/FrText.h"

namespace {

class StoreSkillListFrameTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        m_rows.assign(SKILLS, ConstSkillData{});
        for (uint32_t id = 0; id < SKILLS; ++id)
            m_rows[id].id = id;
        // Campaign 2, profession 0: three skills; profession 1: one elite skill; core
        // profession 0: one skill.
        const uint32_t skills[][3] = {{51, 2, 0}, {52, 2, 0}, {53, 2, 0}, {54, 2, 1}, {55, 0, 0}};
        for (const auto& s : skills) {
            m_rows[s[0]].chapter = s[1];
            m_rows[s[0]].profession = (uint8_t)s[2];
            m_rows[s[0]].group = 1;
        }
        m_rows[54].flags = SKILLFLAG_ELITE;
        CharCliSkillSetTable(m_rows.data(), SKILLS);
        m_list = FrameCreate(m_parent, 0, 9, StoreSkillList, 0, nullptr);
        FrameSetRect(m_list, {0, 0}, {400, 300});
    }
    void TearDown() override {
        FrameDestroy(m_list);
        CharCliSkillSetTable(nullptr, 0);
        StoreFixture::TearDown();
    }
    StoreSkillCounts Fill(uint32_t row) {
        StoreSkillCounts counts = {};
        FrameSendMessage(m_list, STORE_SKILL_LIST_MSG_FILL, row, (uintptr_t)&counts);
        return counts;
    }
    void Name(uint32_t c, uint32_t p, uint32_t id, const char16_t* text) {
        FrameTextDecoded decoded = {(int32_t)(c << 24 | p << 16 | id), text};
        IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    }
    std::vector<uint32_t> Line(uint32_t item) {
        uint32_t ids[2] = {};
        uint32_t frame = CtlFrameListGetItemFrameId(IStoreSkillListGetList(m_list), item);
        EXPECT_TRUE(IStoreSkillLineGet(frame, ids)) << item;
        return {ids[0], ids[1]};
    }
    std::vector<ConstSkillData> m_rows;
    uint32_t m_list = 0;
};

TEST_F(StoreSkillListFrameTest, LinesShowTheirSkillsOnceAGroupsNamesHaveComeSortingThatGroup) {
    StoreSkillCounts counts = Fill(51);
    EXPECT_EQ(counts.a, 0u);
    EXPECT_EQ(counts.b, 4u);
    const uint32_t list = IStoreSkillListGetList(m_list);
    ASSERT_NE(list, 0u);
    // Items: header 0, lines 1 and 2 (profession 0), header 3, line 4 (profession 1), then
    // the headers of professions 2 to 8, hidden as they list nothing.
    EXPECT_TRUE(CtlFrameListIsItemShown(list, 0));
    EXPECT_TRUE(CtlFrameListIsItemShown(list, 3));
    EXPECT_FALSE(CtlFrameListIsItemShown(list, 5));
    EXPECT_EQ(Line(1), (std::vector<uint32_t>{0, 0}));
    Name(2, 0, 53, u"Bane");
    Name(2, 0, 51, u"Wrath");
    EXPECT_EQ(Line(1), (std::vector<uint32_t>{0, 0})) << "no group complete yet";
    Name(2, 1, 54, u"Aura");
    EXPECT_EQ(Line(4), (std::vector<uint32_t>{54, 0}));
    // Profession 0 still waits for a name: shown in id order.
    EXPECT_EQ(Line(1), (std::vector<uint32_t>{51, 52}));
    EXPECT_EQ(Line(2), (std::vector<uint32_t>{53, 0}));
    Name(2, 0, 52, u"Heal");
    EXPECT_EQ(Line(1), (std::vector<uint32_t>{53, 52}));
    EXPECT_EQ(Line(2), (std::vector<uint32_t>{51, 0}));
}

TEST_F(StoreSkillListFrameTest, ARebuildLeavesNothingOfTheFirstPack) {
    EXPECT_EQ(Fill(28).a, 1u);
    const uint32_t list = IStoreSkillListGetList(m_list);
    Fill(53);
    // Campaign 4 lists nothing: eleven hidden headers, no line.
    for (uint32_t item = 0; item < 11; ++item)
        EXPECT_FALSE(CtlFrameListIsItemShown(list, item)) << item;
    EXPECT_EQ(CtlFrameListGetItemFrameId(list, 11), 0u);
    Name(2, 0, 51, u"Late");
    EXPECT_EQ(IStoreSkillListGetModel(m_list)->itemCount, 11u);
}

}  // namespace
