#include "Engine/Frame/FrMouse.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFrame.h"

#include <float.h>
#include <math.h>
#include <string.h>

// One delivered, unreleased press: in the global list and in its frame's list.
struct FrameMouseNode {
    TLink m_globalLink;
    TLink m_frameLink;
    uint32_t button;
    Frame* frame;
};

namespace {

// The engine's mouse payload (events 29, 30, 32, 33 and 34).
struct MousePayload {
    uint32_t button;  // the wheel: the amount's float bits
    uint32_t flag;    // presses: 1 for a double click
    float x, y;       // fractions of the window, y up
    uint32_t buttonState;
    uint32_t modifiers;
};

// A pointer event as the routing carries it.
struct PointerEvent {
    Vec2 fraction;
    uint32_t flags;  // FRAME_MOUSE_DOUBLE_CLICK etc.
    uint32_t modifiers;
};

constexpr uint32_t BUTTON_MASKS[3] = {FRAME_MOUSE_FLAG_LEFT, FRAME_MOUSE_FLAG_MIDDLE, FRAME_MOUSE_FLAG_RIGHT};
// Buttons 3 and 4 are keys 110 and 111.
constexpr uint32_t SIDE_BUTTON_KEY_BASE = 107;
// The gamepad keeps the pointer this long after its last input.
constexpr uint32_t GAMEPAD_HOLD_MS = 1000;

TList<FrameMouseNode> s_dispatch(&FrameMouseNode::m_globalLink);
unsigned s_mouseParts;

Frame* s_focus;  // hovered
Frame* s_nonclientFocus;
Frame* s_ephemeral;
uint32_t s_buttons;      // buttons 0-2 down
uint32_t s_sideButtons;  // buttons 3 and 4 down (as keys)
PointerEvent s_last = {{INFINITY, INFINITY}, 0, 0};
bool s_reevaluate;
unsigned s_seenDrawListBuilds;  // a rebuilt draw order may have put another frame on top
uint32_t s_inputMode = FRAME_INPUT_MOUSE;
bool s_pointerOwned;
bool s_cursorHiddenForInput;
uint32_t s_activityMs;
uint32_t s_tickMs;

Frame* s_dragSource;
Frame* s_dragTarget;
uint32_t s_dragButton;
uint32_t s_dragFlags;
uint32_t s_dragCode;
const void* s_dragData;
uint8_t* s_dragCopy;
uint32_t s_dropResult;
// Counts drags begun, so that code after a message sees whether its drag still runs.
uint32_t s_dragSerial;
uint32_t s_dragFrame;
Vec2 s_dragFrameOffset;
Vec2 s_dragFrameSize;

bool Exists(uint32_t frameId) {
    Frame* frame = IFrameFind(frameId);
    return frame && !frame->m_tearingDown;
}

Vec2 RootPoint(const Vec2& fraction) {
    Vec2 screen = IFrameGetScreenSize();
    return {fraction.x * screen.x, fraction.y * screen.y};
}

Vec2 ClientPoint(const Frame* frame, const Vec2& root) {
    return {root.x - frame->rect.m_clientRect.x0, root.y - frame->rect.m_clientRect.y0};
}

uint32_t ModeFlag() {
    switch (s_inputMode) {
    case FRAME_INPUT_GAMEPAD:
        return FRAME_MOUSE_FROM_GAMEPAD;
    case FRAME_INPUT_TOUCH:
        return FRAME_MOUSE_FROM_TOUCH;
    default:
        return 0;
    }
}

FrameMouseMsg MouseMsg(const Frame* frame, const PointerEvent& evt, uint32_t button, bool over) {
    FrameMouseMsg msg;
    msg.button = button;
    msg.flags = evt.flags;
    Vec2 p = ClientPoint(frame, RootPoint(evt.fraction));
    msg.x = p.x;
    msg.y = p.y;
    msg.over = over ? 1 : 0;
    msg.buttonState = frame->mouse.m_buttonState;
    msg.modifiers = evt.modifiers;
    return msg;
}

FrameNcMouseEvent NcEvent(const PointerEvent& evt, uint32_t button) {
    return {evt.fraction, button, s_buttons};
}

// The frame ids of the draw list: hit tests ask the frames, whose answers may change it.
void CopyDrawIds(TArray<uint32_t>* ids) {
    uint32_t count;
    const uint32_t* frameIds;
    FrameGetDrawList(&count, &frameIds);
    ids->Add(frameIds, count);
    // An order this routing has seen needs no re-evaluation of its own.
    s_seenDrawListBuilds = IFrameCacheGetBuildCount(false);
}

// From the topmost frame down; a modal frame ends the walk, found or not.
Frame* HitTest(uint32_t mask, const Vec2& point, uint32_t* area) {
    *area = FRAME_HIT_NONE;
    TArray<uint32_t> ids;
    CopyDrawIds(&ids);
    for (unsigned i = ids.Count(); i-- > 0;) {
        Frame* frame = IFrameFind(ids[i]);
        if (!frame)
            continue;
        if ((frame->mouse.m_flags & mask) == mask) {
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

bool Encloses(const FrameBox& outer, const FrameBox& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

// The gamepad pointer's test: the nearest frame within the radius; a frame that encloses
// a better one drawn above it is passed over.
Frame* HitTestNear(uint32_t mask, const Vec2& point, float radius, uint32_t* area) {
    *area = FRAME_HIT_NONE;
    Frame* best = nullptr;
    uint32_t bestId = 0;
    float bestDistance = FLT_MAX;
    TArray<uint32_t> ids;
    CopyDrawIds(&ids);
    for (unsigned i = ids.Count(); i-- > 0;) {
        Frame* frame = IFrameFind(ids[i]);
        if (!frame)
            continue;
        bool modal = (frame->style & FRAME_STYLE_MODAL) != 0;
        best = bestId ? IFrameFind(bestId) : nullptr;
        bool skip = best && Encloses(frame->rect.m_frameRect, best->rect.m_frameRect);
        if (!skip && (frame->mouse.m_flags & mask) == mask) {
            float distance = FLT_MAX;
            uint32_t code = FrameHitTestNear(ids[i], point, radius * radius, &distance);
            if (code && distance < bestDistance && IFrameFind(ids[i])) {
                bestId = ids[i];
                bestDistance = distance;
                *area = code;
            }
        }
        if (modal)
            break;
    }
    best = bestId ? IFrameFind(bestId) : nullptr;
    if (!best)
        *area = FRAME_HIT_NONE;
    return best;
}

Frame* PointerHitTest(uint32_t mask, const Vec2& fraction, uint32_t* area) {
    Vec2 point = RootPoint(fraction);
    if (s_inputMode == FRAME_INPUT_GAMEPAD)
        return HitTestNear(mask, point, IFrameGamepadGetHitRadius(), area);
    return HitTest(mask, point, area);
}

bool EnabledInTree(const Frame* frame) {
    return FrameIsEnabledInTree(IFrameGetId(frame));
}

void ShowCursorForInput() {
    if (!s_cursorHiddenForInput)
        return;
    s_cursorHiddenForInput = false;
    FrameShowCursor(true);
}

// Setting the hover; callers compare first.
void SetHover(Frame* next) {
    FRAME_CHECK(s_focus != next, "currFocus[0] != nextFocus");
    Frame* old = s_focus;
    uint32_t oldId = old ? IFrameGetId(old) : 0;
    uint32_t nextId = next ? IFrameGetId(next) : 0;
    s_focus = nullptr;
    if (old) {
        IFrameSetState(old, 0, FRAME_STATE_MOUSE_OVER, 0);
        IFrameSendMessage(old, FRAME_MSG_MOUSE_HOVER, 0, 0);
    }
    // The handler may have chosen a hover of its own, or destroyed the next frame.
    if (s_focus || (next && !Exists(nextId)))
        return;
    s_focus = next;
    if (next) {
        IFrameSetState(next, FRAME_STATE_MOUSE_OVER, 0, 0);
        IFrameSendMessage(next, FRAME_MSG_MOUSE_HOVER, 1, 0);
    }
    FrameHoverChangedMsg changed = {s_focus ? IFrameGetId(s_focus) : 0, Exists(oldId) ? oldId : 0};
    IFrameBroadcast(FRAME_MSG_HOVER_CHANGED, (uintptr_t)&changed, 0);
    IFrameCursorChoose(s_focus);
}

void SetNonclientFocus(Frame* next) {
    if (next == s_nonclientFocus)
        return;
    uint32_t nextId = next ? IFrameGetId(next) : 0;
    if (Frame* old = s_nonclientFocus) {
        // The old frame keeps the focus while it is told to leave: a frame destroyed by
        // what it hears then is withdrawn here and in the non-client module alike.
        FrameNcRelease(old);
        if (s_nonclientFocus == old)
            s_nonclientFocus = nullptr;
    }
    if (next && Exists(nextId) && !s_nonclientFocus) {
        s_nonclientFocus = next;
        FrameNcSetFocus(next);
    }
}

void LinkNode(Frame* frame, uint32_t button) {
    FrameMouseNode* node = new FrameMouseNode;
    node->button = button;
    node->frame = frame;
    s_dispatch.Link(node);
    frame->mouse.m_dispatchList.Link(node);
    frame->mouse.m_buttonState |= 1u << button;
}

void UnlinkNode(FrameMouseNode* node) {
    Frame* frame = node->frame;
    FRAME_CHECK(frame->mouse.m_buttonState & (1u << node->button), "m_buttonState & (1 << evt.button)");
    frame->mouse.m_buttonState &= ~(1u << node->button);
    delete node;  // its links leave both lists
}

FrameMouseNode* FirstNodeOf(uint32_t button) {
    for (FrameMouseNode* node = s_dispatch.Head(); node; node = s_dispatch.Next(node)) {
        if (node->button == button)
            return node;
    }
    return nullptr;
}

// Every node of the button, in global order, is removed and its frame gets the release.
void ReleaseNodes(uint32_t button, const PointerEvent& evt, uint32_t hitId) {
    while (FrameMouseNode* node = FirstNodeOf(button)) {
        Frame* frame = node->frame;
        uint32_t frameId = IFrameGetId(frame);
        UnlinkNode(node);
        FrameMouseMsg msg = MouseMsg(frame, evt, button, hitId && frameId == hitId);
        IFrameSendMessage(frame, FRAME_MSG_MOUSE_UP, (uintptr_t)&msg, 0);
    }
}

// One message to every frame that holds a press of a button that is down, once per frame.
void SendToHolders(uint32_t msgId, const PointerEvent& evt, uint32_t hitId, const Vec2* delta) {
    TArray<uint32_t> ids;
    for (FrameMouseNode* node = s_dispatch.Head(); node; node = s_dispatch.Next(node)) {
        if (!(s_buttons & (1u << node->button)))
            continue;
        uint32_t id = IFrameGetId(node->frame);
        bool seen = false;
        for (unsigned i = 0; i < ids.Count() && !seen; ++i)
            seen = ids[i] == id;
        if (!seen)
            ids.Add(id);
    }
    for (unsigned i = 0; i < ids.Count(); ++i) {
        Frame* frame = IFrameFind(ids[i]);
        if (!frame)
            continue;
        FrameMouseMsg msg = MouseMsg(frame, evt, EVENT_BUTTON_NONE, hitId && ids[i] == hitId);
        if (delta) {
            msg.x = delta->x;
            msg.y = delta->y;
        }
        IFrameSendMessage(frame, msgId, (uintptr_t)&msg, 0);
    }
}

// Drag and drop.

FrameDragMsg DragMsg(const Frame* frame, const PointerEvent& evt, uintptr_t result) {
    FrameDragMsg msg;
    Vec2 p = ClientPoint(frame, RootPoint(evt.fraction));
    msg.x = p.x;
    msg.y = p.y;
    msg.dragCode = s_dragCode;
    msg.data = s_dragData;
    msg.result = result;
    msg.modifiers = evt.modifiers;
    msg.doubleClick = (evt.flags & FRAME_MOUSE_DOUBLE_CLICK) ? 1 : 0;
    return msg;
}

// The drag's end with the current drop result. The state is gone before the source hears
// of it, so a source that starts a new drag there does not end it again.
void EndDrag(const PointerEvent& evt) {
    FRAME_CHECK(s_dragSource, "s_dragSource");
    Frame* source = s_dragSource;
    Frame* target = s_dragTarget;
    uint32_t targetId = target ? IFrameGetId(target) : 0;
    uint8_t* copy = s_dragCopy;
    uint32_t serial = s_dragSerial;
    FrameDragMsg msg = DragMsg(source, evt, s_dropResult);
    s_dragSource = nullptr;
    s_dragTarget = nullptr;
    s_dragCopy = nullptr;
    s_dragData = nullptr;
    IFrameSendMessage(source, FRAME_MSG_DRAG_END, (uintptr_t)&msg, 0);
    delete[] copy;
    if (serial == s_dragSerial)
        FrameDestroyDragFrame();
    if (target && Exists(targetId) && target != s_dragTarget) {
        IFrameSetState(target, 0, FRAME_STATE_DRAG_TARGET, 0);
        IFrameSendMessage(target, FRAME_MSG_DRAG_TARGET, 0, 0);
    }
    s_reevaluate = true;
}

bool DragRuns(uint32_t serial) {
    return s_dragSource && serial == s_dragSerial;
}

void SetDragTarget(Frame* next) {
    uint32_t serial = s_dragSerial;
    uint32_t nextId = next ? IFrameGetId(next) : 0;
    if (Frame* old = s_dragTarget) {
        s_dragTarget = nullptr;
        IFrameSetState(old, 0, FRAME_STATE_DRAG_TARGET, 0);
        IFrameSendMessage(old, FRAME_MSG_DRAG_TARGET, 0, 0);
    }
    if (!next || s_dragTarget || !DragRuns(serial) || !Exists(nextId))
        return;
    s_dragTarget = next;
    IFrameSetState(next, FRAME_STATE_DRAG_TARGET, 0, 0);
    IFrameSendMessage(next, FRAME_MSG_DRAG_TARGET, 1, 0);
}

// Replaces the move routing while a drag runs; hover stays.
void DragMove(const PointerEvent& evt) {
    uint32_t serial = s_dragSerial;
    uint32_t area;
    Frame* hit = PointerHitTest(FRAME_MOUSE_FLAG_DROP, evt.fraction, &area);
    uint32_t hitId = hit ? IFrameGetId(hit) : 0;
    IFrameTipSetActive(hit);
    if (!DragRuns(serial))
        return;
    if (hit && (!Exists(hitId) || !EnabledInTree(hit)))
        hit = nullptr;
    if (hit != s_dragTarget)
        SetDragTarget(hit);
    if (!DragRuns(serial))
        return;
    uint32_t result = 0;
    s_dropResult = 0;
    if (Frame* target = s_dragTarget) {
        FrameDragMsg msg = DragMsg(target, evt, (uintptr_t)&result);
        IFrameSendMessage(target, FRAME_MSG_DRAG_OVER, (uintptr_t)&msg, 0);
        if (!DragRuns(serial))
            return;
        s_dropResult = result;
    }
    FrameDragMsg msg = DragMsg(s_dragSource, evt, s_dropResult);
    IFrameSendMessage(s_dragSource, FRAME_MSG_DRAG_MOVE, (uintptr_t)&msg, 0);
}

// Applied to every press and release while a drag runs, with the buttons after the event;
// true when it dropped (a press goes no further then).
bool DropRule(const PointerEvent& evt) {
    bool down = (s_buttons & (1u << s_dragButton)) != 0;
    bool fires = (s_dragFlags & FRAME_DRAG_DROP_ON_PRESS) ? down : !down;
    if (!fires)
        return false;
    uint32_t serial = s_dragSerial;
    uint32_t result = 0;
    s_dropResult = 0;
    if (Frame* target = s_dragTarget) {
        FrameDragMsg msg = DragMsg(target, evt, (uintptr_t)&result);
        IFrameSendMessage(target, FRAME_MSG_DRAG_OVER, (uintptr_t)&msg, 0);
        if (!DragRuns(serial))
            return true;
        if (result && s_dragTarget == target) {
            msg = DragMsg(target, evt, (uintptr_t)&result);
            IFrameSendMessage(target, FRAME_MSG_DROP, (uintptr_t)&msg, 0);
            if (!DragRuns(serial))
                return true;
        } else {
            // A target gone while it was asked took nothing: the source must not think so.
            result = 0;
        }
    }
    s_dropResult = result;
    EndDrag(evt);
    return true;
}

void PlaceDragFrame() {
    if (!s_dragFrame || !IFrameFind(s_dragFrame))
        return;
    Vec2 pointer = RootPoint(s_last.fraction);
    if (!isfinite(pointer.x) || !isfinite(pointer.y))
        return;
    FrameSetRectEx(s_dragFrame, {pointer.x - s_dragFrameOffset.x, pointer.y - s_dragFrameOffset.y}, s_dragFrameSize,
                   FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

// The routing.

void Move(const PointerEvent& evt) {
    s_reevaluate = false;
    s_last = evt;
    IFrameCursorOnPointer(evt.fraction);
    PlaceDragFrame();
    if (s_dragSource) {
        DragMove(evt);
        return;
    }
    if (s_pointerOwned && s_inputMode == FRAME_INPUT_MOUSE)
        return;
    uint32_t area;
    Frame* hit = PointerHitTest(FRAME_MOUSE_FLAG_MOVE, evt.fraction, &area);
    uint32_t hitId = hit ? IFrameGetId(hit) : 0;
    IFrameTipSetActive(hit);
    if (hit && (!Exists(hitId) || !EnabledInTree(hit))) {
        hit = nullptr;
        hitId = 0;
        area = FRAME_HIT_NONE;
    }
    if (s_buttons) {
        SendToHolders(FRAME_MSG_MOUSE_MOVE, evt, hitId, nullptr);
    } else {
        SetNonclientFocus(hit);
        if (hit && !Exists(hitId)) {
            hit = nullptr;
            hitId = 0;
            area = FRAME_HIT_NONE;
        }
        Frame* hover = area == FRAME_HIT_CLIENT ? hit : nullptr;
        if (hover != s_focus)
            SetHover(hover);
        if (Frame* focus = s_focus) {
            FrameMouseMsg msg = MouseMsg(focus, evt, EVENT_BUTTON_NONE, true);
            IFrameSendMessage(focus, FRAME_MSG_MOUSE_MOVE, (uintptr_t)&msg, 0);
        }
    }
    if (s_nonclientFocus)
        FrameNcMouseMove(NcEvent(evt, EVENT_BUTTON_NONE),
                         hitId && s_nonclientFocus == IFrameFind(hitId) ? area : FRAME_HIT_NONE);
}

void Press(uint32_t button, const PointerEvent& in) {
    s_buttons |= 1u << button;
    PointerEvent evt = in;
    evt.flags = (in.flags & FRAME_MOUSE_DOUBLE_CLICK) | ModeFlag();
    if (s_dragSource && DropRule(evt))
        return;
    uint32_t area;
    Frame* hit = PointerHitTest(BUTTON_MASKS[button], evt.fraction, &area);
    FRAME_CHECK(hit || !area, "underMouse");
    uint32_t hitId = hit ? IFrameGetId(hit) : 0;
    if (hit)
        IFrameBringToFront(hit);
    if (Frame* ephemeral = s_ephemeral) {
        uint32_t ephemeralId = IFrameGetId(ephemeral);
        bool kept = hitId && Exists(hitId) &&
                    (FrameIsAncestor(ephemeralId, hitId) || hit == IFrameGetParent(ephemeral));
        if (!kept && !ephemeral->m_tearingDown)
            IFrameDestroy(ephemeral);
    }
    if (hit && !Exists(hitId)) {
        hit = nullptr;
        hitId = 0;
        area = FRAME_HIT_NONE;
    }
    if (s_buttons == 1u << button) {
        if (hit && !EnabledInTree(hit)) {
            hit = nullptr;
            hitId = 0;
            area = FRAME_HIT_NONE;
        }
        SetNonclientFocus(hit);
        if (hit && !Exists(hitId)) {
            hit = nullptr;
            hitId = 0;
            area = FRAME_HIT_NONE;
        }
        Frame* hover = area == FRAME_HIT_CLIENT ? hit : nullptr;
        if (hover != s_focus)
            SetHover(hover);
    }
    if (Frame* focus = s_focus) {
        uint32_t focusId = IFrameGetId(focus);
        LinkNode(focus, button);
        FrameMouseMsg msg = MouseMsg(focus, evt, button, true);
        IFrameSendMessage(focus, FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
        if (Exists(focusId))
            IFrameNotify(focus, FRAME_NOTIFY_MOUSE_DOWN, (uintptr_t)&msg, 0);
    }
    // The element code belongs to the hit frame; another focus frame hears 0.
    if (s_nonclientFocus)
        FrameNcButtonDown(NcEvent(evt, button),
                          hitId && s_nonclientFocus == IFrameFind(hitId) ? area : FRAME_HIT_NONE);
}

void Release(uint32_t button, const PointerEvent& in) {
    s_buttons &= ~(1u << button);
    PointerEvent evt = in;
    evt.flags = ModeFlag();
    if (s_dragSource)
        DropRule(evt);
    uint32_t area;
    Frame* hit = PointerHitTest(BUTTON_MASKS[button], evt.fraction, &area);
    uint32_t hitId = hit ? IFrameGetId(hit) : 0;
    if (s_nonclientFocus)
        FrameNcButtonUp(NcEvent(evt, button), hit && s_nonclientFocus == hit ? area : FRAME_HIT_NONE);
    if (hitId && !Exists(hitId))
        hitId = 0;
    ReleaseNodes(button, evt, hitId);
}

void Wheel(float amount, const PointerEvent& in) {
    PointerEvent evt = s_last;
    evt.flags = ModeFlag();
    evt.modifiers = in.modifiers;
    uint32_t area;
    Frame* hit = PointerHitTest(FRAME_MOUSE_FLAG_WHEEL, evt.fraction, &area);
    if (!hit || !EnabledInTree(hit))
        return;
    FrameMouseMsg msg = MouseMsg(hit, evt, 0, true);
    msg.amount = amount;
    IFrameSendMessage(hit, FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&msg, 0);
}

void Delta(const Vec2& delta, const PointerEvent& in) {
    PointerEvent evt = s_last;
    evt.flags = ModeFlag();
    evt.modifiers = in.modifiers;
    SendToHolders(FRAME_MSG_MOUSE_DELTA, evt, 0, &delta);
}

// Touch cancel: the press of button 0 ends without a release over anything.
void Cancel() {
    s_buttons &= ~1u;
    PointerEvent evt = s_last;
    evt.flags = ModeFlag();
    if (s_dragSource) {
        s_dropResult = 0;
        EndDrag(evt);
    }
    if (s_nonclientFocus)
        FrameNcButtonUp(NcEvent(evt, 0), FRAME_HIT_NONE);
    ReleaseNodes(0, evt, 0);
}

void SideButton(uint32_t button, bool down, const PointerEvent& evt) {
    if (down)
        s_sideButtons |= 1u << button;
    else
        s_sideButtons &= ~(1u << button);
    uint32_t words[3] = {SIDE_BUTTON_KEY_BASE + button, 0, evt.modifiers};
    uint32_t handled = 0;
    EventHeader header = {0, down ? (uint32_t)EVENT_KEY_DOWN : (uint32_t)EVENT_KEY_UP, sizeof(words), &handled,
                          nullptr};
    if (down)
        IFrameKeyOnKeyDown(&header, words);
    else
        IFrameKeyOnKeyUp(&header, words);
}

// Withdrawing the mouse state of a disabled or destroyed frame.
void Withdraw(Frame* frame) {
    uint32_t frameId = IFrameGetId(frame);
    while (FrameMouseNode* node = frame->mouse.m_dispatchList.Head()) {
        FRAME_CHECK(node->frame == frame, "node->frame == Frame::FromMouse(this)");
        uint32_t button = node->button;
        UnlinkNode(node);
        FrameMouseMsg msg = MouseMsg(frame, s_last, button, false);
        IFrameSendMessage(frame, FRAME_MSG_MOUSE_UP, (uintptr_t)&msg, 0);
        if (!IFrameFind(frameId))
            return;
    }
    if (frame == s_dragSource) {
        s_dropResult = 0;
        EndDrag(s_last);
        if (!IFrameFind(frameId))
            return;
    }
    if (frame == s_dragTarget) {
        s_dragTarget = nullptr;
        IFrameSetState(frame, 0, FRAME_STATE_DRAG_TARGET, 0);
    }
    if (frame == s_focus)
        SetHover(nullptr);
    if (frame == s_nonclientFocus) {
        // As in SetNonclientFocus: the focus goes once the frame has been told.
        FrameNcRelease(frame);
        if (s_nonclientFocus == frame)
            s_nonclientFocus = nullptr;
    }
}

bool ReadPayload(const EventHeader* header, const void* data, MousePayload* payload) {
    if (!IFrameEventSizeOk(header, sizeof(MousePayload)))
        return false;
    memcpy(payload, data, sizeof(*payload));
    return true;
}

// Recorded files can name any button; the routing knows five.
bool ButtonOk(const EventHeader* header, const MousePayload& payload) {
    if (payload.button < EVENT_BUTTONS)
        return true;
    LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: mouse event %u dropped: button %u", header->id, payload.button);
    return false;
}

PointerEvent EventOf(const MousePayload& payload) {
    return {{payload.x, payload.y}, (payload.flag & 1) ? FRAME_MOUSE_DOUBLE_CLICK : 0u, payload.modifiers & 7};
}

bool GamepadHoldsPointer() {
    return s_inputMode == FRAME_INPUT_GAMEPAD && IFrameGamepadUsedWithin(GAMEPAD_HOLD_MS);
}

// The mouse takes the pointer back from a gamepad idle for a while.
void ApplyModeSwitchRules() {
    if (s_inputMode != FRAME_INPUT_GAMEPAD || GamepadHoldsPointer())
        return;
    IFrameGamepadPointerOff();
    s_activityMs = TimeGetMs();
    ShowCursorForInput();
}

void ResetModule() {
    s_focus = s_nonclientFocus = s_ephemeral = nullptr;
    s_buttons = s_sideButtons = 0;
    s_last = {{INFINITY, INFINITY}, 0, 0};
    s_reevaluate = false;
    s_inputMode = FRAME_INPUT_MOUSE;
    s_pointerOwned = false;
    s_cursorHiddenForInput = false;
    s_dragFrame = 0;
}

}  // namespace

void FrameSetMouseFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    FRAME_CHECK(frameId, "frameId");
    FrameMouse& mouse = IFrameGet(frameId)->mouse;
    mouse.m_flags = set | (mouse.m_flags & ~clear);
}

uint32_t FrameGetUnderMouse() {
    return s_focus ? IFrameGetId(s_focus) : 0;
}

uint32_t FrameLockMouse(uint32_t button) {
    switch (s_inputMode) {
    case FRAME_INPUT_GAMEPAD:
        return 1;
    case FRAME_INPUT_TOUCH:
        return IFrameTouchLockMouse(button);
    default:
        break;
    }
    // The event system's lock wants a button down.
    bool anyDown = false;
    for (unsigned b = 0; b < EVENT_BUTTONS; ++b)
        anyDown = anyDown || EventIsButtonDown(b);
    if (button >= EVENT_BUTTONS || !anyDown)
        return 0;
    return EventOsLockMouse(button) ? 1 : 0;
}

void FrameBeginDrag(uint32_t sourceFrameId, uint32_t button, uint32_t flags, uint32_t dragCode, const void* data,
                    uint32_t bytes) {
    FRAME_CHECK(sourceFrameId, "sourceFrameId");
    ASSERT(button < 3);
    Frame* source = IFrameGet(sourceFrameId);
    if (s_dragSource) {
        s_dropResult = 0;
        EndDrag(s_last);
        if (s_dragSource || !Exists(sourceFrameId))
            return;
    }
    ++s_dragSerial;
    s_dragSource = source;
    s_dragButton = button;
    s_dragFlags = flags;
    s_dragCode = dragCode;
    s_dropResult = (uint32_t)-1;
    if (bytes) {
        s_dragCopy = new uint8_t[bytes];
        memcpy(s_dragCopy, data, bytes);
        s_dragData = s_dragCopy;
    } else {
        s_dragData = data;
    }
    uint32_t serial = s_dragSerial;
    if (source != s_focus)
        SetHover(source);
    if (DragRuns(serial))
        Move(s_last);
}

void FrameCancelDrag() {
    if (!s_dragSource)
        return;
    s_dropResult = 0;
    EndDrag(s_last);
}

uint32_t FrameCreateDragFrame(uint32_t style, FrameProc proc, uintptr_t createParam, const Vec2& size,
                              const Vec2& offset) {
    FRAME_CHECK(proc && !s_dragFrame, "frameProc && !s_dragFrame");
    Frame* frame = IFrameCreate(IFrameGetRoot(), style | FRAME_STYLE_POPUP, (uint32_t)-2, proc, createParam, nullptr);
    if (!frame)
        return 0;
    frame->mouse.m_flags = 0;
    s_dragFrame = IFrameGetId(frame);
    s_dragFrameOffset = offset;
    s_dragFrameSize = size;
    Vec2 pointer = RootPoint(s_last.fraction);
    if (!isfinite(pointer.x) || !isfinite(pointer.y))
        pointer = {0, 0};
    FrameSetRectEx(s_dragFrame, {pointer.x - offset.x, pointer.y - offset.y}, size,
                   FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return s_dragFrame;
}

void FrameDestroyDragFrame() {
    uint32_t id = s_dragFrame;
    s_dragFrame = 0;
    if (Frame* frame = id ? IFrameFind(id) : nullptr) {
        if (!frame->m_tearingDown && !frame->state.Test(FRAME_STATE_DESTROYING))
            IFrameClose(frame);
    }
}

void IFrameMouseInit(Frame* frame) {
    frame->mouse.m_buttonState = 0;
    frame->mouse.m_flags = FRAME_MOUSE_FLAG_LEFT | FRAME_MOUSE_FLAG_MOVE;
    frame->mouse.m_dispatchList.SetLinkOffset(ListMemberOffset<FrameMouseNode, TLink>(&FrameMouseNode::m_frameLink));
    ++s_mouseParts;
    s_reevaluate = true;
}

void IFrameMouseApplyStyle(Frame* frame) {
    if (!(frame->style & FRAME_STYLE_EPHEMERAL))
        return;
    uint32_t frameId = IFrameGetId(frame);
    if (Frame* old = s_ephemeral) {
        if (!FrameIsAncestor(IFrameGetId(old), frameId) && !old->m_tearingDown)
            IFrameDestroy(old);
    }
    if (Exists(frameId))
        s_ephemeral = frame;
}

void IFrameMouseOnState(Frame* frame, uint32_t state, uint32_t changed) {
    if (IFrameVisibilityChanged(state, changed))
        s_reevaluate = true;
    if ((changed & state & FRAME_STATE_DISABLED) && !frame->m_tearingDown)
        Withdraw(frame);
}

void IFrameMouseRelease(Frame* frame) {
    if (frame == s_ephemeral) {
        Frame* next = IFrameGetParent(frame);
        while (next && !(next->style & FRAME_STYLE_EPHEMERAL))
            next = IFrameGetParent(next);
        s_ephemeral = next;
    }
    Withdraw(frame);
    if (IFrameGetId(frame) == s_dragFrame)
        s_dragFrame = 0;
    s_reevaluate = true;
}

void IFrameMouseDestroy(Frame* frame) {
    FRAME_CHECK(!frame->mouse.m_buttonState, "!m_buttonState");
    FRAME_CHECK(!frame->mouse.m_dispatchList.Head(), "!m_dispatchList.Head()");
    FRAME_CHECK(frame != s_dragSource, "Frame::FromMouse(this) != s_dragSource");
    FRAME_CHECK(frame != s_dragTarget, "Frame::FromMouse(this) != s_dragTarget");
    FRAME_CHECK(frame != s_ephemeral, "Frame::FromMouse(this) != s_ephemeral");
    FRAME_CHECK(frame != s_focus, "Frame::FromMouse(this) != s_focus");
    FRAME_CHECK(frame != s_nonclientFocus, "Frame::FromMouse(this) != s_nonclientFocus");
    s_reevaluate = true;
    // The last frame is the root: the next frame system starts afresh.
    if (!--s_mouseParts)
        ResetModule();
}

void IFrameMouseOnLockedDelta(const EventHeader* header, const void* data) {
    MousePayload payload;
    if (!ReadPayload(header, data, &payload))
        return;
    // Locked motion comes only while a button holds the lock; a recording may say otherwise.
    if (!payload.buttonState) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: locked mouse motion dropped: no button is held");
        return;
    }
    ApplyModeSwitchRules();
    Delta(RootPoint({payload.x, payload.y}), EventOf(payload));
}

void IFrameMouseOnButtonDown(const EventHeader* header, const void* data) {
    MousePayload payload;
    if (!ReadPayload(header, data, &payload) || !ButtonOk(header, payload))
        return;
    ApplyModeSwitchRules();
    if (s_inputMode == FRAME_INPUT_GAMEPAD)
        return;
    IFrameMouseSetInputMode(FRAME_INPUT_MOUSE);
    s_pointerOwned = false;
    s_activityMs = TimeGetMs();
    PointerEvent evt = EventOf(payload);
    if (payload.button > 2) {
        SideButton(payload.button, true, evt);
        return;
    }
    // A press of a button already down never comes live; delivering it would pair two
    // presses with one release.
    if (s_buttons & (1u << payload.button)) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: mouse event %u dropped: button %u is already down", header->id,
                            payload.button);
        return;
    }
    Press(payload.button, evt);
}

void IFrameMouseOnLeave(const EventHeader*, const void*) {
    if (s_inputMode != FRAME_INPUT_MOUSE)
        return;
    // Outside the window: a re-evaluation must not bring the hover back.
    s_last.fraction = {INFINITY, INFINITY};
    if (s_focus)
        SetHover(nullptr);
}

void IFrameMouseOnMove(const EventHeader* header, const void* data) {
    MousePayload payload;
    if (!ReadPayload(header, data, &payload))
        return;
    ApplyModeSwitchRules();
    PointerEvent evt = EventOf(payload);
    evt.flags = 0;
    if (GamepadHoldsPointer()) {
        Move(evt);
        return;
    }
    s_activityMs = TimeGetMs();
    ShowCursorForInput();
    Move(evt);
}

void IFrameMouseOnButtonUp(const EventHeader* header, const void* data) {
    MousePayload payload;
    if (!ReadPayload(header, data, &payload) || !ButtonOk(header, payload))
        return;
    ApplyModeSwitchRules();
    if (s_inputMode != FRAME_INPUT_MOUSE)
        return;
    PointerEvent evt = EventOf(payload);
    if (payload.button > 2) {
        SideButton(payload.button, false, evt);
        return;
    }
    Release(payload.button, evt);
}

void IFrameMouseOnWheel(const EventHeader* header, const void* data) {
    MousePayload payload;
    if (!ReadPayload(header, data, &payload))
        return;
    ApplyModeSwitchRules();
    float amount;
    memcpy(&amount, &payload.button, sizeof(amount));
    Wheel(amount, EventOf(payload));
}

void IFrameMouseUpdate() {
    s_tickMs = TimeGetMs();
    unsigned builds = IFrameCacheGetBuildCount(false);
    if (builds != s_seenDrawListBuilds) {
        s_seenDrawListBuilds = builds;
        s_reevaluate = true;
    }
    if (s_reevaluate)
        Move(s_last);
}

void IFrameMouseReevaluate() {
    s_reevaluate = true;
}

void IFrameMouseOnEscape() {
    if (s_dragSource) {
        FrameCancelDrag();
        return;
    }
    if (Frame* ephemeral = s_ephemeral) {
        if (!ephemeral->m_tearingDown)
            IFrameDestroy(ephemeral);
    }
}

bool IFrameMouseIsDragging() {
    return s_dragSource != nullptr;
}

Frame* IFrameMouseGetDragTarget() {
    return s_dragTarget;
}

static PointerEvent EmulatedEvent(const Vec2& fraction, bool doubleClick) {
    return {fraction, doubleClick ? FRAME_MOUSE_DOUBLE_CLICK : 0u, s_last.modifiers};
}

void IFrameMouseGamepadPress(const Vec2& fraction, bool doubleClick) {
    if (s_inputMode != FRAME_INPUT_GAMEPAD) {
        Move(EmulatedEvent(fraction, false));
        IFrameMouseSetInputMode(FRAME_INPUT_GAMEPAD);
    }
    if (s_buttons & 1u)
        return;
    Press(0, EmulatedEvent(fraction, doubleClick));
}

void IFrameMouseGamepadMove(const Vec2& fraction) {
    IFrameMouseSetInputMode(FRAME_INPUT_GAMEPAD);
    Move(EmulatedEvent(fraction, false));
}

void IFrameMouseGamepadRelease() {
    if (s_inputMode == FRAME_INPUT_GAMEPAD)
        Release(0, s_last);
}

void IFrameMouseGamepadScroll(float x, float y) {
    if (s_inputMode != FRAME_INPUT_GAMEPAD)
        return;
    Wheel(y, s_last);
    uint32_t area;
    Frame* hit = PointerHitTest(FRAME_MOUSE_FLAG_WHEEL2, s_last.fraction, &area);
    if (!hit || !EnabledInTree(hit))
        return;
    PointerEvent evt = s_last;
    evt.flags = ModeFlag();
    FrameMouseMsg msg = MouseMsg(hit, evt, 0, true);
    msg.amount = x;
    IFrameSendMessage(hit, FRAME_MSG_MOUSE_WHEEL2, (uintptr_t)&msg, 0);
}

void IFrameMouseTouchPress(const Vec2& fraction, bool doubleClick) {
    IFrameMouseSetInputMode(FRAME_INPUT_TOUCH);
    s_pointerOwned = true;
    IFrameMouseHideCursorForInput();
    Move(EmulatedEvent(fraction, false));
    if (s_buttons & 1u)
        return;
    Press(0, EmulatedEvent(fraction, doubleClick));
}

void IFrameMouseTouchMove(const Vec2& fraction) {
    if (s_inputMode == FRAME_INPUT_TOUCH)
        Move(EmulatedEvent(fraction, false));
}

void IFrameMouseTouchDelta(const Vec2& delta) {
    if (s_inputMode == FRAME_INPUT_TOUCH)
        Delta(delta, s_last);
}

void IFrameMouseTouchRelease() {
    if (s_inputMode == FRAME_INPUT_TOUCH)
        Release(0, s_last);
}

void IFrameMouseTouchCancel() {
    if (s_inputMode == FRAME_INPUT_TOUCH)
        Cancel();
}

void IFrameMouseSetInputMode(uint32_t mode) {
    if (mode == s_inputMode)
        return;
    for (uint32_t button = 3; button < EVENT_BUTTONS; ++button) {
        if (s_sideButtons & (1u << button))
            SideButton(button, false, s_last);
    }
    for (uint32_t button = 0; button < 3; ++button) {
        if (s_buttons & (1u << button))
            Release(button, s_last);
    }
    s_inputMode = mode;
}

uint32_t IFrameMouseGetInputMode() {
    return s_inputMode;
}

void IFrameMouseSetPointerOwned(bool owned) {
    s_pointerOwned = owned;
    if (!owned)
        s_activityMs = TimeGetMs();
}

void IFrameMouseHideCursorForInput() {
    if (s_cursorHiddenForInput)
        return;
    s_cursorHiddenForInput = true;
    FrameShowCursor(false);
}

uint32_t IFrameMouseGetActivityMs() {
    return s_activityMs;
}

// Entry points for the FrKey module.
bool IFrameMouseHasEphemeral() {
    return s_ephemeral != nullptr;
}

// Entry points for the touch module.
void IFrameMouseTouchReleaseAt(const Vec2& fraction) {
    if (s_inputMode == FRAME_INPUT_TOUCH)
        Release(0, EmulatedEvent(fraction, false));
}

// Entry points for the gamepad module.
Frame* IFrameMouseHitTestNear(uint32_t mask, const Vec2& point, float radius) {
    uint32_t area;
    return HitTestNear(mask, point, radius, &area);
}
