#include "Engine/Controls/CtlList.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrLayoutRegion.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTransform.h"

#include <algorithm>
#include <float.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SCROLL_CHILD = 0;
constexpr uint32_t LIST_MOUSE_FLAGS = 0x24;
constexpr float WHEEL_NOTCH = 120;
constexpr uint32_t HIGHLIGHT_PART = 1;
constexpr uint32_t HIGHLIGHT_LAYER = 4;
constexpr uint32_t CELL_LAYER = FRAME_CONTENT_TEXT_LAYER;
constexpr uint32_t TEXT_FLAG_LAYOUT = 16;
constexpr uint32_t UNDECODED_LINE_COLOR = 0xff000000;
constexpr uint32_t LINE_MATERIAL_FLAGS = 0x20003e0;
constexpr float UNDECODED_HEIGHT = 3;
constexpr uint32_t KEY_LINE_NEXT_A = 28, KEY_LINE_PREV_A = 29, KEY_LINE_NEXT_B = 30, KEY_LINE_PREV_B = 31;
constexpr uint32_t BUTTON_PRIMARY = 0, BUTTON_SECONDARY = 2;

constexpr uint32_t CELL_BUILT = 0x1;
constexpr uint32_t CELL_MEASURED = 0x2;

// One request id counter for all lists: a decoded text finds its cell by the id alone.
int32_t s_nextRequestId = 1;

struct Cell {
    Vec2 pos = {0, 0};
    Vec2 size = {0, 0};  // the cell's own measure
    float height = 0;    // the row's height
    float pitch = 0;
    uint32_t flags = 0;
    int32_t style = 0;
    int32_t param = 0;
    uint32_t color1 = 0, color2 = 0;
    uint32_t fieldMask = 0;
    int32_t requestId = 0;
    bool hasText = false;
    bool resolved = false;
    std::u16string coded;
    std::u16string decoded;
    std::vector<uint8_t> data;
    std::vector<uint32_t> images;
};

using Row = std::vector<Cell*>;

class CListState {
public:
    virtual ~CListState() = default;
    // Draws the cell into rect, placed at the cell's position; false when the list went away
    // meanwhile (an owner-draw parent may destroy it), and so may measuring.
    virtual bool RenderCell(int32_t row, int32_t column, Cell& cell, const float rect[4]);
    virtual Vec2 MeasureCell(int32_t row, int32_t column, const Cell& cell, float width, float height);

    Vec2 m_dims = {0, 0};
    float m_innerWidth = 0, m_innerHeight = 0;
    HFrameImageList m_imageList = nullptr;
    unsigned m_rowsPerPage = 1;
    unsigned m_topRow = 0;
    std::vector<Row> m_rowArray;
    float m_scrollWidth = 0;
    int32_t m_selection = CTL_LIST_INDEX_NULL;
    CtlListField m_hover = {-1, -1};
    Vec2 m_pointer = {0, 0};  // where the pointer last moved, for the leave notify
    unsigned m_visibleCount = 0;
    CtlWheelAccumulator m_wheel = {};
    std::vector<float> m_widths;
    uint32_t m_frame = 0;
};

class COwnerDrawListState : public CListState {
public:
    bool RenderCell(int32_t row, int32_t column, Cell& cell, const float rect[4]) override;
    Vec2 MeasureCell(int32_t row, int32_t column, const Cell& cell, float width, float height) override;
};

CtlListMetrics Metrics(uint32_t frameId) {
    CtlListMetrics metrics = {};
    FrameSendMessage(frameId, CTL_LIST_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    return metrics;
}

uint32_t Styles(const CListState& s) {
    return FrameTestStyles(s.m_frame, 0xFFFFFFFFu);
}

bool HasHeader(const CListState& s) {
    return Styles(s) & CTL_LIST_STYLE_HEADER;
}

bool OriginBottom(const CListState& s) {
    return Styles(s) & CTL_LIST_STYLE_ORIGIN_BOTTOM;
}

unsigned HeaderRows(const CListState& s) {
    return HasHeader(s) ? 1 : 0;
}

unsigned DataRows(const CListState& s) {
    return (unsigned)s.m_rowArray.size() - std::min((unsigned)s.m_rowArray.size(), HeaderRows(s));
}

bool IsItem(const CListState& s, uint32_t row) {
    return row < s.m_rowArray.size();
}

bool Selectable(const CListState& s, uint32_t row) {
    return IsItem(s, row) && !(s.m_rowArray[row][0]->style & CtlListItem::STYLE_NOT_SELECTABLE);
}

uint32_t ScrollBar(const CListState& s) {
    return FrameGetChild(s.m_frame, SCROLL_CHILD);
}

void InvalidateCell(Cell* cell) {
    cell->flags &= ~(CELL_BUILT | CELL_MEASURED);
}

void InvalidateRow(CListState& s, uint32_t row) {
    if (IsItem(s, row))
        for (Cell* cell : s.m_rowArray[row])
            InvalidateCell(cell);
}

void InvalidateAll(CListState& s) {
    for (unsigned row = 0; row < s.m_rowArray.size(); ++row)
        InvalidateRow(s, row);
}

void RequestDecode(const CListState& s, Cell* cell) {
    cell->requestId = s_nextRequestId++;
    if (s_nextRequestId <= 0)
        s_nextRequestId = 1;
    cell->resolved = false;
    cell->decoded.clear();
    FrameDecodeText(s.m_frame, cell->coded.c_str(), cell->requestId);
}

void SetCellText(const CListState& s, Cell* cell, const char16_t* text) {
    cell->hasText = true;
    cell->coded = text ? text : u"";
    RequestDecode(s, cell);
}

// Takes the row out with its cells; a receiver of the row's freed notify may have taken it
// already.
void EraseRow(CListState& s, unsigned index) {
    if (index >= s.m_rowArray.size())
        return;
    for (Cell* cell : s.m_rowArray[index])
        delete cell;
    s.m_rowArray.erase(s.m_rowArray.begin() + index);
}

void SetScrollRange(const CListState& s) {
    const uint32_t bar = ScrollBar(s);
    if (!bar)
        return;
    const CtlScrollRange range = {0, std::max(0, (int32_t)DataRows(s) - 1)};
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
}

int32_t BarPos(const CListState& s) {
    if (OriginBottom(s))
        return std::max(0, (int32_t)s.m_rowArray.size() - (int32_t)s.m_rowsPerPage - (int32_t)s.m_topRow);
    return (int32_t)s.m_topRow;
}

void SetBarPos(const CListState& s) {
    if (const uint32_t bar = ScrollBar(s))
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, (uintptr_t)(intptr_t)BarPos(s), 0);
}

// The top row clamped to the rows that can come into view.
void ScrollTo(CListState& s, int64_t top) {
    const int64_t last =
        std::max<int64_t>(0, (int64_t)s.m_rowArray.size() - (int64_t)s.m_rowsPerPage - (int64_t)HeaderRows(s));
    const unsigned clamped = (unsigned)std::min(std::max<int64_t>(0, top), last);
    if (clamped == s.m_topRow)
        return;
    s.m_topRow = clamped;
    s.m_visibleCount = 0;
    FrameInvalidate(s.m_frame);
    SetBarPos(s);
}

// Measures the cells of the row not measured yet; every cell takes the row's height, given
// in *height. False when the list went away while a cell was measured.
bool MeasureRow(CListState& s, uint32_t row, float rowGap, float* height) {
    const uint32_t frameId = s.m_frame;
    *height = 0;
    for (unsigned column = 0; column < s.m_rowArray[row].size(); ++column) {
        Cell* cell = s.m_rowArray[row][column];
        if (!(cell->flags & CELL_MEASURED)) {
            const Vec2 size = s.MeasureCell((int32_t)row, (int32_t)column, *cell,
                                            s.m_widths[column] * s.m_innerWidth, s.m_innerHeight);
            if (!FrameIsValid(frameId))
                return false;
            // The measuring parent may have removed rows: the cell is looked up again.
            if (row >= s.m_rowArray.size())
                return true;
            cell = s.m_rowArray[row][column];
            cell->size = size;
            cell->flags |= CELL_MEASURED;
        }
        *height = std::max(*height, cell->size.y);
    }
    for (Cell* cell : s.m_rowArray[row]) {
        cell->height = *height;
        cell->pitch = *height + (row ? rowGap : 0);
    }
    return true;
}

// False when the list went away while a cell was measured.
bool ComputeRowsPerPage(CListState& s) {
    const CtlListMetrics metrics = Metrics(s.m_frame);
    const float limit = s.m_innerHeight + 0.00001f;
    float sum = 0;
    const unsigned first = HeaderRows(s);
    if (first && !s.m_rowArray.empty() && !MeasureRow(s, 0, metrics.rowGap, &sum))
        return false;
    unsigned count = 0;
    for (unsigned row = (unsigned)s.m_rowArray.size(); row > first; --row) {
        if (row > s.m_rowArray.size())
            break;
        float height = 0;
        if (!MeasureRow(s, row - 1, metrics.rowGap, &height))
            return false;
        const float next = sum + height + (count ? metrics.rowGap : 0);
        if (next > limit)
            break;
        sum = next;
        ++count;
    }
    count = std::max(1u, count);
    if (count != s.m_rowsPerPage) {
        s.m_rowsPerPage = count;
        if (const uint32_t bar = ScrollBar(s))
            FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, count, 0);
    }
    return true;
}

// The list's own layout runs again too, though its size may stay: rows per page and the
// bar's showing follow the rows.
void Changed(CListState& s) {
    FrameUpdateLayout(s.m_frame);
    FrameInvalidateLayout(s.m_frame);
    FrameInvalidate(s.m_frame);
}

// False when the receiver destroyed the list: its state is gone with it.
bool Notify(const CListState& s, uint32_t code, uintptr_t data) {
    const uint32_t frameId = s.m_frame;
    FrameNotify(frameId, code, data, 0);
    return FrameIsValid(frameId);
}

Vec2 ToParent(const CListState& s, Vec2 point) {
    return FrameMapPoint(s.m_frame, point, FrameGetParent(s.m_frame));
}

// ---- Selection

// False when the list went away on the notify.
bool Select(CListState& s, int32_t row, bool notify) {
    if (Styles(s) & CTL_LIST_STYLE_NO_SELECTION)
        return true;
    if (row != s.m_selection) {
        if (s.m_selection >= 0)
            InvalidateRow(s, (uint32_t)s.m_selection);
        if (row >= 0 && !Selectable(s, (uint32_t)row))
            row = CTL_LIST_INDEX_NULL;
        s.m_selection = row;
        const unsigned header = HeaderRows(s);
        if (row >= (int32_t)header && s.m_visibleCount > header) {
            const int64_t dataRow = row - (int64_t)header;
            const int64_t shown = s.m_visibleCount - header;
            if (dataRow < (int64_t)s.m_topRow)
                ScrollTo(s, dataRow);
            else if (dataRow >= (int64_t)s.m_topRow + shown)
                ScrollTo(s, dataRow - shown + 1);
        }
        if (row >= 0)
            InvalidateRow(s, (uint32_t)row);
        FrameInvalidate(s.m_frame);
    }
    if (notify)
        return Notify(s, CTL_LIST_NOTIFY_SELECT, (uintptr_t)(intptr_t)s.m_selection);
    return true;
}

// ---- Rows

void AddRow(CListState& s, const CtlListItem* items) {
    CTL_CHECK(items, "msg");
    const unsigned count = (unsigned)s.m_rowArray.size();
    unsigned insert = count;
    if ((items[0].fieldMask & CtlListItem::FIELD_INDEX) && items[0].index >= 0 && (unsigned)items[0].index < count)
        insert = (unsigned)items[0].index;
    CTL_CHECK(!(HasHeader(s) && insert == (unsigned)CTL_LIST_INDEX_HEADER) || !count,
              "!(header && insert == CTL_LIST_INDEX_HEADER) || !m_rowArray.Count()");
    Row row;
    for (unsigned column = 0; column < s.m_widths.size(); ++column) {
        const CtlListItem& item = items[column];
        const uint32_t mask = item.fieldMask;
        Cell* cell = new Cell;
        cell->fieldMask = mask;
        if (mask & CtlListItem::FIELD_IMAGES) {
            CTL_CHECK(!item.imageCount || item.images, "!imageCount || images");
            cell->images.assign(item.images, item.images + item.imageCount);
        }
        if (mask & CtlListItem::FIELD_DATA) {
            CTL_CHECK(!item.dataBytes || item.data, "!dataBytes || data");
            const uint8_t* bytes = (const uint8_t*)item.data;
            cell->data.assign(bytes, bytes + item.dataBytes);
        }
        if (mask & CtlListItem::FIELD_STYLE)
            cell->style = item.style;
        if (mask & CtlListItem::FIELD_PARAM)
            cell->param = item.param;
        if (mask & CtlListItem::FIELD_COLORS) {
            cell->color1 = item.color1;
            cell->color2 = item.color2;
        }
        row.push_back(cell);
    }
    s.m_rowArray.insert(s.m_rowArray.begin() + insert, row);
    // Decoding may answer at once: the cells are in place first.
    for (unsigned column = 0; column < s.m_widths.size(); ++column)
        if (items[column].fieldMask & CtlListItem::FIELD_TEXT)
            SetCellText(s, s.m_rowArray[insert][column], items[column].text);
    s.m_hover = {-1, -1};
    if (s.m_selection >= (int32_t)insert)
        ++s.m_selection;
    Changed(s);
    SetScrollRange(s);
    if (OriginBottom(s))
        SetBarPos(s);
}

// False when the list went away on the notify.
bool FreeRow(CListState& s, unsigned index) {
    if (!Notify(s, CTL_LIST_NOTIFY_ROW_FREED, index))
        return false;
    EraseRow(s, index);
    return true;
}

void RemoveRow(CListState& s, int32_t requested) {
    const uint32_t index = requested < 0 ? (uint32_t)s.m_selection : (uint32_t)requested;
    CTL_CHECK(!HasHeader(s) || index != (uint32_t)CTL_LIST_INDEX_HEADER,
              "!FrameTestStyles(m_frame, CTL_LIST_STYLE_HEADER) || index != CTL_LIST_INDEX_HEADER");
    if (!IsItem(s, index))
        return;
    const bool wasSelected = s.m_selection == (int32_t)index;
    if (!FreeRow(s, index))
        return;
    ScrollTo(s, s.m_topRow);
    if (s.m_selection > (int32_t)index) {
        --s.m_selection;
    } else if (wasSelected) {
        const unsigned count = (unsigned)s.m_rowArray.size();
        int32_t found = CTL_LIST_INDEX_NULL;
        if (count) {
            const unsigned start = index < count ? index : count - 1;
            for (int64_t row = start; row >= 0 && found < 0; --row)
                if (Selectable(s, (uint32_t)row))
                    found = (int32_t)row;
            for (unsigned row = start + 1; row < count && found < 0; ++row)
                if (Selectable(s, row))
                    found = (int32_t)row;
        }
        // The old row is gone: nothing of it to refresh.
        s.m_selection = CTL_LIST_INDEX_NULL;
        if (!Select(s, found, true))
            return;
    }
    s.m_visibleCount = 0;
    Changed(s);
    SetScrollRange(s);
    if (OriginBottom(s))
        SetBarPos(s);
}

void Clear(CListState& s) {
    const unsigned keep = HeaderRows(s);
    while (s.m_rowArray.size() > keep)
        if (!FreeRow(s, (unsigned)s.m_rowArray.size() - 1))
            return;
    s.m_selection = CTL_LIST_INDEX_NULL;
    s.m_hover = {-1, -1};
    s.m_visibleCount = 0;
    s.m_topRow = 0;
    InvalidateAll(s);
    FrameInvalidate(s.m_frame);
    FrameInvalidateLayout(s.m_frame);
    if (const uint32_t bar = ScrollBar(s)) {
        const CtlScrollRange range = {0, 0};
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, (uintptr_t)&range, 0);
    }
    ComputeRowsPerPage(s);
}

void MoveRow(CListState& s, const CtlListMoveRow& msg) {
    CTL_CHECK(IsItem(s, msg.srcIndex), "IsItem(msg.srcIndex)");
    CTL_CHECK(IsItem(s, msg.dstIndex), "IsItem(msg.dstIndex)");
    CTL_CHECK(!HasHeader(s) || msg.srcIndex != (uint32_t)CTL_LIST_INDEX_HEADER,
              "msg.srcIndex != CTL_LIST_INDEX_HEADER");
    CTL_CHECK(!HasHeader(s) || msg.dstIndex != (uint32_t)CTL_LIST_INDEX_HEADER,
              "msg.dstIndex != CTL_LIST_INDEX_HEADER");
    const int32_t src = (int32_t)msg.srcIndex, dst = (int32_t)msg.dstIndex;
    if (src == dst)
        return;
    Row row = s.m_rowArray[src];
    s.m_rowArray.erase(s.m_rowArray.begin() + src);
    s.m_rowArray.insert(s.m_rowArray.begin() + dst, row);
    int32_t& sel = s.m_selection;
    if (sel == src)
        sel = dst;
    else if (src < dst && sel > src && sel <= dst)
        --sel;
    else if (dst < src && sel >= dst && sel < src)
        ++sel;
    s.m_hover = {-1, -1};
    FrameInvalidate(s.m_frame);
}

void Refresh(CListState& s, const CtlListField* field) {
    const int32_t row = field ? field->row : -1;
    int32_t column = field ? field->column : -1;
    if (s.m_widths.size() == 1)
        column = 0;
    for (unsigned r = 0; r < s.m_rowArray.size(); ++r) {
        if (row >= 0 && (unsigned)row != r)
            continue;
        for (unsigned c = 0; c < s.m_rowArray[r].size(); ++c)
            if (column < 0 || (unsigned)column == c)
                InvalidateCell(s.m_rowArray[r][c]);
    }
    FrameInvalidate(s.m_frame);
}

bool CellMatches(const Cell& cell, const CtlListItem& item) {
    const uint32_t mask = item.fieldMask;
    if (mask & CtlListItem::FIELD_TEXT) {
        if (!cell.hasText || !cell.resolved || !item.text || cell.coded != item.text)
            return false;
    }
    // A cell holding fewer images or bytes than the caller compares does not match.
    if (mask & CtlListItem::FIELD_IMAGES) {
        if (cell.images.size() < item.imageCount ||
            (item.imageCount && memcmp(cell.images.data(), item.images, item.imageCount * sizeof(uint32_t))))
            return false;
    }
    if (mask & CtlListItem::FIELD_DATA) {
        if (cell.data.size() < item.dataBytes || (item.dataBytes && memcmp(cell.data.data(), item.data, item.dataBytes)))
            return false;
    }
    if ((mask & CtlListItem::FIELD_STYLE) && cell.style != item.style)
        return false;
    if ((mask & CtlListItem::FIELD_PARAM) && cell.param != item.param)
        return false;
    if ((mask & CtlListItem::FIELD_COLORS) && (cell.color1 != item.color1 || cell.color2 != item.color2))
        return false;
    return true;
}

void Find(const CListState& s, CtlListItem* item) {
    CTL_CHECK(item, "msg");
    CTL_CHECK(item->column < s.m_widths.size(), "column < m_widths.Count()");
    item->index = CTL_LIST_INDEX_NULL;
    for (unsigned row = HeaderRows(s); row < s.m_rowArray.size(); ++row)
        if (CellMatches(*s.m_rowArray[row][item->column], *item)) {
            item->index = (int32_t)row;
            return;
        }
}

void GetItem(const CListState& s, CtlListItem* item) {
    CTL_CHECK(item, "msg");
    const int32_t index = item->index < 0 ? s.m_selection : item->index;
    if (index < 0 || !IsItem(s, (uint32_t)index) || item->column >= s.m_widths.size()) {
        item->index = CTL_LIST_INDEX_NULL;
        return;
    }
    item->index = index;
    const Cell& cell = *s.m_rowArray[index][item->column];
    const uint32_t mask = item->fieldMask;
    if ((mask & CtlListItem::FIELD_TEXT) && item->text && item->textChars) {
        const std::u16string& text = cell.resolved ? cell.decoded : std::u16string();
        const size_t chars = std::min<size_t>(text.size(), item->textChars - 1);
        memcpy(item->text, text.data(), chars * sizeof(char16_t));
        item->text[chars] = 0;
    }
    if (mask & CtlListItem::FIELD_IMAGES) {
        item->imageCount = std::min<uint32_t>(item->imageCount, (uint32_t)cell.images.size());
        if (item->imageCount)
            memcpy(item->images, cell.images.data(), item->imageCount * sizeof(uint32_t));
    }
    if (mask & CtlListItem::FIELD_DATA) {
        item->dataBytes = std::min<uint32_t>(item->dataBytes, (uint32_t)cell.data.size());
        if (item->dataBytes)
            memcpy(item->data, cell.data.data(), item->dataBytes);
    }
    if (mask & CtlListItem::FIELD_STYLE)
        item->style = cell.style;
    if (mask & CtlListItem::FIELD_PARAM)
        item->param = cell.param;
    if (mask & CtlListItem::FIELD_COLORS) {
        item->color1 = cell.color1;
        item->color2 = cell.color2;
    }
}

void SetItem(CListState& s, const CtlListItem& msg) {
    CTL_CHECK(msg.index >= 0 && (unsigned)msg.index < s.m_rowArray.size(), "msg.index < m_rowArray.Count()");
    CTL_CHECK(msg.column < s.m_widths.size(), "colIndex < m_widths.Count()");
    Cell* ptr = s.m_rowArray[msg.index][msg.column];
    CTL_CHECK(ptr, "ptr");
    const uint32_t mask = msg.fieldMask;
    CTL_CHECK(!(mask & CtlListItem::FIELD_IMAGES) || msg.imageCount <= ptr->images.size(),
              "!(msg.fieldMask & CtlListItem::FIELD_IMAGES) || msg.imageCount <= ptr->imageCount");
    CTL_CHECK(!(mask & CtlListItem::FIELD_DATA) || msg.dataBytes <= ptr->data.size(),
              "!(msg.fieldMask & CtlListItem::FIELD_DATA) || msg.dataBytes <= ptr->dataBytes");
    CTL_CHECK(!(mask & CtlListItem::FIELD_IMAGES) || msg.images,
              "!(msg.fieldMask & CtlListItem::FIELD_IMAGES) || msg.images");
    CTL_CHECK(!(mask & CtlListItem::FIELD_DATA) || msg.data, "!(msg.fieldMask & CtlListItem::FIELD_DATA) || msg.data");
    ptr->fieldMask = mask;
    if (mask & CtlListItem::FIELD_STYLE)
        ptr->style = msg.style;
    if (mask & CtlListItem::FIELD_IMAGES && msg.imageCount)
        memcpy(ptr->images.data(), msg.images, msg.imageCount * sizeof(uint32_t));
    if (mask & CtlListItem::FIELD_DATA && msg.dataBytes)
        memcpy(ptr->data.data(), msg.data, msg.dataBytes);
    if (mask & CtlListItem::FIELD_PARAM)
        ptr->param = msg.param;
    if (mask & CtlListItem::FIELD_COLORS) {
        ptr->color1 = msg.color1;
        ptr->color2 = msg.color2;
    }
    InvalidateCell(ptr);
    if (mask & CtlListItem::FIELD_TEXT) {
        SetCellText(s, ptr, msg.text);
        FrameUpdateLayout(s.m_frame);
    }
    FrameInvalidate(s.m_frame);
}

// ---- Hit testing

// The cell under a point of the list's coordinates, {-1, -1} for none.
CtlListField HitTest(const CListState& s, float x, float y) {
    if (!s.m_visibleCount)
        return {-1, -1};
    if (s.m_rowArray.size() < s.m_topRow + s.m_visibleCount) {
        char path[256] = "";
        size_t used = 0;
        for (uint32_t id = s.m_frame; id && used + 16 < sizeof(path); id = FrameGetParent(id))
            used += (size_t)snprintf(path + used, sizeof(path) - used, ",%d", (int)FrameGetChildCode(id));
        LogWrite(LOG_TYPE_ERROR, "Field out of bounds %s", path);
        CTL_CHECK(false, "Field out of bounds");
    }
    auto testRow = [&](unsigned row) -> int32_t {
        const Row& cells = s.m_rowArray[row];
        for (unsigned column = 0; column < cells.size(); ++column) {
            const Cell& cell = *cells[column];
            const float width = s.m_widths[column] * s.m_innerWidth;
            if (x >= cell.pos.x && x < cell.pos.x + width && y >= cell.pos.y && y < cell.pos.y + cell.pitch)
                return (int32_t)column;
        }
        return -1;
    };
    const unsigned header = HeaderRows(s);
    if (header) {
        const int32_t column = testRow(0);
        if (column >= 0)
            return {0, column};
    }
    for (unsigned i = header; i < s.m_visibleCount; ++i) {
        const unsigned row = header + s.m_topRow + (i - header);
        const int32_t column = testRow(row);
        if (column >= 0)
            return {(int32_t)row, column};
    }
    return {-1, -1};
}

// ---- Cells

// A text still on its way. A cell given no text has nothing to wait for: it is drawn and
// measured as an empty text, so that its images show.
bool Undecoded(const Cell& cell) {
    return cell.hasText && !cell.resolved;
}

float TextIndent(uint32_t frameId, const Cell& cell) {
    return FrameGetFontHeight(frameId) * (float)cell.images.size();
}

uint32_t TextLayoutFlags(const Cell& cell) {
    return cell.style & CtlListItem::STYLE_TEXT_FLAG ? TEXT_FLAG_LAYOUT : 0;
}

bool CListState::RenderCell(int32_t row, int32_t, Cell& cell, const float rect[4]) {
    const uint32_t frameId = m_frame;
    const float x = cell.pos.x, y = cell.pos.y;
    if (Undecoded(cell)) {
        const float line[4] = {x + rect[0], y + rect[1] + 1, x + rect[2], y + rect[1] + 2};
        HGrMaterial material = GrBuildColorMaterialEx(UNDECODED_LINE_COLOR, LINE_MATERIAL_FLAGS, 0);
        HGrModel model = FrameBuildQuad(line, {0, 0}, {1, 1}, material);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        FrameSetContentModels(frameId, 1, &model, CELL_LAYER);
        HandleClose(model);
        HandleCloseOptional(material);
        return true;
    }
    const float fontHeight = FrameGetFontHeight(frameId);
    const float textRect[4] = {x + rect[0] + TextIndent(frameId, cell), y + rect[1], x + rect[2], y + rect[3]};
    if (cell.hasText && (cell.fieldMask & CtlListItem::FIELD_COLORS)) {
        FrameSetContentText(frameId, cell.decoded.c_str(), -1, textRect, TextLayoutFlags(cell),
                            FRAME_TEXT_STYLE_DEFAULT, 0, cell.color1, nullptr, nullptr, CELL_LAYER);
    } else if (cell.hasText) {
        uint32_t msgId = CTL_LIST_MSG_TEXT;
        if (row == m_selection)
            msgId = CTL_LIST_MSG_TEXT_SELECTED;
        else if (m_rowArray[row][0]->style & CtlListItem::STYLE_NOT_SELECTABLE)
            msgId = CTL_LIST_MSG_TEXT_DISABLED;
        FrameSendTextMessage(frameId, msgId, cell.decoded.c_str(), -1, textRect, TextLayoutFlags(cell), 0, 0, nullptr,
                             nullptr);
    }
    if (!m_imageList || fontHeight <= 0)
        return true;
    for (unsigned i = 0; i < cell.images.size(); ++i) {
        const float left = fontHeight * (float)i;
        if (left + fontHeight > rect[2] - rect[0])
            break;
        const float image[4] = {x + rect[0] + left, y + rect[3] - fontHeight, x + rect[0] + left + fontHeight,
                                y + rect[3]};
        FrameSetContentImage(frameId, image, m_imageList, cell.images[i], CELL_LAYER, nullptr);
    }
    return true;
}

Vec2 CListState::MeasureCell(int32_t, int32_t, const Cell& cell, float width, float height) {
    if (Undecoded(cell))
        return {0, UNDECODED_HEIGHT};
    const float fontHeight = FrameGetFontHeight(m_frame);
    const float indent = TextIndent(m_frame, cell);
    const float rect[4] = {0, 0, std::max(0.0f, width - indent), height};
    float size[2] = {0, 0};
    FrameMeasureText(size, m_frame, cell.hasText ? cell.decoded.c_str() : u"", -1, rect, TextLayoutFlags(cell), FRAME_TEXT_STYLE_DEFAULT,
                     0, nullptr);
    return {size[0] + indent, std::max(size[1], fontHeight)};
}

bool COwnerDrawListState::RenderCell(int32_t row, int32_t column, Cell& cell, const float rect[4]) {
    TArray<HGrModel> models(64);
    // The parent may remove the row while it draws: nothing of the cell is read afterwards.
    const Vec2 pos = cell.pos;
    const uint32_t frameId = m_frame;
    CtlListDrawCellNotify msg = {row, column, {rect[0], rect[1], rect[2], rect[3]}, pos, &models};
    const bool alive = Notify(*this, CTL_LIST_NOTIFY_DRAW_CELL, (uintptr_t)&msg);
    for (unsigned i = 0; i < models.Count(); ++i) {
        if (alive) {
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, {pos.x, pos.y, 0});
            GrModelSetTransform(models[i], 0);
            FrameSetContentModels(frameId, 1, &models[i], CELL_LAYER);
        }
        HandleClose(models[i]);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    return alive;
}

Vec2 COwnerDrawListState::MeasureCell(int32_t row, int32_t column, const Cell&, float width, float height) {
    Vec2 size = {0, 0};
    CtlListMeasureCellNotify msg = {row, column, width, height, &size};
    Notify(*this, CTL_LIST_NOTIFY_MEASURE_CELL, (uintptr_t)&msg);
    return size;
}

// ---- Layout and drawing

// False when the list went away while a cell was measured.
bool Layout(CListState& s, const FrameLayoutMsg& msg) {
    const uint32_t frameId = s.m_frame;
    const CtlListMetrics metrics = Metrics(frameId);
    bool cleared = false;
    if (msg.clientWidth != s.m_dims.x || msg.clientHeight != s.m_dims.y) {
        InvalidateAll(s);
        cleared = true;
    }
    s.m_dims = {msg.clientWidth, msg.clientHeight};
    s.m_innerWidth = msg.clientWidth - metrics.leftBorder - metrics.rightBorder -
                     metrics.columnGap * (float)s.m_widths.size();
    s.m_innerHeight = msg.clientHeight - metrics.bottomBorder - metrics.topBorder;
    if (!ComputeRowsPerPage(s))
        return false;
    const uint32_t bar = ScrollBar(s);
    if (bar && ((Styles(s) & CTL_LIST_STYLE_SCROLL_ALWAYS) || CtlScrollIsScrollable(bar))) {
        FrameShow(bar, true);
        const float width = FrameMeasure(bar, {FRAME_MEASURE_UNBOUNDED, msg.clientHeight}).x;
        s.m_scrollWidth = width + FrameGetFontHeight(frameId) * 0.25f;
        s.m_innerWidth -= s.m_scrollWidth;
        if (!cleared && s.m_scrollWidth) {
            InvalidateAll(s);
            cleared = true;
        }
        if (!ComputeRowsPerPage(s))
            return false;
    } else {
        if (bar)
            FrameShow(bar, false);
        s.m_scrollWidth = 0;
    }
    ScrollTo(s, s.m_topRow);
    SetBarPos(s);
    if (cleared)
        FrameInvalidate(frameId);
    return true;
}

// False when the list went away while a cell was drawn.
bool PlaceRow(CListState& s, const CtlListMetrics& metrics, unsigned row, float offset, float height, bool draw) {
    float x = metrics.leftBorder + ((Styles(s) & CTL_LIST_STYLE_SCROLL_ON_LEFT) ? s.m_scrollWidth : 0);
    const float y = (OriginBottom(s) ? offset : s.m_innerHeight - offset - height) + metrics.bottomBorder;
    // An owner-draw parent may remove rows while it draws: cells are looked up each time.
    for (unsigned column = 0; row < s.m_rowArray.size() && column < s.m_widths.size(); ++column) {
        Cell* cell = s.m_rowArray[row][column];
        const float width = s.m_widths[column] * s.m_innerWidth;
        cell->pos = FrameRoundPointToPixel({x, y});
        if (draw) {
            const float rect[4] = {0, 0, width, height};
            if (!s.RenderCell((int32_t)row, (int32_t)column, *cell, rect))
                return false;
            if (row < s.m_rowArray.size())
                s.m_rowArray[row][column]->flags |= CELL_BUILT;
        }
        x += metrics.columnGap + width;
    }
    return true;
}

// Rows are placed on every rebuild, whatever layers it builds: hit tests and scrolling
// go by the rows placed last.
void Build(CListState& s, const FrameBuildContentMsg& msg) {
    const CtlListMetrics metrics = Metrics(s.m_frame);
    const unsigned header = HeaderRows(s);
    const float limit = s.m_innerHeight + 0.25f;
    std::vector<unsigned> rows;
    std::vector<float> offsets;
    float running = 0;
    bool fits = true;
    if (header && !s.m_rowArray.empty()) {
        if (!MeasureRow(s, 0, metrics.rowGap, &running))
            return;
        fits = running <= limit;
        if (fits) {
            rows.push_back(0);
            offsets.push_back(0);
        }
    }
    if (fits) {
        for (unsigned row = header + s.m_topRow; row < s.m_rowArray.size(); ++row) {
            const float gap = rows.size() > header ? metrics.rowGap : 0;
            float height = 0;
            if (!MeasureRow(s, row, metrics.rowGap, &height))
                return;
            if (row >= s.m_rowArray.size())
                break;
            if (running + gap + height > limit)
                break;
            offsets.push_back(running + gap);
            running += gap + height;
            rows.push_back(row);
        }
    }
    s.m_visibleCount = (unsigned)rows.size();
    // Rows out of view drop their cached drawing.
    for (unsigned row = 0; row < s.m_rowArray.size(); ++row)
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            for (Cell* cell : s.m_rowArray[row])
                cell->flags &= ~CELL_BUILT;
    for (unsigned i = 0; i < rows.size() && rows[i] < s.m_rowArray.size(); ++i)
        if (!PlaceRow(s, metrics, rows[i], offsets[i], s.m_rowArray[rows[i]][0]->height,
                      msg.layers & (1u << CELL_LAYER)))
            return;
    if ((msg.layers & (1u << HIGHLIGHT_LAYER)) && s.m_selection >= 0 && IsItem(s, (uint32_t)s.m_selection)) {
        const auto it = std::find(rows.begin(), rows.end(), (unsigned)s.m_selection);
        if (it != rows.end()) {
            const Cell& first = *s.m_rowArray[*it][0];
            const float x = metrics.leftBorder + ((Styles(s) & CTL_LIST_STYLE_SCROLL_ON_LEFT) ? s.m_scrollWidth : 0);
            const float right = x + s.m_innerWidth + metrics.columnGap * (float)s.m_widths.size();
            const float rect[4] = {x, first.pos.y, right, first.pos.y + first.height};
            FrameRenderContent(s.m_frame, HIGHLIGHT_PART, 0, rect, HIGHLIGHT_LAYER, nullptr);
        }
    }
}

Vec2 Measure(CListState& s, const FrameMeasureMsg& msg) {
    const CtlListMetrics metrics = Metrics(s.m_frame);
    const float columns = (float)s.m_widths.size();
    const float innerWidth =
        msg.width - metrics.leftBorder - metrics.rightBorder - metrics.columnGap * (columns - 1);
    const float innerHeight = msg.height - metrics.bottomBorder - metrics.topBorder;
    float widest = 0, height = 0;
    const uint32_t frameId = s.m_frame;
    for (unsigned row = 0; row < s.m_rowArray.size(); ++row) {
        float rowWidth = 0, rowHeight = 0;
        for (unsigned column = 0; row < s.m_rowArray.size() && column < s.m_widths.size(); ++column) {
            const Vec2 size = s.MeasureCell((int32_t)row, (int32_t)column, *s.m_rowArray[row][column],
                                            s.m_widths[column] * innerWidth, innerHeight);
            // An owner-draw parent measuring the cell may take the list away.
            if (!FrameIsValid(frameId))
                return {0, 0};
            rowWidth += size.x;
            rowHeight = std::max(rowHeight, size.y);
        }
        const float next = height + (row ? metrics.rowGap : 0) + rowHeight;
        if (next > innerHeight + 0.00001f)
            break;
        height = next;
        widest = std::max(widest, rowWidth);
    }
    return {widest + metrics.columnGap * (columns - 1) + metrics.leftBorder + metrics.rightBorder,
            height + metrics.bottomBorder + metrics.topBorder};
}

// ---- Input

void ScrollNotify(CListState& s, const FrameNotification& n) {
    const int64_t d = OriginBottom(s) ? -1 : 1;
    const int64_t top = s.m_topRow;
    switch (n.code) {
    case CTL_SCROLL_NOTIFY_LINE_NEXT:
        ScrollTo(s, top + d);
        break;
    case CTL_SCROLL_NOTIFY_LINE_PREV:
        ScrollTo(s, top - d);
        break;
    case CTL_SCROLL_NOTIFY_PAGE_NEXT:
        ScrollTo(s, top + d * ((int64_t)s.m_visibleCount - 1));
        break;
    case CTL_SCROLL_NOTIFY_PAGE_PREV:
        ScrollTo(s, top - d * ((int64_t)s.m_visibleCount + 1));
        break;
    case CTL_SCROLL_NOTIFY_POS: {
        const int64_t p = (int32_t)n.data;
        ScrollTo(s, OriginBottom(s) ? (int64_t)s.m_rowArray.size() - (int64_t)s.m_visibleCount - p : p);
        break;
    }
    default:
        break;
    }
}

// False for keys the list leaves to its base (tab cycling and the like).
bool KeyDown(CListState& s, uint32_t key) {
    const int32_t count = (int32_t)s.m_rowArray.size();
    int32_t found = CTL_LIST_INDEX_NULL;
    if (key == KEY_LINE_NEXT_A || key == KEY_LINE_NEXT_B) {
        for (int32_t row = s.m_selection + 1; row < count && found < 0; ++row)
            if (Selectable(s, (uint32_t)row))
                found = row;
    } else if (key == KEY_LINE_PREV_A || key == KEY_LINE_PREV_B) {
        const int32_t start = s.m_selection < 0 ? count - 1 : s.m_selection - 1;
        for (int32_t row = start; row >= 0 && found < 0; --row)
            if (Selectable(s, (uint32_t)row))
                found = row;
    } else {
        return false;
    }
    Select(s, found >= 0 ? found : s.m_selection, true);
    return true;
}

void MouseDown(CListState& s, const FrameMouseMsg& msg) {
    const CtlListField hit = HitTest(s, msg.x, msg.y);
    if (hit.row < 0)
        return;
    const Cell& first = *s.m_rowArray[hit.row][0];
    if (first.style & CtlListItem::STYLE_NOT_SELECTABLE)
        return;
    if (!Select(s, hit.row, true) || !IsItem(s, (uint32_t)hit.row))
        return;
    const Vec2 point = ToParent(s, {msg.x, msg.y});
    if (msg.button == BUTTON_PRIMARY && (msg.flags & FRAME_MOUSE_DOUBLE_CLICK)) {
        const CtlListCellPoint data = {hit.row, hit.column, point};
        Notify(s, CTL_LIST_NOTIFY_DOUBLE_CLICK, (uintptr_t)&data);
    } else if (msg.buttonState == 1) {
        const Cell& cell = *s.m_rowArray[hit.row][hit.column];
        CtlListPressNotify data = {hit.row, hit.column, cell.param, point, {msg.x - cell.pos.x, msg.y - cell.pos.y},
                                   s.m_widths[hit.column] * s.m_innerWidth, cell.height, msg.buttonState,
                                   msg.modifiers};
        Notify(s, CTL_LIST_NOTIFY_PRESS, (uintptr_t)&data);
    }
}

void Hover(CListState& s, CtlListField hit, Vec2 at) {
    if (hit.row == s.m_hover.row && hit.column == s.m_hover.column)
        return;
    const CtlListField old = s.m_hover;
    s.m_hover = hit;
    // False when the receiver took the list away.
    auto notify = [&](uint32_t code, CtlListField field) {
        if (field.row < 0 || !IsItem(s, (uint32_t)field.row))
            return true;
        const Cell& cell = *s.m_rowArray[field.row][field.column];
        const CtlListHoverNotify data = {field.row, field.column, cell.param, ToParent(s, at),
                                         {at.x - cell.pos.x, at.y - cell.pos.y}};
        return Notify(s, code, (uintptr_t)&data);
    };
    if (notify(CTL_LIST_NOTIFY_HOVER_LEAVE, old))
        notify(CTL_LIST_NOTIFY_HOVER_ENTER, hit);
}

void RowPointNotify(CListState& s, uint32_t code, const CtlListRowPoint* msg) {
    CTL_CHECK(msg, "msg");
    const int32_t row = msg->row < 0 ? s.m_selection : msg->row;
    if (row < 0 || !IsItem(s, (uint32_t)row))
        return;
    const CtlListRowPoint data = {row, ToParent(s, msg->point)};
    Notify(s, code, (uintptr_t)&data);
}

void DragNotify(CListState& s, uint32_t code, const FrameDragMsg& msg) {
    const CtlListField hit = HitTest(s, msg.x, msg.y);
    CtlListDragNotify data = {CTL_LIST_INDEX_NULL, 0, ToParent(s, {msg.x, msg.y}), {0, 0}, &msg};
    if (hit.row >= 0) {
        const Cell& first = *s.m_rowArray[hit.row][0];
        const Cell& cell = *s.m_rowArray[hit.row][hit.column];
        data.row = hit.row;
        data.param = first.param;
        data.cellPoint = {msg.x - cell.pos.x, msg.y - cell.pos.y};
    }
    Notify(s, code, (uintptr_t)&data);
}

// ---- Creation

void CreateColumns(CListState& s, const CtlListCreate* create) {
    if (!create) {
        s.m_widths.push_back(1.0f);
        return;
    }
    CTL_CHECK(create->columns, "create->columns");
    CTL_CHECK(s.m_widths.empty(), "!m_widths.Count()");
    float remaining = 1.0f;
    for (uint32_t i = 0; i + 1 < create->columns; ++i) {
        const float colWidth = create->widths[i];
        CTL_CHECK(colWidth > -FLT_EPSILON, "colWidth > -FLT_EPSILON");
        CTL_CHECK(colWidth <= remaining, "colWidth <= remainingWidth");
        s.m_widths.push_back(colWidth);
        remaining -= colWidth;
    }
    s.m_widths.push_back(remaining);
}

void Create(CListState& s, uint32_t style, const CtlListCreate* create) {
    const uint32_t frameId = s.m_frame;
    FrameSetMouseFlags(frameId, LIST_MOUSE_FLAGS, 0);
    FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
    CtlWheelInit(&s.m_wheel, WHEEL_NOTCH, CTL_WHEEL_RESTART_AT_TURN);
    const uint32_t bar = FrameCreate(frameId, 0, SCROLL_CHILD, CtlScrollProc, 0, nullptr);
    // The bar starts at the list's own page size: later only changes are passed on.
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, s.m_rowsPerPage, 0);
    FrameLayoutAddNode(frameId, SCROLL_CHILD,
                       FRAME_LAYOUT_FIRST | ((style & CTL_LIST_STYLE_SCROLL_ON_LEFT) ? FRAME_LAYOUT_LEFT
                                                                                     : FRAME_LAYOUT_RIGHT),
                       (uint32_t)-1);
    CreateColumns(s, create);
    if (style & CTL_LIST_STYLE_HEADER) {
        CTL_CHECK(create, "create");
        CTL_CHECK(create->headerItems, "create->headerItems");
        std::vector<CtlListItem> items(create->headerItems, create->headerItems + s.m_widths.size());
        for (CtlListItem& item : items) {
            item.index = 0;
            item.style = (item.fieldMask & CtlListItem::FIELD_STYLE) ? item.style | CtlListItem::STYLE_NOT_SELECTABLE
                                                                      : CtlListItem::STYLE_NOT_SELECTABLE;
            item.fieldMask |= CtlListItem::FIELD_INDEX | CtlListItem::FIELD_STYLE;
        }
        AddRow(s, items.data());
    }
    ComputeRowsPerPage(s);
}

void Destroy(CListState* s) {
    // Answers still on their way find no cells.
    FrameCancelTextDecodes(s->m_frame);
    // The frame is on its way out: its rows go whatever the receivers do.
    while (!s->m_rowArray.empty()) {
        const unsigned index = (unsigned)s->m_rowArray.size() - 1;
        FrameNotify(s->m_frame, CTL_LIST_NOTIFY_ROW_FREED, index, 0);
        EraseRow(*s, index);
    }
    HandleCloseOptional(s->m_imageList);
    delete s;
}

void TextDecoded(CListState& s, const FrameTextDecoded& decoded) {
    for (Row& row : s.m_rowArray)
        for (Cell* cell : row)
            if (cell->hasText && cell->requestId == decoded.index) {
                CTL_CHECK(!cell->resolved, "item->offsetResolved == (unsigned)-1");
                cell->decoded = decoded.text ? decoded.text : u"";
                cell->resolved = true;
                InvalidateCell(cell);
                Changed(s);
                return;
            }
}

void Language(CListState& s) {
    for (Row& row : s.m_rowArray)
        for (Cell* cell : row)
            if (cell->hasText) {
                InvalidateCell(cell);
                RequestDecode(s, cell);
            }
    Changed(s);
}

CListState* State(const FrameMsgHdr& hdr) {
    return (CListState*)*hdr.param;
}

}  // namespace

uint32_t CtlListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!obj");
        CTL_CHECK(!((hdr.style & CTL_LIST_STYLE_ORIGIN_BOTTOM) && (hdr.style & CTL_LIST_STYLE_HEADER)),
                  "!FrameTestStyles(m_frame, CTL_LIST_STYLE_ORIGIN_BOTTOM)");
        CListState* s = (hdr.style & CTL_LIST_STYLE_OWNER_DRAW) ? new COwnerDrawListState : new CListState;
        s->m_frame = frameId;
        *hdr.param = (uintptr_t)s;
        Create(*s, hdr.style, (const CtlListCreate*)*(const uintptr_t*)wparam);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CListState* s = hdr.param ? State(hdr) : nullptr) {
            *hdr.param = 0;
            Destroy(s);
        }
        return 0;
    default:
        break;
    }
    if (!hdr.param || !*hdr.param)
        return FrameDefProc(hdr, wparam, lparam);
    CListState& s = *State(hdr);

    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const uint32_t result = FrameDefProc(hdr, wparam, lparam);
        if (FrameIsValid(frameId))
            Build(s, *(const FrameBuildContentMsg*)wparam);
        return result;
    }
    case FRAME_MSG_CREATED: {
        const CtlListMetrics metrics = Metrics(frameId);
        if (metrics.scrollSkin)
            if (const uint32_t bar = ScrollBar(s))
                FrameSubclass(bar, metrics.scrollSkin, 0);
        break;
    }
    case FRAME_MSG_KEY_DOWN:
        if (KeyDown(s, ((const FrameKeyDownMsg*)wparam)->key))
            return 0;
        break;
    case FRAME_MSG_MOUSE_DOWN:
        MouseDown(s, *(const FrameMouseMsg*)wparam);
        return 0;
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        if (s.m_selection >= 0 && (msg.button == BUTTON_PRIMARY || msg.button == BUTTON_SECONDARY)) {
            const CtlListRowPoint data = {s.m_selection, {msg.x, msg.y}};
            FrameSendMessage(frameId, msg.button == BUTTON_PRIMARY ? CTL_LIST_MSG_ACTIVATE : CTL_LIST_MSG_CONTEXT,
                             (uintptr_t)&data, 0);
        }
        return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
        const FrameMouseMsg& msg = *(const FrameMouseMsg*)wparam;
        s.m_pointer = {msg.x, msg.y};
        if (!msg.over)
            Hover(s, {-1, -1}, {msg.x, msg.y});
        else if (!msg.buttonState)
            Hover(s, HitTest(s, msg.x, msg.y), {msg.x, msg.y});
        return 0;
    }
    case FRAME_MSG_MOUSE_HOVER:
        if (!wparam)
            Hover(s, {-1, -1}, s.m_pointer);
        if (!FrameIsValid(frameId))
            return 0;
        break;
    case FRAME_MSG_DRAG_END:
        DragNotify(s, CTL_LIST_NOTIFY_DRAG_END, *(const FrameDragMsg*)wparam);
        return 0;
    case FRAME_MSG_DRAG_MOVE:
        DragNotify(s, CTL_LIST_NOTIFY_DRAG_MOVE, *(const FrameDragMsg*)wparam);
        return 0;
    case FRAME_MSG_DROP:
        DragNotify(s, CTL_LIST_NOTIFY_DROP, *(const FrameDragMsg*)wparam);
        return 0;
    case FRAME_MSG_DRAG_OVER:
        DragNotify(s, CTL_LIST_NOTIFY_DRAG_OVER, *(const FrameDragMsg*)wparam);
        return 0;
    case FRAME_MSG_MOUSE_WHEEL: {
        const float notches = CtlWheelFeed(&s.m_wheel, ((const FrameMouseMsg*)wparam)->amount);
        if (notches != 0) {
            const int64_t up = notches > 0 ? -1 : 1;
            ScrollTo(s, (int64_t)s.m_topRow + (OriginBottom(s) ? -up : up));
        }
        return 0;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == SCROLL_CHILD) {
            ScrollNotify(s, n);
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT:
        if (!Layout(s, *(const FrameLayoutMsg*)wparam))
            return 0;
        break;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = Measure(s, msg);
        return 0;
    }
    case FRAME_MSG_TEXT_STYLE:
        InvalidateAll(s);
        FrameInvalidateLayout(frameId);
        Changed(s);
        break;
    case FRAME_MSG_TEXT_DECODED:
        TextDecoded(s, *(const FrameTextDecoded*)wparam);
        return 0;
    case FRAME_MSG_LANGUAGE:
        Language(s);
        break;
    case CTL_LIST_MSG_ADD_ROW:
        AddRow(s, (const CtlListItem*)wparam);
        return 0;
    case CTL_LIST_MSG_CLEAR:
        Clear(s);
        return 0;
    case CTL_LIST_MSG_REMOVE_ROW:
        RemoveRow(s, (int32_t)wparam);
        return 0;
    case CTL_LIST_MSG_REFRESH:
        Refresh(s, (const CtlListField*)wparam);
        return 0;
    case CTL_LIST_MSG_FIND:
        Find(s, (CtlListItem*)wparam);
        return 0;
    case CTL_LIST_MSG_HIT_TEST: {
        const CtlListHitTest* msg = (const CtlListHitTest*)wparam;
        CTL_CHECK(msg, "msg");
        const CtlListField hit = HitTest(s, msg->x, msg->y);
        if (msg->row)
            *msg->row = hit.row;
        if (msg->column)
            *msg->column = hit.column;
        return 0;
    }
    case CTL_LIST_MSG_GET_ITEM:
        GetItem(s, (CtlListItem*)wparam);
        return 0;
    case CTL_LIST_MSG_GET_ROW_COUNT:
        CTL_CHECK(wparam, "msg");
        *(uint32_t*)wparam = (uint32_t)s.m_rowArray.size();
        return 0;
    case CTL_LIST_MSG_GET_TOP_ROW:
        CTL_CHECK(wparam, "msg");
        *(uint32_t*)wparam = s.m_topRow;
        return 0;
    case CTL_LIST_MSG_GET_SELECTION:
        CTL_CHECK(wparam, "msg");
        *(int32_t*)wparam = s.m_selection;
        return 0;
    case CTL_LIST_MSG_ACTIVATE:
        RowPointNotify(s, CTL_LIST_NOTIFY_ACTIVATE, (const CtlListRowPoint*)wparam);
        return 0;
    case CTL_LIST_MSG_CONTEXT:
        RowPointNotify(s, CTL_LIST_NOTIFY_CONTEXT, (const CtlListRowPoint*)wparam);
        return 0;
    case CTL_LIST_MSG_MOVE_ROW:
        CTL_CHECK(wparam, "msg");
        MoveRow(s, *(const CtlListMoveRow*)wparam);
        return 0;
    case CTL_LIST_MSG_SET_IMAGE_LIST: {
        // The new reference first: the list given may be the one held.
        HFrameImageList old = s.m_imageList;
        s.m_imageList = wparam ? (HFrameImageList)HandleDuplicate((HFrameImageList)wparam) : nullptr;
        HandleCloseOptional(old);
        InvalidateAll(s);
        FrameInvalidate(frameId);
        return 0;
    }
    case CTL_LIST_MSG_SET_ITEM:
        CTL_CHECK(wparam, "msg");
        SetItem(s, *(const CtlListItem*)wparam);
        return 0;
    case CTL_LIST_MSG_SCROLL_TO:
        CTL_CHECK(wparam < s.m_rowArray.size(), "index < m_rowArray.Count()");
        ScrollTo(s, (int64_t)wparam);
        return 0;
    case CTL_LIST_MSG_SUBCLASS_SCROLL: {
        const uint32_t bar = ScrollBar(s);
        CTL_CHECK(bar, "scroll");
        FrameSubclass(bar, (FrameProc)wparam, 0);
        return 0;
    }
    case CTL_LIST_MSG_SELECT: {
        const int32_t row = (int32_t)wparam;
        CTL_CHECK(row == -1 || IsItem(s, (uint32_t)row), "index == (unsigned)-1 || IsItem(index)");
        if (row != s.m_selection)
            Select(s, row, false);
        return 0;
    }
    case CTL_LIST_MSG_TEXT:
    case CTL_LIST_MSG_TEXT_DISABLED:
    case CTL_LIST_MSG_TEXT_SELECTED:
        FrameSetContentTextParams(frameId, (const TextLayoutRequest*)wparam);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
