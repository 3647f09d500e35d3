#pragma once
// The message box: a modal pop-up dialog with an optional icon, a scrollable mark-up text,
// an optional check box and one to three push buttons, laid out in a fixed pattern. A
// pressed button tells the parent which one and closes the box. The game's skin class on
// top of it answers DLG_MSG_MSG_GET_SKIN with the procedures that restyle its children.

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Child codes.
enum : uint32_t {
    DLG_MSG_CTL_ICON = 0,   // an image control, with any icon style
    DLG_MSG_CTL_TEXT = 1,   // a scroll view whose page is the mark-up text
    DLG_MSG_CTL_BTN2 = 2,
    DLG_MSG_CTL_CHECK = 3,  // a check box, with DLG_MSG_STYLE_BTN_CHECK
    DLG_MSG_CTL_BTN4 = 4,
    DLG_MSG_CTL_BTN5 = 5,
    DLG_MSG_CTL_BTN6 = 6,
};

// The class adds FRAME_STYLE_MODAL and FRAME_STYLE_POPUP itself.
enum : uint32_t {
    DLG_MSG_STYLE_BTN2 = 0x1000,
    DLG_MSG_STYLE_BTN_CHECK = 0x2000,
    DLG_MSG_STYLE_BTN4 = 0x4000,  // only together with DLG_MSG_STYLE_BTN6
    DLG_MSG_STYLE_BTN5 = 0x8000,
    DLG_MSG_STYLE_BTN6 = 0x10000,  // only together with DLG_MSG_STYLE_BTN4
    DLG_MSG_STYLE_ICON2 = 0x20000,  // image 2 of the shared list; wins over the other two
    DLG_MSG_STYLE_ICON1 = 0x40000,
    DLG_MSG_STYLE_ICON0 = 0x80000,  // wins over image 1
    DLG_MSG_STYLE_KEEP_OPEN = 0x100000,  // a pressed button does not destroy the box
    DLG_MSG_STYLE_WIDE = 0x400000,       // base width 560 instead of 360
    DLG_MSG_STYLE_ICON_MASK = DLG_MSG_STYLE_ICON0 | DLG_MSG_STYLE_ICON1 | DLG_MSG_STYLE_ICON2,
};

// lp of DLG_MSG_MSG_GET_SKIN; either may stay null.
struct DlgMsgSkin {
    FrameProc btnProc;   // pushed onto the buttons and the check box
    FrameProc textProc;  // pushed onto the text (child 1)
};

enum : uint32_t {
    DLG_MSG_MSG_GET_SKIN = 85,        // lp: DlgMsgSkin*; sent to itself, answered by a skin
    DLG_MSG_MSG_IS_CHECKED = 86,      // lp: out int32_t; needs DLG_MSG_STYLE_BTN_CHECK
    DLG_MSG_MSG_SET_TEXT = 87,        // wp: coded text
    DLG_MSG_MSG_SET_BTN2_TEXT = 88,   // wp: coded text
    DLG_MSG_MSG_SET_CHECKED = 89,     // wp: state; needs DLG_MSG_STYLE_BTN_CHECK
    DLG_MSG_MSG_SET_CHECK_TEXT = 90,  // wp: coded text
    DLG_MSG_MSG_SET_BTN4_TEXT = 91,   // wp: coded text
    DLG_MSG_MSG_SET_BTN5_TEXT = 92,   // wp: coded text
    DLG_MSG_MSG_SET_BTN6_TEXT = 93,   // wp: coded text
    DLG_MSG_MSG_SET_ICON = 94,        // wp: const CtlImgTexture*; nothing without an icon
};

// 7, 8, 10, 11 and 12 destroy the box after them unless DLG_MSG_STYLE_KEEP_OPEN is set.
enum : uint32_t {
    DLG_MSG_NOTIFY_TEXT = 7,   // data: the anchor id the text reported
    DLG_MSG_NOTIFY_BTN2 = 8,
    DLG_MSG_NOTIFY_CHECK = 9,  // data: 1 checked, 0 unchecked; the box stays
    DLG_MSG_NOTIFY_BTN4 = 10,
    DLG_MSG_NOTIFY_BTN5 = 11,
    DLG_MSG_NOTIFY_BTN6 = 12,
};

// The create param is the coded message text, or null for none.
uint32_t DlgMsgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The icons of every message box, by index; kept until the next call or the quit event.
void DlgMsgSetImageList(HFrameImageList imageList);
// Nothing happens when the box has no child of that code.
void DlgMsgSetButtonText(uint32_t frameId, uint32_t childCode, const char16_t* codedText);
