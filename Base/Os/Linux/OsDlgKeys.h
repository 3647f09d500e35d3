#pragma once
// The keyboard of the program's own dialog windows, alike in each: Enter presses the focused
// control when it can be pressed, else the default one; Space presses the focused one; Tab
// (backward with Shift) and the arrow keys move the focus while nothing is pressed; releasing
// Enter or Space activates the pressed control.

#include "Base/Os/Linux/OsInput.h"

// The key codes of the input records the dialogs answer to.
enum : int {
    OS_DLG_KEY_SHIFT = 2,
    OS_DLG_KEY_ENTER = 20,
    OS_DLG_KEY_SPACE = 21,
    OS_DLG_KEY_TAB = 22,
    OS_DLG_KEY_DOWN = 28,
    OS_DLG_KEY_LEFT = 29,
    OS_DLG_KEY_RIGHT = 30,
    OS_DLG_KEY_UP = 31,
};

// A window's controls as its keyboard sees them: by index in the window's order, -1 for none.
class COsDlgKeys {
public:
    enum State { FOCUSED, DEFAULT, PRESSED };

    // Key downs and ups; false for every other kind of record, which the window handles.
    bool KeyInput(const OsInputMsg* msg);

protected:
    ~COsDlgKeys() = default;
    // The first control in that state.
    virtual int KeyFind(State state) = 0;
    virtual bool KeyCanPress(int ctl) = 0;
    // Marks a control that can be pressed as pressed.
    virtual void KeyPress(int ctl) = 0;
    // step 1 forward, -1 backward.
    virtual void KeyMoveFocus(int step) = 0;
    // Releases every control and runs the command of ctl, which was pressed.
    virtual void KeyActivate(int ctl) = 0;

private:
    bool Press(int ctl);
};
