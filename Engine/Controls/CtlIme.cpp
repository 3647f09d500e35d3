#include "Engine/Controls/CtlIme.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"

#include <algorithm>

static constexpr uint32_t BACK_COLOR = 0x80000000;
static constexpr uint32_t READING_SELECTED_COLOR = 0xc8c83232;
static constexpr uint32_t BACK_LAYER = 0;
static constexpr uint32_t SELECTED_LAYER = 4;
static constexpr uint32_t TEXT_LAYER_MASK = 1u << FRAME_CONTENT_TEXT_LAYER;
static constexpr unsigned CANDIDATES_PER_PAGE = CHILD_CANDIDATE_TERM - CHILD_CANDIDATE_FIRST;
static constexpr unsigned STRING_GROWTH_STEP = 128;

// Children's styles.
static constexpr uint32_t ITEM_STYLE =
    (uint32_t)CTL_TEXT_SEL_STYLE_SINGLE_LINE | FRAME_STYLE_SIZE_ANCESTOR | FRAME_STYLE_SIZE_PARENT;
static constexpr uint32_t PAGE_LABEL_STYLE = CTLTEXT_STYLE_SINGLE_LINE | CTLTEXT_STYLE_BOTTOM;

// The device window's input-method commands.
enum : uint32_t {
    IME_COMMAND_CLOSE_CANDIDATES = 2,
    IME_COMMAND_SELECT_CANDIDATE = 3,
    IME_COMMAND_SET_PAGE_START = 4,
};

// Reading window: the element drawn behind the selected string, the gaps between strings,
// and the lines a vertical window always has room for.
static constexpr uint32_t READING_PART_SELECTED = 1;
static constexpr float READING_GAP_X = 3;
static constexpr float READING_GAP_Y = 2;
static constexpr unsigned READING_MIN_LINES = 4;

static void AnswerBase(uintptr_t wparam) {
    *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
}

namespace {

// The terminated strings one after another, read no further than the bytes the record
// gives: a string that runs past them ends there, and those after it are empty.
class CStringRun {
public:
    CStringRun(const char16_t* strings, uint32_t bytes) : m_next(strings), m_left(strings ? bytes / 2 : 0) {}

    // The next string into out, terminated.
    void Next(TArray<char16_t>* out) {
        out->SetCount(0);
        unsigned length = 0;
        while (length < m_left && m_next[length])
            ++length;
        if (length)
            out->Add(m_next, length);
        out->Add(u'\0');
        const unsigned used = length < m_left ? length + 1 : length;
        m_next += used;
        m_left -= used;
    }

private:
    const char16_t* m_next;
    uint32_t m_left;
};

}  // namespace

// ---- Candidate window

namespace {

struct CtlImeCandState {
    uint32_t frameId = 0;
    uint32_t pageStart = 0;
    int32_t selected = -1;  // item index on the page
    uint32_t vertical = 0;
};

// The controls beside the items, from the right edge leftwards.
constexpr uint32_t CONTROL_ORDER[] = {CTL_IME_CAND_CHILD_PAGE_LABEL, CTL_IME_CAND_CHILD_NEXT_PAGE,
                                      CTL_IME_CAND_CHILD_PREV_PAGE, CTL_IME_CAND_CHILD_SCROLL};

}  // namespace

// The gap left of a control.
static float ControlGap(const CtlImeCandMetrics& metrics, uint32_t childCode) {
    switch (childCode) {
    case CTL_IME_CAND_CHILD_PAGE_LABEL:
        return metrics.labelGap;
    case CTL_IME_CAND_CHILD_PREV_PAGE:
        return metrics.prevPageGap;
    case CTL_IME_CAND_CHILD_SCROLL:
        return metrics.scrollGap;
    default:
        return 0;
    }
}

// A page button: the button that takes its label on create.
static uint32_t PageButtonMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                  const char16_t* label) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_CREATE:
        CtlBtnSetText(hdr.frameId, label);
        return 0;
    case FRAME_MSG_DESTROY:
        return 0;
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

static uint32_t NextPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return PageButtonMessage(hdr, wparam, lparam, u">");
}

static uint32_t PrevPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return PageButtonMessage(hdr, wparam, lparam, u"<");
}

// A candidate: the selectable text with its number centred in the number column.
static uint32_t ItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlTextSelectableProc;
        return 0;
    case FRAME_MSG_CREATE:
    case FRAME_MSG_DESTROY:
        return 0;
    case CTL_TEXT_SEL_MSG_RENDER_NUMBER: {
        TextLayoutRequest request = *(const TextLayoutRequest*)wparam;
        request.layoutFlags |= FRAME_TEXT_CENTER;
        return FrameDefProc(hdr, (uintptr_t)&request, lparam);
    }
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

static CtlImeCandMetrics GetMetrics(uint32_t frameId) {
    CtlImeCandMetrics metrics = {NextPageProc, PrevPageProc, ItemProc, CtlScrollProc, CtlTextProc,
                                 2.0f,         0.0f,         6.0f,     16.0f,         60.0f,       24.0f};
    FrameSendMessage(frameId, CTL_IME_CAND_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

static void CandCreateChildren(uint32_t frameId) {
    const CtlImeCandMetrics metrics = GetMetrics(frameId);
    FrameCreate(frameId, CTL_BTN_STYLE_PUSHLIKE, CTL_IME_CAND_CHILD_NEXT_PAGE, metrics.nextPageProc, 0, nullptr);
    FrameCreate(frameId, CTL_BTN_STYLE_PUSHLIKE, CTL_IME_CAND_CHILD_PREV_PAGE, metrics.prevPageProc, 0, nullptr);
    for (uint32_t i = CHILD_CANDIDATE_FIRST; i < CHILD_CANDIDATE_TERM; ++i)
        FrameCreate(frameId, ITEM_STYLE, i, metrics.itemProc, 0, nullptr);
    FrameCreate(frameId, 0, CTL_IME_CAND_CHILD_SCROLL, metrics.scrollProc, 0, nullptr);
    FrameCreate(frameId, PAGE_LABEL_STYLE, CTL_IME_CAND_CHILD_PAGE_LABEL, metrics.labelProc, 0, nullptr);
}

static void CandSetData(CtlImeCandState* state, const CtlImeCandData& data) {
    const uint32_t frameId = state->frameId;
    // The input method's page is outside input: only the first ten of a larger one fit.
    uint32_t pageSize = data.pageSize, curPageSize = data.curPageSize;
    if (pageSize > CANDIDATES_PER_PAGE || curPageSize > CANDIDATES_PER_PAGE) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "CtlIme: a candidate page of %u (%u shown) cut to %u", data.pageSize,
                            data.curPageSize, CANDIDATES_PER_PAGE);
        pageSize = std::min(pageSize, CANDIDATES_PER_PAGE);
        curPageSize = std::min(curPageSize, CANDIDATES_PER_PAGE);
    }
    const bool hasSelection = data.selection != -1;
    const CtlImeCandMetrics metrics = GetMetrics(frameId);
    const float numberWidth = data.vertical ? metrics.numberWidthVertical : metrics.numberWidthHorizontal;

    CStringRun strings(data.strings, data.stringBytes);
    TArray<char16_t> text(STRING_GROWTH_STEP);
    for (uint32_t i = CHILD_CANDIDATE_FIRST; i < CHILD_CANDIDATE_TERM; ++i) {
        const uint32_t item = FrameGetChild(frameId, i);
        const bool shown = i < pageSize + CHILD_CANDIDATE_FIRST;
        FrameShow(item, shown);
        if (!shown)
            continue;
        const bool enabled = i < curPageSize + CHILD_CANDIDATE_FIRST;
        FrameEnable(item, enabled);
        FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_SELECTABLE, hasSelection, 0);
        int32_t number = (int32_t)(data.firstNumber + (i - CHILD_CANDIDATE_FIRST));
        if (number == 10)
            number = 0;
        CtlTextSelectableSetNumber(item, number, numberWidth);
        if (enabled)
            strings.Next(&text);
        FrameSendMessage(item, CTL_TEXT_SEL_MSG_SET_TEXT, enabled ? (uintptr_t)text.Ptr() : 0, 0);
    }

    const uint32_t next = FrameGetChild(frameId, CTL_IME_CAND_CHILD_NEXT_PAGE);
    const uint32_t prev = FrameGetChild(frameId, CTL_IME_CAND_CHILD_PREV_PAGE);
    const uint32_t scroll = FrameGetChild(frameId, CTL_IME_CAND_CHILD_SCROLL);
    const uint32_t label = FrameGetChild(frameId, CTL_IME_CAND_CHILD_PAGE_LABEL);
    const bool showButtons = hasSelection && !data.vertical;
    const bool showScroll = hasSelection && data.vertical;
    // The controls beside the items take their places only in a layout: one shown or hidden,
    // or a new label text, needs a new one even when no item's size changed.
    bool controlsChanged = FrameIsShown(next) != showButtons || FrameIsShown(prev) != showButtons ||
                           FrameIsShown(scroll) != showScroll || FrameIsShown(label) != !data.vertical;
    FrameShow(next, showButtons);
    FrameShow(prev, showButtons);
    FrameShow(scroll, showScroll);
    FrameShow(label, !data.vertical);
    if (showButtons) {
        FrameEnable(next, (uint64_t)data.pageStart + data.curPageSize < data.count);
        FrameEnable(prev, data.pageStart != 0);
    }
    if (showScroll) {
        const CtlScrollRange range = {0, (int32_t)std::min<uint32_t>(std::max<uint32_t>(data.count, 1) - 1, INT32_MAX)};
        FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
        FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_SIZE, data.pageSize, 0);
        FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)(int32_t)data.pageStart, 0);
    }
    if (!data.vertical) {
        uint32_t shown, total;
        if (hasSelection) {
            shown = (uint32_t)data.selection + 1;
            total = data.count;
        } else if (data.pageSize) {
            shown = data.pageStart / data.pageSize + 1;
            total = (uint32_t)(((uint64_t)data.count + data.pageSize - 1) / data.pageSize);
        } else {
            // No page size to divide by: the one page there is.
            shown = total = 1;
        }
        char16_t page[32];
        StrPrintf(page, 32, u"%u/%u", shown, total);
        TArray<char16_t> before;
        CtlTextGetDecodedText(label, &before);
        if (!before.Count() || StrCmp(before.Ptr(), page)) {
            CtlTextSetText(label, page);
            controlsChanged = true;
        }
    }

    // Only an item shown and enabled can be the selected one.
    const uint32_t selectable = std::min(curPageSize, pageSize);
    int32_t selected = -1;
    if (hasSelection && (int64_t)data.selection >= (int64_t)data.pageStart &&
        (int64_t)data.selection < (int64_t)data.pageStart + selectable)
        selected = (int32_t)((int64_t)data.selection - data.pageStart);
    if (selected != state->selected) {
        if (state->selected != -1)
            FrameSendMessage(FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + state->selected),
                             CTL_TEXT_SEL_MSG_DESELECT, 0, 0);
        if (selected != -1)
            FrameSendMessage(FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + selected), CTL_TEXT_SEL_MSG_SELECT, 0,
                             0);
        state->selected = selected;
    }

    if (data.vertical != state->vertical || controlsChanged)
        FrameInvalidateLayout(frameId);
    state->pageStart = data.pageStart;
    state->vertical = data.vertical;
    // The window measures otherwise now: the edit places it again. Last, as the edit hears
    // of it and may close the window.
    if (controlsChanged)
        FrameUpdateLayout(frameId);
}

static void CandLayout(const CtlImeCandState& state, const FrameLayoutMsg& msg) {
    const uint32_t frameId = state.frameId;
    const CtlImeCandMetrics metrics = GetMetrics(frameId);
    const float h = msg.clientHeight;
    float remaining = msg.clientWidth;
    for (uint32_t code : CONTROL_ORDER) {
        const uint32_t child = FrameGetChild(frameId, code);
        if (!child || !FrameIsShown(child))
            continue;
        const float width = std::min(FrameMeasure(child, {remaining, h}).x, remaining);
        FrameSetRect(child, {remaining - width, 0}, {width, h});
        remaining = std::max(remaining - width - ControlGap(metrics, code), 0.0f);
    }
    float x = 0, y = h;
    for (uint32_t i = CHILD_CANDIDATE_FIRST; i < CHILD_CANDIDATE_TERM; ++i) {
        const uint32_t item = FrameGetChild(frameId, i);
        if (!item || !FrameIsShown(item))
            continue;
        if (state.vertical) {
            const float height = FrameMeasure(item, {remaining, h}).y;
            y -= height;
            FrameSetRect(item, {0, y}, {remaining, height});
        } else {
            if (x >= remaining)
                break;
            const float width = std::min(FrameMeasure(item, {remaining - x, h}).x, remaining - x);
            FrameSetRect(item, {x, 0}, {width, h});
            x += width;
        }
    }
}

static void CandMeasure(const CtlImeCandState& state, const FrameMeasureMsg& msg) {
    const uint32_t frameId = state.frameId;
    const CtlImeCandMetrics metrics = GetMetrics(frameId);
    const Vec2 available = {msg.width, msg.height};
    Vec2 size = {state.vertical ? metrics.minWidthVertical : 0, 0};
    for (uint32_t i = CHILD_CANDIDATE_FIRST; i < CHILD_CANDIDATE_TERM; ++i) {
        const uint32_t item = FrameGetChild(frameId, i);
        if (!item || !FrameIsShown(item))
            continue;
        const Vec2 itemSize = FrameMeasure(item, available);
        if (state.vertical) {
            size.x = std::max(size.x, itemSize.x);
            size.y += itemSize.y;
        } else {
            size.x += itemSize.x;
            size.y = std::max(size.y, itemSize.y);
        }
    }
    for (uint32_t code : CONTROL_ORDER) {
        const uint32_t child = FrameGetChild(frameId, code);
        if (child && FrameIsShown(child))
            size.x += ControlGap(metrics, code) + FrameMeasure(child, available).x;
    }
    *msg.size = size;
}

static void CandScrolled(const CtlImeCandState& state, uint32_t scroll, uint32_t code, uintptr_t data) {
    const int64_t start = state.pageStart;
    uint32_t pageSize = 0;
    FrameSendMessage(scroll, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&pageSize);
    int64_t pos;
    switch (code) {
    case CTL_SCROLL_NOTIFY_LINE_NEXT:
        pos = start + 1;
        break;
    case CTL_SCROLL_NOTIFY_LINE_PREV:
        pos = start - 1;
        break;
    case CTL_SCROLL_NOTIFY_PAGE_NEXT:
        pos = start + pageSize - 1;
        break;
    case CTL_SCROLL_NOTIFY_PAGE_PREV:
        pos = start - pageSize + 1;
        break;
    case CTL_SCROLL_NOTIFY_POS:
        pos = (int32_t)data;
        break;
    default:
        return;
    }
    pos = std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX);
    FrameSendMessage(scroll, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)pos, 0);
    int32_t shown = 0;
    FrameSendMessage(scroll, CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&shown);
    GrDeviceImeCommand(nullptr, IME_COMMAND_SET_PAGE_START, 0, (uint32_t)shown);
}

static void CandChildNotify(const CtlImeCandState& state, const FrameNotification& n) {
    if (n.childCode >= CHILD_CANDIDATE_FIRST && n.childCode < CHILD_CANDIDATE_TERM) {
        if (n.code == CTL_TEXT_SEL_NOTIFY_ACTIVATE) {
            GrDeviceImeCommand(nullptr, IME_COMMAND_SELECT_CANDIDATE, 0,
                               state.pageStart + (n.childCode - CHILD_CANDIDATE_FIRST));
            GrDeviceImeCommand(nullptr, IME_COMMAND_CLOSE_CANDIDATES, 0, 0);
        }
        return;
    }
    switch (n.childCode) {
    case CTL_IME_CAND_CHILD_NEXT_PAGE:
        if (n.code == CTL_BTN_NOTIFY_CLICKED)
            OsInputPressPageDown();
        break;
    case CTL_IME_CAND_CHILD_PREV_PAGE:
        if (n.code == CTL_BTN_NOTIFY_CLICKED)
            OsInputPressPageUp();
        break;
    case CTL_IME_CAND_CHILD_SCROLL:
        CandScrolled(state, n.frameId, n.code, n.data);
        break;
    default:
        break;
    }
}

uint32_t CtlImeCandProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        AnswerBase(wparam);
        return 0;
    case FRAME_MSG_CREATED: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlImeCandState* state = new CtlImeCandState;
        state->frameId = hdr.frameId;
        *hdr.param = (uintptr_t)state;
        CandCreateChildren(hdr.frameId);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete (CtlImeCandState*)*hdr.param;
        *hdr.param = 0;
        break;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1u << BACK_LAYER)
            CtlSetContentColor(hdr.frameId, msg.frameRect, BACK_COLOR, BACK_LAYER, nullptr);
        break;
    }
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
    case FRAME_MSG_CHILD_NOTIFY:
    case CTL_IME_CAND_MSG_SET_DATA: {
        CtlImeCandState* state = hdr.param ? (CtlImeCandState*)*hdr.param : nullptr;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code < FRAME_NOTIFY_EX)
            break;
        CTL_CHECK(state, "ptr");
        switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT:
            CandLayout(*state, *(const FrameLayoutMsg*)wparam);
            return 0;
        case FRAME_MSG_MEASURE:
            CandMeasure(*state, *(const FrameMeasureMsg*)wparam);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            CandChildNotify(*state, *(const FrameNotification*)wparam);
            return 0;
        default:
            CTL_CHECK(wparam, "candidates");
            CandSetData(state, *(const CtlImeCandData*)wparam);
            return 0;
        }
    }
    case CTL_IME_CAND_MSG_GET_METRICS:
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// ---- Reading window

namespace {

struct CtlImeReadingState {
    uint32_t horizontal = 0;
    uint32_t count = 0;
    int32_t selection = -1;
    TArray<char16_t> strings[CTL_IME_READING_STRINGS];

    CtlImeReadingState() {
        for (TArray<char16_t>& s : strings) {
            s = TArray<char16_t>(STRING_GROWTH_STEP);
            s.Add(u'\0');
        }
    }
};

}  // namespace

static void ReadingSetData(uint32_t frameId, CtlImeReadingState* state, const CtlImeReadingData& data) {
    state->horizontal = data.horizontal;
    state->count = std::min<uint32_t>(data.count, CTL_IME_READING_STRINGS);
    state->selection = data.selection;
    CStringRun strings(data.strings, data.stringBytes);
    for (uint32_t i = 0; i < state->count; ++i)
        strings.Next(&state->strings[i]);
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

static Vec2 MeasureString(uint32_t frameId, const CtlImeReadingState& state, uint32_t i) {
    const float rect[4] = {0, 0, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    const uint32_t flags = FRAME_TEXT_SINGLE_LINE | (state.horizontal ? (uint32_t)FRAME_TEXT_MIDDLE : 0u);
    float size[2];
    FrameMeasureText(size, frameId, state.strings[i].Ptr(), -1, rect, flags, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    return {size[0], size[1]};
}

static void ReadingMeasure(uint32_t frameId, const CtlImeReadingState& state, const FrameMeasureMsg& msg) {
    const float fontHeight = FrameGetFontHeight(frameId);
    Vec2 size = {0, 0};
    for (uint32_t i = 0; i < state.count; ++i) {
        const Vec2 s = MeasureString(frameId, state, i);
        if (state.horizontal) {
            size.x += s.x;
            size.y = std::max(size.y, s.y);
        } else {
            size.x = std::max(size.x, s.x);
            size.y += s.y;
        }
    }
    if (state.horizontal) {
        if (state.count > 1)
            size.x += READING_GAP_X * (float)(state.count - 1);
        size.y = std::max(size.y, fontHeight);
    } else {
        const unsigned lines = std::max(state.count, READING_MIN_LINES);
        size.y += fontHeight * (float)(lines - state.count) + READING_GAP_Y * (float)(lines - 1);
    }
    *msg.size = size;
}

static void ReadingBuild(uint32_t frameId, const CtlImeReadingState& state, const FrameBuildContentMsg& msg) {
    if (!(msg.layers & TEXT_LAYER_MASK))
        return;
    const float width = msg.width, height = msg.height;
    float x = 0, y = height;
    for (uint32_t i = 0; i < state.count; ++i) {
        float rect[4];
        uint32_t flags;
        if (state.horizontal) {
            rect[0] = x, rect[1] = 0, rect[2] = width, rect[3] = height;
            flags = FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_MIDDLE;
        } else {
            rect[0] = 0, rect[1] = 0, rect[2] = width, rect[3] = y;
            flags = FRAME_TEXT_SINGLE_LINE;
        }
        // An empty string ends where it starts.
        float bounds[4] = {rect[0], rect[3], rect[0], rect[3]};
        TextLayoutParams params = {TEXT_LAYOUT_BOUNDS, bounds, nullptr, nullptr, nullptr};
        FrameSendTextMessage(frameId, CTL_IME_READING_MSG_RENDER_TEXT, state.strings[i].Ptr(), -1, rect, flags, 0, 0,
                             &params, nullptr);
        if (!FrameIsValid(frameId))
            return;
        const float right = bounds[0] <= bounds[2] ? bounds[2] : rect[0];
        const float bottom = bounds[1] <= bounds[3] ? bounds[1] : rect[3];
        if ((int32_t)i == state.selection && msg.layers & 1u << SELECTED_LAYER) {
            const float back[4] = {state.horizontal ? x : 0, state.horizontal ? 0 : bottom,
                                   state.horizontal ? right : width, state.horizontal ? height : y};
            FrameRenderContent(frameId, READING_PART_SELECTED, 0, back, SELECTED_LAYER, nullptr);
            if (!FrameIsValid(frameId))
                return;
        }
        if (state.horizontal)
            x = right + READING_GAP_X;
        else
            y = bottom - READING_GAP_Y;
    }
}

static void ReadingChanged(uint32_t frameId) {
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

uint32_t CtlImeReadingProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        AnswerBase(wparam);
        return 0;
    case FRAME_MSG_CREATE:
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        *hdr.param = (uintptr_t) new CtlImeReadingState;
        return 0;
    case FRAME_MSG_DESTROY:
        delete (CtlImeReadingState*)*hdr.param;
        *hdr.param = 0;
        return 0;
    case FRAME_MSG_RENDER_CONTENT: {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0)
            CtlSetContentColor(hdr.frameId, msg.rect, BACK_COLOR, msg.layer, msg.model);
        else if (msg.element == READING_PART_SELECTED)
            CtlSetContentColor(hdr.frameId, msg.rect, READING_SELECTED_COLOR, msg.layer, msg.model);
        return 0;
    }
    case FRAME_MSG_GET_BORDERS: {
        FrameBorders* borders = (FrameBorders*)lparam;
        CTL_CHECK(borders, "clientBorder");
        *borders = {3, 2, 3, 2};  // left, bottom, right, top
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        ReadingChanged(hdr.frameId);
        break;
    case CTL_IME_READING_MSG_RENDER_TEXT:
        FrameSetContentTextParams(hdr.frameId, (const TextLayoutRequest*)wparam);
        return 0;
    default:
        break;
    }

    CtlImeReadingState* state = hdr.param ? (CtlImeReadingState*)*hdr.param : nullptr;
    if (!state)
        return FrameDefProc(hdr, wparam, lparam);
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT:
        ReadingBuild(hdr.frameId, *state, *(const FrameBuildContentMsg*)wparam);
        if (!FrameIsValid(hdr.frameId))
            return 0;
        break;
    case FRAME_MSG_MEASURE:
        ReadingMeasure(hdr.frameId, *state, *(const FrameMeasureMsg*)wparam);
        return 0;
    case CTL_IME_READING_MSG_SET_DATA:
        CTL_CHECK(wparam, "reading");
        ReadingSetData(hdr.frameId, state, *(const CtlImeReadingData*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
