#pragma once
// What every option page shares: a window object whose layout builder is rebuilt by the
// page's Arrange, once, a tick after one of its controls reported a new size (so a burst of
// size changes costs one rebuild), and at once when the interface language changes.
//
// T derives from CDlgOptPage<T>, gives Arrange() (fills m_layout from empty) and may give
// OnControl(notification) for its controls' notifies and OnPageMessage for other messages.

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrTimer.h"

#include <stdint.h>

constexpr uint32_t DLG_OPT_TIMER_RELAYOUT = 0x7e1a;
// Option pages tell their parent of a change by this code.
constexpr uint32_t DLG_OPT_NOTIFY_CHANGED = 7;
// The check-box look's notifies.
constexpr uint32_t DLG_OPT_NOTIFY_CHECKED = 8;
constexpr uint32_t DLG_OPT_NOTIFY_UNCHECKED = 9;

template <class T>
class CDlgOptPage : public CCtlInstance {
public:
    explicit CDlgOptPage(uint32_t firstNonControl) : m_firstNonControl(firstNonControl) {}

    void OnControl(const FrameNotification&) {}
    bool OnPageMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code == FRAME_NOTIFY_LAYOUT && n.childCode < m_firstNonControl && !m_relayoutPending) {
            m_relayoutPending = true;
            FrameSetTimer(ThisFrame(), DLG_OPT_TIMER_RELAYOUT, 0);
        }
        static_cast<T*>(this)->OnControl(n);
    }

    void OnTimer(uintptr_t wparam) {
        if (((const FrameMsgTimer*)wparam)->code == DLG_OPT_TIMER_RELAYOUT)
            Relayout();
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId == FRAME_MSG_LANGUAGE)
            Relayout();
        return static_cast<T*>(this)->OnPageMessage(hdr, wparam, lparam, result);
    }

    void Relayout() {
        m_layout.Reset();
        static_cast<T*>(this)->Arrange();
        FrameInvalidateLayout(ThisFrame());
        FrameUpdateLayout(ThisFrame());
        m_relayoutPending = false;
    }

    bool IsRelayoutPending() const { return m_relayoutPending; }

protected:
    uint32_t m_firstNonControl;
    bool m_relayoutPending = false;
};
