// The gold edit window: what its two fields show, typed amounts it refuses, its spinners'
// steps at the maximum, and the notifications its parent hears.

#include "Client/Ui/Game/GmGold.h"

#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Ui/Controls/UiCtlSpinner.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrKey.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class GmGoldEditFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            const FrameNotification* n = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code == GOLD_EDIT_NOTIFY_VALUE)
                m_values.push_back(n->data);
            return false;
        };
        m_edit = FrameCreate(m_parent, 0, 9, GmGoldEditProc, 0, nullptr);
    }
    std::u16string Field(uint32_t code) const {
        char16_t text[16] = {};
        CtlEditGetText(FrameGetChild(m_edit, code), 16, text);
        return text;
    }
    uint32_t Value() const {
        uint32_t v = 0;
        FrameSendMessage(m_edit, GOLD_EDIT_MSG_GET_VALUE, 0, (uintptr_t)&v);
        return v;
    }
    void Type(uint32_t code, const char16_t* text) {
        const uint32_t field = FrameGetChild(m_edit, code);
        CtlEditSetText(field, text);
        FrameNotify(field, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    void Spin(uint32_t code, bool up) {
        FrameNotify(FrameGetChild(m_edit, code), up ? UI_CTL_SPINNER_NOTIFY_UP : UI_CTL_SPINNER_NOTIFY_DOWN, 0, 0);
    }
    // The value notifications the parent heard, with their data.
    std::vector<uintptr_t> ValueNotifies() const { return m_values; }

    uint32_t m_edit = 0;
    std::vector<uintptr_t> m_values;
};

TEST_F(GmGoldEditFrameTest, FieldsShowTheSplit) {
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MAX, 2000000, 0);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_VALUE, 1234567, 0);
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_PLAT), u"1234");
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_GOLD), u"567");
    // Any 32-bit maximum: seven digits of platinum still show.
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MAX, UINT32_MAX, 0);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_TO_MAX, 0, 0);
    EXPECT_EQ(Value(), UINT32_MAX);
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_PLAT), u"4294967");
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_GOLD), u"295");
    // A minimum above the maximum wins; the messages notify nothing.
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MAX, 100, 0);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MIN, 500, 0);
    EXPECT_EQ(Value(), 500u);
    EXPECT_TRUE(ValueNotifies().empty());
}

TEST_F(GmGoldEditFrameTest, ATypedAmountOverTheMaximumIsRefused) {
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MAX, 100000, 0);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_VALUE, 12345, 0);
    Type(GOLD_EDIT_CHILD_EDIT_PLAT, u"150");
    EXPECT_EQ(Value(), 12345u);
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_PLAT), u"12");
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_GOLD), u"345");
    EXPECT_TRUE(ValueNotifies().empty());
    Type(GOLD_EDIT_CHILD_EDIT_PLAT, u"99");
    EXPECT_EQ(Value(), 99345u);
    Type(GOLD_EDIT_CHILD_EDIT_GOLD, u"7");
    EXPECT_EQ(Value(), 99007u);
    EXPECT_EQ(ValueNotifies(), (std::vector<uintptr_t>{99345, 99007}));
}

TEST_F(GmGoldEditFrameTest, SpinnersStepAndStopAtTheLimits) {
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_MAX, 100000, 0);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_VALUE, 99500, 0);
    Spin(GOLD_EDIT_CHILD_SPIN_PLAT, true);
    EXPECT_EQ(Value(), 100000u);
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_PLAT), u"100");
    EXPECT_EQ(Field(GOLD_EDIT_CHILD_EDIT_GOLD), u"0");
    Spin(GOLD_EDIT_CHILD_SPIN_PLAT, true);  // already at the maximum: no change, no notify
    Spin(GOLD_EDIT_CHILD_SPIN_GOLD, false);
    EXPECT_EQ(Value(), 99999u);
    FrameSendMessage(m_edit, GOLD_EDIT_MSG_SET_VALUE, 0, 0);
    Spin(GOLD_EDIT_CHILD_SPIN_GOLD, false);  // below 0: ignored
    EXPECT_EQ(Value(), 0u);
    EXPECT_EQ(ValueNotifies(), (std::vector<uintptr_t>{100000, 99999}));
}

TEST_F(GmGoldEditFrameTest, AWithdrawEditFollowsThePurses) {
    // The item client's slot is registered by the gold display tests of this program.
    ItemClient::CInventory* inventory = IItemCliInvCreate(IItemCliGetContext(), 5, false);
    inventory->goldCarried = 99950;
    inventory->goldStorage = 500;
    std::vector<uintptr_t> maxima;
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification* n = (const FrameNotification*)wparam;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code == GOLD_EDIT_NOTIFY_MAX)
            maxima.push_back(n->data);
        return false;
    };
    const uint32_t edit = FrameCreate(m_parent, GOLD_EDIT_STYLE_WITHDRAW, 10, GmGoldEditProc, 0, nullptr);
    uint32_t maximum = 0;
    FrameSendMessage(edit, GOLD_EDIT_MSG_GET_MAX, 0, (uintptr_t)&maximum);
    EXPECT_EQ(maximum, 50u);
    FrameSendMessage(edit, GOLD_EDIT_MSG_SET_TO_MAX, 0, 0);
    inventory->goldCarried = 100000;
    const uint32_t payload[2] = {5, 100000};
    FrameBroadcastMessage(UI_MSG_GOLD_CHARACTER, (uintptr_t)payload, 0);
    FrameSendMessage(edit, GOLD_EDIT_MSG_GET_MAX, 0, (uintptr_t)&maximum);
    EXPECT_EQ(maximum, 0u);
    uint32_t value = 9;
    FrameSendMessage(edit, GOLD_EDIT_MSG_GET_VALUE, 0, (uintptr_t)&value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(maxima, (std::vector<uintptr_t>{50, 0}));
    // No longer tracking: the purses' changes pass it by.
    FrameSendMessage(edit, GOLD_EDIT_MSG_TRACK, 0, 0);
    inventory->goldCarried = 100;
    FrameBroadcastMessage(UI_MSG_GOLD_CHARACTER, (uintptr_t)payload, 0);
    FrameSendMessage(edit, GOLD_EDIT_MSG_GET_MAX, 0, (uintptr_t)&maximum);
    EXPECT_EQ(maximum, 0u);
    FrameDestroy(edit);
}

TEST_F(GmGoldEditFrameTest, DisablingDropsTheFieldsFocusAndEnterDropsIt) {
    const uint32_t plat = FrameGetChild(m_edit, GOLD_EDIT_CHILD_EDIT_PLAT);
    FrameSetFocus(plat);
    ASSERT_EQ(FrameGetFocus(), plat);
    FrameEnable(m_edit, false);
    EXPECT_EQ(FrameGetFocus(), 0u);
    FrameEnable(m_edit, true);
    const uint32_t gold = FrameGetChild(m_edit, GOLD_EDIT_CHILD_EDIT_GOLD);
    FrameSetFocus(gold);
    ASSERT_EQ(FrameGetFocus(), gold);
    FrameNotify(gold, CTL_EDIT_NOTIFY_ENTER, 0, 0);
    EXPECT_EQ(FrameGetFocus(), 0u);
}

}  // namespace
