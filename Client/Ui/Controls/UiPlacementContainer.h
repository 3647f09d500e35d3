#pragma once
// A frame without mouse input that holds item frames and aligns all of them to the side of
// itself that matches the side of its parent it sits nearest to: a container at the right
// edge of the screen right-aligns its items, one near the middle centres them. The HUD keeps
// its elements in such containers, and the queued pop-ups are built on one.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_PLACEMENT_MSG_ADD_ITEM = 85,     // wp: const UiPlacementItem*; lp: out uint32_t frame id (optional)
    UI_PLACEMENT_MSG_REMOVE_ITEM = 86,  // wp: child code; the item must exist
    UI_PLACEMENT_MSG_GET_ITEM = 87,     // wp: child code; result: its frame id, 0 when none
    UI_PLACEMENT_MSG_GET_FLAGS = 100,   // result: UI_ANCHOR_* flags in use
};

struct UiPlacementItem {
    uint32_t style;  // FRAME_STYLE_* of the item; the container adds 0x300
    uint32_t childCode;
    FrameProc proc;
    uintptr_t createParam;
};

uint32_t UiPlacementContainerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiPlacementContainerAddItem(uint32_t container, uint32_t style, uint32_t childCode, FrameProc proc,
                                     uintptr_t createParam);
void UiPlacementContainerRemoveItem(uint32_t container, uint32_t childCode);
uint32_t UiPlacementContainerGetItem(uint32_t container, uint32_t childCode);
// The alignment flags the container now uses (UI_ANCHOR_*; 0 on an axis is centred).
uint32_t UiPlacementContainerGetFlags(uint32_t container);
