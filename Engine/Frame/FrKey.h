#pragma once
// Keyboard routing: the keyboard focus, the modal stack, the frames' key registrations (by
// which frames claim keys whether or not they have the focus) and the record of which keys
// were delivered to which frames, so that every delivered press gets exactly one release.
// Input-method events go to the focus frame.

#include "Engine/Event/EvtTypes.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

struct Frame;
struct FrameKeyDown;
struct FrameKeyRegistration;

constexpr uint32_t FRAME_KEY_ANY = 0xFFFFFFFF;  // the key of the any-key registration

enum : uint32_t {
    FRAME_KEY_ALT = 0,
    FRAME_KEY_CONTROL = 1,
    FRAME_KEY_SHIFT = 2,
    FRAME_KEY_ESCAPE = 9,
    FRAME_KEY_F1 = 32,
    FRAME_KEY_F12 = 43,
};

enum : uint32_t {
    FRAME_MODIFIER_ALT = 1,
    FRAME_MODIFIER_CTRL = 2,
    FRAME_MODIFIER_SHIFT = 4,
};

enum : uint32_t {
    FRAME_KEY_FLAG_PRIORITY = 0x01,       // wins over registrations without it and over the focus
    FRAME_KEY_FLAG_ALT = 0x02,            // Alt must be held
    FRAME_KEY_FLAG_ANY_MODIFIERS = 0x04,  // the modifiers are not tested
    FRAME_KEY_FLAG_CTRL = 0x08,
    FRAME_KEY_FLAG_REPEAT = 0x10,         // auto-repeated presses too (any-key: repeated characters)
    FRAME_KEY_FLAG_SHIFT = 0x20,
    FRAME_KEY_FLAG_SPECIFIC = 0x40,       // every registration of one key has it
};

// wparam of FRAME_MSG_CHAR.
struct FrameCharMsg {
    uint32_t character;
    uint32_t repeat;
    uint32_t modifiers;
};

// wparam of FRAME_MSG_KEY_DOWN: key is the physical code, or the remapped code when the
// frame was found through the key's remap entry.
struct FrameKeyDownMsg {
    uint32_t key;
    uint32_t repeat;
    uint32_t modifiers;
};

// wparam of FRAME_MSG_KEY_UP: the code as it went down; released 0 (modifiers 0) when the
// delivery was withdrawn (the frame was disabled or destroyed).
struct FrameKeyUpMsg {
    uint32_t key;
    uint32_t released;
    uint32_t modifiers;
};

// The input-method messages' records.
struct FrameImeCandidatesMsg {  // FRAME_MSG_IME_CANDIDATES and FRAME_MSG_IME_CANDIDATES_OPEN
    uint32_t words[8];          // vertical, total, layout, selected, page start, page size, strings, bytes
    const void* strings;
};

struct FrameImeModeMsg {
    uint32_t words[2];
};

struct FrameImeReadingMsg {
    uint32_t words[4];  // horizontal, characters, error index, bytes
    const void* text;
};

struct FrameImeSelectionMsg {
    uint32_t words[3];
};

struct FrameImeCompositionMsg {
    uint32_t words[5];  // start, end, cursor, composing, Korean
    const char16_t* text;
    uint32_t length;           // in characters
    const void* attributes;    // null when attributeCount is 0
    uint32_t attributeCount;
};

// Frame id 0: none. Returns 0 when the frame already has the focus or is not visible.
uint32_t FrameSetFocus(uint32_t frameId);
uint32_t FrameGetFocus();

void FrameRegisterKey(uint32_t frameId, uint32_t key, uint32_t flags);
// Removes every registration of the frame for key whose flags, FRAME_KEY_FLAG_SPECIFIC aside, are flags.
void FrameUnregisterKey(uint32_t frameId, uint32_t key, uint32_t flags);
// The any-key registration gets characters; a frame has at most one.
void FrameRegisterAnyKey(uint32_t frameId, uint32_t flags);
void FrameUnregisterAnyKey(uint32_t frameId);
void FrameUnregisterAllKeys(uint32_t frameId);

// From *enumIndex up, the next key code whose remap entry is key: true with *osKey set and
// *enumIndex past it, false when none is left.
bool FrameKeyEnumFromOsKey(uint32_t key, uint32_t* enumIndex, uint32_t* osKey);

// The framework's own side.

struct FrameKey {
    TList<FrameKeyDown> m_dispatchList;
    TList<FrameKeyRegistration> m_registerList;
};

void IFrameKeyInit(Frame* frame);
// A modal frame goes on the modal stack with the current focus, which it clears.
void IFrameKeyApplyStyle(Frame* frame);
// Reacts to changes of visibility and to FRAME_STATE_DISABLED becoming set.
void IFrameKeyOnState(Frame* frame, uint32_t state, uint32_t changed);
// The modal stack and the focus let go of the frame.
void IFrameKeyRelease(Frame* frame);
void IFrameKeyDestroy(Frame* frame);

// Called by the frame system (FrApi).
// Engine event handlers: 3 character, 16-19 and 21-24 input-method events, 26 key down, 27 key up.
void IFrameKeyOnChar(const EventHeader* header, const void* data);
void IFrameKeyOnImeEvent(const EventHeader* header, const void* data);
void IFrameKeyOnKeyDown(const EventHeader* header, const void* data);
void IFrameKeyOnKeyUp(const EventHeader* header, const void* data);
// The input-method status the key module holds, and the event 20 that stores a new one.
uint32_t IFrameKeyGetImeStatus();
void IFrameKeyOnImeStatus(const EventHeader* header, const void* data);

// A press and a release as the key events make them, for the gamepad's bound keys too
// (whose codes may lie outside the keyboard's).
void IFrameKeyPressKey(uint32_t key, uint32_t repeat, uint32_t modifiers);
void IFrameKeyReleaseKey(uint32_t key, uint32_t modifiers);
// The frame a keyboard message goes to (the focus frame, when visible and enabled), or null.
Frame* IFrameKeyGetInputTarget();
