#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActWizard.h"

#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlUrl.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

constexpr uint32_t STYLE_BTN_LOGIN = 0x444002;
constexpr uint32_t STYLE_BTN_CANCEL = 0x442000;
constexpr uint32_t TEXT_LOGIN = 173;
constexpr uint32_t TEXT_CREATE = 174;
constexpr uint32_t TEXT_FORGOT = 177;
constexpr uint32_t TEXT_NET_DIAG = 82770;
constexpr uint32_t TEXT_TERRITORY = 47364;
constexpr uint32_t TEXT_NAME_REFUSED = 1276;
// The password label: a submit without a password shows it as the field that is missing.
constexpr uint32_t TEXT_PASSWORD_MISSING = 172;
constexpr uint32_t TEXT_AUTH_TITLE = 343;
constexpr uint32_t TEXT_AUTH_LOGIN = 344;
constexpr uint32_t TEXT_AUTH_CANCEL = 345;
constexpr uint32_t URL_FORGOT = 11;
constexpr uint32_t URL_ROW_SUPPORT = 13;
constexpr uint32_t TEXT_BTN_COLOR = 0xFFFFEAB8;
constexpr uint32_t TEXT_BTN_HOVER = 0xFFFFF5DF;
constexpr uint32_t EMAIL_STATUS_OFFSET = 0;
constexpr uint32_t TERRITORY_TEXTS[LOGIN_TERRITORIES] = {47369, 47368, 47759};
// List index to the authentication territory it stands for.
constexpr uint32_t TERRITORY_OF_INDEX[LOGIN_TERRITORIES] = {7, 5, 6};
constexpr uint32_t LANGUAGE_SIMPLIFIED_CHINESE = 7;

uint32_t ResultError(const void* data, uint32_t bytes) {
    uint32_t error = GC_ERROR_BAD_REPLY;
    if (data && bytes >= sizeof(error))
        memcpy(&error, data, sizeof(error));
    return error;
}

void DestroyChild(uint32_t frame, uint32_t code) {
    if (uint32_t child = FrameGetChild(frame, code))
        FrameDestroy(child);
}

uint32_t TextButton(uint32_t parent, uint32_t code, uint32_t textId, const char16_t* name) {
    uint32_t button = FrameCreate(parent, 0, code, CtlTextBtnProc, 0, name);
    const char16_t* coded = TextBuildCoded(textId);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_CODED_TEXT, (uintptr_t)&coded, 0);
    uint32_t color = TEXT_BTN_COLOR, hover = TEXT_BTN_HOVER;
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_COLOR, (uintptr_t)&color, 0);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_HOVER_COLOR, (uintptr_t)&hover, 0);
    return button;
}

uint32_t Button(uint32_t parent, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name) {
    uint32_t button = FrameCreate(parent, style, code, UiCtlBtnProc, 0, name);
    FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
    FrameSetTextStyle(button, 1);
    return button;
}

bool CtlCanLogin(uint32_t ctl) {
    int can = 0;
    FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_CAN_LOGIN, (uintptr_t)&can, 0);
    return can != 0;
}

// The first refusal of typed credentials, or 0 when they may go to the network: the name
// rules, then the password that every log-in needs, a domain log-in too.
uint32_t CheckTyped(uint32_t frame, const LoginCredentials& typed) {
    if (!ActAccountNameIsValid(typed.account)) {
        UiErrorCreate(frame, ACT_DLG_LOGIN_CHILD_MSG_BOX,
                      TextBuildCodedArgs(TEXT_NAME_REFUSED, {{TEXT_PARAM_STR1, typed.account}}), false, false);
        return TEXT_NAME_REFUSED;
    }
    if (!typed.password[0]) {
        LogWrite(LOG_TYPE_DEBUG, "Log-in refused: no password was typed");
        UiErrorCreate(frame, ACT_DLG_LOGIN_CHILD_MSG_BOX, TextBuildCoded(TEXT_PASSWORD_MISSING), false, false);
        return TEXT_PASSWORD_MISSING;
    }
    return 0;
}

class CLoginDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CLoginDlg* dlg = static_cast<CLoginDlg*>(UiCtlInstanceGet(hdr));
        uint32_t ctl = dlg->Child(ACT_DLG_LOGIN_CHILD_CTL);
        *result = 0;
        switch (hdr.msgId) {
        case ACT_DLG_LOGIN_MSG_LOGIN: {
            LoginCredentials typed;
            FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&typed, 0);
            ActPasswordWipe(typed.password, ACT_PASSWORD_CHARS);
            if (wparam)
                StrCopy(typed.password, (const char16_t*)wparam, ACT_PASSWORD_CHARS);
            dlg->Start(typed);
            ActCredentialsWipe(&typed);
            return true;
        }
        case ACT_DLG_LOGIN_MSG_CLEAR: FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_CLEAR, 0, 0); return true;
        case ACT_DLG_LOGIN_MSG_CLEAR_UNSAVED: FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_CLEAR_UNSAVED, 0, 0); return true;
        case ACT_DLG_LOGIN_MSG_GET_CREDENTIALS:
            FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, wparam, 0);
            return true;
        case ACT_DLG_LOGIN_MSG_READY:
            if (!dlg->Child(ACT_DLG_LOGIN_CHILD_WAIT)) {
                FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_FOCUS, 0, 0);
                FrameEnable(dlg->Child(ACT_DLG_LOGIN_CHILD_BTN_LOGIN), CtlCanLogin(ctl));
            }
            return true;
        default: return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        ActCtlLoginCreate create;
        ActCtlLoginGetCreate(&create);
        uint32_t ctl = FrameCreate(frame, 0, ACT_DLG_LOGIN_CHILD_CTL, ActCtlLoginPageProc, (uintptr_t)&create, u"Login");
        FrameSetLayer(ctl, -1);
        uint32_t login = Button(frame, STYLE_BTN_LOGIN, ACT_DLG_LOGIN_CHILD_BTN_LOGIN, TEXT_LOGIN, u"BtnLogin");
        FrameEnable(login, CtlCanLogin(ctl));
        uint32_t label = FrameCreate(frame, 0, ACT_DLG_LOGIN_CHILD_TXT_TERRITORY, CtlTextProc, 0, u"TxtTerritory");
        CtlTextSetCodedText(label, TextBuildCoded(TEXT_TERRITORY));
        FrameSetLayer(label, 1);
        uint32_t list = FrameCreate(frame, 0, ACT_DLG_LOGIN_CHILD_DRP_TERRITORY, UiCtlDropListProc, 0, u"DrpTerritory");
        FrameSetLayer(list, 1);
        for (uint32_t i = 0; i < LOGIN_TERRITORIES; ++i)
            CtlDropListAddItem(list, TextBuildCoded(TERRITORY_TEXTS[i]), (int32_t)i);
        float limit = 100;
        CtlDropListSetMaxHeight(list, limit);
        UpdateTerritory(TextGetLanguage());
        TextButton(frame, ACT_DLG_LOGIN_CHILD_BTN_CREATE, TEXT_CREATE, u"BtnCreate");
        TextButton(frame, ACT_DLG_LOGIN_CHILD_BTN_FORGOT, TEXT_FORGOT, u"BtnForgot");
        TextButton(frame, ACT_DLG_LOGIN_CHILD_BTN_NET_DIAG, TEXT_NET_DIAG, u"BtnNetDiag");
        FrameCreate(frame, 0, ACT_DLG_LOGIN_CHILD_URL_SUPPORT, UiCtlUrlProc, URL_ROW_SUPPORT, u"UrlSupport");
        m_emailStatus = 0;
        FrameSetForm(frame, u"ActDlgLogin");
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
    }

    void OnFrameMsg76(uintptr_t wparam) override {
        UpdateTerritory(((const FrameLanguageMsg*)wparam)->language);
    }

    void OnFrameShow(uintptr_t wparam) override {
        if (!wparam && !Child(ACT_DLG_LOGIN_CHILD_WAIT))
            FrameSendMessage(Child(ACT_DLG_LOGIN_CHILD_CTL), ACT_CTL_LOGIN_MSG_CLEAR_UNSAVED, 0, 0);
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        switch (posted.messageId) {
        case GC_EVENT_ACCOUNT_STATE:
            if (posted.data && posted.bytes >= EMAIL_STATUS_OFFSET + 4)
                memcpy(&m_emailStatus, (const uint8_t*)posted.data + EMAIL_STATUS_OFFSET, 4);
            break;
        case GC_EVENT_LOGIN_SECOND_FACTOR: {
            uint32_t kind = ResultError(posted.data, posted.bytes);
            FrameNotify(ThisFrame(), ACT_DLG_LOGIN_NOTIFY_SECOND_STEP, kind, 0);
            break;
        }
        case GC_EVENT_LOGIN: OnResult(posted.data, posted.bytes); break;
        default: break;
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_DLG_LOGIN_CHILD_CTL:
            if (n.code == ACT_CTL_LOGIN_NOTIFY_CAN_LOGIN)
                FrameEnable(Child(ACT_DLG_LOGIN_CHILD_BTN_LOGIN), n.data != 0);
            else if (n.code == ACT_CTL_LOGIN_NOTIFY_SUBMIT)
                Submit();
            break;
        case ACT_DLG_LOGIN_CHILD_BTN_LOGIN:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Submit();
            break;
        case ACT_DLG_LOGIN_CHILD_BTN_CREATE:
            if (n.code == CTL_TEXT_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_DLG_LOGIN_NOTIFY_CREATE, 0, 0);
            break;
        case ACT_DLG_LOGIN_CHILD_DRP_TERRITORY:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                int32_t value = CtlDropListGetItemData(Child(ACT_DLG_LOGIN_CHILD_DRP_TERRITORY), (uint32_t)n.data);
                FrameSendMessage(Child(ACT_DLG_LOGIN_CHILD_CTL), ACT_CTL_LOGIN_MSG_SET_TERRITORY, (uint32_t)value, 0);
            }
            break;
        case ACT_DLG_LOGIN_CHILD_BTN_FORGOT:
            if (n.code == CTL_TEXT_BTN_NOTIFY_CLICKED)
                UiOpenUrlById(URL_FORGOT);
            break;
        case ACT_DLG_LOGIN_CHILD_BTN_NET_DIAG:
            if (n.code == CTL_TEXT_BTN_NOTIFY_CLICKED) {
                SndStopAll(100);
                LogWrite(LOG_TYPE_DEBUG, "Log-in: network diagnostics asked for");
            }
            break;
        case ACT_DLG_LOGIN_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                NetGameClientCancel(GC_ERROR_CANCELLED);
                FrameEnable(Child(ACT_DLG_LOGIN_CHILD_WAIT), false);
            }
            break;
        case ACT_DLG_LOGIN_CHILD_MSG_BOX:
            if (n.code == UI_ERROR_NOTIFY_OK) {
                DestroyChild(frame, ACT_DLG_LOGIN_CHILD_MSG_BOX);
                Reenable();
            }
            break;
        default: break;
        }
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

private:
    void UpdateTerritory(uint32_t language) {
        uint32_t territory = 7;
        if (language == LANGUAGE_SIMPLIFIED_CHINESE) {
            territory = 5;
        } else {
            int32_t region = -1;
            if (NetGameClientGetLastError(&region) != -1 && (region == 5 || region == 6))
                territory = (uint32_t)region;
        }
        uint32_t index = 0;
        for (uint32_t i = 0; i < LOGIN_TERRITORIES; ++i)
            if (TERRITORY_OF_INDEX[i] == territory)
                index = i;
        FrameSendMessage(Child(ACT_DLG_LOGIN_CHILD_CTL), ACT_CTL_LOGIN_MSG_SET_TERRITORY, index, 0);
        uint32_t list = Child(ACT_DLG_LOGIN_CHILD_DRP_TERRITORY);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, index, 0);
        uint32_t installed = InGetTerritory();
        bool shown = installed == 5 || installed == 6 || language == LANGUAGE_SIMPLIFIED_CHINESE;
        FrameShow(list, shown);
        FrameShow(Child(ACT_DLG_LOGIN_CHILD_TXT_TERRITORY), shown);
    }

    void Submit() {
        LoginCredentials typed;
        FrameSendMessage(Child(ACT_DLG_LOGIN_CHILD_CTL), ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&typed, 0);
        Start(typed);
        ActCredentialsWipe(&typed);
    }

    void Start(const LoginCredentials& typed) {
        uint32_t frame = ThisFrame();
        if (Child(ACT_DLG_LOGIN_CHILD_WAIT))
            return;  // a log-in is on its way already
        FrameEnable(frame, false);
        FrameEnable(Child(ACT_DLG_LOGIN_CHILD_CTL), false);
        if (CheckTyped(frame, typed))
            return;
        ActLoginStart(frame, ACT_DLG_LOGIN_CHILD_WAIT, typed.account, typed.password);
    }

    void OnResult(const void* data, uint32_t bytes) {
        uint32_t frame = ThisFrame();
        uint8_t record[GC_LOGIN_RECORD_BYTES];
        ActLoginTakeRecord(frame, ACT_DLG_LOGIN_CHILD_WAIT, data, bytes, record, sizeof(record));
        uint32_t error = ResultError(data, bytes);
        if (data && bytes < sizeof(record))
            LogWrite(LOG_TYPE_ERROR, "Log-in: result of %u bytes read as far as it goes", bytes);
        if (error)
            LogWrite(LOG_TYPE_ERROR, "OnAccountLogin err=%u", error);
        UiErrorResult result = {record, sizeof(record)};
        switch (error) {
        case GC_ERROR_NONE: {
            char16_t account[ACT_ACCOUNT_CHARS] = {};
            memcpy(account, record + GC_LOGIN_OFFSET_ACCOUNT, sizeof(account));
            account[ACT_ACCOUNT_CHARS - 1] = 0;
            PrefSetString(PREF_STRING_EMAIL, PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS) ? account : u"");
            PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, u"");
            PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 1);
            ActLoginDone done = {record, m_emailStatus, 0};
            FrameNotify(frame, ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
            return;
        }
        case GC_ERROR_CANCELLED: Reenable(); return;
        case ACT_LOGIN_ERROR_LOGGED_OUT:
            NetGameClientLogout();
            UiErrorCreateFromResult(frame, ACT_DLG_LOGIN_CHILD_MSG_BOX, GC_EVENT_LOGIN, result);
            return;
        case ACT_LOGIN_ERROR_SHOWN_AS_247: {
            uint32_t shown = ACT_LOGIN_ERROR_SHOWN;
            memcpy(record, &shown, sizeof(shown));
            UiErrorCreateFromResult(frame, ACT_DLG_LOGIN_CHILD_ERROR_NAME, GC_EVENT_LOGIN, result);
            Reenable();
            return;
        }
        default: UiErrorCreateFromResult(frame, ACT_DLG_LOGIN_CHILD_MSG_BOX, GC_EVENT_LOGIN, result); return;
        }
    }

    void Reenable() {
        uint32_t ctl = Child(ACT_DLG_LOGIN_CHILD_CTL);
        FrameEnable(ThisFrame(), true);
        FrameEnable(ctl, true);
        FrameEnable(Child(ACT_DLG_LOGIN_CHILD_BTN_LOGIN), CtlCanLogin(ctl));
        FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_CLEAR_UNSAVED, 0, 0);
        FrameSendMessage(ctl, ACT_CTL_LOGIN_MSG_FOCUS, 0, 0);
    }

    uint32_t m_emailStatus = 0;
};

constexpr uint32_t AUTH_STYLES = 0x30;
constexpr uint32_t AUTH_CTL_STYLE = ACT_CTL_LOGIN_STYLE_ACCOUNT_FIXED | ACT_CTL_LOGIN_STYLE_NO_REMEMBER;
constexpr uint32_t AUTH_BOX_FOCUS_PASSWORD = 5;
constexpr uint32_t AUTH_BOX_SHOWN_AS_247 = 6;
constexpr uint32_t AUTH_BOX_FOCUS_ACCOUNT = 7;
constexpr uint32_t AUTH_ERROR_FOCUS_PASSWORD = 11;

class CReauthDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.baseProc = CtlDefDlgProc;
        *create.style |= AUTH_STYLES;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t title = FrameCreate(frame, 0, ACT_DLG_AUTH_CHILD_TITLE, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetCodedText(title, TextBuildCoded(TEXT_AUTH_TITLE));
        FrameSetTextStyle(title, 1);
        char16_t account[ACT_ACCOUNT_CHARS] = {};
        NetGameClientGetAccountName(account, ACT_ACCOUNT_CHARS);
        ActCtlLoginCreate create = {account, PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME)};
        FrameCreate(frame, AUTH_CTL_STYLE, ACT_DLG_AUTH_CHILD_CTL, ActCtlLoginPageProc, (uintptr_t)&create,
                    u"CtlLogin");
        uint32_t login = Button(frame, STYLE_BTN_LOGIN, ACT_DLG_AUTH_CHILD_BTN_LOGIN, TEXT_AUTH_LOGIN, u"BtnLogin");
        FrameEnable(login, CtlCanLogin(Child(ACT_DLG_AUTH_CHILD_CTL)));
        Button(frame, STYLE_BTN_CANCEL, ACT_DLG_AUTH_CHILD_BTN_CANCEL, TEXT_AUTH_CANCEL, u"BtnCancel");
        FrameSetForm(frame, u"ActDlgAuth");
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_LOGIN)
            return;
        uint32_t frame = ThisFrame();
        DestroyChild(frame, ACT_DLG_AUTH_CHILD_WAIT);
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
        if (posted.data)
            memcpy(record, posted.data, posted.bytes < sizeof(record) ? posted.bytes : sizeof(record));
        uint32_t error = ResultError(posted.data, posted.bytes);
        UiErrorResult result = {record, sizeof(record)};
        switch (error) {
        case GC_ERROR_NONE: FrameNotify(frame, ACT_DLG_AUTH_NOTIFY_DONE, 0, 0); return;
        case GC_ERROR_CANCELLED: Enable(); return;
        case ACT_LOGIN_ERROR_LOGGED_OUT:
            NetGameClientLogout();
            UiErrorCreateFromResult(frame, AUTH_BOX_FOCUS_ACCOUNT, GC_EVENT_LOGIN, result);
            return;
        case AUTH_ERROR_FOCUS_PASSWORD:
            UiErrorCreateFromResult(frame, AUTH_BOX_FOCUS_PASSWORD, GC_EVENT_LOGIN, result);
            return;
        case ACT_LOGIN_ERROR_SHOWN_AS_247: {
            uint32_t shown = ACT_LOGIN_ERROR_SHOWN;
            memcpy(record, &shown, sizeof(shown));
            UiErrorCreateFromResult(frame, AUTH_BOX_SHOWN_AS_247, GC_EVENT_LOGIN, result);
            Enable();
            return;
        }
        default: UiErrorCreateFromResult(frame, AUTH_BOX_FOCUS_ACCOUNT, GC_EVENT_LOGIN, result); return;
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_DLG_AUTH_CHILD_CTL:
            if (n.code == ACT_CTL_LOGIN_NOTIFY_CAN_LOGIN)
                FrameEnable(Child(ACT_DLG_AUTH_CHILD_BTN_LOGIN), n.data != 0);
            else if (n.code == ACT_CTL_LOGIN_NOTIFY_SUBMIT)
                Submit();
            break;
        case ACT_DLG_AUTH_CHILD_BTN_LOGIN:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Submit();
            break;
        case ACT_DLG_AUTH_CHILD_BTN_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_DLG_AUTH_NOTIFY_CANCEL, 0, 0);
            break;
        case ACT_DLG_AUTH_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                NetGameClientCancel(GC_ERROR_CANCELLED);
                FrameEnable(Child(ACT_DLG_AUTH_CHILD_WAIT), false);
            }
            break;
        case AUTH_BOX_FOCUS_PASSWORD:
        case AUTH_BOX_FOCUS_ACCOUNT:
        case ACT_DLG_LOGIN_CHILD_MSG_BOX:
            if (n.code == UI_ERROR_NOTIFY_OK) {
                DestroyChild(frame, n.childCode);
                Enable();
                FrameSendMessage(Child(ACT_DLG_AUTH_CHILD_CTL),
                                 n.childCode == AUTH_BOX_FOCUS_ACCOUNT ? ACT_CTL_LOGIN_MSG_FOCUS_ACCOUNT
                                                                       : ACT_CTL_LOGIN_MSG_FOCUS,
                                 0, 0);
            }
            break;
        default: break;
        }
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

private:
    void Enable() {
        FrameEnable(ThisFrame(), true);
        FrameEnable(Child(ACT_DLG_AUTH_CHILD_CTL), true);
    }

    void Submit() {
        uint32_t frame = ThisFrame();
        if (Child(ACT_DLG_AUTH_CHILD_WAIT))
            return;
        LoginCredentials typed;
        FrameSendMessage(Child(ACT_DLG_AUTH_CHILD_CTL), ACT_CTL_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&typed, 0);
        FrameEnable(frame, false);
        if (!CheckTyped(frame, typed)) {
            DlgNetCancelCreate(frame, 0, ACT_DLG_AUTH_CHILD_WAIT);
            FrameRegisterMessage(frame, FRAME_MSG_POSTED);
            NetGameClientLogin(typed.account, typed.password, nullptr);
        }
        ActCredentialsWipe(&typed);
    }
};

}  // namespace

bool ActAccountNameIsValid(const char16_t* name) {
    if (!name || !name[0])
        return false;
    unsigned chars = 0;
    for (; name[chars]; ++chars)
        if (name[chars] <= 32 || name[chars] == 0x7F || chars >= ACT_ACCOUNT_CHARS - 1)
            return false;
    return true;
}

uint32_t ActDlgLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CLoginDlg>(hdr, wparam, lparam);
}

uint32_t AccountReauthFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CReauthDlg>(hdr, wparam, lparam);
}
