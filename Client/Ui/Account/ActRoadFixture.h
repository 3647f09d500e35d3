#pragma once
// The account screens' loopback tests: the network client started against the
// authentication and web-gate stand-ins, the preferences, the frame root and a recording
// "Game" frame on the application context, and the root's part of handing the client's
// results to the frames.

#include "Client/Pref/PrApi.h"
#include "Client/Ui/Account/ActCtlLogin.h"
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
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/WebGateStandIn.h"

#include <map>
#include <string>

namespace actroad {

inline const char* const USER_ID_TEXT = "01020304-0506-0708-090A-0B0C0D0E0F10";
inline const char* const TOKEN_TEXT = "A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF";
constexpr uint32_t LINK_ID = 0x77;

// The frame texts of the application context, which lives as long as the program: loaded
// once, their loader kept to the end.
struct RoadTexts : TestFrameTexts {
    void Load() {
        static bool s_loaded = (LoadTexts(), true);
        (void)s_loaded;
    }
};
inline RoadTexts& Texts() {
    static RoadTexts* s_texts = new RoadTexts;
    return *s_texts;
}

// A gate that knows one account.
inline WebGateReply Portal(const WebGateRequest& request) {
    static const std::map<std::string, std::string> replies = {
        {"/session/create.xml", WebGateReplyXml({{"Session", "S-1"}})},
        {"/users/login.xml", WebGateReplyXml({{"UserId", USER_ID_TEXT}})},
        {"/my_account/game_accounts.xml", "<Reply>\n\t<Row>\n\t\t<Alias>main</Alias>\n\t</Row>\n</Reply>\n"},
        {"/my_account/token.xml", WebGateReplyXml({{"Token", TOKEN_TEXT}})},
    };
    auto at = replies.find(request.path);
    return at == replies.end() ? WebGateReply{404, "", ""} : WebGateReply{200, at->second, ""};
}

class ActRoadFixture : public GcClientFixture {
protected:
    void SetUp() override {
        GcClientFixture::SetUp();
        m_data.MakeFolder("ActRoad");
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
            m_screen = FrameCreate(0, 0, 2, m_parentProc, 0, u"Game");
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

    FrameProc m_parentProc = FrameDefProc;
    GcAuthStandIn m_auth;
    WebGateStandIn m_gate;
    UiTestHome m_home{"ActRoad"};
    TestDataArchive m_data;
    uint32_t m_screen = 0;
};

}  // namespace actroad
