#include "Client/Ui/Game/AutoTourn/AtnWindows.h"

uint32_t AtnMainProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
