#include "Engine/Controls/CtlProgress.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

namespace {

struct CProgress {
    uint32_t curr = 0;
    uint32_t max = 100;
    float incrementsPerSecond = 0;
    float m_accumulator = 0;
    TArray<char16_t> m_codedText{STR_BUFFER_GROWTH_STEP};  // terminated; empty for none
    TArray<char16_t> m_shownText{STR_BUFFER_GROWTH_STEP};
};

constexpr uint32_t BAR_LAYER = 4, TEXT_LAYER = 6;
constexpr uint32_t BAR_LAYER_MASK = 1u << BAR_LAYER, TEXT_LAYER_MASK = 1u << TEXT_LAYER;
constexpr uint32_t BAR_ELEMENT = 1;
constexpr uint32_t AUTO_TEXT_CHARS = 64;
constexpr uint32_t TEXT_LAYOUT = FRAME_TEXT_CENTER | FRAME_TEXT_MIDDLE | FRAME_TEXT_SINGLE_LINE;
constexpr uint32_t TEXT_EFFECTS = GR_FONT_SHADOW;
// A lower bar has no room for its text.
constexpr float TEXT_MIN_HEIGHT = 0.85f;
constexpr float MEASURE_HEIGHT = 1.5f;

CProgress* State(const FrameMsgHdr& hdr) {
    return (CProgress*)*hdr.param;
}

uint32_t Parts(uint32_t frameId) {
    return FrameTestStyles(frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)
               ? CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK | CTL_PROGRESS_PART_TEXT
               : CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK;
}

void Invalidate(uint32_t frameId, uint32_t parts) {
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_INVALIDATE, parts, 0);
}

// A maximum of 0 shows 0 %; the product is taken wide so that large values keep their
// percentage.
uint32_t Percent(uint32_t curr, uint32_t max) {
    return max ? (uint32_t)((uint64_t)curr * 100 / max) : 0;
}

void SetShown(CProgress* progress, const char16_t* text) {
    progress->m_shownText.SetCount(0);
    progress->m_shownText.Add(text, StrLen(text) + 1);
}

void BuildContent(uint32_t frameId, CProgress* progress, const FrameBuildContentMsg& msg) {
    char16_t text[AUTO_TEXT_CHARS];
    if (FrameTestStyles(frameId, CTL_PROGRESS_STYLE_PERCENT_TEXT)) {
        StrPrintf(text, AUTO_TEXT_CHARS, u"%u%%", Percent(progress->curr, progress->max));
        SetShown(progress, text);
    } else if (FrameTestStyles(frameId, CTL_PROGRESS_STYLE_VALUE_TEXT)) {
        StrPrintf(text, AUTO_TEXT_CHARS, u"%u / %u", progress->curr, progress->max);
        SetShown(progress, text);
    }
    const char16_t* shown = progress->m_shownText.Count() ? progress->m_shownText.Ptr() : nullptr;
    CtlProgressDrawMsg draw = {msg.layers,
                               {msg.clientRect[0], msg.clientRect[1], msg.clientRect[2], msg.clientRect[3]},
                               {msg.frameRect[0], msg.frameRect[1], msg.frameRect[2], msg.frameRect[3]},
                               progress->curr,
                               progress->max,
                               shown && StrLen(shown) >= 2 ? shown : nullptr};
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_DRAW, (uintptr_t)&draw, 0);
}

void Draw(uint32_t frameId, const CtlProgressDrawMsg& draw) {
    const bool vertical = CtlProgressRectIsVertical(draw.rect);
    if (draw.layers & BAR_LAYER_MASK) {
        const float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0.0f;
        float rect[4] = {draw.rect[0], draw.rect[1], draw.rect[2], draw.rect[3]};
        if (vertical)
            CtlProgressRectTranspose(rect);
        const float bar[4] = {rect[0], rect[1], rect[0] + (rect[2] - rect[0]) * fraction, rect[3]};
        HGrModel model = nullptr;
        FrameRenderContent(frameId, BAR_ELEMENT, 0, bar, BAR_LAYER, &model);
        if (model && vertical)
            CtlProgressRotateModels(1, &model);
        HandleCloseOptional(model);
        if (!FrameIsValid(frameId))
            return;
    }
    if (draw.layers & TEXT_LAYER_MASK && draw.text && !vertical &&
        draw.rect[3] - draw.rect[1] >= TEXT_MIN_HEIGHT * FrameGetFontHeight(frameId))
        FrameSendTextMessage(frameId, CTL_PROGRESS_MSG_TEXT, draw.text, -1, draw.rect, TEXT_LAYOUT, TEXT_EFFECTS, 0,
                             nullptr, nullptr);
}

// The notify may destroy the frame.
void EndAnimation(uint32_t frameId, CProgress* progress) {
    progress->incrementsPerSecond = 0;
    FrameUnregisterMessage(frameId, FRAME_MSG_FRAME_TIME);
    FrameNotify(frameId, CTL_PROGRESS_NOTIFY_DONE, 0, 0);
}

void Animate(uint32_t frameId, CProgress* progress, float seconds) {
    if (progress->incrementsPerSecond == 0)
        return;
    if (progress->curr > progress->max) {
        EndAnimation(frameId, progress);
        return;
    }
    const float rate = fabsf(progress->incrementsPerSecond);
    progress->m_accumulator += seconds;
    const double steps = floor((double)progress->m_accumulator * rate);
    if (steps < 1)
        return;
    progress->m_accumulator -= (float)(steps / rate);
    if (progress->incrementsPerSecond > 0) {
        const uint32_t room = progress->max - progress->curr;
        progress->curr += steps >= room ? room : (uint32_t)steps;
    } else {
        progress->curr -= steps >= progress->curr ? progress->curr : (uint32_t)steps;
    }
    Invalidate(frameId, Parts(frameId));
    if (!FrameIsValid(frameId))
        return;
    if (progress->curr == 0 || progress->curr == progress->max)
        EndAnimation(frameId, progress);
}

void SetText(uint32_t frameId, CProgress* progress, const char16_t* coded) {
    CTL_CHECK(!FrameTestStyles(frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK),
              "!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)");
    if (!coded) {
        progress->m_codedText.SetCount(0);
        progress->m_shownText.SetCount(0);
        Invalidate(frameId, CTL_PROGRESS_PART_TEXT);
        return;
    }
    if (progress->m_codedText.Count() && !StrCmp(progress->m_codedText.Ptr(), coded))
        return;
    progress->m_codedText.SetCount(0);
    progress->m_codedText.Add(coded, StrLen(coded) + 1);
    FrameDecodeText(frameId, progress->m_codedText.Ptr(), 0);
}

}  // namespace

bool CtlProgressRectIsVertical(const float rect[4]) {
    CTL_CHECK(rect[0] <= rect[2] && rect[1] <= rect[3], "MathRectIsValid(rect)");
    return rect[3] - rect[1] > rect[2] - rect[0];
}

void CtlProgressRectTranspose(float rect[4]) {
    CTL_CHECK(rect, "rect");
    CTL_CHECK(CtlProgressRectIsVertical(rect), "CtlProgressRectIsVertical(*rect)");
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    rect[0] = y0, rect[1] = -x1, rect[2] = y1, rect[3] = -x0;
}

void CtlProgressRotateModels(uint32_t count, const HGrModel* models) {
    // (u, v) of the transposed rect back to (x, y) = (-v, u): a quarter turn anticlockwise.
    GrMatrix turn;
    GrMatrixSetRows(&turn, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0});
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, turn);
    for (uint32_t i = 0; i < count; ++i)
        GrModelSetTransform(models[i], 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
}

uint32_t CtlProgressProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CProgress* progress = new CProgress;
        *hdr.param = (uintptr_t)progress;
        FrameSetMouseFlags(frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        delete State(hdr);
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    // The class-wide messages have no param word.
    CProgress* progress = hdr.param ? State(hdr) : nullptr;
    if (!progress)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT:
        BuildContent(frameId, progress, *(const FrameBuildContentMsg*)wparam);
        return 0;
    case FRAME_MSG_FRAME_TIME:
        Animate(frameId, progress, ((const FrameTimeMsg*)wparam)->smoothed);
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = {msg.width, MEASURE_HEIGHT * FrameGetFontHeight(frameId)};
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        Invalidate(frameId, Parts(frameId) | CTL_PROGRESS_PART_TEXT);
        FrameUpdateLayout(frameId);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        const FrameTextDecoded& decoded = *(const FrameTextDecoded*)wparam;
        if (!progress->m_codedText.Count())
            return 0;  // cleared since
        SetShown(progress, decoded.text);
        Invalidate(frameId, CTL_PROGRESS_PART_TEXT);
        return 0;
    }
    case FRAME_MSG_LANGUAGE:
        if (progress->m_codedText.Count())
            FrameDecodeText(frameId, progress->m_codedText.Ptr(), 0);
        break;
    case CTL_PROGRESS_MSG_GET_VALUE:
        CTL_CHECK(lparam, "curr");
        *(uint32_t*)lparam = progress->curr;
        return 0;
    case CTL_PROGRESS_MSG_GET_MAX:
        CTL_CHECK(lparam, "max");
        *(uint32_t*)lparam = progress->max;
        return 0;
    case CTL_PROGRESS_MSG_SET_VALUE:
        if (progress->curr != (uint32_t)wparam) {
            progress->curr = (uint32_t)wparam;
            Invalidate(frameId, Parts(frameId));
        }
        return 0;
    case CTL_PROGRESS_MSG_SET_RATE: {
        const float* rate = (const float*)wparam;
        CTL_CHECK(rate, "incrementsPerSecond");
        if (*rate != progress->incrementsPerSecond) {
            progress->incrementsPerSecond = *rate;
            progress->m_accumulator = 0;
            // Only a running animation needs the frame time.
            if (*rate != 0)
                FrameRegisterMessage(frameId, FRAME_MSG_FRAME_TIME);
            else
                FrameUnregisterMessage(frameId, FRAME_MSG_FRAME_TIME);
        }
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_MAX:
        if (progress->max != (uint32_t)wparam) {
            progress->max = (uint32_t)wparam;
            Invalidate(frameId, Parts(frameId));
        }
        return 0;
    case CTL_PROGRESS_MSG_SET_PERCENT: {
        const uint32_t value = (uint32_t)((uint64_t)(uint32_t)wparam * progress->max / 100);
        if (progress->curr != value) {
            progress->curr = value;
            Invalidate(frameId, Parts(frameId));
        }
        return 0;
    }
    case CTL_PROGRESS_MSG_SET_TEXT:
        SetText(frameId, progress, (const char16_t*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_TEXT:
        FrameSetContentTextParams(frameId, (const TextLayoutRequest*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_DRAW:
        Draw(frameId, *(const CtlProgressDrawMsg*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_INVALIDATE: {
        uint32_t layers = 0;
        if (wparam & (CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK))
            layers |= BAR_LAYER_MASK;
        if (wparam & CTL_PROGRESS_PART_TEXT)
            layers |= TEXT_LAYER_MASK;
        if (layers)
            FrameInvalidateLayers(frameId, layers);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t CtlProgressGetMax(uint32_t frameId) {
    uint32_t max = 0;
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_GET_MAX, 0, (uintptr_t)&max);
    return max;
}

void CtlProgressSetRate(uint32_t frameId, float incrementsPerSecond) {
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_SET_RATE, (uintptr_t)&incrementsPerSecond, 0);
}
