// The re-authentication panel: its button opens the account's re-authentication frame once,
// and comes back only when that frame gave up.

#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Dialog/UiReauth.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <vector>

namespace {

class UiReauthTest : public UiDialogFixture {
protected:
    uint32_t Child(uint32_t frame, uint32_t code) {
        uint32_t child = FrameGetChild(frame, code);
        return child && !FrameIsDestroying(child) ? child : 0u;
    }
};

TEST_F(UiReauthTest, TheButtonOpensOneDialogAndComesBackWhenItGivesUp) {
    uint32_t panel = UiReauthCreate(m_parent, 4);
    ASSERT_NE(panel, 0u);
    uint32_t button = Child(panel, UI_REAUTH_CHILD_BUTTON);
    ASSERT_NE(button, 0u);
    ASSERT_NE(Child(panel, UI_REAUTH_CHILD_TEXT), 0u);

    FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    uint32_t dialog = Child(panel, UI_REAUTH_CHILD_DIALOG);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(FrameIsEnabled(button));
    uint32_t account = Child(dialog, 0);
    ASSERT_NE(account, 0u) << "the account's own re-authentication panel";
    EXPECT_NE(Child(account, ACT_DLG_AUTH_CHILD_CTL), 0u);

    // A second press while it is open opens nothing more.
    FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    EXPECT_EQ(Child(panel, UI_REAUTH_CHILD_DIALOG), dialog);

    // Cancelled: the frame goes and the button is back.
    FrameNotify(account, ACT_DLG_AUTH_NOTIFY_CANCEL, 0, 0);
    EXPECT_EQ(Child(panel, UI_REAUTH_CHILD_DIALOG), 0u);
    EXPECT_TRUE(FrameIsEnabled(button));

    // Logged in again: the frame goes; the friends window replaces the panel, so the button
    // stays off.
    FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    dialog = Child(panel, UI_REAUTH_CHILD_DIALOG);
    ASSERT_NE(dialog, 0u);
    FrameNotify(Child(dialog, 0), ACT_DLG_AUTH_NOTIFY_DONE, 0, 0);
    EXPECT_EQ(Child(panel, UI_REAUTH_CHILD_DIALOG), 0u);
    EXPECT_FALSE(FrameIsEnabled(button));
}

// The re-authentication frame swaps the account panel's numbers for its parent.
TEST_F(UiReauthTest, TheFrameTellsTheOutcomeSwapped) {
    struct Case {
        uint32_t accountNotify, parentNotify;
    } cases[] = {{ACT_DLG_AUTH_NOTIFY_DONE, 8}, {ACT_DLG_AUTH_NOTIFY_CANCEL, 7}};
    for (const Case& c : cases) {
        // Code 14's error box is this frame, without a text.
        uint32_t frame = UiErrorCreateForCode(m_parent, 9, 14);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(IFrameGet(frame)->style & 0xFFFF, (uint32_t)UI_REAUTH_STYLE);
        s_testFrameCalls.clear();
        FrameNotify(FrameGetChild(frame, 0), c.accountNotify, 0, 0);
        EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{c.parentNotify})) << c.accountNotify;
        EXPECT_FALSE(FrameIsValid(frame));
    }
}

TEST_F(UiReauthTest, TheLayoutCentresTheButtonAboveTheText) {
    uint32_t panel = UiReauthCreate(m_parent, 4);
    FrameSetRect(m_parent, {0, 0}, {800, 600});
    FrameSetRect(panel, {0, 0}, {400, 200});
    FrameLayoutPass();
    FrameBox client = FrameGetClientRect(panel);
    FrameBox text = FrameGetFrameRect(Child(panel, UI_REAUTH_CHILD_TEXT));
    FrameBox button = FrameGetFrameRect(Child(panel, UI_REAUTH_CHILD_BUTTON));
    float w = client.x1 - client.x0, h = client.y1 - client.y0;
    ASSERT_GT(w, 0);
    EXPECT_NEAR(text.x0 - client.x0, 0.125f * w, 0.5f);
    EXPECT_NEAR(text.x1 - text.x0, 0.75f * w, 0.5f);
    EXPECT_NEAR(text.y1 - text.y0, 0.5f * h, 0.5f);
    EXPECT_NEAR((button.x0 + button.x1) / 2 - client.x0, w / 2, 0.5f);
    EXPECT_GT(button.x1 - button.x0, 0);
}

}  // namespace
