// The details page as a frame in an open store: the add button, price and refusal line by
// the cart, an added unit told to the parent with the row's picture, a skill pack's list
// filled first and its counts kept, the list's toggle and its own close request, and the
// moves of a selection.

#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StoreDetails.h"

#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Engine/Controls/CtlInstance.h"

namespace {

// The page's parent: keeps what an added unit tells it.
std::vector<StoreDetailsAdded> s_added;

class CHost : public CCtlInstance {
public:
    void OnChildNotify(const FrameNotification& note) {
        if (note.code == FRAME_NOTIFY_EX && note.data)
            s_added.push_back(*(const StoreDetailsAdded*)note.data);
    }
};

class StoreDetailsPageTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        s_added.clear();
        OpenPriced();
        m_host = FrameCreate(m_parent, 0, 20, CtlInstanceProc<CHost>, 0, nullptr);
        FrameSetRect(m_host, {0, 0}, {500, 400});
        m_page = FrameCreate(m_host, 0, 0, StoreDetailsPage, 0, nullptr);
        FrameSetRect(m_page, {0, 0}, {500, 400});
    }
    void TearDown() override {
        if (FrameIsValid(m_host))
            FrameDestroy(m_host);
        CharCliSkillSetTable(nullptr, 0);
        StoreFixture::TearDown();
    }
    uint32_t Part(uint32_t code) const { return FrameGetChild(m_page, code); }
    void Show(uint32_t row) { FrameSendMessage(m_page, STORE_DETAILS_MSG_SHOW, row, 0); }
    // A row the cart would take now, of the kind asked.
    uint32_t AddableRow(uint32_t kind) const {
        for (uint32_t row = 0; row < STORE_ITEMS; ++row)
            if (ConstStoreGetItem(row)->previewKind == kind && StoreShopCartGetAddStatus(Cart(), row) == STORE_ADD_OK)
                return row;
        return STORE_ROW_NONE;
    }
    uint32_t m_host = 0, m_page = 0;
};

TEST_F(StoreDetailsPageTest, AnAddedUnitGoesToTheCartAndTellsTheParentUntilTheRowIsFull) {
    const uint32_t row = AddableRow(0);
    ASSERT_NE(row, STORE_ROW_NONE);
    Show(row);
    EXPECT_EQ(IStoreDetailsGetRow(m_page), row);
    EXPECT_TRUE(FrameIsEnabled(Part(STORE_DETAILS_CHILD_ADD)));
    EXPECT_TRUE(FrameIsVisible(Part(STORE_DETAILS_CHILD_PRICE)));
    EXPECT_FALSE(FrameIsVisible(Part(STORE_DETAILS_CHILD_MESSAGE)));
    EXPECT_FALSE(FrameIsVisible(Part(STORE_DETAILS_CHILD_SKILLS_TOGGLE)));
    const uint32_t addable = StoreShopCartGetAddable(Cart(), row, true);
    ASSERT_GT(addable, 0u);
    for (uint32_t i = 0; i < addable; ++i)
        FrameNotify(Part(STORE_DETAILS_CHILD_ADD), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(StoreShopCartGetQuantity(Cart(), row), addable);
    ASSERT_EQ(s_added.size(), (size_t)addable);
    EXPECT_EQ(s_added[0].fileId, ConstStoreGetItem(row)->picture);
    // At its most: neither price nor refusal line, the button off; a further click adds nothing.
    EXPECT_FALSE(FrameIsEnabled(Part(STORE_DETAILS_CHILD_ADD)));
    EXPECT_FALSE(FrameIsVisible(Part(STORE_DETAILS_CHILD_PRICE)));
    EXPECT_FALSE(FrameIsVisible(Part(STORE_DETAILS_CHILD_MESSAGE)));
}

TEST_F(StoreDetailsPageTest, ASkillPackFillsItsListFirstAndTheListClosesOnItsOwnRequest) {
    ASSERT_EQ(ConstStoreGetItem(27)->previewKind, 3u);
    std::vector<ConstSkillData> rows(SKILLS, ConstSkillData{});
    const uint32_t skills[][3] = {{61, 0, 1}, {62, 1, 1}, {63, 1, 2}, {64, 1, 2}};
    for (const auto& s : skills) {
        rows[s[0]].chapter = s[1];
        rows[s[0]].profession = (uint8_t)s[2];
        rows[s[0]].group = 1;
    }
    CharCliSkillSetTable(rows.data(), SKILLS);
    Show(27);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(IStoreDetailsGetCounts(m_page, &a, &b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    const uint32_t toggle = Part(STORE_DETAILS_CHILD_SKILLS_TOGGLE), list = Part(STORE_DETAILS_CHILD_SKILLS);
    EXPECT_TRUE(FrameIsVisible(toggle));
    EXPECT_TRUE(FrameIsVisible(Part(STORE_DETAILS_CHILD_PICTURE)));
    EXPECT_FALSE(FrameIsVisible(list));
    FrameNotify(toggle, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_TRUE(FrameIsVisible(list));
    FrameNotify(list, 8, 1, 0);
    EXPECT_FALSE(FrameIsVisible(list));
    // A text row after the pack hides the pack's parts.
    const uint32_t text = AddableRow(0);
    ASSERT_NE(text, STORE_ROW_NONE);
    Show(text);
    EXPECT_FALSE(FrameIsVisible(toggle));
    EXPECT_FALSE(FrameIsVisible(Part(STORE_DETAILS_CHILD_PICTURE)));
}

TEST_F(StoreDetailsPageTest, ASelectionMovesOnlyThePageShowingTheOldRow) {
    Show(7);
    StoreCartUpdate other = {8, 9};
    FrameBroadcastMessage(STORE_MSG_DETAILS_SELECT, (uintptr_t)&other, 0);
    EXPECT_EQ(IStoreDetailsGetRow(m_page), 7u);
    StoreCartUpdate mine = {7, 11};
    FrameBroadcastMessage(STORE_MSG_DETAILS_SELECT, (uintptr_t)&mine, 0);
    EXPECT_EQ(IStoreDetailsGetRow(m_page), 11u);
}

}  // namespace
