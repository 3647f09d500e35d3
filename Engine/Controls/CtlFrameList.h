#pragma once
// The frame list (CtlFrameListProc): a container whose items are child frames, each made by
// the caller's frame proc and known by its child code (the item code). It keeps the items in
// the frame tree's sibling order, sorts them with the caller's sort handler, stacks them
// from the top at its full width (or lets the caller's procs measure and place them), shows
// and hides them and passes their control notifies up, wrapped. The proc has no base class:
// what it does not handle ends there.
//
// The selectable frame list (CtlFrameListSelProc, with CtlFrameListProc as its base) adds
// one selected item; it tells the items with CTL_FRAME_LIST_ITEM_MSG_* and its parent with
// CTL_FRAME_LIST_NOTIFY_SELECTED and _DESELECTED, and keeps the item notifies 7 (the item
// can no longer be selected) and 8 (the item asks to be selected) for itself.

#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"

#include <stdint.h>

enum : uint32_t {
    CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN = 0x2000,    // hidden items are measured and placed too
    CTL_FRAME_LIST_STYLE_FIT_WIDTH = 0x4000,        // measures the widest item's width, not the available
    CTL_FRAME_LIST_STYLE_KEEP_SELECTION = 0x8000,   // a lost selection goes to the next (else previous) shown item
    CTL_FRAME_LIST_STYLE_SELECT_FIRST = 0x10000,    // the first item added is selected
};

enum : uint32_t {
    CTL_FRAME_LIST_RELATION_NEXT = 0,  // after the sibling item
    CTL_FRAME_LIST_RELATION_PREV = 1,  // before it
    CTL_FRAME_LIST_RELATION_FIRST = 2,
    CTL_FRAME_LIST_RELATION_LAST = 3,
};

// Whether item A belongs after item B.
typedef bool (*CtlFrameListSortProc)(uint32_t frameIdA, uint32_t frameIdB);
// Given the items in order (only the shown ones unless CTL_FRAME_LIST_STYLE_LAYOUT_HIDDEN),
// they place the items, or write the list's size to msg.size, instead of the stacking.
typedef void (*CtlFrameListLayoutProc)(const uint32_t* items, unsigned count, const FrameLayoutMsg& msg);
typedef void (*CtlFrameListMeasureProc)(const uint32_t* items, unsigned count, const FrameMeasureMsg& msg);

struct CtlFrameListAddItemMsg {  // wp of CTL_FRAME_LIST_MSG_ADD_ITEM
    uint32_t styles;              // FRAME_STYLE_SIZE_PARENT and _SIZE_ANCESTOR are added
    uint32_t itemCode;
    FrameProc proc;
    uintptr_t createParam;
};

struct CtlFrameListRelatedMsg {  // wp of CTL_FRAME_LIST_MSG_GET_RELATED and _SHOWN
    uint32_t relation;
    uint32_t siblingCode;  // read by the next and previous relations only
    uint32_t* frameId;     // out, may be null: 0 when there is none
    uint32_t* itemCode;    // out, may be null: 0 when there is none
};

struct CtlFrameListMoveMsg {  // wp of CTL_FRAME_LIST_MSG_MOVE_ITEM
    uint32_t itemCode;
    uint32_t relation;
    uint32_t siblingCode;  // read by the next and previous relations only
};

struct CtlFrameListShowMsg {  // wp of CTL_FRAME_LIST_MSG_SHOW_ITEM
    uint32_t itemCode;
    uint32_t show;
};

struct CtlFrameListSelection {  // lp of CTL_FRAME_LIST_MSG_GET_SELECTION
    uint32_t selected;
    uint32_t itemCode;
};

// Data of CTL_FRAME_LIST_NOTIFY_ITEM: an item's own notify; good only during the call.
struct CtlFrameListItemNotify {
    uint32_t itemFrameId;
    uint32_t itemCode;
    uint32_t code;
    uintptr_t data;
    uintptr_t param;
};

enum : uint32_t {
    CTL_FRAME_LIST_MSG_CLEAR = 85,
    CTL_FRAME_LIST_MSG_ADD_ITEM = 86,           // wp: CtlFrameListAddItemMsg*; lp: out frame id (may be null)
    CTL_FRAME_LIST_MSG_REMOVE_ITEM = 87,        // wp: item code
    CTL_FRAME_LIST_MSG_GET_RELATED = 88,        // wp: CtlFrameListRelatedMsg*
    CTL_FRAME_LIST_MSG_GET_RELATED_SHOWN = 89,  // wp: CtlFrameListRelatedMsg*; hidden items skipped
    CTL_FRAME_LIST_MSG_GET_ITEM_FRAME = 90,     // wp: item code; lp: out frame id, 0 none
    CTL_FRAME_LIST_MSG_GET_ITEM_RECT = 91,      // wp: item code; lp: out FrameBox in the list's client coordinates
    CTL_FRAME_LIST_MSG_IS_EMPTY = 92,           // lp: out bool
    CTL_FRAME_LIST_MSG_IS_ITEM_SHOWN = 93,      // wp: item code; lp: out bool
    CTL_FRAME_LIST_MSG_MOVE_ITEM = 94,          // wp: CtlFrameListMoveMsg*
    CTL_FRAME_LIST_MSG_SORT = 95,
    CTL_FRAME_LIST_MSG_SORT_ITEM = 96,          // wp: item code
    CTL_FRAME_LIST_MSG_SET_LAYOUT_PROC = 97,    // wp: CtlFrameListLayoutProc
    CTL_FRAME_LIST_MSG_SET_MEASURE_PROC = 98,   // wp: CtlFrameListMeasureProc
    CTL_FRAME_LIST_MSG_SET_SORT_PROC = 99,      // wp: CtlFrameListSortProc or null
    CTL_FRAME_LIST_MSG_SHOW_ITEM = 100,         // wp: CtlFrameListShowMsg*
    // The selectable list's.
    CTL_FRAME_LIST_MSG_CLEAR_SELECTION = 101,
    CTL_FRAME_LIST_MSG_GET_SELECTION = 102,     // lp: CtlFrameListSelection*
    CTL_FRAME_LIST_MSG_SELECT_ITEM = 103,       // wp: item code of a shown item
};

// What the selectable list sends its items, without arguments, so they show their look.
enum : uint32_t {
    CTL_FRAME_LIST_ITEM_MSG_DESELECTED = 85,
    CTL_FRAME_LIST_ITEM_MSG_SELECTED = 86,
};

enum : uint32_t {
    CTL_FRAME_LIST_NOTIFY_ITEM = 7,        // data: CtlFrameListItemNotify*
    CTL_FRAME_LIST_NOTIFY_DESELECTED = 8,  // data: the item code
    CTL_FRAME_LIST_NOTIFY_SELECTED = 9,    // data: the item code
};

uint32_t CtlFrameListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CtlFrameListSelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The item's frame id.
uint32_t CtlFrameListAddItem(uint32_t frameId, uint32_t styles, uint32_t itemCode, FrameProc proc,
                             uintptr_t createParam);
// The related item's frame id (0 none); itemCode (may be null) gets its code.
uint32_t CtlFrameListGetRelatedItem(uint32_t frameId, uint32_t relation, uint32_t siblingCode, uint32_t* itemCode);
uint32_t CtlFrameListGetRelatedShownItem(uint32_t frameId, uint32_t relation, uint32_t siblingCode,
                                         uint32_t* itemCode);
uint32_t CtlFrameListGetItemFrameId(uint32_t frameId, uint32_t itemCode);
// Zeroed when there is no such item.
void CtlFrameListGetItemRect(uint32_t frameId, uint32_t itemCode, FrameBox* itemRect);
bool CtlFrameListIsEmpty(uint32_t frameId);
bool CtlFrameListIsItemShown(uint32_t frameId, uint32_t itemCode);
void CtlFrameListMoveItem(uint32_t frameId, uint32_t itemCode, uint32_t relation, uint32_t siblingCode);
void CtlFrameListSort(uint32_t frameId);
void CtlFrameListSortItem(uint32_t frameId, uint32_t itemCode);
void CtlFrameListSetLayoutProc(uint32_t frameId, CtlFrameListLayoutProc proc);
void CtlFrameListSetMeasureProc(uint32_t frameId, CtlFrameListMeasureProc proc);
void CtlFrameListSetSortProc(uint32_t frameId, CtlFrameListSortProc proc);
void CtlFrameListShowItem(uint32_t frameId, uint32_t itemCode, bool show);

// Selectable list.
void CtlFrameListClearSelection(uint32_t frameId);
// Whether an item is selected; selectedCode (not null) gets the code of the item selected
// last.
bool CtlFrameListGetSelection(uint32_t frameId, uint32_t* selectedCode);
void CtlFrameListSelectItem(uint32_t frameId, uint32_t itemCode);
