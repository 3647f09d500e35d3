#pragma once
// The skill windows and HUD frames the game view opens or creates: the attributes, the deck builder,
// skill capture, placement and tome, the skill bar, monitor, upkeep and warm-up, the weapon bar and the touch
// joystick.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t AttribFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t DeckBuilderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkCaptureProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkPlaceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkTomeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkMonitorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkWarmupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSkUpkeepProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmWeaponBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCtlVirtualJoystickProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
