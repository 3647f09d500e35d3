// The native platform log-in end to end on loopback, asked for by the nativelogin switch with
// no platform link: the ticket request answered with none, the error box, the account page
// logging in through the web-gate stand-in and the authentication stand-in; the page's cancel
// recording no method; and the link dialog's request refused. The network client's results
// reach the frames as the root hands them on.

#include "Client/Ui/Account/ActDlgPlatformNative.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcWebGate.h"
#include "Net/Cli/Linux/GcPlatform.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/WebGateStandIn.h"

#include <map>
#include <string.h>
#include <vector>

namespace {

const char* const USER_ID_TEXT = "01020304-0506-0708-090A-0B0C0D0E0F10";
const char* const TOKEN_TEXT = "A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF";
constexpr uint32_t LINK_ID = 0x77;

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

// The frame texts of the application context, which lives as long as the program: loaded
// once, their loader kept to the end.
struct RoadTexts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
RoadTexts& Texts() {
    static RoadTexts* s_texts = new RoadTexts;
    return *s_texts;
}

// A gate that knows one account.
WebGateReply Portal(const WebGateRequest& request) {
    static const std::map<std::string, std::string> replies = {
        {"/session/create.xml", WebGateReplyXml({{"Session", "S-1"}})},
        {"/users/login.xml", WebGateReplyXml({{"UserId", USER_ID_TEXT}})},
        {"/my_account/game_accounts.xml", "<Reply>\n\t<Row>\n\t\t<Alias>main</Alias>\n\t</Row>\n</Reply>\n"},
        {"/my_account/token.xml", WebGateReplyXml({{"Token", TOKEN_TEXT}})},
    };
    auto at = replies.find(request.path);
    return at == replies.end() ? WebGateReply{404, "", ""} : WebGateReply{200, at->second, ""};
}

class ActNativeRoadTest : public GcClientFixture {
protected:
    void SetUp() override {
        GcClientFixture::SetUp();
        s_heard.clear();
        m_data.MakeFolder("ActNativeRoad");
        ASSERT_TRUE(m_data.Open());
        m_gate.SetHandler(Portal);
        NetGameClientOptions options;
        options.nativeLogin = true;
        StartClient(m_auth, options,
                    [this] { GcWebSetEndpoint("127.0.0.1", m_gate.Port(), WebGateStandIn::CaFile().c_str()); });
        ASSERT_TRUE(m_auth.Greet(0, LINK_ID, 1));
        m_app->Run([this] {
            // The application context is the interactive one, as the program's is.
            ASSERT_TRUE(PropIsInteractive());
            PrefInit();
            IFrameCreateRoot();
            Texts().Load();
            m_screen = FrameCreate(0, 0, 2, ParentProc, 0, u"Game");
        });
    }
    void TearDown() override {
        m_app->Run([this] {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            PrefShutdown();
        });
        GcClientFixture::TearDown();
        m_data.Close();
    }

    // The root's part: a result the client posted, handed to the frames.
    void Deliver(unsigned id) {
        GcTestEvent event;
        ASSERT_TRUE(m_app->WaitEvent(id, &event)) << id;
        m_app->Run([&] {
            FramePostedMsg msg = {event.id, 0, (uint32_t)event.bytes.size(), event.bytes.data()};
            IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
        });
    }
    uint32_t Page() { return FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_PAGE); }
    uint32_t State() {
        uint32_t state = 0;
        m_app->Run([&] { state = ActDlgPlatformNativeGetState(m_dlg); });
        return state;
    }
    void Press(uint32_t button) {
        m_app->Run([&] {
            ASSERT_TRUE(button);
            ASSERT_TRUE(FrameIsEnabledInTree(button));
            FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
        });
    }
    // The error box tells the dialog, then goes.
    void DismissBox(uint32_t parent, uint32_t code) {
        m_app->Run([&] {
            uint32_t box = FrameGetChild(parent, code);
            ASSERT_TRUE(box);
            FrameNotify(box, UI_ERROR_NOTIFY_OK, 0, 0);
            if (FrameIsValid(box) && !FrameIsDestroying(box))
                FrameDestroy(box);
        });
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
    // The authentication server's side of the log-in after the gate's token.
    void ServeLogin() {
        MsgStandInRecord request;
        ASSERT_TRUE(m_auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        uint64_t mask = 1;
        uint8_t key[16] = {}, id[16] = {7};
        uint8_t features[4] = {1, 0, 1, 0};
        m_auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, 2, 0, (MsgWord)&mask, (MsgWord)&mask, (MsgWord)key,
                              (MsgWord)id, 1, sizeof(features), (MsgWord)features, 0, 0});
        uint8_t summary[2] = {5, 6};
        m_auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)id, 1, (MsgWord)u"Only Hero", 2,
                              (MsgWord)summary});
        m_auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0});
    }

    GcAuthStandIn m_auth;
    WebGateStandIn m_gate;
    UiTestHome m_home{"ActNativeRoad"};
    TestDataArchive m_data;
    uint32_t m_screen = 0, m_dlg = 0;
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
