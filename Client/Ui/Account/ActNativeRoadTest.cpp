// The native platform log-in end to end on loopback, asked for by the nativelogin switch with
// no platform link: the ticket request answered with none, the error box, the account page
// logging in through the web-gate stand-in and the authentication stand-in; the page's cancel
// recording no method; and the link dialog's request refused. The network client's results
// reach the frames as the root hands them on.

#include "Client/Ui/Account/ActDlgPlatformNative.h"

#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActRoadFixture.h"

#include <vector>

namespace {

using namespace actroad;

struct Heard {
    uint32_t childCode, code;
    uintptr_t data;
    uint32_t platform;
};
std::vector<Heard> s_heard;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            uint32_t platform = 0;
            if (n.childCode == 11 && n.code == ACT_DLG_LOGIN_NOTIFY_DONE)
                platform = ((const ActLoginDone*)n.data)->platform;
            s_heard.push_back({n.childCode, n.code, n.data, platform});
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class ActNativeRoadTest : public ActRoadFixture {
protected:
    void SetUp() override {
        s_heard.clear();
        m_parentProc = ParentProc;
        ActRoadFixture::SetUp();
    }
    uint32_t Page() { return FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_PAGE); }
    uint32_t State() {
        uint32_t state = 0;
        m_app->Run([&] { state = ActDlgPlatformNativeGetState(m_dlg); });
        return state;
    }
    void Type(const char16_t* account, const char16_t* password) {
        m_app->Run([&] {
            uint32_t ctl = FrameGetChild(FrameGetChild(Page(), ACT_PLATFORM_EXISTING_CHILD_LOGIN), 0);
            for (auto [code, text] : {std::pair{ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, account},
                                      std::pair{ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, password}}) {
                uint32_t edit = FrameGetChild(ctl, code);
                ASSERT_TRUE(edit) << code;
                CtlEditSetText(edit, text);
                FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
            }
        });
    }

    uint32_t m_dlg = 0;
};

TEST_F(ActNativeRoadTest, NoTicketThenTheAccountPageLogsIn) {
    m_app->Run([] { PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 0); });
    m_app->Run([this] { m_dlg = FrameCreate(m_screen, 0, 11, ActDlgPlatformNativeProc, 0, u"Login"); });
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_TICKET);
    Deliver(GC_EVENT_PLATFORM_TICKET);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    DismissBox(m_dlg, ACT_DLG_PLATFORM_CHILD_ERROR);

    Type(u"tester", u"secret1");
    Press(FrameGetChild(Page(), ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN));
    ServeLogin();
    Deliver(GC_EVENT_LOGIN);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LOGIN_NOTIFY_DONE);
    EXPECT_EQ(s_heard[0].platform, 0u);
    m_app->Run([] { EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 1u); });
    // The platform was asked for nothing past its ticket: the gate saw a password log-in.
    bool platform = false;
    for (const WebGateRequest& request : m_gate.Requests())
        platform |= request.body.find("Steam") != std::string::npos;
    EXPECT_FALSE(platform);
}

TEST_F(ActNativeRoadTest, TheAccountPagesCancelTriesThePlatformAgainNextTime) {
    m_app->Run([] { PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 1); });
    m_app->Run([this] { m_dlg = FrameCreate(m_screen, 0, 11, ActDlgPlatformNativeProc, 0, u"Login"); });
    ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    Press(FrameGetChild(Page(), ACT_PLATFORM_EXISTING_CHILD_CANCEL));
    m_app->Run([] { EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 0u); });
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_TICKET);
    Deliver(GC_EVENT_PLATFORM_TICKET);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    EXPECT_TRUE(s_heard.empty());
}

TEST_F(ActNativeRoadTest, TheLinkRequestIsRefusedAndTheDialogEndsWithZero) {
    uint32_t link = 0;
    m_app->Run([&] { link = FrameCreate(m_screen, 0, 17, ActDlgPlatformAccountLinkProc, 0, nullptr); });
    Press(FrameGetChild(link, ACT_DLG_LINK_CHILD_LINK));
    Deliver(GC_EVENT_PLATFORM_TOKEN_LOGIN);
    EXPECT_TRUE(s_heard.empty());
    DismissBox(link, ACT_DLG_LINK_CHILD_ERROR);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].childCode, 17u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LINK_NOTIFY_DONE);
    EXPECT_EQ(s_heard[0].data, 0u);
}

}  // namespace
