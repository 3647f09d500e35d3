// The store's skill list over a skill table of the test's own: which skills a pack lists and
// counts, the groups' headers, the lines of two, the names arriving one by one with each
// group sorted once complete, and a rebuild that a late name does not reach.

#include "Client/Ui/Store/StoreSkillList.h"

#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Char/Cli/CharCliSkillNext.h"
#include "Client/Const/Tool/ConstSkill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Skill {
    uint32_t id, campaign, profession;
    uint32_t flags = 0;
    uint8_t group = 1;
};

class StoreSkillListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_rows.assign(SKILLS, ConstSkillData{});
        for (uint32_t id = 0; id < SKILLS; ++id) {
            m_rows[id].id = id;
            m_rows[id].name = 1000 + id;
        }
    }
    void TearDown() override { CharCliSkillSetTable(nullptr, 0); }
    void Use(const std::vector<Skill>& skills) {
        for (const Skill& s : skills) {
            ConstSkillData& row = m_rows[s.id];
            row.chapter = s.campaign;
            row.profession = (uint8_t)s.profession;
            row.flags = s.flags;
            row.group = s.group;
        }
        CharCliSkillSetTable(m_rows.data(), SKILLS);
    }
    static uint32_t Key(uint32_t c, uint32_t p, uint32_t id) { return c << 24 | p << 16 | id; }
    // The lines as skill ids, in item order.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Lines() const {
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> lines;
        StoreSkillListWalkLines(
            m_model,
            [](void* user, uint32_t item, const StoreSkillRecord pair[2]) {
                ((decltype(lines)*)user)->push_back({item, {pair[0].skillId, pair[1].skillId}});
            },
            &lines);
        return lines;
    }
    std::vector<ConstSkillData> m_rows;
    StoreSkillListModel m_model;
};

TEST_F(StoreSkillListModelTest, TheIteratorGivesTheOfferedSkillsOfOneCampaignAndProfession) {
    Use({{5, 1, 2}, {9, 1, 2, 0, 0}, {12, 1, 3}, {20, 2, 2}, {3000, 1, 2}});
    uint32_t cursor = 0, id = 0;
    std::vector<uint32_t> seen;
    while (CharCliSkillNext(1, 2, &cursor, &id))
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<uint32_t>{5, 3000})) << "group 0, other professions and campaigns left out";
    // Id 0 is never given, even when its row matches.
    Use({{0, 0, 0}});
    cursor = 0;
    EXPECT_FALSE(CharCliSkillNext(0, 0, &cursor, &id) && id == 0);
}

TEST_F(StoreSkillListModelTest, PacksCountCoreAndCampaignSkillsApartOrAllTogether) {
    // Campaign 1: professions 1 and 3 have skills, 2 none; core skills for profession 1; an
    // excluded skill of each kind.
    Use({{10, 1, 1}, {11, 1, 1}, {12, 1, 3}, {13, 0, 1}, {14, 0, 1}, {15, 1, 1, 0x80000}, {16, 1, 3, 0x2000000}});
    struct Case {
        uint32_t row;
        StoreSkillCounts counts;
        bool emptyHeaderShown;
        uint32_t items;  // headers of professions 0 to 6 and the lines
    };
    const Case cases[] = {
        {27, {2, 3}, true, 7 + 2 + 1},  // with core: profession 1 lists 10, 11, 13, 14 (two lines)
        {50, {0, 3}, false, 7 + 1 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        StoreSkillCounts counts = StoreSkillListBuild(&m_model, c.row);
        EXPECT_EQ(counts.a, c.counts.a);
        EXPECT_EQ(counts.b, c.counts.b);
        EXPECT_EQ(m_model.itemCount, c.items);
        const unsigned empty = 1 * STORE_SKILL_PROFESSIONS + 2;
        EXPECT_TRUE(m_model.present[empty]);
        EXPECT_EQ(m_model.headerShown[empty], c.emptyHeaderShown);
        EXPECT_TRUE(m_model.headerShown[1 * STORE_SKILL_PROFESSIONS + 1]);
    }
    // A row that is no pack empties the list.
    StoreSkillCounts none = StoreSkillListBuild(&m_model, 19);
    EXPECT_EQ(none.a + none.b, 0u);
    EXPECT_EQ(m_model.itemCount, 0u);
}

TEST_F(StoreSkillListModelTest, FiveSkillsMakeThreeLinesTheLastHalfEmpty) {
    Use({{21, 4, 0}, {22, 4, 0}, {23, 4, 0}, {24, 4, 0}, {25, 4, 0}});
    std::vector<uint32_t> keys;
    StoreSkillListBuild(
        &m_model, 53, [](void* user, uint32_t key, uint32_t) { ((std::vector<uint32_t>*)user)->push_back(key); },
        &keys);
    EXPECT_EQ(keys, (std::vector<uint32_t>{Key(4, 0, 21), Key(4, 0, 22), Key(4, 0, 23), Key(4, 0, 24), Key(4, 0, 25)}));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, 1u) << "after the header";
    EXPECT_EQ(lines[2].second, (std::vector<uint32_t>{25, 0}));
}

TEST_F(StoreSkillListModelTest, AGroupSortsByNameOnceItsLastNameComesOthersStayUnsorted) {
    Use({{31, 2, 0}, {32, 2, 0}, {33, 2, 0}, {34, 2, 1}, {35, 2, 1}});
    StoreSkillListBuild(&m_model, 51);
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(2, 0, 31), u"Zeal"));
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(2, 1, 35), u"Aegis"));
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(2, 0, 32), u"Mend"));
    // An empty decoded text still counts as come.
    EXPECT_TRUE(StoreSkillListNameArrived(&m_model, Key(2, 0, 33), u""));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second, (std::vector<uint32_t>{33, 32})) << "sorted: the empty name first, then Mend, Zeal";
    EXPECT_EQ(lines[1].second, (std::vector<uint32_t>{31, 0}));
    EXPECT_EQ(lines[2].second, (std::vector<uint32_t>{34, 35})) << "still waiting: in id order";
    EXPECT_EQ(std::u16string(m_model.records[2 * STORE_SKILL_PROFESSIONS + 1][1].name), u"Aegis");
}

TEST_F(StoreSkillListModelTest, ALateNameOfAnOlderListChangesNothing) {
    Use({{41, 1, 0}, {42, 2, 0}, {43, 2, 0}});
    StoreSkillListBuild(&m_model, 27);
    StoreSkillListBuild(&m_model, 28);
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(1, 0, 41), u"Old"));
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(2, 0, 41), u"Wrong group"));
    EXPECT_FALSE(StoreSkillListNameArrived(&m_model, Key(9, 0, 42), u"No campaign"));
    for (const StoreSkillRecord& record : m_model.records[2 * STORE_SKILL_PROFESSIONS])
        EXPECT_EQ(record.name[0], u'\0') << record.skillId;
    // A name too long for the record is cut to fit.
    std::u16string longName(300, u'x');
    StoreSkillListNameArrived(&m_model, Key(2, 0, 42), longName.c_str());
    EXPECT_EQ(std::u16string(m_model.records[2 * STORE_SKILL_PROFESSIONS][0].name).size(),
              STORE_SKILL_NAME_CHARS - 1);
}

}  // namespace
