#pragma once
// The root's three window buttons (exit, restore, minimise): buttons whose faces come from
// one image list shared by the class, loaded with the first button and freed with the last.

#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The buttons' styles; the class tells them apart by the style bits above 0x40000.
constexpr uint32_t UI_WINDOW_BUTTON_STYLE_EXIT = 0x40000;
constexpr uint32_t UI_WINDOW_BUTTON_STYLE_RESTORE = 0x2040000;
constexpr uint32_t UI_WINDOW_BUTTON_STYLE_MIN = 0x1040000;

// The faces' art by data file id: six 21 by 21 cells cut from 128 by 32 (exit, restore and
// minimise, each normal then hot).
constexpr uint32_t UI_WINDOW_BUTTON_ART = 0x1F4F0;

uint32_t UiWindowButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The class's image list while a button exists, else null.
HFrameImageList IUiWindowButtonGetImages();
// The face a button shows: the image index of its kind, hot (hovered or pressed) or not.
uint32_t UiWindowButtonImage(uint32_t style, bool hot);
