#include "Client/Ui/Game/Hud/HudWindows.h"

uint32_t GmAnnouncementProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t HelpGuideProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmSelectMissionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmDamageMonitorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmEffectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmLevelProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmMissionProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmMissionStatusItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CompassProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmClockHudProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmPerfProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmAgentStatusProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmAgentSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmGamepadTargetListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmCtlCameraSwipeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmMobileActionClusterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmInputGuideProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmUnlockBlurbProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t AtPartyMarkerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
