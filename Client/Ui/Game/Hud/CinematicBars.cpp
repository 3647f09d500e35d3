#include "Client/Ui/Game/Hud/CinematicBars.h"

// The bars draw nothing of their own until the cinematic layout styles them.
uint32_t CinematicBarsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
