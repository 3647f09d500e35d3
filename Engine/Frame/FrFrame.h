#pragma once
// The frame record, for the framework's own modules: one part per module, in this order
// after the words that every delivery reads, and the framework's access to frames by id
// and to their state word. Callers outside the framework name frames by id only (FrApi.h).

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Frame/FrTouch.h"

#include <stdint.h>

// A stop whose report names the check as the frame code states it.
#define FRAME_CHECK(expr, text) ASSERT_MSG(expr, text)

// The state word; every change goes through IFrameSetState.
struct FrameState {
    uint32_t Test(uint32_t mask) const { return m_bits & mask; }

    uint32_t m_bits = 0;
};

// Aligned to a cache line: the style word and the head of the msg part, all a delivery to a
// frame's top class reads of the record, then share its first line, and the state word,
// which the layout pass and every state change read, fills the gap between them.
struct alignas(64) Frame {
    uint32_t style = 0;
    FrameState state;
    FrameMsg msg;
    FrameCache cache;
    FrameContent content;
    FrameCursor cursor;
    FrameForm form;
    FrameGamepad gamepad;
    FrameKey key;
    FrameLayout layout;
    FrameMouse mouse;
    FrameNonclient nonclient;
    FrameRect rect;
    FrameRelation relation;
    FrameText text;
    FrameTimer timer;
    FrameTip tip;
    FrameTouch touch;
    uintptr_t userValue = 0;
    // Set once destruction has begun taking the frame apart; it cannot be destroyed again.
    bool m_tearingDown = false;
};

// The frame of an id; 0 ("frameId") and ids that are not valid ("Validate(id)") stop.
Frame* IFrameGet(uint32_t frameId);
// As IFrameGet, with 0 naming the root.
Frame* IFrameGetOrRoot(uint32_t frameId);
// The frame of a valid id, else null.
Frame* IFrameFind(uint32_t frameId);
// The same answer read from the id manager itself, as lookups were made before the frame
// thread kept its own table: the reference the table is tested against.
Frame* IFrameFindThroughIdMgr(uint32_t frameId);
inline uint32_t IFrameGetId(const Frame* frame) {
    return frame->msg.m_frameId;
}

// new = toggle ^ (set | (old & ~clear)); then the state hooks of the cache, content,
// gamepad, key and mouse parts, in this order, with the new word and the changed bits.
void IFrameSetState(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle);
// The same calling every hook on every change, as the setter did before it passed over the
// changes no hook acts on: the reference the setter is tested against.
void IFrameSetStateCallingEveryHook(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle);
inline uint32_t IFrameTestState(const Frame* frame, uint32_t mask) {
    return frame->state.Test(mask);
}
// Whether the frame's own hidden-ness (any bit of the visibility mask) differs before and
// after a change.
inline bool IFrameVisibilityChanged(uint32_t state, uint32_t changed) {
    uint32_t old = state ^ changed;
    return !(old & FRAME_STATE_VISIBILITY_MASK) != !(state & FRAME_STATE_VISIBILITY_MASK);
}

// FrameCreate on the parent frame itself; null when the new frame was destroyed again
// before FrameCreate came to its end.
Frame* IFrameCreate(Frame* parent, uint32_t style, uint32_t childCode, FrameProc proc, uintptr_t createParam,
                    const char16_t* name);
// Destruction of one frame and its subtree.
void IFrameDestroy(Frame* frame);
// FrameClose on the frame itself: 1 when the frame is gone, 0 when it was kept.
int IFrameClose(Frame* frame);

// The frame system's start, time step and end: the root frame (id 1 in a fresh table,
// with no classes and no messages), the release of the ids freed since the last step, and
// the root's destruction with the whole tree.
Frame* IFrameCreateRoot();
void IFrameReleaseIds();
void IFrameDestroyRoot();

// The id table, for the msg part: an id for a new frame, and its release.
uint32_t IFrameIdAdd(Frame* frame);
// Returns the number of frames still alive.
unsigned IFrameIdRelease(uint32_t frameId);
