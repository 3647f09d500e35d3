#include "Client/Ui/Account/ActEdit.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActWizard.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_NEXT = 28, TEXT_RESET = 31, TEXT_TITLE_DEFAULT = 348, TEXT_CLOSE = 24;
constexpr uint32_t TEXT_TYPE_EXPLAIN = 136, TEXT_ACCOUNT_NAME = 137, TEXT_PASSWORD = 140, TEXT_ADDRESS = 138;
constexpr uint32_t TEXT_KESTRUN = 41047, TEXT_WEB_TITLE = 97913, TEXT_RESET_SENT = 341, TEXT_EMAIL = 55;
constexpr uint32_t ERROR_KIND_RESET = 18;
constexpr uint32_t CANCEL_RESET = 4;  // the reset request's transaction kind
constexpr uint32_t STYLE_TITLE = 0x24000, STYLE_TYPE_BTN = 0x80000, STYLE_TEXT_ML = 0x300;
constexpr uint32_t STYLE_FORWARD = CTL_BTN_STYLE_PUSHLIKE | 0x4000;
constexpr int32_t TEXT_STYLE_HEADER = 8;
constexpr uint32_t BACKDROP_TYPE = 8, BACKDROP_WEB = 9;
constexpr uint32_t PORTAL_LINK = 1;
constexpr unsigned LOGIN_KIND_PLATFORM = 2;
// The next link of the reset's web page: one of the web-handled actions.
constexpr uint32_t RESET_WEB_LINK = 10;

constexpr uint32_t Bit(uint32_t state) {
    return 1u << state;
}
constexpr uint32_t ALL = (1u << ACT_EDIT_STATES) - 1;
constexpr uint32_t TYPES = Bit(EDIT_STATE_TYPE_DEFAULT) | Bit(EDIT_STATE_TYPE_COIN_1) | Bit(EDIT_STATE_TYPE_COIN_2) |
                           Bit(EDIT_STATE_TYPE_COIN_3) | Bit(EDIT_STATE_TYPE_PLATFORM) | Bit(EDIT_STATE_TYPE_PORTAL);
constexpr uint32_t RESETS = Bit(EDIT_STATE_RESET) | Bit(EDIT_STATE_RESET_WEB);

const ActWizardRow ROWS[] = {
    {ACT_EDIT_CHILD_BOTTOM_BAR, u"BottomBar", FrameDefProc, ALL, -1, 0, 0, 0},
    {ACT_EDIT_CHILD_NEXT, u"BtnNext", UiCtlBtnProc, TYPES | Bit(EDIT_STATE_RESET_WEB), 1, ACT_WIZARD_ENABLE_BY_NEXT,
     STYLE_FORWARD, TEXT_NEXT},
    {ACT_EDIT_CHILD_RESET, u"BtnReset", UiCtlBtnProc, Bit(EDIT_STATE_RESET), 1, ACT_WIZARD_ENABLE_BY_NEXT,
     STYLE_FORWARD, TEXT_RESET},
    {ACT_EDIT_CHILD_TITLE, u"TopBarText", CtlTextProc, ALL, 1, 0, STYLE_TITLE, TEXT_TITLE_DEFAULT},
    {ACT_EDIT_CHILD_PASSWORD_RESET, u"PasswordReset", ActEditWebPageProc, RESETS, 0,
     ACT_WIZARD_FOCUS | ACT_WIZARD_CHROME, 0, 0},
    {ACT_EDIT_CHILD_TYPE_EXPLAIN, u"TypeExplainText", CtlTextProc, TYPES, -1, ACT_WIZARD_CHROME, 0, TEXT_TYPE_EXPLAIN},
    {ACT_EDIT_CHILD_ACCOUNT_NAME_BTN, u"TypeAccountNameBtn", UiCtlBtnProc, Bit(EDIT_STATE_TYPE_DEFAULT), 1, 0,
     STYLE_TYPE_BTN, TEXT_ACCOUNT_NAME},
    {ACT_EDIT_CHILD_PASSWORD_BTN, u"TypePasswordBtn", UiCtlBtnProc, TYPES & ~Bit(EDIT_STATE_TYPE_PLATFORM), 1, 0,
     STYLE_TYPE_BTN, TEXT_PASSWORD},
    {ACT_EDIT_CHILD_ADDRESS_BTN, u"TypeAddressBtn", UiCtlBtnProc, TYPES & ~Bit(EDIT_STATE_TYPE_PLATFORM), 1, 0,
     STYLE_TYPE_BTN, TEXT_ADDRESS},
    {ACT_EDIT_CHILD_KESTRUN_EXPLAIN, u"KestrunExplain", CtlTextMlProc, Bit(EDIT_STATE_TYPE_PORTAL), 1, 0,
     STYLE_TEXT_ML, 0},
};

struct StatePage {
    uint32_t title;
    const char16_t* form;
};
StatePage Page(uint32_t state) {
    switch (state) {
    case EDIT_STATE_RESET:
    case EDIT_STATE_RESET_WEB: return {339, u"ActEdit-Base"};
    case EDIT_STATE_TYPE_DEFAULT: return {149, u"ActEdit-TypeDefault"};
    case EDIT_STATE_TYPE_COIN_1: return {151, u"ActEdit-TypeOrlentaCoin"};
    case EDIT_STATE_TYPE_COIN_2: return {150, u"ActEdit-TypeOrlentaCoin"};
    case EDIT_STATE_TYPE_COIN_3: return {152, u"ActEdit-TypeOrlentaCoin"};
    case EDIT_STATE_TYPE_PLATFORM: return {149, u"ActEdit-TypePlatformNative"};
    case EDIT_STATE_TYPE_PORTAL: return {153, u"ActEdit-TypeKestrun"};
    default: return {TEXT_TITLE_DEFAULT, u"ActEdit-Base"};
    }
}

// ---- The web-notice page

class CWebPage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != ACT_EDIT_WEB_MSG_GET_EMAIL)
            return false;
        char16_t* out = (char16_t*)wparam;
        ASSERT(out);
        uint32_t edit = FrameGetChild(hdr.frameId, ACT_EDIT_WEB_CHILD_EMAIL);
        if (edit)
            CtlEditGetText(edit, ACT_ACCOUNT_CHARS, out);
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t state = (uint32_t)-1;
        FrameNotify(frame, ACT_EDIT_WEB_NOTIFY_GET_STATE, (uintptr_t)&state, 0);
        ActText(frame, STYLE_TITLE, ACT_EDIT_WEB_CHILD_TITLE, TEXT_WEB_TITLE, u"Title", TEXT_STYLE_HEADER);
        // The reset request needs an address: the page asks for one while the reset is offered.
        if (state == EDIT_STATE_RESET) {
            ActText(frame, 0, ACT_EDIT_WEB_CHILD_EMAIL + 1, TEXT_EMAIL, u"EmailText");
            uint32_t edit = FrameCreate(frame, 0, ACT_EDIT_WEB_CHILD_EMAIL, UiCtlEditProc, 0, u"EmailEdit");
            CtlEditSetMaxChars(edit, ACT_ACCOUNT_CHARS);
        }
        ActButton(frame, 0, ACT_EDIT_WEB_CHILD_CLOSE, TEXT_CLOSE, u"BtnClose");
        FrameSubclass(frame, ActBackdropProc, BACKDROP_WEB);
        FrameSetForm(frame, u"ActEditWeb");
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == ACT_EDIT_WEB_CHILD_CLOSE && n.code == CTL_BTN_NOTIFY_CLICKED)
            FrameNotify(ThisFrame(), ACT_EDIT_WEB_NOTIFY_LEAVE, 0, 0);
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        static const ActStackItem items[] = {{ACT_EDIT_WEB_CHILD_TITLE, false},
                                             {ACT_EDIT_WEB_CHILD_EMAIL + 1, false},
                                             {ACT_EDIT_WEB_CHILD_EMAIL, false},
                                             {ACT_EDIT_WEB_CHILD_CLOSE, true}};
        float inset = ACT_BACKDROP_INSET + FrameGetFontHeight(ThisFrame());
        ActStackLayout(ThisFrame(), msg.clientWidth, msg.clientHeight - inset, items, 4);
    }
};

// ---- The screen

class CAccountEdit : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        bool reset = FrameTestStyles(frame, ACT_EDIT_STYLE_RESET) != 0;
        uint32_t state =
            ActEditInitialState(reset, NetGameClientGetLoginKind(), NetGameClientGetAccountType());
        UiInterfaceStateInit(&m_state, ACT_EDIT_STATES, state);
        OfferReset();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        Refresh();
    }
    void OnFrameMsg76(uintptr_t) override { Refresh(); }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_ACCOUNT_RESET_PASS)
            return;
        uint32_t frame = ThisFrame();
        if (uint32_t wait = FrameGetChild(frame, ACT_EDIT_CHILD_WAIT))
            FrameDestroy(wait);
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        if (!FrameGetChild(frame, ACT_EDIT_CHILD_ERROR))
            ActWizardEnableChildren(frame, ACT_EDIT_CHILDREN, true);
        uint32_t result = ActResultWord(posted.data, posted.bytes);
        if (result == GC_ERROR_NONE) {
            char16_t email[ACT_ACCOUNT_CHARS] = {};
            if (posted.bytes >= 4 + sizeof(email))
                memcpy(email, (const uint8_t*)posted.data + 4, sizeof(email));
            email[ACT_ACCOUNT_CHARS - 1] = 0;
            UiErrorCreate(frame, ACT_EDIT_CHILD_DONE, TextBuildCodedArgs(TEXT_RESET_SENT, {{TEXT_PARAM_STR1, email}}),
                          false, true);
        } else if (result == GC_ERROR_CANCELLED) {
        } else if (result == ACT_EDIT_RESULT_USE_WEB) {
            ToWebSite();
        } else {
            UiErrorCreateFromResult(frame, ACT_EDIT_CHILD_ERROR, ERROR_KIND_RESET, {posted.data, posted.bytes});
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        uint32_t state = UiInterfaceStateGet(&m_state);
        switch (n.childCode) {
        case ACT_EDIT_CHILD_ACCOUNT_NAME_BTN:
        case ACT_EDIT_CHILD_PASSWORD_BTN:
        case ACT_EDIT_CHILD_ADDRESS_BTN:
            if (n.code == CTL_BTN_NOTIFY_CLICKED) {
                UiInterfaceStateSetReturn(&m_state, ActEditActionLink(n.childCode, state));
                Refresh();
            }
            break;
        case ACT_EDIT_CHILD_NEXT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Next();
            break;
        case ACT_EDIT_CHILD_RESET:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Reset();
            break;
        case ACT_EDIT_CHILD_KESTRUN_EXPLAIN:
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR && n.data == PORTAL_LINK)
                UiOpenUrlById(ACT_EDIT_URL_PORTAL);
            break;
        case ACT_EDIT_CHILD_PASSWORD_RESET:
            if (n.code == ACT_EDIT_WEB_NOTIFY_GET_STATE && n.data)
                *(uint32_t*)n.data = state;
            else if (n.code == ACT_EDIT_WEB_NOTIFY_LEAVE)
                Close();
            break;
        case ACT_EDIT_CHILD_DONE:
            if (n.code == UI_ERROR_NOTIFY_OK)
                Close();
            break;
        case ACT_EDIT_CHILD_ERROR:
            if (n.code == UI_ERROR_NOTIFY_OK) {
                if (uint32_t box = FrameGetChild(frame, ACT_EDIT_CHILD_ERROR))
                    FrameDestroy(box);
                ActWizardEnableChildren(frame, ACT_EDIT_CHILDREN, true);
                UiInterfaceStateSetReturnOf(&m_state, state, (uint32_t)-1);
                OfferReset();
                Refresh();
            }
            break;
        case ACT_EDIT_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL)
                NetGameClientCancel(CANCEL_RESET);
            break;
        default: break;
        }
    }

private:
    // The reset page's button works from the start: the page itself is the action.
    void OfferReset() {
        if (UiInterfaceStateGet(&m_state) == EDIT_STATE_RESET && UiInterfaceStateGetReturn(&m_state) == -1)
            UiInterfaceStateSetReturn(&m_state, EDIT_STATE_RESET_WEB);
    }
    void Refresh() {
        uint32_t frame = ThisFrame();
        bool created = FrameGetChild(frame, ACT_EDIT_CHILD_TYPE_EXPLAIN) != 0;
        bool portal = FrameGetChild(frame, ACT_EDIT_CHILD_KESTRUN_EXPLAIN) != 0;
        ActWizardRefresh(frame, &m_state, ROWS, sizeof(ROWS) / sizeof(ROWS[0]));
        if (!created)
            if (uint32_t explain = FrameGetChild(frame, ACT_EDIT_CHILD_TYPE_EXPLAIN)) {
                FrameSetTextStyle(explain, TEXT_STYLE_HEADER);
                FrameSubclass(explain, ActBackdropProc, BACKDROP_TYPE);
            }
        if (!portal)
            if (uint32_t kestrun = FrameGetChild(frame, ACT_EDIT_CHILD_KESTRUN_EXPLAIN))
                FrameSendMessage(kestrun, CTL_TEXT_ML_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(TEXT_KESTRUN), 0);
        StatePage page = Page(UiInterfaceStateGet(&m_state));
        CtlTextSetCodedText(FrameGetChild(frame, ACT_EDIT_CHILD_TITLE), TextBuildCoded(page.title));
        FrameSetForm(frame, page.form);
    }
    void Next() {
        int32_t link = UiInterfaceStateGetReturn(&m_state);
        if (link >= (int32_t)ACT_EDIT_LINK_WEB_FIRST && link <= (int32_t)ACT_EDIT_LINK_WEB_LAST) {
            UiOpenUrlById(ACT_EDIT_URL_ACCOUNT);
        } else if (link != -1) {
            UiInterfaceStateReturn(&m_state);
            Refresh();
        }
    }
    // The reset is done on the account web site.
    void ToWebSite() {
        UiInterfaceStateSet(&m_state, EDIT_STATE_RESET_WEB);
        UiInterfaceStateSetReturn(&m_state, RESET_WEB_LINK);
        Refresh();
        Next();
    }
    void Reset() {
        uint32_t frame = ThisFrame();
        uint32_t page = FrameGetChild(frame, ACT_EDIT_CHILD_PASSWORD_RESET);
        ASSERT_MSG(page, "passResetFrame");
        char16_t email[ACT_ACCOUNT_CHARS] = {};
        FrameSendMessage(page, ACT_EDIT_WEB_MSG_GET_EMAIL, (uintptr_t)email, 0);
        if (!email[0]) {
            // No address to send a reset to: the web site does it, as the server would say.
            LogWrite(LOG_TYPE_DEBUG, "Password reset without an address: the account web site instead");
            ToWebSite();
            return;
        }
        ActWizardEnableChildren(frame, ACT_EDIT_CHILDREN, false);
        if (uint32_t old = FrameGetChild(frame, ACT_EDIT_CHILD_WAIT))
            FrameDestroy(old);
        DlgNetCancelCreate(frame, 0, ACT_EDIT_CHILD_WAIT);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        NetGameClientResetPassword(email);
        explicit_bzero(email, sizeof(email));
    }
    void Close() {
        if (m_closing)
            return;
        m_closing = true;
        ActWizardClose(ThisFrame());
    }

    UiInterfaceState m_state;
    bool m_closing = false;
};

}  // namespace

uint32_t ActEditInitialState(bool reset, unsigned loginKind, uint32_t accountType) {
    if (reset)
        return EDIT_STATE_RESET;
    if (loginKind == LOGIN_KIND_PLATFORM)
        return EDIT_STATE_TYPE_PLATFORM;
    switch (accountType) {
    case 4:
    case 13: return EDIT_STATE_TYPE_COIN_2;
    case 8: return EDIT_STATE_TYPE_PORTAL;
    case 9: return EDIT_STATE_TYPE_COIN_1;
    default: return EDIT_STATE_TYPE_DEFAULT;
    }
}

uint32_t ActEditActionLink(uint32_t button, uint32_t state) {
    switch (button) {
    case ACT_EDIT_CHILD_ACCOUNT_NAME_BTN: return 11;
    case ACT_EDIT_CHILD_PASSWORD_BTN:
        return state == EDIT_STATE_TYPE_COIN_1 ? 7 : state == EDIT_STATE_TYPE_COIN_2 ? 6
                                                   : state == EDIT_STATE_TYPE_COIN_3 ? 9
                                                                                      : 3;
    case ACT_EDIT_CHILD_ADDRESS_BTN:
        return state == EDIT_STATE_TYPE_COIN_1   ? 7
               : state == EDIT_STATE_TYPE_COIN_2 ? 6
               : state == EDIT_STATE_TYPE_COIN_3 ? 8
               : state == EDIT_STATE_TYPE_PORTAL ? 10
                                                 : 2;
    default: ASSERT_SWITCH(button);
    }
}

uint32_t AccountEditFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CAccountEdit>(hdr, wparam, lparam);
}

uint32_t ActEditWebPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CWebPage>(hdr, wparam, lparam);
}
