#pragma once
// The engine's window objects without virtual calls: CtlInstanceProc<T> is the frame
// procedure of a class whose state is one T per frame, made on the frame's create message
// and deleted after its destroy message, reached through the class param word. T derives
// from CCtlInstance and hides the handlers it wants (an empty one does nothing); the layout
// builder bound to the frame arranges and measures the frame's children unless T answers
// those messages itself, and a child's size notification queues one relayout.
//
//     class CMyPanel : public CCtlInstance {
//     public:
//         void OnCreate(uintptr_t createParam) { ... build m_layout ... }
//     };
//     FrameCreate(parent, 0, code, CtlInstanceProc<CMyPanel>, 0, nullptr);

#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlLayout.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"

#include <stdint.h>

class CCtlInstance {
public:
    CCtlInstance() = default;
    CCtlInstance(const CCtlInstance&) = delete;
    CCtlInstance& operator=(const CCtlInstance&) = delete;

    uint32_t ThisFrame() const { return m_frameId; }

    // The handlers; a class hides those it needs.
    // FRAME_MSG_CLASS_CREATE: name a base class (none by default).
    static void OnClassCreate(const FrameClassCreate&) {}
    void OnCreate(uintptr_t) {}
    void OnDestroy() {}
    void OnChildNotify(const FrameNotification&) {}
    void OnTimer(uintptr_t) {}
    // Any other message, before the defaults: true answers it with *result.
    bool OnMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    uint32_t m_frameId = 0;
    Ui::CLayout m_layout;
};

// The object held in the class param word; stops when the header has no param word or the
// word is empty.
CCtlInstance* CtlInstanceGet(const FrameMsgHdr& hdr);

template <class T>
T* CtlInstanceGetAs(const FrameMsgHdr& hdr) {
    return static_cast<T*>(CtlInstanceGet(hdr));
}

// The layout builder's answers, shared by every class.
void ICtlInstanceLayout(CCtlInstance* object, const FrameLayoutMsg& msg);
void ICtlInstanceMeasure(CCtlInstance* object, const FrameMeasureMsg& msg);

template <class T>
uint32_t CtlInstanceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        T::OnClassCreate(*(const FrameClassCreate*)wparam);
        return 0;
    case FRAME_MSG_CLASS_REGISTER:
    case FRAME_MSG_CLASS_UNREGISTER:
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(hdr.param && !*hdr.param, "!*hdr.param");
        T* ptr = new T;
        *hdr.param = (uintptr_t)static_cast<CCtlInstance*>(ptr);
        CTL_CHECK(CtlInstanceGetAs<T>(hdr) == ptr, "Ptr(hdr) == ptr");
        ptr->m_frameId = hdr.frameId;
        ptr->m_layout.SetFrame(hdr.frameId);
        ptr->OnCreate(*(const uintptr_t*)wparam);
        return FrameDefProc(hdr, wparam, lparam);
    }
    default:
        break;
    }
    CTL_CHECK(!hdr.param || *hdr.param, "hdr.param == NULL || *hdr.param != NULL");
    if (!hdr.param)
        return FrameDefProc(hdr, wparam, lparam);
    T* object = CtlInstanceGetAs<T>(hdr);
    uint32_t result = 0;
    if (object->OnMessage(hdr, wparam, lparam, &result))
        return result;
    switch (hdr.msgId) {
    case FRAME_MSG_DESTROY: {
        object->OnDestroy();
        result = FrameDefProc(hdr, wparam, lparam);
        delete CtlInstanceGetAs<T>(hdr);
        *hdr.param = 0;
        return result;
    }
    case FRAME_MSG_LAYOUT:
        ICtlInstanceLayout(object, *(const FrameLayoutMsg*)wparam);
        return 0;
    case FRAME_MSG_MEASURE:
        ICtlInstanceMeasure(object, *(const FrameMeasureMsg*)wparam);
        return 0;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& notification = *(const FrameNotification*)wparam;
        if (notification.code == FRAME_NOTIFY_LAYOUT)
            FrameInvalidateLayout(hdr.frameId);
        object->OnChildNotify(notification);
        break;
    }
    case FRAME_MSG_TIMER:
        object->OnTimer(wparam);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
