#include "Engine/Controls/CtlList.h"

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A notification the parent heard, with the words of its record that the tests look at.
struct Heard {
    uint32_t code;
    int32_t row;  // the data itself for 8 and 18, else the record's first word
    int32_t column;
};

constexpr float WIDTH = 100;
constexpr float UNDECODED_ROW = 3;  // an undecoded cell's height

class CtlListTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.code < FRAME_NOTIFY_EX)
                return false;
            Heard heard = {n.code, -1, -1};
            if (n.code == CTL_LIST_NOTIFY_ROW_FREED || n.code == CTL_LIST_NOTIFY_SELECT) {
                heard.row = (int32_t)n.data;
            } else if (n.code == CTL_LIST_NOTIFY_MEASURE_CELL) {
                CtlListMeasureCellNotify& msg = *(CtlListMeasureCellNotify*)n.data;
                heard = {n.code, msg.row, msg.column};
                *msg.size = m_ownerSize;
                m_measureWidths.push_back(msg.availWidth);
            } else if (n.code == CTL_LIST_NOTIFY_DRAW_CELL) {
                const CtlListDrawCellNotify& msg = *(const CtlListDrawCellNotify*)n.data;
                heard = {n.code, msg.row, msg.column};
                m_drawRects.push_back({msg.rect[0], msg.rect[1], msg.rect[2], msg.rect[3]});
            } else {
                heard.row = ((const int32_t*)n.data)[0];
                if (n.code != CTL_LIST_NOTIFY_ACTIVATE && n.code != CTL_LIST_NOTIFY_CONTEXT)
                    heard.column = ((const int32_t*)n.data)[1];
            }
            m_heard.push_back(heard);
            // A receiver that takes the list away while it tells.
            if (n.code == m_destroyOn && FrameIsValid(n.frameId)) {
                m_destroyOn = 0;
                m_destroyedAt = m_heard.size();
                FrameDestroy(n.frameId);
            } else if (n.code == m_removeOn) {
                m_removeOn = 0;
                FrameSendMessage(n.frameId, CTL_LIST_MSG_REMOVE_ROW, 0, 0);
            }
            return false;
        };
    }

    uint32_t Make(uint32_t style, std::vector<float> widths = {}, std::vector<CtlListItem> header = {}) {
        m_create = {(uint32_t)widths.size() + 1, widths.data(), header.empty() ? nullptr : header.data()};
        const bool withParam = !widths.empty() || !header.empty();
        m_list = FrameCreate(m_parent, style, 1, CtlListProc, withParam ? (uintptr_t)&m_create : 0, nullptr);
        m_columns = m_create.columns;
        m_heard.clear();
        return m_list;
    }
    // A row of undecoded texts (string ids from first on), its first cell's style given.
    void AddRow(uint32_t stringId, int32_t style = 0, int32_t index = -1) {
        std::vector<std::u16string> texts;
        std::vector<CtlListItem> items(m_columns);
        for (uint32_t c = 0; c < m_columns; ++c)
            texts.push_back(TextBuildCoded(stringId + c));
        for (uint32_t c = 0; c < m_columns; ++c) {
            items[c] = {};
            items[c].fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_STYLE | CtlListItem::FIELD_PARAM;
            items[c].text = texts[c].data();
            items[c].style = c ? 0 : style;
            items[c].param = (int32_t)(stringId * 10 + c);
        }
        if (index >= 0) {
            items[0].fieldMask |= CtlListItem::FIELD_INDEX;
            items[0].index = index;
        }
        FrameSendMessage(m_list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)items.data(), 0);
    }
    void AddRows(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            AddRow(i % STRINGS_PER_FILE);
    }
    void Layout(float height, float width = WIDTH) {
        FrameLayoutMsg msg = {width, height, {0, 0, width, height}};
        IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_LAYOUT, (uintptr_t)&msg, 0);
        m_width = width;
        m_height = height;
        Rebuild();
    }
    // A rebuild of no layer places the rows without drawing; layers other tests draw.
    void Rebuild(uint32_t layers = 0) { ControlFixture::Build(m_list, layers, m_width, m_height); }
    int32_t Selection() {
        int32_t selection = -2;
        FrameSendMessage(m_list, CTL_LIST_MSG_GET_SELECTION, (uintptr_t)&selection, 0);
        return selection;
    }
    uint32_t TopRow() {
        uint32_t top = 0;
        FrameSendMessage(m_list, CTL_LIST_MSG_GET_TOP_ROW, (uintptr_t)&top, 0);
        return top;
    }
    uint32_t RowCount() {
        uint32_t count = 0;
        FrameSendMessage(m_list, CTL_LIST_MSG_GET_ROW_COUNT, (uintptr_t)&count, 0);
        return count;
    }
    CtlListField Hit(float x, float y) {
        CtlListField field = {-2, -2};
        CtlListHitTest msg = {x, y, &field.row, &field.column};
        FrameSendMessage(m_list, CTL_LIST_MSG_HIT_TEST, (uintptr_t)&msg, 0);
        return field;
    }
    CtlScrollRange BarRange() {
        CtlScrollRange range = {-9, -9};
        return *CtlScrollGetRange(&range, FrameGetChild(m_list, 0));
    }
    int32_t BarPos() {
        int32_t pos = -9;
        FrameSendMessage(FrameGetChild(m_list, 0), CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
        return pos;
    }
    void Pointer(uint32_t msgId, float x, float y, uint32_t button = 0, uint32_t buttonState = 1,
                 uint32_t flags = 0) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.flags = flags;
        msg.x = x;
        msg.y = y;
        msg.over = 1;
        msg.buttonState = buttonState;
        IFrameSendMessage(IFrameGet(m_list), msgId, (uintptr_t)&msg, 0);
    }
    // The y of the middle of the data row shown n-th from the top (rows of 3 units, no header).
    float RowY(unsigned n) const { return m_height - UNDECODED_ROW * (float)n - UNDECODED_ROW / 2; }
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const Heard& heard : m_heard)
            codes.push_back(heard.code);
        return codes;
    }

    uint32_t m_destroyOn = 0;
    size_t m_destroyedAt = 0;  // the notifies heard until then
    uint32_t m_removeOn = 0;   // the parent removes row 0 once on this notify
    CtlListCreate m_create = {};
    uint32_t m_list = 0;
    uint32_t m_columns = 1;
    float m_width = WIDTH;
    float m_height = 0;
    std::vector<Heard> m_heard;
    Vec2 m_ownerSize = {0, 0};
    std::vector<float> m_measureWidths;
    std::vector<std::vector<float>> m_drawRects;
};

CtlListItem HeaderItem(const std::u16string& text) {
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_TEXT;
    item.text = const_cast<char16_t*>(text.c_str());
    return item;
}

TEST_F(CtlListTest, HeaderStaysThroughClearingAndIsLeftOutOfTheScrollRange) {
    const std::u16string title = TextBuildCoded(0);
    Make(CTL_LIST_STYLE_HEADER, {}, {HeaderItem(title)});
    EXPECT_EQ(RowCount(), 1u);
    AddRows(5);
    EXPECT_EQ(RowCount(), 6u);
    EXPECT_EQ(BarRange().min, 0);
    EXPECT_EQ(BarRange().max, 4);  // five data rows
    // The header cannot be selected, by message or by keys.
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 0, 0);
    EXPECT_EQ(Selection(), -1);
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 3, 0);
    m_heard.clear();
    FrameSendMessage(m_list, CTL_LIST_MSG_CLEAR, 0, 0);
    EXPECT_EQ(RowCount(), 1u);
    EXPECT_EQ(Selection(), -1);
    // Freed from the last row down, the header kept.
    const std::vector<int32_t> freed = {5, 4, 3, 2, 1};
    std::vector<int32_t> got;
    for (const Heard& heard : m_heard)
        if (heard.code == CTL_LIST_NOTIFY_ROW_FREED)
            got.push_back(heard.row);
    EXPECT_EQ(got, freed);
    EXPECT_EQ(BarRange().max, 0);
    // The header's texts decode as any other.
    Arrive();
    char16_t text[16] = u"junk";
    CtlListItem header = {};
    header.fieldMask = CtlListItem::FIELD_TEXT;
    header.index = 0;
    header.textChars = 16;
    header.text = text;
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&header, 0);
    EXPECT_EQ(std::u16string(text), u"_Ax");
    // Index 0 is the header's alone: the first data row place is 1.
    AddRow(8);
    AddRow(7, 0, 1);
    EXPECT_EQ(RowCount(), 3u);
    for (int32_t row : {1, 2}) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_PARAM;
        item.index = row;
        FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
        EXPECT_EQ(item.param, row == 1 ? 70 : 80);
    }
}

TEST_F(CtlListTest, HeaderStaysInViewWhileDataRowsScroll) {
    const std::u16string title = TextBuildCoded(0);
    Make(CTL_LIST_STYLE_HEADER, {}, {HeaderItem(title)});
    AddRows(10);
    Layout(4 * UNDECODED_ROW);  // the header and three data rows
    FrameSendMessage(m_list, CTL_LIST_MSG_SCROLL_TO, 5, 0);
    EXPECT_EQ(TopRow(), 5u);
    Rebuild();
    EXPECT_EQ(Hit(1, RowY(0)).row, 0);  // the header
    EXPECT_EQ(Hit(1, RowY(1)).row, 6);  // data row 5 under it
    // The last top row leaves a full page.
    FrameSendMessage(m_list, CTL_LIST_MSG_SCROLL_TO, 10, 0);
    EXPECT_EQ(TopRow(), 7u);
}

TEST_F(CtlListTest, RemovingTheSelectedRowSelectsTheNearestSelectableRow) {
    struct Case {
        unsigned rows;
        std::vector<unsigned> unselectable;
        int32_t selected, removed, expected;
    };
    const Case cases[] = {
        {4, {}, 3, 3, 2},      // the last row: the one above
        {4, {}, 1, 1, 1},      // the row that followed it takes its place
        {4, {2}, 3, 3, 1},     // upward past an unselectable row
        {4, {0}, 1, 1, 1},     // the follower, at the removed index
        {3, {0, 1}, 2, 2, -1}, // nothing selectable left
        {4, {}, 3, -1, 2},     // -1 removes the selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "removed " << c.removed << " of " << c.rows);
        Make(0);
        for (unsigned row = 0; row < c.rows; ++row) {
            const bool off = std::find(c.unselectable.begin(), c.unselectable.end(), row) != c.unselectable.end();
            AddRow(row, off ? CtlListItem::STYLE_NOT_SELECTABLE : 0);
        }
        FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, (uintptr_t)c.selected, 0);
        m_heard.clear();
        FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, (uintptr_t)(intptr_t)c.removed, 0);
        EXPECT_EQ(Selection(), c.expected);
        ASSERT_EQ(m_heard.size(), 2u);
        EXPECT_EQ(m_heard[0].code, CTL_LIST_NOTIFY_ROW_FREED);
        EXPECT_EQ(m_heard[0].row, c.selected);
        EXPECT_EQ(m_heard[1].code, CTL_LIST_NOTIFY_SELECT);
        EXPECT_EQ(m_heard[1].row, c.expected);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, RemovingAnotherRowShiftsTheSelectionQuietly) {
    Make(0);
    AddRows(4);
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 2, 0);
    m_heard.clear();
    FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, 0, 0);
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{CTL_LIST_NOTIFY_ROW_FREED});
    FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, 9, 0);  // out of range: nothing
    EXPECT_EQ(RowCount(), 3u);
}

TEST_F(CtlListTest, ScrollBarNotifiesMoveTheTopRow) {
    // Four rows of 3 units in view; page previous moves two rows more than page next.
    struct Case {
        uint32_t style;
        uint32_t code;
        uintptr_t data;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, CTL_SCROLL_NOTIFY_LINE_NEXT, 0, 11},
        {0, CTL_SCROLL_NOTIFY_LINE_PREV, 0, 9},
        {0, CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 13},
        {0, CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 5},
        {0, CTL_SCROLL_NOTIFY_POS, 3, 3},
        {CTL_LIST_STYLE_ORIGIN_BOTTOM, CTL_SCROLL_NOTIFY_LINE_NEXT, 0, 9},
        {CTL_LIST_STYLE_ORIGIN_BOTTOM, CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 7},
        {CTL_LIST_STYLE_ORIGIN_BOTTOM, CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 15},
        {CTL_LIST_STYLE_ORIGIN_BOTTOM, CTL_SCROLL_NOTIFY_POS, 3, 13},  // 20 - 4 - 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " code " << c.code);
        Make(c.style);
        AddRows(20);
        Layout(4 * UNDECODED_ROW);
        FrameSendMessage(m_list, CTL_LIST_MSG_SCROLL_TO, 10, 0);
        Rebuild();
        FrameNotify(FrameGetChild(m_list, 0), c.code, c.data, 0);
        EXPECT_EQ(TopRow(), c.expected);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, OriginBottomMirrorsDrawingWheelAndBar) {
    Make(CTL_LIST_STYLE_ORIGIN_BOTTOM);
    AddRows(10);
    Layout(4 * UNDECODED_ROW);
    EXPECT_EQ(BarPos(), 6);  // 10 rows - 4 per page - top 0
    // The top row sits at the bottom, later rows above it.
    EXPECT_EQ(Hit(1, UNDECODED_ROW / 2).row, 0);
    EXPECT_EQ(Hit(1, m_height - UNDECODED_ROW / 2).row, 3);
    // A positive notch moves towards later rows here.
    FrameMouseMsg wheel = {};
    wheel.amount = 120;
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&wheel, 0);
    EXPECT_EQ(TopRow(), 1u);
    EXPECT_EQ(BarPos(), 5);
    Rebuild();
    EXPECT_EQ(Hit(1, UNDECODED_ROW / 2).row, 1);
}

TEST_F(CtlListTest, WheelScrollsUpForPositiveNotches) {
    Make(0);
    AddRows(10);
    Layout(4 * UNDECODED_ROW);
    FrameSendMessage(m_list, CTL_LIST_MSG_SCROLL_TO, 3, 0);
    FrameMouseMsg wheel = {};
    wheel.amount = 60;  // half a notch: nothing yet
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&wheel, 0);
    EXPECT_EQ(TopRow(), 3u);
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_MOUSE_WHEEL, (uintptr_t)&wheel, 0);
    EXPECT_EQ(TopRow(), 2u);
    EXPECT_EQ(BarPos(), 2);
}

TEST_F(CtlListTest, UndecodedCellsMeasureThreeUnitsUntilTheirTextArrives) {
    Make(0);
    AddRow(0);
    EXPECT_EQ(Measured(m_list).y, UNDECODED_ROW);
    EXPECT_EQ(Measured(m_list).x, 0);
    // An undecoded text reads back empty.
    char16_t text[16] = u"junk";
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_TEXT;
    item.textChars = 16;
    item.text = text;
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
    EXPECT_EQ(std::u16string(text), u"");
    Arrive();
    const Vec2 size = Measured(m_list);
    EXPECT_GE(size.y, FontHeight());
    EXPECT_GT(size.x, 0);
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
    EXPECT_EQ(std::u16string(text), u"_Ax");
}

TEST_F(CtlListTest, ColumnWidthsAreFractionsWithTheRestInTheLastColumn) {
    Make(0, {0.3f});
    AddRows(2);
    Layout(4 * UNDECODED_ROW);  // both rows fit: no scroll bar
    struct Case {
        float x;
        int32_t column;
    };
    const Case cases[] = {{0, 0}, {29.9f, 0}, {30.1f, 1}, {99.9f, 1}, {100, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Hit(c.x, RowY(1)).column, c.column);
        EXPECT_EQ(Hit(c.x, RowY(1)).row, c.column < 0 ? -1 : 1);
    }
    EXPECT_EQ(Hit(50, RowY(2)).row, -1);  // below the rows
}

TEST_F(CtlListTest, UnselectableRowsAreNeitherSelectedNorPressed) {
    Make(0);
    AddRow(0);
    AddRow(1, CtlListItem::STYLE_NOT_SELECTABLE);
    AddRow(2);
    Layout(4 * UNDECODED_ROW);
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(1));
    EXPECT_EQ(Selection(), -1);
    EXPECT_TRUE(m_heard.empty());
    // Keys step over it.
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 0, 0);
    FrameKeyDownMsg key = {28, 0, 0};
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    EXPECT_EQ(Selection(), 2);
    key.key = 29;
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    EXPECT_EQ(Selection(), 0);
    // Pressing a selectable row selects it, then tells of the press.
    m_heard.clear();
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(2));
    EXPECT_EQ(Selection(), 2);
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{CTL_LIST_NOTIFY_SELECT, CTL_LIST_NOTIFY_PRESS}));
    EXPECT_EQ(m_heard[1].row, 2);
    m_heard.clear();
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(0), 0, 1, FRAME_MOUSE_DOUBLE_CLICK);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{CTL_LIST_NOTIFY_SELECT, CTL_LIST_NOTIFY_DOUBLE_CLICK}));
}

TEST_F(CtlListTest, ReleasingActivatesOrOpensTheSelection) {
    Make(0);
    AddRows(3);
    Layout(4 * UNDECODED_ROW);
    Pointer(FRAME_MSG_MOUSE_UP, 5, RowY(0), 0, 0);
    EXPECT_TRUE(m_heard.empty());  // nothing selected
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 1, 0);
    EXPECT_TRUE(m_heard.empty());  // selecting by message is quiet
    // Anywhere over the list, even below the rows.
    Pointer(FRAME_MSG_MOUSE_UP, 5, 1, 0, 0);
    Pointer(FRAME_MSG_MOUSE_UP, 5, 1, 2, 0);
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{CTL_LIST_NOTIFY_ACTIVATE, CTL_LIST_NOTIFY_CONTEXT}));
    EXPECT_EQ(m_heard[0].row, 1);
    EXPECT_EQ(m_heard[1].row, 1);
}

TEST_F(CtlListTest, SelectingTheSelectedRowNotifiesAgain) {
    Make(0);
    AddRows(2);
    Layout(4 * UNDECODED_ROW);
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(1), 0, 0);
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(1), 0, 0);
    // At the last row a further key finds nothing and keeps it, telling again.
    FrameKeyDownMsg key = {30, 0, 0};
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
    ASSERT_EQ(m_heard.size(), 3u);
    for (const Heard& heard : m_heard) {
        EXPECT_EQ(heard.code, CTL_LIST_NOTIFY_SELECT);
        EXPECT_EQ(heard.row, 1);
    }
    // No selection style: nothing at all.
    Make(CTL_LIST_STYLE_NO_SELECTION);
    AddRows(2);
    Layout(4 * UNDECODED_ROW);
    Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(1), 0, 0);
    EXPECT_EQ(Selection(), -1);
    EXPECT_TRUE(m_heard.empty());
}

TEST_F(CtlListTest, PointerOverCellsTellsHoverAndDrags) {
    Make(0, {0.5f});
    AddRows(3);
    Layout(4 * UNDECODED_ROW);
    Pointer(FRAME_MSG_MOUSE_MOVE, 10, RowY(1), 0, 0);
    Pointer(FRAME_MSG_MOUSE_MOVE, 12, RowY(1), 0, 0);  // the same cell: nothing
    Pointer(FRAME_MSG_MOUSE_MOVE, 60, RowY(1), 0, 0);
    Pointer(FRAME_MSG_MOUSE_MOVE, 60, RowY(2), 0, 1);  // with a button held: nothing
    Pointer(FRAME_MSG_MOUSE_MOVE, 60, RowY(3), 0, 0);  // below the rows
    const std::vector<uint32_t> hover = {CTL_LIST_NOTIFY_HOVER_ENTER, CTL_LIST_NOTIFY_HOVER_LEAVE,
                                         CTL_LIST_NOTIFY_HOVER_ENTER, CTL_LIST_NOTIFY_HOVER_LEAVE};
    EXPECT_EQ(Codes(), hover);
    ASSERT_EQ(m_heard.size(), 4u);
    EXPECT_EQ(m_heard[0].column, 0);
    EXPECT_EQ(m_heard[1].column, 0);
    EXPECT_EQ(m_heard[2].row, 1);
    EXPECT_EQ(m_heard[2].column, 1);
    m_heard.clear();
    // Leaving the frame leaves the cell.
    Pointer(FRAME_MSG_MOUSE_MOVE, 10, RowY(0), 0, 0);
    IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_MOUSE_HOVER, 0, 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{CTL_LIST_NOTIFY_HOVER_ENTER, CTL_LIST_NOTIFY_HOVER_LEAVE}));
    m_heard.clear();
    // Drags name the row under the point, -1 for none.
    std::vector<int32_t> rows;
    s_testFrameClasses[0].handler = [&rows](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code == CTL_LIST_NOTIFY_DROP)
            rows.push_back(((const CtlListDragNotify*)((const FrameNotification*)wparam)->data)->row);
        return false;
    };
    for (float y : {RowY(2), RowY(3)}) {
        FrameDragMsg drag = {};
        drag.x = 5;
        drag.y = y;
        IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_DROP, (uintptr_t)&drag, 0);
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{2, -1}));
}

TEST_F(CtlListTest, SetItemChangesTheGivenFieldsAndGetItemCopiesWhatFits) {
    Make(0);
    uint32_t images[] = {1, 2, 3};
    uint8_t data[] = {9, 8, 7, 6};
    CtlListItem add = {};
    add.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA | CtlListItem::FIELD_PARAM;
    add.imageCount = 3;
    add.images = images;
    add.dataBytes = 4;
    add.data = data;
    add.param = 5;
    FrameSendMessage(m_list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)&add, 0);
    uint32_t newImages[] = {40};
    uint8_t newData[] = {1, 1};
    CtlListItem set = {};
    set.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA;
    set.imageCount = 1;
    set.images = newImages;
    set.dataBytes = 2;
    set.data = newData;
    FrameSendMessage(m_list, CTL_LIST_MSG_SET_ITEM, (uintptr_t)&set, 0);
    uint32_t gotImages[8] = {};
    uint8_t gotData[2] = {};
    CtlListItem get = {};
    get.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA | CtlListItem::FIELD_PARAM;
    get.imageCount = 8;
    get.images = gotImages;
    get.dataBytes = 2;  // fewer than the cell holds
    get.data = gotData;
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&get, 0);
    EXPECT_EQ(get.index, 0);
    EXPECT_EQ(get.imageCount, 3u);
    EXPECT_EQ(std::vector<uint32_t>(gotImages, gotImages + 4), (std::vector<uint32_t>{40, 2, 3, 0}));
    EXPECT_EQ(std::vector<uint8_t>(gotData, gotData + 2), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(get.param, 5);  // not in the set's mask: kept
    get.index = 3;
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&get, 0);
    EXPECT_EQ(get.index, -1);
    get.index = -1;  // the selection, none
    FrameSendMessage(m_list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&get, 0);
    EXPECT_EQ(get.index, -1);
}

TEST_F(CtlListTest, SelectionScrollsIntoViewAndFollowsMovedRows) {
    Make(0);
    AddRows(10);
    Layout(4 * UNDECODED_ROW);
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 6, 0);
    EXPECT_EQ(TopRow(), 3u);  // 6 - 4 + 1
    Rebuild();
    FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 1, 0);
    EXPECT_EQ(TopRow(), 1u);
    const CtlListMoveRow down = {1, 4};
    FrameSendMessage(m_list, CTL_LIST_MSG_MOVE_ROW, (uintptr_t)&down, 0);
    EXPECT_EQ(Selection(), 4);
    const CtlListMoveRow past = {0, 6};
    FrameSendMessage(m_list, CTL_LIST_MSG_MOVE_ROW, (uintptr_t)&past, 0);
    EXPECT_EQ(Selection(), 3);
    const CtlListMoveRow back = {8, 0};
    FrameSendMessage(m_list, CTL_LIST_MSG_MOVE_ROW, (uintptr_t)&back, 0);
    EXPECT_EQ(Selection(), 4);
    EXPECT_TRUE(m_heard.empty());
}

TEST_F(CtlListTest, OwnerDrawMeasuresAndDrawsThroughTheParent) {
    Make(CTL_LIST_STYLE_OWNER_DRAW, {0.25f});
    m_ownerSize = {10, 7};
    AddRows(5);
    Layout(3 * 7);  // three rows of 7 in view
    Rebuild(1u << FRAME_CONTENT_TEXT_LAYER);
    for (const Heard& heard : m_heard)
        EXPECT_TRUE(heard.code == CTL_LIST_NOTIFY_MEASURE_CELL || heard.code == CTL_LIST_NOTIFY_DRAW_CELL);
    std::vector<std::pair<int32_t, int32_t>> drawn;
    for (const Heard& heard : m_heard)
        if (heard.code == CTL_LIST_NOTIFY_DRAW_CELL)
            drawn.push_back({heard.row, heard.column});
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(drawn, expected);
    ASSERT_EQ(m_drawRects.size(), 6u);
    // The rows do not all fit: the bar takes room, the columns share what is left.
    const float inner = m_drawRects[0][2] + m_drawRects[1][2];
    EXPECT_LT(inner, WIDTH);
    EXPECT_FLOAT_EQ(m_drawRects[0][2], 0.25f * inner);
    EXPECT_FLOAT_EQ(m_drawRects[1][3], 7);
    EXPECT_EQ(Hit(1, 3 * 7 - 1).row, 0);
    EXPECT_EQ(Hit(1, 1).row, 2);
    // The parent's size reaches the measure.
    EXPECT_EQ(Measured(m_list, WIDTH, 100).y, 5 * 7);
}

TEST_F(CtlListTest, FindMatchesDecodedTextsAndWholeImageAndDataRuns) {
    Make(0);
    uint32_t images[] = {4, 5};
    uint8_t data[] = {1, 2, 3};
    struct Row {
        uint32_t imageCount;
        uint32_t dataBytes;
    };
    const Row rows[] = {{1, 1}, {2, 3}};
    for (const Row& row : rows) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA | CtlListItem::FIELD_TEXT;
        item.imageCount = row.imageCount;
        item.images = images;
        item.dataBytes = row.dataBytes;
        item.data = data;
        std::u16string text = TextBuildCoded(row.imageCount);
        item.text = text.data();
        FrameSendMessage(m_list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)&item, 0);
    }
    struct Case {
        uint32_t mask;
        uint32_t imageCount;
        uint32_t dataBytes;
        int32_t expected;
    };
    // A cell holding fewer images or bytes than compared does not match.
    const Case cases[] = {
        {CtlListItem::FIELD_IMAGES, 1, 0, 0},
        {CtlListItem::FIELD_IMAGES, 2, 0, 1},
        {CtlListItem::FIELD_DATA, 0, 1, 0},
        {CtlListItem::FIELD_DATA, 0, 3, 1},
        {CtlListItem::FIELD_DATA, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.imageCount << " " << c.dataBytes);
        CtlListItem find = {};
        find.fieldMask = c.mask;
        find.imageCount = c.imageCount;
        find.images = images;
        find.dataBytes = c.dataBytes;
        find.data = data;
        FrameSendMessage(m_list, CTL_LIST_MSG_FIND, (uintptr_t)&find, 0);
        EXPECT_EQ(find.index, c.expected);
    }
    // Texts match once decoded, and only the text the cell was given.
    std::u16string second = TextBuildCoded(2);
    CtlListItem find = {};
    find.fieldMask = CtlListItem::FIELD_TEXT;
    find.text = second.data();
    FrameSendMessage(m_list, CTL_LIST_MSG_FIND, (uintptr_t)&find, 0);
    EXPECT_EQ(find.index, -1);
    Arrive();
    FrameSendMessage(m_list, CTL_LIST_MSG_FIND, (uintptr_t)&find, 0);
    EXPECT_EQ(find.index, 1);
}

TEST_F(CtlListTest, AReceiverMayDestroyTheListWhileItTells) {
    // Each case ends with the list gone during the notify named, with work left after it.
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t code;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"removing the selection", 0, CTL_LIST_NOTIFY_SELECT,
         [this] { FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, 3, 0); }},
        {"removing a row", 0, CTL_LIST_NOTIFY_ROW_FREED,
         [this] { FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, 1, 0); }},
        {"clearing", 0, CTL_LIST_NOTIFY_ROW_FREED,
         [this] { FrameSendMessage(m_list, CTL_LIST_MSG_CLEAR, 0, 0); }},
        {"pressing a row", 0, CTL_LIST_NOTIFY_SELECT,
         [this] { Pointer(FRAME_MSG_MOUSE_DOWN, 5, RowY(1)); }},
        {"a key", 0, CTL_LIST_NOTIFY_SELECT,
         [this] {
             FrameKeyDownMsg key = {28, 0, 0};
             IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_KEY_DOWN, (uintptr_t)&key, 0);
         }},
        {"leaving a hovered cell", 0, CTL_LIST_NOTIFY_HOVER_LEAVE,
         [this] { Pointer(FRAME_MSG_MOUSE_MOVE, 5, RowY(1), 0, 0); }},
        {"drawing a cell", CTL_LIST_STYLE_OWNER_DRAW, CTL_LIST_NOTIFY_DRAW_CELL,
         [this] { Rebuild(1u << FRAME_CONTENT_TEXT_LAYER); }},
        {"measuring a cell for the layout", CTL_LIST_STYLE_OWNER_DRAW, CTL_LIST_NOTIFY_MEASURE_CELL,
         [this] {
             FrameLayoutMsg msg = {WIDTH + 1, m_height, {0, 0, WIDTH + 1, m_height}};
             IFrameSendMessage(IFrameGet(m_list), FRAME_MSG_LAYOUT, (uintptr_t)&msg, 0);
         }},
        {"measuring a cell for the parent", CTL_LIST_STYLE_OWNER_DRAW, CTL_LIST_NOTIFY_MEASURE_CELL,
         [this] { Measured(m_list); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.style, {0.5f});
        m_ownerSize = {10, UNDECODED_ROW};
        AddRows(4);
        Layout(4 * UNDECODED_ROW);
        FrameSendMessage(m_list, CTL_LIST_MSG_SELECT, 3, 0);
        Pointer(FRAME_MSG_MOUSE_MOVE, 60, RowY(1), 0, 0);
        // Cells measured again on the next layout and drawn on the next rebuild.
        const CtlListField all = {-1, -1};
        FrameSendMessage(m_list, CTL_LIST_MSG_REFRESH, (uintptr_t)&all, 0);
        m_heard.clear();
        m_destroyOn = c.code;
        m_destroyedAt = 0;
        c.act();
        m_destroyOn = 0;
        EXPECT_FALSE(FrameIsValid(m_list));
        ASSERT_GT(m_destroyedAt, 0u);
        EXPECT_EQ(m_heard[m_destroyedAt - 1].code, c.code);
        // Afterwards only the rows freed by the destruction itself.
        for (size_t i = m_destroyedAt; i < m_heard.size(); ++i)
            EXPECT_EQ(m_heard[i].code, CTL_LIST_NOTIFY_ROW_FREED);
    }
}

TEST_F(CtlListTest, ASkinsMetricsPlaceTheCellsAndSkinTheBar) {
    // Borders left 2, bottom 3, right 4, top 5, row gap 1, column gap 2; the skin's bar proc
    // makes the bar 20 thick, so that it takes 20 + a quarter of the font height.
    const CtlListMetrics skin = {TestFrameProc<3>, 2, 3, 4, 5, 1, 2};
    s_testFrameClasses[2].base = CtlListProc;
    s_testFrameClasses[2].handler = [&skin](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_LIST_MSG_GET_METRICS)
            return false;
        *(CtlListMetrics*)lparam = skin;
        return true;
    };
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_SCROLL_MSG_GET_METRICS)
            return false;
        *(CtlScrollMetrics*)lparam = {20, 0};
        return true;
    };
    ASSERT_EQ(FontHeight(), 21);
    // Four rows of 3 with gaps of 1 fill the inner height of 23 - 3 - 5 exactly. The inner
    // width is 100 - 2 - 4 - 2 x 2 - 25.25 = 64.75, two columns of 32.375 and a gap of 2.
    struct Point {
        float x, y;
        int32_t row, column;
    };
    struct Case {
        uint32_t style;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {0,
         {{1, 16.5f, -1, -1},  // the left border
          {3, 16.5f, 0, 0},
          {33, 14.5f, 1, 0},   // a gap belongs to the row under it
          {35, 12, -1, -1},    // the column gap
          {37, 8, 2, 1},
          {67, 4, 3, 1},
          {70, 4, -1, -1},     // the bar's room
          {37, 2, -1, -1},     // the bottom border
          {37, 19, -1, -1}}},  // the top border
        {CTL_LIST_STYLE_SCROLL_ON_LEFT,
         {{20, 16.5f, -1, -1},
          {28, 16.5f, 0, 0},
          {58, 12, 1, 0},
          {60.5f, 12, -1, -1},
          {63, 8, 2, 1},
          {93, 4, 3, 1},
          {96, 4, -1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const float widths[] = {0.5f};
        m_create = {2, widths, nullptr};
        s_testFrameClasses[2].baseParam = (uintptr_t)&m_create;
        s_testFrameCalls.clear();
        m_list = FrameCreate(m_parent, c.style, 1, TestFrameProc<2>, 0, nullptr);
        m_columns = 2;
        const uint32_t bar = FrameGetChild(m_list, 0);
        bool skinned = false;
        for (const TestFrameCall& call : s_testFrameCalls)
            skinned |= call.proc == 3 && call.frameId == bar && call.msgId == FRAME_MSG_CREATE;
        EXPECT_TRUE(skinned);
        AddRows(10);
        Layout(23);
        uint32_t page = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&page);
        EXPECT_EQ(page, 4u);
        for (const Point& p : c.points) {
            SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
            const CtlListField hit = Hit(p.x, p.y);
            EXPECT_EQ(hit.row, p.row);
            EXPECT_EQ(hit.column, p.column);
        }
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, SubclassingTheBarGivesItAnotherSkin) {
    // The pushed proc makes the bar 30 thick: the cells keep 100 - 30 - 21 / 4.
    s_testFrameClasses[3].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_SCROLL_MSG_GET_METRICS)
            return false;
        *(CtlScrollMetrics*)lparam = {30, 0};
        return true;
    };
    struct Case {
        bool subclass;
        float x;
        int32_t column;
    };
    const Case cases[] = {{false, 66, 0}, {false, 82, 0}, {true, 64, 0}, {true, 65.5f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subclass << " " << c.x);
        Make(0);
        AddRows(10);
        if (c.subclass)
            FrameSendMessage(m_list, CTL_LIST_MSG_SUBCLASS_SCROLL, (uintptr_t)TestFrameProc<3>, 0);
        Layout(4 * UNDECODED_ROW);
        EXPECT_EQ(Hit(c.x, RowY(0)).column, c.column);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, ATextStyleChangeMeasuresTheRowsAgain) {
    FrameFontRegister(0, 0, 1, 0, {24, 30}, 0, nullptr, nullptr, 0);
    FrameRegisterTextStyle(1, 1, 0, STYLE_COLOR, nullptr);
    Make(0);
    FrameSetTextStyle(m_list, 0);
    AddRows(6);
    Arrive();
    Layout(90);
    const uint32_t bar = FrameGetChild(m_list, 0);
    const float small = FrameGetFontHeight(m_list);
    ASSERT_EQ(small, 21);
    auto page = [bar] {
        uint32_t size = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        return size;
    };
    EXPECT_EQ(page(), 4u);  // four rows of 21 in 90
    EXPECT_EQ(Hit(1, 65).row, 1);
    EXPECT_EQ(Hit(1, 10).row, 3);
    // Rows of 30 from the next rebuild on, without a change of size or text.
    FrameSetTextStyle(m_list, 1);
    ASSERT_EQ(FrameGetFontHeight(m_list), 30);
    Rebuild();
    EXPECT_EQ(Hit(1, 65).row, 0);
    EXPECT_EQ(Hit(1, 10).row, 2);
    Layout(90);
    EXPECT_EQ(page(), 3u);
}

TEST_F(CtlListTest, ACellWithoutTextMeasuresAsAnEmptyText) {
    // Nothing to wait for: a line of the font's height, its images before it.
    uint32_t images[] = {0, 1};
    struct Case {
        uint32_t imageCount;
        Vec2 size;
    };
    const Case cases[] = {{0, {0, 21}}, {1, {21, 21}}, {2, {42, 21}}};
    ASSERT_EQ(FontHeight(), 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageCount);
        Make(0);
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_PARAM;
        item.imageCount = c.imageCount;
        item.images = images;
        FrameSendMessage(m_list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)&item, 0);
        EXPECT_EQ(Measured(m_list).x, c.size.x);
        EXPECT_EQ(Measured(m_list).y, c.size.y);
        Layout(30);
        EXPECT_EQ(Hit(1, 30 - 20.5f).row, 0);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, AnOwnerDrawParentMayRemoveRowsWhileItMeasuresOrDraws) {
    for (uint32_t code : {CTL_LIST_NOTIFY_MEASURE_CELL, CTL_LIST_NOTIFY_DRAW_CELL}) {
        SCOPED_TRACE(code);
        Make(CTL_LIST_STYLE_OWNER_DRAW, {0.5f});
        m_ownerSize = {10, UNDECODED_ROW};
        AddRows(4);
        m_removeOn = code;
        Layout(4 * UNDECODED_ROW);
        Rebuild(1u << FRAME_CONTENT_TEXT_LAYER);
        EXPECT_EQ(m_removeOn, 0u);
        EXPECT_EQ(RowCount(), 3u);
        // The next rebuild shows the rows left, from the top.
        Rebuild(1u << FRAME_CONTENT_TEXT_LAYER);
        EXPECT_EQ(Hit(1, RowY(0)).row, 0);
        EXPECT_EQ(Hit(1, RowY(2)).row, 2);
        EXPECT_EQ(Hit(1, RowY(3)).row, -1);
        FrameDestroy(m_list);
    }
}

}  // namespace

TEST_F(CtlListTest, TheBarShowsOnlyWhenTheRowsPassOnePage) {
    // A list of one row per page: the bar learns that page size like any other.
    struct Case {
        unsigned rows;
        float height;
        bool shown;
    };
    const Case cases[] = {
        {0, 4 * UNDECODED_ROW, false},
        {1, 4 * UNDECODED_ROW, false},
        {1, UNDECODED_ROW, false},
        {2, UNDECODED_ROW, true},
        {4, 4 * UNDECODED_ROW, false},
        {5, 4 * UNDECODED_ROW, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.height);
        Make(0);
        AddRows(c.rows);
        Layout(c.height);
        EXPECT_EQ(FrameIsShown(FrameGetChild(m_list, 0)), c.shown);
        uint32_t size = 0;
        FrameSendMessage(FrameGetChild(m_list, 0), CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        EXPECT_GE(size, 1u);
        FrameDestroy(m_list);
    }
}

TEST_F(CtlListTest, RowsComingAndGoingAfterLayoutShowAndHideTheBar) {
    // A list of a fixed size: its size stays, yet its page and bar follow the rows.
    Make(0);
    FrameSetRectEx(m_list, {0, 0}, {WIDTH, 4 * UNDECODED_ROW}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameLayoutPass();
    const uint32_t bar = FrameGetChild(m_list, 0);
    auto pageSize = [&] {
        uint32_t size = 0;
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
        return size;
    };
    EXPECT_FALSE(FrameIsShown(bar));
    AddRows(20);
    FrameLayoutPass();
    EXPECT_TRUE(FrameIsShown(bar));
    EXPECT_EQ(pageSize(), 4u);
    FrameSendMessage(m_list, CTL_LIST_MSG_SCROLL_TO, 19, 0);
    EXPECT_EQ(TopRow(), 16u);  // a full page at the end
    for (int i = 0; i < 16; ++i)
        FrameSendMessage(m_list, CTL_LIST_MSG_REMOVE_ROW, 0, 0);
    FrameLayoutPass();
    EXPECT_FALSE(FrameIsShown(bar));
    AddRows(20);
    FrameLayoutPass();
    EXPECT_TRUE(FrameIsShown(bar));
    FrameSendMessage(m_list, CTL_LIST_MSG_CLEAR, 0, 0);
    FrameLayoutPass();
    EXPECT_FALSE(FrameIsShown(bar));
}
