#pragma once
// The button: push button, check box and radio button in one control, with an optional
// image from a frame image list and an optional label (coded or plain) whose character
// after '_' is its keyboard mnemonic. It is pushed while the primary button holds it down
// over it, clicks on the release (or on the press), and tells its parent about clicks and
// check changes. Skins subclass it: they answer CTL_BTN_MSG_GET_CHECK_METRICS and draw
// CTL_BTN_PART_CHECK, the check box or radio mark.

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CTL_BTN_STYLE_ESC_KEY = 0x2000,      // Esc clicks it, before the focus frame
    CTL_BTN_STYLE_DEFAULT_KEY = 0x4000,  // Return and numpad Enter click it before the focus frame; Space too
    CTL_BTN_STYLE_CHECKBOX = 0x10000,
    CTL_BTN_STYLE_CLICK_ON_PRESS = 0x20000,
    CTL_BTN_STYLE_PUSHLIKE = 0x40000,  // no check image although a check box or radio button
    CTL_BTN_STYLE_RADIO = 0x80000,
    CTL_BTN_STYLE_GROUP = 0x100000,    // starts a radio group, which ends before the next such sibling
    CTL_BTN_STYLE_WIDE_MASK = 0x600000,  // minimum width in label heights: 3, 4.5 or 6
    CTL_BTN_STYLE_ENTER_KEY = 0x800000,  // Return, numpad Enter and Space click it, after the focus frame
};

enum : uint32_t {
    CTL_BTN_MSG_CLICK = 85,
    CTL_BTN_MSG_SET_CHECKED = 86,     // wp: bool; no notify
    CTL_BTN_MSG_GET_CHECKED = 87,     // lp: out int
    CTL_BTN_MSG_GET_PUSHED = 88,      // lp: out int
    CTL_BTN_MSG_SET_IMAGE_INDEX = 89, // wp: index
    CTL_BTN_MSG_SET_IMAGE_LIST = 90,  // wp: HFrameImageList or null; the button keeps a duplicate
    CTL_BTN_MSG_SET_CODED_TEXT = 91,  // wp: coded text
    CTL_BTN_MSG_SET_BLINK = 92,       // wp: const float* period in seconds, null stops
    CTL_BTN_MSG_SET_TEXT = 93,        // wp: plain text
    // wp: TextLayoutRequest*, sent to itself for the label; userValue bit 0 hides it.
    CTL_BTN_MSG_RENDER_LABEL = 94,
    // lp: CtlBtnCheckMetrics*, zeroed; sent to itself, answered only by a skin.
    CTL_BTN_MSG_GET_CHECK_METRICS = 95,
};

enum : uint32_t {
    CTL_BTN_NOTIFY_CLICKED = 7,    // every click, after any check change
    CTL_BTN_NOTIFY_CHECKED = 8,    // a click checked it
    CTL_BTN_NOTIFY_UNCHECKED = 9,  // a click unchecked a check box
};

// Image placement modes of CtlBtnCheckMetrics.
enum : int32_t {
    CTL_BTN_IMAGE_OWN_SIZE = 0,  // at x 0, centred vertically
    CTL_BTN_IMAGE_STRETCH = 1,   // over the frame less the insets
    CTL_BTN_IMAGE_GROW = 2,      // scaled up to cover the frame, never down, centred
    CTL_BTN_IMAGE_SHRINK = 3,    // scaled down to fit the frame, never up, centred
};

struct CtlBtnCheckMetrics {
    float checkHeight;
    float checkWidth;
    float gap;  // between the check image and the label
    int32_t imagePlacement;
    float insets[4];  // x0, y0, x1, y1
};

// The content element a skin draws into layer 4 over the check rect.
constexpr uint32_t CTL_BTN_PART_CHECK = 1;

uint32_t CtlBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Messages 86 to 88; they serve every control whose messages 86 to 88 have this shape.
void CtlBtnSetChecked(uint32_t frameId, int32_t checked);
int32_t CtlBtnIsChecked(uint32_t frameId);
int32_t CtlBtnIsPushed(uint32_t frameId);
void CtlBtnSetImage(uint32_t frameId, HFrameImageList imageList, uint32_t imageIndex);
void CtlBtnSetCodedText(uint32_t frameId, const char16_t* codedText);
void CtlBtnSetText(uint32_t frameId, const char16_t* text);

// The frame key code of a label's mnemonic (the character after its first '_'), or -1.
int32_t CtlBtnGetMnemonicKey(const char16_t* label);
