// Account creation on loopback: no server of this system takes new accounts, so the
// client answers the request itself with "not started"; the screen shows the error box and,
// once it is dismissed, the page again with its fields.

#include "Client/Ui/Account/ActCreate.h"

#include "Client/Ui/Account/ActRoadFixture.h"

#include <string>

namespace {

using namespace actroad;

class ActCreateRoadTest : public ActRoadFixture {};

TEST_F(ActCreateRoadTest, TheRefusedRequestLeavesThePageToCorrect) {
    uint32_t screen = 0, page = 0;
    m_app->Run([&] {
        screen = FrameCreate(m_screen, 0, 1, AccountLoginFrameProc, 0, nullptr);
        FrameNotify(FrameGetChild(FrameGetChild(screen, ACT_CREATE_CHILD_LOGIN), ACT_CREATE_START_CHILD_CREATE),
                    CTL_BTN_NOTIFY_CLICKED, 0, 0);
        FrameNotify(FrameGetChild(screen, ACT_CREATE_CHILD_NEXT), CTL_BTN_NOTIFY_CLICKED, 0, 0);
        page = FrameGetChild(screen, ACT_CREATE_CHILD_EMAIL);
        ASSERT_TRUE(page);
        for (auto [code, text] : {std::pair{ACT_CR_EMAIL_CHILD_EMAIL, u"ann@example.com"},
                                  std::pair{ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ann@example.com"},
                                  std::pair{ACT_CR_EMAIL_CHILD_PASSWORD, u"secret1"},
                                  std::pair{ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, u"secret1"}}) {
            CtlEditSetText(FrameGetChild(page, code), text);
            FrameNotify(FrameGetChild(page, code), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        }
    });
    Press(FrameGetChild(screen, ACT_CREATE_CHILD_CREATE));
    Deliver(GC_EVENT_ACCOUNT_CREATE);
    m_app->Run([&] {
        EXPECT_TRUE(FrameGetChild(screen, ACT_CREATE_CHILD_ERROR));
        EXPECT_FALSE(FrameGetChild(screen, ACT_CREATE_CHILD_DONE));
        EXPECT_FALSE(FrameIsEnabled(page));
    });
    DismissBox(screen, ACT_CREATE_CHILD_ERROR);
    m_app->Run([&] {
        EXPECT_TRUE(FrameIsEnabled(page));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(screen, ACT_CREATE_CHILD_CREATE)));
        char16_t text[64] = {};
        CtlEditGetText(FrameGetChild(page, ACT_CR_EMAIL_CHILD_EMAIL), 64, text);
        EXPECT_EQ(std::u16string(text), u"ann@example.com");
    });
}

}  // namespace
