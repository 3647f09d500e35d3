#include "Client/Ui/Dialog/DlgOptions.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Dialog/DlgOptGamepad.h"
#include "Client/Ui/Dialog/DlgOptGeneral.h"
#include "Client/Ui/Dialog/DlgOptGraphics.h"
#include "Client/Ui/Dialog/DlgCustomize.h"
#include "Client/Ui/Dialog/DlgKey.h"
#include "Client/Ui/Dialog/DlgOptSound.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiRoot.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <math.h>

constexpr uint32_t TEXT_HEADER = 1346;
constexpr uint32_t TABS_STYLE = CTL_PAGE_STYLE_WRAP_TABS;
constexpr uint32_t GAMEPAD_FLAG_NAVIGATION = 8;
constexpr uint32_t PLACE_SAVED = FRAME_PLACE_LEFT | FRAME_PLACE_TOP;  // 18
constexpr uint32_t WINDOW_BIT_OPEN = 0x1;
constexpr uint32_t WINDOW_BIT_6 = 0x40;
constexpr uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
constexpr float MARGIN = 6;

static int32_t s_rememberedPage = DLG_OPTIONS_PAGE_GENERAL;

namespace {

struct PageSpec {
    int32_t code;
    uint32_t tabText;
    FrameProc proc;
    bool scrolled;
};

const PageSpec PAGES[] = {
    {DLG_OPTIONS_PAGE_GENERAL, 38697, DlgOptGeneralProc, true},
    {DLG_OPTIONS_PAGE_GRAPHICS, 38700, DlgOptGraphicsProc, true},
    {DLG_OPTIONS_PAGE_SOUND, 38701, DlgOptSoundProc, true},
    {DLG_OPTIONS_PAGE_KEYS, 38699, DlgKeyProc, false},
    {DLG_OPTIONS_PAGE_CUSTOMIZE, 38698, DlgCustomizeProc, false},
    {DLG_OPTIONS_PAGE_GAMEPAD, 79605, DlgOptGamepadProc, true},
};

// The title bar names the first key bound to the action that opens the window; with no key
// bound it names none.
void SetHotkeyText(uint32_t frame) {
    uint32_t enumIndex = 0, key = 0;
    FrameSetHotkeyText(frame, FrameKeyEnumFromOsKey(UI_KEY_OPTIONS, &enumIndex, &key) ? ConstKeyGetName(key) : u"");
}

bool IsPregame(uint32_t frame) {
    return FrameTestStyles(frame, DLG_OPTIONS_STYLE_PREGAME) != 0;
}

bool IsCustomize(uint32_t frame) {
    return FrameTestStyles(frame, DLG_OPTIONS_STYLE_CUSTOMIZE) != 0;
}

unsigned WindowPref(uint32_t frame) {
    return IsPregame(frame) ? DLG_OPTIONS_PREF_WINDOW_PREGAME : DLG_OPTIONS_PREF_WINDOW;
}

void BroadcastCustomizeMode(bool on) {
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_MODE, on ? 1 : 0, 0);
}

// A stored rectangle is outside input: only a finite one with a positive size is used.
bool RecordIsUsable(const PrefWindow& record) {
    const float values[] = {record.left, record.top, record.right, record.bottom};
    for (float v : values)
        if (!isfinite(v))
            return false;
    return record.right > record.left && record.top > record.bottom;
}

class COptions : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameSetGamepadFlags(frame, 0, GAMEPAD_FLAG_NAVIGATION);
        // A binding changed on the key page shows in the title at once.
        FrameRegisterMessage(frame, FRAME_MSG_KEY_REMAP);
        TArray<char16_t> header;
        TextBufferSetArgs(&header, TEXT_HEADER,
                          {{TEXT_PARAM_NUM1, RtlGetBuildId()}, {TEXT_PARAM_STR1, ProductGetShortName()}});
        FrameCreate(frame, 0, DLG_OPTIONS_CHILD_HEADER, UiCtlTextProc, (uintptr_t)header.Ptr(), u"TxtHeader");
        uint32_t tabs = FrameCreate(frame, TABS_STYLE, DLG_OPTIONS_CHILD_TABS, UiCtlPageProc, 0, u"Tabs");
        bool pregame = IsPregame(frame);
        for (const PageSpec& spec : PAGES) {
            if (spec.code == DLG_OPTIONS_PAGE_GAMEPAD && !FeatureIsEnabled(FEATURE_GAMEPAD))
                continue;
            bool absent = pregame && (spec.code == DLG_OPTIONS_PAGE_KEYS || spec.code == DLG_OPTIONS_PAGE_CUSTOMIZE);
            AddPage(tabs, spec, absent);
        }

        if (IsCustomize(frame)) {
            FrameSendMessage(tabs, CTL_PAGE_MSG_SELECT, (uintptr_t)DLG_OPTIONS_PAGE_CUSTOMIZE, 0);
            BroadcastCustomizeMode(true);
        } else if (CtlPageGetPageFrame(tabs, s_rememberedPage) && CtlPageIsPageEnabled(tabs, s_rememberedPage)) {
            FrameSendMessage(tabs, CTL_PAGE_MSG_SELECT, (uintptr_t)s_rememberedPage, 0);
            BroadcastCustomizeMode(s_rememberedPage == DLG_OPTIONS_PAGE_CUSTOMIZE);
        }

        const PrefWindow* record = PrefGetWindow(WindowPref(frame));
        if (record && (record->flags & ~WINDOW_BIT_OPEN) == DLG_OPTIONS_WINDOW_SAVED) {
            if (RecordIsUsable(*record))
                FrameSetRectEx(frame, {record->left, record->bottom},
                               {record->right - record->left, record->top - record->bottom}, PLACE_SAVED);
            else
                LogWrite(LOG_TYPE_ERROR, "Options: the stored window rectangle is unusable; the form's placement stands");
        }

        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true)
            ->SetMargins({MARGIN, MARGIN, MARGIN, MARGIN});
        m_layout.AddFrame(DLG_OPTIONS_CHILD_HEADER, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddFrame(DLG_OPTIONS_CHILD_TABS, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        m_layout.End();
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.childCode != DLG_OPTIONS_CHILD_TABS || n.code != CTL_PAGE_NOTIFY_SELECT)
            return;
        int32_t page = (int32_t)n.data;
        if (!IsCustomize(ThisFrame()))
            s_rememberedPage = page;
        BroadcastCustomizeMode(page == DLG_OPTIONS_PAGE_CUSTOMIZE);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_MOVE_END || hdr.msgId == FRAME_MSG_SIZE_END)
            SavePlacement();
        else if (hdr.msgId == FRAME_MSG_KEY_REMAP)
            SetHotkeyText(ThisFrame());
        return false;
    }

private:
    static void AddPage(uint32_t tabs, const PageSpec& spec, bool absent) {
        uintptr_t label = (uintptr_t)TextBuildCoded(spec.tabText);
        if (absent) {
            CtlPageAddPage(tabs, label, 0, spec.code, nullptr, 0);
            FrameSendMessage(tabs, CTL_PAGE_MSG_DISABLE_PAGE, (uintptr_t)spec.code, 0);
            return;
        }
        if (!spec.scrolled) {
            CtlPageAddPage(tabs, label, 0, spec.code, spec.proc, 0);
            return;
        }
        uint32_t holder = CtlPageAddPage(tabs, label, 0, spec.code, nullptr, 0);
        uint32_t view = FrameCreate(holder, VIEW_STYLE | FRAME_STYLE_FILL, 0, UiCtlViewProc, 0, u"View");
        CtlViewSetPage(view, {0, spec.proc, 0});
    }

    void SavePlacement() {
        uint32_t frame = ThisFrame();
        unsigned pref = WindowPref(frame);
        Vec2 position, size;
        FrameGetScreenInfo(frame, &position, &size, nullptr, nullptr);
        PrefWindow record = {};
        record.flags = DLG_OPTIONS_WINDOW_SAVED;
        if (PrefIsWindowOpen(pref))
            record.flags |= WINDOW_BIT_OPEN;
        if (PrefTestWindowBit6(pref))
            record.flags |= WINDOW_BIT_6;
        record.left = position.x;
        record.bottom = position.y;
        record.right = position.x + size.x;
        record.top = position.y + size.y;
        PrefSetWindow(pref, &record);
    }
};

}  // namespace

uint32_t DlgOptionsFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<COptions>(hdr, wparam, lparam);
}

uint32_t DlgOptionsCreate(uint32_t parentId, uint32_t style, uint32_t childCode) {
    uint32_t frame = FrameCreate(parentId, style, childCode, DlgOptionsFrameProc, 0, u"Options");
    FrameSubclass(frame, UiCtlDlgProc,
                  FeatureIsEnabled(FEATURE_MOBILE_HUD) ? DLG_OPTIONS_CHROME_MOBILE : DLG_OPTIONS_CHROME);
    FrameSetTitle(frame, TextBuildCoded(DLG_OPTIONS_TEXT_TITLE));
    SetHotkeyText(frame);
    FrameSetForm(frame, u"UiOptions");
    return frame;
}

uint32_t DlgOptionsGetPage(uint32_t windowId, int32_t pageCode) {
    uint32_t tabs = FrameGetChild(windowId, DLG_OPTIONS_CHILD_TABS);
    if (!tabs)
        return 0;
    uint32_t holder = CtlPageGetPageFrame(tabs, pageCode);
    if (!holder || pageCode == DLG_OPTIONS_PAGE_KEYS || pageCode == DLG_OPTIONS_PAGE_CUSTOMIZE)
        return holder;
    if (uint32_t view = FrameGetChild(holder, 0))
        if (uint32_t page = CtlViewGetPageId(view))
            return page;
    return holder;
}

int32_t DlgOptionsGetRememberedPage() {
    return s_rememberedPage;
}

void IDlgOptionsResetRememberedPage() {
    s_rememberedPage = DLG_OPTIONS_PAGE_GENERAL;
}
