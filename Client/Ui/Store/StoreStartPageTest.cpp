// The start page in a priced store: the banner type and offer row of the promotion flags,
// the banner's click and the section header's click, and the featured section it fills.

#include "Client/Ui/Store/StoreStartPage.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StorePromoBanner.h"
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

TEST(StorePromoBannerTables, TypesTheirTextsArtAndButton) {
    StoreBannerSpec none = StorePromoBannerSpec(0);
    EXPECT_EQ(none.title, 0u);
    EXPECT_EQ(none.subtitle, 0u);
    EXPECT_NE(none.art, 0u);
    EXPECT_FALSE(StorePromoBannerHasButton(0));
    StoreBannerSpec three = StorePromoBannerSpec(3);
    EXPECT_NE(three.title, 0u);
    EXPECT_NE(three.subtitle, 0u);
    EXPECT_EQ(three.art, 0u);
    EXPECT_TRUE(StorePromoBannerHasButton(3));
    for (uint32_t type = 13; type <= 15; ++type) {
        StoreBannerSpec spec = StorePromoBannerSpec(type);
        EXPECT_TRUE(spec.gold) << type;
        EXPECT_EQ(spec.title, 0u) << type;
        EXPECT_EQ(spec.subtitle, 94706u) << type;
    }
    EXPECT_TRUE(StorePromoBannerSpec(4).alt);
    EXPECT_TRUE(StorePromoBannerHasButton(22));
    EXPECT_EQ(StorePromoBannerSpec(22).subtitle, 0u);
    EXPECT_FALSE(StorePromoBannerHasButton(12));
    EXPECT_EQ(StorePromoBannerStripWidth(1024, STORE_BANNER_WIDTH), 0.0f);
    EXPECT_EQ(StorePromoBannerStripWidth(1280, STORE_BANNER_WIDTH), 128.0f);
    EXPECT_EQ(StorePromoBannerStripWidth(800, STORE_BANNER_WIDTH), 0.0f);
}

TEST_F(StoreStartPageTest, BannerChildrenByType) {
    OpenPriced();
    struct Case {
        uint32_t type;
        bool texts, button;
        uint32_t color;
    } cases[] = {{0, false, false, 0xffffffff}, {3, true, true, 0xffffffff}, {13, true, false, STORE_BANNER_GOLD},
                 {12, true, false, 0xffffffff}};
    uint32_t code = 80;
    for (const Case& c : cases) {
        uint32_t banner = FrameCreate(m_parent, 0, code++, StorePromoBanner, c.type, nullptr);
        EXPECT_NE(FrameGetChild(banner, STORE_BANNER_CHILD_PICTURE), 0u);
        EXPECT_NE(FrameGetChild(banner, STORE_BANNER_CHILD_STRIP_LEFT), 0u);
        EXPECT_EQ(FrameGetChild(banner, STORE_BANNER_CHILD_TITLE) != 0, c.texts) << c.type;
        EXPECT_EQ(FrameGetChild(banner, STORE_BANNER_CHILD_SUBTITLE) != 0, c.texts) << c.type;
        EXPECT_EQ(FrameGetChild(banner, STORE_BANNER_CHILD_BUTTON) != 0, c.button) << c.type;
        EXPECT_EQ(IStorePromoBannerGetSubtitleColor(banner), c.color) << c.type;
    }
}

}  // namespace
