#include "Engine/Frame/FrTouch.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFrame.h"

#include <math.h>

// One delivered, unended touch: in the global list and in its frame's list.
struct FrameTouchNode {
    TLink m_globalLink;
    TLink m_frameLink;
    uint32_t index;
    uint32_t value;  // 0: the frame was under the touch; 1: it took it for a descendant
    Frame* frame;
};

namespace {

// The engine's touch payload (events 42 to 45).
struct TouchPayload {
    uint32_t index;
    float x, y;  // fractions of the window, y up; infinite outside it
    uint32_t reserved;
    uint32_t touchState;
};
static_assert(sizeof(TouchPayload) == 20, "five words");

constexpr uint32_t NONE = (uint32_t)-1;
// A second primary tap of the same touch index this soon after the first is a double click.
constexpr uint32_t DOUBLE_TAP_MS = 500;
constexpr float MIN_DELTA_SCALE = 0.01f;

TList<FrameTouchNode> s_touches(&FrameTouchNode::m_globalLink);
unsigned s_touchParts;

uint32_t s_primary = NONE;
uint32_t s_lastPrimaryIndex = NONE;
uint32_t s_lastPrimaryMs;
Vec2 s_lastPosition;  // the primary touch's, as a fraction
bool s_delta;         // the primary touch's moves arrive as deltas
float s_deltaScale = 1.0f;

bool Exists(uint32_t frameId) {
    Frame* frame = IFrameFind(frameId);
    return frame && !frame->m_tearingDown;
}

bool Inside(const Vec2& fraction) {
    return fraction.x >= 0 && fraction.x <= 1 && fraction.y >= 0 && fraction.y <= 1;
}

Vec2 RootPoint(const Vec2& fraction) {
    Vec2 screen = IFrameGetScreenSize();
    return {fraction.x * screen.x, fraction.y * screen.y};
}

Vec2 ClientPoint(const Frame* frame, const Vec2& root) {
    return {root.x - frame->rect.m_clientRect.x0, root.y - frame->rect.m_clientRect.y0};
}

bool EnabledInTree(const Frame* frame) {
    return FrameIsEnabledInTree(IFrameGetId(frame));
}

// From the topmost frame down. With the mouse mask, frames that take left presses are found
// too, so that a touch works a frame that knows only the mouse; a modal frame that was not
// hit ends the walk.
Frame* HitTest(const Vec2& fraction, bool withMouse, uint32_t* area) {
    *area = FRAME_HIT_NONE;
    if (!Inside(fraction))
        return nullptr;
    Vec2 point = RootPoint(fraction);
    uint32_t count;
    const uint32_t* drawIds;
    FrameGetDrawList(&count, &drawIds);
    // The frames' answers to the hit tests may change the draw list.
    TArray<uint32_t> ids;
    ids.Add(drawIds, count);
    for (unsigned i = ids.Count(); i-- > 0;) {
        Frame* frame = IFrameFind(ids[i]);
        if (frame && ((withMouse && (frame->mouse.m_flags & FRAME_MOUSE_FLAG_LEFT)) ||
                      (frame->touch.m_flags & FRAME_TOUCH_FLAG_ACCEPT))) {
            uint32_t code = FrameHitTest(ids[i], point);
            frame = IFrameFind(ids[i]);
            if (code && frame) {
                *area = code;
                return frame;
            }
        }
        if (frame && (frame->style & FRAME_STYLE_MODAL))
            break;
    }
    return nullptr;
}

FrameTouchNode* NodeOf(uint32_t index) {
    for (FrameTouchNode* node = s_touches.Head(); node; node = s_touches.Next(node)) {
        if (node->index == index)
            return node;
    }
    return nullptr;
}

void LinkNode(Frame* frame, uint32_t index, uint32_t value) {
    FrameTouchNode* node = new FrameTouchNode;
    node->index = index;
    node->value = value;
    node->frame = frame;
    s_touches.Link(node);
    frame->touch.m_dispatchList.Link(node);
    frame->touch.m_touchState |= 1u << index;
}

void UnlinkNode(FrameTouchNode* node) {
    Frame* frame = node->frame;
    FRAME_CHECK(frame->touch.m_touchState & (1u << node->index), "m_touchState & (1 << evt.index)");
    frame->touch.m_touchState &= ~(1u << node->index);
    delete node;  // its links leave both lists
}

FrameTouchMsg TouchMsg(const Frame* frame, uint32_t index, const Vec2& clientPoint, bool over, uint32_t value) {
    FrameTouchMsg msg;
    msg.index = index;
    msg.flags = 0;
    msg.x = clientPoint.x;
    msg.y = clientPoint.y;
    msg.over = over ? 1 : 0;
    msg.value = value;
    msg.touchState = frame->touch.m_touchState;
    return msg;
}

// The node first, then the message and its notification; returns the consume flag.
uint32_t Deliver(Frame* frame, uint32_t index, uint32_t value, const Vec2& fraction) {
    uint32_t frameId = IFrameGetId(frame);
    LinkNode(frame, index, value);
    FrameTouchMsg msg = TouchMsg(frame, index, ClientPoint(frame, RootPoint(fraction)), true, value);
    uint32_t consume = 0;
    IFrameSendMessage(frame, FRAME_MSG_TOUCH_DOWN, (uintptr_t)&msg, (uintptr_t)&consume);
    if (Exists(frameId))
        IFrameNotify(frame, FRAME_NOTIFY_TOUCH_DOWN, (uintptr_t)&msg, 0);
    return consume;
}

// The first enabled ancestor that takes touches and has room for this one takes it for
// its descendant; a modal frame is the last one asked.
void OfferToAncestors(Frame* frame, uint32_t index, const Vec2& fraction) {
    for (Frame* ancestor = IFrameGetParent(frame); ancestor; ancestor = IFrameGetParent(ancestor)) {
        if (!EnabledInTree(ancestor))
            return;
        const FrameTouch& touch = ancestor->touch;
        if ((touch.m_flags & FRAME_TOUCH_FLAG_ACCEPT) &&
            (!touch.m_touchState || (touch.m_flags & FRAME_TOUCH_FLAG_MULTIPLE))) {
            Deliver(ancestor, index, 1, fraction);
            return;
        }
        if (ancestor->style & FRAME_STYLE_MODAL)
            return;
    }
}

void EndPrimary() {
    s_primary = NONE;
    s_delta = false;
}

void Start(uint32_t index, const Vec2& fraction) {
    uint32_t area = FRAME_HIT_NONE;
    Frame* under = HitTest(fraction, s_primary == NONE, &area);
    // A frame that holds a touch takes another only with the flag; the touch goes to no
    // frame then, but may still become the pointer.
    bool refused = under && under->touch.m_touchState && !(under->touch.m_flags & FRAME_TOUCH_FLAG_MULTIPLE);
    if (refused)
        under = nullptr;
    uint32_t underId = under ? IFrameGetId(under) : 0;
    bool received = false;
    if (!refused) {
        FRAME_CHECK(under || !area, "underTouch");
        if (under) {
            IFrameBringToFront(under);
            if (!Exists(underId))
                under = nullptr;
        }
        if (under && (under->touch.m_flags & FRAME_TOUCH_FLAG_ACCEPT) && EnabledInTree(under)) {
            received = true;
            if (Deliver(under, index, 0, fraction))
                return;
            if (!Exists(underId))
                under = nullptr;
        }
    }
    if (s_primary == NONE) {
        uint32_t now = TimeGetMs();
        bool doubleTap = index == s_lastPrimaryIndex && now - s_lastPrimaryMs < DOUBLE_TAP_MS;
        s_primary = index;
        s_lastPrimaryIndex = index;
        s_lastPrimaryMs = now;
        s_lastPosition = fraction;
        IFrameMouseTouchPress(fraction, doubleTap);
        if (under && !Exists(underId))
            under = nullptr;
    }
    if (!received && under)
        OfferToAncestors(under, index, fraction);
}

void Move(uint32_t index, const Vec2& fraction) {
    if (NodeOf(index)) {
        uint32_t area;
        Frame* hit = HitTest(fraction, false, &area);
        uint32_t hitId = hit ? IFrameGetId(hit) : 0;
        // The hit test's frames may have ended the touch.
        if (FrameTouchNode* node = NodeOf(index)) {
            Frame* frame = node->frame;
            bool over = hitId && hitId == IFrameGetId(frame);
            FrameTouchMsg msg = TouchMsg(frame, index, ClientPoint(frame, RootPoint(fraction)), over, node->value);
            IFrameSendMessage(frame, FRAME_MSG_TOUCH_MOVE, (uintptr_t)&msg, 0);
        }
    }
    if (index != s_primary)
        return;
    if (s_delta) {
        Vec2 screen = IFrameGetScreenSize();
        Vec2 delta = {(fraction.x - s_lastPosition.x) * s_deltaScale * screen.x,
                      (fraction.y - s_lastPosition.y) * s_deltaScale * screen.y};
        // A touch outside the window has no position to move by.
        if (isfinite(delta.x) && isfinite(delta.y))
            IFrameMouseTouchDelta(delta);
    } else {
        IFrameMouseTouchMove(fraction);
    }
    s_lastPosition = fraction;
}

// Up and cancel: the bit and the node go first, then the frame hears of it.
void End(uint32_t index, const Vec2& fraction, uint32_t msgId) {
    if (FrameTouchNode* node = NodeOf(index)) {
        Frame* frame = node->frame;
        uint32_t value = node->value;
        UnlinkNode(node);
        FrameTouchMsg msg = TouchMsg(frame, index, ClientPoint(frame, RootPoint(fraction)), false, value);
        IFrameSendMessage(frame, msgId, (uintptr_t)&msg, 0);
    }
    if (index != s_primary)
        return;
    // The primary is over before the pointer hears of it, so the release's handlers cannot
    // end it a second time.
    EndPrimary();
    if (msgId == FRAME_MSG_TOUCH_UP)
        IFrameMouseTouchReleaseAt(fraction);
    else
        IFrameMouseTouchCancel();
}

// Recorded event files can hold any index; the touch state has a bit for 32.
bool ReadPayload(const EventHeader* header, const void* data, uint32_t* index, Vec2* fraction) {
    const TouchPayload* payload = IFrameEventData<TouchPayload>(header, data);
    if (!payload)
        return false;
    if (payload->index >= FRAME_TOUCHES) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: touch event %u dropped: touch index %u", header->id,
                            payload->index);
        return false;
    }
    *index = payload->index;
    *fraction = {payload->x, payload->y};
    return true;
}

void ResetModule() {
    s_primary = NONE;
    s_lastPrimaryIndex = NONE;
    s_lastPrimaryMs = 0;
    s_lastPosition = {0, 0};
    s_delta = false;
    s_deltaScale = 1.0f;
}

}  // namespace

void FrameSetTouchFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    FRAME_CHECK(frameId, "frameId");
    FrameTouch& touch = IFrameGet(frameId)->touch;
    touch.m_flags = set | (touch.m_flags & ~clear);
}

void FrameCancelTouch(uint32_t index) {
    if (s_primary == NONE || index != s_primary)
        return;
    EndPrimary();
    IFrameMouseTouchCancel();
}

void FrameSetTouchDeltaScale(float scale) {
    s_deltaScale = scale >= MIN_DELTA_SCALE ? scale : MIN_DELTA_SCALE;
}

void IFrameTouchInit(Frame* frame) {
    frame->touch.m_touchState = 0;
    frame->touch.m_flags = 0;
    frame->touch.m_dispatchList.SetLinkOffset(ListMemberOffset<FrameTouchNode, TLink>(&FrameTouchNode::m_frameLink));
    ++s_touchParts;
}

void IFrameTouchRelease(Frame* frame) {
    uint32_t frameId = IFrameGetId(frame);
    // The root's origin, in the frame's client coordinates.
    Vec2 origin = ClientPoint(frame, {0, 0});
    while (FrameTouchNode* node = frame->touch.m_dispatchList.Head()) {
        FRAME_CHECK(node->frame == frame, "node->frame == frame");
        uint32_t index = node->index;
        UnlinkNode(node);
        FrameTouchMsg msg = TouchMsg(frame, index, origin, false, 0);
        IFrameSendMessage(frame, FRAME_MSG_TOUCH_UP, (uintptr_t)&msg, 0);
        if (!IFrameFind(frameId))
            return;
    }
}

void IFrameTouchReleaseFinal(Frame* frame) {
    FRAME_CHECK(!frame->touch.m_touchState, "!m_touchState");
    FRAME_CHECK(!frame->touch.m_dispatchList.Head(), "!m_dispatchList.Head()");
    // The last frame is the root: the next frame system starts afresh.
    if (!--s_touchParts)
        ResetModule();
}

void IFrameTouchOnCancel(const EventHeader* header, const void* data) {
    uint32_t index;
    Vec2 fraction;
    if (ReadPayload(header, data, &index, &fraction))
        End(index, fraction, FRAME_MSG_TOUCH_CANCEL);
}

void IFrameTouchOnDown(const EventHeader* header, const void* data) {
    uint32_t index;
    Vec2 fraction;
    if (!ReadPayload(header, data, &index, &fraction))
        return;
    // A live touch never starts twice; a recording that says so would pair two starts with
    // one end.
    if (NodeOf(index) || index == s_primary) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: touch event %u dropped: touch %u is already down", header->id,
                            index);
        return;
    }
    Start(index, fraction);
}

void IFrameTouchOnMove(const EventHeader* header, const void* data) {
    uint32_t index;
    Vec2 fraction;
    if (ReadPayload(header, data, &index, &fraction))
        Move(index, fraction);
}

void IFrameTouchOnUp(const EventHeader* header, const void* data) {
    uint32_t index;
    Vec2 fraction;
    if (ReadPayload(header, data, &index, &fraction))
        End(index, fraction, FRAME_MSG_TOUCH_UP);
}

// Entry points for the FrMouse module.
uint32_t IFrameTouchLockMouse(uint32_t button) {
    if (s_primary != NONE && button == s_primary)
        s_delta = true;
    return s_primary;
}
