#pragma once
// The key part of every frame: the key presses delivered to it and not yet released, and
// its key registrations.

#include "Engine/Event/EvtTypes.h"
#include "Base/Rtl/List.h"

#include <stdint.h>

struct Frame;
struct FrameKeyDown;
struct FrameKeyRegistration;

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
