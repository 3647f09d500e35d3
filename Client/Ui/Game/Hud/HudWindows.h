#pragma once
// The HUD frames and windows of the agent interaction the game view opens or creates: the
// announcement, help guide, mission selection, damage monitor, effects, level and mission progress,
// mission status items, compass, clock, performance line, status bars, target, gamepad target list,
// touch camera zone, mobile action cluster, input guide, unlock blurb and party markers.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t GmAnnouncementProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t HelpGuideProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmSelectMissionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmDamageMonitorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmEffectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmLevelProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMissionProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMissionStatusItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CompassProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmClockHudProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmPerfProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentStatusProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmGamepadTargetListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCtlCameraSwipeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMobileActionClusterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmInputGuideProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmUnlockBlurbProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t AtPartyMarkerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
