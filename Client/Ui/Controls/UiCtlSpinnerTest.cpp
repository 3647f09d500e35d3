// The number field and the spinner: what the field lets a player type, and which way the
// spinner tells its parent to step for each arrow.

#include "Client/Ui/Controls/UiCtlNumEdit.h"
#include "Client/Ui/Controls/UiCtlSpinner.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrKey.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class UiCtlSpinnerTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            const FrameNotification* n = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code >= FRAME_NOTIFY_EX)
                m_notified.push_back(n->code);
            return false;
        };
    }
    std::vector<uint32_t> m_notified;
};

TEST_F(UiCtlSpinnerTest, ANumberFieldTakesDigitsOnly) {
    const uint32_t field = FrameCreate(m_parent, 0, 4, UiCtlNumEditProc, 0, nullptr);
    CtlEditSetMaxChars(field, 5);
    for (char16_t c : u"4a-2 7x19") {
        if (!c)
            break;
        FrameCharMsg msg = {c, 0, 0};
        IFrameSendMessage(IFrameGet(field), FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
    }
    char16_t text[8] = {};
    CtlEditGetText(field, 8, text);
    EXPECT_EQ(std::u16string(text), u"4271");  // four characters at most
}

TEST_F(UiCtlSpinnerTest, ArrowsTellWhichWayToStep) {
    const uint32_t spinner = FrameCreate(m_parent, 0, 5, UiCtlSpinnerProc, 0, nullptr);
    FrameNotify(FrameGetChild(spinner, UI_CTL_SPINNER_CHILD_UP), FRAME_NOTIFY_EX, 0, 0);
    FrameNotify(FrameGetChild(spinner, UI_CTL_SPINNER_CHILD_DOWN), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(m_notified, (std::vector<uint32_t>{UI_CTL_SPINNER_NOTIFY_UP, UI_CTL_SPINNER_NOTIFY_DOWN}));
    FrameSendMessage(spinner, UI_CTL_SPINNER_MSG_SET_RANGE, 0, 1);
    uintptr_t range[2] = {9, 9};
    FrameSendMessage(spinner, UI_CTL_SPINNER_MSG_GET_RANGE, 0, (uintptr_t)range);
    EXPECT_EQ(range[0], 0u);
    EXPECT_EQ(range[1], 1u);
}

}  // namespace
