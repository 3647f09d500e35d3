// The account edit screen: the page each account kind gets, the actions that lead to the
// account web site, and the password reset with its answers as the network client posts them.
// Links reach a stand-in browser on the test's PATH.

#include "Client/Ui/Account/ActEdit.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/Url.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> s_told;
std::vector<std::string> s_urls;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX && n.childCode == 2)
            s_told.push_back(n.code);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The root's part of a link, without its question: straight to the browser.
uint32_t BrowserProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == UI_MSG_OPEN_URL) {
        s_urls.push_back((const char*)wparam);
        UiLaunchUrl((const char*)wparam);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::string Url(unsigned id) {
    UrlSetLanguage(0);
    char url[512];
    UrlGet(id, sizeof(url), url);
    return url;
}

TEST(ActEditRules, TheFirstPageByStyleLogInKindAndAccountType) {
    struct Case {
        bool reset;
        unsigned loginKind;
        uint32_t accountType, state;
    } cases[] = {
        {true, 2, 8, EDIT_STATE_RESET},           {false, 2, 8, EDIT_STATE_TYPE_PLATFORM},
        {false, 1, 4, EDIT_STATE_TYPE_COIN_2},    {false, 0, 13, EDIT_STATE_TYPE_COIN_2},
        {false, 1, 8, EDIT_STATE_TYPE_PORTAL},    {false, 1, 9, EDIT_STATE_TYPE_COIN_1},
        {false, 1, 0, EDIT_STATE_TYPE_DEFAULT},   {false, 1, 12, EDIT_STATE_TYPE_DEFAULT},
        {false, 3, 0xffffffff, EDIT_STATE_TYPE_DEFAULT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActEditInitialState(c.reset, c.loginKind, c.accountType), c.state)
            << c.reset << " " << c.loginKind << " " << c.accountType;
}

TEST(ActEditRules, EachActionsLinkByPage) {
    struct Case {
        uint32_t button, state, link;
    } cases[] = {
        {ACT_EDIT_CHILD_ACCOUNT_NAME_BTN, EDIT_STATE_TYPE_DEFAULT, 11},
        {ACT_EDIT_CHILD_PASSWORD_BTN, EDIT_STATE_TYPE_COIN_1, 7},
        {ACT_EDIT_CHILD_PASSWORD_BTN, EDIT_STATE_TYPE_COIN_2, 6},
        {ACT_EDIT_CHILD_PASSWORD_BTN, EDIT_STATE_TYPE_COIN_3, 9},
        {ACT_EDIT_CHILD_PASSWORD_BTN, EDIT_STATE_TYPE_DEFAULT, 3},
        {ACT_EDIT_CHILD_PASSWORD_BTN, EDIT_STATE_TYPE_PORTAL, 3},
        {ACT_EDIT_CHILD_ADDRESS_BTN, EDIT_STATE_TYPE_COIN_1, 7},
        {ACT_EDIT_CHILD_ADDRESS_BTN, EDIT_STATE_TYPE_COIN_2, 6},
        {ACT_EDIT_CHILD_ADDRESS_BTN, EDIT_STATE_TYPE_COIN_3, 8},
        {ACT_EDIT_CHILD_ADDRESS_BTN, EDIT_STATE_TYPE_PORTAL, 10},
        {ACT_EDIT_CHILD_ADDRESS_BTN, EDIT_STATE_TYPE_DEFAULT, 2},
    };
    for (const Case& c : cases) {
        uint32_t link = ActEditActionLink(c.button, c.state);
        EXPECT_EQ(link, c.link) << c.button << " in " << c.state;
        EXPECT_TRUE(link >= ACT_EDIT_LINK_WEB_FIRST && link <= ACT_EDIT_LINK_WEB_LAST);
    }
}

class ActEditTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        TimeSetRealTime(1, 0);
        UrlSetLanguage(0);
        s_told.clear();
        s_urls.clear();
        m_folder = TestMakeTempFolder("ActEditOpener");
        m_oldPath = getenv("PATH") ? getenv("PATH") : "";
        TestInstallOpener(m_folder, m_oldPath);
        m_browser = FrameCreate(0, 0, 40, BrowserProc, 0, nullptr);
        FrameRegisterMessage(m_browser, UI_MSG_OPEN_URL);
        m_game = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
    }
    void TearDown() override {
        IGcApiSetAccountKind(0, 0);
        setenv("PATH", m_oldPath.c_str(), 1);
        std::filesystem::remove_all(m_folder);
        UiDialogFixture::TearDown();
    }
    void Open(uint32_t accountType, unsigned loginKind, uint32_t style = 0) {
        IGcApiSetAccountKind(accountType, loginKind);
        m_screen = FrameCreate(m_game, style, 2, AccountEditFrameProc, 0, nullptr);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_screen, code); }
    bool Shown(uint32_t code) { return Seen(Child(code)); }
    static void Press(uint32_t button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(FrameIsEnabledInTree(button));
        FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    }
    bool NextEnabled() { return FrameIsEnabled(Child(ACT_EDIT_CHILD_NEXT)); }
    // What the browser was given last.
    std::string Browsed() {
        std::string seen = TestOpenerSeen(m_folder);
        std::filesystem::remove(m_folder / "seen");
        return seen;
    }
    void PostReset(uint32_t result, const char16_t* email) {
        struct {
            uint32_t result;
            char16_t email[64];
        } record = {result, {}};
        StrCopy(record.email, email, 64);
        FramePostedMsg msg = {GC_EVENT_ACCOUNT_RESET_PASS, 0, sizeof(record), &record};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }
    void TypeAddress(const char16_t* text) {
        uint32_t edit = FrameGetChild(Child(ACT_EDIT_CHILD_PASSWORD_RESET), ACT_EDIT_WEB_CHILD_EMAIL);
        ASSERT_TRUE(edit);
        CtlEditSetText(edit, text);
    }

    std::filesystem::path m_folder;
    std::string m_oldPath;
    uint32_t m_browser = 0, m_game = 0, m_screen = 0;
};

TEST_F(ActEditTest, EachAccountKindGetsItsTypePageAndButtons) {
    struct Case {
        const char* name;
        uint32_t type;
        unsigned loginKind;
        bool accountName, password, address, portal;
    } cases[] = {
        {"default", 0, 1, true, true, true, false},
        {"platform", 0, 2, false, false, false, false},
        {"platform over a portal type", 8, 2, false, false, false, false},
        {"portal", 8, 1, false, true, true, true},
        {"coin", 9, 1, false, true, true, false},
    };
    for (const Case& c : cases) {
        Open(c.type, c.loginKind);
        EXPECT_TRUE(Shown(ACT_EDIT_CHILD_TYPE_EXPLAIN)) << c.name;
        EXPECT_EQ(Shown(ACT_EDIT_CHILD_ACCOUNT_NAME_BTN), c.accountName) << c.name;
        EXPECT_EQ(Shown(ACT_EDIT_CHILD_PASSWORD_BTN), c.password) << c.name;
        EXPECT_EQ(Shown(ACT_EDIT_CHILD_ADDRESS_BTN), c.address) << c.name;
        EXPECT_EQ(Shown(ACT_EDIT_CHILD_KESTRUN_EXPLAIN), c.portal) << c.name;
        EXPECT_TRUE(Shown(ACT_EDIT_CHILD_NEXT)) << c.name;
        EXPECT_FALSE(NextEnabled()) << c.name << ": no action chosen yet";
        EXPECT_FALSE(Child(ACT_EDIT_CHILD_PASSWORD_RESET)) << c.name;
        FrameDestroy(m_screen);
    }
    EXPECT_TRUE(s_urls.empty());
}

TEST_F(ActEditTest, ThePortalsAddressActionOpensTheAccountSite) {
    Open(8, 1);
    Press(Child(ACT_EDIT_CHILD_ADDRESS_BTN));
    EXPECT_TRUE(NextEnabled());
    Press(Child(ACT_EDIT_CHILD_NEXT));
    EXPECT_EQ(s_urls, std::vector<std::string>{Url(ACT_EDIT_URL_ACCOUNT)});
    EXPECT_EQ(Browsed(), "1\n" + Url(ACT_EDIT_URL_ACCOUNT) + "\n");
    // The screen stays for the player to leave it.
    EXPECT_TRUE(Shown(ACT_EDIT_CHILD_TYPE_EXPLAIN));
    EXPECT_TRUE(s_told.empty());
}

TEST_F(ActEditTest, ThePortalExplanationsLinkOpensThePortalSite) {
    Open(8, 1);
    FrameNotify(Child(ACT_EDIT_CHILD_KESTRUN_EXPLAIN), CTL_TEXT_ML_NOTIFY_ANCHOR, 2, 0);
    EXPECT_TRUE(s_urls.empty()) << "another link id";
    FrameNotify(Child(ACT_EDIT_CHILD_KESTRUN_EXPLAIN), CTL_TEXT_ML_NOTIFY_ANCHOR, 1, 0);
    EXPECT_EQ(s_urls, std::vector<std::string>{Url(ACT_EDIT_URL_PORTAL)});
    EXPECT_EQ(Browsed(), "1\n" + Url(ACT_EDIT_URL_PORTAL) + "\n");
}

TEST_F(ActEditTest, AResetWithoutAnAddressSendsNothingAndLeadsToTheSite) {
    Open(0, 1, ACT_EDIT_STYLE_RESET);
    EXPECT_TRUE(Shown(ACT_EDIT_CHILD_PASSWORD_RESET));
    EXPECT_TRUE(Shown(ACT_EDIT_CHILD_RESET));
    EXPECT_FALSE(Shown(ACT_EDIT_CHILD_TYPE_EXPLAIN));
    Press(Child(ACT_EDIT_CHILD_RESET));
    EXPECT_FALSE(Child(ACT_EDIT_CHILD_WAIT));
    EXPECT_EQ(Browsed(), "1\n" + Url(ACT_EDIT_URL_ACCOUNT) + "\n");
    EXPECT_FALSE(Shown(ACT_EDIT_CHILD_RESET));
    EXPECT_TRUE(Shown(ACT_EDIT_CHILD_NEXT));
    EXPECT_TRUE(NextEnabled());
}

TEST_F(ActEditTest, TheResetsAnswers) {
    struct Case {
        const char* name;
        uint32_t result;
        bool done, error, web;
    } cases[] = {
        {"sent", 0, true, false, false},
        {"on the web site", ACT_EDIT_RESULT_USE_WEB, false, false, true},
        {"refused", 21, false, true, false},
        {"cancelled", GC_ERROR_CANCELLED, false, false, false},
    };
    for (const Case& c : cases) {
        s_urls.clear();
        Open(0, 1, ACT_EDIT_STYLE_RESET);
        TypeAddress(u"ann@example.com");
        Press(Child(ACT_EDIT_CHILD_RESET));
        ASSERT_TRUE(Child(ACT_EDIT_CHILD_WAIT)) << c.name;
        EXPECT_FALSE(FrameIsEnabled(Child(ACT_EDIT_CHILD_PASSWORD_RESET))) << c.name;
        PostReset(c.result, u"ann@example.com");
        uint32_t wait = Child(ACT_EDIT_CHILD_WAIT);
        EXPECT_TRUE(!wait || FrameIsDestroying(wait)) << c.name;
        EXPECT_EQ(Child(ACT_EDIT_CHILD_DONE) != 0, c.done) << c.name;
        EXPECT_EQ(Child(ACT_EDIT_CHILD_ERROR) != 0, c.error) << c.name;
        EXPECT_EQ(!s_urls.empty(), c.web) << c.name;
        if (c.web) {
            EXPECT_EQ(Browsed(), "1\n" + Url(ACT_EDIT_URL_ACCOUNT) + "\n") << c.name;
            EXPECT_TRUE(Shown(ACT_EDIT_CHILD_NEXT)) << c.name;
        }
        if (c.error) {
            FrameNotify(Child(ACT_EDIT_CHILD_ERROR), UI_ERROR_NOTIFY_OK, 0, 0);
            EXPECT_FALSE(Child(ACT_EDIT_CHILD_ERROR) && !FrameIsDestroying(Child(ACT_EDIT_CHILD_ERROR)));
            EXPECT_TRUE(FrameIsEnabled(Child(ACT_EDIT_CHILD_RESET))) << c.name;
        }
        if (!c.done && !c.error && !c.web) {
            EXPECT_TRUE(FrameIsEnabled(Child(ACT_EDIT_CHILD_RESET))) << c.name;
        }
        if (c.done) {
            EXPECT_TRUE(s_told.empty());
            FrameNotify(Child(ACT_EDIT_CHILD_DONE), UI_ERROR_NOTIFY_OK, 0, 0);
            EXPECT_EQ(s_told, std::vector<uint32_t>{7});
            s_told.clear();
        }
        if (FrameIsValid(m_screen) && !FrameIsDestroying(m_screen))
            FrameDestroy(m_screen);
    }
}

TEST_F(ActEditTest, TheWebNoticePagesCloseButtonClosesTheScreen) {
    Open(0, 1, ACT_EDIT_STYLE_RESET);
    Press(FrameGetChild(Child(ACT_EDIT_CHILD_PASSWORD_RESET), ACT_EDIT_WEB_CHILD_CLOSE));
    EXPECT_EQ(s_told, std::vector<uint32_t>{7});
    EXPECT_FALSE(FrameIsEnabled(m_screen));
}

}  // namespace
