// The store's backdrop: the scene, colour and music of a state and of a detail row, the
// springs from the near-black start, the overlay's states, and the store frame moving its
// targets as states and details change.

#include "Client/Ui/Store/StoreScene.h"

#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StoreFrameImpl.h"

namespace {

TEST(StoreSceneRulesTest, TheSceneOfAStateOrOfTheDetailRow) {
    struct Case {
        const char* name;
        uint32_t state, row, scene;
        Vec3 colour;
        uint32_t music;
    };
    const Case cases[] = {
        {"row 7 in the campaigns", STORE_STATE_STORE_CAMPAIGN, 7, 1, {95, 66, 22}, 0x41bdbc26},
        {"row 7 kept into the checkout", STORE_STATE_CHECKOUT, 7, 1, {95, 66, 22}, 0x41bdbc26},
        {"the start page ignores the row", STORE_STATE_DISPLAY, 7, 0, {77, 37, 26}, 0},
        {"no row: the state's", STORE_STATE_STORE_UPGRADE, STORE_ROW_NONE, 4, {37, 75, 43}, 0},
        {"a row without an entry", STORE_STATE_PROMO, 20, 2, {60, 25, 39}, 0},
        {"row 29", STORE_STATE_STORE_UPGRADE, 29, 3, {113, 63, 106}, 0x6838b489},
        {"row 16", STORE_STATE_CONFIRMATION, 16, 2, {60, 25, 39}, 0xf1145736},
        {"row 48", STORE_STATE_CHECKOUT, 48, 0, {4, 16, 97}, 0xa916deda},
        {"row 49", STORE_STATE_CONFIRMATION, 49, 4, {95, 66, 22}, 0},
        {"a state beyond the last", 99, STORE_ROW_NONE, 0, {0, 51, 153}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSceneChoice choice = StoreSceneChoose(c.state, c.row);
        EXPECT_EQ(choice.scene, c.scene);
        EXPECT_EQ(choice.colour.x, c.colour.x);
        EXPECT_EQ(choice.colour.y, c.colour.y);
        EXPECT_EQ(choice.colour.z, c.colour.z);
        EXPECT_EQ(choice.music, c.music);
    }
}

TEST(StoreSceneRulesTest, NoOverlayOnThePromotionAndStartPages) {
    EXPECT_LT(StoreSceneOverlayCut(STORE_STATE_PROMO), 0.0f);
    EXPECT_LT(StoreSceneOverlayCut(STORE_STATE_DISPLAY), 0.0f);
    EXPECT_EQ(StoreSceneOverlayCut(STORE_STATE_STORE_CAMPAIGN), 105.0f);
    EXPECT_EQ(StoreSceneOverlayCut(STORE_STATE_STORE_UPGRADE), 105.0f);
    EXPECT_EQ(StoreSceneOverlayCut(STORE_STATE_CHECKOUT), 0.0f);
}

TEST(StoreSceneRulesTest, TheSpringsLeaveTheNearBlackStartAndSettle) {
    StoreScene scene;
    EXPECT_EQ(StoreSceneClearColor(scene), 0xff010000u);
    for (unsigned i = 0; i < STORE_SCENES; ++i)
        EXPECT_EQ(StoreSceneDrawAlpha(scene, i), 0u);
    StoreSceneUpdate(&scene, STORE_STATE_DISPLAY, STORE_ROW_NONE);
    for (int i = 0; i < 15; ++i)
        StoreSceneAdvance(&scene, 1 / 60.0f);
    float quarter = scene.alpha[0].current;
    EXPECT_GT(quarter, 0.5f) << "most of the way in a quarter second";
    EXPECT_LT(quarter, 1.0f);
    for (int i = 0; i < 180; ++i)
        StoreSceneAdvance(&scene, 1 / 60.0f);
    // Within a unit of (77, 37, 26) and of the full drawn alpha 102: the springs only approach.
    uint32_t clear = StoreSceneClearColor(scene);
    EXPECT_EQ(clear >> 24, 0xffu);
    EXPECT_NEAR((double)(clear >> 16 & 0xff), 77, 1);
    EXPECT_NEAR((double)(clear >> 8 & 0xff), 37, 1);
    EXPECT_NEAR((double)(clear & 0xff), 26, 1);
    EXPECT_NEAR((double)StoreSceneDrawAlpha(scene, 0), 102, 1);
    for (unsigned i = 1; i < STORE_SCENES; ++i)
        EXPECT_EQ(StoreSceneDrawAlpha(scene, i), 0u);
}

class StoreSceneTest : public StoreFixture {
protected:
    const StoreScene& Scene() const { return IUi::Store::StoreGet(m_store)->m_scene; }
    unsigned Shown() const {
        for (unsigned i = 0; i < STORE_SCENES; ++i)
            if (Scene().alpha[i].target == 1)
                return i;
        return STORE_SCENES;
    }
};

TEST_F(StoreSceneTest, TheStoreMovesItsBackdropWithStatesAndDetails) {
    OpenStore();
    // While the catalog is awaited no target has been set.
    EXPECT_EQ(Scene().colour.target[0], 1.0f);
    EXPECT_EQ(Shown(), STORE_SCENES);
    AnswerInit(0);
    AnswerCatalog({{3, 4.99f}});
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(Scene().colour.target[0], 77.0f);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    EXPECT_EQ(Shown(), 1u);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 14, 0);
    EXPECT_EQ(Shown(), 3u);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 7, 0);
    StoreShopCartAdd(Cart(), 19);
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    EXPECT_EQ(Shown(), 1u) << "the detail row is kept into the checkout";
    // The start page is scene 0 whatever was opened.
    Tell(STORE_CHILD_BTN_PREV, STORE_NOTIFY_CLICK);
    Tell(STORE_CHILD_BTN_SHOP_PREV, STORE_NOTIFY_CLICK);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(Scene().colour.target[1], 37.0f);
}

}  // namespace
