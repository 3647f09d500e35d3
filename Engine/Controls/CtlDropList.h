#pragma once
// The drop list: a closed box showing the selected one of a list of coded texts (decoded
// asynchronously, each with one user value) that opens a pop-up list (a CtlListProc child,
// child code CTL_LIST) to pick another from. Items may be kept sorted by the caller's
// compare function; the selection stays on its item when they move. The user's choices
// reach the parent as notify codes.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    // Opening by message takes the focus and every key; typed letters pick the first item
    // that begins with them.
    CTL_DROP_LIST_STYLE_TYPE_AHEAD = 0x1000,
    CTL_DROP_LIST_STYLE_ROW_TEXT_FLAG = 0x2000,  // the pop-up's rows get CtlListItem::STYLE_TEXT_FLAG
};

constexpr uint32_t CTL_LIST = 0;  // the pop-up list's child code
constexpr int32_t CTL_DROPLIST_INDEX_NULL = -1;

enum : uint32_t {
    CTL_DROP_LIST_MSG_ADD_ITEM = 85,           // wp: const CtlDropListItemMsg*
    CTL_DROP_LIST_MSG_ADD_DISABLED_ITEM = 86,  // wp: const CtlDropListItemMsg*; not picked in the pop-up
    CTL_DROP_LIST_MSG_CLEAR = 87,
    CTL_DROP_LIST_MSG_CLOSE = 88,
    CTL_DROP_LIST_MSG_GET_COUNT = 89,          // wp: out uint32_t
    CTL_DROP_LIST_MSG_GET_POPUP_METRICS = 90,  // lp: out CtlDropListPopupMetrics, zeroed; answered by a skin
    CTL_DROP_LIST_MSG_GET_SELECTION = 91,      // wp: out int32_t
    CTL_DROP_LIST_MSG_GET_TEXT = 92,           // wp: const CtlDropListGetTextMsg*
    CTL_DROP_LIST_MSG_GET_DATA = 93,           // wp: const CtlDropListGetDataMsg*
    CTL_DROP_LIST_MSG_OPEN = 94,
    CTL_DROP_LIST_MSG_SET_MAX_HEIGHT = 95,     // wp: const float*
    CTL_DROP_LIST_MSG_SELECT = 96,             // wp: int32_t index, -1 the last item; no notify
    CTL_DROP_LIST_MSG_SET_SORT_FUNC = 97,      // wp: CtlDropListCompareFunc or null
    CTL_DROP_LIST_MSG_SET_DATA = 98,           // wp: const CtlDropListSetDataMsg*
    CTL_DROP_LIST_MSG_TEXT = 99,               // wp: const TextLayoutRequest*, the shown text
};

enum : uint32_t {
    CTL_DROP_LIST_NOTIFY_SELECT = 7,  // the new selection
    CTL_DROP_LIST_NOTIFY_CLOSED = 8,  // the pop-up is gone
    CTL_DROP_LIST_NOTIFY_OPENED = 9,  // the user opened the pop-up
};

// Whether item a belongs after item b, given their decoded texts and user values.
typedef bool (*CtlDropListCompareFunc)(const char16_t* textA, int32_t dataA, const char16_t* textB, int32_t dataB);

struct CtlDropListItemMsg {
    const char16_t* text;  // coded
    int32_t data;
};

struct CtlDropListGetTextMsg {
    uint32_t index;
    uint32_t bufferChars;  // the terminating 0 included
    char16_t* buffer;      // the decoded text, empty while it is on its way
};

struct CtlDropListGetDataMsg {
    uint32_t index;
    int32_t* data;
};

struct CtlDropListSetDataMsg {
    uint32_t index;  // (uint32_t)-1: the last item
    int32_t data;
};

// What a skin makes of the pop-up: its frame proc (null: a plain list on black) and where it
// stands against the box.
struct CtlDropListPopupMetrics {
    FrameProc popupProc;
    float leftInset;       // from the box's left edge
    float widthExtension;  // added to the box's width less the inset
    float offsetBelow;     // raises the pop-up opened below the box
    float offsetAbove;     // raises the pop-up opened above the box
};

// The create param may be null or a list of coded texts, each ended by a 0, the list by an
// empty text; with at least one the first is selected.
uint32_t CtlDropListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

void CtlDropListAddItem(uint32_t frameId, const char16_t* text, int32_t data);
void CtlDropListAddDisabledItem(uint32_t frameId, const char16_t* text, int32_t data);
uint32_t CtlDropListGetCount(uint32_t frameId);
int32_t CtlDropListGetSelection(uint32_t frameId);
int32_t CtlDropListGetItemData(uint32_t frameId, uint32_t index);
void CtlDropListSetItemData(uint32_t frameId, uint32_t index, int32_t data);
void CtlDropListOpen(uint32_t frameId);
bool CtlDropListIsOpen(uint32_t frameId);
void CtlDropListSetMaxHeight(uint32_t frameId, float height);
