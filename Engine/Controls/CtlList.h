#pragma once
// The list: rows of cells in fixed-proportion columns, with an optional header row kept in
// view, one selected row and a vertical scroll bar. Cells hold a coded text (decoded
// asynchronously), images from the list's image list, a copy of the caller's data and a
// user value; they are drawn into the list's own content layers, not as child frames. Clicks,
// hover and selection reach the parent as notify codes; the owner-draw style hands drawing
// and measuring of every cell to the parent.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

enum : uint32_t {
    CTL_LIST_STYLE_HEADER = 0x2000,          // row 0 is a header, never selected, moved or removed
    CTL_LIST_STYLE_SCROLL_ON_LEFT = 0x4000,
    CTL_LIST_STYLE_NO_SELECTION = 0x8000,
    CTL_LIST_STYLE_ORIGIN_BOTTOM = 0x10000,  // rows grow upwards; not with the header
    CTL_LIST_STYLE_OWNER_DRAW = 0x20000,     // notifies 10 and 12 draw and measure the cells
    CTL_LIST_STYLE_SCROLL_ALWAYS = 0x40000,
};

constexpr int32_t CTL_LIST_INDEX_HEADER = 0;
constexpr int32_t CTL_LIST_INDEX_NULL = -1;

enum : uint32_t {
    CTL_LIST_MSG_ADD_ROW = 85,         // wp: CtlListItem[columns]
    CTL_LIST_MSG_CLEAR = 86,           // all rows but the header
    CTL_LIST_MSG_REMOVE_ROW = 87,      // wp: int32_t row, -1 the selection
    CTL_LIST_MSG_REFRESH = 88,         // wp: const CtlListField*, -1 for all
    CTL_LIST_MSG_FIND = 89,            // wp: CtlListItem*, index written
    CTL_LIST_MSG_HIT_TEST = 90,        // wp: CtlListHitTest*
    CTL_LIST_MSG_GET_ITEM = 91,        // wp: CtlListItem*
    CTL_LIST_MSG_GET_ROW_COUNT = 92,   // wp: out uint32_t
    CTL_LIST_MSG_GET_METRICS = 93,     // lp: out CtlListMetrics, zeroed; answered by a skin
    CTL_LIST_MSG_GET_TOP_ROW = 94,     // wp: out uint32_t
    CTL_LIST_MSG_GET_SELECTION = 95,   // wp: out int32_t
    CTL_LIST_MSG_ACTIVATE = 96,        // wp: const CtlListRowPoint*
    CTL_LIST_MSG_MOVE_ROW = 97,        // wp: const CtlListMoveRow*
    CTL_LIST_MSG_CONTEXT = 98,         // wp: const CtlListRowPoint*
    CTL_LIST_MSG_SET_IMAGE_LIST = 99,  // wp: HFrameImageList or null
    CTL_LIST_MSG_SET_ITEM = 100,       // wp: const CtlListItem*
    CTL_LIST_MSG_SCROLL_TO = 101,      // wp: uint32_t row
    CTL_LIST_MSG_SUBCLASS_SCROLL = 102,  // wp: FrameProc
    CTL_LIST_MSG_SELECT = 103,         // wp: int32_t row or -1, without notify
    CTL_LIST_MSG_TEXT = 104,           // wp: const TextLayoutRequest*
    CTL_LIST_MSG_TEXT_DISABLED = 105,
    CTL_LIST_MSG_TEXT_SELECTED = 106,
};

enum : uint32_t {
    CTL_LIST_NOTIFY_DOUBLE_CLICK = 7,   // const CtlListCellPoint*
    CTL_LIST_NOTIFY_ROW_FREED = 8,      // the row index
    CTL_LIST_NOTIFY_PRESS = 9,          // const CtlListPressNotify*
    CTL_LIST_NOTIFY_DRAW_CELL = 10,     // CtlListDrawCellNotify*
    CTL_LIST_NOTIFY_ACTIVATE = 11,      // const CtlListRowPoint*
    CTL_LIST_NOTIFY_MEASURE_CELL = 12,  // CtlListMeasureCellNotify*
    CTL_LIST_NOTIFY_DRAG_END = 13,      // const CtlListDragNotify*
    CTL_LIST_NOTIFY_DRAG_MOVE = 14,
    CTL_LIST_NOTIFY_DROP = 15,
    CTL_LIST_NOTIFY_DRAG_OVER = 16,
    CTL_LIST_NOTIFY_CONTEXT = 17,       // const CtlListRowPoint*
    CTL_LIST_NOTIFY_SELECT = 18,        // the new selection, -1 for none
    CTL_LIST_NOTIFY_HOVER_ENTER = 19,   // const CtlListHoverNotify*
    CTL_LIST_NOTIFY_HOVER_LEAVE = 20,
};

// The message record for one cell. Reading fills text up to textChars, images up to
// imageCount and data up to dataBytes.
struct CtlListItem {
    enum : uint32_t {
        FIELD_DATA = 0x1,
        FIELD_STYLE = 0x2,
        FIELD_IMAGES = 0x4,
        FIELD_INDEX = 0x8,  // adding: index is the insert position
        FIELD_PARAM = 0x10,
        FIELD_TEXT = 0x20,  // a coded text when adding or setting, the decoded one when reading
        FIELD_COLORS = 0x40,
    };
    enum : int32_t {
        STYLE_NOT_SELECTABLE = 0x1,  // on a row's first cell: keys and clicks skip the row
        STYLE_TEXT_FLAG = 0x2,
    };
    uint32_t fieldMask;
    uint32_t dataBytes;
    void* data;
    int32_t style;
    uint32_t imageCount;
    uint32_t* images;
    int32_t index;
    uint32_t column;
    int32_t param;
    uint32_t textChars;
    char16_t* text;
    uint32_t color1, color2;
};

// The create param (may be null): columns - 1 fractions of the width, the last column takes
// the rest; one header item per column with CTL_LIST_STYLE_HEADER.
struct CtlListCreate {
    uint32_t columns;
    const float* widths;
    const CtlListItem* headerItems;
};

struct CtlListMetrics {
    FrameProc scrollSkin;
    float leftBorder, bottomBorder, rightBorder, topBorder;
    float rowGap, columnGap;
};

struct CtlListField {
    int32_t row, column;
};

struct CtlListHitTest {
    float x, y;
    int32_t* row;
    int32_t* column;
};

struct CtlListRowPoint {
    int32_t row;
    Vec2 point;
};

struct CtlListMoveRow {
    uint32_t srcIndex, dstIndex;
};

struct CtlListCellPoint {
    int32_t row;
    int32_t column;
    Vec2 point;
};

struct CtlListPressNotify {
    int32_t row;
    int32_t column;
    int32_t param;
    Vec2 point;
    Vec2 cellPoint;  // from the cell's lower-left corner
    float cellWidth, cellHeight;
    uint32_t buttonState;
    uint32_t modifiers;
};

struct CtlListHoverNotify {
    int32_t row;
    int32_t column;
    int32_t param;
    Vec2 point;
    Vec2 cellPoint;
};

// The row under the drag point, -1 (param and cell point 0) for none; drag is the drag
// message's own record.
struct CtlListDragNotify {
    int32_t row;
    int32_t param;  // of the row's first cell
    Vec2 point;
    Vec2 cellPoint;
    const struct FrameDragMsg* drag;
};

// The parent adds the cell's models, drawn in rect and moved to position.
struct CtlListDrawCellNotify {
    int32_t row;
    int32_t column;
    float rect[4];
    Vec2 position;
    TArray<HGrModel>* models;
};

struct CtlListMeasureCellNotify {
    int32_t row;
    int32_t column;
    float availWidth, availHeight;
    Vec2* size;  // zeroed
};

uint32_t CtlListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
