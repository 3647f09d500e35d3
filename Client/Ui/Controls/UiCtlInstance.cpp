#include "Client/Ui/Controls/UiCtlInstance.h"

UiCtlInstance* UiCtlInstanceGet(const FrameMsgHdr& hdr) {
    ASSERT_MSG(hdr.param, "hdr.param");
    UiCtlInstance* ptr = (UiCtlInstance*)*hdr.param;
    ASSERT(ptr);
    return ptr;
}

uint32_t UiCtlInstance::OnFrameMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT: OnFrameDraw(wparam); break;
    case FRAME_MSG_CHAR: OnFrameKeyChar(wparam); break;
    case FRAME_MSG_CLOSE_QUERY: OnFrameQuery7(lparam); break;
    case FRAME_MSG_BUILD_CONTENT: OnFrameInitData(wparam); break;
    case FRAME_MSG_CREATE:
        OnFrameCreate(wparam);
        OnFrameCreateStyles(wparam, hdr.flags);
        break;
    case FRAME_MSG_DESTROY: OnFrameDestroy(); break;
    case FRAME_MSG_ENABLE: OnFrameEnable(wparam); break;
    case FRAME_MSG_GAMEPAD_ACTION: OnFrameMsg15(wparam, lparam); break;
    case FRAME_MSG_GAMEPAD_QUERY: OnFrameMsg19(wparam, lparam); break;
    case FRAME_MSG_GET_BORDERS: OnFrameGetRect(lparam); break;
    case FRAME_MSG_KEY_DOWN: OnFrameKeyDown(wparam); break;
    case FRAME_MSG_MOUSE_DOWN: OnFrameMsg36(wparam); break;
    case FRAME_MSG_MOUSE_HOVER: OnFrameMouse37(wparam); break;
    case FRAME_MSG_MOUSE_MOVE: OnFrameMouseMove(wparam); break;
    case FRAME_MSG_MOUSE_UP: OnFrameMouseButton(wparam); break;
    case FRAME_MSG_MOUSE_WHEEL: OnFrameMouse47(wparam); break;
    case FRAME_MSG_MOUSE_WHEEL2: OnFrameMouse48(wparam); break;
    case FRAME_MSG_CHILD_NOTIFY: OnFrameChildNotify(wparam); break;
    case FRAME_MSG_NOTIFY: OnFrameNotify(wparam, lparam); break;
    case FRAME_MSG_RECT_CHANGED: OnFrameRect(wparam); break;
    case FRAME_MSG_RENDER_3D: OnFrameRender3d(wparam); break;
    case FRAME_MSG_SHOW: OnFrameShow(wparam); break;
    case FRAME_MSG_LAYOUT: OnFrameLayout(wparam); break;
    case FRAME_MSG_MEASURE: OnFrameMeasure(wparam); break;
    case FRAME_MSG_TEXT_DECODED: OnFrameText(wparam); break;
    case FRAME_MSG_TIMER: OnFrameTimer(wparam); break;
    case FRAME_MSG_UPDATE: OnFrameUpdate(wparam); break;
    case FRAME_MSG_FRAME_TIME: OnFrameInputUpdate(wparam); break;
    case FRAME_MSG_KEY_REMAP: OnFrameKeyBindingsChanged(); break;
    case FRAME_MSG_LANGUAGE: OnFrameMsg76(wparam); break;
    case FRAME_MSG_POSTED: OnFrameNet(wparam); break;
    case FRAME_MSG_PREPARE: OnFramePrepare(wparam); break;
    default: break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
