// Item tiles and the featured section of the start page in a priced store: which featured
// rows become tiles, the selection mark of the open item, a tile's click and the pictures'
// ready broadcasts.

#include "Client/Ui/Store/StoreTile.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Frame/FrMouse.h"

#include <vector>

namespace {

class StoreTileTest : public StoreFixture {
protected:
    // The store priced for the rows, each at 4.99.
    void OpenWithRows(const std::vector<uint32_t>& rows, uint32_t promotionFlags = 0) {
        OpenStore(promotionFlags);
        AnswerInit(0);
        std::vector<std::pair<uint32_t, float>> items;
        for (uint32_t row : rows)
            items.push_back({StoreItemGetProductCode(row), 4.99f});
        AnswerCatalog(items);
    }
    // A section frame whose child 1 is the tile list, filled.
    std::vector<uint32_t> Fill() {
        uint32_t section = FrameCreate(m_parent, 0, 50, FrameDefProc, 0, nullptr);
        uint32_t list = FrameCreate(section, 0, 1, CtlFrameListProc, 0, nullptr);
        StoreStartSectionFill(section);
        std::vector<uint32_t> codes;
        uint32_t code = 0;
        for (uint32_t item = CtlFrameListGetRelatedItem(list, CTL_FRAME_LIST_RELATION_FIRST, 0, &code); item;
             item = CtlFrameListGetRelatedItem(list, CTL_FRAME_LIST_RELATION_NEXT, code, &code))
            codes.push_back(code);
        return codes;
    }
    // Rows of the list among the given ones that the store locale offers.
    static std::vector<uint32_t> Offered(const std::vector<uint32_t>& rows) {
        std::vector<uint32_t> offered;
        for (uint32_t row : rows) {
            uint32_t locale = ConstStoreGetItem(row)->locale;
            if (locale == 0 || locale == StoreGetLocale())
                offered.push_back(row);
        }
        return offered;
    }
};

TEST(StoreTileTables, FeaturedRowsTakeTheFirstMatchingPromotionBit) {
    EXPECT_EQ(StoreFeaturedRows(0)[0], 61);
    EXPECT_EQ(StoreFeaturedRows(0x800 | 0x1000)[0], 87);
    EXPECT_EQ(StoreFeaturedRows(0x1000 | 0x2000)[3], 100);
    EXPECT_EQ(StoreFeaturedRows(0x4000)[0], 59);
    EXPECT_EQ(StoreFeaturedRows(0x10000)[2], 88);
    EXPECT_EQ(StoreFeaturedRows(0x20)[5], 19);
}

TEST(StoreTileTables, PictureSizesByRowAndKind) {
    struct Case {
        uint32_t row, w, h;
    } cases[] = {{37, 185, 256}, {42, 185, 256}, {54, 230, 230}, {56, 256, 256}};
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        StoreTilePictureSize(c.row, &w, &h);
        EXPECT_EQ(w, c.w) << c.row;
        EXPECT_EQ(h, c.h) << c.row;
    }
    for (uint32_t row = 0; row < STORE_ITEMS; ++row) {
        if ((row >= 37 && row <= 42) || row == 54 || row == 56)
            continue;
        uint32_t kind = ConstStoreGetItem(row)->previewKind, w = 0, h = 0;
        StoreTilePictureSize(row, &w, &h);
        EXPECT_EQ(w, kind == 1 || kind == 3 ? 185u : 256u) << row;
        EXPECT_EQ(h, 256u) << row;
    }
}

TEST_F(StoreTileTest, ARowWithoutAPriceLeavesItsFeaturedSlotEmpty) {
    OpenWithRows({58, 49, 87, 89, 19});
    EXPECT_EQ(Fill(), Offered({58, 49, 87, 89, 19}));
}

TEST_F(StoreTileTest, EmptySlotsAreSkipped) {
    OpenWithRows({70, 79, 98}, 0x1000);
    std::vector<uint32_t> tiles = Fill();
    EXPECT_LE(tiles.size(), 3u);
    EXPECT_EQ(tiles, Offered({70, 79, 98}));
}

TEST_F(StoreTileTest, ShowingDetailsMarksOnlyThatRowsCategoryTile) {
    OpenWithRows({7, 8});
    uint32_t list = FrameCreate(m_parent, 0, 51, CtlFrameListProc, 0, nullptr);
    uint32_t tile7 = CtlFrameListAddItem(list, 0, 7, StoreItemTile, 7);
    uint32_t tile8 = CtlFrameListAddItem(list, 0, 8, StoreItemTile, 8);
    uint32_t compact7 = CtlFrameListAddItem(list, STORE_FEATURED_STYLES, 9, StoreItemTile, 7);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 7, 0);
    EXPECT_TRUE(IStoreTileIsMarked(tile7));
    EXPECT_FALSE(IStoreTileIsMarked(tile8));
    EXPECT_FALSE(IStoreTileIsMarked(compact7));
    FrameSendMessage(tile8, STORE_TILE_MSG_MARK, 8, 0);
    FrameSendMessage(tile7, STORE_TILE_MSG_MARK, 8, 0);
    EXPECT_FALSE(IStoreTileIsMarked(tile7));
    EXPECT_TRUE(IStoreTileIsMarked(tile8));
    EXPECT_EQ(FrameSendMessage(tile8, STORE_TILE_MSG_GET_ROW, 0, 0), 8u);
}

TEST_F(StoreTileTest, AClickOpensTheRowsDetailsInItsCategory) {
    OpenWithRows({7});
    uint32_t list = FrameCreate(m_parent, 0, 51, CtlFrameListProc, 0, nullptr);
    uint32_t tile = CtlFrameListAddItem(list, 0, 7, StoreItemTile, 7);
    FrameMouseMsg mouse = {};
    mouse.button = 1;
    IFrameSendMessage(IFrameGet(tile), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&mouse, 0);
    EXPECT_NE(IStoreFrameGetDetailRow(m_store), 7u);
    mouse.button = 0;
    IFrameSendMessage(IFrameGet(tile), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&mouse, 0);
    EXPECT_EQ(IStoreFrameGetDetailRow(m_store), 7u);
    EXPECT_EQ(State(), STORE_STATE_STORE_START + ConstStoreGetItem(7)->category);
}

TEST_F(StoreTileTest, AReadyBroadcastForTheSecondFileLeavesThePictureUnset) {
    OpenWithRows({7});
    uint32_t list = FrameCreate(m_parent, 0, 51, CtlFrameListProc, 0, nullptr);
    uint32_t tile = CtlFrameListAddItem(list, 0, 7, StoreItemTile, 7);
    const ConstStoreItem* item = ConstStoreGetItem(7);
    ASSERT_NE(item->previewFiles[0], item->picture);
    FrameBroadcastMessage(STORE_MSG_FILE_READY, item->previewFiles[0], 0);
    EXPECT_FALSE(IStoreTileHasPicture(tile));
}

}  // namespace
