#include "Engine/Frame/FrGamepad.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"

#include <algorithm>
#include <limits.h>
#include <math.h>
#include <string.h>

namespace {

// The engine's gamepad payloads (events 11 to 15).
struct PadIndexPayload {
    uint32_t index;
};
struct PadAxisPayload {
    uint32_t index;
    uint32_t axis;
    float x, y;
};
struct PadButtonPayload {
    uint32_t index;
    uint32_t button;
};

// Button to navigation action.
constexpr uint32_t ACTION_MAPPING[GAMEPAD_BUTTON_COUNT] = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 6, 3, 5, 4, 0, 0, 0, 0};
constexpr uint32_t ACCEPT_BUTTON = 1;
// The flick directions of actions 3 to 6.
constexpr unsigned FLICK_DIR_COUNT = 4;
constexpr Vec2 FLICK_DIRS[FLICK_DIR_COUNT] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
enum : unsigned { DIR_LEFT = 0, DIR_RIGHT = 1, DIR_UP = 2, DIR_DOWN = 3 };

constexpr uint32_t CONSUMED = (uint32_t)-1;  // a pending key: the press went to navigation
constexpr uint32_t HOLD_MS = 250;
constexpr uint32_t DOUBLE_PRESS_MS = 399;
constexpr uint32_t IDLE_MS = 2000;  // either device's idleness that hands the input over
constexpr float TARGET_RADIUS = 20.0f;
constexpr float SCROLL_PER_MS = 1.2f;
constexpr float SMOOTHING_PER_SECOND = 55.0f;
constexpr float REST = 0.01f;
constexpr float BEHIND_TOLERANCE = 0.085f;
// The query chain is the frames' own; a ring of answers must not hold the pointer for ever.
constexpr unsigned MAX_QUERIES = 64;

// The pointer art's quads, blended by their alpha as the frames' art quads are.
constexpr uint32_t ART_LAYER_FLAGS = 0x192;
constexpr uint32_t ART_MATERIAL_FLAGS = 0x20003e0;

struct HoldRecord {
    uint32_t button;
    uint32_t holdKey;
    uint32_t tapKey;
    uint32_t heldMs;
};

struct ModalEntry {
    uint32_t frameId;
    uint32_t savedTarget;
};

enum : uint32_t { FLICK_START = 0, FLICK_REST = 1, FLICK_MOVING = 2, FLICK_ABOVE = 3 };

bool s_enabled;
bool s_pointerWanted = true;
bool s_forced;
bool s_inForce;
uint32_t s_pointerId;
uint32_t s_overlayId;
Vec2 s_hotOffset;
float s_overlaySize;
float s_hitRadius = 1.0f;
HGrMaterial s_pointerMaterial;
HGrTexture s_mirrorTexture;
HGrMaterial s_mirrorMaterial;
bool s_mirrorShown;

TArray<uint32_t> s_users;
TArray<uint32_t> s_pendingUsers;
unsigned s_cursorUserCount;
uint32_t s_activeTarget;
bool s_overridesInForce;
uint32_t s_pendingSnap;
TArray<ModalEntry> s_modalStack;
TList<FrameGamepad> s_dispatch(&FrameGamepad::m_dispatchLink);

TArray<uint32_t> s_modifierStack;
bool s_latch;
uint32_t s_modifierKeys[OS_GAMEPAD_MODIFIER_COUNT];
uint32_t s_defaultTable[OS_GAMEPAD_MODIFIER_COUNT][GAMEPAD_BUTTON_COUNT][3];
uint32_t s_table[OS_GAMEPAD_MODIFIER_COUNT][GAMEPAD_BUTTON_COUNT][3];
uint32_t s_axisTable[OS_GAMEPAD_MODIFIER_COUNT][GAMEPAD_AXIS_COUNT];
uint32_t s_pendingKey[GAMEPAD_BUTTON_COUNT];
TArray<HoldRecord> s_holds;

Vec2 s_left, s_right;
Vec2 s_hot;
float s_speed;
float s_topSpeed = 1.0f;
float s_acceleration;
Vec2 s_deadZone = {0.05f, 0.05f};
float s_flickThreshold = 0.8f;
float s_flickSeconds = 0.3f;
float s_largestSnapArea = 10000.0f;
bool s_moved, s_acceptHeld, s_movedWhileHeld;
bool s_doubleArmed = true;
uint32_t s_lastAcceptMs;
// Counts the pointer's placements, so that a step can tell whether it moved the pointer.
uint32_t s_placements;

uint32_t s_flickState = FLICK_START;
float s_smoothed;
uint32_t s_aboveMs;
uint32_t s_remembered;
bool s_snapRequest;
Vec2 s_flickStick;

bool s_hadInput;
uint32_t s_lastInputMs;

Frame* Live(uint32_t frameId) {
    Frame* frame = frameId ? IFrameFind(frameId) : nullptr;
    return frame && !frame->m_tearingDown ? frame : nullptr;
}

bool IsVisible(const Frame* frame) {
    return FrameIsVisible(IFrameGetId(frame));
}

bool IsCandidate(const Frame* frame) {
    return (frame->mouse.m_flags & 0x11) && (frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_CANDIDATE);
}

Vec2 Centre(const FrameBox& box) {
    return {(box.x0 + box.x1) * 0.5f, (box.y0 + box.y1) * 0.5f};
}

bool Contains(const FrameBox& box, const Vec2& point) {
    return point.x >= box.x0 && point.x <= box.x1 && point.y >= box.y0 && point.y <= box.y1;
}

bool Inside(const FrameBox& inner, const FrameBox& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

Vec2 ToClient(const Frame* frame, const Vec2& root) {
    return {root.x - frame->rect.m_clientRect.x0, root.y - frame->rect.m_clientRect.y0};
}

Vec2 ToRoot(const Frame* frame, const Vec2& client) {
    return {client.x + frame->rect.m_clientRect.x0, client.y + frame->rect.m_clientRect.y0};
}

Frame* TopModal() {
    return s_modalStack.Count() ? Live(s_modalStack.Top().frameId) : nullptr;
}

bool InsideTopModal(const Frame* frame) {
    Frame* modal = TopModal();
    return !modal || FrameIsAncestor(IFrameGetId(modal), IFrameGetId(frame));
}

// The drag target during a drag, else the hovered frame.
Frame* UnderPointer() {
    if (IFrameMouseIsDragging())
        return IFrameMouseGetDragTarget();
    return Live(FrameGetUnderMouse());
}

// The children's ids in child order: the messages sent on the way may destroy frames.
void ChildIds(const Frame* frame, TArray<uint32_t>* ids) {
    const TList<FrameRelation>& children = frame->relation.m_childList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child))
        if (child->m_frame)
            ids->Add(IFrameGetId(child->m_frame));
}

uint32_t SendHandled(Frame* frame, uint32_t msgId, const void* msg) {
    uint32_t handled = 0;
    IFrameSendMessage(frame, msgId, (uintptr_t)msg, (uintptr_t)&handled);
    return handled;
}

// The frames of the dispatch order with every bit of mask, by layer (higher first) and
// within a layer most recently raised first, until one answers handled.
bool Dispatch(uint32_t mask, uint32_t msgId, const void* msg) {
    struct Entry {
        uint32_t frameId;
        int32_t layer;
    };
    TArray<Entry> entries;
    for (FrameGamepad* node = s_dispatch.Head(); node; node = s_dispatch.Next(node))
        if ((node->m_flags & mask) == mask && InsideTopModal(node->m_frame))
            entries.Add({IFrameGetId(node->m_frame), node->m_frame->relation.m_layer});
    // Stable, so that a layer keeps the raise order.
    std::stable_sort(entries.Ptr(), entries.Ptr() + entries.Count(),
                     [](const Entry& a, const Entry& b) { return a.layer > b.layer; });
    for (unsigned i = 0; i < entries.Count(); ++i)
        if (Frame* frame = Live(entries[i].frameId))
            if (SendHandled(frame, msgId, msg))
                return true;
    return false;
}

void Broadcast(uint32_t msgId, uintptr_t wparam) {
    IFrameBroadcast(msgId, wparam, 0);
}

// Keys come from the key map the server keeps; the one code that cannot be sent is the
// consumed-press marker, which becomes key 0 (nothing).
uint32_t SendableKey(uint32_t key) {
    if (key == CONSUMED) {
        LogWrite(LOG_TYPE_ERROR, "Frame: The gamepad key code %u cannot be sent; it is bound as no key.", key);
        return 0;
    }
    return key;
}

void PressKey(uint32_t key) {
    if (key)
        IFrameKeyPressKey(key, 0, 0);
}

void ReleaseKey(uint32_t key) {
    if (key)
        IFrameKeyReleaseKey(key, 0);
}

// The modifier stack and its announcements.
uint32_t TopModifier() {
    return s_modifierStack.Count() ? s_modifierStack.Top() : FRAME_GAMEPAD_MODIFIER_NONE;
}

void Announce(uint32_t modifier, bool active) {
    if (modifier == FRAME_GAMEPAD_MODIFIER_NONE)
        return;
    FrameGamepadModifierMsg msg = {modifier, active ? 1u : 0u};
    Broadcast(FRAME_MSG_GAMEPAD_MODIFIER, (uintptr_t)&msg);
}

void EnsureModifierStack() {
    if (!s_modifierStack.Count())
        s_modifierStack.Add(FRAME_GAMEPAD_MODIFIER_NONE);
}

void PushModifier(uint32_t m) {
    FRAME_CHECK(m != FRAME_GAMEPAD_MODIFIER_NONE, "modifierIndex != FRAME_GAMEPAD_MODIFIER_NONE");
    EnsureModifierStack();
    const uint32_t top = TopModifier();
    if (top == m)
        return;
    for (unsigned i = 1; i < s_modifierStack.Count(); ++i)
        if (s_modifierStack[i] == m) {
            s_modifierStack.DeleteOrdered(i);
            break;
        }
    Announce(top, false);
    s_modifierStack.Add(m);
    Announce(m, true);
}

void PopModifier(uint32_t m) {
    EnsureModifierStack();
    for (unsigned i = 1; i < s_modifierStack.Count(); ++i) {
        if (s_modifierStack[i] != m)
            continue;
        const bool wasTop = i == s_modifierStack.Count() - 1;
        s_modifierStack.DeleteOrdered(i);
        if (wasTop) {
            Announce(m, false);
            Announce(TopModifier(), true);
        }
        return;
    }
}

void ClearModifiers() {
    EnsureModifierStack();
    Announce(TopModifier(), false);
    s_modifierStack.SetCount(1);
    s_modifierStack[0] = FRAME_GAMEPAD_MODIFIER_NONE;
}

// The active target and its overrides of layer 0.
void Activate(uint32_t targetId) {
    s_activeTarget = targetId;
    memcpy(s_table, s_defaultTable, sizeof(s_table));
    Frame* target = Live(targetId);
    bool overrides = false;
    if (target && target->gamepad.m_overrideCount) {
        overrides = true;
        const uint32_t* pairs = target->gamepad.m_overrides;
        for (uint32_t i = 0; i < target->gamepad.m_overrideCount; ++i) {
            const uint32_t button = pairs[2 * i];
            if (button >= GAMEPAD_BUTTON_COUNT)
                continue;
            s_table[0][button][0] = SendableKey(pairs[2 * i + 1]);
            s_table[0][button][1] = 0;
            s_table[0][button][2] = 0;
        }
    }
    if (overrides != s_overridesInForce) {
        s_overridesInForce = overrides;
        Broadcast(FRAME_MSG_GAMEPAD_BINDINGS, 0);
    }
}

Vec2 RootSize() {
    return IFrameGetScreenSize();
}

Vec2 Fraction(const Vec2& point) {
    const Vec2 size = RootSize();
    return {size.x > 0 ? point.x / size.x : 0, size.y > 0 ? point.y / size.y : 0};
}

void PlacePointerFrame() {
    if (Live(s_pointerId))
        FrameSetOrigin(s_pointerId, {s_hot.x + s_hotOffset.x, s_hot.y + s_hotOffset.y});
}

void SetHot(const Vec2& point) {
    const Vec2 size = RootSize();
    s_hot.x = fminf(fmaxf(point.x, 0), fmaxf(size.x, 0));
    s_hot.y = fminf(fmaxf(point.y, 0), fmaxf(size.y, 0));
    PlacePointerFrame();
    ++s_placements;
}

void Evaluate();
bool MoveOnto(Frame* frame, bool force);

void ServePendingUsers() {
    if (!s_pendingUsers.Count())
        return;
    const uint32_t userId = s_pendingUsers.Top();
    s_pendingUsers.Clear();
    Frame* user = Live(userId);
    if (!user)
        return;
    if (user->gamepad.m_flags & FRAME_GAMEPAD_FLAG_TARGET) {
        Activate(userId);
    } else {
        // The target nearest the screen's top-left corner (y up: the root's top is its height).
        const float height = RootSize().y;
        Frame* best = nullptr;
        float bestDistance = 0;
        TArray<Frame*> stack;
        stack.Add(user);
        while (stack.Count()) {
            Frame* frame = stack.Pop();
            if (frame != user && (frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_TARGET)) {
                const FrameBox& box = frame->rect.m_frameRect;
                const float dy = height - box.y0;
                const float distance = box.x0 * box.x0 + dy * dy;
                if (!best || distance < bestDistance) {
                    best = frame;
                    bestDistance = distance;
                }
            }
            // Pushed last first, so that the walk meets the children in their order.
            TArray<uint32_t> children;
            ChildIds(frame, &children);
            for (unsigned i = children.Count(); i-- > 0;)
                stack.Add(IFrameFind(children[i]));
        }
        if (!best)
            return;
        Activate(IFrameGetId(best));
    }
    if (Frame* again = Live(userId))
        MoveOnto(again, true);
}

void ComeIntoForce() {
    s_inForce = true;
    FrameShow(s_pointerId, true);
    PlacePointerFrame();
    IFrameMouseHideCursorForInput();
    IFrameMouseSetPointerOwned(true);
    IFrameMouseSetInputMode(FRAME_INPUT_GAMEPAD);
    Broadcast(FRAME_MSG_GAMEPAD_POINTER, 1);
    ServePendingUsers();
}

void GoOutOfForce() {
    s_inForce = false;
    Activate(0);
    s_moved = s_movedWhileHeld = false;
    s_left = s_right = {0, 0};
    s_speed = 0;
    if (Live(s_pointerId))
        FrameShow(s_pointerId, false);
    IFrameMouseSetInputMode(FRAME_INPUT_MOUSE);
    IFrameMouseSetPointerOwned(false);
    Broadcast(FRAME_MSG_GAMEPAD_POINTER, 0);
}

void Evaluate() {
    const bool want = Live(s_pointerId) && s_pointerWanted && FrameIsGamepadMode() && (s_cursorUserCount || s_forced);
    if (want && !s_inForce)
        ComeIntoForce();
    else if (!want && s_inForce)
        GoOutOfForce();
}

// The answer of one frame to the pointer's query.
FrameGamepadQuery Ask(Frame* frame, bool fromDescendant) {
    FrameGamepadQuery query = {0, FRAME_GAMEPAD_NO_POINT, FRAME_GAMEPAD_NO_POINT, 0, fromDescendant ? 1u : 0u, 0};
    Vec2 hot = ToClient(frame, s_hot);
    IFrameSendMessage(frame, FRAME_MSG_GAMEPAD_QUERY, (uintptr_t)&hot, (uintptr_t)&query);
    return query;
}

bool HasPoint(const FrameGamepadQuery& query) {
    return query.x != FRAME_GAMEPAD_NO_POINT && query.y != FRAME_GAMEPAD_NO_POINT;
}

// Places the pointer on frame after its queries; true when the pointer was placed (by
// this module or by the frame itself).
bool PlaceOn(Frame* frame) {
    unsigned budget = MAX_QUERIES;
    while (frame && budget) {
        // Down the chain of descendants the frames name.
        FrameGamepadQuery answer = {};
        Frame* target = frame;
        for (; budget; --budget) {
            answer = Ask(target, false);
            if (answer.handled)
                return true;
            Frame* next = Live(answer.targetFrameId);
            if (HasPoint(answer) || !next || next == target ||
                !FrameIsAncestor(IFrameGetId(target), IFrameGetId(next)))
                break;
            target = next;
        }
        if (!Live(IFrameGetId(target)))
            return false;
        Vec2 point = HasPoint(answer) ? ToRoot(target, {answer.x, answer.y}) : Centre(target->rect.m_frameRect);
        const FrameBox clip = target->rect.m_clipRect;
        if (Contains(clip, point)) {
            FrameGamepadSetPointerPos(point);
            return true;
        }
        // Outside the visible area: an ancestor may take over (a scrolled list brings the
        // item into view itself).
        Frame* restart = nullptr;
        bool decided = false;
        for (Frame* ancestor = IFrameGetParent(target); ancestor && budget; ancestor = IFrameGetParent(ancestor)) {
            --budget;
            FrameGamepadQuery up = Ask(ancestor, true);
            if (up.handled)
                return true;
            if (!(up.takeOver & 1))
                continue;
            Frame* named = Live(up.targetFrameId);
            if (!named) {
                point = HasPoint(up) ? ToRoot(ancestor, {up.x, up.y}) : Centre(ancestor->rect.m_frameRect);
                decided = true;
                break;
            }
            if (!FrameIsAncestor(IFrameGetId(named), IFrameGetId(target))) {
                restart = named;
                break;
            }
        }
        if (restart) {
            frame = restart;
            continue;
        }
        if (!decided) {
            point.x = fminf(fmaxf(point.x, clip.x0), clip.x1);
            point.y = fminf(fmaxf(point.y, clip.y0), clip.y1);
        }
        FrameGamepadSetPointerPos(point);
        return true;
    }
    return false;
}

// True when the pointer was placed.
bool MoveOnto(Frame* frame, bool force) {
    if (!s_inForce || !frame)
        return false;
    if (!force) {
        if (!IsVisible(frame) || !(frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_SNAP) || !(frame->mouse.m_flags & 0x11))
            return false;
        const FrameBox& box = frame->rect.m_frameRect;
        FRAME_CHECK(IFrameRectIsValid(box), "MathRectIsValid(rect)");
        if ((box.x1 - box.x0) * (box.y1 - box.y0) > s_largestSnapArea)
            return false;
    }
    if (!IFrameTestState(frame, FRAME_STATE_LAID_OUT)) {
        s_pendingSnap = IFrameGetId(frame);
        return false;
    }
    return PlaceOn(frame);
}

// Flick navigation.
struct FlickSearch {
    unsigned dir;
    Frame* origin;  // G, or null
    FrameBox originRect;
    FrameBox pointerRect;
    Frame* best = nullptr;
    float bestB = 0;
    float bestOverlap = 0;
};

bool Horizontal(unsigned dir) {
    return dir == DIR_LEFT || dir == DIR_RIGHT;
}

void SpanOf(const FrameBox& box, unsigned dir, float* start, float* end) {
    *start = Horizontal(dir) ? box.y0 : box.x0;
    *end = Horizontal(dir) ? box.y1 : box.x1;
}

void Score(FlickSearch* search, Frame* candidate) {
    const FrameBox& c = candidate->rect.m_frameRect;
    FrameBox reference = search->originRect;
    if (Inside(search->originRect, c)) {
        if (!(candidate->gamepad.m_flags & FRAME_GAMEPAD_FLAG_FLICK))
            return;
    } else if (Inside(c, search->originRect)) {
        reference = search->pointerRect;
    }
    float ahead = 0;
    switch (search->dir) {
    case DIR_LEFT: ahead = reference.x0 - c.x1; break;
    case DIR_RIGHT: ahead = c.x0 - reference.x1; break;
    case DIR_UP: ahead = c.y0 - reference.y1; break;
    default: ahead = reference.y0 - c.y1; break;
    }
    float spanStart, spanEnd, cStart, cEnd;
    SpanOf(reference, search->dir, &spanStart, &spanEnd);
    SpanOf(c, search->dir, &cStart, &cEnd);
    const float spanLength = spanEnd - spanStart;
    const float bias = candidate->gamepad.m_bias;
    float b = ahead - bias;
    if (b < 0 && (spanLength <= 0 || -b / spanLength > BEHIND_TOLERANCE))
        return;
    b = fmaxf(b, 0);
    const float overlap = fminf(spanLength, bias + fminf(cEnd - spanStart, spanEnd - cStart));
    if (overlap <= 0)
        return;
    if (!search->best || b < search->bestB + (overlap - search->bestOverlap) / 10) {
        search->best = candidate;
        search->bestB = b;
        search->bestOverlap = overlap;
    }
}

// Children before their parent; a frame whose subtree held a candidate is not scored itself.
bool Search(FlickSearch* search, Frame* frame, bool root) {
    bool found = false;
    TArray<uint32_t> children;
    ChildIds(frame, &children);
    for (unsigned i = 0; i < children.Count(); ++i)
        if (Frame* child = Live(children[i]))
            found |= Search(search, child, false);
    if (found || root)
        return found;
    if (frame == search->origin || !IsVisible(frame) || !IsCandidate(frame))
        return false;
    if (!Contains(frame->rect.m_clipRect, Centre(frame->rect.m_frameRect)))
        return false;
    Score(search, frame);
    return true;
}

bool IsUser(uint32_t frameId) {
    for (unsigned i = 0; i < s_users.Count(); ++i)
        if (s_users[i] == frameId)
            return true;
    return false;
}

Frame* FlickContainer(Frame* origin, const Vec2& point) {
    if (origin) {
        for (Frame* frame = IFrameGetParent(origin); frame; frame = IFrameGetParent(frame)) {
            if (IsUser(IFrameGetId(frame)) || (frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_CONTAINER))
                return frame;
            if (frame->style & FRAME_STYLE_MODAL)
                return nullptr;
        }
    }
    Frame* best = nullptr;
    uint32_t bestOrder = 0;
    for (unsigned i = 0; i < s_users.Count(); ++i) {
        Frame* user = Live(s_users[i]);
        if (!user || !InsideTopModal(user))
            continue;
        const FrameBox& box = user->rect.m_frameRect;
        if (!(box.x0 <= point.x && point.x < box.x1 && box.y0 <= point.y && point.y < box.y1))
            continue;
        const uint32_t order = FrameGetDrawOrder(s_users[i]);
        if (!best || order > bestOrder) {
            best = user;
            bestOrder = order;
        }
    }
    return best;
}

bool Flick(unsigned dir) {
    if (!s_inForce)
        return false;
    const Vec2 point = s_hot;
    Frame* origin = UnderPointer();
    const Vec2 vector = FLICK_DIRS[dir];
    if (origin && (origin->gamepad.m_flags & FRAME_GAMEPAD_FLAG_FLICK)) {
        const Vec2 client = ToClient(origin, point);
        FrameGamepadFlickMsg msg = {client.x, client.y, vector.x, vector.y};
        if (SendHandled(origin, FRAME_MSG_GAMEPAD_FLICK, &msg))
            return true;
        origin = Live(IFrameGetId(origin)) ? origin : nullptr;
    }
    Frame* container = FlickContainer(origin, point);
    if (!container)
        return false;
    FlickSearch search;
    search.dir = dir;
    search.origin = origin;
    Frame* pointer = Live(s_pointerId);
    search.pointerRect = pointer ? pointer->rect.m_frameRect : FrameBox{point.x, point.y, point.x, point.y};
    search.originRect = origin && IsCandidate(origin) ? origin->rect.m_frameRect : search.pointerRect;
    Search(&search, container, true);
    if (search.best)
        MoveOnto(search.best, true);
    return true;
}

unsigned StickDirection(const Vec2& stick) {
    if (fabsf(stick.y) <= fabsf(stick.x))
        return stick.x >= 0 ? DIR_RIGHT : DIR_LEFT;
    return stick.y < 0 ? DIR_DOWN : DIR_UP;
}

// The pressed button's navigation; true when the press was consumed.
bool Navigate(uint32_t gamepadIndex, uint32_t action) {
    if (action == FRAME_GAMEPAD_ACTION_CANCEL && (IFrameMouseIsDragging() || IFrameMouseHasEphemeral())) {
        IFrameMouseOnEscape();
        return true;
    }
    const FrameGamepadActionMsg msg = {gamepadIndex, action, 0};
    auto handles = [&msg](Frame* frame) {
        return (frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_ACTION) &&
               SendHandled(frame, FRAME_MSG_GAMEPAD_ACTION, &msg);
    };
    Frame* focus = Live(FrameGetFocus());
    if (focus && handles(focus))
        return true;
    if (Frame* target = Live(s_activeTarget)) {
        TArray<uint32_t> stack;
        stack.Add(IFrameGetId(target));
        while (stack.Count()) {
            Frame* frame = Live(stack.Pop());
            if (!frame)
                continue;
            const uint32_t id = IFrameGetId(frame);
            if (handles(frame))
                return true;
            if (!(frame = Live(id)))
                continue;
            TArray<uint32_t> children;
            ChildIds(frame, &children);
            for (unsigned i = children.Count(); i-- > 0;)
                stack.Add(children[i]);
        }
    }
    if (s_inForce && s_cursorUserCount && action >= FRAME_GAMEPAD_ACTION_LEFT && action <= FRAME_GAMEPAD_ACTION_DOWN)
        return Flick(action - FRAME_GAMEPAD_ACTION_LEFT);
    return false;
}

bool IsModifierKey(uint32_t key) {
    return key && (key == s_modifierKeys[1] || key == s_modifierKeys[2]);
}

void Activity(uint32_t gamepadIndex) {
    FrameSetGamepadMode(true, (int32_t)gamepadIndex);
    const uint32_t now = TimeGetMs();
    s_hadInput = true;
    s_lastInputMs = now;
    if (now - IFrameMouseGetActivityMs() > IDLE_MS) {
        IFrameMouseHideCursorForInput();
        s_pointerWanted = true;
        Evaluate();
    }
}

void Accept(bool down) {
    if (down) {
        if (s_acceptHeld)
            return;
        const uint32_t now = TimeGetMs();
        bool doubleClick = false;
        if (s_doubleArmed) {
            doubleClick = now - s_lastAcceptMs <= DOUBLE_PRESS_MS;
            if (doubleClick)
                s_doubleArmed = false;
        } else {
            s_doubleArmed = true;
        }
        s_acceptHeld = true;
        s_lastAcceptMs = now;
        IFrameMouseGamepadPress(Fraction(s_hot), doubleClick);
        return;
    }
    s_acceptHeld = false;
    IFrameMouseGamepadRelease();
    if (s_movedWhileHeld) {
        s_movedWhileHeld = false;
        s_moved = true;
    }
}

void ButtonDown(uint32_t gamepadIndex, uint32_t button) {
    if (s_inForce && button == ACCEPT_BUTTON) {
        Accept(true);
        return;
    }
    FRAME_CHECK(button < GAMEPAD_BUTTON_COUNT, "button < arrsize(ACTION_MAPPING)");
    const uint32_t action = ACTION_MAPPING[button];
    if (action && TopModifier() == FRAME_GAMEPAD_MODIFIER_NONE && Navigate(gamepadIndex, action)) {
        s_pendingKey[button] = CONSUMED;
        return;
    }
    FrameGamepadButtonMsg msg = {gamepadIndex, button};
    Dispatch(FRAME_GAMEPAD_FLAG_BUTTON, FRAME_MSG_GAMEPAD_BUTTON_DOWN, &msg);
    uint32_t key = s_table[0][button][0];
    if (!IsModifierKey(key)) {
        const uint32_t* entry = s_table[TopModifier()][button];
        if (entry[1] || entry[2]) {
            s_holds.Add({button, entry[2], entry[1], 0});
            return;
        }
        key = entry[0];
    }
    if (!key)
        return;
    s_pendingKey[button] = key;
    PressKey(key);
}

void ButtonUp(uint32_t gamepadIndex, uint32_t button) {
    if (button == ACCEPT_BUTTON && s_acceptHeld) {
        Accept(false);
        return;
    }
    if (s_pendingKey[button] == CONSUMED) {
        s_pendingKey[button] = 0;
        return;
    }
    FrameGamepadButtonMsg msg = {gamepadIndex, button};
    Dispatch(FRAME_GAMEPAD_FLAG_BUTTON, FRAME_MSG_GAMEPAD_BUTTON_UP, &msg);
    for (unsigned i = 0; i < s_holds.Count(); ++i) {
        if (s_holds[i].button != button)
            continue;
        const HoldRecord hold = s_holds[i];
        s_holds.DeleteOrdered(i);
        if (hold.heldMs <= HOLD_MS && hold.tapKey) {
            PressKey(hold.tapKey);
            ReleaseKey(hold.tapKey);
            return;
        }
        break;
    }
    if (const uint32_t key = s_pendingKey[button]) {
        s_pendingKey[button] = 0;
        ReleaseKey(key);
    }
}

void AdvanceHolds(uint32_t elapsedMs) {
    for (unsigned i = 0; i < s_holds.Count();) {
        HoldRecord& hold = s_holds[i];
        hold.heldMs += elapsedMs;
        if (hold.heldMs < HOLD_MS) {
            ++i;
            continue;
        }
        const HoldRecord done = hold;
        s_holds.DeleteOrdered(i);
        if (done.holdKey) {
            s_pendingKey[done.button] = done.holdKey;
            PressKey(done.holdKey);
        }
    }
}

// The stick's rest after a move: the frame under the pointer may take it.
void RequestSnap(Frame* under) {
    if (under && IFrameGetId(under) != s_remembered)
        s_snapRequest = true;
    s_remembered = 0;
}

// Returns true when a flick moved the pointer.
bool DetectFlick(uint32_t elapsedMs) {
    const float magnitude = sqrtf(s_left.x * s_left.x + s_left.y * s_left.y);
    s_smoothed += (magnitude - s_smoothed) * fminf(SMOOTHING_PER_SECOND * elapsedMs / 1000.0f, 1.0f);
    const bool rest = s_smoothed < REST;
    const bool above = s_smoothed >= s_flickThreshold;
    Frame* under = UnderPointer();
    switch (s_flickState) {
    case FLICK_START:
        RequestSnap(under);
        s_flickState = FLICK_REST;
        break;
    case FLICK_REST:
        if (!rest) {
            s_aboveMs = 0;
            s_remembered = under ? IFrameGetId(under) : 0;
            s_flickState = FLICK_MOVING;
        }
        break;
    case FLICK_MOVING:
        if (rest) {
            s_flickState = FLICK_REST;
            RequestSnap(under);
        } else {
            s_aboveMs += elapsedMs;
            if (above) {
                s_flickState = FLICK_ABOVE;
                s_flickStick = s_left;
            }
        }
        break;
    case FLICK_ABOVE:
        if (!rest) {
            s_aboveMs += elapsedMs;
            if (above)
                s_flickStick = s_left;
            break;
        }
        s_flickState = FLICK_REST;
        {
            const uint32_t remembered = s_remembered;
            RequestSnap(under);
            if (s_aboveMs <= (uint32_t)(s_flickSeconds * 1000.0f + 0.5f) &&
                (!remembered || (under && remembered == IFrameGetId(under)))) {
                const uint32_t before = s_placements;
                Flick(StickDirection(s_flickStick));
                return s_placements != before;
            }
        }
        break;
    }
    return false;
}

float DeadZone(float v, float d) {
    if (fabsf(v) < d)
        return 0;
    return copysignf((fabsf(v) - d) / (1 - d), v);
}

void MoveByStick(uint32_t elapsedMs) {
    Vec2 v = {DeadZone(s_left.x, s_deadZone.x), DeadZone(s_left.y, s_deadZone.y)};
    const float squared = v.x * v.x + v.y * v.y;
    if (squared < 0.0001f) {
        s_speed = 0;
        return;
    }
    const float length = sqrtf(squared);
    const float target = length * length * length * s_topSpeed;
    if (target > s_speed && s_acceleration > 0)
        s_speed = fminf(target, s_speed + s_acceleration * elapsedMs / 1000.0f);
    else
        s_speed = target;
    const float distance = s_speed * elapsedMs;
    SetHot({s_hot.x + v.x / length * distance, s_hot.y + v.y / length * distance});
    if (s_acceptHeld)
        s_movedWhileHeld = true;
    IFrameMouseGamepadMove(Fraction(s_hot));
}

void FindActiveTarget() {
    Frame* frame = IFrameMouseHitTestNear(FRAME_MOUSE_FLAG_MOVE, s_hot, TARGET_RADIUS);
    while (frame && !(frame->gamepad.m_flags & FRAME_GAMEPAD_FLAG_TARGET)) {
        if (frame->style & FRAME_STYLE_MODAL) {
            frame = nullptr;
            break;
        }
        frame = IFrameGetParent(frame);
    }
    const uint32_t id = frame ? IFrameGetId(frame) : 0;
    if (id != s_activeTarget)
        Activate(id);
}

void Tick(uint32_t elapsedMs) {
    AdvanceHolds(elapsedMs);
    if (!s_inForce)
        return;
    if (DetectFlick(elapsedMs))
        return;
    if (s_snapRequest) {
        s_snapRequest = false;
        const uint32_t before = s_placements;
        MoveOnto(UnderPointer(), false);
        if (s_placements != before)
            return;
    }
    MoveByStick(elapsedMs);
    if (!s_inForce)
        return;
    if (s_moved) {
        s_moved = false;
        IFrameMouseGamepadMove(Fraction(s_hot));
    }
    if (s_right.x != 0 || s_right.y != 0)
        IFrameMouseGamepadScroll(s_right.x * elapsedMs * SCROLL_PER_MS, s_right.y * elapsedMs * SCROLL_PER_MS);
    if (s_inForce)
        FindActiveTarget();
}

HGrMaterial ArtMaterial(HGrTexture texture) {
    const uint32_t op = 0, layerFlags = ART_LAYER_FLAGS;
    return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
}

void ReleaseMirror() {
    if (s_mirrorMaterial) {
        HandleClose(s_mirrorMaterial);
        s_mirrorMaterial = nullptr;
    }
    if (s_mirrorTexture) {
        HandleClose(s_mirrorTexture);
        s_mirrorTexture = nullptr;
    }
}

void ShowMirror() {
    if (!Live(s_overlayId))
        return;
    const bool shown = s_mirrorShown && s_mirrorMaterial;
    CtlImgSetTexture(s_overlayId, shown ? s_mirrorMaterial : nullptr, {s_overlaySize, s_overlaySize}, {1, 1}, {0, 0});
    FrameShow(s_overlayId, shown);
}

// Places the cursor art overlay at the bottom right of the pointer's client area.
uint32_t PointerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_LAYOUT && Live(s_overlayId) && FrameGetParent(s_overlayId) == hdr.frameId) {
        const FrameBox client = FrameGetClientRect(hdr.frameId);
        const float width = client.x1 - client.x0, height = client.y1 - client.y0;
        FrameSetRect(s_overlayId, {width - s_overlaySize, height - s_overlaySize}, {s_overlaySize, s_overlaySize});
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void DestroyPointer() {
    const uint32_t pointerId = s_pointerId;
    s_pointerId = s_overlayId = 0;
    if (Live(pointerId))
        FrameDestroy(pointerId);
    if (s_pointerMaterial) {
        HandleClose(s_pointerMaterial);
        s_pointerMaterial = nullptr;
    }
}

}  // namespace

void FrameEnableGamepad() {
    if (s_enabled)
        return;
    s_enabled = true;
    EnsureModifierStack();
}

bool IFrameGamepadIsEnabled() {
    return s_enabled;
}

void IFrameGamepadInit(Frame* frame) {
    frame->gamepad.m_frame = frame;
}

void IFrameGamepadApplyStyle(Frame* frame) {
    if (!(frame->style & FRAME_STYLE_MODAL))
        return;
    s_modalStack.Add({IFrameGetId(frame), s_activeTarget});
    Activate(0);
}

void IFrameGamepadOnState(Frame* frame, uint32_t state, uint32_t changed) {
    if (!s_inForce)
        return;
    if (IFrameVisibilityChanged(state, changed))
        s_moved = true;
    if ((changed & FRAME_STATE_LAID_OUT) && (state & FRAME_STATE_LAID_OUT)) {
        const uint32_t id = IFrameGetId(frame);
        const uint32_t waiting = s_pendingSnap ? s_pendingSnap : s_activeTarget;
        if (id == waiting && id) {
            s_pendingSnap = 0;
            MoveOnto(frame, true);
        }
    }
}

void IFrameGamepadRelease(Frame* frame) {
    const uint32_t id = IFrameGetId(frame);
    frame->gamepad.m_dispatchLink.Unlink();
    if (frame->style & FRAME_STYLE_MODAL) {
        FRAME_CHECK(s_modalStack.Count(), "s_modalStack.Count()");
        unsigned index = (unsigned)-1;
        for (unsigned i = s_modalStack.Count(); i-- > 0;)
            if (s_modalStack[i].frameId == id) {
                index = i;
                break;
            }
        FRAME_CHECK(index != (unsigned)-1, "index != (unsigned)-1");
        const uint32_t saved = s_modalStack[index].savedTarget;
        s_modalStack.DeleteOrdered(index);
        Activate(Live(saved) ? saved : 0);
    } else if (id == s_activeTarget) {
        Activate(0);
    }
    for (unsigned i = 0; i < s_modalStack.Count(); ++i)
        if (s_modalStack[i].savedTarget == id)
            s_modalStack[i].savedTarget = 0;
    if (s_pendingSnap == id)
        s_pendingSnap = 0;
    if (s_remembered == id)
        s_remembered = 0;
    if (id == s_pointerId)
        s_pointerId = s_overlayId = 0;
    else if (id == s_overlayId)
        s_overlayId = 0;
    if (IsUser(id))
        FrameGamepadReleaseCursor(id);
}

void IFrameGamepadDestroy(Frame* frame) {
    frame->gamepad.m_dispatchLink.Unlink();
}

void IFrameGamepadOnAdded(const EventHeader* header, const void* data) {
    const PadIndexPayload* payload = IFrameEventData<PadIndexPayload>(header, data);
    if (!payload || !s_enabled)
        return;
    FrameGamepadIndexMsg msg = {payload->index};
    Broadcast(FRAME_MSG_GAMEPAD_ADDED, (uintptr_t)&msg);
}

void IFrameGamepadOnRemoved(const EventHeader* header, const void* data) {
    const PadIndexPayload* payload = IFrameEventData<PadIndexPayload>(header, data);
    if (!payload || !s_enabled)
        return;
    FrameGamepadIndexMsg msg = {payload->index};
    Broadcast(FRAME_MSG_GAMEPAD_REMOVED, (uintptr_t)&msg);
    if (FrameIsGamepadMode() && FrameGetGamepadIndex() == (int32_t)payload->index)
        FrameSetGamepadMode(false, -1);
}

void IFrameGamepadOnAxis(const EventHeader* header, const void* data) {
    const PadAxisPayload* payload = IFrameEventData<PadAxisPayload>(header, data);
    if (!payload || !s_enabled)
        return;
    // Recorded event files reach here too: an axis outside the axis layer is not ours.
    if (payload->axis >= GAMEPAD_AXIS_COUNT) {
        LogWrite(LOG_TYPE_ERROR, "Frame: The gamepad event names axis %u; the event is dropped.", payload->axis);
        return;
    }
    Activity(payload->index);
    if (s_inForce) {
        if (payload->axis == 0)
            s_left = {payload->x, payload->y};
        else if (payload->axis == 1)
            s_right = {payload->x, payload->y};
        return;
    }
    const uint32_t key = s_axisTable[TopModifier()][payload->axis];
    if (!key)
        return;
    FrameGamepadAxisMsg msg = {payload->index, key, payload->x, payload->y};
    Dispatch(FRAME_GAMEPAD_FLAG_AXIS, FRAME_MSG_GAMEPAD_AXIS, &msg);
}

static const PadButtonPayload* ButtonPayload(const EventHeader* header, const void* data) {
    const PadButtonPayload* payload = IFrameEventData<PadButtonPayload>(header, data);
    if (!payload || !s_enabled)
        return nullptr;
    if (payload->button >= GAMEPAD_BUTTON_COUNT) {
        LogWrite(LOG_TYPE_ERROR, "Frame: The gamepad event names button %u; the event is dropped.", payload->button);
        return nullptr;
    }
    return payload;
}

void IFrameGamepadOnButtonDown(const EventHeader* header, const void* data) {
    if (const PadButtonPayload* payload = ButtonPayload(header, data)) {
        Activity(payload->index);
        ButtonDown(payload->index, payload->button);
    }
}

void IFrameGamepadOnButtonUp(const EventHeader* header, const void* data) {
    if (const PadButtonPayload* payload = ButtonPayload(header, data)) {
        Activity(payload->index);
        ButtonUp(payload->index, payload->button);
    }
}

void IFrameGamepadUpdate(uint32_t elapsedMs) {
    if (s_enabled)
        Tick(elapsedMs);
}

void IFrameGamepadOnModeSwitch(bool) {
    Evaluate();
}

void IFrameGamepadShutdown() {
    s_holds.Clear();
    ReleaseMirror();
    s_mirrorShown = false;
    if (s_pointerMaterial) {
        HandleClose(s_pointerMaterial);
        s_pointerMaterial = nullptr;
    }
    s_pointerId = s_overlayId = 0;
    s_inForce = false;
    // The ids of this tree mean nothing to the next one.
    s_users.Clear();
    s_pendingUsers.Clear();
    s_cursorUserCount = 0;
    s_modalStack.Clear();
    s_activeTarget = s_pendingSnap = s_remembered = 0;
    s_overridesInForce = false;
    s_acceptHeld = s_movedWhileHeld = s_moved = false;
}

Vec2 IFrameGamepadGetHotPoint() {
    return s_hot;
}

void FrameGamepadRaise(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    if (!s_enabled)
        return;
    Frame* frame = IFrameGet(frameId);
    s_dispatch.Link(&frame->gamepad, LIST_LINK_AFTER, nullptr);
}

void FrameGamepadActivate(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    if (s_enabled && frameId != s_activeTarget)
        Activate(frameId);
}

uint32_t FrameGamepadGetActive() {
    return Live(s_activeTarget) ? s_activeTarget : 0;
}

void FrameGamepadSetOverrides(uint32_t frameId, uint32_t count, const uint32_t* pairs) {
    FRAME_CHECK(frameId, "frameId");
    if (!s_enabled)
        return;
    FrameGamepad& gamepad = IFrameGet(frameId)->gamepad;
    gamepad.m_overrideCount = count;
    gamepad.m_overrides = count ? pairs : nullptr;
}

void FrameGamepadSetValue(uint32_t frameId, float bias) {
    FRAME_CHECK(frameId, "frameId");
    if (s_enabled)
        IFrameGet(frameId)->gamepad.m_bias = bias;
}

void FrameGamepadUseCursor(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    if (!s_enabled)
        return;
    s_pointerWanted = true;
    if (IsUser(frameId))
        return;
    ++s_cursorUserCount;
    s_users.Add(frameId);
    s_pendingUsers.Add(frameId);
    const bool wasInForce = s_inForce;
    Evaluate();
    // Coming into force served the users already.
    if (s_inForce && wasInForce)
        ServePendingUsers();
}

void FrameGamepadReleaseCursor(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    if (!s_enabled || !IsUser(frameId))
        return;
    FRAME_CHECK(s_cursorUserCount > 0, "s_cursorUserCount > 0");
    --s_cursorUserCount;
    for (unsigned i = s_users.Count(); i-- > 0;)
        if (s_users[i] == frameId)
            s_users.DeleteOrdered(i);
    for (unsigned i = s_pendingUsers.Count(); i-- > 0;)
        if (s_pendingUsers[i] == frameId)
            s_pendingUsers.DeleteOrdered(i);
    Evaluate();
}

void FrameGamepadSetCursorArt(const char16_t* imageFile, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                              float overlaySize) {
    FRAME_CHECK(overlaySize > 0, "overlaySize > 0");
    if (!s_enabled)
        return;
    const bool wasInForce = s_inForce;
    if (wasInForce)
        GoOutOfForce();
    DestroyPointer();
    if (!imageFile) {
        s_hotOffset = {0, 0};
        Evaluate();
        return;
    }
    s_hitRadius = 0.5f * (float)(width < height ? width : height);
    s_overlaySize = overlaySize;
    // A file that cannot be used leaves the pointer without a picture; it still works.
    HGrTexture texture = GrTextureCreateFromFile(imageFile, GR_TEXTURE_ONE_LEVEL);
    if (texture) {
        CIGrTexture* instance = IGrTextureGet(texture);
        IGrTexturePrepare(instance);
        if (instance->m_data && !instance->m_data->m_valid) {
            HandleClose(texture);
            texture = nullptr;
        }
    }
    if (!texture) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: The gamepad pointer art '%s' cannot be loaded; the pointer shows none.",
                  imageFile);
    } else {
        s_pointerMaterial = ArtMaterial(texture);
        HandleClose(texture);
    }
    s_hotOffset = {(float)-hotX, (float)-(height - hotY)};
    const Vec2 size = {(float)width, (float)height};
    s_pointerId = FrameCreate(0, FRAME_STYLE_OVERLAY | FRAME_STYLE_HIDDEN, 0, CtlImgProc, 0, nullptr);
    if (!s_pointerId)
        return;
    FrameSubclass(s_pointerId, PointerProc, 0);
    FrameSetMouseFlags(s_pointerId, 0, FRAME_MOUSE_FLAGS_ALL);
    FrameSetLayer(s_pointerId, INT32_MAX);
    FrameSetRect(s_pointerId, {s_hot.x + s_hotOffset.x, s_hot.y + s_hotOffset.y}, size);
    if (s_pointerMaterial)
        CtlImgSetTexture(s_pointerId, s_pointerMaterial, size, {1, 1}, {0, 0});
    s_overlayId = FrameCreate(s_pointerId, FRAME_STYLE_HIDDEN, 0, CtlImgProc, 0, nullptr);
    if (s_overlayId) {
        FrameSetMouseFlags(s_overlayId, 0, FRAME_MOUSE_FLAGS_ALL);
        FrameSetRect(s_overlayId, {width - overlaySize, height - overlaySize}, {overlaySize, overlaySize});
    }
    ShowMirror();
    Evaluate();
}

void FrameGamepadSetPointerPos(const Vec2& point) {
    if (!s_enabled || !s_inForce)
        return;
    SetHot(point);
    s_moved = true;
    if (s_acceptHeld)
        s_movedWhileHeld = true;
}

void FrameGamepadSetPointerSpeed(float topSpeed, float acceleration) {
    if (!s_enabled)
        return;
    s_topSpeed = fmaxf(topSpeed, 0);
    s_acceleration = fmaxf(acceleration, 0);
}

void FrameGamepadSetDeadZone(float x, float y) {
    if (!s_enabled)
        return;
    s_deadZone = {x, y};
}

void FrameGamepadSetSnapParams(float flickThreshold, float flickSeconds, float largestSnapArea) {
    if (!s_enabled)
        return;
    s_flickThreshold = fmaxf(flickThreshold, 0);
    s_flickSeconds = fmaxf(flickSeconds, 0);
    s_largestSnapArea = largestSnapArea;
}

void FrameGamepadSetBindings(uint32_t modifierIndex, uint32_t buttonsCount, const uint32_t (*buttons)[3],
                             uint32_t axisCount, const uint32_t* axes) {
    FRAME_CHECK(modifierIndex < OS_GAMEPAD_MODIFIER_COUNT,
                "modifierIndex >= 0 && modifierIndex < OS_GAMEPAD_MODIFIER_COUNT");
    FRAME_CHECK(buttonsCount == GAMEPAD_BUTTON_COUNT, "buttonsCount == GAMEPAD_BUTTON_COUNT");
    FRAME_CHECK(axisCount == GAMEPAD_AXIS_COUNT, "axisCount == GAMEPAD_AXIS_COUNT");
    if (!s_enabled)
        return;
    for (unsigned b = 0; b < GAMEPAD_BUTTON_COUNT; ++b)
        for (unsigned slot = 0; slot < 3; ++slot)
            s_defaultTable[modifierIndex][b][slot] = s_table[modifierIndex][b][slot] = SendableKey(buttons[b][slot]);
    for (unsigned a = 0; a < GAMEPAD_AXIS_COUNT; ++a)
        s_axisTable[modifierIndex][a] = SendableKey(axes[a]);
    // The active target's overrides stay over the new layer 0.
    if (modifierIndex == 0 && s_overridesInForce)
        Activate(s_activeTarget);
}

void FrameGamepadSetModifierKeys(uint32_t modifierKeyCount, const uint32_t* keys) {
    FRAME_CHECK(modifierKeyCount == OS_GAMEPAD_MODIFIER_COUNT, "modifierKeyCount == OS_GAMEPAD_MODIFIER_COUNT");
    if (!s_enabled)
        return;
    for (unsigned i = 0; i < OS_GAMEPAD_MODIFIER_COUNT; ++i)
        s_modifierKeys[i] = SendableKey(keys[i]);
}

uint32_t FrameGamepadGetModifierKey(uint32_t modifierIndex) {
    FRAME_CHECK(modifierIndex > 0 && modifierIndex < OS_GAMEPAD_MODIFIER_COUNT,
                "modifierIndex > 0 && modifierIndex < OS_GAMEPAD_MODIFIER_COUNT");
    return s_modifierKeys[modifierIndex];
}

bool FrameGamepadIsModifierActive(uint32_t modifierIndex) {
    return modifierIndex == FRAME_GAMEPAD_MODIFIER_NONE || TopModifier() == modifierIndex;
}

void FrameGamepadSetModifierLatch(bool on) {
    if (!s_enabled)
        return;
    s_latch = on;
    if (!on)
        ClearModifiers();
}

void FrameGamepadTogglePointer() {
    if (!s_enabled)
        return;
    s_forced = !s_forced;
    Evaluate();
}

bool FrameGamepadFindBinding(uint32_t key, FrameGamepadBinding* bindingDesc) {
    FRAME_CHECK(bindingDesc, "bindingDesc");
    for (uint32_t layer = bindingDesc->layer; layer < OS_GAMEPAD_MODIFIER_COUNT; ++layer) {
        const uint32_t firstButton = layer == bindingDesc->layer ? bindingDesc->button : 0;
        for (uint32_t button = firstButton; button < GAMEPAD_BUTTON_COUNT; ++button) {
            const bool resume = layer == bindingDesc->layer && button == bindingDesc->button;
            for (uint32_t slot = resume ? bindingDesc->slot : 0; slot < 3; ++slot) {
                if (s_table[layer][button][slot] == key) {
                    bindingDesc->key = key;
                    bindingDesc->layer = layer;
                    bindingDesc->button = button;
                    bindingDesc->slot = slot;
                    return true;
                }
            }
        }
    }
    bindingDesc->key = 0;
    return false;
}

// Entry points for the FrKey module.
bool IFrameGamepadOnModifierKey(uint32_t key, bool down) {
    if (!s_enabled || !IsModifierKey(key))
        return false;
    const uint32_t m = key == s_modifierKeys[1] ? 1 : 2;
    if (!s_latch) {
        if (down)
            PushModifier(m);
        else
            PopModifier(m);
    } else if (down) {
        const bool wasActive = TopModifier() == m;
        ClearModifiers();
        if (!wasActive)
            PushModifier(m);
    }
    return true;
}

void IFrameGamepadOnKeyActivity() {
    if (s_enabled && FrameIsGamepadMode() && (!s_hadInput || TimeGetMs() - s_lastInputMs >= IDLE_MS))
        FrameSetGamepadMode(false, -1);
}

// Entry points for the FrCursor module.
void IFrameGamepadMirrorCursorArt(HandleRec* texture) {
    if (!s_enabled)
        return;
    if (texture) {
        if (!s_mirrorTexture) {
            s_mirrorTexture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {GR_CURSOR_SIZE, GR_CURSOR_SIZE}, 0,
                                                   GR_TEXTURE_ENABLE_MODIFICATION);
            s_mirrorMaterial = ArtMaterial(s_mirrorTexture);
        }
        GrTextureBltWhole(s_mirrorTexture, {0, 0}, (HGrTexture)texture, 0);
        s_mirrorShown = true;
    } else {
        s_mirrorShown = false;
    }
    ShowMirror();
    if (!s_mirrorShown)
        ReleaseMirror();
}

// Entry points for the FrMouse module.
bool IFrameGamepadUsedWithin(uint32_t ms) {
    return s_hadInput && TimeGetMs() - s_lastInputMs < ms;
}

void IFrameGamepadPointerOff() {
    s_pointerWanted = false;
    Evaluate();
}

float IFrameGamepadGetHitRadius() {
    return s_hitRadius;
}

// Entry points for the controls.
void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear) {
    FRAME_CHECK(frameId, "frameId");
    FrameGamepad& gamepad = IFrameGet(frameId)->gamepad;
    gamepad.m_flags = (gamepad.m_flags | set) & ~clear;
}

uint32_t FrameGetGamepadFlags(uint32_t frameId) {
    return IFrameGet(frameId)->gamepad.m_flags;
}
