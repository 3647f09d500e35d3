#include "Client/Ui/Game/Score/ScoreWindows.h"

uint32_t ScoreChartProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
