// The body step's item colours: the dye list, a pick colouring the slot, a head pick showing
// the head piece, the show-head box, and the slot lit for the profession.

#include "Client/Ui/Game/CharCreate/CrItemColor.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/Controls/GmCtlColorPick.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

const bool s_registered = (CharTestRegisterModule(), CharTestRegisterItemSlot(), true);

TEST(CrItemColor, DyeListAndIndices) {
    uint32_t dyes[CR_ITEM_COLOR_DYES_MAX];
    uint32_t count = CrDyeList(dyes);
    EXPECT_EQ(std::vector<uint32_t>(dyes, dyes + count), (std::vector<uint32_t>{9, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CrDyeIndex(9), 0);
    EXPECT_EQ(CrDyeIndex(8), 7);
    EXPECT_EQ(CrDyeIndex(1), -1);
    EXPECT_EQ(CrDyeIndex(0), -1);
    EXPECT_EQ(CrItemColorLitSlot(6), 1u);
    EXPECT_EQ(CrItemColorLitSlot(1), 0u);
    EXPECT_TRUE(CrItemColorNoHelmColor(6));
    EXPECT_TRUE(CrItemColorNoHelmColor(9));
    EXPECT_FALSE(CrItemColorNoHelmColor(1));
}

class CrItemColorFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        m_context.Init(0);
        m_context.SetRoleplay();
        m_context.SetState(CREATE_STATE_BODY);
    }
    void Open() {
        CrContext* context = &m_context;
        m_frame = FrameCreate(m_parent, 0, 5, CrItemColorProc, (uintptr_t)context, u"ItemColor");
        ASSERT_TRUE(m_frame);
    }
    uint32_t Slot(uint32_t s) { return FrameGetChild(m_frame, CR_ITEM_COLOR_CHILD_SLOT0 + s); }
    uint32_t Picker(uint32_t s) { return FrameGetChild(Slot(s), CR_COLOR_SLOT_CHILD_COLORS); }
    int32_t Picked(uint32_t s) { return (int32_t)FrameSendMessage(Picker(s), GM_CTL_COLOR_PICK_MSG_GET, 0, 0); }
    uint32_t ShowHead() { return FrameGetChild(Slot(0), CR_COLOR_SLOT_CHILD_SHOW_HEAD); }
    // The picker's press, as it tells its slot.
    void Pick(uint32_t s, uint32_t index) { FrameNotify(Picker(s), GM_CTL_COLOR_PICK_NOTIFY_PICKED, index, 0); }

    CrContext m_context;
    uint32_t m_frame = 0;
};

TEST_F(CrItemColorFrameTest, SlotsShowTheContextsDyes) {
    Open();
    for (uint32_t s = 0; s < CR_ITEM_COLOR_SLOTS; ++s) {
        ASSERT_TRUE(Slot(s)) << s;
        ASSERT_TRUE(FrameGetChild(m_frame, CR_ITEM_COLOR_CHILD_LABEL0 + s)) << s;
        EXPECT_EQ(Picked(s), CrDyeIndex(m_context.GetSlotColor(s))) << s;
        EXPECT_EQ(FrameGetChild(Slot(s), CR_COLOR_SLOT_CHILD_SHOW_HEAD) != 0, s == 0) << "only the head has the box";
    }
    // A dye the list does not offer leaves the picker as it was.
    int32_t before = Picked(2);
    FrameSendMessage(Slot(2), CR_COLOR_SLOT_MSG_SET_COLOR, 1, 0);
    EXPECT_EQ(Picked(2), before);
    FrameSendMessage(Slot(2), CR_COLOR_SLOT_MSG_SET_COLOR, 5, 0);
    EXPECT_EQ(Picked(2), CrDyeIndex(5));
}

TEST_F(CrItemColorFrameTest, PickingColoursTheSlot) {
    Open();
    Pick(2, 3);
    EXPECT_EQ(m_context.GetSlotColor(2), 4u) << "the dye at index 3";
    EXPECT_FALSE(m_context.TestFlags(CREATE_FLAG_SHOW_HEAD)) << "a leg colour leaves the head hidden";
}

TEST_F(CrItemColorFrameTest, HeadColourShowsTheHeadPiece) {
    Open();
    m_context.ClearFlags(CREATE_FLAG_SHOW_HEAD);
    ASSERT_EQ(CtlBtnIsChecked(ShowHead()), 0);
    Pick(0, 1);
    EXPECT_EQ(m_context.GetSlotColor(0), 2u);
    EXPECT_TRUE(m_context.TestFlags(CREATE_FLAG_SHOW_HEAD));
    EXPECT_NE(CtlBtnIsChecked(ShowHead()), 0);
    // The box cleared by the player hides it again.
    FrameNotify(ShowHead(), CTL_BTN_NOTIFY_UNCHECKED, 0, 0);
    EXPECT_FALSE(m_context.TestFlags(CREATE_FLAG_SHOW_HEAD));
    FrameNotify(ShowHead(), CTL_BTN_NOTIFY_CHECKED, 0, 0);
    EXPECT_TRUE(m_context.TestFlags(CREATE_FLAG_SHOW_HEAD));
}

TEST_F(CrItemColorFrameTest, TheProfessionsFirstPieceIsLit) {
    Open();
    uint32_t lit = CrItemColorLitSlot(m_context.GetProfession());
    for (uint32_t s = 0; s < CR_ITEM_COLOR_SLOTS; ++s)
        EXPECT_FLOAT_EQ(FrameGetOpacity(Slot(s)), s == lit ? 1.0f : 0.1f) << s;
}

}  // namespace
