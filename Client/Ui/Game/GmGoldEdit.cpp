// The gold edit window: two number fields with spinners over GmGoldEditState, whose rules
// (limits, typing, steps, the maximum following the purses) live in GmGold.cpp.

#include "Client/Ui/Game/GmGold.h"

#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlNumEdit.h"
#include "Client/Ui/Controls/UiCtlSpinner.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t EDIT_STYLE = 0x800000;
constexpr uint32_t SPIN_STYLE = 0x8000;
constexpr uint32_t EDIT_STYLES = GOLD_EDIT_STYLE_DEPOSIT | GOLD_EDIT_STYLE_WITHDRAW | GOLD_EDIT_STYLE_CHARACTER;
constexpr uint32_t STORAGE_STYLES = GOLD_EDIT_STYLE_DEPOSIT | GOLD_EDIT_STYLE_WITHDRAW;
// What a player may type: 4 characters of gold; platinum fields show any 32-bit split.
constexpr uint32_t GOLD_TYPED_CHARS = 4;
// The spinners' width; the coins are square, the fields share what is left.
constexpr float SPIN_WIDTH = 12;

uint32_t s_creatingStyle;

uint32_t Purse() { return ItemCliHasInventory() ? ItemCliGetGold() : 0; }
uint32_t Storage() { return ItemCliHasInventory() ? ItemCliGetGoldStorage() : 0; }

class GmGoldEdit : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& c) { *c.baseProc = CtlDefProc; }
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void OnFrameCreate(uintptr_t) override;
    void OnFrameEnable(uintptr_t enabled) override;
    void OnFrameChildNotify(uintptr_t wparam) override;
    void OnFrameLayout(uintptr_t wparam) override;

private:
    void Track(bool on);
    void Recompute();
    void Refresh(bool force);
    void Changed(bool changed);
    static void Notify(void* user, uint32_t code, uint32_t data);

    GmGoldEditState m_edit;
    uint32_t m_style = s_creatingStyle;
};

void GmGoldEdit::Notify(void* user, uint32_t code, uint32_t data) {
    // The fields show the new value before the parent hears of it.
    GmGoldEdit* self = (GmGoldEdit*)user;
    self->Refresh(false);
    FrameNotify(self->ThisFrame(), code, data, 0);
}

void GmGoldEdit::OnFrameCreate(uintptr_t) {
    const uint32_t frame = ThisFrame();
    const uint32_t gold = FrameCreate(frame, EDIT_STYLE, GOLD_EDIT_CHILD_EDIT_GOLD, UiCtlNumEditProc, 0, u"EditGold");
    CtlEditSetMaxChars(gold, GOLD_TYPED_CHARS + 1);
    const uint32_t plat = FrameCreate(frame, EDIT_STYLE, GOLD_EDIT_CHILD_EDIT_PLAT, UiCtlNumEditProc, 0, u"EditPlat");
    CtlEditSetMaxChars(plat, GM_GOLD_PLATINUM_CHARS);
    for (uint32_t code : {GOLD_EDIT_CHILD_SPIN_GOLD, GOLD_EDIT_CHILD_SPIN_PLAT}) {
        const uint32_t spin = FrameCreate(frame, SPIN_STYLE, code, UiCtlSpinnerProc, 0,
                                          code == GOLD_EDIT_CHILD_SPIN_GOLD ? u"SpinGold" : u"SpinPlat");
        FrameSendMessage(spin, UI_CTL_SPINNER_MSG_SET_RANGE, 0, 1);
    }
    GmGoldMakeCoinImage(frame, GOLD_EDIT_CHILD_ICON_GOLD, 1);
    GmGoldMakeCoinImage(frame, GOLD_EDIT_CHILD_ICON_PLAT, 0);
    m_edit.style = m_style;
    if (m_style & EDIT_STYLES) {
        Track(true);
        Recompute();
    }
    Refresh(true);
}

void GmGoldEdit::Track(bool on) {
    if (!(m_style & EDIT_STYLES))
        return;
    const uint32_t frame = ThisFrame();
    if (on) {
        FrameRegisterMessage(frame, UI_MSG_GOLD_CHARACTER);
        if (m_style & STORAGE_STYLES)
            FrameRegisterMessage(frame, UI_MSG_GOLD_STORAGE);
    } else {
        FrameUnregisterMessage(frame, UI_MSG_GOLD_CHARACTER);
        if (m_style & STORAGE_STYLES)
            FrameUnregisterMessage(frame, UI_MSG_GOLD_STORAGE);
    }
}

void GmGoldEdit::Recompute() {
    GmGoldEditRecomputeMax(&m_edit, Purse(), Storage(), Notify, this);
    Refresh(false);
}

void GmGoldEdit::Refresh(bool force) {
    // The rules print into the state as the value changes; the fields take what differs.
    GmGoldEditRefresh(&m_edit, force);
    for (uint32_t code : {GOLD_EDIT_CHILD_EDIT_GOLD, GOLD_EDIT_CHILD_EDIT_PLAT}) {
        const char16_t* printed = m_edit.text[code == GOLD_EDIT_CHILD_EDIT_PLAT];
        const uint32_t field = FrameGetChild(ThisFrame(), code);
        char16_t shown[GM_GOLD_PLATINUM_CHARS + 1] = {};
        CtlEditGetText(field, GM_GOLD_PLATINUM_CHARS + 1, shown);
        if (force || std::char_traits<char16_t>::compare(shown, printed, GM_GOLD_PLATINUM_CHARS) != 0)
            CtlEditSetText(field, printed);
    }
}

void GmGoldEdit::Changed(bool changed) {
    Refresh(false);
    if (changed)
        FrameNotify(ThisFrame(), GOLD_EDIT_NOTIFY_VALUE, m_edit.value, 0);
}

void GmGoldEdit::OnFrameEnable(uintptr_t enabled) {
    if (enabled)
        return;
    const uint32_t focus = FrameGetFocus();
    for (uint32_t code : {GOLD_EDIT_CHILD_EDIT_GOLD, GOLD_EDIT_CHILD_EDIT_PLAT})
        if (focus && focus == FrameGetChild(ThisFrame(), code))
            FrameSetFocus(0);
}

void GmGoldEdit::OnFrameChildNotify(uintptr_t wparam) {
    const FrameNotification& n = *(const FrameNotification*)wparam;
    switch (n.childCode) {
    case GOLD_EDIT_CHILD_EDIT_GOLD:
    case GOLD_EDIT_CHILD_EDIT_PLAT:
        if (n.code == CTL_EDIT_NOTIFY_CHANGED) {
            char16_t text[GM_GOLD_PLATINUM_CHARS + 1] = {};
            CtlEditGetText(n.frameId, GM_GOLD_PLATINUM_CHARS + 1, text);
            const GmGoldField field = n.childCode == GOLD_EDIT_CHILD_EDIT_PLAT ? GM_GOLD_FIELD_PLATINUM : GM_GOLD_FIELD_GOLD;
            bool refused = false;
            const bool changed = GmGoldEditType(&m_edit, field, text, &refused);
            // A refused amount: both fields show the old value again.
            if (refused)
                Refresh(true);
            Changed(changed);
        } else if (n.code == CTL_EDIT_NOTIFY_ENTER || n.code == CTL_EDIT_NOTIFY_ESC) {
            FrameSetFocus(0);
        }
        break;
    case GOLD_EDIT_CHILD_SPIN_GOLD:
    case GOLD_EDIT_CHILD_SPIN_PLAT:
        if (n.code == UI_CTL_SPINNER_NOTIFY_DOWN || n.code == UI_CTL_SPINNER_NOTIFY_UP)
            Changed(GmGoldEditSpin(&m_edit, n.childCode == GOLD_EDIT_CHILD_SPIN_PLAT ? GM_GOLD_FIELD_PLATINUM
                                                                                     : GM_GOLD_FIELD_GOLD,
                                   n.code == UI_CTL_SPINNER_NOTIFY_UP));
        break;
    default:
        break;
    }
}

void GmGoldEdit::OnFrameLayout(uintptr_t wparam) {
    // Platinum on the left, gold on the right: field, coin, spinner each.
    const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
    const float side = std::min(msg.clientHeight, 32.0f);
    const float field = std::max((msg.clientWidth - 2 * (side + SPIN_WIDTH)) / 2, 0.0f);
    const uint32_t order[6] = {GOLD_EDIT_CHILD_EDIT_PLAT, GOLD_EDIT_CHILD_ICON_PLAT, GOLD_EDIT_CHILD_SPIN_PLAT,
                               GOLD_EDIT_CHILD_EDIT_GOLD, GOLD_EDIT_CHILD_ICON_GOLD, GOLD_EDIT_CHILD_SPIN_GOLD};
    const float widths[3] = {field, side, SPIN_WIDTH};
    float x = 0;
    for (unsigned i = 0; i < 6; ++i) {
        const float w = widths[i % 3];
        FrameSetRect(FrameGetChild(ThisFrame(), order[i]), {x, 0}, {w, i % 3 == 1 ? side : msg.clientHeight});
        x += w;
    }
}

bool GmGoldEdit::OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
    if (!hdr.param || !*hdr.param)
        return false;
    GmGoldEdit* self = static_cast<GmGoldEdit*>(UiCtlInstanceGet(hdr));
    GmGoldEditState& e = self->m_edit;
    *result = 0;
    switch (hdr.msgId) {
    case GOLD_EDIT_MSG_TRACK: self->Track(wparam != 0); return true;
    case GOLD_EDIT_MSG_GET_VALUE: *(uint32_t*)lparam = e.value; return true;
    case GOLD_EDIT_MSG_GET_MAX: *(uint32_t*)lparam = e.maximum; return true;
    case GOLD_EDIT_MSG_SET_VALUE: GmGoldEditSetValue(&e, (uint32_t)wparam); break;
    case GOLD_EDIT_MSG_SET_TO_MAX: GmGoldEditSetValue(&e, e.maximum); break;
    case GOLD_EDIT_MSG_SET_MAX: GmGoldEditSetMax(&e, (uint32_t)wparam); break;
    case GOLD_EDIT_MSG_SET_MIN: GmGoldEditSetMin(&e, (uint32_t)wparam); break;
    case UI_MSG_GOLD_CHARACTER:
    case UI_MSG_GOLD_STORAGE: self->Recompute(); return true;
    default: return false;
    }
    self->Refresh(false);
    return true;
}

}  // namespace

uint32_t GmGoldEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    // The object reads the frame's style as it is made.
    if (hdr.msgId == FRAME_MSG_CREATE)
        s_creatingStyle = hdr.style;
    return UiCtlInstanceProc<GmGoldEdit>(hdr, wparam, lparam);
}
