#include "Client/Ui/Account/ActCreate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActWizard.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmCredential.h"
#include "Net/GameLib/GmEmail.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_TITLE_START = 78, TEXT_TITLE_EMAIL = 76, TEXT_TITLE_DEFAULT = 348;
constexpr uint32_t TEXT_CANCEL = 24, TEXT_NEXT = 28, TEXT_PREV = 27, TEXT_CREATE = 447;
constexpr uint32_t TEXT_HEADER = 160, TEXT_START_CREATE = 162;
constexpr uint32_t TEXT_DONE = 298;
constexpr uint32_t ERROR_KIND_CREATE = 13;
constexpr uint32_t CANCEL_CREATE = 0;
constexpr uint32_t STYLE_TITLE = 0x24000, STYLE_CREATE = 0x44000, STYLE_START_CREATE = 0x80000;
constexpr uint32_t STYLE_BACK = CTL_BTN_STYLE_PUSHLIKE | 0x2000, STYLE_FORWARD = CTL_BTN_STYLE_PUSHLIKE | 0x4000;
constexpr uint32_t STYLE_ERROR_TEXT = 0x2000, STYLE_IMAGE = 0x300;
constexpr int32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t BANNER_ART = 192400;
constexpr Coord2u BANNER_SIZE = {512, 64};
constexpr uint32_t BANNER_TEXOP = 7, BANNER_MATERIAL_FLAGS = 26;
constexpr uint32_t CHECK_ART = 157942;
constexpr uint32_t BACKDROP_EMAIL = 4;
constexpr uint32_t STYLE_MASKED = CTL_EDIT_STYLE_PASSWORD;
constexpr const char16_t* FORM_BASE = u"ActCreate-Base";
constexpr const char16_t* FORM_START = u"ActCreate-CreateLogin";
constexpr const char16_t* FORM_EMAIL = u"ActCrEmail";

constexpr uint32_t Bit(uint32_t state) {
    return 1u << state;
}
constexpr uint32_t ALL = Bit(CREATE_STATE_START) | Bit(CREATE_STATE_EMAIL);

const ActWizardRow ROWS[] = {
    {ACT_CREATE_CHILD_BOTTOM_BAR, u"BottomBar", FrameDefProc, ALL, -1, 0, 0, 0},
    {ACT_CREATE_CHILD_EMAIL, u"Email", ActCrEmailProc, Bit(CREATE_STATE_EMAIL), 0, ACT_WIZARD_FOCUS | ACT_WIZARD_CHROME,
     0, 0},
    {ACT_CREATE_CHILD_CANCEL, u"BtnCancel", UiCtlBtnProc, Bit(CREATE_STATE_START), 1, 0, STYLE_BACK, TEXT_CANCEL},
    {ACT_CREATE_CHILD_CREATE, u"BtnCreate", UiCtlBtnProc, Bit(CREATE_STATE_EMAIL), 1, ACT_WIZARD_ENABLE_BY_NEXT,
     STYLE_CREATE, TEXT_CREATE},
    {ACT_CREATE_CHILD_LOGIN, u"Login", ActCreateStartPageProc, Bit(CREATE_STATE_START), 0, ACT_WIZARD_CHROME, 0, 0},
    {ACT_CREATE_CHILD_NEXT, u"BtnNext", UiCtlBtnProc, Bit(CREATE_STATE_START), 1, ACT_WIZARD_ENABLE_BY_NEXT,
     STYLE_FORWARD, TEXT_NEXT},
    {ACT_CREATE_CHILD_PREV, u"BtnPrev", UiCtlBtnProc, Bit(CREATE_STATE_EMAIL), 1, 0, STYLE_BACK, TEXT_PREV},
    {ACT_CREATE_CHILD_TITLE, u"TopBarText", CtlTextProc, ALL, 1, 0, STYLE_TITLE, TEXT_TITLE_DEFAULT},
};

const uint32_t TITLES[CREATE_STATES] = {TEXT_TITLE_START, TEXT_TITLE_EMAIL};

// The check images: made with the page class's first frame, freed with its last.
HFrameImageList s_checkImages;
unsigned s_checkPages;

struct Check {
    uint32_t error, errorText, image, edit;
    const char16_t *errorName, *imageName;
};
const Check CHECKS[ACT_CREATE_CHECKS] = {
    {17, 52, 12, ACT_CR_EMAIL_CHILD_EMAIL, u"ErrorEmail", u"ErrorEmailImg"},
    {18, 129, 13, ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ErrorEmailVerify", u"ErrorEmailVerifyImg"},
    {19, 297, 14, ACT_CR_EMAIL_CHILD_PASSWORD, u"ErrorPassword", u"ErrorPasswordImg"},
    {20, 53, 15, ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, u"ErrorPasswordVerify", u"ErrorPasswordVerifyImg"},
};

void Wipe(char16_t* text, unsigned chars) {
    explicit_bzero(text, chars * sizeof(char16_t));
}

// ---- The start page

class CStartPage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActText(frame, 0, ACT_CREATE_START_CHILD_HEADER, TEXT_HEADER, u"Header", TEXT_STYLE_HEADER);
        ActBorder(frame, ACT_CREATE_START_CHILD_BORDER, u"BorderCreate");
        ActButton(frame, STYLE_START_CREATE, ACT_CREATE_START_CHILD_CREATE, TEXT_START_CREATE, u"BtnCreate");
        uint32_t banner = FrameCreate(frame, 0, ACT_CREATE_START_CHILD_BANNER, BannerProc, 0, u"ImgBanner");
        FrameSetLayer(banner, 1);
        FrameSetForm(frame, FORM_START);
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == ACT_CREATE_START_CHILD_CREATE && n.code == CTL_BTN_NOTIFY_CLICKED)
            FrameNotify(ThisFrame(), ACT_CREATE_START_NOTIFY_CHOSEN, 1, 0);
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        static const ActStackItem items[] = {{ACT_CREATE_START_CHILD_BANNER, false},
                                             {ACT_CREATE_START_CHILD_HEADER, false},
                                             {ACT_CREATE_START_CHILD_CREATE, true}};
        ActStackLayout(ThisFrame(), msg.clientWidth, msg.clientHeight, items, 3);
        FrameSetRect(FrameGetChild(ThisFrame(), ACT_CREATE_START_CHILD_BORDER), {0, 0},
                     {msg.clientWidth, msg.clientHeight});
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float f = FrameGetFontHeight(ThisFrame());
        *msg.size = {(float)BANNER_SIZE.x, BANNER_SIZE.y + 6 * f};
    }

private:
    // The banner art over the whole control.
    static uint32_t BannerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
        if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            if (msg.layers & 1) {
                char16_t path[FILE_ID_MAX_PATH];
                UiCtlArtPath(BANNER_ART, path);
                FrameSetContentArt(hdr.frameId, msg.clientRect, path, BANNER_SIZE, {0, 0}, BANNER_SIZE, BANNER_TEXOP,
                                   BANNER_MATERIAL_FLAGS, 0, nullptr);
            }
        } else if (hdr.msgId == FRAME_MSG_MEASURE) {
            *((const FrameMeasureMsg*)wparam)->size = {(float)BANNER_SIZE.x, (float)BANNER_SIZE.y};
            return 0;
        }
        return FrameDefProc(hdr, wparam, lparam);
    }
};

// ---- The e-mail and password page

class CEmailPage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != ACT_CR_EMAIL_MSG_GET)
            return false;
        static_cast<CEmailPage*>(UiCtlInstanceGet(hdr))->Fill((LoginCredentials*)wparam);
        *result = 0;
        return true;
    }

    CEmailPage() {
        if (!s_checkPages++) {
            ASSERT_MSG(!s_checkImages, "!sm_imageList");
            s_checkImages = UiCtlArtImageList(CHECK_ART, {32, 32}, {64, 64}, 4);
        }
    }
    ~CEmailPage() {
        if (!--s_checkPages) {
            HandleCloseOptional(s_checkImages);
            s_checkImages = nullptr;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_POLICY, 54, u"EmailPolicyText", TEXT_STYLE_HEADER);
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_AGE, 79267, u"EmailAgeText", TEXT_STYLE_HEADER);
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_EXPLAIN, 31429, u"EmailExplain");
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_EMAIL_TEXT, 55, u"EmailText");
        ActBorder(frame, ACT_CR_EMAIL_CHILD_BORDER, u"Border");
        Edit(ACT_CR_EMAIL_CHILD_EMAIL, 0, ACT_ACCOUNT_CHARS, u"EmailEdit");
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_EMAIL_VERIFY_TEXT, 56, u"EmailVerifyText");
        Edit(ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, 0, ACT_ACCOUNT_CHARS, u"EmailVerifyEdit");
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_PASSWORD_TEXT, 172, u"PasswordText");
        Edit(ACT_CR_EMAIL_CHILD_PASSWORD, STYLE_MASKED, ACT_PASSWORD_CHARS, u"PasswordEdit");
        ActText(frame, 0, ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY_TEXT, 57, u"PasswordVerifyText");
        Edit(ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY, STYLE_MASKED, ACT_PASSWORD_CHARS, u"PasswordVerifyEdit");
        for (const Check& check : CHECKS) {
            const char16_t* coded = check.error == 19
                                        ? TextBuildCodedArgs(check.errorText, {{TEXT_PARAM_NUM1, GM_PASSWORD_MIN_CHARS}})
                                        : TextBuildCoded(check.errorText);
            uint32_t error = FrameCreate(frame, STYLE_ERROR_TEXT, check.error, CtlTextProc, (uintptr_t)coded,
                                         check.errorName);
            // A click on the complaint leads to the field.
            FrameSetMouseFlags(error, FRAME_MOUSE_FLAG_LEFT, 0);
            CtlImageListImage image = {s_checkImages, ACT_CREATE_IMAGE_INVALID};
            FrameCreate(frame, STYLE_IMAGE, check.image, CtlImageListProc, s_checkImages ? (uintptr_t)&image : 0,
                        check.imageName);
        }
        FrameSetForm(frame, FORM_EMAIL);
        FrameSubclass(frame, CtlDefDlgProc, 0);
        FrameSubclass(frame, ActBackdropProc, BACKDROP_EMAIL);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        if (n.code == FRAME_NOTIFY_MOUSE_DOWN) {
            for (const Check& check : CHECKS)
                if (n.childCode == check.error)
                    FrameSetFocus(FrameGetChild(frame, check.edit));
            return;
        }
        if (n.code != CTL_EDIT_NOTIFY_CHANGED)
            return;
        bool isEdit = false;
        for (const Check& check : CHECKS)
            isEdit |= n.childCode == check.edit;
        if (!isEdit)
            return;
        LoginCredentials first = {}, again = {};
        ReadPair(&first, ACT_CR_EMAIL_CHILD_EMAIL, ACT_CR_EMAIL_CHILD_PASSWORD);
        ReadPair(&again, ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY);
        uint32_t passed = ActCreateChecks(first.account, again.account, first.password, again.password);
        ActCredentialsWipe(&first);
        ActCredentialsWipe(&again);
        for (unsigned i = 0; i < ACT_CREATE_CHECKS; ++i)
            if (s_checkImages)
                FrameSendMessage(FrameGetChild(frame, CHECKS[i].image), CTL_IMAGE_LIST_MSG_SET_INDEX,
                                 (uintptr_t)(passed >> i & 1 ? ACT_CREATE_IMAGE_VALID : ACT_CREATE_IMAGE_INVALID), 0);
        FrameNotify(frame, passed == ACT_CREATE_CHECKS_ALL ? ACT_CR_EMAIL_NOTIFY_VALID : ACT_CR_EMAIL_NOTIFY_INVALID, 0,
                    0);
    }

    // Label and edit side by side, each check's image and error text after its edit.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float f = FrameGetFontHeight(frame), width = msg.clientWidth, top = msg.clientHeight - f;
        float margin = ACT_BACKDROP_INSET + f;
        for (uint32_t code : {ACT_CR_EMAIL_CHILD_POLICY, ACT_CR_EMAIL_CHILD_AGE, ACT_CR_EMAIL_CHILD_EXPLAIN}) {
            uint32_t child = FrameGetChild(frame, code);
            Vec2 size = FrameMeasure(child, {width - 2 * margin, 0});
            FrameSetRect(child, {margin, top - size.y}, {width - 2 * margin, size.y});
            top -= size.y + f / 2;
        }
        const uint32_t labels[ACT_CREATE_CHECKS] = {ACT_CR_EMAIL_CHILD_EMAIL_TEXT,
                                                    ACT_CR_EMAIL_CHILD_EMAIL_VERIFY_TEXT,
                                                    ACT_CR_EMAIL_CHILD_PASSWORD_TEXT,
                                                    ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY_TEXT};
        float labelWidth = width * 0.3f, editWidth = width * 0.4f, row = 2 * f;
        for (unsigned i = 0; i < ACT_CREATE_CHECKS; ++i) {
            top -= row;
            FrameSetRect(FrameGetChild(frame, labels[i]), {margin, top}, {labelWidth - margin, row});
            FrameSetRect(FrameGetChild(frame, CHECKS[i].edit), {labelWidth, top}, {editWidth, row});
            FrameSetRect(FrameGetChild(frame, CHECKS[i].image), {labelWidth + editWidth + f / 2, top}, {row, row});
            float errorLeft = labelWidth + editWidth + row + f;
            FrameSetRect(FrameGetChild(frame, CHECKS[i].error), {errorLeft, top}, {width - errorLeft - margin, row});
            top -= f / 2;
        }
        FrameSetRect(FrameGetChild(frame, ACT_CR_EMAIL_CHILD_BORDER), {0, 0}, {width, msg.clientHeight});
    }

private:
    void Edit(uint32_t code, uint32_t style, unsigned chars, const char16_t* name) {
        uint32_t edit = FrameCreate(ThisFrame(), style, code, UiCtlEditProc, 0, name);
        CtlEditSetMaxChars(edit, chars);
    }
    void ReadPair(LoginCredentials* out, uint32_t emailEdit, uint32_t passwordEdit) {
        CtlEditGetText(FrameGetChild(ThisFrame(), emailEdit), ACT_ACCOUNT_CHARS, out->account);
        CtlEditGetText(FrameGetChild(ThisFrame(), passwordEdit), ACT_PASSWORD_CHARS, out->password);
    }
    void Fill(LoginCredentials* out) {
        ASSERT(out);
        ReadPair(out, ACT_CR_EMAIL_CHILD_EMAIL, ACT_CR_EMAIL_CHILD_PASSWORD);
    }
};

// ---- The screen

class CAccountCreate : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t) override {
        UiInterfaceStateInit(&m_state, CREATE_STATES, CREATE_STATE_START);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_POSTED);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_LANGUAGE);
        Refresh();
    }
    void OnFrameMsg76(uintptr_t) override { Refresh(); }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_ACCOUNT_CREATE)
            return;
        uint32_t frame = ThisFrame();
        if (uint32_t wait = FrameGetChild(frame, ACT_CREATE_CHILD_WAIT))
            FrameDestroy(wait);
        uint32_t result = ActResultWord(posted.data, posted.bytes);
        if (result == GC_ERROR_NONE)
            UiErrorCreate(frame, ACT_CREATE_CHILD_DONE, TextBuildCoded(TEXT_DONE), false, true);
        else if (result == GC_ERROR_CANCELLED)
            ActWizardEnableChildren(frame, ACT_CREATE_CHILDREN, true);
        else
            UiErrorCreateFromResult(frame, ACT_CREATE_CHILD_ERROR, ERROR_KIND_CREATE, {posted.data, posted.bytes});
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t state = UiInterfaceStateGet(&m_state);
        switch (n.childCode) {
        case ACT_CREATE_CHILD_LOGIN:
            if (n.code == ACT_CREATE_START_NOTIFY_CHOSEN && state == CREATE_STATE_START) {
                SetNext(CREATE_STATE_EMAIL);
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_NEXT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED && UiInterfaceStateGetReturn(&m_state) != -1) {
                UiInterfaceStateReturn(&m_state);
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_PREV:
            if (n.code == CTL_BTN_NOTIFY_CLICKED && UiInterfaceStateGetParent(&m_state) != -1) {
                UiInterfaceStateGoParent(&m_state);
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Close();
            break;
        case ACT_CREATE_CHILD_EMAIL:
            if (n.code == ACT_CR_EMAIL_NOTIFY_VALID) {
                SetNext(CREATE_STATE_START);
                Refresh();
            } else if (n.code == ACT_CR_EMAIL_NOTIFY_INVALID) {
                UiInterfaceStateSetReturnOf(&m_state, state, (uint32_t)-1);
                Refresh();
            }
            break;
        case ACT_CREATE_CHILD_CREATE:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Create();
            break;
        case ACT_CREATE_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL)
                NetGameClientCancel(CANCEL_CREATE);
            break;
        case ACT_CREATE_CHILD_ERROR:
            if (n.code == UI_ERROR_NOTIFY_OK)
                ActWizardEnableChildren(ThisFrame(), ACT_CREATE_CHILDREN, true);
            break;
        case ACT_CREATE_CHILD_DONE:
            if (n.code == UI_ERROR_NOTIFY_OK)
                Close();
            break;
        default: break;
        }
    }

private:
    // A next link that is already there changes nothing; the machine refuses a link to itself.
    void SetNext(uint32_t next) {
        uint32_t state = UiInterfaceStateGet(&m_state);
        if (state != next)
            UiInterfaceStateSetReturn(&m_state, next);
        else
            UiInterfaceStateSetReturnOf(&m_state, state, next == CREATE_STATE_START ? CREATE_STATE_EMAIL : next);
    }
    void Refresh() {
        uint32_t frame = ThisFrame();
        ActWizardRefresh(frame, &m_state, ROWS, sizeof(ROWS) / sizeof(ROWS[0]));
        uint32_t state = UiInterfaceStateGet(&m_state);
        CtlTextSetCodedText(FrameGetChild(frame, ACT_CREATE_CHILD_TITLE), TextBuildCoded(TITLES[state]));
        FrameSetForm(frame, FORM_BASE);
    }
    void Close() {
        if (m_closing)
            return;
        m_closing = true;
        ActWizardClose(ThisFrame());
        NetGameClientLogout();
    }
    void Create() {
        uint32_t frame = ThisFrame();
        uint32_t page = FrameGetChild(frame, ACT_CREATE_CHILD_EMAIL);
        ASSERT_MSG(page, "emailFrame");
        ActWizardEnableChildren(frame, ACT_CREATE_CHILDREN, false);
        if (uint32_t old = FrameGetChild(frame, ACT_CREATE_CHILD_WAIT))
            FrameDestroy(old);
        DlgNetCancelCreate(frame, 0, ACT_CREATE_CHILD_WAIT);
        LoginCredentials fields = {};
        FrameSendMessage(page, ACT_CR_EMAIL_MSG_GET, (uintptr_t)&fields, 0);
        NetGameClientCreateAccount(fields.account, fields.password);
        // The password goes no further than the request.
        ActCredentialsWipe(&fields);
    }

    UiInterfaceState m_state;
    bool m_closing = false;
};

}  // namespace

uint32_t ActCreateChecks(const char16_t* email, const char16_t* emailAgain, const char16_t* password,
                         const char16_t* passwordAgain) {
    uint32_t passed = 0;
    char16_t checked[ACT_ACCOUNT_CHARS];
    if (GmEmailCheckCopy(checked, email, ACT_ACCOUNT_CHARS, 0) == GM_EMAIL_OK)
        passed |= ACT_CREATE_CHECK_EMAIL;
    Wipe(checked, ACT_ACCOUNT_CHARS);
    if ((passed & ACT_CREATE_CHECK_EMAIL) && StrCmp(email, emailAgain) == 0)
        passed |= ACT_CREATE_CHECK_EMAIL_VERIFY;
    if (GmPasswordLengthValid(password))
        passed |= ACT_CREATE_CHECK_PASSWORD;
    if ((passed & ACT_CREATE_CHECK_PASSWORD) && StrCmp(password, passwordAgain) == 0)
        passed |= ACT_CREATE_CHECK_PASSWORD_VERIFY;
    return passed;
}

uint32_t AccountLoginFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CAccountCreate>(hdr, wparam, lparam);
}

uint32_t ActCreateStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CStartPage>(hdr, wparam, lparam);
}

uint32_t ActCrEmailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CEmailPage>(hdr, wparam, lparam);
}
