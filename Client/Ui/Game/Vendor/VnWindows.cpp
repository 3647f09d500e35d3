#include "Client/Ui/Game/Vendor/VnWindows.h"

uint32_t VnFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
