#include "Client/Ui/Account/ActFrLoginFrame.h"

#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgAccount.h"
#include "Client/Ui/Account/ActDlgEula.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActDlgPlatformNative.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Ui/Account/ActMotd.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlHideUi.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiArt.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_NONE = 100298;
constexpr uint32_t TEXT_OPTIONS = 1345;
constexpr uint32_t TEXT_ADDRESS_CHANGED = 315;
constexpr uint32_t TEXT_RESENT = 338;
constexpr uint32_t STYLE_OPTIONS = 0x40000;
const char16_t HIDDEN_NAME[] = u"********";

struct DialogRow {
    FrameProc proc;
    const char16_t* form;
    uint32_t chromeFlags;
    uint32_t titleText;
};

// The matrix card is asked by a server this client does not meet: its slot stays empty. The
// log-in slot takes the native platform log-in instead when the platform offers it.
const DialogRow DIALOG_ROWS[DIALOGS] = {
    {ActDlgEulaProc, u"Eula", 0, 292},
    {ActDlgLoginProc, u"Login", 0, 173},
    {nullptr, u"MatrixCard", 0, 58760},
    {ActCtlChangeEmailProc, u"Rename", 0, 311},
    {ActDlgValidateProc, u"ValidationError", 0, 333},
    {ActDlgChooserProc, u"ChooseAccount", 0, 1},
    {ActDlgSecondStepProc, nullptr, 0, 1},
    {ActDlgPlatformAccountLinkProc, u"PlatformAccountLink", 0, 292},
};

// The game's logo over the scene, in the art of the script the player reads.
// Layer 7 is the caret's here (drawn only with a caret): the logo takes 6.
constexpr uint32_t LOGO_LAYER = 6;
// The logo's sort and flag words have no counterpart in our materials: a plain blend.
constexpr uint32_t LOGO_MATERIAL_FLAGS = 0;
constexpr Coord2u LOGO_ART_SIZE = {512, 256};
struct LogoArt {
    uint32_t fileId;
    float offset;
};

LogoArt LogoFor(int32_t textLanguage, int32_t userLanguage) {
    if (textLanguage == 6 || userLanguage == 6)
        return {164309, 0};
    if (textLanguage == 7 || userLanguage == 7)
        return {199311, 26};
    return {382140, 33};
}

// The content-rating marks shown in the Korean region.
constexpr uint32_t RATING_ART = 106033;
constexpr int32_t RATING_REGION = 1;
constexpr uint32_t RATING_TEXT = 73187;
constexpr uint32_t RATING_TEXT_STYLE = 7;
constexpr uint32_t RATING_TEXT_CTL_STYLE = 0x4000;
constexpr uint32_t RATING_TEXT_MSG = 90;
constexpr uint32_t RATING_TEXT_MSG_VALUE = 8;
constexpr Coord2u RATING_ART_SIZE = {256, 128};
constexpr Coord2u RATING_REASON_SIZE = {167, 128};
constexpr uint32_t RATING_REASON_TEXOP = 7;
constexpr uint32_t RATING_REASON_FLAGS = 146;
constexpr uint32_t RATING_REASON_LAYER = 5;

// The reason part of the rating art: its left 167 x 128.
uint32_t RatingReasonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & (1u << RATING_REASON_LAYER)) {
            char16_t path[FILE_ID_MAX_PATH];
            UiCtlArtPath(RATING_ART, path);
            FrameSetContentArt(hdr.frameId, msg.clientRect, path, RATING_ART_SIZE, {0, 0}, RATING_REASON_SIZE,
                               RATING_REASON_TEXOP, RATING_REASON_FLAGS, RATING_REASON_LAYER, nullptr);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t BottomBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT)
        UiArtAddImage(hdr.frameId, 0, 1);
    return FrameDefProc(hdr, wparam, lparam);
}

class CLoginScreen : public UiCtlInstance {
public:
    void OnFrameCreate(uintptr_t wparam) override {
        uint32_t frame = ThisFrame();
        uintptr_t createParam = *(const uintptr_t*)wparam;
        uint32_t hide = FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_HIDE_UI, UiCtlHideUiProc, 0, u"HideUi");
        FrameSetLayer(hide, 1);
        if (PrefGetFlag(PREF_FLAG_AUTO_HIDE_UI))
            FrameSendMessage(hide, CTL_BTN_MSG_SET_CHECKED, 1, 0);
        OpenDialog(DLG_LOGIN, 0, createParam);
        uint32_t options = FrameCreate(frame, STYLE_OPTIONS, ACT_FR_LOGIN_CHILD_OPTIONS, UiCtlBtnProc, 0, u"OptionsBtn");
        FrameSendMessage(options, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(TEXT_OPTIONS), 0);
        FrameSetLayer(options, 1);
        FrameSetLayer(FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_BOTTOM_BAR, BottomBarProc, 0, u"BottomBar"), -1);
        m_authRegion = -1;
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        int32_t region = -1;
        if (NetGameClientGetLastError(&region) != -1)
            m_authRegion = region;
        UpdateRating();
        m_emailStatus = 0;
        ShowLogin();
        CreateMotd();
        FrameSetForm(frame, u"ActFrLogin");
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        FrameGamepadActivate(frame);
    }

    void OnFrameDestroy() override { memset(m_result, 0, sizeof(m_result)); }

    void OnFrameShow(uintptr_t wparam) override {
        if (wparam)
            ShowLogin();
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        uint32_t word = 0;
        bool hasWord = posted.data && posted.bytes >= sizeof(word);
        if (hasWord)
            memcpy(&word, posted.data, sizeof(word));
        switch (posted.messageId) {
        case GC_EVENT_AUTH_READY:
            if (hasWord) {
                m_authRegion = (int32_t)word;
                UpdateRating();
            }
            break;
        case GC_EVENT_SERVER_FILE: CreateMotd(); break;
        case GC_EVENT_SAVED_LOGIN_WRITE:
        case GC_EVENT_SAVED_LOGIN_DELETE:
            if (!m_waitingForStore)
                break;
            m_waitingForStore = false;
            if (!hasWord || word) {
                LogWrite(LOG_TYPE_ERROR, "Failed to store credentials, resetting save password flag");
                if (posted.messageId == GC_EVENT_SAVED_LOGIN_WRITE)
                    PrefSetFlag(PREF_FLAG_SAVE_PASSWORD, false);
            }
            CheckEula();
            break;
        default: break;
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code < FRAME_NOTIFY_EX)
            return;
        uint32_t frame = ThisFrame();
        switch (n.childCode) {
        case ACT_FR_LOGIN_CHILD_HIDE_UI:
            if (n.code == CTL_BTN_NOTIFY_CHECKED || n.code == CTL_BTN_NOTIFY_UNCHECKED)
                PrefSetFlag(PREF_FLAG_AUTO_HIDE_UI, n.code == CTL_BTN_NOTIFY_CHECKED);
            break;
        case ACT_FR_LOGIN_CHILD_OPTIONS:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameBroadcastMessage(UI_MSG_OPEN_OPTIONS, 0, 0);
            break;
        case ACT_FR_LOGIN_CHILD_RESENT_BOX:
            if (n.code == UI_ERROR_NOTIFY_OK) {
                DestroyChild(ACT_FR_LOGIN_CHILD_RESENT_BOX);
                CheckEula();
            }
            break;
        case ACT_FR_LOGIN_CHILD_MSG_BOX:
            if (n.code == UI_ERROR_NOTIFY_OK)
                DestroyChild(ACT_FR_LOGIN_CHILD_MSG_BOX);
            break;
        case 10 + DLG_EULA:
            DestroyDialog(DLG_EULA);
            if (n.code == ACT_DLG_EULA_NOTIFY_ACCEPT) {
                NetGameClientSendAcknowledge((uint8_t)n.data);
                Finish();
            } else {
                NetGameClientLogout();
                ShowLogin();
            }
            break;
        case 10 + DLG_LOGIN: OnLoginNotify(n); break;
        case 10 + DLG_RENAME:
            DestroyDialog(DLG_RENAME);
            NetGameClientLogout();
            if (n.code == ACT_CTL_CHANGE_EMAIL_NOTIFY_DONE) {
                const ActChangeEmailResult& result = *(const ActChangeEmailResult*)n.data;
                FrameSendMessage(Dialog(DLG_LOGIN), ACT_DLG_LOGIN_MSG_CLEAR, 0, 0);
                ShowLogin();
                UiErrorCreate(frame, ACT_FR_LOGIN_CHILD_MSG_BOX,
                              TextBuildCodedArgs(TEXT_ADDRESS_CHANGED, {{TEXT_PARAM_STR1, result.oldAddress},
                                                                        {TEXT_PARAM_STR2, result.newAddress}}),
                              false, true);
            } else {
                ShowLogin();
            }
            break;
        case 10 + DLG_VALIDATION_ERROR:
            DestroyDialog(DLG_VALIDATION_ERROR);
            switch (n.code) {
            case ACT_DLG_VALIDATE_NOTIFY_CHANGE:
                FrameShow(Dialog(DLG_LOGIN), false);
                OpenDialog(DLG_RENAME, 0, 0);
                break;
            case ACT_DLG_VALIDATE_NOTIFY_LOG_OUT:
                NetGameClientLogout();
                ShowLogin();
                break;
            case ACT_DLG_VALIDATE_NOTIFY_CONTINUE: CheckEula(); break;
            case ACT_DLG_VALIDATE_NOTIFY_RESENT: {
                ShowLogin();
                char16_t account[ACT_ACCOUNT_CHARS] = {};
                memcpy(account, m_result + GC_LOGIN_OFFSET_ACCOUNT, sizeof(account));
                account[ACT_ACCOUNT_CHARS - 1] = 0;
                const char16_t* shown = PrefGetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME) ? HIDDEN_NAME : account;
                UiErrorCreate(frame, ACT_FR_LOGIN_CHILD_RESENT_BOX,
                              TextBuildCodedArgs(TEXT_RESENT, {{TEXT_PARAM_STR1, shown}}), false, true);
                break;
            }
            default: break;
            }
            break;
        case 10 + DLG_CHOOSE_ACCOUNT:
            if (n.code == ACT_DLG_CHOOSER_NOTIFY_CHOSEN)
                NetGameClientChooseAccount((const char16_t*)n.data);
            else
                NetGameClientCancel(GC_ERROR_CANCELLED);
            DestroyDialog(DLG_CHOOSE_ACCOUNT);
            ShowLogin();
            break;
        case 10 + DLG_PLATFORM_ACCOUNT_LINK:
            if (n.code != ACT_DLG_LINK_NOTIFY_DONE)
                break;
            DestroyDialog(DLG_PLATFORM_ACCOUNT_LINK);
            m_platformLink = (uint32_t)n.data;
            if (!StoreCredentials())
                CheckEula();
            break;
        case 10 + DLG_SECOND_STEP:
            DestroyDialog(DLG_SECOND_STEP);
            NetGameClientCancel(GC_ERROR_CANCELLED);
            ShowLogin();
            break;
        default: break;
        }
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t Dialog(uint32_t slot) const { return Child(ACT_FR_LOGIN_CHILD_DIALOG_FIRST + slot); }

private:
    void DestroyChild(uint32_t code) {
        if (uint32_t child = Child(code))
            FrameDestroy(child);
    }
    void DestroyDialog(uint32_t slot) { DestroyChild(ACT_FR_LOGIN_CHILD_DIALOG_FIRST + slot); }

    uint32_t OpenDialog(uint32_t slot, uint32_t style, uintptr_t createParam) {
        ASSERT_MSG(slot < DIALOGS, "dialog < DIALOGS");
        uint32_t code = ACT_FR_LOGIN_CHILD_DIALOG_FIRST + slot;
        ASSERT_MSG(!Child(code), "!FrameGetChild(frame, code)");
        DialogRow row = DIALOG_ROWS[slot];
        if (slot == DLG_LOGIN && NativeLogin())
            row.proc = ActDlgPlatformNativeProc;
        if (!row.proc)
            return 0;
        uint32_t dialog = FrameCreate(ThisFrame(), style, code, row.proc, createParam, row.form);
        FrameSubclass(dialog, UiCtlDlgProc, row.chromeFlags);
        if (row.titleText < TEXT_NONE)
            FrameSetTitle(dialog, TextBuildCoded(row.titleText));
        FrameSetForm(ThisFrame(), u"ActFrLogin");
        return dialog;
    }

    static bool NativeLogin() {
        return GcPlatformIsNativeLoginAvailable() && FeatureIsEnabled(FEATURE_PLATFORM_NATIVE_LOGIN);
    }

    // After the validation problem and before the credential store: a log-in of the ordinary
    // kind may be linked to the platform identity, when the platform asks.
    bool OfferLink() {
        if (m_platformLink || !GcPlatformWantsAccountLink() || Dialog(DLG_PLATFORM_ACCOUNT_LINK))
            return false;
        HideLogin();
        OpenDialog(DLG_PLATFORM_ACCOUNT_LINK, 0, 0);
        return true;
    }

    void ShowLogin() {
        uint32_t login = Dialog(DLG_LOGIN);
        if (login) {
            FrameShow(login, true);
            FrameEnable(login, true);
            FrameSendMessage(login, ACT_DLG_LOGIN_MSG_READY, 0, 0);
        }
        FrameShowIfValid(Child(ACT_FR_LOGIN_CHILD_MOTD), true);
    }

    void HideLogin() {
        FrameShowIfValid(Dialog(DLG_LOGIN), false);
        FrameShowIfValid(Child(ACT_FR_LOGIN_CHILD_MOTD), false);
    }

    void CreateMotd() {
        if (Child(ACT_FR_LOGIN_CHILD_MOTD))
            return;
        uint32_t motd = FrameCreate(ThisFrame(), 0, ACT_FR_LOGIN_CHILD_MOTD, ActMotdProc, 0, u"Motd");
        FrameSetForm(ThisFrame(), u"ActFrLogin");
        if (Dialog(DLG_SECOND_STEP) || !FrameIsShown(Dialog(DLG_LOGIN)))
            FrameShow(motd, false);
    }

    void OnLoginNotify(const FrameNotification& n) {
        switch (n.code) {
        case ACT_DLG_LOGIN_NOTIFY_DONE: {
            const ActLoginDone& done = *(const ActLoginDone*)n.data;
            memcpy(m_result, done.result, sizeof(m_result));
            m_emailStatus = done.emailStatus;
            m_platformLink = done.platform;
            DestroyDialog(DLG_SECOND_STEP);
            if (m_emailStatus == NET_MAIL_VALIDATION_REJECTED || m_emailStatus == NET_MAIL_VALIDATION_RETURNED) {
                ASSERT_MSG(Dialog(DLG_LOGIN), "login");
                FrameShow(Dialog(DLG_LOGIN), false);
                m_done = {m_result, m_emailStatus, m_platformLink};
                OpenDialog(DLG_VALIDATION_ERROR, 0, (uintptr_t)&m_done);
                return;
            }
            if (OfferLink() || StoreCredentials())
                return;
            CheckEula();
            return;
        }
        case ACT_DLG_LOGIN_NOTIFY_CREATE: {
            uint32_t region = (uint32_t)(m_authRegion != -1 ? m_authRegion : m_osRegion);
            FrameNotify(ThisFrame(), ACT_FR_LOGIN_NOTIFY_CREATE, (uintptr_t)&region, 0);
            return;
        }
        case ACT_FR_LOGIN_NOTIFY_FORWARD: FrameNotify(ThisFrame(), ACT_FR_LOGIN_NOTIFY_FORWARD, n.data, n.param); return;
        case ACT_DLG_LOGIN_NOTIFY_CHOOSER:
            HideLogin();
            DestroyDialog(DLG_SECOND_STEP);
            OpenDialog(DLG_CHOOSE_ACCOUNT, 0, 0);
            return;
        case ACT_DLG_LOGIN_NOTIFY_SECOND_STEP:
            HideLogin();
            DestroyDialog(DLG_SECOND_STEP);
            OpenDialog(DLG_SECOND_STEP, 0, n.data);
            return;
        default: return;
        }
    }

    // True when the road waits for the credential store's answer.
    bool StoreCredentials() {
        if (!NetGameClientCanSavePassword())
            return false;
        if (!PrefGetFlag(PREF_FLAG_SAVE_PASSWORD)) {
            m_waitingForStore = true;
            NetGameClientDeleteSavedLogin();
            return true;
        }
        LoginCredentials typed;
        FrameSendMessage(Dialog(DLG_LOGIN), ACT_DLG_LOGIN_MSG_GET_CREDENTIALS, (uintptr_t)&typed, 0);
        bool storing = typed.password[0] != 0;
        if (storing) {
            FrameShow(Dialog(DLG_LOGIN), false);
            m_waitingForStore = true;
            NetGameClientSaveLogin(typed.account, typed.password);
        }
        ActCredentialsWipe(&typed);
        return storing;
    }

    void CheckEula() {
        uint32_t home = NetGameClientGetHomeRegion();
        uint32_t accepted = 0;
        memcpy(&accepted, m_result + GC_LOGIN_OFFSET_BYTE, sizeof(uint8_t));
        const ConstEulaData* row = home != 0xFFFFFFFF ? ConstEulaFind(home) : nullptr;
        if (row && row->version && row->version != accepted) {
            ASSERT_MSG(Dialog(DLG_LOGIN), "GetDialog(frame, DLG_LOGIN)");
            HideLogin();
            OpenDialog(DLG_EULA, 0, row->territory);
            return;
        }
        Finish();
    }

    void Finish() {
        FrameEnable(ThisFrame(), false);
        FrameNotify(ThisFrame(), ACT_FR_LOGIN_NOTIFY_DONE, (uintptr_t)m_result, 0);
    }

public:
    void OnFrameInitData(uintptr_t wparam) override {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & (1u << LOGO_LAYER)))
            return;
        LogoArt logo = LogoFor((int32_t)TextGetLanguage(), OsGetUserLanguage());
        float w = msg.clientRect[2] - msg.clientRect[0], h = msg.clientRect[3] - msg.clientRect[1];
        float x0 = msg.clientRect[0], y0 = msg.clientRect[1];
        float rect[4] = {x0 + w / 2 - 256, y0 + h - 256 + logo.offset, x0 + w / 2 + 256, y0 + h + logo.offset};
        char16_t path[FILE_ID_MAX_PATH];
        UiCtlArtPath(logo.fileId, path);
        FrameSetContentArt(ThisFrame(), rect, path, LOGO_ART_SIZE, {0, 0}, LOGO_ART_SIZE, GR_TEXOP_BLEND,
                           LOGO_MATERIAL_FLAGS, LOGO_LAYER, nullptr);
    }

    void OnFrameMsg76(uintptr_t) override { FrameInvalidateLayers(ThisFrame(), 1u << LOGO_LAYER); }

private:
    // The rating marks follow the account's region, else the system's.
    void UpdateRating() {
        uint32_t frame = ThisFrame();
        int32_t region = m_authRegion != -1 ? m_authRegion : m_osRegion;
        uint32_t shown = FrameGetChild(frame, ACT_FR_LOGIN_CHILD_RATING);
        if (shown && !FrameIsDestroying(shown) && (int32_t)FrameGetUserData(shown) == region)
            return;
        for (uint32_t code : {ACT_FR_LOGIN_CHILD_RATING, ACT_FR_LOGIN_CHILD_RATING_REASON, ACT_FR_LOGIN_CHILD_RATING_TEXT})
            if (uint32_t child = FrameGetChild(frame, code); child && !FrameIsDestroying(child))
                FrameDestroy(child);
        if (region == RATING_REGION) {
            HFrameImageList list = UiCtlArtImageList(RATING_ART, {85, 128}, RATING_ART_SIZE, 3);
            CtlImageListImage image = {list, 2};
            uint32_t mark = FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_RATING, CtlImageListProc, list ? (uintptr_t)&image : 0,
                                        u"RatingKorea");
            HandleCloseOptional(list);
            FrameSetUserData(mark, (uintptr_t)RATING_REGION);
            FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_RATING_REASON, RatingReasonProc, 0, u"RatingKoreaReason");
            uint32_t text = FrameCreate(frame, RATING_TEXT_CTL_STYLE, ACT_FR_LOGIN_CHILD_RATING_TEXT, CtlTextProc,
                                        (uintptr_t)TextBuildCoded(RATING_TEXT), u"RatingKoreaTxt");
            FrameSendMessage(text, RATING_TEXT_MSG, RATING_TEXT_MSG_VALUE, 0);
            FrameSetTextStyle(text, RATING_TEXT_STYLE);
        }
        FrameSetForm(frame, u"ActFrLogin");
    }

    int32_t m_authRegion = -1;
    int32_t m_osRegion = 0;
    uint8_t m_result[GC_LOGIN_RECORD_BYTES] = {};
    uint32_t m_emailStatus = 0;
    uint32_t m_platformLink = 0;
    bool m_waitingForStore = false;
    ActLoginDone m_done = {};
};

}  // namespace

uint32_t ActFrLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CLoginScreen>(hdr, wparam, lparam);
}
