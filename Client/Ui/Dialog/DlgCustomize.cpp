#include "Client/Ui/Dialog/DlgCustomize.h"

#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlPlace.h"
#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <math.h>

#include <vector>

namespace {

constexpr uint32_t FIRST_NON_CONTROL = 6;
constexpr int32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t BUTTON_STYLE = 0x40000;
constexpr uint32_t HANDLE_STYLE = FRAME_STYLE_HIDDEN;
constexpr float BUTTON_WIDTH = 140;
constexpr float TEXT_RIGHT_INSET = 210;
constexpr uint32_t TEXT_LITERAL = 8;

struct Element {
    uint32_t code;
    uint32_t pref;
    PrefWindow opened;
};

bool SameRecord(const PrefWindow& a, const PrefWindow& b) {
    return a.flags == b.flags && lroundf(a.left) == lroundf(b.left) && lroundf(a.bottom) == lroundf(b.bottom) &&
           lroundf(a.right) == lroundf(b.right) && lroundf(a.top) == lroundf(b.top);
}

class CCustomize : public CDlgOptPage<CCustomize> {
public:
    CCustomize() : CDlgOptPage(FIRST_NON_CONTROL) {}

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        UiCustomizeQuery query = {};
        FrameBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY, (uintptr_t)&query, 0);
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        Button(DLG_CUSTOMIZE_CHILD_DEFAULTS, 41930, u"BtnDefaults");
        FrameEnable(Button(DLG_CUSTOMIZE_CHILD_REVERT, 41982, u"BtnRevert"), false);
        DlgOptText(frame, DLG_CUSTOMIZE_CHILD_TEXT1, 758, nullptr, 0x40000);
        DlgOptText(frame, DLG_CUSTOMIZE_CHILD_TEXT2, 760, nullptr, 0x40000);
        DlgOptText(frame, DLG_CUSTOMIZE_CHILD_HEADER, 38704, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        uint32_t view = FrameCreate(frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, DLG_CUSTOMIZE_CHILD_LIST, UiCtlViewProc, 0,
                                    u"ListElements");
        CtlViewSetPage(view, {0, DlgCustomizeListProc, (uintptr_t)&query});

        for (uint32_t i = 0; i < query.count; ++i)
            if (!(query.flags[i] & UI_CUSTOMIZE_NO_MOVE))
                m_elements.push_back({query.codes[i], query.prefs[i], *PrefGetWindow(query.prefs[i])});
        uint32_t code = query.firstFreeCode;
        for (const Element& element : m_elements) {
            UiCtlPlaceParam param = {element.code, element.pref};
            FrameCreate(query.frameId, HANDLE_STYLE, code++, UiCtlPlaceProc, (uintptr_t)&param, u"Place");
        }
        if (AllDefault())
            FrameEnable(Child(DLG_CUSTOMIZE_CHILD_DEFAULTS), false);
        FrameRegisterMessage(frame, UI_MSG_PREF_WINDOW_CHANGED);
        Arrange();
    }

    void OnDestroy() {
        FrameBroadcastMessage(UI_MSG_CUSTOMIZE_END, 0, 0);
        m_elements.clear();
    }

    void Arrange() {
        float gap = FrameGetFontHeight(ThisFrame()) / 2;
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true)->SetMargins({8, 8, 8, 8});
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(gap, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.BeginRow(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({0, 0, gap, 0});
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_TEXT1, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(gap, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_TEXT2, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
        m_layout.BeginColumn(Ui::CLayout::PLACE_RIGHT, Ui::CLayout::PLACE_TOP, true)
            ->SetDims({BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_EXACT);
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_DEFAULTS, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.AddSpace(gap, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_REVERT, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        m_layout.End();
        m_layout.AddSpace(TEXT_RIGHT_INSET - BUTTON_WIDTH, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.End();
        m_layout.AddSpace(gap, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP);
        m_layout.AddFrame(DLG_CUSTOMIZE_CHILD_LIST, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        m_layout.End();
    }

    void OnControl(const FrameNotification& n) {
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        if (n.childCode == DLG_CUSTOMIZE_CHILD_DEFAULTS) {
            for (size_t i = m_elements.size(); i-- > 0;)
                PrefResetWindow(m_elements[i].pref);
            FrameEnable(Child(DLG_CUSTOMIZE_CHILD_DEFAULTS), false);
        } else if (n.childCode == DLG_CUSTOMIZE_CHILD_REVERT) {
            for (const Element& element : m_elements)
                PrefSetWindow(element.pref, &element.opened);
            FrameEnable(Child(DLG_CUSTOMIZE_CHILD_REVERT), false);
        }
    }

    bool OnPageMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId != UI_MSG_PREF_WINDOW_CHANGED)
            return false;
        bool ours = false;
        for (const Element& element : m_elements)
            ours |= element.pref == (uint32_t)wparam;
        if (!ours)
            return false;
        if (!AllDefault())
            FrameEnable(Child(DLG_CUSTOMIZE_CHILD_DEFAULTS), true);
        bool changed = false;
        for (const Element& element : m_elements)
            changed |= !SameRecord(*PrefGetWindow(element.pref), element.opened);
        if (changed)
            FrameEnable(Child(DLG_CUSTOMIZE_CHILD_REVERT), true);
        return false;
    }

private:
    uint32_t Child(uint32_t code) { return FrameGetChild(ThisFrame(), code); }

    uint32_t Button(uint32_t code, uint32_t textId, const char16_t* name) {
        uint32_t button = FrameCreate(ThisFrame(), BUTTON_STYLE, code, UiCtlBtnProc, 0, name);
        CtlBtnSetCodedText(button, TextBuildCoded(textId));
        return button;
    }

    bool AllDefault() const {
        for (const Element& element : m_elements)
            if (!PrefIsWindowDefault(element.pref))
                return false;
        return true;
    }

    std::vector<Element> m_elements;
};

// The check boxes, one per element that may be hidden, stacked from the top.
class CElementList : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        const UiCustomizeQuery& query = *(const UiCustomizeQuery*)createParam;
        uint32_t frame = ThisFrame();
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true);
        for (uint32_t i = 0; i < query.count; ++i) {
            uint32_t element = FrameGetChild(query.frameId, query.codes[i]);
            if (!element || (query.flags[i] & UI_CUSTOMIZE_NO_HIDE))
                continue;
            const char16_t* title = FrameGetTitle(element);
            uint32_t box = FrameCreate(frame, CTL_BTN_STYLE_CHECKBOX, query.prefs[i], UiCtlBtnProc, 0, nullptr);
            FrameSetClassFlags(box, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
            CtlBtnSetCodedText(box, TextBuildCodedArgs(TEXT_LITERAL, {{TEXT_PARAM_STR1, title ? title : u""}}));
            CtlBtnSetChecked(box, PrefIsWindowOpen(query.prefs[i]) ? 1 : 0);
            m_layout.AddFrame(query.prefs[i], Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        }
        m_layout.End();
        FrameRegisterMessage(frame, UI_MSG_PREF_WINDOW_CHANGED);
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code == CTL_BTN_NOTIFY_CHECKED || n.code == CTL_BTN_NOTIFY_UNCHECKED)
            PrefSetWindowOpen(n.childCode, n.code == CTL_BTN_NOTIFY_CHECKED);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == UI_MSG_PREF_WINDOW_CHANGED)
            if (uint32_t box = FrameGetChild(ThisFrame(), (uint32_t)wparam))
                CtlBtnSetChecked(box, (((const PrefWindow*)lparam)->flags & 1) ? 1 : 0);
        return false;
    }
};

}  // namespace

uint32_t DlgCustomizeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCustomize>(hdr, wparam, lparam);
}

uint32_t DlgCustomizeListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CElementList>(hdr, wparam, lparam);
}
