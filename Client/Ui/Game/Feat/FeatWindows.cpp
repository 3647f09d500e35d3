#include "Client/Ui/Game/Feat/FeatWindows.h"

uint32_t FeatBoardProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
