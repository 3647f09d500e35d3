#pragma once
// The game's dialog chrome: pushed on a frame (FrameSubclass) with the style bits below as
// its class flags, it reserves the borders, answers the non-client hit test (move, resize,
// close, pin), registers the two close keys and keeps a tint colour in its class word. It
// keeps no object of its own.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CTL_DLG_CLOSE = 0x1,           // close button and close keys
    UI_CTL_DLG_NO_CLOSE_KEYS = 0x2,   // never the close keys nor the gamepad key cap
    UI_CTL_DLG_NO_EVENT = 0x4,        // no chrome event at the end of a move or resize
    UI_CTL_DLG_SIZE_X = 0x8,          // resize grip, width
    UI_CTL_DLG_SIZE_Y = 0x10,         // resize grip, height
    UI_CTL_DLG_THIN = 0x20,           // no outer margin
    UI_CTL_DLG_TITLE = 0x40,          // title bar; implied by either resize bit
    UI_CTL_DLG_FAINT_BORDER = 0x80,   // the plain border in faint white
    UI_CTL_DLG_PIN = 0x100,           // pin button
    UI_CTL_DLG_FILL_SCREEN = 0x200,   // the root's client area less 8 on every side
};

// Control message: wparam points to an ARGB tint; a changed tint redraws the frame.
constexpr uint32_t UI_CTL_DLG_MSG_SET_TINT = 0x7FFFFFFF;

// The keys that close a chrome frame (key actions).
enum : uint32_t {
    UI_CTL_DLG_KEY_CLOSE = 9,
    UI_CTL_DLG_KEY_CLOSE_PAD = 302,
};

// The flag preference that keeps the first close key free for other uses.
constexpr unsigned UI_CTL_DLG_PREF_FLAG_KEEP_ESCAPE = 69;

// The chrome's arts by data file id: the button images (eight 16 by 16 cells in 128 by 16:
// close, hot, pressed; pin, hot, pinned, pinned hot), the plain border and the five bodies
// (128 by 128), the title strip (128 by 32).
enum : uint32_t {
    UI_CTL_DLG_ART_BUTTONS = 0x1F400,
    UI_CTL_DLG_ART_BORDER,
    UI_CTL_DLG_ART_TITLE,
    UI_CTL_DLG_ART_BODY_FIXED,
    UI_CTL_DLG_ART_BODY_BOTH,
    UI_CTL_DLG_ART_BODY_HEIGHT,
    UI_CTL_DLG_ART_BODY_WIDTH,
    UI_CTL_DLG_ART_BODY_TINTED,
};

// UI_MSG_DIALOG_CHROME_EVENT's payload: sent when the user ends a move or a resize of a
// chrome frame and whenever its pin toggles, so its placement can be stored.
struct UiDialogChromeEvent {
    uint32_t frameId;
};

uint32_t UiCtlDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The close-key rule with its two conditions given: enabled (the frame has a close button)
// and allowed (its keys may be registered). A pinned frame never keeps the keys.
void UiCtlDlgSetCloseKeys(uint32_t frameId, bool enabled, bool allowed);

// The chrome's own side: the title bar's text, the title with the hot-key text in brackets
// when there is one and the gamepad is not in use, at most UI_CTL_DLG_TITLE_MAX units.
constexpr unsigned UI_CTL_DLG_TITLE_MAX = 64;
void IUiCtlDlgGetTitleText(uint32_t frameId, char16_t out[UI_CTL_DLG_TITLE_MAX + 1]);

// Whether the chrome shows the gamepad's key cap of its close key (action 302) beside its
// close button: in gamepad mode, with the close keys, while not pinned.
bool UiCtlDlgShowsKeyCap(uint32_t style, bool gamepadMode, bool pinned);
