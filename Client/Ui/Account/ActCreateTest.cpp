// The account creation screen: the four live checks of the e-mail page, the wizard's pages and
// buttons, and the creation request's answers as the network client posts them.

#include "Client/Ui/Account/ActCreate.h"

#include "Base/Rtl/Time.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"

#include <vector>

namespace {

std::vector<uint32_t> s_told;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX && n.childCode == 1)
            s_told.push_back(n.code);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

TEST(ActCreateRules, EachCheckByItsFieldsInOrder) {
    struct Case {
        const char* name;
        const char16_t *email, *again, *password, *passwordAgain;
        uint32_t passed;
    } cases[] = {
        {"all four", u"ann@example.com", u"ann@example.com", u"secret1", u"secret1", ACT_CREATE_CHECKS_ALL},
        {"a password of six", u"ann@example.com", u"ann@example.com", u"secret", u"secret",
         ACT_CREATE_CHECK_EMAIL | ACT_CREATE_CHECK_EMAIL_VERIFY},
        {"a password of seven", u"ann@example.com", u"ann@example.com", u"secret7", u"secret7", ACT_CREATE_CHECKS_ALL},
        {"addresses differing in case", u"ann@example.com", u"Ann@example.com", u"secret1", u"secret1",
         ACT_CREATE_CHECK_EMAIL | ACT_CREATE_CHECK_PASSWORD | ACT_CREATE_CHECK_PASSWORD_VERIFY},
        {"passwords differing in case", u"ann@example.com", u"ann@example.com", u"secret1", u"Secret1",
         ACT_CREATE_CHECK_EMAIL | ACT_CREATE_CHECK_EMAIL_VERIFY | ACT_CREATE_CHECK_PASSWORD},
        {"no at sign: the repetition fails too", u"ann.example.com", u"ann.example.com", u"secret1", u"secret1",
         ACT_CREATE_CHECK_PASSWORD | ACT_CREATE_CHECK_PASSWORD_VERIFY},
        {"a short password: its equal repetition fails too", u"ann@example.com", u"ann@example.com", u"abc",
         u"abc", ACT_CREATE_CHECK_EMAIL | ACT_CREATE_CHECK_EMAIL_VERIFY},
        {"empty fields", u"", u"", u"", u"", 0},
        {"a bad character", u"a n@example.com", u"a n@example.com", u"secret1", u"secret1",
         ACT_CREATE_CHECK_PASSWORD | ACT_CREATE_CHECK_PASSWORD_VERIFY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActCreateChecks(c.email, c.again, c.password, c.passwordAgain), c.passed) << c.name;
}

class ActCreateTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        TimeSetRealTime(1, 0);
        s_told.clear();
        m_game = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
        m_screen = FrameCreate(m_game, 0, 1, AccountLoginFrameProc, 0, nullptr);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_screen, code); }
    uint32_t Field(uint32_t code) { return FrameGetChild(Child(ACT_CREATE_CHILD_EMAIL), code); }
    static void Press(uint32_t button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(FrameIsEnabledInTree(button));
        FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    }
    void Type(uint32_t code, const char16_t* text) {
        CtlEditSetText(Field(code), text);
        FrameNotify(Field(code), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    void ToEmailPage() {
        Press(FrameGetChild(Child(ACT_CREATE_CHILD_LOGIN), ACT_CREATE_START_CHILD_CREATE));
        Press(Child(ACT_CREATE_CHILD_NEXT));
    }
    void FillValid() {
        Type(ACT_CR_EMAIL_CHILD_EMAIL, u"ann@example.com");
        Type(ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ann@example.com");
        Type(ACT_CR_EMAIL_CHILD_PASSWORD, u"secret1");
        Type(ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, u"secret1");
    }
    void PostResult(uint32_t result) {
        FramePostedMsg msg = {GC_EVENT_ACCOUNT_CREATE, 0, sizeof(result), &result};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    }
    bool CreateEnabled() { return FrameIsEnabled(Child(ACT_CREATE_CHILD_CREATE)); }
    bool Gone() { return !FrameIsValid(m_screen) || FrameIsDestroying(m_screen) || !FrameIsEnabled(m_screen); }

    uint32_t m_game = 0;
    uint32_t m_screen = 0;
};

TEST_F(ActCreateTest, TheStartPageLeadsOnOnlyOnceCreationWasChosen) {
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_LOGIN)));
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_CANCEL)));
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_TITLE)));
    EXPECT_FALSE(Child(ACT_CREATE_CHILD_EMAIL));
    EXPECT_FALSE(FrameIsEnabled(Child(ACT_CREATE_CHILD_NEXT)));
    Press(FrameGetChild(Child(ACT_CREATE_CHILD_LOGIN), ACT_CREATE_START_CHILD_CREATE));
    EXPECT_TRUE(FrameIsEnabled(Child(ACT_CREATE_CHILD_NEXT)));
    Press(Child(ACT_CREATE_CHILD_NEXT));
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_EMAIL)));
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_PREV)));
    EXPECT_FALSE(Seen(Child(ACT_CREATE_CHILD_LOGIN)));
    EXPECT_FALSE(Seen(Child(ACT_CREATE_CHILD_NEXT)));
    EXPECT_FALSE(Seen(Child(ACT_CREATE_CHILD_CANCEL)));
    EXPECT_TRUE(FrameIsAncestor(Child(ACT_CREATE_CHILD_EMAIL), FrameGetFocus()) ||
                FrameGetFocus() == Child(ACT_CREATE_CHILD_EMAIL));
}

TEST_F(ActCreateTest, TheCreateButtonFollowsAllFourChecksAndTheirImages) {
    ToEmailPage();
    EXPECT_FALSE(CreateEnabled());
    Type(ACT_CR_EMAIL_CHILD_EMAIL, u"ann@example.com");
    Type(ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ann@example.com");
    Type(ACT_CR_EMAIL_CHILD_PASSWORD, u"secret");
    Type(ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, u"secret");
    EXPECT_FALSE(CreateEnabled()) << "six characters";
    EXPECT_EQ(CtlImageListGetIndex(Field(ACT_CR_EMAIL_CHILD_FIRST_IMAGE)), ACT_CREATE_IMAGE_VALID);
    EXPECT_EQ(CtlImageListGetIndex(Field(ACT_CR_EMAIL_CHILD_FIRST_IMAGE + 2)), ACT_CREATE_IMAGE_INVALID);
    Type(ACT_CR_EMAIL_CHILD_PASSWORD, u"secret7");
    EXPECT_FALSE(CreateEnabled()) << "the repetition differs";
    Type(ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, u"secret7");
    EXPECT_TRUE(CreateEnabled());
    for (uint32_t i = 0; i < ACT_CREATE_CHECKS; ++i)
        EXPECT_EQ(CtlImageListGetIndex(Field(ACT_CR_EMAIL_CHILD_FIRST_IMAGE + i)), ACT_CREATE_IMAGE_VALID) << i;
    Type(ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ANN@example.com");
    EXPECT_FALSE(CreateEnabled()) << "differs in case";
    EXPECT_EQ(CtlImageListGetIndex(Field(ACT_CR_EMAIL_CHILD_FIRST_IMAGE + 1)), ACT_CREATE_IMAGE_INVALID);
}

TEST_F(ActCreateTest, AClickOnAComplaintLeadsToItsField) {
    ToEmailPage();
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {ACT_CR_EMAIL_CHILD_FIRST_ERROR, ACT_CR_EMAIL_CHILD_EMAIL},
        {ACT_CR_EMAIL_CHILD_FIRST_ERROR + 1, ACT_CR_EMAIL_CHILD_EMAIL_VERIFY},
        {ACT_CR_EMAIL_CHILD_FIRST_ERROR + 2, ACT_CR_EMAIL_CHILD_PASSWORD},
        {ACT_CR_EMAIL_CHILD_FIRST_ERROR + 3, ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY},
    };
    for (auto [error, edit] : pairs) {
        // What the framework tells the page of a press on the text.
        IFrameNotify(IFrameGet(Field(error)), FRAME_NOTIFY_MOUSE_DOWN, 0, 0);
        EXPECT_TRUE(FrameGetFocus() == Field(edit) || FrameIsAncestor(Field(edit), FrameGetFocus())) << error;
    }
}

TEST_F(ActCreateTest, BackAndForthKeepsTheTypedFields) {
    ToEmailPage();
    FillValid();
    uint32_t page = Child(ACT_CREATE_CHILD_EMAIL);
    FrameSetFocus(Field(ACT_CR_EMAIL_CHILD_PASSWORD));
    ASSERT_EQ(FrameGetFocus(), Field(ACT_CR_EMAIL_CHILD_PASSWORD));
    Press(Child(ACT_CREATE_CHILD_PREV));
    EXPECT_TRUE(Seen(Child(ACT_CREATE_CHILD_LOGIN)));
    EXPECT_FALSE(Seen(page));
    EXPECT_FALSE(FrameGetFocus() == Field(ACT_CR_EMAIL_CHILD_PASSWORD) ||
                 FrameIsAncestor(page, FrameGetFocus()))
        << "keys must not reach the hidden page";
    EXPECT_TRUE(FrameIsEnabled(Child(ACT_CREATE_CHILD_NEXT)));
    Press(Child(ACT_CREATE_CHILD_NEXT));
    EXPECT_EQ(Child(ACT_CREATE_CHILD_EMAIL), page);
    char16_t text[ACT_ACCOUNT_CHARS] = {};
    CtlEditGetText(Field(ACT_CR_EMAIL_CHILD_EMAIL), ACT_ACCOUNT_CHARS, text);
    EXPECT_EQ(std::u16string(text), u"ann@example.com");
    EXPECT_TRUE(CreateEnabled());
}

TEST_F(ActCreateTest, ThePageHandsOnTheAddressAndPasswordInTheCredentialLayout) {
    ToEmailPage();
    FillValid();
    LoginCredentials fields;
    memset(&fields, 0x55, sizeof(fields));
    FrameSendMessage(Child(ACT_CREATE_CHILD_EMAIL), ACT_CR_EMAIL_MSG_GET, (uintptr_t)&fields, 0);
    EXPECT_EQ(std::u16string(fields.account), u"ann@example.com");
    EXPECT_EQ(std::u16string(fields.password), u"secret1");
}

TEST_F(ActCreateTest, SuccessIsAnnouncedThenTheScreenClosesAndTellsGame) {
    ToEmailPage();
    FillValid();
    Press(Child(ACT_CREATE_CHILD_CREATE));
    EXPECT_TRUE(Child(ACT_CREATE_CHILD_WAIT));
    EXPECT_FALSE(FrameIsEnabled(Child(ACT_CREATE_CHILD_EMAIL)));
    EXPECT_FALSE(FrameIsEnabled(Child(ACT_CREATE_CHILD_PREV)));
    PostResult(GC_ERROR_NONE);
    EXPECT_FALSE(Child(ACT_CREATE_CHILD_WAIT) && !FrameIsDestroying(Child(ACT_CREATE_CHILD_WAIT)));
    uint32_t box = Child(ACT_CREATE_CHILD_DONE);
    ASSERT_TRUE(box);
    EXPECT_TRUE(s_told.empty());
    FrameNotify(box, UI_ERROR_NOTIFY_OK, 0, 0);
    EXPECT_EQ(s_told, std::vector<uint32_t>{7});
    EXPECT_TRUE(Gone());
}

TEST_F(ActCreateTest, AnErrorBoxThenThePageAgainACancelReEnablesQuietly) {
    struct Case {
        uint32_t result;
        bool box;
    } cases[] = {{22, true}, {GC_ERROR_NOT_STARTED, true}, {GC_ERROR_CANCELLED, false}};
    ToEmailPage();
    FillValid();
    for (const Case& c : cases) {
        Press(Child(ACT_CREATE_CHILD_CREATE));
        if (!c.box) {
            // The player gives up waiting: the page stays off until the cancelled answer.
            FrameNotify(Child(ACT_CREATE_CHILD_WAIT), DLG_NET_CANCEL_NOTIFY_CANCEL, 0, 0);
            EXPECT_FALSE(FrameIsEnabled(Child(ACT_CREATE_CHILD_EMAIL)));
        }
        PostResult(c.result);
        uint32_t box = Child(ACT_CREATE_CHILD_ERROR);
        EXPECT_EQ(box != 0 && !FrameIsDestroying(box), c.box) << c.result;
        if (c.box) {
            EXPECT_FALSE(FrameIsEnabled(Child(ACT_CREATE_CHILD_EMAIL))) << c.result;
            // The box tells its parent, then goes.
            FrameNotify(box, UI_ERROR_NOTIFY_OK, 0, 0);
            FrameDestroy(box);
        }
        EXPECT_TRUE(FrameIsEnabled(Child(ACT_CREATE_CHILD_EMAIL))) << c.result;
        EXPECT_TRUE(CreateEnabled()) << c.result;
        EXPECT_FALSE(Child(ACT_CREATE_CHILD_DONE)) << c.result;
    }
    EXPECT_TRUE(s_told.empty());
}

TEST_F(ActCreateTest, CancelClosesTheScreenOnce) {
    Press(Child(ACT_CREATE_CHILD_CANCEL));
    EXPECT_EQ(s_told, std::vector<uint32_t>{7});
    EXPECT_TRUE(Gone());
}

}  // namespace
