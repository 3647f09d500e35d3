#pragma once
// The item colours of the body step: five slot frames (head, torso, legs, hands, feet), each
// the slot's item icon and a dye picker, the head also a box that shows or hides the head
// piece. Picking a dye colours the slot through the context; picking one for the head piece
// shows it. The slot under the mouse is lit, the others dimmed. Create param: the CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t CR_ITEM_COLOR_SLOTS = 5;
constexpr uint32_t CR_ITEM_COLOR_DYES_MAX = 8;

enum : uint32_t {
    CR_ITEM_COLOR_CHILD_SLOT0 = 0,   // to 4
    CR_ITEM_COLOR_CHILD_LABEL0 = 5,  // to 9
};
enum : uint32_t {
    CR_COLOR_SLOT_CHILD_SHOW_HEAD = 0,
    CR_COLOR_SLOT_CHILD_ICON = 1,
    CR_COLOR_SLOT_CHILD_COLORS = 2,
};
enum : uint32_t {
    CR_COLOR_SLOT_MSG_SET_COLOR = 85,  // wp: dye value
    CR_COLOR_SLOT_MSG_SET_ITEM = 86,   // wp: item id, 0 none
    CR_COLOR_SLOT_MSG_REDRAW = 87,
};
// Slot frame to group: 7 {data: show head 1 or 0}, 8 {data: const uint32_t[2] {slot, index}}.
enum : uint32_t {
    CR_COLOR_SLOT_NOTIFY_SHOW_HEAD = 7,
    CR_COLOR_SLOT_NOTIFY_PICKED = 8,
};

// The dyes offered, in picker order; their count.
uint32_t CrDyeList(uint32_t dyes[CR_ITEM_COLOR_DYES_MAX]);
// The picker index of a dye value, -1 when the list has none.
int32_t CrDyeIndex(uint32_t dye);
// The slot that is lit at start for a profession: the torso for profession 6, else the head.
uint32_t CrItemColorLitSlot(uint32_t profession);
// Professions whose head piece takes no dye.
bool CrItemColorNoHelmColor(uint32_t profession);

uint32_t CrItemColorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CrItemColorSlotProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
