// The native platform log-in and the platform account link: the pages each answer leads to,
// the held platform log-in, the warning that can be silenced, the display-name rule, and the
// results as the network client posts them.

#include "Client/Ui/Account/ActDlgPlatformNative.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t childCode, code;
    uintptr_t data;
    uint32_t platform;
    std::u16string account;
};
std::vector<Heard> s_heard;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            Heard heard = {n.childCode, n.code, n.data, 0, u""};
            if (n.childCode == 11 && n.code == ACT_DLG_LOGIN_NOTIFY_DONE) {
                const ActLoginDone& done = *(const ActLoginDone*)n.data;
                heard.platform = done.platform;
                heard.account = (const char16_t*)(done.result + GC_LOGIN_OFFSET_ACCOUNT);
            }
            s_heard.push_back(heard);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

TEST(ActPlatformRules, DisplayNamesOfThreeToTwentySevenCharacters) {
    struct Case {
        unsigned length;
        bool acceptable;
    } cases[] = {{0, false}, {2, false}, {3, true}, {27, true}, {28, false}, {31, false}};
    for (const Case& c : cases) {
        std::u16string name(c.length, u'n');
        EXPECT_EQ(ActPlatformDisplayNameIsAcceptable(name.c_str()), c.acceptable) << c.length;
    }
    EXPECT_FALSE(ActPlatformDisplayNameIsAcceptable(nullptr));
}

class ActDlgPlatformNativeTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        TimeSetRealTime(1, 0);
        s_heard.clear();
        m_screen = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
        GcPlatformSetNativeLogin(true);
    }
    void TearDown() override {
        GcPlatformSetNativeLogin(false);
        UiDialogFixture::TearDown();
    }
    void Open() { m_dlg = FrameCreate(m_screen, 0, 11, ActDlgPlatformNativeProc, 0, u"Login"); }
    uint32_t State() { return ActDlgPlatformNativeGetState(m_dlg); }
    uint32_t Page() { return FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_PAGE); }
    uint32_t PageChild(uint32_t code) { return FrameGetChild(Page(), code); }
    bool Has(uint32_t code) {
        uint32_t child = FrameGetChild(m_dlg, code);
        return child && !FrameIsDestroying(child);
    }
    static void Press(uint32_t button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(FrameIsEnabledInTree(button));
        FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    }
    void Post(uint32_t id, const void* data, uint32_t bytes) {
        FramePostedMsg msg = {id, 0, bytes, data};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }
    void PostWord(uint32_t id, uint32_t word) { Post(id, &word, sizeof(word)); }
    void PostLogin(uint32_t error, const char16_t* account = u"") {
        uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
        memcpy(record, &error, 4);
        memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, account, 2 * (StrLen(account) + 1));
        Post(GC_EVENT_LOGIN, record, sizeof(record));
    }
    // The error box tells the dialog, then goes.
    void DismissBox(uint32_t code = UI_ERROR_NOTIFY_OK) {
        uint32_t box = FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_ERROR);
        ASSERT_TRUE(box);
        FrameNotify(box, code, 0, 0);
        if (FrameIsValid(box) && !FrameIsDestroying(box))
            FrameDestroy(box);
    }
    // Ticket, then a platform log-in that finds no account: the choose page.
    void ToChoose() {
        Open();
        PostWord(GC_EVENT_PLATFORM_TICKET, 0);
        ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_TOKEN_LOGIN);
        PostLogin(ACT_PLATFORM_ERROR_NO_ACCOUNT);
        ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE);
    }
    void TypeName(const std::u16string& name) {
        uint32_t edit = PageChild(ACT_PLATFORM_NAME_CHILD_EDIT);
        CtlEditSetText(edit, name.c_str());
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const Heard& h : s_heard)
            codes.push_back(h.code);
        return codes;
    }

    uint32_t m_screen = 0;
    uint32_t m_dlg = 0;
};

TEST_F(ActDlgPlatformNativeTest, TheFirstPageByTheOfferAndTheLastMethod) {
    struct Case {
        const char* name;
        bool offered;
        uint32_t lastMethod;
        uint32_t state;
    } cases[] = {
        {"offered, none recorded", true, 0, PLATFORM_STATE_TICKET},
        {"offered, the platform last", true, 2, PLATFORM_STATE_TICKET},
        {"offered, a password last", true, 1, PLATFORM_STATE_EXISTING},
        {"not offered", false, 0, PLATFORM_STATE_EXISTING},
    };
    for (const Case& c : cases) {
        GcPlatformSetNativeLogin(c.offered);
        PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, c.lastMethod);
        Open();
        EXPECT_EQ(State(), c.state) << c.name;
        EXPECT_EQ(Has(ACT_DLG_PLATFORM_CHILD_WAIT), c.state == PLATFORM_STATE_TICKET) << c.name;
        EXPECT_EQ(FrameIsShown(FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_HEADER)),
                  c.state != PLATFORM_STATE_EXISTING)
            << c.name;
        FrameDestroy(m_dlg);
    }
}

TEST_F(ActDlgPlatformNativeTest, NoTicketShowsTheBoxAndTheAccountPage) {
    Open();
    PostWord(GC_EVENT_PLATFORM_TICKET, GC_ERROR_NO_PLATFORM_TICKET);
    EXPECT_FALSE(Has(ACT_DLG_PLATFORM_CHILD_WAIT));
    EXPECT_TRUE(Has(ACT_DLG_PLATFORM_CHILD_ERROR));
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    EXPECT_TRUE(PageChild(ACT_PLATFORM_EXISTING_CHILD_LOGIN));
    // A late second answer changes nothing.
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    EXPECT_TRUE(s_heard.empty());
}

TEST_F(ActDlgPlatformNativeTest, CancellingTheWaitOrTheAccountPage) {
    Open();
    FrameNotify(FrameGetChild(m_dlg, ACT_DLG_PLATFORM_CHILD_WAIT), 8, 0, 0);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    EXPECT_FALSE(Has(ACT_DLG_PLATFORM_CHILD_WAIT));
    PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 1);
    Press(PageChild(ACT_PLATFORM_EXISTING_CHILD_CANCEL));
    // The next start tries the platform again.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 0u);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_TICKET);
}

TEST_F(ActDlgPlatformNativeTest, AHeldPlatformLogInIsHandedOverByTheSecondChoice) {
    PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, false);
    Open();
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    PostLogin(GC_ERROR_NONE, u"steam-ann");
    EXPECT_TRUE(s_heard.empty()) << "held until the player chooses";
    ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE);
    Press(PageChild(ACT_PLATFORM_CHOOSE_CHILD_CREATE));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LOGIN_NOTIFY_DONE);
    EXPECT_EQ(s_heard[0].platform, 1u);
    EXPECT_EQ(s_heard[0].account, u"steam-ann");
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 2u);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN));
}

TEST_F(ActDlgPlatformNativeTest, WithAutoLogInThePlatformLogInGoesStraightOn) {
    PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, true);
    Open();
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    PostLogin(GC_ERROR_NONE, u"steam-ann");
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].platform, 1u);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_TOKEN_LOGIN);
}

TEST_F(ActDlgPlatformNativeTest, TheWarningBeforeAnAccountOfItsOwnCanBeSilenced) {
    PrefSetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT, false);
    ToChoose();
    Press(PageChild(ACT_PLATFORM_CHOOSE_CHILD_EXISTING));
    uint32_t box = PageChild(ACT_PLATFORM_CHOOSE_CHILD_WARNING);
    ASSERT_TRUE(box);
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECKED, 1, 0);
    FrameNotify(box, DLG_MSG_NOTIFY_BTN5, 0, 0);
    EXPECT_TRUE(PrefGetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT));
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);

    // From now on no warning: straight to the account page.
    Press(PageChild(ACT_PLATFORM_EXISTING_CHILD_CANCEL));
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    PostLogin(ACT_PLATFORM_ERROR_NO_ACCOUNT);
    ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE);
    Press(PageChild(ACT_PLATFORM_CHOOSE_CHILD_EXISTING));
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
}

TEST_F(ActDlgPlatformNativeTest, AnUncheckedWarningLeavesItOn) {
    PrefSetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT, false);
    ToChoose();
    Press(PageChild(ACT_PLATFORM_CHOOSE_CHILD_EXISTING));
    FrameNotify(PageChild(ACT_PLATFORM_CHOOSE_CHILD_WARNING), DLG_MSG_NOTIFY_BTN5, 0, 0);
    EXPECT_FALSE(PrefGetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT));
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
}

TEST_F(ActDlgPlatformNativeTest, TheDisplayNamePageTakesThreeToTwentySeven) {
    ToChoose();
    Press(PageChild(ACT_PLATFORM_CHOOSE_CHILD_CREATE));
    ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_DISPLAY_NAME);
    struct Case {
        unsigned length;
        bool enabled;
    } cases[] = {{2, false}, {3, true}, {27, true}, {28, false}, {0, false}};
    for (const Case& c : cases) {
        TypeName(std::u16string(c.length, u'x'));
        EXPECT_EQ(FrameIsEnabled(PageChild(ACT_PLATFORM_NAME_CHILD_SUBMIT)), c.enabled) << c.length;
    }
    TypeName(u"Ann of Tarn");
    Press(PageChild(ACT_PLATFORM_NAME_CHILD_SUBMIT));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    // The name is taken: box, then the page again.
    PostLogin(3001);
    EXPECT_TRUE(Has(ACT_DLG_PLATFORM_CHILD_ERROR));
    DismissBox();
    EXPECT_TRUE(FrameIsEnabled(Page()));
    EXPECT_TRUE(FrameIsEnabled(PageChild(ACT_PLATFORM_NAME_CHILD_SUBMIT)));
    Press(PageChild(ACT_PLATFORM_NAME_CHILD_CANCEL));
    EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE);
}

TEST_F(ActDlgPlatformNativeTest, TheAccountPageLogsInTheOrdinaryWay) {
    GcPlatformSetNativeLogin(false);
    PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
    Open();
    ASSERT_EQ(State(), (uint32_t)PLATFORM_STATE_EXISTING);
    LoginCredentials typed = {};
    StrCopy(typed.account, u"ann@example.com", ACT_ACCOUNT_CHARS);
    StrCopy(typed.password, u"secret1", ACT_PASSWORD_CHARS);
    FrameNotify(Page(), ACT_PLATFORM_PAGE_NOTIFY_SECOND, (uintptr_t)&typed, 0);
    EXPECT_TRUE(Has(ACT_DLG_PLATFORM_CHILD_WAIT));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    PostLogin(GC_ERROR_NONE, u"ann@example.com");
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].platform, 0u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD), 1u);
    EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_EMAIL)), u"ann@example.com");
}

TEST_F(ActDlgPlatformNativeTest, AnAccountNameTheRulesRefuseNeverLeaves) {
    GcPlatformSetNativeLogin(false);
    Open();
    LoginCredentials typed = {};
    StrCopy(typed.account, u"two words", ACT_ACCOUNT_CHARS);
    StrCopy(typed.password, u"secret1", ACT_PASSWORD_CHARS);
    FrameNotify(Page(), ACT_PLATFORM_PAGE_NOTIFY_SECOND, (uintptr_t)&typed, 0);
    EXPECT_FALSE(Has(ACT_DLG_PLATFORM_CHILD_WAIT));
    EXPECT_TRUE(Has(ACT_DLG_PLATFORM_CHILD_ERROR));
    DismissBox();
    EXPECT_TRUE(FrameIsEnabled(Page()));
}

TEST_F(ActDlgPlatformNativeTest, PlatformLogInErrorsByState) {
    struct Case {
        const char* name;
        uint32_t error;
        uint32_t after;
        bool box;
    } cases[] = {
        {"no account", ACT_PLATFORM_ERROR_NO_ACCOUNT, PLATFORM_STATE_CHOOSE, false},
        {"another error", 7, PLATFORM_STATE_TOKEN_LOGIN, true},
        {"a name needed, but not creating", ACT_PLATFORM_ERROR_NEEDS_NAME, PLATFORM_STATE_TOKEN_LOGIN, true},
    };
    for (const Case& c : cases) {
        Open();
        PostWord(GC_EVENT_PLATFORM_TICKET, 0);
        PostLogin(c.error);
        EXPECT_EQ(State(), c.after) << c.name;
        EXPECT_EQ(Has(ACT_DLG_PLATFORM_CHILD_ERROR), c.box) << c.name;
        if (c.box) {
            DismissBox();
            EXPECT_EQ(State(), (uint32_t)PLATFORM_STATE_CHOOSE) << c.name;
        }
        FrameDestroy(m_dlg);
    }
    EXPECT_TRUE(s_heard.empty());
}

class ActDlgAccountLinkTest : public ActDlgPlatformNativeTest {
protected:
    void OpenLink() { m_link = FrameCreate(m_screen, 0, 17, ActDlgPlatformAccountLinkProc, 0, nullptr); }
    uint32_t LinkChild(uint32_t code) { return FrameGetChild(m_link, code); }
    uint32_t m_link = 0;
};

TEST_F(ActDlgAccountLinkTest, AFailedLinkAndADeclineBothEndWithZero) {
    OpenLink();
    Press(LinkChild(ACT_DLG_LINK_CHILD_LINK));
    EXPECT_FALSE(FrameIsEnabled(LinkChild(ACT_DLG_LINK_CHILD_LINK)));
    EXPECT_FALSE(FrameIsEnabled(LinkChild(ACT_DLG_LINK_CHILD_DO_NOT_LINK)));
    PostWord(GC_EVENT_PLATFORM_TOKEN_LOGIN, GC_ERROR_PLATFORM_TOKEN_LOGIN);
    uint32_t box = LinkChild(ACT_DLG_LINK_CHILD_ERROR);
    ASSERT_TRUE(box);
    EXPECT_TRUE(s_heard.empty());
    FrameNotify(box, UI_ERROR_NOTIFY_OK, 0, 0);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].childCode, 17u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_LINK_NOTIFY_DONE);
    EXPECT_EQ(s_heard[0].data, 0u);
    FrameDestroy(m_link);

    s_heard.clear();
    OpenLink();
    Press(LinkChild(ACT_DLG_LINK_CHILD_DO_NOT_LINK));
    uint32_t confirm = LinkChild(ACT_DLG_LINK_CHILD_CONFIRM);
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(s_heard.empty());
    FrameNotify(confirm, DLG_MSG_NOTIFY_BTN5, 0, 0);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].data, 0u);
}

TEST_F(ActDlgAccountLinkTest, ASuccessfulLinkEndsWithOne) {
    OpenLink();
    Press(LinkChild(ACT_DLG_LINK_CHILD_LINK));
    PostWord(GC_EVENT_PLATFORM_TOKEN_LOGIN, 0);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].data, 1u);
}

}  // namespace
