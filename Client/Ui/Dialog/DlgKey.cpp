#include "Client/Ui/Dialog/DlgKey.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Text/Text.h"

#include <string.h>

static_assert(KEYS == PREF_KEYS, "one table size");

namespace {

constexpr uint32_t FIRST_NON_CONTROL = 13;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t LABEL_COLOR = 0xFFFFEAB8;
constexpr uint32_t TEXT_STYLE_WRAPPED = 0x40000;
constexpr uint32_t BIND_STYLE = 0x444000;
constexpr uint32_t BUTTON_STYLE = 0x440000;
constexpr uint32_t TEXT_NOTHING = 1;
constexpr uint32_t TEXT_KEY_DOES = 164;
constexpr uint32_t TEXT_UNBOUND = 165;
constexpr uint32_t LIST_ITEM_FIELDS = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_PARAM;
// The action column: at least 162 wide.
constexpr float LIST_WIDTH = 200;
constexpr float BUTTON_WIDTH = 130;
constexpr int32_t NAME_INDEX = 0;

unsigned s_instance;
uint32_t s_keys[KEYS];
uint32_t s_opening[KEYS];
int32_t s_currKey = -1;

class CKeyPage : public CDlgOptPage<CKeyPage> {
public:
    CKeyPage() : CDlgOptPage(FIRST_NON_CONTROL) {
        if (s_instance++)
            AssertFail("!s_instance++", ASSERT_FILE, __LINE__);
    }
    ~CKeyPage() {
        if (--s_instance)
            AssertFail("!--s_instance", ASSERT_FILE, __LINE__);
    }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        const uint32_t* stored = PrefGetKeyBindings();
        for (unsigned key = 0; key < KEYS; ++key)
            s_keys[key] = DlgKeyEntry(key, stored[key]);
        memcpy(s_opening, s_keys, sizeof(s_keys));
        s_currKey = -1;

        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        DlgOptText(frame, DLG_KEY_CHILD_HEADER, 38703, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        DlgOptText(frame, 1, 167, nullptr, 0, -1, LABEL_COLOR);
        uint32_t view = FrameCreate(frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, DLG_KEY_CHILD_ACTIONS, UiCtlViewProc, 0,
                                    u"ListActions");
        CtlViewSetPage(view, {0, CtlFrameListSelProc, 0});
        DlgOptText(frame, DLG_KEY_CHILD_DESCRIPTION, 0, u"TxtDescription", TEXT_STYLE_WRAPPED);
        DlgOptText(frame, 4, 169, nullptr, 0, -1, LABEL_COLOR);
        FrameCreate(frame, 0, DLG_KEY_CHILD_KEYS, UiCtlListProc, 0, u"ListKeys");
        DlgOptText(frame, 6, 168, nullptr, 0, -1, LABEL_COLOR);
        FrameCreate(frame, 0, DLG_KEY_CHILD_CAPTURE, DlgKeyCaptureProc, 0, u"EditKey");
        DlgOptText(frame, DLG_KEY_CHILD_KEY_TEXT, 0, u"TxtKey", TEXT_STYLE_WRAPPED, -1, LABEL_COLOR);
        Button(DLG_KEY_CHILD_BIND, BIND_STYLE, 20, u"BtnBind");
        Button(DLG_KEY_CHILD_UNBIND, BUTTON_STYLE, 21, u"BtnUnbind");
        Button(DLG_KEY_CHILD_DEFAULTS, BUTTON_STYLE, 41930, u"BtnDefaults");
        FrameEnable(Button(DLG_KEY_CHILD_REVERT, BUTTON_STYLE, 41982, u"BtnRevert"), false);

        uint32_t list = Actions();
        CtlFrameListSetSortProc(list, CtlTextSelectableCompareFrames);
        for (uint32_t action = CONST_KEY_FIRST; action < CONST_KEY_TERM; ++action) {
            uint32_t item = CtlFrameListAddItem(list, 0, action, UiCtlTextSelProc, 0);
            FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_CODED_TEXT, (uintptr_t)ConstKeyGetName(action), 0);
        }
        CtlFrameListSort(list);
        FrameSendMessage(list, CTL_FRAME_LIST_MSG_SELECT_ITEM, CONST_KEY_FIRST, 0);
        m_action = CONST_KEY_FIRST;
        ShowDescription();
        FillKeys();
        Refresh(-1, true);
        Arrange();
    }

    void Arrange() {
        float line = FrameGetFontHeight(ThisFrame());
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true)->SetMargins({8, 8, 8, 8});
        m_layout.AddFrame(DLG_KEY_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        // The actions on the left fill the height.
        m_layout.BeginColumn(Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_FILL, true)
            ->SetDims({LIST_WIDTH, 0}, Ui::CLayout::DIMS_EXACT);
        m_layout.AddFrame(1, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_KEY_CHILD_ACTIONS, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        m_layout.End();
        m_layout.AddSpace(8, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_KEY_CHILD_DESCRIPTION, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({0, 4.5f * line}, Ui::CLayout::DIMS_MIN);
        m_layout.AddFrame(4, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_KEY_CHILD_KEYS, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({0, 4.5f * line}, Ui::CLayout::DIMS_MIN);
        m_layout.AddFrame(DLG_KEY_CHILD_UNBIND, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddSpace(line / 2, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(6, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_KEY_CHILD_CAPTURE, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_KEY_CHILD_KEY_TEXT, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({0, 2.5f * line}, Ui::CLayout::DIMS_MIN);
        m_layout.AddFrame(DLG_KEY_CHILD_BIND, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddSpace(line, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(DLG_KEY_CHILD_DEFAULTS, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddSpace(line / 2, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(DLG_KEY_CHILD_REVERT, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.End();
        m_layout.End();
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        switch (n.childCode) {
        case DLG_KEY_CHILD_ACTIONS:
            if (n.code == CTL_FRAME_LIST_NOTIFY_SELECTED) {
                m_action = (uint32_t)n.data;
                ShowDescription();
                FillKeys();
                Refresh(s_currKey, false);
            } else if (n.code == CTL_FRAME_LIST_NOTIFY_ITEM) {
                // A name has been decoded: the actions keep the order of their names.
                const CtlFrameListItemNotify& item = *(const CtlFrameListItemNotify*)n.data;
                if (item.code == CTL_TEXT_SEL_NOTIFY_DECODED && item.data == 0)
                    CtlFrameListSortItem(Actions(), item.itemCode);
            }
            return;
        case DLG_KEY_CHILD_KEYS:
            if (n.code == CTL_LIST_NOTIFY_SELECT)
                FrameEnable(Child(DLG_KEY_CHILD_UNBIND), (int32_t)n.data != -1);
            return;
        case DLG_KEY_CHILD_CAPTURE:
            if (n.code == DLG_KEY_NOTIFY_CAPTURED)
                Refresh((int32_t)n.data, false);
            return;
        default:
            break;
        }
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        switch (n.childCode) {
        case DLG_KEY_CHILD_BIND:
            ASSERT(s_currKey >= 0 && (unsigned)s_currKey < KEYS);
            s_keys[s_currKey] = m_action;
            AddKeyItem((unsigned)s_currKey);
            CtlEditSetText(Child(DLG_KEY_CHILD_CAPTURE), u"");
            s_currKey = -1;
            break;
        case DLG_KEY_CHILD_UNBIND: {
            uint32_t list = Child(DLG_KEY_CHILD_KEYS);
            int32_t row = -1;
            FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, (uintptr_t)&row, 0);
            if (row == -1)
                return;
            CtlListItem item = {};
            item.fieldMask = CtlListItem::FIELD_PARAM;
            item.index = row;
            FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
            ASSERT((unsigned)item.param < KEYS);
            s_keys[item.param] = (uint32_t)item.param;
            FrameSendMessage(list, CTL_LIST_MSG_REMOVE_ROW, (uintptr_t)row, 0);
            break;
        }
        case DLG_KEY_CHILD_DEFAULTS:
            memcpy(s_keys, ConstKeyGetDefaultMap(), sizeof(s_keys));
            FillKeys();
            break;
        case DLG_KEY_CHILD_REVERT:
            memcpy(s_keys, s_opening, sizeof(s_keys));
            FillKeys();
            break;
        default:
            return;
        }
        Refresh(s_currKey, true);
        PrefSetKeyBindings(KEYS, s_keys);
    }

private:
    uint32_t Child(uint32_t code) { return FrameGetChild(ThisFrame(), code); }
    uint32_t Actions() { return CtlViewGetPageId(Child(DLG_KEY_CHILD_ACTIONS)); }

    uint32_t Button(uint32_t code, uint32_t style, uint32_t textId, const char16_t* name) {
        uint32_t button = FrameCreate(ThisFrame(), style, code, UiCtlBtnProc, 0, name);
        CtlBtnSetCodedText(button, TextBuildCoded(textId));
        return button;
    }

    void ShowDescription() {
        CtlTextSetCodedText(Child(DLG_KEY_CHILD_DESCRIPTION), ConstKeyGetActionLabel(m_action));
    }

    void AddKeyItem(unsigned key) {
        CtlListItem item = {};
        item.fieldMask = LIST_ITEM_FIELDS;
        item.index = -1;
        item.param = (int32_t)key;
        item.text = (char16_t*)ConstKeyGetName(key);
        FrameSendMessage(Child(DLG_KEY_CHILD_KEYS), CTL_LIST_MSG_ADD_ROW, (uintptr_t)&item, 0);
    }

    void FillKeys() {
        FrameEnable(Child(DLG_KEY_CHILD_UNBIND), false);
        FrameSendMessage(Child(DLG_KEY_CHILD_KEYS), CTL_LIST_MSG_CLEAR, 0, 0);
        for (unsigned key = 0; key < KEYS; ++key)
            if (s_keys[key] == m_action)
                AddKeyItem(key);
    }

    void Refresh(int32_t key, bool compare) {
        s_currKey = key;
        if (compare) {
            FrameEnable(Child(DLG_KEY_CHILD_DEFAULTS), memcmp(s_keys, ConstKeyGetDefaultMap(), sizeof(s_keys)) != 0);
            FrameEnable(Child(DLG_KEY_CHILD_REVERT), memcmp(s_keys, s_opening, sizeof(s_keys)) != 0);
        }
        bool bindable = key != -1 && (unsigned)key < KEYS && key != (int32_t)CONST_KEY_UNBOUND &&
                        s_keys[key] != m_action;
        FrameEnable(Child(DLG_KEY_CHILD_BIND), bindable);
        uint32_t text = Child(DLG_KEY_CHILD_KEY_TEXT);
        if (key < 0 || (unsigned)key >= KEYS) {
            CtlTextSetCodedText(text, TextBuildCoded(TEXT_NOTHING));
            return;
        }
        uint32_t value = s_keys[key];
        const char16_t* does = value == (uint32_t)key ? TextBuildCoded(TEXT_UNBOUND) : ConstKeyGetName(value);
        CtlTextSetCodedText(text, TextBuildCodedArgs(TEXT_KEY_DOES, {{TEXT_PARAM_CODED1, does}}));
    }

    uint32_t m_action = CONST_KEY_FIRST;
};

bool FieldHasText(uint32_t frameId) {
    return CtlEditGetTextLength(frameId) != 0;
}

void Capture(uint32_t frameId, uint32_t key) {
    FrameDecodeText(frameId, ConstKeyGetName(key), NAME_INDEX);
    FrameNotify(frameId, DLG_KEY_NOTIFY_CAPTURED, key, 0);
}

}  // namespace

uint32_t DlgKeyEntry(unsigned key, uint32_t value) {
    bool valid = value < KEYS || (value >= CONST_KEY_FIRST && value < CONST_KEY_TERM);
    return valid ? value : key;
}

uint32_t DlgKeyCaptureProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlEditProc;
        return 0;
    case FRAME_MSG_KEY_DOWN: {
        uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        if (key >= CONST_KEY_UNBOUND)
            break;
        bool hasText = FieldHasText(hdr.frameId);
        if ((key == 9 || key == 20 || key == 22) && hasText)
            break;
        if (key == 18 && hasText) {
            CtlEditSetText(hdr.frameId, u"");
            FrameNotify(hdr.frameId, DLG_KEY_NOTIFY_CAPTURED, (uintptr_t)-1, 0);
            return 1;
        }
        Capture(hdr.frameId, key);
        return 1;
    }
    case FRAME_MSG_TEXT_DECODED: {
        const FrameTextDecoded& decoded = *(const FrameTextDecoded*)wparam;
        if (decoded.index == NAME_INDEX)
            CtlEditSetText(hdr.frameId, decoded.text);
        break;
    }
    case FRAME_MSG_FOCUS:
        // While focused, Escape and the function keys reach the field instead of their
        // usual handlers.
        if (wparam) {
            FrameRegisterKey(hdr.frameId, FRAME_KEY_ESCAPE, FRAME_KEY_FLAG_PRIORITY);
            for (uint32_t key = FRAME_KEY_F1; key <= FRAME_KEY_F12; ++key)
                FrameRegisterKey(hdr.frameId, key, FRAME_KEY_FLAG_ANY_MODIFIERS);
        } else {
            FrameUnregisterKey(hdr.frameId, FRAME_KEY_ESCAPE, FRAME_KEY_FLAG_PRIORITY);
            for (uint32_t key = FRAME_KEY_F1; key <= FRAME_KEY_F12; ++key)
                FrameUnregisterKey(hdr.frameId, key, FRAME_KEY_FLAG_ANY_MODIFIERS);
        }
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t DlgKeyProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CKeyPage>(hdr, wparam, lparam);
}

const uint32_t* IDlgKeyGetTable() {
    return s_keys;
}

const uint32_t* IDlgKeyGetOpeningTable() {
    return s_opening;
}

int32_t IDlgKeyGetCurrentKey() {
    return s_currKey;
}
