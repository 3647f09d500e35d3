#include "Client/Ui/Controls/UiCtlHideUi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/UiReconnect.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t STYLE_CHECK = 0x10000;
constexpr float DELAY_SECONDS = 1.0f;
constexpr uint32_t TEXT_SPACE = 8;
// Mouse, key and gamepad input of the application's event context.
const unsigned INPUT_EVENTS[] = {EVENT_MOUSE_MOVE, EVENT_MOUSE_DOWN, EVENT_KEY_DOWN, EVENT_PAD_BUTTON_DOWN,
                                 EVENT_PAD_AXIS};

class CHideUi;
CHideUi* s_instance;

void OnInput(const EventHeader*, const void*);

class CHideUi : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.baseProc = UiCtlBtnProc;
        *create.style |= STYLE_CHECK;
    }

    void OnCreate(uintptr_t) {
        if (s_instance)
            FrameDestroy(s_instance->ThisFrame());
        s_instance = this;
        SetLabel(false);
    }

    void OnDestroy() {
        if (!m_shown)
            Show(true);
        Unwatch();
        if (s_instance != this)
            AssertFail("s_instance == this", ASSERT_FILE, __LINE__);
        s_instance = nullptr;
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        switch (hdr.msgId) {
        case FRAME_MSG_NOTIFY: {
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.frameId != ThisFrame())
                break;
            if (n.code == CTL_BTN_NOTIFY_CHECKED)
                Arm();
            else if (n.code == CTL_BTN_NOTIFY_UNCHECKED)
                Stop();
            break;
        }
        case UI_CTL_HIDE_UI_MSG_WATCH:
            // The button's own check message: it checks the button as well.
            if (wparam)
                Arm();
            else
                Stop();
            break;
        case FRAME_MSG_FRAME_TIME:
            Tick();
            break;
        default:
            break;
        }
        return false;
    }

    void OnTimer(uintptr_t wparam) {
        const FrameMsgTimer& timer = *(const FrameMsgTimer*)wparam;
        if (timer.code != UI_CTL_HIDE_UI_TIMER_DELAY)
            AssertFail("msg.code == TIMER_COUNTDOWN_DELAY", ASSERT_FILE, __LINE__);
        if (!CtlBtnIsChecked(ThisFrame()))
            return;
        ClockSet(&m_clock, -UI_CTL_HIDE_UI_COUNTDOWN);
        m_counting = true;
        SetLabel(true);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
    }

    void Input() {
        EndCountdown();
        if (!m_shown)
            Show(true);
        FrameStopTimer(ThisFrame(), UI_CTL_HIDE_UI_TIMER_DELAY);
        FrameSetTimer(ThisFrame(), UI_CTL_HIDE_UI_TIMER_DELAY, DELAY_SECONDS);
    }

private:
    void Arm() {
        if (!m_watching)
            for (unsigned id : INPUT_EVENTS)
                EventSetHandler(id, OnInput, 0);
        m_watching = true;
        FrameStopTimer(ThisFrame(), UI_CTL_HIDE_UI_TIMER_DELAY);
        FrameSetTimer(ThisFrame(), UI_CTL_HIDE_UI_TIMER_DELAY, DELAY_SECONDS);
    }

    void Stop() {
        EndCountdown();
        FrameStopTimer(ThisFrame(), UI_CTL_HIDE_UI_TIMER_DELAY);
        Unwatch();
    }

    void Unwatch() {
        if (m_watching)
            for (unsigned id : INPUT_EVENTS)
                EventRemoveHandler(id, OnInput);
        m_watching = false;
    }

    void EndCountdown() {
        FrameUnregisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
        m_counting = false;
        SetLabel(false);
    }

public:
    bool IsCounting() const { return m_counting; }

private:

    void Tick() {
        if (ClockAdvance(&m_clock, FrameGetFrameTime()))
            SetLabel(true);
        if (m_clock.value < 0)
            return;
        EndCountdown();
        if (m_shown)
            Show(false);
    }

    void Show(bool show) {
        m_shown = show;
        FrameShowInterface(show);
        FrameShowCursor(show);
    }

    void SetLabel(bool counting) {
        CtlBtnSetCodedText(ThisFrame(), UiCtlHideUiLabel(counting, ClockSeconds(&m_clock)));
    }

    UiClock m_clock;
    bool m_shown = true;
    bool m_watching = false;
    bool m_counting = false;
};

void OnInput(const EventHeader*, const void*) {
    if (!s_instance)
        AssertFail("ptr", ASSERT_FILE, __LINE__);
    s_instance->Input();
}

}  // namespace

uint32_t UiCtlHideUiProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CHideUi>(hdr, wparam, lparam);
}

bool IUiCtlHideUiIsCounting() {
    return s_instance && s_instance->IsCounting();
}

uint32_t UiCtlHideUiGetFrame() {
    return s_instance ? s_instance->ThisFrame() : 0;
}

const char16_t* UiCtlHideUiLabel(bool counting, int32_t seconds) {
    if (!counting)
        return TextBuildCoded(UI_CTL_HIDE_UI_TEXT);
    static TArray<char16_t> s_label;
    UiClock clock;
    ClockSet(&clock, seconds);
    TArray<char16_t> time;
    TextBufferSet(&s_label, UI_CTL_HIDE_UI_TEXT);
    TextBufferAppendArgs(&s_label, TEXT_SPACE, {{TEXT_PARAM_STR1, u" "}});
    TextBufferConcatCoded(&s_label, ClockText(&clock, &time));
    return s_label.Ptr();
}
