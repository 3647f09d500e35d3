#include "Client/Ui/Account/ActDlgAccount.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Game/Controls/GmCtlSelection.h"
#include "Client/Ui/UiError.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcWebGate.h"
#include "Net/GameLib/GmEmail.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_SUBMIT = 33;
constexpr uint32_t TEXT_LOGIN = 173;
constexpr uint32_t TEXT_NAME_REFUSED = 1276;
constexpr uint32_t TEXT_SAME_ADDRESS = 317;
constexpr uint32_t TEXT_CONFIRM_DIFFERS = 316;
constexpr uint32_t CANCEL_RESEND = 4;
constexpr uint32_t CANCEL_CHANGE = 2;
const char16_t HIDDEN_NAME[] = u"********";

uint32_t ResultWord(const void* data, uint32_t bytes) {
    uint32_t word = GC_ERROR_BAD_REPLY;
    if (data && bytes >= sizeof(word))
        memcpy(&word, data, sizeof(word));
    return word;
}

uint32_t Button(uint32_t parent, uint32_t style, uint32_t code, uint32_t textId, const char16_t* name = nullptr) {
    uint32_t button = FrameCreate(parent, style, code, UiCtlBtnProc, 0, name);
    FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
    return button;
}

uint32_t Markup(uint32_t parent, uint32_t style, uint32_t code, const char16_t* coded) {
    uint32_t text = FrameCreate(parent, style, code, CtlTextMlProc, 0, nullptr);
    FrameSendMessage(text, CTL_TEXT_ML_MSG_SET_CODED_TEXT, (uintptr_t)coded, 0);
    return text;
}

void DestroyChild(uint32_t frame, uint32_t code) {
    if (uint32_t child = FrameGetChild(frame, code))
        FrameDestroy(child);
}

// ---- The validation problem

class CValidateDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnFrameCreate(uintptr_t wparam) override {
        const ActLoginDone* login = (const ActLoginDone*)*(const uintptr_t*)wparam;
        ASSERT_MSG(login && (login->emailStatus == NET_MAIL_VALIDATION_REJECTED ||
                             login->emailStatus == NET_MAIL_VALIDATION_RETURNED),
                   "login.emailStatus == NET_MAIL_VALIDATION_REJECTED || login.emailStatus == "
                   "NET_MAIL_VALIDATION_RETURNED");
        uint32_t frame = ThisFrame();
        char16_t account[ACT_ACCOUNT_CHARS] = {};
        memcpy(account, login->result + GC_LOGIN_OFFSET_ACCOUNT, sizeof(account));
        account[ACT_ACCOUNT_CHARS - 1] = 0;
        const char16_t* shown = PrefGetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME) ? HIDDEN_NAME : account;
        uint32_t text = FrameCreate(frame, 0x20300, ACT_DLG_VALIDATE_CHILD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(text, TextBuildCodedArgs(334, {{TEXT_PARAM_STR1, shown}}));
        const uint32_t texts[] = {335, 336, 337};
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t link = Markup(frame, 0x300, ACT_DLG_VALIDATE_CHILD_CHANGE + i, TextBuildCoded(texts[i]));
            uint32_t color = 0xFFF0F0F0, linkColor = 0xFFFFEAB8, hover = 0xFFFFF5DF;
            FrameSendMessage(link, CTL_TEXT_ML_MSG_SET_TEXT_COLOR, (uintptr_t)&color, 0);
            FrameSendMessage(link, CTL_TEXT_ML_MSG_SET_LINK_COLOR, (uintptr_t)&linkColor, 0);
            FrameSendMessage(link, CTL_TEXT_ML_MSG_SET_LINK_HOVER_COLOR, (uintptr_t)&hover, 0);
        }
        Button(frame, 0x442300, ACT_DLG_VALIDATE_CHILD_LOG_OUT, TEXT_CANCEL);
    }

    // A top-down stack over the width: the text, the three links, then the button at its own
    // size on the right, one font line between items.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& layout = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float width = layout.clientWidth, top = layout.clientHeight, gap = FrameGetFontHeight(frame);
        for (uint32_t code = ACT_DLG_VALIDATE_CHILD_TEXT; code <= ACT_DLG_VALIDATE_CHILD_LOG_OUT; ++code) {
            uint32_t child = FrameGetChild(frame, code);
            if (!child)
                continue;
            bool button = code == ACT_DLG_VALIDATE_CHILD_LOG_OUT;
            Vec2 size = FrameMeasure(child, {width, 0});
            float w = button ? size.x : width;
            FrameSetRectEx(child, {button ? width - w : 0, top - size.y}, {w, size.y},
                           FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
            top -= size.y + gap;
        }
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_ACCOUNT_RESEND_EMAIL)
            return;
        uint32_t frame = ThisFrame();
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        DestroyChild(frame, ACT_DLG_VALIDATE_CHILD_WAIT);
        uint32_t result = ResultWord(posted.data, posted.bytes);
        if (!result)
            FrameNotify(frame, ACT_DLG_VALIDATE_NOTIFY_RESENT, 0, 0);
        else if (result == GC_ERROR_CANCELLED)
            FrameEnable(frame, true);
        else
            UiErrorCreateFromResult(frame, ACT_DLG_VALIDATE_CHILD_ERROR, GC_EVENT_ACCOUNT_RESEND_EMAIL,
                                    {&result, sizeof(result)});
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_DLG_VALIDATE_CHILD_CHANGE:
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR || n.code == FRAME_NOTIFY_EX)
                FrameNotify(frame, ACT_DLG_VALIDATE_NOTIFY_CHANGE, 0, 0);
            break;
        case ACT_DLG_VALIDATE_CHILD_RESEND:
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR)
                Resend();
            break;
        case ACT_DLG_VALIDATE_CHILD_CONTINUE:
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR)
                FrameNotify(frame, ACT_DLG_VALIDATE_NOTIFY_CONTINUE, 0, 0);
            break;
        case ACT_DLG_VALIDATE_CHILD_LOG_OUT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_DLG_VALIDATE_NOTIFY_LOG_OUT, 0, 0);
            break;
        case ACT_DLG_VALIDATE_CHILD_ERROR:
            DestroyChild(frame, ACT_DLG_VALIDATE_CHILD_ERROR);
            if (n.code == 8)
                Resend();
            else if (n.code == UI_ERROR_NOTIFY_OK)
                FrameEnable(frame, true);
            break;
        case ACT_DLG_VALIDATE_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                FrameEnable(FrameGetChild(frame, ACT_DLG_VALIDATE_CHILD_WAIT), false);
                NetGameClientCancel(CANCEL_RESEND);
            }
            break;
        default: break;
        }
    }

private:
    void Resend() {
        uint32_t frame = ThisFrame();
        FrameEnable(frame, false);
        DestroyChild(frame, ACT_DLG_VALIDATE_CHILD_WAIT);
        DlgNetCancelCreate(frame, 0, ACT_DLG_VALIDATE_CHILD_WAIT);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        NetGameClientResendEmail();
    }
};

// ---- The change of e-mail

class CChangeEmail : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == UI_MSG_PREF_FLAG_CHANGED && wparam == PREF_FLAG_HIDE_ACCOUNT_NAME)
            static_cast<CChangeEmail*>(UiCtlInstanceGet(hdr))->RecreateEdits();
        return false;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        char16_t account[ACT_ACCOUNT_CHARS] = {};
        NetGameClientGetAccountName(account, ACT_ACCOUNT_CHARS);
        uint32_t title = FrameCreate(frame, 0x40000, ACT_CTL_CHANGE_EMAIL_CHILD_TITLE, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetCodedText(title, TextBuildCodedArgs(310, {{TEXT_PARAM_STR1, account}}));
        const struct {
            uint32_t code, textId;
            const char16_t* name;
        } labels[] = {{4, 312, u"TxtEmail1"}, {5, 313, u"TxtEmail2"}, {6, 172, u"TxtPass"}};
        for (const auto& label : labels) {
            uint32_t text = FrameCreate(frame, 0, label.code, CtlTextProc, 0, label.name);
            CtlTextSetCodedText(text, TextBuildCoded(label.textId));
            uint32_t color = 0xFFFFEAB8;
            FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        }
        CreateEdits(u"", u"");
        uint32_t pass = FrameCreate(frame, CTL_EDIT_STYLE_PASSWORD, ACT_CTL_CHANGE_EMAIL_CHILD_PASS, UiCtlEditProc, 0,
                                    u"EditPass");
        CtlEditSetMaxChars(pass, ACT_PASSWORD_CHARS);
        FrameEnable(Button(frame, 0x444002, ACT_CTL_CHANGE_EMAIL_CHILD_SUBMIT, TEXT_SUBMIT, u"BtnSubmit"), false);
        Button(frame, 0x442000, ACT_CTL_CHANGE_EMAIL_CHILD_CANCEL, TEXT_CANCEL, u"BtnCancel");
        FrameSetForm(frame, u"ActCtlChangeEmail");
        FrameRegisterMessage(frame, UI_MSG_PREF_FLAG_CHANGED);
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_ACCOUNT_CHANGE_NAME)
            return;
        uint32_t frame = ThisFrame();
        DestroyChild(frame, ACT_CTL_CHANGE_EMAIL_CHILD_WAIT);
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        ActChangeEmailResult result = {};
        result.result = GC_ERROR_BAD_REPLY;
        if (posted.data)
            memcpy(&result, posted.data, posted.bytes < sizeof(result) ? posted.bytes : sizeof(result));
        result.oldAddress[63] = result.newAddress[63] = 0;
        if (!result.result)
            FrameNotify(frame, ACT_CTL_CHANGE_EMAIL_NOTIFY_DONE, (uintptr_t)&result, 0);
        else if (result.result == GC_ERROR_CANCELLED)
            FrameEnable(frame, true);
        else
            UiErrorCreateFromResult(frame, ACT_CTL_CHANGE_EMAIL_CHILD_ERROR, GC_EVENT_ACCOUNT_CHANGE_NAME,
                                    {&result, sizeof(result)});
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1:
        case ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2:
        case ACT_CTL_CHANGE_EMAIL_CHILD_PASS:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED) {
                bool all = CtlEditGetTextLength(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1)) &&
                           CtlEditGetTextLength(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2)) &&
                           CtlEditGetTextLength(Child(ACT_CTL_CHANGE_EMAIL_CHILD_PASS));
                FrameEnable(Child(ACT_CTL_CHANGE_EMAIL_CHILD_SUBMIT), all);
            }
            break;
        case ACT_CTL_CHANGE_EMAIL_CHILD_SUBMIT:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Submit();
            break;
        case ACT_CTL_CHANGE_EMAIL_CHILD_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(frame, ACT_CTL_CHANGE_EMAIL_NOTIFY_CANCEL, 0, 0);
            break;
        case ACT_CTL_CHANGE_EMAIL_CHILD_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL) {
                FrameEnable(Child(ACT_CTL_CHANGE_EMAIL_CHILD_WAIT), false);
                NetGameClientCancel(CANCEL_CHANGE);
            }
            break;
        case ACT_CTL_CHANGE_EMAIL_CHILD_ERROR:
            if (n.code == 8) {
                DestroyChild(frame, ACT_CTL_CHANGE_EMAIL_CHILD_ERROR);
                Submit();
            } else if (n.code == UI_ERROR_NOTIFY_OK) {
                CtlEditSetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_PASS), u"");
                DestroyChild(frame, ACT_CTL_CHANGE_EMAIL_CHILD_ERROR);
                FrameEnable(frame, true);
                FrameSetFocus(Child(ACT_CTL_CHANGE_EMAIL_CHILD_PASS));
            }
            break;
        default: break;
        }
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

private:
    void CreateEdits(const char16_t* first, const char16_t* second) {
        uint32_t style = PrefGetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME) ? (uint32_t)CTL_EDIT_STYLE_PASSWORD : 0u;
        const char16_t* texts[] = {first, second};
        const char16_t* names[] = {u"EditEmail1", u"EditEmail2"};
        for (uint32_t i = 0; i < 2; ++i) {
            uint32_t edit =
                FrameCreate(ThisFrame(), style, ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1 + i, UiCtlEditProc, 0, names[i]);
            CtlEditSetMaxChars(edit, ACT_ACCOUNT_CHARS);
            CtlEditSetText(edit, texts[i]);
        }
    }

    void RecreateEdits() {
        char16_t first[ACT_ACCOUNT_CHARS] = {}, second[ACT_ACCOUNT_CHARS] = {};
        CtlEditGetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1), ACT_ACCOUNT_CHARS, first);
        CtlEditGetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2), ACT_ACCOUNT_CHARS, second);
        FrameDestroy(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1));
        FrameDestroy(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2));
        CreateEdits(first, second);
        FrameSetForm(ThisFrame(), u"ActCtlChangeEmail");
    }

    void Submit() {
        uint32_t frame = ThisFrame();
        char16_t address[ACT_ACCOUNT_CHARS] = {}, confirm[ACT_ACCOUNT_CHARS] = {};
        char16_t current[ACT_PASSWORD_CHARS] = {};
        CtlEditGetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1), ACT_ACCOUNT_CHARS, address);
        CtlEditGetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2), ACT_ACCOUNT_CHARS, confirm);
        NetGameClientGetAccountName(current, ACT_PASSWORD_CHARS);
        if (uint32_t refusal = ActChangeEmailRefusal(address, confirm, current)) {
            const char16_t* text = refusal == TEXT_NAME_REFUSED
                                       ? TextBuildCodedArgs(refusal, {{TEXT_PARAM_STR1, address}})
                                       : TextBuildCoded(refusal);
            UiErrorCreate(frame, ACT_CTL_CHANGE_EMAIL_CHILD_ERROR, text, false, false);
            return;
        }
        char16_t password[ACT_PASSWORD_CHARS] = {};
        CtlEditGetText(Child(ACT_CTL_CHANGE_EMAIL_CHILD_PASS), ACT_PASSWORD_CHARS, password);
        FrameEnable(frame, false);
        DlgNetCancelCreate(frame, 0, ACT_CTL_CHANGE_EMAIL_CHILD_WAIT);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        NetGameClientChangeAccountName(address, password);
        ActPasswordWipe(password, ACT_PASSWORD_CHARS);
    }
};

// ---- The second log-in step

class CSecondStep : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnFrameCreate(uintptr_t wparam) override {
        uint32_t kind = (uint32_t)*(const uintptr_t*)wparam;
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        Markup(frame, 0, 0, TextBuildCoded(kind == 4 ? 99707 : 88922));
        Markup(frame, 0, 2, TextBuildCoded(100276));
        uint32_t code = FrameCreate(frame, 0xC00100, ACT_DLG_SECOND_CHILD_CODE, UiCtlEditProc, 0, nullptr);
        CtlEditSetMaxChars(code, 9);
        uint32_t remember = FrameCreate(frame, 0x10000, ACT_DLG_SECOND_CHILD_REMEMBER, UiCtlBtnProc, 0, nullptr);
        FrameSetClassFlags(remember, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
        FrameSendMessage(remember, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(100277), 0);
        FrameSendMessage(remember, CTL_BTN_MSG_SET_CHECKED, 1, 0);
        Button(frame, 0x44100, ACT_DLG_SECOND_CHILD_OK, TEXT_LOGIN);
        Button(frame, 0x42100, ACT_DLG_SECOND_CHILD_CANCEL, TEXT_CANCEL);
    }

    void OnFrameNet(uintptr_t wparam) override {
        // The log-in dialog reads the result itself; this step is over either way.
        if (((const FramePostedMsg*)wparam)->messageId == GC_EVENT_LOGIN)
            FrameNotify(ThisFrame(), ACT_DLG_SECOND_NOTIFY_DONE, 0, 0);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        if (n.childCode == ACT_DLG_SECOND_CHILD_OK) {
            FrameEnable(FrameGetChild(frame, ACT_DLG_SECOND_CHILD_OK), false);
            char16_t code[ACT_SECOND_CODE_CHARS + 1] = {};
            CtlEditGetText(FrameGetChild(frame, ACT_DLG_SECOND_CHILD_CODE), ACT_SECOND_CODE_CHARS + 1, code);
            int checked = 0;
            FrameSendMessage(FrameGetChild(frame, ACT_DLG_SECOND_CHILD_REMEMBER), CTL_BTN_MSG_GET_CHECKED, 0,
                             (uintptr_t)&checked);
            NetGameClientPortalLoginSecondary(code, checked != 0);
            ActPasswordWipe(code, ACT_SECOND_CODE_CHARS + 1);
        } else if (n.childCode == ACT_DLG_SECOND_CHILD_CANCEL) {
            FrameEnable(FrameGetChild(frame, ACT_DLG_SECOND_CHILD_CANCEL), false);
            FrameNotify(frame, ACT_DLG_SECOND_NOTIFY_DONE, 0, 0);
        }
    }
};

// ---- The game account chooser

constexpr uint32_t CHOOSER_ITEM_FIRST = 100;
constexpr unsigned CHOOSER_ITEMS_MAX = 64;
constexpr uint32_t COLOR_ITEM = 0xFFF0F0F0;
constexpr uint32_t COLOR_ITEM_SELECTED = 0xFFFFEAB8;

class CChooser : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId != ACT_DLG_CHOOSER_MSG_SELECT)
            return false;
        static_cast<CChooser*>(UiCtlInstanceGet(hdr))->Select((unsigned)wparam);
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        Markup(frame, 256, 0, TextBuildCoded(88097));
        Button(frame, 0x40100, ACT_DLG_CHOOSER_CHILD_OK, TEXT_LOGIN);
        Button(frame, 0x40100, ACT_DLG_CHOOSER_CHILD_CANCEL, TEXT_CANCEL);
        uint32_t list = FrameCreate(frame, 0x20000, ACT_DLG_CHOOSER_CHILD_LIST, nullptr, 0, nullptr);
        char16_t aliases[CHOOSER_ITEMS_MAX][64] = {};
        unsigned count = NetGameClientGetAccountAliases(aliases, CHOOSER_ITEMS_MAX);
        if (count > CHOOSER_ITEMS_MAX)
            count = CHOOSER_ITEMS_MAX;
        for (unsigned i = 0; i < count; ++i) {
            aliases[i][63] = 0;
            m_names.emplace_back(aliases[i]);
        }
        std::sort(m_names.begin(), m_names.end());
        for (unsigned i = 0; i < m_names.size(); ++i) {
            uint32_t item = FrameCreate(list, 0, CHOOSER_ITEM_FIRST + i, nullptr, 0, nullptr);
            FrameSetLayer(FrameCreate(item, 0, 0, GmCtlSelectionProc, 0, nullptr), -1);
            uint32_t text = FrameCreate(item, 0x20300, 1, CtlTextProc, 0, nullptr);
            CtlTextSetText(text, m_names[i].c_str());
        }
        if (m_names.empty())
            FrameEnable(FrameGetChild(frame, ACT_DLG_CHOOSER_CHILD_OK), false);
        else
            Select(0);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t frame = ThisFrame();
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        if (n.childCode == ACT_DLG_CHOOSER_CHILD_CANCEL) {
            FrameNotify(frame, ACT_DLG_CHOOSER_NOTIFY_CANCEL, 0, 0);
        } else if (n.childCode == ACT_DLG_CHOOSER_CHILD_OK && !m_issued && m_selected < m_names.size()) {
            m_issued = true;
            UpdateButton();
            FrameNotify(frame, ACT_DLG_CHOOSER_NOTIFY_CHOSEN, (uintptr_t)m_names[m_selected].c_str(), 0);
        }
    }

private:
    void Select(unsigned index) {
        if (index >= m_names.size())
            return;
        uint32_t list = FrameGetChild(ThisFrame(), ACT_DLG_CHOOSER_CHILD_LIST);
        for (unsigned i = 0; i < m_names.size(); ++i) {
            uint32_t item = FrameGetChild(list, CHOOSER_ITEM_FIRST + i);
            FrameSendMessage(FrameGetChild(item, 0), GM_CTL_SELECTION_MSG_SET_SELECTED, i == index, 0);
            uint32_t color = i == index ? COLOR_ITEM_SELECTED : COLOR_ITEM;
            FrameSendMessage(FrameGetChild(item, 1), CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        }
        m_selected = index;
        UpdateButton();
    }

    // Choosing the account already logged in would change nothing.
    void UpdateButton() {
        char16_t current[64] = {};
        NetGameClientGetAccountName(current, 64);
        bool differs = m_selected < m_names.size() && StrCmp(m_names[m_selected].c_str(), current);
        FrameEnable(FrameGetChild(ThisFrame(), ACT_DLG_CHOOSER_CHILD_OK), !m_issued && (!current[0] || differs));
    }

    std::vector<std::u16string> m_names;
    unsigned m_selected = 0;
    bool m_issued = false;
};

}  // namespace

uint32_t ActChangeEmailRefusal(const char16_t* newAddress, const char16_t* confirmation, const char16_t* current) {
    char16_t checked[ACT_ACCOUNT_CHARS];
    if (GmEmailCheckCopy(checked, newAddress, ACT_ACCOUNT_CHARS, 0) != GM_EMAIL_OK)
        return TEXT_NAME_REFUSED;
    if (!StrCmp(newAddress, current))
        return TEXT_SAME_ADDRESS;
    if (StrCmp(newAddress, confirmation))
        return TEXT_CONFIRM_DIFFERS;
    return 0;
}

uint32_t ActDlgValidateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CValidateDlg>(hdr, wparam, lparam);
}

uint32_t ActCtlChangeEmailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CChangeEmail>(hdr, wparam, lparam);
}

uint32_t ActDlgSecondStepProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CSecondStep>(hdr, wparam, lparam);
}

uint32_t ActDlgChooserProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CChooser>(hdr, wparam, lparam);
}
