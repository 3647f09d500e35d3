// The log-in dialog end to end on loopback: the typed name and password go out through the
// web-gate stand-in to the authentication stand-in, and the answer comes back to the dialog:
// a log-in handed to the screen with the account's record, or a refusal shown in the box and
// the dialog free to try again. The network client's results reach the frames as the root
// hands them on.

#include "Client/Friend/FriendTable.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActRoadFixture.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using namespace actroad;

struct Heard {
    uint32_t code;
    std::u16string account;
};
std::vector<Heard> s_heard;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            std::u16string account;
            if (n.code == ACT_DLG_LOGIN_NOTIFY_DONE && n.data) {
                char16_t name[GC_ACCOUNT_CHARS + 1] = {};
                memcpy(name, ((const ActLoginDone*)n.data)->result + GC_LOGIN_OFFSET_ACCOUNT,
                       GC_ACCOUNT_CHARS * sizeof(char16_t));
                account = name;
            }
            s_heard.push_back({n.code, account});
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class ActLoginRoadTest : public ActRoadFixture {
protected:
    void SetUp() override {
        s_heard.clear();
        m_parentProc = ParentProc;
        ActRoadFixture::SetUp();
        m_app->Run([this] { m_dlg = FrameCreate(m_screen, 0, 11, ActDlgLoginProc, 0, u"Login"); });
    }
    uint32_t Ctl() { return FrameGetChild(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_CTL), 0); }
    void Type(const char16_t* account, const char16_t* password) {
        m_app->Run([&] {
            for (auto [code, text] : {std::pair{ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, account},
                                      std::pair{ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, password}}) {
                uint32_t edit = FrameGetChild(Ctl(), code);
                ASSERT_TRUE(edit) << code;
                CtlEditSetText(edit, text);
                FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
            }
        });
    }
    // What the gate was told at the log-in.
    std::string GateLogin() {
        for (const WebGateRequest& request : m_gate.Requests())
            if (request.path == "/users/login.xml")
                return request.body;
        return {};
    }
    bool Waiting() {
        bool waiting = false;
        m_app->Run([&] { waiting = FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_WAIT) != 0; });
        return waiting;
    }

    uint32_t m_dlg = 0;
};

TEST_F(ActLoginRoadTest, TheTypedAccountLogsInAndTheScreenIsTold) {
    // A friend of an earlier account.
    m_app->Run([] {
        const uint8_t none[16] = {};
        ASSERT_TRUE(FriendTableAdd(3, 0, none, u"Old Friend", u"Old Friend"));
    });
    Type(u"tester@example.com", u"secret1");
    Press(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_BTN_LOGIN));
    EXPECT_TRUE(Waiting());
    m_app->Run([] { EXPECT_EQ(FriendGetCategoryCount(3), 0u) << "the list starts over"; });
    ServeLogin();
    Deliver(GC_EVENT_LOGIN);
    EXPECT_FALSE(Waiting());
    std::string sent = GateLogin();
    EXPECT_NE(sent.find("<LoginName>tester@example.com</LoginName>"), std::string::npos) << sent;
    // The password as the gate takes it, in base 64 ("secret1").
    EXPECT_NE(sent.find("<Password>c2VjcmV0MQ==</Password>"), std::string::npos) << sent;
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LOGIN_NOTIFY_DONE);
    EXPECT_FALSE(s_heard[0].account.empty()) << "the record names the account";
}

TEST_F(ActLoginRoadTest, ARefusalIsShownAndTheDialogTriesAgain) {
    Type(u"tester@example.com", u"wrong");
    Press(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_BTN_LOGIN));
    MsgStandInRecord request;
    ASSERT_TRUE(m_auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
    constexpr uint32_t REFUSED = 5;
    m_auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), REFUSED});
    Deliver(GC_EVENT_LOGIN);
    EXPECT_TRUE(s_heard.empty()) << "nothing handed on";
    m_app->Run([&] { EXPECT_NE(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_MSG_BOX), 0u); });
    DismissBox(m_dlg, ACT_DLG_LOGIN_CHILD_MSG_BOX);
    // Again, answered this time.
    Type(u"tester@example.com", u"secret1");
    Press(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_BTN_LOGIN));
    ServeLogin();
    Deliver(GC_EVENT_LOGIN);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LOGIN_NOTIFY_DONE);
}

}  // namespace
