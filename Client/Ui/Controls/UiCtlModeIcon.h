#pragma once
// The mode icon: one of four square pictures (cut from one art) with its tooltip text, or
// none. Control message 85 changes the icon; 86 sets (non-zero) or clears the tooltip.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t UI_MODE_ICONS = 4;  // also: no icon
constexpr uint32_t UI_MODE_ICON_NO_TEXT = 100298;
enum : uint32_t {
    UI_CTL_MODE_ICON_MSG_SET = 85,  // wp: icon, at most UI_MODE_ICONS
    UI_CTL_MODE_ICON_MSG_TIP = 86,  // wp: non-zero sets the tooltip, 0 clears it
};

// The icon's image in the art (-1 none) and its tooltip text (UI_MODE_ICON_NO_TEXT none).
int32_t UiCtlModeIconImage(uint32_t icon);
uint32_t UiCtlModeIconText(uint32_t icon);

// The create param is the icon.
uint32_t UiCtlModeIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Tests: the tooltip text the frame shows, 0 when it has none (also while the tip has no text).
uint32_t IUiCtlModeIconTipText(uint32_t frameId);
