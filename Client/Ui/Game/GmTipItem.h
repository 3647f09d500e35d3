#pragma once
// The item tooltips' shared rules: how a title and its body stack (5 units apart, no gap
// after an empty body), the 400-unit width limit, and the stack line of a stack tip.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr float GM_TIP_MAX_WIDTH = 400;
constexpr float GM_TIP_TITLE_GAP = 5;

// The width a tip measures in: never more than GM_TIP_MAX_WIDTH.
float GmTipAvailableWidth(float available);
// A title over its body in an available box, each given as its measured size.
Vec2 GmTipMeasurePair(const Vec2& title, const Vec2& body, const Vec2& available);

// The stack line of a stack tip for total items in stacks of stackSize (non-zero), naming
// the item by its coded name: how many whole stacks, or the stack size while none is whole.
void GmTipItemStackLine(TArray<char16_t>* out, const char16_t* codedName, uint32_t total, uint32_t stackSize);

#include "Client/Const/Tool/ConstItem.h"  // ITEM_ELEMENTS
#include "Engine/Frame/FrMsg.h"

// The tip frames, each handed to FrameSetTooltip with its record as create param.
// Tip frame style: describe an item for its owner's level.
constexpr uint32_t GM_TIP_ITEM_STYLE_OWNER_LEVEL = 0x1000;

enum : uint32_t {
    GM_TIP_CHILD_BODY = 0,
    GM_TIP_CHILD_TITLE = 1,
    GM_TIP_CHILD_BODY2 = 2,  // the comparison's second body
    GM_TIP_CHILD_STACK = 2,  // the stack tip's stack line
    GM_TIP_CHILD_TITLE2 = 3,
};

struct GmTipItemParam {
    uint32_t itemId;  // the PvP item or unlock index for those tips
    uint32_t flags;   // description flags
};
struct GmTipItemDetailParam {
    uint32_t itemId;
    uint32_t extra;
    uint32_t flags;
};
struct GmTipItemCompareParam {
    uint32_t firstItemId;
    uint32_t secondItemId;
    uint32_t flags;
};
struct GmTipItemStackParam {
    uint32_t itemId;
    uint32_t stackSize;  // non-zero
    uint32_t flags;
};

// Create param: the element (below ITEM_ELEMENTS), itself.
uint32_t GmTipItemElementProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipPvpItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipUnlockProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemDetailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemCompareProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmTipItemStackProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
