#include "Client/Ui/Char/UiChSelect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Char/UiChDialogs.h"
#include "Client/Ui/Char/UiChInfo.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Char/UiChSelectPlay.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Cli/GcApi.h"

#include <stddef.h>
#include <string.h>
#include <vector>

// The play record travels through the pre-game frame to the "Game" frame, which reads it as its own.
static_assert(sizeof(UiChPlayRecord) == sizeof(UiGamePlayRecord));
static_assert(offsetof(UiChPlayRecord, name) == offsetof(UiGamePlayRecord, name));
static_assert(offsetof(UiChPlayRecord, summary) == offsetof(UiGamePlayRecord, summary));
static_assert(offsetof(UiChPlayRecord, friendStatus) == offsetof(UiGamePlayRecord, status));

namespace {

constexpr uint32_t CLICK = 7;
constexpr uint32_t SOUND_CLICK = 175328;
constexpr uint32_t URL_ACCOUNT_HELP = 48;
constexpr uint32_t DIALOG_STYLE = 0x30, WAIT_STYLE = 0x30;
constexpr uint32_t SLOT_COUNT_STYLE = 0x4000, SORT_STYLE = 0x300, STATUS_STYLE = 0x300;
constexpr uint32_t TEXT_SLOT_COUNT = 41843;
constexpr uint32_t GAMEPAD_FLAGS = 8;
constexpr float FADE_SECONDS = 0.25f, HOVER_FADE_SECONDS = 0.5f;
constexpr uint32_t FADE_FLAG_SHOW = 4, FADE_FLAG_HOVER = 2;
constexpr uint32_t DELETE_RESULT_BYTES = 4 + 2 * UI_CH_NAME_UNITS;
const char16_t FORM_NAME[] = u"UiCharSelect";

struct Button {
    uint32_t code, style, text;
    const char16_t* name;
};
// The primary one of each pair carries 0x800000; Delete and Rename 0x2.
constexpr Button BUTTONS[] = {
    {UI_CH_SELECT_CHILD_PLAY, 0xC40000, 451, u"Play"},
    {UI_CH_SELECT_CHILD_CREATE, 0x440000, 447, u"CharCreate"},
    {UI_CH_SELECT_CHILD_PLAY_NO_CHAR, 0x440000, 451, u"PlayNoChar"},
    {UI_CH_SELECT_CHILD_CREATE_NO_CHAR, 0xC40000, 447, u"CharCreateNoChar"},
    {UI_CH_SELECT_CHILD_DELETE, 0x440002, 448, u"CharDelete"},
    {UI_CH_SELECT_CHILD_LOGOUT, 0x442000, 450, u"Logout"},
    {UI_CH_SELECT_CHILD_EDIT_ACCOUNT, 0x440000, 449, u"EditAcct"},
    {UI_CH_SELECT_CHILD_RENAME, 0x440002, 87533, u"CharRename"},
};
// The friend statuses to enter with, in the list's order: {text, status}.
constexpr uint32_t STATUSES[][2] = {{71971, 1}, {71968, 3}, {71969, 2}, {71970, 0}};
constexpr uint32_t SORT_TEXTS[] = {33901, 33903, 34767};
constexpr uint32_t SORT_LABEL_TEXT = 36213, SORT_LABEL_STYLE = 0x8300;

constexpr uint32_t PANEL_ART = 296984, PANEL_ART_TEX_OP = 7, PANEL_ART_MATERIAL = 18;
constexpr uint32_t PANEL_ART_LAYER = 1;
constexpr float PANEL_ART_RISE = 36;

// The information panel's backdrop: the panel art behind it, reaching above the panel.
uint32_t PanelBackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if ((msg.layers & 1) && (msg.layers & (1u << PANEL_ART_LAYER))) {
            float rect[4] = {msg.frameRect[0], msg.frameRect[1], msg.frameRect[2], msg.frameRect[3] + PANEL_ART_RISE};
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, PANEL_ART);
            FrameSetContentArt(hdr.frameId, rect, path, {128, 128}, {0, 0}, {128, 128}, PANEL_ART_TEX_OP,
                               PANEL_ART_MATERIAL, PANEL_ART_LAYER, nullptr);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void PlayClick() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, SOUND_CLICK);
    UiPlaySound(path, false);
}

class CUiChSelect : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (!hdr.param || !*hdr.param)
            return false;
        CUiChSelect* self = static_cast<CUiChSelect*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case UI_CH_SELECT_MSG_GET_SELECTED:
            if (lparam)
                *(int32_t*)lparam = self->m_createSlot;
            return true;
        case UI_CH_SELECT_MSG_PLAY:
            self->Select((const char16_t*)wparam);
            if (self->m_selected[0])
                self->Play();
            return true;
        case UI_CH_SELECT_MSG_SET_FOCUS:
            self->Select((const char16_t*)wparam);
            return true;
        case UI_CH_SELECT_MSG_STORE_CLOSED:
            return true;
        case UI_MSG_ACCOUNT_CHAPTERS_UPDATE:
            self->RefreshAccount();
            return true;
        case UI_MSG_SHOP_PROMOTION_BITS_QUERY:
            if (lparam) {
                uint32_t* out = (uint32_t*)lparam;
                out[0] = 0;
                out[1] = self->m_promotionBits;
                out[2] = 0;
            }
            return true;
        default:
            return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        FrameSetMouseFlags(frame, 0, ~0u);
        for (const Button& b : BUTTONS) {
            uint32_t button = FrameCreate(frame, b.style, b.code, UiCtlBtnProc, 0, b.name);
            CtlBtnSetCodedText(button, TextBuildCoded(b.text));
        }
        m_slotCount = UiChSelectSlotCount();
        if (!UiChSelectHasRenameCredits())
            HideRename();
        uint32_t status = FrameCreate(frame, STATUS_STYLE, UI_CH_SELECT_CHILD_STATUS, CtlDropListProc, 0,
                                      u"StatusOverride");
        for (const auto& s : STATUSES)
            CtlDropListAddItem(status, TextBuildCoded(s[0]), (int32_t)s[1]);
        FrameSendMessage(status, CTL_DROP_LIST_MSG_SELECT, 0, 0);
        if (NetGameClientGetHomeRegion() <= 3)
            NetGameClientShopGetPromotionBits();
        uint32_t selector = FrameCreate(frame, 0, UI_CH_SELECT_CHILD_SELECTOR, UiChSelectorProc, 0, u"Selector");
        FrameSetLayer(selector, -1);
        uint32_t sort = FrameCreate(frame, SORT_STYLE, UI_CH_SELECT_CHILD_SORT, UiChSortProc, 0, u"Sort");
        FrameSetLayer(sort, 2);
        FrameCreate(frame, SLOT_COUNT_STYLE, UI_CH_SELECT_CHILD_SLOT_COUNT, CtlTextProc, 0, u"SlotCount");
        m_built = true;
        m_selected[0] = 0;
        Rebuild(PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER));
        if (!FrameIsValid(frame))
            return;
        FrameFade(frame, FADE_SECONDS, 0, 1, FADE_FLAG_SHOW);
        FrameSetForm(frame, FORM_NAME);
        FrameRegisterMessage(frame, UI_MSG_ACCOUNT_CHAPTERS_UPDATE);
        FrameRegisterMessage(frame, UI_MSG_SHOP_PROMOTION_BITS_QUERY);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        FrameSetGamepadFlags(frame, GAMEPAD_FLAGS, 0);
        FrameGamepadActivate(frame);
        // A new player lands in character creation.
        if (m_charCount == 0)
            Create();
    }

    void OnFrameEnable(uintptr_t) override { UpdateButtons(); }
    void OnFrameShow(uintptr_t) override {
        if (uint32_t selector = Child(UI_CH_SELECT_CHILD_SELECTOR))
            FrameShow(selector, FrameIsShown(ThisFrame()));
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == CLICK && n.childCode != 0 && IsButton(n.childCode))
            PlayClick();
        switch (n.childCode) {
        case UI_CH_SELECT_CHILD_FADE_A:
        case UI_CH_SELECT_CHILD_FADE_B:
            OnHover(n);
            break;
        case UI_CH_SELECT_CHILD_LOGOUT:
            if (n.code == CLICK)
                FrameNotify(ThisFrame(), UI_CH_SELECT_NOTIFY_LOG_OUT, 0, 0);
            break;
        case UI_CH_SELECT_CHILD_EDIT_ACCOUNT:
            if (n.code == CLICK)
                FrameNotify(ThisFrame(), UI_CH_SELECT_NOTIFY_EDIT_ACCOUNT, 0, 0);
            break;
        case UI_CH_SELECT_CHILD_URL:
            if (n.code == CLICK)
                UiOpenUrlById(URL_ACCOUNT_HELP);
            break;
        case UI_CH_SELECT_CHILD_PLAY:
        case UI_CH_SELECT_CHILD_PLAY_NO_CHAR:
            if (n.code == CLICK)
                Play();
            break;
        case UI_CH_SELECT_CHILD_CREATE:
        case UI_CH_SELECT_CHILD_CREATE_NO_CHAR:
            if (n.code == CLICK)
                Create();
            break;
        case UI_CH_SELECT_CHILD_DELETE:
            if (n.code == CLICK && FrameIsEnabled(Child(UI_CH_SELECT_CHILD_DELETE)))
                OpenDialog(UI_CH_SELECT_CHILD_DELETE_DIALOG, UiChDeleteProc);
            break;
        case UI_CH_SELECT_CHILD_RENAME:
            // A transparent Rename button takes no click, whatever its enable state says.
            if (n.code == CLICK && m_renameShown && FrameIsEnabled(Child(UI_CH_SELECT_CHILD_RENAME)))
                OpenDialog(UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG, UiChPaidRenameProc);
            break;
        case UI_CH_SELECT_CHILD_DELETE_DIALOG:
            OnDeleteDialog(n);
            break;
        case UI_CH_SELECT_CHILD_PAID_RENAME_DIALOG:
        case UI_CH_SELECT_CHILD_RENAME_DIALOG:
            OnRenameDialog(n);
            break;
        case UI_CH_SELECT_CHILD_SELECTOR:
            if (n.code == UI_CH_SELECTOR_NOTIFY_SELECT && n.data)
                OnCardPicked(*(const UiChSelectorNotify*)n.data);
            break;
        case UI_CH_SELECT_CHILD_SORT:
            if (n.code == CTL_DROP_LIST_NOTIFY_SELECT && (int32_t)n.data >= 0 && (int32_t)n.data <= 2) {
                PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, (int32_t)n.data);
                Rebuild((int32_t)n.data);
            }
            break;
        case UI_CH_SELECT_CHILD_DELETE_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL)
                NetGameClientCancel(UI_CH_SELECT_CANCEL_DELETE);
            break;
        case UI_CH_SELECT_CHILD_PLAY_WAIT:
            if (n.code == DLG_NET_CANCEL_NOTIFY_CANCEL)
                NetGameClientCancel(UI_CH_SELECT_CANCEL_PLAY);
            break;
        default:
            break;
        }
    }

    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        uint32_t result = 0;
        bool hasResult = posted.data && posted.bytes >= 4;
        if (hasResult)
            memcpy(&result, posted.data, 4);
        switch (posted.messageId) {
        case GC_EVENT_ACCOUNT_RIGHTS:
        case 20:  // account feature counts changed
            RefreshAccount();
            break;
        case GC_EVENT_CHARACTER_DELETE: {
            DestroyChild(UI_CH_SELECT_CHILD_DELETE_WAIT);
            FrameEnable(ThisFrame(), true);
            if (!hasResult) {
                LogWrite(LOG_TYPE_ERROR, "Delete result of %u bytes: ignored", posted.bytes);
                break;
            }
            if (result == 0) {
                if (posted.bytes < DELETE_RESULT_BYTES) {
                    LogWrite(LOG_TYPE_ERROR, "Delete result without a name: ignored");
                    break;
                }
                char16_t name[UI_CH_NAME_UNITS];
                memcpy(name, (const uint8_t*)posted.data + 4, sizeof(name));
                name[UI_CH_NAME_UNITS - 1] = 0;
                OnDeleted(name);
            } else if (result != 1) {
                UiErrorCreateFromResult(ThisFrame(), UI_CH_SELECT_ERROR, GC_EVENT_CHARACTER_DELETE,
                                        {posted.data, posted.bytes});
            }
            break;
        }
        case GC_EVENT_CHARACTER_SELECT:
            DestroyChild(UI_CH_SELECT_CHILD_PLAY_WAIT);
            FrameEnable(ThisFrame(), true);
            if (!hasResult) {
                LogWrite(LOG_TYPE_ERROR, "Play result of %u bytes: ignored", posted.bytes);
                break;
            }
            if (result == 0) {
                if (m_selected[0])
                    EnterWorld();
            } else if (result != 1) {
                UiErrorCreateFromResult(ThisFrame(), UI_CH_SELECT_ERROR, GC_EVENT_CHARACTER_SELECT,
                                        {posted.data, posted.bytes});
            }
            break;
        case GC_EVENT_CHARACTER_CREATE:
            Rebuild(m_sortMode);
            break;
        case GC_EVENT_SHOP_PROMOTION_BITS:
            if (posted.data && posted.bytes >= 8)
                memcpy(&m_promotionBits, (const uint8_t*)posted.data + 4, 4);
            break;
        default:
            break;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void DestroyChild(uint32_t code) {
        if (uint32_t child = Child(code))
            FrameDestroy(child);
    }
    static bool IsButton(uint32_t code) {
        for (const Button& b : BUTTONS)
            if (b.code == code)
                return true;
        return code == UI_CH_SELECT_CHILD_URL;
    }

    void HideRename() {
        uint32_t rename = Child(UI_CH_SELECT_CHILD_RENAME);
        FrameEnable(rename, false);
        FrameSetOpacity(rename, 0);
        m_renameShown = false;
    }
    void ShowRename() {
        FrameSetOpacity(Child(UI_CH_SELECT_CHILD_RENAME), 1);
        m_renameShown = true;
    }

    void SetSlotCountText() {
        CtlTextSetCodedText(Child(UI_CH_SELECT_CHILD_SLOT_COUNT),
                            TextBuildCodedArgs(TEXT_SLOT_COUNT, {{TEXT_PARAM_NUM1, m_slotCount},
                                                                 {TEXT_PARAM_NUM2, m_charCount}}));
    }

    void UpdateButtons() {
        if (!m_built)
            return;
        bool enabled = FrameIsEnabled(ThisFrame());
        bool selected = m_selected[0] != 0;
        for (uint32_t code : {UI_CH_SELECT_CHILD_CREATE, UI_CH_SELECT_CHILD_CREATE_NO_CHAR})
            FrameEnable(Child(code), enabled && m_charCount < m_slotCount);
        FrameEnable(Child(UI_CH_SELECT_CHILD_DELETE), enabled && m_charCount && selected);
        // Transparent until an account refresh finds credits: enabled then, not before.
        FrameEnable(Child(UI_CH_SELECT_CHILD_RENAME), enabled && m_charCount && selected && m_renameShown);
        for (uint32_t code : {UI_CH_SELECT_CHILD_EDIT_ACCOUNT, UI_CH_SELECT_CHILD_LOGOUT})
            FrameEnable(Child(code), enabled);
        for (uint32_t code : {UI_CH_SELECT_CHILD_PLAY, UI_CH_SELECT_CHILD_PLAY_NO_CHAR, UI_CH_SELECT_CHILD_STATUS})
            FrameEnable(Child(code), enabled && selected);
        FrameShow(Child(UI_CH_SELECT_CHILD_CREATE), selected);
        FrameShow(Child(UI_CH_SELECT_CHILD_PLAY), selected);
        FrameShow(Child(UI_CH_SELECT_CHILD_CREATE_NO_CHAR), !selected);
        FrameShow(Child(UI_CH_SELECT_CHILD_PLAY_NO_CHAR), !selected);
    }

    void ShowPanel(const char16_t* name) {
        uint32_t frame = ThisFrame();
        if (uint32_t info = Child(UI_CH_SELECT_CHILD_INFO)) {
            FrameSendMessage(info, UI_CH_INFO_MSG_SHOW, (uintptr_t)name, 0);
            FrameFade(info, FADE_SECONDS, 0, 1, 0);
            return;
        }
        uint32_t info = FrameCreate(frame, 0, UI_CH_SELECT_CHILD_INFO, UiChInfoProc, (uintptr_t)name, u"Info");
        FrameSetForm(frame, FORM_NAME);
        FrameSubclass(info, PanelBackdropProc, 0);
        FrameSetLayer(info, 1);
        FrameFade(info, FADE_SECONDS, 0, 1, FADE_FLAG_SHOW);
    }
    void HidePanel() {
        if (uint32_t info = Child(UI_CH_SELECT_CHILD_INFO))
            FrameFade(info, FADE_SECONDS, 1, 0, 0);
    }

    // Selection is by name only; an empty or null name selects nothing.
    void Select(const char16_t* name) {
        uint32_t frame = ThisFrame();
        if (name && name[0]) {
            UiChNameCopy(m_selected, name);
            ShowPanel(m_selected);
        } else {
            m_selected[0] = 0;
            HidePanel();
        }
        UpdateButtons();
        const char16_t* told = m_selected[0] ? m_selected : nullptr;
        FrameNotify(frame, UI_CH_SELECT_NOTIFY_SELECT, (uintptr_t)told, 0);
        if (!FrameIsValid(frame))
            return;
        FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_SELECT, (uintptr_t)told, 0);
    }

    int32_t CardsSelectedSlot() const {
        int32_t slot = -1;
        FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_GET_SELECTED, 0, (uintptr_t)&slot);
        return slot;
    }

    void AddSlot(const UiChEntry* entry, UiChModel* model) {
        UiChSummary summary;
        UiChSelectAddSlot add = {nullptr, nullptr, nullptr, true};
        if (entry) {
            UiChEntryReadSummary(*entry, &summary);
            add = {&summary, model, entry->name, true};
        }
        uint32_t frame = ThisFrame();
        FrameNotify(frame, UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
        if (!FrameIsValid(frame))
            return;
        UiChSelectorAdd card = {entry, model};
        FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_ADD, (uintptr_t)&card, 0);
    }

    void Rebuild(int32_t mode) {
        uint32_t frame = ThisFrame();
        m_sortMode = mode;
        std::vector<UiChListItem> items;
        unsigned count = 0;
        m_slotCount = UiChSelectSlotCount();
        UiChSelectBuildList(m_slotCount, &items, &count);
        m_charCount = count;
        SetSlotCountText();
        UiChSelectSort(mode, &items);
        FrameNotify(frame, UI_CH_SELECT_NOTIFY_CLEAR, 0, 0);
        if (!FrameIsValid(frame))
            return;
        FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_CLEAR, 0, 0);
        for (const UiChListItem& item : items) {
            if (item.entry.name[0]) {
                UiChModel* model = UiChModel::Create();
                model->AddRef();
                AddSlot(&item.entry, model);
                model->Release();
            } else {
                AddSlot(nullptr, nullptr);
            }
            if (!FrameIsValid(frame))
                return;
        }
        if (m_selected[0]) {
            char16_t name[UI_CH_NAME_UNITS];
            UiChNameCopy(name, m_selected);
            Select(name);
        } else {
            UiChEntry current = UiChEntryFind(nullptr);
            Select(current.state == 0 ? current.name : nullptr);
        }
        if (!FrameIsValid(frame))
            return;
        int32_t slot = CardsSelectedSlot();
        m_createSlot = slot < 0 ? 0 : slot;
    }

    void Create() {
        int32_t slot = CardsSelectedSlot();
        if (slot < 0)
            slot = m_createSlot;
        uint32_t frame = ThisFrame();
        FrameNotify(frame, UI_CH_SELECT_NOTIFY_CREATE, (uintptr_t)slot, 0);
        if (FrameIsValid(frame))
            Select(nullptr);
    }

    void OpenDialog(uint32_t code, FrameProc proc) {
        ASSERT_MSG(m_selected[0], "m_selectedChar[0]");
        if (Child(code))
            return;
        uint32_t dialog = FrameCreate(ThisFrame(), DIALOG_STYLE, code, proc, (uintptr_t)m_selected, nullptr);
        FrameSubclass(dialog, UiCtlDlgProc, 0);
    }

    void Play() {
        ASSERT_MSG(m_selected[0], "m_selectedChar[0]");
        uint32_t error = 0;
        switch (UiChSelectDecidePlay(m_selected, &error)) {
        case UI_CH_PLAY_RENAME:
            OpenDialog(UI_CH_SELECT_CHILD_RENAME_DIALOG, UiChRenameProc);
            return;
        case UI_CH_PLAY_ERROR:
            UiErrorCreateForCode(ThisFrame(), UI_CH_SELECT_ERROR, error);
            return;
        case UI_CH_PLAY_ENTER:
            EnterWorld();
            return;
        case UI_CH_PLAY_SELECT_FIRST: {
            uint32_t frame = ThisFrame();
            FrameEnable(frame, false);
            DlgNetCancelCreate(frame, WAIT_STYLE, UI_CH_SELECT_CHILD_PLAY_WAIT);
            uint32_t change[2] = {0, 0};
            FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
            NetGameClientSelectCharacter(m_selected);
            return;
        }
        }
    }

    void EnterWorld() {
        uint32_t status = 0;
        if (uint32_t list = Child(UI_CH_SELECT_CHILD_STATUS)) {
            int32_t index = CtlDropListGetSelection(list);
            status = index < 0 ? 0 : (uint32_t)CtlDropListGetItemData(list, (uint32_t)index);
        }
        UiChPlayRecord record;
        if (!UiChSelectMakePlayRecord(m_selected, status, &record))
            return;
        FrameNotify(ThisFrame(), UI_CH_SELECT_NOTIFY_ENTER, (uintptr_t)&record, 0);
    }

    void OnDeleteDialog(const FrameNotification& n) {
        uint32_t frame = ThisFrame();
        if (n.code == 2 || n.code == 3) {
            FrameEnable(frame, n.code == 3);
        } else if (n.code == UI_CH_DIALOG_NOTIFY_DONE) {
            const char16_t* name = (const char16_t*)n.data;
            ASSERT_MSG(name, "name");
            char16_t copy[UI_CH_NAME_UNITS];
            UiChNameCopy(copy, name);
            FrameEnable(frame, false);
            DlgNetCancelCreate(frame, WAIT_STYLE, UI_CH_SELECT_CHILD_DELETE_WAIT);
            NetGameClientDeleteCharacter(copy);
        }
    }

    void OnRenameDialog(const FrameNotification& n) {
        uint32_t frame = ThisFrame();
        if (n.code == 2 || n.code == 3) {
            FrameEnable(frame, n.code == 3);
        } else if (n.code == UI_CH_DIALOG_NOTIFY_DONE && n.data) {
            UiChSelectRename rename = *(const UiChSelectRename*)n.data;
            HidePanel();
            UiChNameCopy(m_selected, rename.newName);
            ShowPanel(m_selected);
            FrameNotify(frame, UI_CH_SELECT_NOTIFY_RENAME, (uintptr_t)&rename, 0);
            if (!FrameIsValid(frame))
                return;
            FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_RENAMED, (uintptr_t)&rename, 0);
        }
    }

    void OnCardPicked(const UiChSelectorNotify& pick) {
        uint32_t frame = ThisFrame();
        Select(pick.name);
        if (!FrameIsValid(frame))
            return;
        m_createSlot = (int32_t)pick.index < 0 ? 0 : (int32_t)pick.index;
        if (!pick.activate)
            return;
        if (pick.name && pick.name[0] && FrameIsEnabled(Child(UI_CH_SELECT_CHILD_PLAY)))
            Play();
        else if (!pick.name && FrameIsEnabled(Child(UI_CH_SELECT_CHILD_CREATE)))
            Create();
    }

    void OnDeleted(const char16_t* name) {
        uint32_t frame = ThisFrame();
        // A result after the list already lost every character is not this screen's.
        if (m_charCount == 0) {
            LogWrite(LOG_TYPE_ERROR, "Delete result with no character listed: ignored");
            return;
        }
        FrameNotify(frame, UI_CH_SELECT_NOTIFY_REMOVE, (uintptr_t)name, 0);
        if (!FrameIsValid(frame))
            return;
        FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_DELETED, (uintptr_t)name, 0);
        if (!FrameIsValid(frame))
            return;
        m_selected[0] = 0;
        UpdateButtons();
        HidePanel();
        if (!UiChSelectForgetCharacter(name, m_slotCount))
            return;
        if (--m_charCount == 0) {
            m_selected[0] = 0;
            HidePanel();
            UpdateButtons();
            FrameSendMessage(Child(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_MSG_SELECT, 0, 0);
            FrameNotify(frame, UI_CH_SELECT_NOTIFY_CREATE, 0, 0);
            if (!FrameIsValid(frame))
                return;
        }
        Rebuild(m_sortMode);
    }

    void RefreshAccount() {
        uint32_t frame = ThisFrame();
        FrameSetForm(frame, FORM_NAME);
        unsigned slots = UiChSelectSlotCount();
        for (unsigned i = m_slotCount; i < slots; ++i) {
            AddSlot(nullptr, nullptr);
            if (!FrameIsValid(frame))
                return;
        }
        if (UiChSelectHasRenameCredits()) {
            ShowRename();
            FrameEnable(Child(UI_CH_SELECT_CHILD_RENAME), true);
        } else {
            HideRename();
        }
        m_slotCount = slots;
        SetSlotCountText();
        UpdateButtons();
    }

    // Children 3 and 4 cross-fade as the pointer comes and goes.
    void OnHover(const FrameNotification& n) {
        uint32_t a = Child(UI_CH_SELECT_CHILD_FADE_A), b = Child(UI_CH_SELECT_CHILD_FADE_B);
        if (n.childCode == UI_CH_SELECT_CHILD_FADE_A && n.code == CLICK) {
            FrameFade(b, HOVER_FADE_SECONDS, 0, 1, FADE_FLAG_HOVER);
            FrameFade(a, HOVER_FADE_SECONDS, 1, 0, 0);
        } else if (n.childCode == UI_CH_SELECT_CHILD_FADE_A && n.code == 8) {
            m_hoverCount = (int32_t)n.data;
            if (m_hoverCount > 0)
                FrameFade(a, HOVER_FADE_SECONDS, 0, 1, 0);
        } else if (n.childCode == UI_CH_SELECT_CHILD_FADE_B && n.code == 9) {
            if (n.data)
                --m_hoverCount;
            if (m_hoverCount > 0)
                FrameFade(a, HOVER_FADE_SECONDS, 0, 1, 0);
            else
                FrameFade(a, HOVER_FADE_SECONDS, 1, 0, 0);
            FrameFade(b, HOVER_FADE_SECONDS, 1, 0, 0);
        }
    }

    char16_t m_selected[UI_CH_NAME_UNITS] = {};
    unsigned m_charCount = 0, m_slotCount = 0;
    int32_t m_createSlot = 0, m_sortMode = 0, m_hoverCount = -1;
    uint32_t m_promotionBits = 0;
    bool m_renameShown = true;
    bool m_built = false;
};

class CUiChSort : public UiCtlInstance {
public:
    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t list = FrameCreate(frame, 0x300, UI_CH_SORT_CHILD_LIST, CtlDropListProc, 0, nullptr);
        for (uint32_t text : SORT_TEXTS)
            CtlDropListAddItem(list, TextBuildCoded(text), 0);
        int32_t mode = PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)(mode >= 0 && mode <= 2 ? mode : 0), 0);
        uint32_t label = FrameCreate(frame, SORT_LABEL_STYLE, UI_CH_SORT_CHILD_LABEL, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(label, TextBuildCoded(SORT_LABEL_TEXT));
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == UI_CH_SORT_CHILD_LIST && n.code >= 7)
            FrameNotify(ThisFrame(), n.code, n.data, n.param);
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t frame = ThisFrame();
        float gap = FrameGetFontHeight(frame) / 2;
        FrameBox box = {0, 0, msg.clientWidth, msg.clientHeight};
        FrameMarginsParams label = {};
        label.inputMask = FrameMarginsParams::INPUT_WIDTH;
        label.width = LabelWidth();
        FrameSetMargins(FrameGetChild(frame, UI_CH_SORT_CHILD_LABEL),
                        FrameMargins::LEFT | FrameMargins::FILL_V | FrameMargins::CONSUME_H, &box, &label);
        FrameMarginsApplyEdge(gap, FrameMargins::LEFT | FrameMargins::CONSUME_H, &box);
        FrameSetMargins(FrameGetChild(frame, UI_CH_SORT_CHILD_LIST), FrameMargins::LEFT | FrameMargins::FILL_V, &box,
                        nullptr);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (!msg.size)
            return;
        uint32_t frame = ThisFrame();
        Vec2 list = FrameMeasure(FrameGetChild(frame, UI_CH_SORT_CHILD_LIST), Vec2{msg.width, msg.height});
        float line = FrameGetFontHeight(frame);
        msg.size->x = LabelWidth() + line / 2 + list.x;
        msg.size->y = list.y > line ? list.y : line;
    }

private:
    float LabelWidth() const {
        Vec2 size = FrameMeasure(FrameGetChild(ThisFrame(), UI_CH_SORT_CHILD_LABEL), Vec2{0, 0});
        return size.x;
    }
};

}  // namespace

uint32_t UiChSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChSelect>(hdr, wparam, lparam);
}

uint32_t UiChSortProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChSort>(hdr, wparam, lparam);
}
