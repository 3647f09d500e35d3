#include "Client/Ui/Account/ActCtlLogin.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

constexpr uint32_t STYLE_LABEL = 0x20000;
constexpr uint32_t STYLE_EDIT_MASKED = CTL_EDIT_STYLE_PASSWORD;
constexpr uint32_t STYLE_ACCOUNT_EDIT = CTL_EDIT_STYLE_NO_WHITESPACE;
constexpr uint32_t STYLE_CHECK = 0x10000;
constexpr uint32_t STYLE_SUFFIX = 0x20100;
constexpr uint32_t SUFFIX_COLOR = 0x60FFFFFF;
constexpr uint32_t TEXT_ACCOUNT = 171;
constexpr uint32_t TEXT_PASSWORD = 172;
constexpr uint32_t TEXT_REMEMBER = 175;
constexpr uint32_t TEXT_REMEMBER_PASS = 79567;
constexpr int32_t TEXT_STYLE_LABEL = 8;
constexpr uint32_t SAVED_ERROR_OFFSET = 0;
constexpr uint32_t SAVED_ACCOUNT_OFFSET = 4;
const char16_t SAVED_SHOWN[] = u"********";

// Suffix texts under reserved example domains: the publishers' real account domains are not
// this client's to name.
const char16_t* const SUFFIX_TEXTS[] = {
    u"", u"@kr.example.com", u"", u"@tw.example.com", u"@jp.example.com", u"@cn-a.example.net", u"@cn-b.example.net",
};

void SetChecked(uint32_t button, bool checked) {
    if (button)
        FrameSendMessage(button, CTL_BTN_MSG_SET_CHECKED, checked, 0);
}

int32_t AuthRegion() {
    int32_t region = -1;
    if (NetGameClientGetLastError(&region) == -1)
        return -1;
    return region;
}

class CLoginCtl : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CLoginCtl* ctl = static_cast<CLoginCtl*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case ACT_CTL_LOGIN_MSG_GET_CREDENTIALS: ctl->GetCredentials((LoginCredentials*)wparam); return true;
        case ACT_CTL_LOGIN_MSG_CLEAR: ctl->Clear(); return true;
        case ACT_CTL_LOGIN_MSG_CLEAR_UNSAVED:
            if (!ctl->m_saved)
                CtlEditSetText(ctl->Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), u"");
            ctl->NotifyParent();
            return true;
        case ACT_CTL_LOGIN_MSG_CAN_LOGIN: *(int*)wparam = ctl->CanLogin(); return true;
        case ACT_CTL_LOGIN_MSG_FOCUS_ACCOUNT: FrameSetFocus(ctl->Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT)); return true;
        case ACT_CTL_LOGIN_MSG_FOCUS: ctl->Focus(); return true;
        case ACT_CTL_LOGIN_MSG_SET_TERRITORY:
            if (wparam < LOGIN_TERRITORIES)
                ctl->m_territory = (uint32_t)wparam;
            ctl->RefreshSuffix();
            return true;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (wparam == PREF_FLAG_HIDE_ACCOUNT_NAME)
                ctl->RecreateAccountEdit();
            return false;
        default: return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        const ActCtlLoginCreate* create = (const ActCtlLoginCreate*)*(const uintptr_t*)wparam;
        uint32_t frame = ThisFrame();
        bool remember = !FrameTestStyles(frame, ACT_CTL_LOGIN_STYLE_NO_REMEMBER);
        Label(ACT_CTL_LOGIN_CHILD_TXT_ACCOUNT, TEXT_ACCOUNT, u"TxtAccount");
        const char16_t* account = create && create->accountName ? create->accountName : u"";
        CreateAccountEdit(account);
        if (remember)
            CheckBox(ACT_CTL_LOGIN_CHILD_REMEMBER, TEXT_REMEMBER, PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS), u"BtnRemember");
        Label(ACT_CTL_LOGIN_CHILD_TXT_PASSWORD, TEXT_PASSWORD, u"TxtPassword");
        bool canSave = remember && NetGameClientCanSavePassword();
        if (canSave)
            CheckBox(ACT_CTL_LOGIN_CHILD_REMEMBER_PASS, TEXT_REMEMBER_PASS, PrefGetFlag(PREF_FLAG_SAVE_PASSWORD),
                     u"BtnRememberPass");
        uint32_t password =
            FrameCreate(frame, STYLE_EDIT_MASKED, ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD, UiCtlEditProc, 0, u"EditPassword");
        CtlEditSetMaxChars(password, ACT_PASSWORD_CHARS);
        if (canSave && PrefGetFlag(PREF_FLAG_SAVE_PASSWORD)) {
            FrameEnable(password, false);
            m_reading = true;
            FrameRegisterMessage(frame, FRAME_MSG_POSTED);
            NetGameClientReadSavedLogin();
        } else {
            FrameSetFocus(account[0] ? password : Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT));
        }
        FrameSetForm(frame, u"ActCtlLogin");
        FrameRegisterMessage(frame, UI_MSG_PREF_FLAG_CHANGED);
    }

    void OnFrameDestroy() override { ForgetSaved(false); }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_SAVED_LOGIN_READ || !m_reading)
            return;
        m_reading = false;
        FrameUnregisterMessage(ThisFrame(), FRAME_MSG_POSTED);
        OnSavedRead(posted.data, posted.bytes);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        switch (n.childCode) {
        case ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT:
        case ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED) {
                // Our own "********" going in is no typing.
                if (!m_settingShown) {
                    if (m_saved)
                        ForgetSaved(true);
                    if (n.childCode == ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT)
                        RefreshSuffix();
                    NotifyParent();
                }
            } else if (n.code == CTL_EDIT_NOTIFY_TAB) {
                uint32_t other = n.childCode == ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT ? ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD
                                                                                 : ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT;
                FrameSetFocus(Child(other));
            } else if (n.code == CTL_EDIT_NOTIFY_ENTER) {
                FrameNotify(ThisFrame(), ACT_CTL_LOGIN_NOTIFY_SUBMIT, 0, 0);
            }
            break;
        case ACT_CTL_LOGIN_CHILD_REMEMBER:
            if (n.code == CTL_BTN_NOTIFY_CHECKED) {
                PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
            } else if (n.code == CTL_BTN_NOTIFY_UNCHECKED) {
                PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, false);
                PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, false);
                SetChecked(Child(ACT_CTL_LOGIN_CHILD_REMEMBER_PASS), false);
            }
            break;
        case ACT_CTL_LOGIN_CHILD_REMEMBER_PASS:
            if (n.code == CTL_BTN_NOTIFY_CHECKED) {
                PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, true);
                PrefSetFlag(PREF_FLAG_EMAIL_ADDRESS, true);
                SetChecked(Child(ACT_CTL_LOGIN_CHILD_REMEMBER), true);
            } else if (n.code == CTL_BTN_NOTIFY_UNCHECKED) {
                PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, false);
                if (m_saved) {
                    ForgetSaved(true);
                    NotifyParent();
                }
            }
            break;
        default: break;
        }
    }

    void OnFrameEnable(uintptr_t wparam) override {
        uint32_t account = Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT), password = Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD);
        if (!wparam) {
            FrameEnable(account, false);
            FrameEnable(password, false);
            FrameSetFocus(0);
            return;
        }
        if (!FrameTestStyles(ThisFrame(), ACT_CTL_LOGIN_STYLE_ACCOUNT_FIXED))
            FrameEnable(account, true);
        FrameEnable(password, true);
        if (!CtlEditGetTextLength(account) || !m_saved)
            FrameSetFocus(account);
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void RecreateAccountEdit() {
        RecreateAccountEditImpl();
    }

private:
    void Label(uint32_t code, uint32_t textId, const char16_t* name) {
        uint32_t label = FrameCreate(ThisFrame(), STYLE_LABEL, code, CtlTextProc, 0, name);
        CtlTextSetCodedText(label, TextBuildCoded(textId));
        FrameSetTextStyle(label, TEXT_STYLE_LABEL);
    }

    void CheckBox(uint32_t code, uint32_t textId, bool checked, const char16_t* name) {
        uint32_t box = FrameCreate(ThisFrame(), STYLE_CHECK, code, UiCtlBtnProc, 0, name);
        FrameSetClassFlags(box, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
        FrameSendMessage(box, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
        SetChecked(box, checked);
    }

    void CreateAccountEdit(const char16_t* text) {
        uint32_t style = STYLE_ACCOUNT_EDIT | (PrefGetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME) ? STYLE_EDIT_MASKED : 0);
        uint32_t edit = FrameCreate(ThisFrame(), style, ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT, UiCtlEditProc, 0, u"EditAccount");
        CtlEditSetMaxChars(edit, ACT_ACCOUNT_CHARS);
        if (FrameTestStyles(ThisFrame(), ACT_CTL_LOGIN_STYLE_ACCOUNT_FIXED))
            FrameEnable(edit, false);
        if (text && text[0])
            CtlEditSetText(edit, text);
        m_suffix = (unsigned)-1;
        RefreshSuffix();
    }

    void RecreateAccountEditImpl() {
        char16_t text[ACT_ACCOUNT_CHARS] = {};
        uint32_t edit = Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
        CtlEditGetText(edit, ACT_ACCOUNT_CHARS, text);
        bool saved = m_saved;
        m_settingShown = true;  // the new edit's text is no typing
        FrameDestroy(edit);
        CreateAccountEdit(text);
        m_settingShown = false;
        m_saved = saved;
        FrameSetForm(ThisFrame(), u"ActCtlLogin");
    }

    void RefreshSuffix() {
        uint32_t edit = Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
        if (!edit)
            return;
        char16_t text[ACT_ACCOUNT_CHARS] = {};
        CtlEditGetText(edit, ACT_ACCOUNT_CHARS, text);
        unsigned suffix = StrChr(text, u'@') ? 0 : ActCtlAccountSuffix(m_territory, TextGetLanguage(), AuthRegion());
        if (suffix == m_suffix)
            return;
        m_suffix = suffix;
        if (uint32_t label = FrameGetChild(edit, ACT_ACCOUNT_EDIT_CHILD_SUFFIX))
            FrameDestroy(label);
        if (!suffix)
            return;
        uint32_t label = FrameCreate(edit, STYLE_SUFFIX, ACT_ACCOUNT_EDIT_CHILD_SUFFIX, CtlTextProc, 0, nullptr);
        CtlTextSetText(label, ActCtlAccountSuffixText(suffix));
        uint32_t color = SUFFIX_COLOR;
        FrameSendMessage(label, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        FrameSetUserData(label, suffix);
    }

    void GetCredentials(LoginCredentials* out) {
        ASSERT(out);
        ActCredentialsWipe(out);
        CtlEditGetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT), ACT_ACCOUNT_CHARS, out->account);
        if (m_suffix && m_suffix != (unsigned)-1 && !StrChr(out->account, u'@'))
            StrCat(out->account, ActCtlAccountSuffixText(m_suffix), ACT_ACCOUNT_CHARS);
        if (m_saved)
            StrCopy(out->password, m_savedCopy, ACT_PASSWORD_CHARS);
        else
            CtlEditGetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), ACT_PASSWORD_CHARS, out->password);
    }

    bool CanLogin() {
        LoginCredentials typed;
        CtlEditGetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT), ACT_ACCOUNT_CHARS, typed.account);
        CtlEditGetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), ACT_PASSWORD_CHARS, typed.password);
        // The edit shows "********" for a saved password: that is not the password.
        bool can = ActCtlLoginCanLogin(typed.account, m_saved ? u"" : typed.password, m_saved, m_savedCopy);
        ActCredentialsWipe(&typed);
        return can;
    }

    void NotifyParent() { FrameNotify(ThisFrame(), ACT_CTL_LOGIN_NOTIFY_CAN_LOGIN, CanLogin(), 0); }

    void Clear() {
        if (!m_saved) {
            CtlEditSetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), u"");
            NotifyParent();
        }
        uint32_t account = Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
        CtlEditSetText(account, u"");
        FrameSetFocus(account);
        NotifyParent();
    }

    void Focus() {
        uint32_t account = Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
        if (FrameIsEnabled(account) && !CtlEditGetTextLength(account))
            FrameSetFocus(account);
        else if (!m_saved)
            FrameSetFocus(Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD));
    }

    void ForgetSaved(bool clearEdit) {
        m_saved = false;
        ActPasswordWipe(m_savedCopy, ACT_PASSWORD_CHARS);
        if (clearEdit) {
            m_settingShown = true;
            CtlEditSetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD), u"");
            m_settingShown = false;
        }
    }

    void OnSavedRead(const void* data, uint32_t bytes) {
        // The password never travels in the event; the client hands it over here, and its
        // copy is wiped whether it is taken or not.
        char16_t password[ACT_PASSWORD_CHARS] = {};
        NetGameClientTakeSavedPassword(password, ACT_PASSWORD_CHARS);
        char16_t savedAccount[ACT_ACCOUNT_CHARS] = {};
        uint32_t error = GC_ERROR_BAD_REPLY;
        if (data && bytes >= SAVED_ACCOUNT_OFFSET + sizeof(savedAccount)) {
            memcpy(&error, (const uint8_t*)data + SAVED_ERROR_OFFSET, sizeof(error));
            memcpy(savedAccount, (const uint8_t*)data + SAVED_ACCOUNT_OFFSET, sizeof(savedAccount));
            savedAccount[ACT_ACCOUNT_CHARS - 1] = 0;
        } else {
            LogWrite(LOG_TYPE_ERROR, "Log-in: saved log-in answer of %u bytes refused", bytes);
        }
        char16_t typed[ACT_ACCOUNT_CHARS] = {};
        CtlEditGetText(Child(ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT), ACT_ACCOUNT_CHARS, typed);
        uint32_t passwordEdit = Child(ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD);
        m_saved = !error && savedAccount[0] && !StrCmp(savedAccount, typed) && password[0];
        if (m_saved) {
            StrCopy(m_savedCopy, password, ACT_PASSWORD_CHARS);
            m_settingShown = true;
            CtlEditSetText(passwordEdit, SAVED_SHOWN);
            m_settingShown = false;
        }
        ActPasswordWipe(password, ACT_PASSWORD_CHARS);
        FrameEnable(passwordEdit, FrameIsEnabled(ThisFrame()));
        NotifyParent();
        if (m_saved && ParamGetFlag(PARAM_AUTOLOGIN))
            FrameNotify(ThisFrame(), ACT_CTL_LOGIN_NOTIFY_SUBMIT, 0, 0);
    }

    bool m_saved = false;
    bool m_reading = false;
    bool m_settingShown = false;
    uint32_t m_territory = LOGIN_TERRITORIES;
    unsigned m_suffix = (unsigned)-1;
    char16_t m_savedCopy[ACT_PASSWORD_CHARS] = {};
};

constexpr uint32_t PAGE_CHILD = 0;
constexpr uint32_t PAGE_STYLES = 0x17000;

// The container holds the control as its only page: the styles that fix the account edit
// and leave out the remember boxes pass on to it.
class CLoginPage : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId < ACT_CTL_LOGIN_MSG_GET_CREDENTIALS || hdr.msgId > ACT_CTL_LOGIN_MSG_SET_TERRITORY)
            return false;
        CLoginPage* page = static_cast<CLoginPage*>(UiCtlInstanceGet(hdr));
        uint32_t ctl = FrameGetChild(page->ThisFrame(), PAGE_CHILD);
        *result = ctl ? FrameSendMessage(ctl, hdr.msgId, wparam, lparam) : 0;
        return true;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        uintptr_t create = *(const uintptr_t*)wparam;
        uint32_t styles = FrameTestStyles(ThisFrame(), PAGE_STYLES);
        uint32_t page = FrameCreate(ThisFrame(), styles, PAGE_CHILD, ActCtlLoginProc, create, nullptr);
        // The page covers the whole container.
        FrameSetPlacement(page, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_TOP | FRAME_PLACE_BOTTOM, 0, 0, 0, 0});
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == PAGE_CHILD && n.code >= FRAME_NOTIFY_EX)
            FrameNotify(ThisFrame(), n.code, n.data, n.param);
    }

    void OnFrameEnable(uintptr_t wparam) override {
        FrameEnable(FrameGetChild(ThisFrame(), PAGE_CHILD), wparam != 0);
    }
};

}  // namespace

void ActCredentialsWipe(LoginCredentials* credentials) {
    explicit_bzero(credentials, sizeof(*credentials));
}

void ActPasswordWipe(char16_t* buffer, unsigned chars) {
    explicit_bzero(buffer, chars * sizeof(char16_t));
}

void ActCtlLoginGetCreate(ActCtlLoginCreate* create) {
    *create = {};
    if (PrefGetFlag(PREF_FLAG_EMAIL_ADDRESS)) {
        create->accountName = PrefGetString(PREF_STRING_EMAIL);
        create->characterName = PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME);
    }
    if (const char16_t* email = ParamGetString(PARAM_EMAIL); email[0])
        create->accountName = email;
    if (const char16_t* character = ParamGetString(PARAM_CHARACTER); character[0])
        create->characterName = character;
}

bool ActCtlLoginCanLogin(const char16_t* account, const char16_t* password, bool savedPassword,
                         const char16_t* savedCopy) {
    if (!account || !account[0])
        return false;
    if (password && password[0])
        return true;
    return savedPassword && savedCopy && savedCopy[0];
}

unsigned ActCtlAccountSuffix(uint32_t territory, uint32_t language, int32_t authRegion) {
    if (territory == 2)
        return 6;
    if (territory == 1)
        return 5;
    switch (language) {
    case 1: return 1;
    case 6: return 3;
    case 8: return 4;
    default: break;
    }
    switch (authRegion) {
    case 1: return 1;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
    }
}

const char16_t* ActCtlAccountSuffixText(unsigned suffix) {
    return suffix < sizeof(SUFFIX_TEXTS) / sizeof(SUFFIX_TEXTS[0]) ? SUFFIX_TEXTS[suffix] : u"";
}

uint32_t ActCtlLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CLoginCtl>(hdr, wparam, lparam);
}

uint32_t ActCtlLoginPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CLoginPage>(hdr, wparam, lparam);
}
