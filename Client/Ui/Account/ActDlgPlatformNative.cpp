#include "Client/Ui/Account/ActDlgPlatformNative.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActWizard.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlUrl.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_HEADER = 79559, TEXT_LOGIN_EXISTING = 79560, TEXT_DO_NOT_LINK = 79561;
constexpr uint32_t TEXT_NAME_HEADER = 79562, TEXT_NAME_DESCRIPTION = 79563, TEXT_CREATE_CONFIRM = 79564;
constexpr uint32_t TEXT_SUPPRESS = 79558, TEXT_CANCEL_PAGE = 345, TEXT_LOGIN = 173, TEXT_FORGOT = 177;
constexpr uint32_t TEXT_SUBMIT = 31, TEXT_CONTINUE = 32, TEXT_CANCEL = 24, TEXT_NAME_REFUSED = 1276;
constexpr uint32_t PLATFORM_TEXT_WORKING = 1, PLATFORM_TEXT_CREATE = 2, PLATFORM_TEXT_CREATE_CONFIRM = 3;
constexpr uint32_t PLATFORM_TEXT_CREATING = 4, PLATFORM_TEXT_LINK = 5, PLATFORM_TEXT_LINK_DESCRIPTION = 6;
constexpr uint32_t PLATFORM_TEXT_DECLINE = 7, PLATFORM_TEXT_UNLINKED = 8, PLATFORM_TEXT_CONTINUE = 9;
constexpr uint32_t STYLE_HEADER = 0x4000, STYLE_TEXT_PAGE = 0x24000, STYLE_LARGE_BUTTON = 0x640000;
constexpr uint32_t STYLE_CANCEL = 0x440000, STYLE_SUBMIT = 0x444002, STYLE_NAME_EDIT = 0x122000;
constexpr uint32_t STYLE_DESCRIPTION = 0x42000, STYLE_LINK = 0x444000;
constexpr uint32_t STYLE_UNLINKED_BOX = 0x8B030, STYLE_CONFIRM_BOX = 0x89030;
constexpr int32_t TEXT_STYLE_HEADER = 8, TEXT_STYLE_BUTTON = 1;
constexpr uint32_t TEXT_BTN_COLOR = 0xFFFFEAB8, TEXT_BTN_HOVER = 0xFFFFF5DF;
constexpr uint32_t URL_FORGOT = 11, URL_ROW_SUPPORT = 13;
constexpr uint32_t ERROR_KIND_LOGIN = 14, ERROR_KIND_TICKET = 213, ERROR_KIND_LINK = 209;
constexpr uint32_t CANCEL_LOGIN = 1;
constexpr uint32_t EMAIL_STATUS_OFFSET = 0;
constexpr Vec2 NAME_REFUSED_BOX_SIZE = {500, 500};
constexpr unsigned NAME_MIN_CHARS = 3, NAME_MAX_CHARS = 27;
constexpr float LOGIN_CONTROL_HEIGHT = 150;
constexpr Vec2 ICON_SIZE = {128, 32};
enum : int32_t {
    LOGIN_METHOD_NONE = 0,
    LOGIN_METHOD_PASSWORD = 1,
    LOGIN_METHOD_PLATFORM = 2,
};

uint32_t TextButton(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name) {
    uint32_t button = FrameCreate(parent, 0, code, CtlTextBtnProc, 0, name);
    const char16_t* coded = TextBuildCoded(textId);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_CODED_TEXT, (uintptr_t)&coded, 0);
    uint32_t color = TEXT_BTN_COLOR, hover = TEXT_BTN_HOVER;
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_COLOR, (uintptr_t)&color, 0);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_HOVER_COLOR, (uintptr_t)&hover, 0);
    return button;
}

uint32_t PlatformButton(uint32_t parent, uint32_t style, uint32_t code, const char16_t* coded, const char16_t* name) {
    uint32_t button = FrameCreate(parent, style, code, UiCtlBtnProc, 0, name);
    CtlBtnSetCodedText(button, coded);
    return button;
}

// The game's message box with its first button (confirm, notify 11) and second (back).
uint32_t MessageBox(uint32_t parent, uint32_t style, uint32_t code, const char16_t* text, uint32_t first,
                    uint32_t second) {
    uint32_t box = FrameCreate(parent, style, code, UiDlgMsgProc, (uintptr_t)text, nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(first), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(second), 0);
    return box;
}

void DestroyChild(uint32_t frame, uint32_t code) {
    if (uint32_t child = FrameGetChild(frame, code))
        if (!FrameIsDestroying(child))
            FrameDestroy(child);
}

bool Live(uint32_t frame, uint32_t code) {
    uint32_t child = FrameGetChild(frame, code);
    return child && !FrameIsDestroying(child);
}

void StackPage(uint32_t frame, const FrameLayoutMsg& msg, const ActStackItem* items, unsigned count) {
    ActStackLayout(frame, msg.clientWidth, msg.clientHeight, items, count);
}

// The platform's icon: made with the first frame that shows it, freed with the last.
HFrameImageList s_linkIcon;
unsigned s_linkDialogs;

void AcquireIcon() {
    if (!s_linkDialogs++)
        s_linkIcon = UiCtlArtImageList(GC_PLATFORM_ICON_ART, {128, 32}, {128, 32}, 1);
}
void ReleaseIcon() {
    if (!--s_linkDialogs) {
        HandleCloseOptional(s_linkIcon);
        s_linkIcon = nullptr;
    }
}

// The large buttons of the choose page, pushed on the game's button: once told, a button
// shows the platform's icon at half its size at its left edge.
constexpr uint32_t PLATFORM_BUTTON_ICON = 0x1;
constexpr uint32_t PLATFORM_BUTTON_LAYER = 4;
uint32_t PlatformButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: return 0;
    case FRAME_MSG_CREATE: AcquireIcon(); break;
    case FRAME_MSG_DESTROY: ReleaseIcon(); break;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if ((hdr.flags & PLATFORM_BUTTON_ICON) && s_linkIcon && (msg.layers & (1u << PLATFORM_BUTTON_LAYER))) {
            float h = ICON_SIZE.y / 2, w = ICON_SIZE.x / 2, y = (msg.clientRect[1] + msg.clientRect[3] - h) / 2;
            float rect[4] = {msg.clientRect[0], y, msg.clientRect[0] + w, y + h};
            FrameSetContentImage(hdr.frameId, rect, s_linkIcon, 0, PLATFORM_BUTTON_LAYER, nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void PlatformButtonShowIcon(uint32_t button) {
    FrameSetClassFlags(button, PlatformButtonProc, PLATFORM_BUTTON_ICON, 0);
    FrameInvalidate(button);
}

// ---- The choose page: create parameter non-zero while a platform log-in is held back

class CChoosePage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t wparam) override {
        uint32_t frame = ThisFrame();
        bool held = *(const uintptr_t*)wparam != 0;
        uint32_t existing = PlatformButton(frame, STYLE_LARGE_BUTTON, ACT_PLATFORM_CHOOSE_CHILD_EXISTING,
                                           TextBuildCoded(TEXT_LOGIN_EXISTING), u"BtnLoginExisting");
        uint32_t create = PlatformButton(frame, STYLE_LARGE_BUTTON, ACT_PLATFORM_CHOOSE_CHILD_CREATE,
                                         GcPlatformGetText(held ? PLATFORM_TEXT_CONTINUE : PLATFORM_TEXT_CREATE),
                                         u"BtnCreatePlatform");
        FrameSubclass(existing, PlatformButtonProc, 0);
        FrameSubclass(create, PlatformButtonProc, 0);
        PlatformButtonShowIcon(create);
        FrameSetForm(frame, u"ActDlgLoginPlatformNative-ChooseLoginType");
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_PLATFORM_CHOOSE_CHILD_EXISTING:
            if (n.code != CTL_BTN_NOTIFY_CLICKED)
                break;
            // Logging in to an account of its own leaves the platform identity unlinked: a
            // warning first, which the player may silence for good.
            if (GcPlatformWantsAccountLink() || PrefGetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT)) {
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_FIRST, 0, 0);
            } else if (!Live(frame, ACT_PLATFORM_CHOOSE_CHILD_WARNING)) {
                uint32_t box = MessageBox(frame, STYLE_UNLINKED_BOX, ACT_PLATFORM_CHOOSE_CHILD_WARNING,
                                          GcPlatformGetText(PLATFORM_TEXT_UNLINKED), TEXT_CONTINUE, TEXT_CANCEL);
                FrameSendMessage(box, DLG_MSG_MSG_SET_CHECK_TEXT, (uintptr_t)TextBuildCoded(TEXT_SUPPRESS), 0);
            }
            break;
        case ACT_PLATFORM_CHOOSE_CHILD_CREATE:
            if (n.code != CTL_BTN_NOTIFY_CLICKED)
                break;
            if (GcPlatformWantsAccountLink()) {
                if (!Live(frame, ACT_PLATFORM_CHOOSE_CHILD_CREATE_BOX))
                    MessageBox(frame, STYLE_CONFIRM_BOX, ACT_PLATFORM_CHOOSE_CHILD_CREATE_BOX,
                               GcPlatformGetText(PLATFORM_TEXT_CREATE_CONFIRM), TEXT_CREATE_CONFIRM, TEXT_CANCEL);
            } else {
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_SECOND, 0, 0);
            }
            break;
        case ACT_PLATFORM_CHOOSE_CHILD_WARNING:
            if (n.code == DLG_MSG_NOTIFY_BTN5) {
                int32_t checked = 0;
                FrameSendMessage(FrameGetChild(frame, n.childCode), DLG_MSG_MSG_IS_CHECKED, 0, (uintptr_t)&checked);
                if (checked)
                    PrefSetFlag(PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT, true);
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_FIRST, 0, 0);
            }
            break;
        case ACT_PLATFORM_CHOOSE_CHILD_CREATE_BOX:
            if (n.code == DLG_MSG_NOTIFY_BTN5)
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_SECOND, 0, 0);
            break;
        default: break;
        }
    }
    void OnFrameLayout(uintptr_t wparam) override {
        static const ActStackItem items[] = {{ACT_PLATFORM_CHOOSE_CHILD_EXISTING, false},
                                             {ACT_PLATFORM_CHOOSE_CHILD_CREATE, false}};
        StackPage(ThisFrame(), *(const FrameLayoutMsg*)wparam, items, 2);
    }
};

// ---- The existing-account page

class CExistingPage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CExistingPage* page = static_cast<CExistingPage*>(UiCtlInstanceGet(hdr));
        *result = 0;
        if (hdr.msgId == ACT_PLATFORM_PAGE_MSG_ENABLE) {
            page->Enable(wparam != 0);
            return true;
        }
        if (hdr.msgId == ACT_DLG_LOGIN_MSG_GET_CREDENTIALS) {
            FrameSendMessage(page->Ctl(), ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, wparam, 0);
            return true;
        }
        return false;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActCtlLoginCreate create;
        ActCtlLoginGetCreate(&create);
        FrameCreate(frame, 0, ACT_PLATFORM_EXISTING_CHILD_LOGIN, ActCtlLoginPageProc, (uintptr_t)&create, u"Login");
        ActButton(frame, STYLE_CANCEL, ACT_PLATFORM_EXISTING_CHILD_CANCEL, TEXT_CANCEL_PAGE, u"ButtonCancel");
        uint32_t login = ActButton(frame, STYLE_SUBMIT, ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN, TEXT_LOGIN, u"ButtonLogin");
        FrameSetTextStyle(login, TEXT_STYLE_BUTTON);
        FrameEnable(login, CanLogIn());
        TextButton(frame, ACT_PLATFORM_EXISTING_CHILD_FORGOT, TEXT_FORGOT, u"ButtonForgot");
        FrameCreate(frame, 0, ACT_PLATFORM_EXISTING_CHILD_SUPPORT, UiCtlUrlProc, URL_ROW_SUPPORT, u"UrlSupport");
        FrameSetForm(frame, u"ActDlgLoginPlatformNative-LoginExisting");
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_PLATFORM_EXISTING_CHILD_LOGIN:
            if (n.code == ACT_CTL_LOGIN_NOTIFY_CAN_LOGIN)
                FrameEnable(FrameGetChild(frame, ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN), n.data != 0);
            else if (n.code == ACT_CTL_LOGIN_NOTIFY_SUBMIT && FrameIsEnabled(frame))
                Submit();
            break;
        case ACT_PLATFORM_EXISTING_CHILD_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_FIRST, 0, 0);
            break;
        case ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Submit();
            break;
        case ACT_PLATFORM_EXISTING_CHILD_FORGOT:
            if (n.code == CTL_TEXT_BTN_NOTIFY_CLICKED)
                UiOpenUrlById(URL_FORGOT);
            break;
        default: break;
        }
    }
    // The log-in control keeps the height its own form gives it; the buttons stack below.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        static const ActStackItem items[] = {{ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN, true},
                                             {ACT_PLATFORM_EXISTING_CHILD_CANCEL, true},
                                             {ACT_PLATFORM_EXISTING_CHILD_FORGOT, true},
                                             {ACT_PLATFORM_EXISTING_CHILD_SUPPORT, true}};
        float control = LOGIN_CONTROL_HEIGHT < msg.clientHeight ? LOGIN_CONTROL_HEIGHT : msg.clientHeight;
        FrameSetRect(Ctl(), {0, msg.clientHeight - control}, {msg.clientWidth, control});
        ActStackLayout(ThisFrame(), msg.clientWidth, msg.clientHeight - control, items, 4);
    }
    uint32_t Ctl() const { return FrameGetChild(ThisFrame(), ACT_PLATFORM_EXISTING_CHILD_LOGIN); }

private:
    bool CanLogIn() {
        int can = 0;
        FrameSendMessage(Ctl(), ACT_CTL_LOGIN_MSG_CAN_LOGIN, (uintptr_t)&can, 0);
        return can != 0;
    }
    void Submit() {
        LoginCredentials typed = {};
        FrameSendMessage(Ctl(), ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&typed, 0);
        FrameNotify(ThisFrame(), ACT_PLATFORM_PAGE_NOTIFY_SECOND, (uintptr_t)&typed, 0);
        ActCredentialsWipe(&typed);
    }
    void Enable(bool enable) {
        uint32_t frame = ThisFrame();
        FrameEnable(frame, enable);
        FrameEnable(Ctl(), enable);
        FrameEnable(FrameGetChild(frame, ACT_PLATFORM_EXISTING_CHILD_CANCEL), enable);
        FrameEnable(FrameGetChild(frame, ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN), enable && CanLogIn());
        if (enable)
            FrameSendMessage(Ctl(), ACT_CTL_LOGIN_MSG_FOCUS, 0, 0);
    }
};

// ---- The display-name page

class CDisplayNamePage : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != ACT_PLATFORM_PAGE_MSG_ENABLE)
            return false;
        CDisplayNamePage* page = static_cast<CDisplayNamePage*>(UiCtlInstanceGet(hdr));
        FrameEnable(hdr.frameId, wparam != 0);
        FrameEnable(FrameGetChild(hdr.frameId, ACT_PLATFORM_NAME_CHILD_CANCEL), wparam != 0);
        FrameEnable(FrameGetChild(hdr.frameId, ACT_PLATFORM_NAME_CHILD_SUBMIT), wparam != 0 && page->Acceptable());
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActText(frame, 0, ACT_PLATFORM_NAME_CHILD_HEADER, TEXT_NAME_HEADER, u"Header", TEXT_STYLE_HEADER);
        uint32_t edit = FrameCreate(frame, STYLE_NAME_EDIT, ACT_PLATFORM_NAME_CHILD_EDIT, UiCtlEditProc, 0, u"NameEdit");
        CtlEditSetMaxChars(edit, ACT_PLATFORM_NAME_CHARS);
        ActText(frame, 0, ACT_PLATFORM_NAME_CHILD_DESCRIPTION, TEXT_NAME_DESCRIPTION, u"Description");
        ActButton(frame, STYLE_CANCEL, ACT_PLATFORM_NAME_CHILD_CANCEL, TEXT_CANCEL_PAGE, u"ButtonCancel");
        uint32_t submit = ActButton(frame, STYLE_SUBMIT, ACT_PLATFORM_NAME_CHILD_SUBMIT, TEXT_SUBMIT, u"ButtonSubmit");
        FrameSetTextStyle(submit, TEXT_STYLE_BUTTON);
        FrameEnable(submit, false);
        FrameSetForm(frame, u"ActDlgLoginPlatformNative-DisplayName");
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_PLATFORM_NAME_CHILD_EDIT:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED && FrameIsEnabled(frame))
                FrameEnable(FrameGetChild(frame, ACT_PLATFORM_NAME_CHILD_SUBMIT), Acceptable());
            break;
        case ACT_PLATFORM_NAME_CHILD_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_FIRST, 0, 0);
            break;
        case ACT_PLATFORM_NAME_CHILD_SUBMIT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED && Acceptable()) {
                char16_t name[ACT_PLATFORM_NAME_CHARS] = {};
                CtlEditGetText(FrameGetChild(frame, ACT_PLATFORM_NAME_CHILD_EDIT), ACT_PLATFORM_NAME_CHARS, name);
                FrameNotify(frame, ACT_PLATFORM_PAGE_NOTIFY_SECOND, (uintptr_t)name, 0);
            }
            break;
        default: break;
        }
    }
    void OnFrameLayout(uintptr_t wparam) override {
        static const ActStackItem items[] = {{ACT_PLATFORM_NAME_CHILD_HEADER, false},
                                             {ACT_PLATFORM_NAME_CHILD_EDIT, false},
                                             {ACT_PLATFORM_NAME_CHILD_DESCRIPTION, false},
                                             {ACT_PLATFORM_NAME_CHILD_SUBMIT, true},
                                             {ACT_PLATFORM_NAME_CHILD_CANCEL, true}};
        StackPage(ThisFrame(), *(const FrameLayoutMsg*)wparam, items, 5);
    }

private:
    bool Acceptable() {
        char16_t name[ACT_PLATFORM_NAME_CHARS] = {};
        CtlEditGetText(FrameGetChild(ThisFrame(), ACT_PLATFORM_NAME_CHILD_EDIT), ACT_PLATFORM_NAME_CHARS, name);
        return ActPlatformDisplayNameIsAcceptable(name);
    }
};

uint32_t ChoosePageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CChoosePage>(hdr, wparam, lparam);
}
uint32_t ExistingPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CExistingPage>(hdr, wparam, lparam);
}
uint32_t DisplayNamePageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CDisplayNamePage>(hdr, wparam, lparam);
}

// ---- The native dialog

class CPlatformNative : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CPlatformNative* dlg = static_cast<CPlatformNative*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case ACT_DLG_LOGIN_MSG_GET_CREDENTIALS:
            // Only the existing-account page has credentials to give.
            if (dlg->m_state == PLATFORM_STATE_EXISTING)
                FrameSendMessage(dlg->Page(), ACT_DLG_LOGIN_MSG_GET_CREDENTIALS, wparam, 0);
            else if (wparam)
                ActCredentialsWipe((LoginCredentials*)wparam);
            return true;
        case ACT_DLG_LOGIN_MSG_READY:
            if (dlg->m_state == PLATFORM_STATE_EXISTING && !Live(hdr.frameId, ACT_DLG_PLATFORM_CHILD_WAIT))
                FrameSendMessage(dlg->Page(), ACT_PLATFORM_PAGE_MSG_ENABLE, 1, 0);
            return true;
        case ACT_DLG_LOGIN_MSG_CLEAR:
        case ACT_DLG_LOGIN_MSG_CLEAR_UNSAVED: return true;
        case ACT_DLG_PLATFORM_MSG_GET_STATE:
            *(uint32_t*)lparam = dlg->m_state;
            return true;
        default: return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActText(frame, STYLE_HEADER, ACT_DLG_PLATFORM_CHILD_HEADER, TEXT_HEADER, u"Header", TEXT_STYLE_HEADER);
        FrameCreate(frame, 0, ACT_DLG_PLATFORM_CHILD_PAGE, FrameDefProc, 0, u"StateContainer");
        FrameSetForm(frame, u"ActDlgLoginPlatformNative");
        bool platform = GcPlatformIsNativeLoginAvailable() &&
                        PrefGetValue(PREF_VALUE_LAST_LOGIN_METHOD) != (uint32_t)LOGIN_METHOD_PASSWORD;
        SetState(platform ? PLATFORM_STATE_TICKET : PLATFORM_STATE_EXISTING);
    }
    void OnFrameDestroy() override { ForgetHeld(); }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        switch (posted.messageId) {
        case GC_EVENT_PLATFORM_TICKET: OnTicket(ActResultWord(posted.data, posted.bytes), posted); break;
        case GC_EVENT_LOGIN: OnLogin(posted.data, posted.bytes); break;
        case GC_EVENT_ACCOUNT_STATE:
            if (posted.data && posted.bytes >= EMAIL_STATUS_OFFSET + 4)
                memcpy(&m_emailStatus, (const uint8_t*)posted.data + EMAIL_STATUS_OFFSET, 4);
            break;
        case GC_EVENT_LOGIN_SECOND_FACTOR:
            FrameNotify(ThisFrame(), ACT_DLG_LOGIN_NOTIFY_SECOND_STEP, ActResultWord(posted.data, posted.bytes), 0);
            break;
        default: break;
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code < FRAME_NOTIFY_EX)
            return;
        uint32_t frame = ThisFrame();
        bool page = n.childCode == ACT_DLG_PLATFORM_CHILD_PAGE, box = n.childCode == ACT_DLG_PLATFORM_CHILD_ERROR,
             wait = n.childCode == ACT_DLG_PLATFORM_CHILD_WAIT;
        bool first = n.code == ACT_PLATFORM_PAGE_NOTIFY_FIRST, second = n.code == ACT_PLATFORM_PAGE_NOTIFY_SECOND;
        switch (m_state) {
        case PLATFORM_STATE_TICKET:
            if (wait && n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                NetGameClientCancelPlatformTicket();
                FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
                DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_WAIT);
                SetState(PLATFORM_STATE_EXISTING);
            } else if (box && first) {
                SetState(PLATFORM_STATE_EXISTING);
            }
            break;
        case PLATFORM_STATE_TOKEN_LOGIN:
            if (box && (first || second))
                SetState(PLATFORM_STATE_CHOOSE);
            break;
        case PLATFORM_STATE_CHOOSE:
            if (page && first) {
                if (m_pending) {
                    NetGameClientLogout();
                    ForgetHeld();
                    m_platformRoad = 0;
                }
                SetState(PLATFORM_STATE_EXISTING);
            } else if (page && second) {
                if (m_pending)
                    HandOverHeld();
                else
                    SetState(PLATFORM_STATE_DISPLAY_NAME);
            }
            break;
        case PLATFORM_STATE_EXISTING:
            if (page && first) {
                PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, (uint32_t)LOGIN_METHOD_NONE);
                SetState(PLATFORM_STATE_TICKET);
            } else if (page && second && n.data) {
                LogInExisting(*(const LoginCredentials*)n.data);
            } else if (box && first) {
                DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_ERROR);
                EnablePage(true);
            } else if (wait && n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                NetGameClientCancel(CANCEL_LOGIN);
                FrameEnable(FrameGetChild(frame, ACT_DLG_PLATFORM_CHILD_WAIT), false);
            }
            break;
        case PLATFORM_STATE_CREATE_LOGIN:
            if (box && second)
                SetState(PLATFORM_STATE_CREATE_LOGIN);
            else if (box && first)
                SetState(PLATFORM_STATE_CHOOSE);
            break;
        case PLATFORM_STATE_DISPLAY_NAME:
            if (page && first) {
                SetState(PLATFORM_STATE_CHOOSE);
            } else if (page && second && n.data) {
                EnablePage(false);
                FrameRegisterMessage(frame, FRAME_MSG_POSTED);
                m_platformRoad = 1;
                NetGameClientPlatformLogin(true, (const char16_t*)n.data);
            } else if (box && first) {
                DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_ERROR);
                EnablePage(true);
            }
            break;
        default: break;
        }
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame(), header = FrameGetChild(frame, ACT_DLG_PLATFORM_CHILD_HEADER);
        float top = msg.clientHeight, gap = FrameGetFontHeight(frame);
        if (header && FrameIsShown(header)) {
            Vec2 size = FrameMeasure(header, {msg.clientWidth, 0});
            FrameSetRect(header, {0, top - size.y}, {msg.clientWidth, size.y});
            top -= size.y + gap;
        }
        if (uint32_t page = Page())
            FrameSetRect(page, {0, 0}, {msg.clientWidth, top > 0 ? top : 0});
    }

    uint32_t Page() const { return FrameGetChild(ThisFrame(), ACT_DLG_PLATFORM_CHILD_PAGE); }

private:
    void SetState(uint32_t state) {
        uint32_t frame = ThisFrame();
        DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_PAGE);
        m_state = state;
        switch (state) {
        case PLATFORM_STATE_TICKET:
        case PLATFORM_STATE_TOKEN_LOGIN: TextPage(PLATFORM_TEXT_WORKING); break;
        case PLATFORM_STATE_CREATE_LOGIN: TextPage(PLATFORM_TEXT_CREATING); break;
        case PLATFORM_STATE_CHOOSE:
            FrameCreate(frame, 0, ACT_DLG_PLATFORM_CHILD_PAGE, ChoosePageProc, m_pending, u"StateContainer");
            break;
        case PLATFORM_STATE_EXISTING:
            FrameCreate(frame, 0, ACT_DLG_PLATFORM_CHILD_PAGE, ExistingPageProc, 0, u"StateContainer");
            break;
        case PLATFORM_STATE_DISPLAY_NAME:
            FrameCreate(frame, 0, ACT_DLG_PLATFORM_CHILD_PAGE, DisplayNamePageProc, 0, u"StateContainer");
            break;
        default: ASSERT_SWITCH(state);
        }
        FrameShow(FrameGetChild(frame, ACT_DLG_PLATFORM_CHILD_HEADER), state != PLATFORM_STATE_EXISTING);
        FrameSetForm(frame, u"ActDlgLoginPlatformNative");
        switch (state) {
        case PLATFORM_STATE_TICKET:
            DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_WAIT);
            DlgNetCancelCreate(frame, 0, ACT_DLG_PLATFORM_CHILD_WAIT);
            FrameRegisterMessage(frame, FRAME_MSG_POSTED);
            NetGameClientRequestPlatformTicket();
            break;
        case PLATFORM_STATE_TOKEN_LOGIN:
        case PLATFORM_STATE_CREATE_LOGIN:
            FrameRegisterMessage(frame, FRAME_MSG_POSTED);
            m_platformRoad = 1;
            NetGameClientPlatformLogin(state == PLATFORM_STATE_CREATE_LOGIN, nullptr);
            break;
        default: break;
        }
    }
    void TextPage(uint32_t platformText) {
        FrameCreate(ThisFrame(), STYLE_TEXT_PAGE, ACT_DLG_PLATFORM_CHILD_PAGE, CtlTextProc,
                    (uintptr_t)GcPlatformGetText(platformText), u"StateContainer");
    }
    void EnablePage(bool enable) { FrameSendMessage(Page(), ACT_PLATFORM_PAGE_MSG_ENABLE, enable ? 1 : 0, 0); }

    void OnTicket(uint32_t error, const FramePostedMsg& posted) {
        uint32_t frame = ThisFrame();
        if (m_state != PLATFORM_STATE_TICKET)
            return;
        DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_WAIT);
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        if (error) {
            LogWrite(LOG_TYPE_DEBUG, "PlatformNative: no platform ticket (err=%u)", error);
            UiErrorCreateFromResult(frame, ACT_DLG_PLATFORM_CHILD_ERROR, ERROR_KIND_TICKET, {posted.data, posted.bytes});
            SetState(PLATFORM_STATE_EXISTING);
            return;
        }
        SetState(PLATFORM_STATE_TOKEN_LOGIN);
    }

    void LogInExisting(const LoginCredentials& typed) {
        uint32_t frame = ThisFrame();
        EnablePage(false);
        if (!ActAccountNameIsValid(typed.account)) {
            uint32_t box = UiErrorCreate(frame, ACT_DLG_PLATFORM_CHILD_ERROR,
                                         TextBuildCodedArgs(TEXT_NAME_REFUSED, {{TEXT_PARAM_STR1, typed.account}}),
                                         false, false);
            FrameSetRect(box, {0, 0}, NAME_REFUSED_BOX_SIZE);
            return;
        }
        DestroyChild(frame, ACT_DLG_PLATFORM_CHILD_WAIT);
        ActLoginStart(frame, ACT_DLG_PLATFORM_CHILD_WAIT, typed.account, typed.password);
    }

    void OnLogin(const void* data, uint32_t bytes) {
        uint32_t frame = ThisFrame();
        uint8_t record[GC_LOGIN_RECORD_BYTES];
        ActLoginTakeRecord(frame, ACT_DLG_PLATFORM_CHILD_WAIT, data, bytes, record, sizeof(record));
        ForgetHeld();
        uint32_t error = ActResultWord(data, bytes);
        if (error) {
            m_platformRoad = 0;
            if (error == GC_ERROR_CANCELLED)
                EnablePage(true);
            LogWrite(LOG_TYPE_ERROR, "PlatformNative OnAccountLogin err=%u", error);
            if (m_state == PLATFORM_STATE_TOKEN_LOGIN && error == ACT_PLATFORM_ERROR_NO_ACCOUNT) {
                SetState(PLATFORM_STATE_CHOOSE);
                return;
            }
            if (m_state == PLATFORM_STATE_CREATE_LOGIN && error == ACT_PLATFORM_ERROR_NEEDS_NAME) {
                SetState(PLATFORM_STATE_DISPLAY_NAME);
                return;
            }
            if (error == GC_ERROR_CANCELLED)
                return;
            if (error == ACT_LOGIN_ERROR_LOGGED_OUT)
                NetGameClientLogout();
            if (error == ACT_LOGIN_ERROR_SHOWN_AS_247) {
                uint32_t shown = ACT_LOGIN_ERROR_SHOWN;
                memcpy(record, &shown, sizeof(shown));
            }
            UiErrorCreateFromResult(frame, ACT_DLG_PLATFORM_CHILD_ERROR, ERROR_KIND_LOGIN, {record, sizeof(record)});
            return;
        }
        if (m_state != PLATFORM_STATE_TOKEN_LOGIN || PrefGetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN)) {
            RecordMethod(record);
            ActLoginDone done = {record, m_emailStatus, m_platformRoad};
            FrameNotify(frame, ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
            explicit_bzero(record, sizeof(record));
            return;
        }
        // The platform identity logged in before the player chose: held until the choice.
        memcpy(m_held, record, sizeof(m_held));
        explicit_bzero(record, sizeof(record));
        m_pending = 1;
        SetState(PLATFORM_STATE_CHOOSE);
    }

    void RecordMethod(const uint8_t* record) {
        if (m_platformRoad) {
            PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, (uint32_t)LOGIN_METHOD_PLATFORM);
            PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, true);
            return;
        }
        char16_t account[ACT_ACCOUNT_CHARS] = {};
        memcpy(account, record + GC_LOGIN_OFFSET_ACCOUNT, sizeof(account));
        account[ACT_ACCOUNT_CHARS - 1] = 0;
        PrefSetString(PREF_STRING_EMAIL, PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS) ? account : u"");
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, u"");
        PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, (uint32_t)LOGIN_METHOD_PASSWORD);
    }

    void HandOverHeld() {
        uint8_t record[GC_LOGIN_RECORD_BYTES];
        memcpy(record, m_held, sizeof(record));
        ForgetHeld();
        ActLoginDone done = {record, m_emailStatus, m_platformRoad};
        PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, (uint32_t)LOGIN_METHOD_PLATFORM);
        PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, true);
        FrameNotify(ThisFrame(), ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
        explicit_bzero(record, sizeof(record));
    }
    void ForgetHeld() {
        m_pending = 0;
        explicit_bzero(m_held, sizeof(m_held));
    }

    uint32_t m_state = PLATFORM_STATE_EXISTING;
    uint32_t m_emailStatus = 0;
    uint32_t m_platformRoad = 0;
    uint32_t m_pending = 0;
    uint8_t m_held[GC_LOGIN_RECORD_BYTES] = {};
};

// ---- The link dialog

class CAccountLink : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    CAccountLink() { AcquireIcon(); }
    ~CAccountLink() { ReleaseIcon(); }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t header = FrameCreate(frame, STYLE_HEADER, ACT_DLG_LINK_CHILD_HEADER, CtlTextProc,
                                      (uintptr_t)GcPlatformGetText(PLATFORM_TEXT_LINK), u"Header");
        FrameSetTextStyle(header, TEXT_STYLE_HEADER);
        CtlImageListImage icon = {s_linkIcon, 0};
        FrameCreate(frame, 0, ACT_DLG_LINK_CHILD_ICON, CtlImageListProc, s_linkIcon ? (uintptr_t)&icon : 0,
                    u"PlatformIcon");
        FrameCreate(frame, STYLE_DESCRIPTION, ACT_DLG_LINK_CHILD_DESCRIPTION, CtlTextProc,
                    (uintptr_t)GcPlatformGetText(PLATFORM_TEXT_LINK_DESCRIPTION), u"Description");
        ActButton(frame, STYLE_CANCEL, ACT_DLG_LINK_CHILD_DO_NOT_LINK, TEXT_DO_NOT_LINK, u"ButtonDoNotLink");
        uint32_t link = PlatformButton(frame, STYLE_LINK, ACT_DLG_LINK_CHILD_LINK, GcPlatformGetText(PLATFORM_TEXT_LINK),
                                       u"ButtonLink");
        FrameSetTextStyle(link, TEXT_STYLE_BUTTON);
        FrameSetForm(frame, u"ActDlgPlatformAccountLink");
    }
    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_PLATFORM_TOKEN_LOGIN)
            return;
        uint32_t frame = ThisFrame();
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        if (ActResultWord(posted.data, posted.bytes))
            UiErrorCreateFromResult(frame, ACT_DLG_LINK_CHILD_ERROR, ERROR_KIND_LINK, {posted.data, posted.bytes});
        else
            FrameNotify(frame, ACT_DLG_LINK_NOTIFY_DONE, 1, 0);
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_DLG_LINK_CHILD_LINK:
            if (n.code == CTL_BTN_NOTIFY_CLICKED) {
                FrameEnable(FrameGetChild(frame, ACT_DLG_LINK_CHILD_LINK), false);
                FrameEnable(FrameGetChild(frame, ACT_DLG_LINK_CHILD_DO_NOT_LINK), false);
                FrameRegisterMessage(frame, FRAME_MSG_POSTED);
                NetGameClientPlatformTokenLogin();
            }
            break;
        case ACT_DLG_LINK_CHILD_DO_NOT_LINK:
            if (n.code == CTL_BTN_NOTIFY_CLICKED && !Live(frame, ACT_DLG_LINK_CHILD_CONFIRM))
                MessageBox(frame, STYLE_CONFIRM_BOX, ACT_DLG_LINK_CHILD_CONFIRM,
                           GcPlatformGetText(PLATFORM_TEXT_DECLINE), TEXT_DO_NOT_LINK, TEXT_CANCEL);
            break;
        case ACT_DLG_LINK_CHILD_CONFIRM:
            if (n.code == DLG_MSG_NOTIFY_BTN5)
                FrameNotify(frame, ACT_DLG_LINK_NOTIFY_DONE, 0, 0);
            break;
        case ACT_DLG_LINK_CHILD_ERROR:
            if (n.code == UI_ERROR_NOTIFY_OK || n.code == UI_ERROR_NOTIFY_OK + 1)
                FrameNotify(frame, ACT_DLG_LINK_NOTIFY_DONE, 0, 0);
            break;
        default: break;
        }
    }
    void OnFrameLayout(uintptr_t wparam) override {
        // The header, the icon at its own size under it, then the rest.
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float gap = FrameGetFontHeight(frame) / 2, top = msg.clientHeight;
        uint32_t header = FrameGetChild(frame, ACT_DLG_LINK_CHILD_HEADER);
        Vec2 size = FrameMeasure(header, {msg.clientWidth, 0});
        FrameSetRect(header, {0, top - size.y}, {msg.clientWidth, size.y});
        top -= size.y + gap;
        FrameSetRect(FrameGetChild(frame, ACT_DLG_LINK_CHILD_ICON), {(msg.clientWidth - ICON_SIZE.x) / 2, top - ICON_SIZE.y},
                     ICON_SIZE);
        top -= ICON_SIZE.y + gap;
        static const ActStackItem items[] = {{ACT_DLG_LINK_CHILD_DESCRIPTION, false},
                                             {ACT_DLG_LINK_CHILD_LINK, true},
                                             {ACT_DLG_LINK_CHILD_DO_NOT_LINK, true}};
        ActStackLayout(frame, msg.clientWidth, top, items, 3);
    }
};

}  // namespace

bool ActPlatformDisplayNameIsAcceptable(const char16_t* name) {
    unsigned length = name ? StrLen(name) : 0;
    return length >= NAME_MIN_CHARS && length <= NAME_MAX_CHARS;
}

uint32_t ActDlgPlatformNativeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CPlatformNative>(hdr, wparam, lparam);
}

uint32_t ActDlgPlatformNativeGetState(uint32_t frameId) {
    uint32_t state = PLATFORM_STATE_EXISTING;
    FrameSendMessage(frameId, ACT_DLG_PLATFORM_MSG_GET_STATE, 0, (uintptr_t)&state);
    return state;
}

uint32_t ActDlgPlatformAccountLinkProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CAccountLink>(hdr, wparam, lparam);
}
