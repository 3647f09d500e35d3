#include "Client/Ui/Game/Social/NameConfirm.h"

#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <math.h>
#include <vector>

namespace {
constexpr float TEXT_WIDTH = 300, BUTTON_WIDTH = 120, MIN_WIDTH = 240;
constexpr uint32_t CLICK = 7;

Vec2 Measured(uint32_t frame, float width) {
    FrameMarginsParams params = {};
    params.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
    params.width = width;
    FrameBox margins = {0, 0, width, 10000};
    Vec2 occupied = {0, 0};
    if (frame)
        FrameMarginsAddOccupied(frame, FrameMargins::TOP | FrameMargins::LEFT, &margins, &occupied, &params);
    return occupied;
}
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0;
}
}  // namespace

bool NameConfirmMatches(const char16_t* typed, const char16_t* name) {
    if (!typed || !name)
        return false;
    // Blanks only: the names' own normalisation also changes capitals, and a name typed in
    // other capitals is not the name.
    std::vector<char16_t> text;
    bool blank = false;
    for (unsigned i = 0; typed[i]; ++i) {
        if (IsBlank(typed[i])) {
            blank = !text.empty();
            continue;
        }
        if (blank)
            text.push_back(u' ');
        blank = false;
        text.push_back(typed[i]);
    }
    text.push_back(0);
    for (unsigned i = 0;; ++i) {
        if (text[i] != name[i])
            return false;
        if (!name[i])
            return true;
    }
}

void NameConfirmOnChildNotify(uint32_t dialog, const char16_t* name, const FrameNotification& n) {
    switch (n.childCode) {
    case NAME_CONFIRM_CHILD_EDIT:
        if (n.code == CTL_EDIT_NOTIFY_CHANGED) {
            uint32_t edit = FrameGetChild(dialog, NAME_CONFIRM_CHILD_EDIT);
            uint32_t length = CtlEditGetTextLength(edit);
            std::vector<char16_t> typed(length + 1, 0);
            CtlEditGetText(edit, length + 1, typed.data());
            FrameEnable(FrameGetChild(dialog, NAME_CONFIRM_CHILD_OK), NameConfirmMatches(typed.data(), name));
        }
        break;
    case NAME_CONFIRM_CHILD_OK:
    case NAME_CONFIRM_CHILD_CANCEL:
        if (n.code != CLICK)
            break;
        if (n.childCode == NAME_CONFIRM_CHILD_OK)
            FrameNotify(dialog, NAME_CONFIRM_NOTIFY_OK, (uintptr_t)name, 0);
        else
            FrameNotify(dialog, NAME_CONFIRM_NOTIFY_CANCEL, 0, 0);
        // The parent may have destroyed the dialog already.
        if (FrameIsValid(dialog))
            FrameDestroy(dialog);
        break;
    default:
        break;
    }
}

void NameConfirmMeasure(uint32_t dialog, const FrameMeasureMsg& msg) {
    Vec2 prompt = Measured(FrameGetChild(dialog, NAME_CONFIRM_CHILD_PROMPT), TEXT_WIDTH);
    Vec2 edit = Measured(FrameGetChild(dialog, NAME_CONFIRM_CHILD_EDIT), TEXT_WIDTH);
    Vec2 ok = Measured(FrameGetChild(dialog, NAME_CONFIRM_CHILD_OK), BUTTON_WIDTH);
    Vec2 cancel = Measured(FrameGetChild(dialog, NAME_CONFIRM_CHILD_CANCEL), BUTTON_WIDTH);
    float line = FrameGetFontHeight(dialog);
    msg.size->x = fmaxf(fmaxf(fmaxf(prompt.x, edit.x), fmaxf(ok.x, cancel.x)), MIN_WIDTH);
    msg.size->y = prompt.y + line + edit.y + line + fmaxf(ok.y, cancel.y);
}
