// The log-in dialog and its account-name control: the typed credentials with the domain
// suffix, the refusals that never reach the network, the results of a log-in as the client
// posts them, and the remember boxes and the masked account edit.

#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t childCode;
    uint32_t code;
    uintptr_t data;
    std::vector<uint8_t> record;
    uint32_t emailStatus;
};
std::vector<Heard> s_heard;

// Every text the dialogs name, in languages 1 (Korean) and 2: the fixture's language 0 holds
// only its first few. Each file slot names the fixture's one file, whose texts stand in for
// all; the path list outlives the test, as the text system keeps it.
constexpr uint32_t TEXT_FILES = 90000 / 16;
std::vector<const char16_t*> s_paths;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            Heard heard = {n.childCode, n.code, n.data, {}, 0};
            if (n.code == ACT_DLG_LOGIN_NOTIFY_DONE && n.childCode == 11) {
                const ActLoginDone& done = *(const ActLoginDone*)n.data;
                heard.record.assign(done.result, done.result + GC_LOGIN_RECORD_BYTES);
                heard.emailStatus = done.emailStatus;
            }
            s_heard.push_back(heard);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class ActDlgLoginTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_paths.assign(TEXT_FILES, m_path.c_str());
        for (uint32_t language : {1u, 2u})
            TextSetLanguageFiles(language, TEXT_FILES, s_paths.data());
        TextSetLanguage(2);
        TimeSetRealTime(1, 0);  // preference changes are stamped with the context's clock
        s_heard.clear();
        m_screen = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
    }
    void TearDown() override {
        TextSetLanguage(0);
        UiDialogFixture::TearDown();
    }
    void Open() { m_dlg = FrameCreate(m_screen, 0, 11, ActDlgLoginProc, 0, u"Login"); }
    uint32_t Ctl() { return FrameGetChild(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_CTL), 0); }
    uint32_t CtlChild(uint32_t code) { return FrameGetChild(Ctl(), code); }
    // Typing: the text, then the notification each typed character raises.
    void Type(uint32_t code, const char16_t* text) {
        CtlEditSetText(CtlChild(code), text);
        FrameNotify(CtlChild(code), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    // A click of an enabled button, as the button reports it.
    static void Press(uint32_t button, uint32_t code = CTL_BTN_NOTIFY_CLICKED) {
        ASSERT_TRUE(FrameIsEnabledInTree(button));
        if (code != CTL_BTN_NOTIFY_CLICKED)
            FrameSendMessage(button, CTL_BTN_MSG_SET_CHECKED, code == CTL_BTN_NOTIFY_CHECKED, 0);
        FrameNotify(button, code, 0, 0);
    }
    LoginCredentials Credentials() {
        LoginCredentials out;
        memset(&out, 0x55, sizeof(out));
        FrameSendMessage(m_dlg, ACT_DLG_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&out, 0);
        return out;
    }
    bool LoginEnabled() { return FrameIsEnabled(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_BTN_LOGIN)); }
    void Click() { Press(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_BTN_LOGIN)); }
    void Post(uint32_t id, const void* data, uint32_t bytes) {
        FramePostedMsg msg = {id, 0, bytes, data};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }
    void PostResult(uint32_t error, const char16_t* account = u"") {
        uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
        memcpy(record, &error, 4);
        memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, account, 2 * (StrLen(account) + 1));
        Post(GC_EVENT_LOGIN, record, sizeof(record));
    }
    bool Has(uint32_t code) {
        uint32_t child = FrameGetChild(m_dlg, code);
        return child && !FrameIsDestroying(child);
    }

    UiTestHome m_home{"ActDlgLoginTest"};
    uint32_t m_screen = 0;
    uint32_t m_dlg = 0;
};

TEST(ActCtlLoginRules, APasswordIsAlwaysRequiredEvenForADomainLogIn) {
    struct Case {
        const char16_t* account;
        const char16_t* password;
        bool saved;
        const char16_t* copy;
        bool can;
    } cases[] = {
        {u"", u"secret", false, u"", false},
        {u"ann", u"", false, u"", false},
        {u"CORP\\ann", u"", false, u"", false},  // a domain name used to pass without one
        {u"CORP\\ann", u"secret", false, u"", true},
        {u"ann", u"secret", false, u"", true},
        {u"ann", u"", true, u"kept", true},
        {u"ann", u"", true, u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActCtlLoginCanLogin(c.account, c.password, c.saved, c.copy), c.can)
            << std::u16string(c.account).size() << " " << c.saved;
}

TEST(ActCtlLoginRules, TheSuffixFollowsTerritoryThenLanguageThenRegion) {
    struct Case {
        uint32_t territory, language;
        int32_t region;
        unsigned suffix;
    } cases[] = {
        {2, 1, 1, 6}, {1, 1, 1, 5}, {0, 1, -1, 1}, {3, 6, -1, 3}, {3, 8, 1, 4},
        {3, 0, 1, 1}, {3, 0, 3, 3}, {3, 0, 4, 4}, {3, 0, 2, 0}, {3, 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActCtlAccountSuffix(c.territory, c.language, c.region), c.suffix)
            << c.territory << " " << c.language << " " << c.region;
    for (unsigned suffix : {1u, 3u, 4u, 5u, 6u}) {
        const char16_t* text = ActCtlAccountSuffixText(suffix);
        EXPECT_EQ(text[0], u'@');
        EXPECT_NE(std::u16string(text).find(u".example."), std::u16string::npos);
    }
    EXPECT_EQ(ActCtlAccountSuffixText(0)[0], 0);
    EXPECT_EQ(ActCtlAccountSuffixText(99)[0], 0);
}

TEST(ActCtlLoginRules, AccountNamesWithSpacesControlsOrTooManyCharactersAreRefused) {
    EXPECT_TRUE(ActAccountNameIsValid(u"ann@example.com"));
    EXPECT_TRUE(ActAccountNameIsValid(u"CORP\\ann"));
    EXPECT_FALSE(ActAccountNameIsValid(u""));
    EXPECT_FALSE(ActAccountNameIsValid(nullptr));
    EXPECT_FALSE(ActAccountNameIsValid(u"ann smith"));
    EXPECT_FALSE(ActAccountNameIsValid(u"ann\tx"));
    std::u16string longName(64, u'a');
    EXPECT_FALSE(ActAccountNameIsValid(longName.c_str()));
    EXPECT_TRUE(ActAccountNameIsValid(longName.substr(0, 63).c_str()));
}

TEST(ActCtlLoginRules, WipingClearsEveryUnit) {
    LoginCredentials credentials;
    memset(&credentials, 0x7A, sizeof(credentials));
    ActCredentialsWipe(&credentials);
    static const LoginCredentials zero = {};
    EXPECT_EQ(memcmp(&credentials, &zero, sizeof(zero)), 0);
    static_assert(sizeof(LoginCredentials) == 2 * (64 + 101));
}

TEST_F(ActDlgLoginTest, TheTypedCredentialsCarryTheSuffixUntilAnAtSignIsTyped) {
    TextSetLanguage(1);
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"secret1");
    LoginCredentials typed = Credentials();
    EXPECT_EQ(std::u16string(typed.account), u"ann@kr.example.com");
    EXPECT_EQ(std::u16string(typed.password), u"secret1");
    // Every unit past the texts is zero: the buffer was wiped before it was filled.
    EXPECT_EQ(typed.password[7], 0);
    EXPECT_EQ(typed.password[100], 0);
    uint32_t edit = CtlChild(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
    EXPECT_TRUE(FrameGetChild(edit, ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann@mail.example.org");
    EXPECT_FALSE(FrameGetChild(edit, ACT_ACCOUNT_EDIT_CHILD_SUFFIX) &&
                 !FrameIsDestroying(FrameGetChild(edit, ACT_ACCOUNT_EDIT_CHILD_SUFFIX)));
    EXPECT_EQ(std::u16string(Credentials().account), u"ann@mail.example.org");
    ActCredentialsWipe(&typed);
}

TEST_F(ActDlgLoginTest, TheTerritoryListChoosesBetweenTheProvidersDomains) {
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
    EXPECT_EQ(std::u16string(Credentials().account), u"ann");
    struct Case {
        uint32_t territory;
        const char16_t* account;
    } cases[] = {{1, u"ann@cn-a.example.net"}, {2, u"ann@cn-b.example.net"}, {0, u"ann"}};
    for (const Case& c : cases) {
        FrameSendMessage(Ctl(), ACT_CTL_LOGIN_MSG_SET_TERRITORY, c.territory, 0);
        EXPECT_EQ(std::u16string(Credentials().account), c.account) << c.territory;
    }
}

TEST_F(ActDlgLoginTest, TheTerritoryListShowsForTerritories5And6OrLanguage7) {
    struct Case {
        uint32_t installed;
        uint32_t language;
        bool shown;
        const char16_t* account;  // what "ann" becomes: language 7 picks the first provider
    } cases[] = {
        {0, 2, false, u"ann"}, {5, 2, true, u"ann"}, {6, 2, true, u"ann"}, {0, 7, true, u"ann@cn-a.example.net"},
    };
    TextSetLanguageFiles(7, TEXT_FILES, s_paths.data());
    for (const Case& c : cases) {
        m_home.SetTerritory(c.installed);
        TextSetLanguage(c.language);
        Open();
        EXPECT_EQ(FrameIsShown(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_DRP_TERRITORY)), c.shown) << c.installed;
        EXPECT_EQ(FrameIsShown(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_TXT_TERRITORY)), c.shown) << c.installed;
        Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
        EXPECT_EQ(std::u16string(Credentials().account), c.account) << c.language;
        FrameDestroy(m_dlg);
    }
}

TEST_F(ActDlgLoginTest, ASubmitWithoutAPasswordSaysSoAndNeverStartsALogIn) {
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"CORP\\ann");
    EXPECT_FALSE(LoginEnabled());
    FrameNotify(Ctl(), ACT_CTL_LOGIN_NOTIFY_SUBMIT, 0, 0);  // the enter key in an edit
    EXPECT_TRUE(Has(ACT_DLG_LOGIN_CHILD_MSG_BOX));
    EXPECT_FALSE(Has(ACT_DLG_LOGIN_CHILD_WAIT));
    EXPECT_FALSE(FrameIsEnabled(m_dlg));
    // Closing the box gives the dialog back.
    FrameNotify(FrameGetChild(m_dlg, ACT_DLG_LOGIN_CHILD_MSG_BOX), 7, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(m_dlg));
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"secret1");
    EXPECT_TRUE(LoginEnabled());
}

TEST_F(ActDlgLoginTest, ASuccessfulLogInHandsTheRecordOverAndRemembersTheName) {
    PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann@example.com");
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"secret1");
    ASSERT_TRUE(LoginEnabled());
    Click();
    EXPECT_TRUE(Has(ACT_DLG_LOGIN_CHILD_WAIT));
    EXPECT_FALSE(FrameIsEnabled(m_dlg));
    uint32_t status = 2;
    Post(GC_EVENT_ACCOUNT_STATE, &status, sizeof(status));
    PostResult(0, u"ann@example.com");
    EXPECT_FALSE(Has(ACT_DLG_LOGIN_CHILD_WAIT));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, ACT_DLG_LOGIN_NOTIFY_DONE);
    EXPECT_EQ(s_heard[0].emailStatus, 2u);
    EXPECT_EQ(std::u16string((const char16_t*)(s_heard[0].record.data() + GC_LOGIN_OFFSET_ACCOUNT)),
              u"ann@example.com");
    EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_EMAIL)), u"ann@example.com");
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 1u);
    // A late result with the dialog no longer waiting changes nothing.
    s_heard.clear();
    PostResult(0);
    EXPECT_TRUE(s_heard.empty());
}

TEST_F(ActDlgLoginTest, ErrorsCancelAndTheSecondStep) {
    struct Case {
        uint32_t error;
        uint32_t box;  // 0: none
        bool enabled;
    } cases[] = {
        {GC_ERROR_CANCELLED, 0, true},
        {3039, ACT_DLG_LOGIN_CHILD_ERROR_NAME, true},
        {8, ACT_DLG_LOGIN_CHILD_MSG_BOX, false},
        {30, ACT_DLG_LOGIN_CHILD_MSG_BOX, false},
    };
    for (const Case& c : cases) {
        Open();
        Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
        Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"secret1");
        Click();
        ASSERT_TRUE(Has(ACT_DLG_LOGIN_CHILD_WAIT)) << c.error;
        PostResult(c.error);
        EXPECT_FALSE(Has(ACT_DLG_LOGIN_CHILD_WAIT)) << c.error;
        for (uint32_t box : {ACT_DLG_LOGIN_CHILD_ERROR_NAME, ACT_DLG_LOGIN_CHILD_MSG_BOX})
            EXPECT_EQ(Has(box), box == c.box) << c.error << " " << box;
        EXPECT_EQ(FrameIsEnabled(m_dlg), c.enabled) << c.error;
        EXPECT_TRUE(s_heard.empty()) << c.error;
        if (c.enabled) {  // an unsaved password is cleared for the next try
            EXPECT_EQ(CtlEditGetTextLength(CtlChild(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD)), 0u) << c.error;
        }
        FrameDestroy(m_dlg);
    }
    // The gate asks for a second factor while the log-in waits.
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
    Type(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, u"secret1");
    Click();
    uint32_t kind = 3;
    Post(GC_EVENT_LOGIN_SECOND_FACTOR, &kind, sizeof(kind));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, ACT_DLG_LOGIN_NOTIFY_SECOND_STEP);
    EXPECT_EQ(s_heard[0].data, 3u);
}

TEST_F(ActDlgLoginTest, TheRelayedPasswordLogsInWithTheTypedName) {
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
    char16_t relayed[ACT_PASSWORD_CHARS] = u"secret1";
    FrameSendMessage(m_dlg, ACT_DLG_LOGIN_MSG_LOGIN, (uintptr_t)relayed, 0);
    EXPECT_TRUE(Has(ACT_DLG_LOGIN_CHILD_WAIT));
    FrameDestroy(m_dlg);
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann");
    FrameSendMessage(m_dlg, ACT_DLG_LOGIN_MSG_LOGIN, (uintptr_t)u"", 0);
    EXPECT_TRUE(Has(ACT_DLG_LOGIN_CHILD_MSG_BOX));
    EXPECT_FALSE(Has(ACT_DLG_LOGIN_CHILD_WAIT));
}

TEST_F(ActDlgLoginTest, TheRememberBoxAndNoPasswordBoxWithoutASecretService) {
    PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, true);
    PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
    Open();
    if (NetGameClientCanSavePassword())
        GTEST_SKIP() << "a Secret Service answers on this session bus";
    EXPECT_FALSE(CtlChild(ACT_CTL_LOGIN_CHILD_REMEMBER_PASS));
    // Nothing is being read: the password edit takes typing at once.
    EXPECT_TRUE(FrameIsEnabled(CtlChild(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD)));
    uint32_t remember = CtlChild(ACT_CTL_LOGIN_CHILD_REMEMBER);
    ASSERT_TRUE(remember);
    Press(remember, CTL_BTN_NOTIFY_UNCHECKED);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS));
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_SAVE_PASSWORD));
    Press(remember, CTL_BTN_NOTIFY_CHECKED);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS));
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_SAVE_PASSWORD));
}

TEST_F(ActDlgLoginTest, HidingTheAccountNameMasksTheEditAndKeepsItsText) {
    Open();
    Type(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, u"ann@example.com");
    EXPECT_FALSE(FrameTestStyles(CtlChild(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT), CTL_EDIT_STYLE_PASSWORD));
    PrefSetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME, true);
    uint32_t edit = CtlChild(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(FrameTestStyles(edit, CTL_EDIT_STYLE_PASSWORD));
    EXPECT_EQ(std::u16string(Credentials().account), u"ann@example.com");
}

TEST_F(ActDlgLoginTest, TheAccountNameComesFromThePreferenceOrTheCommandLine) {
    PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
    PrefSetString(PREF_STRING_EMAIL, u"kept@example.com");
    Open();
    EXPECT_EQ(std::u16string(Credentials().account), u"kept@example.com");
    FrameDestroy(m_dlg);
    ParamSetString(PARAM_EMAIL, u"given@example.com");
    Open();
    EXPECT_EQ(std::u16string(Credentials().account), u"given@example.com");
    FrameDestroy(m_dlg);
    ParamSetString(PARAM_EMAIL, u"");
    PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, false);
    Open();
    EXPECT_EQ(std::u16string(Credentials().account), u"");
}

}  // namespace
