#include "Engine/Controls/CtlSlider.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

#include <algorithm>
#include <math.h>

namespace {

enum : uint32_t {
    SLIDER_DRAGGING = 0x1,
};

struct CSlider {
    uint32_t m_flags = 0;
    float m_grabOffset = 0;
    CtlSliderRange m_range = {0, 0};
    float m_pos = 0;
    float m_target = 0;
    float m_thumbDims[2] = {0, 0};
    float m_travel[2] = {0, 0};
    HGrModel m_thumbModel = nullptr;
};

constexpr uint32_t TRACK_LAYER = 4, THUMB_LAYER = 5;
constexpr uint32_t TRACK_LAYER_MASK = 1u << TRACK_LAYER, THUMB_LAYER_MASK = 1u << THUMB_LAYER;
constexpr uint32_t STEP_TIMER = 0;
constexpr float STEP_FIRST_DELAY = 0.25f;
constexpr uint32_t KEY_STEP_UP[] = {28, 30};
constexpr uint32_t KEY_STEP_DOWN[] = {29, 31};
constexpr CtlSliderMetrics DEFAULT_METRICS = {4, 16, 8};
constexpr uint32_t TRACK_COLOR = 0xffc8c8c8;
constexpr uint32_t THUMB_COLOR = 0xff808080;
constexpr uint32_t THUMB_DISABLED_COLOR = 0xffc8c8c8;

CSlider* State(const FrameMsgHdr& hdr) {
    return (CSlider*)*hdr.param;
}

bool IsVertical(uint32_t frameId) {
    return FrameTestStyles(frameId, CTL_SLIDER_STYLE_VERTICAL) != 0;
}

unsigned Axis(uint32_t frameId) {
    return IsVertical(frameId) ? 1 : 0;
}

// The range's span; 0 for a range of one value, which has no steps and keeps the thumb at
// its start.
float Span(const CSlider& slider) {
    return (float)((int64_t)slider.m_range.max - slider.m_range.min);
}

int32_t ValueOf(const CSlider& slider, float fraction) {
    return (int32_t)lroundf(Span(slider) * fraction) + slider.m_range.min;
}

float FractionOfValue(const CSlider& slider, int32_t value) {
    const float span = Span(slider);
    return span != 0 ? (float)((int64_t)value - slider.m_range.min) / span : 0.0f;
}

// A frame no longer than its thumb has no travel and puts every pointer at fraction 0.
float FractionAt(const CSlider& slider, unsigned axis, float coordinate) {
    const float travel = slider.m_travel[axis];
    if (travel <= 0)
        return 0;
    return std::clamp((coordinate - slider.m_thumbDims[axis] / 2) / travel, 0.0f, 1.0f);
}

CtlSliderMetrics AskMetrics(uint32_t frameId) {
    CtlSliderMetrics metrics = DEFAULT_METRICS;
    FrameSendMessage(frameId, CTL_SLIDER_MSG_GET_METRICS, (uintptr_t)&metrics, 0);
    return metrics;
}

// The thumb model moves by whole values only, without a rebuild.
void MoveThumb(uint32_t frameId, const CSlider& slider) {
    const unsigned axis = Axis(frameId);
    const float span = Span(slider);
    const float travel = std::max(slider.m_travel[axis], 0.0f);
    const float offset =
        span != 0 ? (float)((int64_t)ValueOf(slider, slider.m_pos) - slider.m_range.min) * travel / span : 0.0f;
    Vec3 translation = {0, 0, 0};
    (axis ? translation.y : translation.x) = offset;
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, translation);
    GrModelSetTransform(slider.m_thumbModel, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
}

// The notify may destroy the frame.
void SetFraction(uint32_t frameId, CSlider* slider, float fraction, bool notify) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction == slider->m_pos)
        return;
    const int32_t before = ValueOf(*slider, slider->m_pos);
    slider->m_pos = fraction;
    if (slider->m_thumbModel)
        MoveThumb(frameId, *slider);
    else
        FrameInvalidateLayers(frameId, THUMB_LAYER_MASK);
    const int32_t after = ValueOf(*slider, fraction);
    if (notify && after != before)
        FrameNotify(frameId, CTL_SLIDER_NOTIFY_CHANGED, (uintptr_t)(intptr_t)after, 0);
}

// One step towards the target; false when it would not come closer. The frame may be gone
// after a step that moved.
bool StepTowardsTarget(uint32_t frameId, CSlider* slider) {
    const float span = Span(*slider);
    if (span == 0)
        return false;
    const float step = 1.0f / span;
    const float candidate = slider->m_pos + (slider->m_target > slider->m_pos ? step : -step);
    if (!(fabsf(candidate - slider->m_target) < fabsf(slider->m_pos - slider->m_target)))
        return false;
    SetFraction(frameId, slider, candidate, true);
    return true;
}

void StepByKey(uint32_t frameId, CSlider* slider, bool up) {
    const float span = Span(*slider);
    if (span == 0)
        return;
    SetFraction(frameId, slider, slider->m_pos + (up ? 1.0f : -1.0f) / span, true);
}

void BuildContent(uint32_t frameId, CSlider* slider, const FrameBuildContentMsg& msg) {
    const CtlSliderMetrics metrics = AskMetrics(frameId);
    if (!FrameIsValid(frameId))
        return;
    const float w = msg.width, h = msg.height;
    slider->m_thumbDims[0] = metrics.thumbWidth;
    slider->m_thumbDims[1] = metrics.thumbHeight;
    slider->m_travel[0] = w - metrics.thumbWidth;
    slider->m_travel[1] = h - metrics.thumbHeight;
    const bool vertical = IsVertical(frameId);
    if (msg.layers & THUMB_LAYER_MASK) {
        HandleCloseOptional(slider->m_thumbModel);
        slider->m_thumbModel = nullptr;
        const float tw = metrics.thumbWidth, th = metrics.thumbHeight;
        const float thumb[4] = {
            vertical ? w / 2 - tw / 2 : 0,
            vertical ? 0 : h / 2 - th / 2,
            vertical ? w / 2 + tw / 2 : tw,
            vertical ? th : h / 2 + th / 2,
        };
        HGrModel model = nullptr;
        FrameRenderContent(frameId, CTL_SLIDER_PART_THUMB, 0, thumb, THUMB_LAYER, &model);
        if (!FrameIsValid(frameId)) {
            HandleCloseOptional(model);
            return;
        }
        slider->m_thumbModel = model;
        if (model)
            MoveThumb(frameId, *slider);
    }
    if (msg.layers & TRACK_LAYER_MASK) {
        const float t = metrics.trackThickness;
        const float track[4] = {
            vertical ? w / 2 - t / 2 : 0,
            vertical ? 0 : h / 2 - t / 2,
            vertical ? w / 2 + t / 2 : w,
            vertical ? h : h / 2 + t / 2,
        };
        FrameRenderContent(frameId, CTL_SLIDER_PART_TRACK, 0, track, TRACK_LAYER, nullptr);
    }
}

void DrawPart(const FrameMsgHdr& hdr, const FrameRenderContentMsg& msg) {
    uint32_t color = TRACK_COLOR;
    if (msg.element == CTL_SLIDER_PART_THUMB)
        color = FrameIsEnabled(hdr.frameId) ? THUMB_COLOR : THUMB_DISABLED_COLOR;
    CtlSetContentColor(hdr.frameId, msg.rect, color, msg.layer, msg.model);
}

void Measure(uint32_t frameId, const CSlider& slider, const FrameMeasureMsg& msg) {
    const CtlSliderMetrics metrics = AskMetrics(frameId);
    const float span = Span(slider);
    if (IsVertical(frameId)) {
        const float width = std::max(metrics.thumbWidth, metrics.trackThickness);
        *msg.size = {width, span * width * 0.5f};
    } else {
        const float height = std::max(metrics.thumbWidth, metrics.thumbHeight);
        *msg.size = {span * height * 0.5f, height};
    }
}

// The thumb where it is drawn: along the axis at the fraction, across it centred as the
// content places it, so that a press on the visible thumb grabs it.
bool IsOnThumb(uint32_t frameId, const CSlider& slider, float x, float y) {
    const unsigned axis = Axis(frameId), across = 1 - axis;
    const float point[2] = {x, y};
    const float low = slider.m_pos * slider.m_travel[axis];
    // The travel is the frame's size less the thumb's: half of it on each side.
    const float side = slider.m_travel[across] / 2;
    return point[axis] >= low && point[axis] <= low + slider.m_thumbDims[axis] && point[across] >= side &&
           point[across] <= side + slider.m_thumbDims[across];
}

void Press(uint32_t frameId, CSlider* slider, const FrameMouseMsg& msg) {
    FrameNotify(frameId, CTL_SLIDER_NOTIFY_PRESSED, 0, 0);
    if (!FrameIsValid(frameId))
        return;
    const unsigned axis = Axis(frameId);
    const float coordinate = axis ? msg.y : msg.x;
    if (!IsOnThumb(frameId, *slider, msg.x, msg.y)) {
        slider->m_target = FractionAt(*slider, axis, coordinate);
        if (StepTowardsTarget(frameId, slider) && FrameIsValid(frameId)) {
            FrameStopTimer(frameId, STEP_TIMER);
            FrameSetTimer(frameId, STEP_TIMER, STEP_FIRST_DELAY);
        }
        return;
    }
    const float centre = slider->m_pos * slider->m_travel[axis] + slider->m_thumbDims[axis] / 2;
    slider->m_grabOffset = coordinate - centre;
    slider->m_flags |= SLIDER_DRAGGING;
    SetFraction(frameId, slider, FractionAt(*slider, axis, coordinate - slider->m_grabOffset), true);
}

void Move(uint32_t frameId, CSlider* slider, const FrameMouseMsg& msg) {
    const unsigned axis = Axis(frameId);
    const float coordinate = axis ? msg.y : msg.x;
    if (slider->m_flags & SLIDER_DRAGGING)
        SetFraction(frameId, slider, FractionAt(*slider, axis, coordinate - slider->m_grabOffset), true);
    else if (msg.buttonState & 1)
        slider->m_target = FractionAt(*slider, axis, coordinate);
}

void Release(uint32_t frameId, CSlider* slider, const FrameMouseMsg& msg) {
    if (slider->m_flags & SLIDER_DRAGGING) {
        const unsigned axis = Axis(frameId);
        const float coordinate = axis ? msg.y : msg.x;
        const int32_t value = ValueOf(*slider, FractionAt(*slider, axis, coordinate - slider->m_grabOffset));
        SetFraction(frameId, slider, FractionOfValue(*slider, value), false);
        slider->m_flags &= ~SLIDER_DRAGGING;
    } else {
        FrameStopTimer(frameId, STEP_TIMER);
    }
    FrameNotify(frameId, CTL_SLIDER_NOTIFY_RELEASED, (uintptr_t)(intptr_t)ValueOf(*slider, slider->m_pos), 0);
}

}  // namespace

uint32_t CtlSliderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CSlider* slider = new CSlider;
        if (const CtlSliderRange* range = (const CtlSliderRange*)*(const uintptr_t*)wparam)
            slider->m_range = *range;
        *hdr.param = (uintptr_t)slider;
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CSlider* slider = State(hdr)) {
            HandleCloseOptional(slider->m_thumbModel);
            delete slider;
        }
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    // The class-wide messages have no param word.
    CSlider* slider = hdr.param ? State(hdr) : nullptr;
    if (!slider)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == CTL_SLIDER_PART_TRACK || msg.element == CTL_SLIDER_PART_THUMB) {
            DrawPart(hdr, msg);
            return 0;
        }
        break;
    }
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(frameId, slider, *(const FrameBuildContentMsg*)wparam);
        return 0;
    case FRAME_MSG_ENABLE:
        // The thumb's colour shows the enabled state.
        FrameInvalidateLayers(frameId, THUMB_LAYER_MASK);
        break;
    case FRAME_MSG_KEY_DOWN: {
        const uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        for (uint32_t up : KEY_STEP_UP)
            if (key == up) {
                StepByKey(frameId, slider, true);
                return 0;
            }
        for (uint32_t down : KEY_STEP_DOWN)
            if (key == down) {
                StepByKey(frameId, slider, false);
                return 0;
            }
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0) {
            // The focus first, as for every control; then the press, which may destroy it.
            FrameDefProc(hdr, wparam, lparam);
            if (FrameIsValid(frameId))
                Press(frameId, slider, msg);
            return 0;
        }
        break;
    }
    case FRAME_MSG_MOUSE_MOVE:
        Move(frameId, slider, *(const FrameMouseMsg*)wparam);
        return 0;
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (msg.button == 0) {
            Release(frameId, slider, msg);
            return 0;
        }
        break;
    }
    case FRAME_MSG_TIMER:
        if (((const FrameMsgTimer*)wparam)->code == STEP_TIMER) {
            if (StepTowardsTarget(frameId, slider) && FrameIsValid(frameId))
                FrameSetTimer(frameId, STEP_TIMER, 1.0f / Span(*slider));
            return 0;
        }
        break;
    case FRAME_MSG_MEASURE:
        Measure(frameId, *slider, *(const FrameMeasureMsg*)wparam);
        return 0;
    case FRAME_MSG_TEXT_STYLE:
        FrameUpdateLayout(frameId);
        break;
    case CTL_SLIDER_MSG_SET_RANGE: {
        const CtlSliderRange* range = (const CtlSliderRange*)wparam;
        CTL_CHECK(range, "range");
        slider->m_range = *range;
        FrameInvalidateLayers(frameId, THUMB_LAYER_MASK);
        FrameUpdateLayout(frameId);
        return 0;
    }
    case CTL_SLIDER_MSG_SET_VALUE: {
        const int32_t value = (int32_t)(intptr_t)wparam;
        CTL_CHECK(value >= slider->m_range.min, "value >= m_range.min");
        CTL_CHECK(value <= slider->m_range.max, "value <= m_range.max");
        SetFraction(frameId, slider, FractionOfValue(*slider, value), false);
        return 0;
    }
    case CTL_SLIDER_MSG_GET_VALUE:
        CTL_CHECK(lparam, "value");
        *(int32_t*)lparam = ValueOf(*slider, slider->m_pos);
        return 0;
    case CTL_SLIDER_MSG_GET_METRICS:
        *(CtlSliderMetrics*)wparam = DEFAULT_METRICS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
