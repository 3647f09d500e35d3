#pragma once
// The object behind a game window: UiCtlInstanceProc<T> is the frame procedure of a window
// class T derived from UiCtlInstance. The object is made on the frame's create message,
// lives in the class param word (its only owner) and is deleted as T after the destroy
// message. Every frame message goes through OnFrameMessage, which calls the operation that
// answers it and then always passes the message on to FrameDefProc; a class overrides the
// operations it needs (the others are empty). The operations' order is fixed: classes may
// append operations of their own after the last one and call them directly.
//
// T may hide two static hooks: OnClassCreate (the class-create message, to name a base
// class) and OnControlMessage (its own control messages from FRAME_MSG_EX up, answered
// before the object sees them; false passes a message on).

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

class UiCtlInstance {
public:
    UiCtlInstance() = default;
    UiCtlInstance(const UiCtlInstance&) = delete;
    UiCtlInstance& operator=(const UiCtlInstance&) = delete;

    // The window's own frame id.
    uint32_t ThisFrame() const { return m_frameId; }

    // The dispatcher: the message's operation, then FrameDefProc, whose result it returns.
    uint32_t OnFrameMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    // The operations, in their fixed order, each named after the message that calls it.
    virtual void OnFrameUpdate(uintptr_t) {}              // FRAME_MSG_UPDATE
    virtual void OnFrameInputUpdate(uintptr_t) {}         // FRAME_MSG_FRAME_TIME
    virtual void OnFrameDraw(uintptr_t) {}                // FRAME_MSG_RENDER_CONTENT
    virtual void OnFrameKeyChar(uintptr_t) {}             // FRAME_MSG_CHAR
    virtual void OnFrameQuery7(uintptr_t) {}              // FRAME_MSG_CLOSE_QUERY (lparam)
    virtual void OnFrameInitData(uintptr_t) {}            // FRAME_MSG_BUILD_CONTENT
    virtual void OnFrameCreateStyles(uintptr_t, uint32_t) {}  // FRAME_MSG_CREATE, second
    virtual void OnFrameCreate(uintptr_t) {}              // FRAME_MSG_CREATE, first
    virtual void OnFrameUnused8() {}                      // never called
    virtual void OnFrameDestroy() {}                      // FRAME_MSG_DESTROY
    virtual void OnFrameEnable(uintptr_t) {}              // FRAME_MSG_ENABLE
    virtual void OnFrameMsg15(uintptr_t, uintptr_t) {}    // FRAME_MSG_GAMEPAD_ACTION
    virtual void OnFrameMsg19(uintptr_t, uintptr_t) {}    // FRAME_MSG_GAMEPAD_QUERY
    virtual void OnFrameGetRect(uintptr_t) {}             // FRAME_MSG_GET_BORDERS (lparam)
    virtual void OnFrameUnused14(uintptr_t) {}            // never called
    virtual void OnFrameUnused15(uintptr_t) {}            // never called
    virtual void OnFrameKeyDown(uintptr_t) {}             // FRAME_MSG_KEY_DOWN
    virtual void OnFrameKeyBindingsChanged() {}           // FRAME_MSG_KEY_REMAP
    virtual void OnFrameMsg76(uintptr_t) {}               // FRAME_MSG_LANGUAGE
    virtual void OnFrameMsg36(uintptr_t) {}               // FRAME_MSG_MOUSE_DOWN
    virtual void OnFrameMouse37(uintptr_t) {}             // FRAME_MSG_MOUSE_HOVER
    virtual void OnFrameMouseMove(uintptr_t) {}           // FRAME_MSG_MOUSE_MOVE
    virtual void OnFrameMouseButton(uintptr_t) {}         // FRAME_MSG_MOUSE_UP
    virtual void OnFrameMouse47(uintptr_t) {}             // FRAME_MSG_MOUSE_WHEEL
    virtual void OnFrameMouse48(uintptr_t) {}             // FRAME_MSG_MOUSE_WHEEL2
    virtual void OnFrameNet(uintptr_t) {}                 // 79
    virtual void OnFrameChildNotify(uintptr_t) {}         // FRAME_MSG_CHILD_NOTIFY
    virtual void OnFrameNotify(uintptr_t, uintptr_t) {}   // FRAME_MSG_NOTIFY
    virtual void OnFrameRect(uintptr_t) {}                // FRAME_MSG_RECT_CHANGED
    virtual void OnFramePrepare(uintptr_t) {}             // FRAME_MSG_PREPARE
    virtual void OnFrameRender3d(uintptr_t) {}            // FRAME_MSG_RENDER_3D
    virtual void OnFrameShow(uintptr_t) {}                // FRAME_MSG_SHOW
    virtual void OnFrameLayout(uintptr_t) {}              // FRAME_MSG_LAYOUT
    virtual void OnFrameMeasure(uintptr_t) {}             // FRAME_MSG_MEASURE
    virtual void OnFrameText(uintptr_t) {}                // FRAME_MSG_TEXT_DECODED
    virtual void OnFrameTimer(uintptr_t) {}               // FRAME_MSG_TIMER

    uint32_t m_frameId = 0;

protected:
    // Deleted only as its concrete class, by the class's frame procedure.
    ~UiCtlInstance() = default;
};

// The object in the class param word; stops without a param word ("hdr.param") or with an
// empty one ("ptr").
UiCtlInstance* UiCtlInstanceGet(const FrameMsgHdr& hdr);

template <class T>
uint32_t UiCtlInstanceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId >= FRAME_MSG_EX) {
        uint32_t result = 0;
        if (T::OnControlMessage(hdr, wparam, lparam, &result))
            return result;
    } else if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        T::OnClassCreate(*(const FrameClassCreate*)wparam);
        return 0;
    } else if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT_MSG(hdr.param && !*hdr.param, "!*hdr.param");
        *hdr.param = (uintptr_t) static_cast<UiCtlInstance*>(new T);
        UiCtlInstanceGet(hdr)->m_frameId = hdr.frameId;
    }
    if (!hdr.param || !*hdr.param)
        return 0;
    ((UiCtlInstance*)*hdr.param)->OnFrameMessage(hdr, wparam, lparam);
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        // Deleted as its own class, which is why the base needs no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
        delete static_cast<T*>(UiCtlInstanceGet(hdr));
#pragma GCC diagnostic pop
        *hdr.param = 0;
    }
    return 0;
}
