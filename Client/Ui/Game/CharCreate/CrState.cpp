#include "Client/Ui/Game/CharCreate/CrState.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrSound.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

namespace {

constexpr uint32_t LABELS[CREATE_STATES] = {348, 349, 351, 346, 347, 350};
constexpr float LABEL_DROP = 9, BAR_EXTRA = 16;
// The bar and markers stand in for the indicator's art, which is game data.
constexpr uint32_t BAR_COLOR = 0xc0302010, MARKER_COLOR = 0xff807060, DONE_COLOR = 0xffffeab8;

enum : uint32_t { LOOK_LATER = 0, LOOK_CURRENT = 1, LOOK_DONE = 2 };

class CStep : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        const CrStateStepParam* p = (const CrStateStepParam*)param;
        ASSERT_MSG(p && p->step < CREATE_STATES, "step < CREATE_STATES");
        ASSERT_MSG(p->layoutType < CR_STATE_LAYOUT_TYPES, "layoutType < LAYOUT_TYPES");
        m_step = p->step;
        m_layoutType = p->layoutType;
        uint32_t label = FrameCreate(ThisFrame(), 0, CR_STATE_STEP_CHILD_LABEL, CtlTextProc,
                                     (uintptr_t)TextBuildCoded(LABELS[m_step]), u"Label");
        FrameSetTextStyle(label, 7);
        FrameSetMouseFlags(ThisFrame(), 1, 0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case CR_STATE_STEP_MSG_SET_CURRENT:
            m_current = (uint32_t)wparam;
            FrameShow(Label(), m_current == m_step);
            FrameInvalidate(ThisFrame());
            FrameInvalidateLayout(ThisFrame());
            *result = 0;
            return true;
        case CR_STATE_STEP_MSG_GET_LOOK: *result = Look(); return true;
        case FRAME_MSG_BUILD_CONTENT:
            if (wparam && (((const FrameBuildContentMsg*)wparam)->layers & 1))
                Build(*(const FrameBuildContentMsg*)wparam);
            return false;
        case FRAME_MSG_MEASURE:
            if (wparam)
                *((const FrameMeasureMsg*)wparam)->size = Measure();
            return true;
        case FRAME_MSG_LAYOUT:
            if (wparam)
                Layout(*(const FrameLayoutMsg*)wparam);
            return true;
        default: return false;
        }
    }

private:
    uint32_t Label() const { return FrameGetChild(ThisFrame(), CR_STATE_STEP_CHILD_LABEL); }
    uint32_t Look() const {
        if (m_current == m_step)
            return LOOK_CURRENT;
        return m_step < m_current && m_current < CREATE_STATES ? LOOK_DONE : LOOK_LATER;
    }
    Vec2 LabelSize() const { return FrameMeasure(Label(), Vec2{400, 64}); }
    Vec2 Measure() const {
        if (Look() != LOOK_CURRENT)
            return Vec2{CR_STATE_MARKER, CR_STATE_MARKER};
        Vec2 label = LabelSize();
        float width = label.x + BAR_EXTRA > CR_STATE_MARKER ? label.x + BAR_EXTRA : CR_STATE_MARKER;
        return Vec2{width, CR_STATE_MARKER};
    }
    // The label centred, 9 units below the marker's middle.
    void Layout(const FrameLayoutMsg& msg) {
        Vec2 label = LabelSize();
        float y = msg.clientHeight / 2 - LABEL_DROP - label.y / 2;
        FrameSetRect(Label(), Vec2{(msg.clientWidth - label.x) / 2, y}, label);
    }
    void Build(const FrameBuildContentMsg& msg) {
        float cx = msg.width / 2, cy = msg.height / 2;
        if (Look() == LOOK_CURRENT) {
            Vec2 label = LabelSize();
            float half = (label.x + BAR_EXTRA) / 2;
            float bar[4] = {cx - half, cy - LABEL_DROP - label.y / 2 - 2, cx + half, cy - LABEL_DROP + label.y / 2 + 2};
            CtlSetContentColor(ThisFrame(), bar, BAR_COLOR, 0, nullptr);
            return;
        }
        float box[4] = {cx - 6, cy - 6, cx + 6, cy + 6};
        CtlSetContentColor(ThisFrame(), box, Look() == LOOK_DONE ? DONE_COLOR : MARKER_COLOR, 0, nullptr);
    }

    uint32_t m_step = 0, m_layoutType = 1, m_current = CREATE_STATES;
};

class CIndicator : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        m_context = (CrContext*)param;
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t frame = ThisFrame();
        for (uint32_t step = 0; step < CREATE_STATES; ++step) {
            CrStateStepParam p = {step, step, 1};
            uint32_t id = FrameCreate(frame, 0, step, CrStateStepProc, (uintptr_t)&p, nullptr);
            FrameSetTextStyle(id, 8);
        }
        FrameSetLayer(frame, 1);
        for (uint32_t msg : {(uint32_t)CREATE_MSG_STATE_CHANGED, (uint32_t)CREATE_MSG_PROFESSION_CHANGED})
            FrameRegisterMessage(frame, msg);
        Refresh();
    }

    void OnChildNotify(const FrameNotification& n) {
        if (n.code != FRAME_NOTIFY_MOUSE_DOWN || n.childCode >= CREATE_STATES)
            return;
        const FrameMouseMsg* mouse = (const FrameMouseMsg*)n.data;
        if (mouse && mouse->button != 0)
            return;
        m_context->SetState(n.childCode);
        Refresh();
        CrPlaySound(CR_SOUND_CLICK);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        switch (hdr.msgId) {
        case CREATE_MSG_STATE_CHANGED:
        case CREATE_MSG_PROFESSION_CHANGED: Refresh(); return false;
        case FRAME_MSG_LAYOUT:
            if (wparam)
                Layout(*(const FrameLayoutMsg*)wparam);
            return true;
        default: return false;
        }
    }

private:
    void Refresh() {
        uint32_t state = m_context->GetState();
        if (state >= CREATE_STATES)
            return;
        for (uint32_t step = 0; step < CREATE_STATES; ++step)
            FrameSendMessage(FrameGetChild(ThisFrame(), step), CR_STATE_STEP_MSG_SET_CURRENT, state, 0);
        FrameInvalidateLayout(ThisFrame());
    }

    // Side by side at their measured widths, the row centred.
    void Layout(const FrameLayoutMsg& msg) {
        Vec2 sizes[CREATE_STATES];
        float total = 0;
        for (uint32_t step = 0; step < CREATE_STATES; ++step) {
            sizes[step] = FrameMeasure(FrameGetChild(ThisFrame(), step), Vec2{msg.clientWidth, msg.clientHeight});
            total += sizes[step].x;
        }
        float x = (msg.clientWidth - total) / 2;
        for (uint32_t step = 0; step < CREATE_STATES; ++step) {
            FrameSetRect(FrameGetChild(ThisFrame(), step), Vec2{x, (msg.clientHeight - sizes[step].y) / 2}, sizes[step]);
            x += sizes[step].x;
        }
    }

    CrContext* m_context = nullptr;
};

}  // namespace

uint32_t CrStateFraming(uint32_t state, bool* reached) {
    switch (state) {
    case CREATE_STATE_NAME: *reached = true; return 3;
    case CREATE_STATE_APPEARANCE: *reached = true; return 2;
    case CREATE_STATE_BODY: *reached = true; return 1;
    default: return *reached ? 3 : 0;
    }
}

uint32_t CrStateLabelText(uint32_t state) {
    return state < CREATE_STATES ? LABELS[state] : 0;
}

uint32_t CrStateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CIndicator>(hdr, wparam, lparam);
}

uint32_t CrStateStepProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CStep>(hdr, wparam, lparam);
}
