#include "Client/Ui/Game/Templates/TemplatesWindows.h"

uint32_t TemplatesCodeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t TemplatesLoadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t TemplatesManageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t TemplatesSaveProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
