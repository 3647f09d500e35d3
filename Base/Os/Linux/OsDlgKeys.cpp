#include "Base/Os/Linux/OsDlgKeys.h"

bool COsDlgKeys::Press(int ctl) {
    if (ctl < 0 || !KeyCanPress(ctl))
        return false;
    KeyPress(ctl);
    return true;
}

bool COsDlgKeys::KeyInput(const OsInputMsg* msg) {
    if (msg->kind == OS_MSG_KEY_UP) {
        if (msg->code == OS_DLG_KEY_ENTER || msg->code == OS_DLG_KEY_SPACE) {
            int pressed = KeyFind(PRESSED);
            if (pressed >= 0 && KeyCanPress(pressed))
                KeyActivate(pressed);
        }
        return true;
    }
    if (msg->kind != OS_MSG_KEY_DOWN)
        return false;
    // A held control keeps the focus where it is until it is released.
    bool anyPressed = KeyFind(PRESSED) >= 0;
    switch (msg->code) {
        case OS_DLG_KEY_ENTER:
            if (!Press(KeyFind(FOCUSED)))
                Press(KeyFind(DEFAULT));
            break;
        case OS_DLG_KEY_SPACE:
            Press(KeyFind(FOCUSED));
            break;
        case OS_DLG_KEY_TAB:
            if (!anyPressed)
                KeyMoveFocus(OsInputIsShiftDown(OS_DLG_KEY_SHIFT) ? -1 : 1);
            break;
        case OS_DLG_KEY_RIGHT:
        case OS_DLG_KEY_DOWN:
            if (!anyPressed)
                KeyMoveFocus(1);
            break;
        case OS_DLG_KEY_LEFT:
        case OS_DLG_KEY_UP:
            if (!anyPressed)
                KeyMoveFocus(-1);
            break;
        default:
            break;
    }
    return true;
}
