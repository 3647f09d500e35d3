// The card selector's window driven by frame messages: the pointer's presses and hovering
// picked against the cards on their path.
#include "Client/Ui/UiCardSelect.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"

#include <vector>

namespace {

struct Told {
    uint32_t code;
    uint32_t first;
    uint32_t second;
    bool operator==(const Told& o) const { return code == o.code && first == o.first && second == o.second; }
};

class UiCardSelectFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.code == UI_CARD_SELECT_NOTIFY_UNAVAILABLE) {
                m_told.push_back({n.code, (uint32_t)n.data, 0});
            } else if (n.data) {
                const UiCardSelectNotifyData& data = *(const UiCardSelectNotifyData*)n.data;
                m_told.push_back({n.code, data.flag, data.index});
            }
            return false;
        };
        m_cards = FrameCreate(m_parent, 0, 2, UiCardSelectProc, (uintptr_t)&PARAMS, nullptr);
        for (uint32_t i = 0; i < 3; ++i) {
            UiCardSelectAddMsg add = {1, 0, 0, 0, 1, 1};
            FrameSendMessage(m_cards, UI_CARD_SELECT_MSG_ADD, (uintptr_t)&add, 0);
        }
        FrameLayoutMsg layout = {};
        layout.clientWidth = 800;
        layout.clientHeight = 600;
        Send(FRAME_MSG_LAYOUT, &layout);
        for (int frame = 0; frame < 200; ++frame)
            Prepare();
        m_told.clear();
    }
    void Send(uint32_t msgId, const void* wparam) {
        IFrameSendMessage(IFrameGet(m_cards), msgId, (uintptr_t)wparam, 0);
    }
    void Prepare() {
        float dt = 0.01f;
        Send(FRAME_MSG_PREPARE, &dt);
    }
    // The middle card stands at the control's centre; the outer ones at a sixth from its edges.
    void Press(float x, float y, uint32_t clicks) {
        FrameMouseMsg msg = {};
        msg.flags = clicks;
        msg.x = x;
        msg.y = y;
        msg.over = 1;
        msg.buttonState = 1;
        Send(FRAME_MSG_MOUSE_DOWN, &msg);
    }

    static constexpr UiCardSelectParams PARAMS = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
    uint32_t m_cards = 0;
    std::vector<Told> m_told;
};

TEST_F(UiCardSelectFrameTest, APressSelectsAnActivatingPressConfirms) {
    Press(400, 300, 0);
    EXPECT_EQ(m_told, (std::vector<Told>{{UI_CARD_SELECT_NOTIFY_SELECT, 0, 1}}));
    int32_t selected = -1;
    FrameSendMessage(m_cards, UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
    EXPECT_EQ(selected, 1);
    m_told.clear();
    Press(400, 300, 1);
    EXPECT_EQ(m_told, (std::vector<Told>{{UI_CARD_SELECT_NOTIFY_SELECT, 1, 1}}));
    // Between the cards nothing is met.
    m_told.clear();
    Press(400, 5, 0);
    EXPECT_TRUE(m_told.empty());
}

TEST_F(UiCardSelectFrameTest, AnUnavailableCardTellsOfItself) {
    FrameSendMessage(m_cards, UI_CARD_SELECT_MSG_SET_UNAVAILABLE, 1, 0);
    Press(400, 300, 1);
    EXPECT_EQ(m_told, (std::vector<Told>{{UI_CARD_SELECT_NOTIFY_UNAVAILABLE, 1, 0}}));
}

TEST_F(UiCardSelectFrameTest, TheSharedBodyGoesWithTheLastCard) {
    EXPECT_EQ(UiCardSelectBodyCount(), 3u);
    EXPECT_TRUE(UiCardSelectBodyExists());
    uint32_t other = FrameCreate(m_parent, 0, 3, UiCardSelectProc, (uintptr_t)&PARAMS, nullptr);
    UiCardSelectAddMsg add = {1, 0, 0, 0, 1, 1};
    FrameSendMessage(other, UI_CARD_SELECT_MSG_ADD, (uintptr_t)&add, 0);
    EXPECT_EQ(UiCardSelectBodyCount(), 4u);
    FrameSendMessage(m_cards, UI_CARD_SELECT_MSG_REMOVE_ALL, 0, 0);
    EXPECT_EQ(UiCardSelectBodyCount(), 1u);
    EXPECT_TRUE(UiCardSelectBodyExists());
    FrameDestroy(other);
    EXPECT_EQ(UiCardSelectBodyCount(), 0u);
    EXPECT_FALSE(UiCardSelectBodyExists());
}

// A gamepad's pointer asks where to land: on the centre of the card nearest it across the
// control, a point that a press then meets on that very card.
TEST_F(UiCardSelectFrameTest, TheGamepadPointerLandsOnTheNearestCardsCentre) {
    struct Case {
        float hotX;
        uint32_t card;
    };
    const Case cases[] = {{400, 1}, {380, 1}, {420, 1}};
    for (const Case& c : cases) {
        Vec2 hot = {c.hotX, 100};
        FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
        IFrameSendMessage(IFrameGet(m_cards), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
        ASSERT_NE(query.x, FRAME_GAMEPAD_NO_POINT) << c.hotX;
        EXPECT_NEAR(query.x, 400, 1) << c.hotX;
        EXPECT_NEAR(query.y, 300, 1) << c.hotX;
        m_told.clear();
        Press(query.x, query.y, 0);
        ASSERT_EQ(m_told.size(), 1u) << c.hotX;
        EXPECT_EQ(m_told[0].second, c.card) << c.hotX;
    }
    // Every answer is the centre of a card a press meets, wherever the pointer starts.
    for (float hotX = 0; hotX <= 800; hotX += 100) {
        Vec2 hot = {hotX, 300};
        FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
        IFrameSendMessage(IFrameGet(m_cards), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
        ASSERT_NE(query.x, FRAME_GAMEPAD_NO_POINT) << hotX;
        m_told.clear();
        Press(query.x, query.y, 0);
        EXPECT_EQ(m_told.size(), 1u) << hotX;
    }
    // With every card removed the question is left unanswered.
    FrameSendMessage(m_cards, UI_CARD_SELECT_MSG_REMOVE_ALL, 0, 0);
    Vec2 hot = {400, 300};
    FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, 0, 0};
    IFrameSendMessage(IFrameGet(m_cards), FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
    EXPECT_EQ(query.x, FRAME_GAMEPAD_NO_POINT);
}

// A sideways flick is taken by the control (the pointer moves to the next card's centre that
// way while it is in force); an upright one is left to the frames around it.
TEST_F(UiCardSelectFrameTest, ASidewaysFlickIsTakenAnUprightOneIsNot) {
    struct Case {
        float dirX, dirY;
        uint32_t handled;
    };
    const Case cases[] = {{1, 0, 1}, {-1, 0, 1}, {0.7f, 0.7f, 1}, {0, 1, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        FrameGamepadFlickMsg flick = {400, 300, c.dirX, c.dirY};
        uint32_t handled = 0;
        IFrameSendMessage(IFrameGet(m_cards), FRAME_MSG_GAMEPAD_FLICK, (uintptr_t)&flick, (uintptr_t)&handled);
        EXPECT_EQ(handled, c.handled) << c.dirX << " " << c.dirY;
    }
}

}  // namespace
