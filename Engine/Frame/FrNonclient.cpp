#include "Engine/Frame/FrNonclient.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextDecode.h"

#include <algorithm>

namespace {

// Each buffer holds the coded text and its terminator, then, once decoded, the decoded
// text and its terminator.
struct NcRecord {
    uint32_t frameId;
    TArray<char16_t> texts[2];  // FRAME_NC_TEXT_*
};

// Sorted by frame id.
TArray<NcRecord*> s_records;

// The frame the mouse acts on (see the drag state below).
Frame* s_focus;

NcRecord** LowerBound(uint32_t frameId) {
    return std::lower_bound(s_records.Ptr(), s_records.Term(), frameId,
                            [](const NcRecord* record, uint32_t id) { return record->frameId < id; });
}

NcRecord* Find(uint32_t frameId) {
    NcRecord** at = LowerBound(frameId);
    return at != s_records.Term() && (*at)->frameId == frameId ? *at : nullptr;
}

// A decode names its record's frame and text.
uintptr_t DecodeArg(uint32_t frameId, unsigned which) {
    return (uintptr_t)frameId << 1 | which;
}

void StoreDecoded(NcRecord* record, unsigned which, const char16_t* text) {
    TArray<char16_t>& buffer = record->texts[which];
    const unsigned codedCount = StrLen(buffer.Ptr()) + 1;
    buffer.Trim(codedCount);
    buffer.Add(text, StrLen(text) + 1);
}

void OnDecoded(uintptr_t arg, const char16_t* text) {
    // Decodes die with their record, so the record is there.
    NcRecord* record = Find((uint32_t)(arg >> 1));
    FRAME_CHECK(record, "ptr");
    StoreDecoded(record, (unsigned)(arg & 1), text);
    FrameInvalidate(record->frameId);
}

// Asks for the decoding of the text's coded form; one that does not validate decodes to
// the empty text.
void RequestDecode(NcRecord* record, unsigned which) {
    const char16_t* coded = record->texts[which].Ptr();
    if (!TextValidateCoded(coded)) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: The coded window text for frame %u is not valid; it is shown empty.",
                  record->frameId);
        StoreDecoded(record, which, u"");
        return;
    }
    TextDecodeAsync(coded, OnDecoded, DecodeArg(record->frameId, which));
}

}  // namespace

void IFrameNcSetText(Frame* frame, unsigned which, const char16_t* coded) {
    ASSERT(which <= FRAME_NC_TEXT_TITLE);
    const uint32_t frameId = IFrameGetId(frame);
    NcRecord* record = Find(frameId);
    if (!record) {
        record = new NcRecord;
        record->frameId = frameId;
        s_records.Add(record);
        std::rotate(LowerBound(frameId), s_records.Term() - 1, s_records.Term());
    }
    TextDecodeCancel(OnDecoded, DecodeArg(frameId, which));
    TArray<char16_t>& buffer = record->texts[which];
    buffer.Trim(0);
    buffer.Add(coded, StrLen(coded) + 1);
    RequestDecode(record, which);
}

void FrameNcRedecodeTitles() {
    for (unsigned i = 0; i < s_records.Count(); ++i) {
        NcRecord* record = s_records[i];
        for (unsigned which = 0; which < 2; ++which) {
            TArray<char16_t>& buffer = record->texts[which];
            if (!buffer.Count())
                continue;
            TextDecodeCancel(OnDecoded, DecodeArg(record->frameId, which));
            buffer.Trim(StrLen(buffer.Ptr()) + 1);
            RequestDecode(record, which);
        }
    }
}

const char16_t* IFrameNcGetText(const Frame* frame, unsigned which) {
    ASSERT(which <= FRAME_NC_TEXT_TITLE);
    const NcRecord* record = Find(IFrameGetId(frame));
    if (!record || !record->texts[which].Count())
        return u"";
    const TArray<char16_t>& buffer = record->texts[which];
    const unsigned codedCount = StrLen(buffer.Ptr()) + 1;
    return codedCount < buffer.Count() ? buffer.Ptr() + codedCount : u"";
}

void IFrameNonclientDestroy(Frame* frame) {
    FRAME_CHECK(frame != s_focus, "this != s_focus");
    const uint32_t frameId = IFrameGetId(frame);
    NcRecord** at = LowerBound(frameId);
    if (at == s_records.Term() || (*at)->frameId != frameId)
        return;
    for (unsigned which = 0; which < 2; ++which)
        TextDecodeCancel(OnDecoded, DecodeArg(frameId, which));
    delete *at;
    s_records.DeleteOrdered((unsigned)(at - s_records.Ptr()));
}

namespace {

// The one drag of a window's chrome, of the focus frame: the pressed element, the element
// under the pointer or dragged, and what the press found.
uint32_t s_click;
uint32_t s_track;
Vec2 s_pressPos;      // fractions of the screen, y up
Vec2 s_pressTopLeft;  // from the parent's top-left corner, y down
Vec2 s_pressSize;
bool s_started;
uint32_t s_cursor;  // the standard cursor last set for an element

// A drag starts once the pointer went further than 4 units from the press.
constexpr float START_DISTANCE_SQUARED = 16.0f;
// A resized side never gets shorter than this.
constexpr float MIN_SIDE = 10.0f;

bool IsResize(uint32_t element) {
    return element >= FRAME_HIT_TOPLEFT && element <= FRAME_HIT_LEFT;
}

bool IsLeftSide(uint32_t element) {
    return element == FRAME_HIT_TOPLEFT || element == FRAME_HIT_BOTTOMLEFT || element == FRAME_HIT_LEFT;
}

bool IsRightSide(uint32_t element) {
    return element == FRAME_HIT_TOPRIGHT || element == FRAME_HIT_BOTTOMRIGHT || element == FRAME_HIT_RIGHT;
}

bool IsTopSide(uint32_t element) {
    return element == FRAME_HIT_TOPLEFT || element == FRAME_HIT_TOPRIGHT || element == FRAME_HIT_TOP;
}

bool IsBottomSide(uint32_t element) {
    return element == FRAME_HIT_BOTTOMRIGHT || element == FRAME_HIT_BOTTOMLEFT || element == FRAME_HIT_BOTTOM;
}

// The standard cursor of the resize arrows: 2 horizontal, 3 vertical, 4 and 5 the diagonals.
uint32_t CursorFor(uint32_t element) {
    switch (element) {
    case FRAME_HIT_TOPLEFT:
    case FRAME_HIT_BOTTOMRIGHT:
        return 5;
    case FRAME_HIT_TOPRIGHT:
    case FRAME_HIT_BOTTOMLEFT:
        return 4;
    case FRAME_HIT_TOP:
    case FRAME_HIT_BOTTOM:
        return 3;
    case FRAME_HIT_RIGHT:
    case FRAME_HIT_LEFT:
        return 2;
    default:
        return 0;
    }
}

void SetCursorFor(uint32_t element) {
    uint32_t cursor = CursorFor(element);
    if (cursor == s_cursor)
        return;
    s_cursor = cursor;
    FrameSetDefaultCursor(cursor);
}

uint32_t ElementBit(uint32_t element) {
    return element < 32 ? 1u << element : 0;
}

// Sends the frame a message; false when the frame did not survive it.
bool SendTo(Frame* frame, uint32_t msgId, uintptr_t wparam) {
    const uint32_t frameId = IFrameGetId(frame);
    IFrameSendMessage(frame, msgId, wparam, 0);
    return IFrameFind(frameId) == frame;
}

// False when the focus frame did not survive the state message.
bool SetElements(uint32_t click, uint32_t track) {
    uint32_t mask = 0;
    if (click != s_click)
        mask |= ElementBit(s_click) | ElementBit(click);
    if (track != s_track)
        mask |= ElementBit(s_track) | ElementBit(track);
    if (click == s_click && track == s_track)
        return true;
    s_click = click;
    s_track = track;
    if (!s_focus)
        return true;
    FrameNcStateMsg msg = {IFrameGetId(s_focus), click, track, mask};
    return SendTo(s_focus, FRAME_MSG_NONCLIENT_STATE, (uintptr_t)&msg);
}

Vec2 Clamp01(const Vec2& point) {
    return {std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f)};
}

// The pointer's way since the press, in frame units (y up).
Vec2 DragDistance(const FrameNcMouseEvent& evt) {
    const Vec2 position = Clamp01(evt.position);
    const Vec2 screen = IFrameGetScreenSize();
    return {(position.x - s_pressPos.x) * screen.x, (position.y - s_pressPos.y) * screen.y};
}

bool StartsNow(const Vec2& d) {
    return !s_started && d.x * d.x + d.y * d.y > START_DISTANCE_SQUARED;
}

void RememberTopLeft(uint32_t frameId) {
    Vec2 position, size, parentSize;
    FrameGetScreenInfo(frameId, &position, &size, &parentSize, nullptr);
    s_pressTopLeft = {position.x, parentSize.y - position.y - size.y};
    s_pressSize = size;
}

void Resize(const Vec2& d) {
    if (!s_started && !StartsNow(d))
        return;
    const uint32_t e = s_click;
    const uint32_t frameId = IFrameGetId(s_focus);
    const Vec2 minSize = FrameGetMinSize(frameId);
    const Vec2 maxSize = FrameGetMaxSize(frameId);
    float w = s_pressSize.x;
    float h = s_pressSize.y;
    // Only the sides the element drags change; the others keep the size at the press, which
    // for a measured side is 0 and leaves it measured.
    if (IsLeftSide(e) || IsRightSide(e)) {
        w = IsLeftSide(e) ? s_pressSize.x - d.x : s_pressSize.x + d.x;
        w = std::max(w, MIN_SIDE);
        if (minSize.x != 0)
            w = std::max(w, minSize.x);
        if (maxSize.x != 0)
            w = std::min(w, maxSize.x);
    }
    if (IsTopSide(e) || IsBottomSide(e)) {
        h = IsTopSide(e) ? s_pressSize.y + d.y : s_pressSize.y - d.y;
        h = std::max(h, MIN_SIDE);
        if (minSize.y != 0)
            h = std::max(h, minSize.y);
        if (maxSize.y != 0)
            h = std::min(h, maxSize.y);
    }
    Vec2 topLeft = s_pressTopLeft;
    if (IsLeftSide(e))
        topLeft.x -= w - s_pressSize.x;
    if (IsTopSide(e))
        topLeft.y += s_pressSize.y - h;
    if (!s_started) {
        s_started = true;
        IFrameSetState(s_focus, FRAME_STATE_NC_SIZE, 0, 0);
        if (!SendTo(s_focus, FRAME_MSG_SIZE_BEGIN, 0))
            return;
    }
    FrameSetOriginTopLeft(frameId, topLeft);
    FrameSetSize(frameId, {w, h});
}

// A started drag of the focus frame ends; false when the frame did not survive it.
bool EndDrag() {
    if (!s_started)
        return true;
    s_started = false;
    if (IsResize(s_click)) {
        IFrameSetState(s_focus, 0, FRAME_STATE_NC_SIZE, 0);
        return SendTo(s_focus, FRAME_MSG_SIZE_END, 0);
    }
    if (s_click == FRAME_HIT_CAPTION) {
        IFrameSetState(s_focus, 0, FRAME_STATE_NC_MOVE, 0);
        return SendTo(s_focus, FRAME_MSG_MOVE_END, 0);
    }
    return true;
}

}  // namespace

void FrameNcSetFocus(Frame* frame) {
    if (s_focus == frame)
        return;
    if (s_focus)
        FrameNcRelease(s_focus);
    s_focus = frame;
}

void FrameNcButtonDown(const FrameNcMouseEvent& evt, uint32_t element) {
    // Only a press of the left button alone acts.
    if (!s_focus || evt.button != 0 || evt.buttonState != 1)
        return;
    const uint32_t frameId = IFrameGetId(s_focus);
    s_pressPos = Clamp01(evt.position);
    s_started = false;
    if (IsResize(element)) {
        RememberTopLeft(frameId);
        FramePlacement placement;
        FrameGetPlacement(frameId, &placement);
        if ((element == FRAME_HIT_TOP || element == FRAME_HIT_BOTTOM) && placement.x1 == placement.x2)
            s_pressSize.x = 0;
        if ((element == FRAME_HIT_LEFT || element == FRAME_HIT_RIGHT) && placement.y1 == placement.y2)
            s_pressSize.y = 0;
    } else if (element == FRAME_HIT_CAPTION) {
        RememberTopLeft(frameId);
    } else if (element != FRAME_HIT_CLOSE && element != FRAME_HIT_TOGGLE) {
        return;
    }
    SetCursorFor(element);
    SetElements(element, element);
}

void FrameNcMouseMove(const FrameNcMouseEvent& evt, uint32_t element) {
    if (!s_focus)
        return;
    uint32_t track = s_track;
    if (IsResize(s_click)) {
        Resize(DragDistance(evt));
    } else if (s_click == FRAME_HIT_CLOSE) {
    } else if (s_click == FRAME_HIT_CAPTION) {
        const Vec2 d = DragDistance(evt);
        if (StartsNow(d)) {
            s_started = true;
            IFrameSetState(s_focus, FRAME_STATE_NC_MOVE, 0, 0);
            if (!SendTo(s_focus, FRAME_MSG_MOVE_BEGIN, 0))
                return;
        }
        if (s_started)
            FrameSetOriginTopLeft(IFrameGetId(s_focus), {s_pressTopLeft.x + d.x, s_pressTopLeft.y - d.y});
        track = FRAME_HIT_CAPTION;
    } else {
        SetCursorFor(element);
        track = element;
    }
    if (s_focus)
        SetElements(s_click, track);
}

void FrameNcButtonUp(const FrameNcMouseEvent& evt, uint32_t element) {
    if (!s_focus)
        return;
    // A drag belongs to the left button; other buttons' releases leave it running.
    if (s_click && evt.button != 0)
        return;
    Frame* frame = s_focus;
    const uint32_t frameId = IFrameGetId(frame);
    if (IsResize(s_click) || s_click == FRAME_HIT_CAPTION) {
        if (!EndDrag())
            return;
    } else if (s_click == FRAME_HIT_CLOSE && element == FRAME_HIT_CLOSE) {
        if (IFrameClose(frame))
            return;
    } else if (s_click == FRAME_HIT_TOGGLE) {
        FramePlacement placement;
        FrameGetPlacement(frameId, &placement);
        placement.flags ^= FRAME_PLACE_TOGGLE;
        FrameSetPlacement(frameId, placement);
        FramePlaceToggleMsg msg = {frameId, (placement.flags & FRAME_PLACE_TOGGLE) ? 1u : 0u};
        if (!SendTo(frame, FRAME_MSG_PLACE_TOGGLE, (uintptr_t)&msg))
            return;
    }
    if (s_focus != frame)
        return;
    SetCursorFor(element);
    SetElements(0, element);
}

void FrameNcRelease(Frame* frame) {
    if (!frame || frame != s_focus)
        return;
    // A drag cut short (the frame disabled or going) still ends, so its state bit goes.
    if (!EndDrag() || s_focus != frame)
        return;
    SetElements(0, 0);
    s_focus = nullptr;
}

void FrameNcGetElements(uint32_t frameId, uint32_t* clickElement, uint32_t* trackElement) {
    FRAME_CHECK(clickElement, "clickElement");
    FRAME_CHECK(trackElement, "trackElement");
    const bool focused = s_focus && IFrameGet(frameId) == s_focus;
    *clickElement = focused ? s_click : 0;
    *trackElement = focused ? s_track : 0;
}
