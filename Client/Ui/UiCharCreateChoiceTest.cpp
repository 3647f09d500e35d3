// The creation choice panel's answers: Next, an activating press on a card, and Back.
#include "Client/Ui/UiCharCreateChoice.h"

#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

#include <utility>
#include <vector>

namespace {

class UiCharCreateChoiceTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
                const FrameNotification& n = *(const FrameNotification*)wparam;
                m_told.push_back({n.code, n.data});
            }
            return false;
        };
        m_panel = FrameCreate(m_parent, 0x80, 2, UiCharCreateChoiceProc, 0, nullptr);
        m_told.clear();
    }
    void Click(uint32_t child) { FrameNotify(FrameGetChild(m_panel, child), FRAME_NOTIFY_EX, 0, 0); }
    uint32_t Cards() { return FrameGetChild(m_panel, UI_CHAR_CREATE_CHOICE_CHILD_CARDS); }

    uint32_t m_panel = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> m_told;
};

using Told = std::vector<std::pair<uint32_t, uintptr_t>>;

TEST_F(UiCharCreateChoiceTest, NextAloneConfirmsTheFirstCard) {
    ASSERT_TRUE(Cards());
    Click(UI_CHAR_CREATE_CHOICE_CHILD_NEXT);
    EXPECT_EQ(m_told, (Told{{UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN, UI_CHAR_CREATE_CHOICE_PVM}}));
}

TEST_F(UiCharCreateChoiceTest, CardsAreChosenByAnActivatingPressOnly) {
    // A plain selection only moves the choice, which Next then confirms.
    UiCardSelectNotifyData plain = {0, UI_CHAR_CREATE_CHOICE_PVP};
    FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_SELECT, UI_CHAR_CREATE_CHOICE_PVP, 0);
    FrameNotify(Cards(), UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&plain, 0);
    EXPECT_TRUE(m_told.empty());
    Click(UI_CHAR_CREATE_CHOICE_CHILD_NEXT);
    EXPECT_EQ(m_told, (Told{{UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN, UI_CHAR_CREATE_CHOICE_PVP}}));

    m_told.clear();
    FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_SELECT, UI_CHAR_CREATE_CHOICE_PVM, 0);
    UiCardSelectNotifyData activated = {1, UI_CHAR_CREATE_CHOICE_PVM};
    FrameNotify(Cards(), UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&activated, 0);
    EXPECT_EQ(m_told, (Told{{UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN, UI_CHAR_CREATE_CHOICE_PVM}}));
}

TEST_F(UiCharCreateChoiceTest, BackDisablesThePanelAtOnce) {
    Click(UI_CHAR_CREATE_CHOICE_CHILD_BACK);
    EXPECT_FALSE(FrameIsEnabled(m_panel));
    Click(UI_CHAR_CREATE_CHOICE_CHILD_BACK);
    Click(UI_CHAR_CREATE_CHOICE_CHILD_NEXT);
    EXPECT_EQ(m_told, (Told{{UI_CHAR_CREATE_CHOICE_NOTIFY_BACK, 0}}));
}

TEST_F(UiCharCreateChoiceTest, TheSelectorHoldsBothCardsWithTheFirstSelected) {
    int32_t selected = -1;
    FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
    EXPECT_EQ(selected, 0);
    for (uint32_t card : {0u, 1u}) {
        uint32_t inView = 0;
        FrameSendMessage(Cards(), UI_CARD_SELECT_MSG_IN_VIEW, card, (uintptr_t)&inView);
        EXPECT_EQ(inView, 1u) << card;
    }
}

// A new panel takes the gamepad's navigation once gamepad input is on.
TEST_F(UiCharCreateChoiceTest, ANewPanelIsTheGamepadsTarget) {
    FrameEnableGamepad();
    uint32_t panel = FrameCreate(m_parent, 0x80, 3, UiCharCreateChoiceProc, 0, nullptr);
    EXPECT_EQ(FrameGamepadGetActive(), panel);
    FrameDestroy(panel);
    EXPECT_EQ(FrameGamepadGetActive(), 0u);
}

}  // namespace
