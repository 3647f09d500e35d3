#include "Client/Ui/Game/PvpItem/PvpItemWindows.h"

uint32_t PvpItemCreateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
