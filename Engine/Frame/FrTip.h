#pragma once
// Tooltips: any frame can carry the description of a frame to be created while the pointer
// is over it. At most one tip frame exists, a popup child of the root placed next to its
// owner; it follows the mouse routing without a delay of its own, and any frame may veto
// it through the FRAME_MSG_TOOLTIP broadcast.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Anchor flags: which point of the owner; alignment flags: which point of the tip lies
// on it. Neither bit of an axis: the centre.
enum : uint32_t {
    FRAME_TIP_LOW_Y = 0x1,   // the bottom edge
    FRAME_TIP_LOW_X = 0x2,   // the left edge
    FRAME_TIP_HIGH_X = 0x4,  // the right edge
    FRAME_TIP_HIGH_Y = 0x8,  // the top edge
};

// The defaults put the tip's bottom-left corner on the owner's top-right corner.
constexpr uint32_t FRAME_TIP_ANCHOR_DEFAULT = FRAME_TIP_HIGH_X | FRAME_TIP_HIGH_Y;
constexpr uint32_t FRAME_TIP_ALIGN_DEFAULT = FRAME_TIP_LOW_Y | FRAME_TIP_LOW_X;

// wparam of the FRAME_MSG_TOOLTIP broadcast; a receiver that sets *cancel prevents the tip.
struct FrameTooltipMsg {
    uint32_t ownerId;
    FrameProc proc;
    const void* createParam;
    uint32_t* cancel;
};

// With createBytes > 0 the frame keeps a copy of the create param, else the pointer, which
// must stay good while the tooltip is set. A shown tip of the frame is replaced at once.
void FrameSetTooltip(uint32_t frameId, uint32_t style, FrameProc frameProc, const void* createParam,
                     uint32_t createBytes);
void FrameSetTooltipPlacement(uint32_t frameId, uint32_t anchorFlags, uint32_t alignFlags, const Vec2& offset);
// The tooltip goes (and its tip frame, when shown); the placement stays.
void FrameClearTooltip(uint32_t frameId);
bool FrameHasTooltip(uint32_t frameId);

// The framework's own side.

struct Frame;
struct FrameTipRecord;

struct FrameTip {
    FrameTipRecord* m_record = nullptr;
};

void IFrameTipInit(Frame* frame);
// A shown tooltip of the frame goes with it.
void IFrameTipRelease(Frame* frame);

// The mouse routing names the frame its move found (null: none); the tip of the last one
// named is shown, unless the pointer is over the tip frame itself.
void IFrameTipSetActive(Frame* frame);
// The shown tooltip, if any, goes away (gamepad mode switching on, among others).
void IFrameTipHide();
// Whether the frame is the tip frame (the popup order leaves it out).
bool IFrameTipIsTipFrame(const Frame* frame);
