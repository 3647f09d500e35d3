#pragma once
// The trade window, the split dialogs, the bundle frame, the dye and stylist windows and the NPC
// interaction dialog.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t GmTradeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmItemSplitProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmBundleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDyeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmHairStyleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmNpcProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
