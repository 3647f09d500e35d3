// The start page in a priced store: the banner type and offer row of the promotion flags,
// the banner's click and the section header's click, and the featured section it fills.

#include "Client/Ui/Store/StoreStartPage.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Frame/FrMouse.h"

namespace {

class StoreStartPageTest : public StoreFixture {
protected:
    uint32_t Open(uint32_t flags) {
        OpenPriced(flags);
        return FrameCreate(m_parent, 0, 70, StoreStartPageProc, 0, nullptr);
    }
    void Click(uint32_t frame) {
        FrameMouseMsg mouse = {};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&mouse, 0);
    }
};

TEST(StoreStartTables, BannerAndOfferTakeTheirOwnFirstMatch) {
    struct Case {
        uint32_t flags, banner, row;
    } cases[] = {
        {0, 12, STORE_ROW_NONE}, {0x20 | 0x8, 4, 73}, {0x4, 1, STORE_ROW_NONE}, {0x40000 | 0x80, 20, 95},
        {0x100, 10, STORE_ROW_NONE}, {0x400, 12, 87}, {0x20000, 19, 92}, {0x1000, 12, STORE_ROW_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreStartBannerType(c.flags), c.banner) << c.flags;
        EXPECT_EQ(StoreStartOfferRow(c.flags), c.row) << c.flags;
    }
}

TEST_F(StoreStartPageTest, WithoutAFlagTheDefaultBannerDoesNothing) {
    uint32_t page = Open(0);
    uint32_t banner = FrameGetChild(page, STORE_START_CHILD_BANNER);
    EXPECT_EQ(IStorePromoBannerGetType(banner), 12u);
    uint32_t state = State(), row = IStoreFrameGetDetailRow(m_store);
    Click(banner);
    EXPECT_EQ(State(), state);
    EXPECT_EQ(IStoreFrameGetDetailRow(m_store), row);
}

TEST_F(StoreStartPageTest, TheBannerAndTheOfferAreChosenApart) {
    uint32_t page = Open(0x20 | 0x8);
    uint32_t banner = FrameGetChild(page, STORE_START_CHILD_BANNER);
    EXPECT_EQ(IStorePromoBannerGetType(banner), 4u);
    Click(banner);
    EXPECT_EQ(IStoreFrameGetDetailRow(m_store), 73u);
    EXPECT_EQ(State(), STORE_STATE_STORE_START + ConstStoreGetItem(73)->category);
}

TEST_F(StoreStartPageTest, TheSectionHeaderOpensTheUpgrades) {
    uint32_t page = Open(0);
    uint32_t section = IStoreStartPageGetSection(page);
    ASSERT_NE(section, 0u);
    EXPECT_NE(FrameGetChild(section, STORE_SECTION_CHILD_LIST), 0u);
    Click(FrameGetChild(section, STORE_SECTION_CHILD_HEADER));
    EXPECT_EQ(State(), STORE_STATE_STORE_START + 1);
}

}  // namespace
