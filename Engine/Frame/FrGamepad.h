#pragma once
// Gamepad navigation: whether the interface is in gamepad mode, and the gamepad part of
// every frame (its place in the dispatch order, its flags, overrides and bias).

#include "Engine/Event/EvtTypes.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

// Both belong to the frame system (FrApi.cpp). The mode may be read from any thread.
bool FrameIsGamepadMode();
// Only while gamepad input is enabled; off makes the index -1.
void FrameSetGamepadMode(bool on, int32_t gamepadIndex);
// The gamepad in use while gamepad mode is on, else -1.
int32_t FrameGetGamepadIndex();

// Gamepad buttons 0 to 20 (1 A, 2 B, 3 X, 4 Y, 5 Start, 6 Back, 7 and 8 the shoulders, 9 and
// 10 the triggers, 11 and 12 the stick clicks, 13 to 16 the pad down, left, up and right)
// and bindable axes 0 to 5 (0 the left stick, 1 the right stick; y up).
constexpr unsigned GAMEPAD_BUTTON_COUNT = 21;
constexpr unsigned GAMEPAD_AXIS_COUNT = 6;
constexpr unsigned OS_GAMEPAD_MODIFIER_COUNT = 3;
constexpr uint32_t FRAME_GAMEPAD_MODIFIER_NONE = 0;

// Navigation actions of FRAME_MSG_GAMEPAD_ACTION.
enum : uint32_t {
    FRAME_GAMEPAD_ACTION_ACCEPT = 1,
    FRAME_GAMEPAD_ACTION_CANCEL = 2,
    FRAME_GAMEPAD_ACTION_LEFT = 3,
    FRAME_GAMEPAD_ACTION_RIGHT = 4,
    FRAME_GAMEPAD_ACTION_UP = 5,
    FRAME_GAMEPAD_ACTION_DOWN = 6,
};

// Gamepad flags of a frame.
enum : uint32_t {
    FRAME_GAMEPAD_FLAG_ACTION = 0x01,     // actions while focused or (inside) the active target
    FRAME_GAMEPAD_FLAG_AXIS = 0x02,       // bound axes through the dispatch order
    FRAME_GAMEPAD_FLAG_BUTTON = 0x04,     // button downs and ups through the dispatch order
    FRAME_GAMEPAD_FLAG_TARGET = 0x08,     // can be the active target
    FRAME_GAMEPAD_FLAG_CANDIDATE = 0x10,  // the pointer can jump to it
    FRAME_GAMEPAD_FLAG_SNAP = 0x20,       // the pointer snaps onto it at rest when it is small
    FRAME_GAMEPAD_FLAG_CONTAINER = 0x40,  // flicks search inside it
    FRAME_GAMEPAD_FLAG_FLICK = 0x80,      // gets FRAME_MSG_GAMEPAD_FLICK first
};

// What the gamepad messages' wparam points to. The "handled" answers are 32-bit values
// behind lparam: non-zero stops further delivery.
struct FrameGamepadIndexMsg {  // broadcasts FRAME_MSG_GAMEPAD_ADDED and _REMOVED
    uint32_t gamepadIndex;
};
struct FrameGamepadActionMsg {  // FRAME_MSG_GAMEPAD_ACTION
    uint32_t gamepadIndex;
    uint32_t action;
    uint32_t reserved;
};
struct FrameGamepadAxisMsg {  // FRAME_MSG_GAMEPAD_AXIS
    uint32_t gamepadIndex;
    uint32_t key;  // the key bound to the axis
    float x, y;
};
struct FrameGamepadButtonMsg {  // FRAME_MSG_GAMEPAD_BUTTON_DOWN and _UP
    uint32_t gamepadIndex;
    uint32_t button;
};
struct FrameGamepadFlickMsg {  // FRAME_MSG_GAMEPAD_FLICK
    float x, y;  // the pointer's hot point, client coordinates
    float dirX, dirY;
};
struct FrameGamepadModifierMsg {  // broadcast FRAME_MSG_GAMEPAD_MODIFIER
    uint32_t modifier;
    uint32_t active;
};

// A binding search position; FrameGamepadFindBinding writes key and the match's position.
struct FrameGamepadBinding {
    uint32_t key;
    uint32_t button;
    uint32_t layer;
    uint32_t slot;  // 0 key, 1 tap key, 2 hold key
};

// Turns gamepad input on for good; every setter below does nothing before it.
void FrameEnableGamepad();
// To the front of its layer in the dispatch order (added when absent).
void FrameGamepadRaise(uint32_t frameId);
// Makes the frame the active navigation target (its overrides of layer 0 come into force),
// as the pointer's search would; nothing before gamepad input is enabled.
void FrameGamepadActivate(uint32_t frameId);
// The active navigation target, 0 none.
uint32_t FrameGamepadGetActive();
// count pairs {button, key code} replace layer 0 while the frame is the active target; the
// caller keeps them alive.
void FrameGamepadSetOverrides(uint32_t frameId, uint32_t count, const uint32_t* pairs);
// The frame's bias in flick navigation, frame units.
void FrameGamepadSetValue(uint32_t frameId, float bias);
void FrameGamepadUseCursor(uint32_t frameId);
void FrameGamepadReleaseCursor(uint32_t frameId);
// imageFile null: no pointer frame. Sizes and the hot spot (from the image's top-left) in
// pixels of the image; the overlay shows the cursor art in force at the pointer's bottom
// right, overlaySize square.
void FrameGamepadSetCursorArt(const char16_t* imageFile, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                              float overlaySize);
// Root coordinates; only while the pointer is in force.
void FrameGamepadSetPointerPos(const Vec2& point);
// Frame units per millisecond at full stick, and per second the speed may grow (0: at once).
void FrameGamepadSetPointerSpeed(float topSpeed, float acceleration);
void FrameGamepadSetDeadZone(float x, float y);
void FrameGamepadSetSnapParams(float flickThreshold, float flickSeconds, float largestSnapArea);
// One modifier layer: buttonCount {key, tap key, hold key} entries and axisCount axis keys.
void FrameGamepadSetBindings(uint32_t modifierIndex, uint32_t buttonsCount, const uint32_t (*buttons)[3],
                             uint32_t axisCount, const uint32_t* axes);
// Entry 0 has no use.
void FrameGamepadSetModifierKeys(uint32_t modifierKeyCount, const uint32_t* keys);
uint32_t FrameGamepadGetModifierKey(uint32_t modifierIndex);
bool FrameGamepadIsModifierActive(uint32_t modifierIndex);
void FrameGamepadSetModifierLatch(bool on);
void FrameGamepadTogglePointer();
// From the stored position on (layer, button, slot); false (key 0) at the end.
bool FrameGamepadFindBinding(uint32_t key, FrameGamepadBinding* bindingDesc);

// The framework's own side.

struct Frame;

struct FrameGamepad {
    Frame* m_frame = nullptr;
    TLink m_dispatchLink;
    uint32_t m_flags = 0;
    bool m_pointerUser = false;
    uint32_t m_overrideCount = 0;
    const uint32_t* m_overrides = nullptr;  // m_overrideCount pairs {button, key code}
    float m_bias = 0;
};

void IFrameGamepadInit(Frame* frame);
// A modal frame goes on the gamepad's modal stack.
void IFrameGamepadApplyStyle(Frame* frame);
// Reacts to changes of visibility and of FRAME_STATE_LAID_OUT.
void IFrameGamepadOnState(Frame* frame, uint32_t state, uint32_t changed);
// The navigation and modal lists let go of the frame.
void IFrameGamepadRelease(Frame* frame);
void IFrameGamepadDestroy(Frame* frame);

// Called by the frame system (FrApi).
// Engine event handlers: 11 connected, 12 disconnected, 13 axis, 14 button down, 15 button up.
void IFrameGamepadOnAdded(const EventHeader* header, const void* data);
void IFrameGamepadOnRemoved(const EventHeader* header, const void* data);
void IFrameGamepadOnAxis(const EventHeader* header, const void* data);
void IFrameGamepadOnButtonDown(const EventHeader* header, const void* data);
void IFrameGamepadOnButtonUp(const EventHeader* header, const void* data);
// Nothing of the gamepad works before FrameEnableGamepad.
bool IFrameGamepadIsEnabled();
// Once per drawn tick, with the render event's first data word (elapsed milliseconds).
void IFrameGamepadUpdate(uint32_t elapsedMs);
// The frame system's mode switch changed the mode.
void IFrameGamepadOnModeSwitch(bool on);
// Frame system shutdown: the pointer's art goes, the held-button records are freed.
void IFrameGamepadShutdown();
// The pointer's hot point, root coordinates.
Vec2 IFrameGamepadGetHotPoint();

// Entry points for the FrKey module.
// A key press or release of one of the two gamepad modifier keys: true when it was one
// (the gamepad consumes it).
bool IFrameGamepadOnModifierKey(uint32_t key, bool down);
// Every key press or release: gamepad mode ends once the gamepad has been idle for 2,000 ms.
void IFrameGamepadOnKeyActivity();

// Entry points for the FrCursor module.
// The cursor art in force changed: the pointer's overlay shows this texture (a copy of it),
// or nothing when null.
struct HandleRec;
void IFrameGamepadMirrorCursorArt(HandleRec* texture);

// Entry points for the FrMouse module.
// Whether the gamepad had input less than ms milliseconds ago (it keeps the pointer).
bool IFrameGamepadUsedWithin(uint32_t ms);
// The mouse takes the pointer back: the gamepad pointer goes out of force.
void IFrameGamepadPointerOff();
// The gamepad pointer's hit radius, in frame units.
float IFrameGamepadGetHitRadius();

// Entry points for the controls.
// lparam of FRAME_MSG_GAMEPAD_QUERY (wparam: the pointer's hot point in the frame's client
// coordinates): where the pointer should land on the frame.
struct FrameGamepadQuery {
    uint32_t targetFrameId;  // answer: a descendant to ask instead, 0 none
    float x, y;              // answer, client coordinates; FRAME_GAMEPAD_NO_POINT: none
    uint32_t handled;        // answer: the frame placed the pointer itself
    uint32_t fromDescendant; // question: asked on behalf of a frame below
    uint32_t takeOver;       // answer bit 1: this frame decides
};
constexpr float FRAME_GAMEPAD_NO_POINT = 100000.0f;
// flags = (flags | set) & ~clear.
void FrameSetGamepadFlags(uint32_t frameId, uint32_t set, uint32_t clear);
uint32_t FrameGetGamepadFlags(uint32_t frameId);
