#include "Engine/Controls/CtlIme.h"

#include "Base/Rtl/Time.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t NEXT = CTL_IME_CAND_CHILD_NEXT_PAGE;
constexpr uint32_t PREV = CTL_IME_CAND_CHILD_PREV_PAGE;
constexpr uint32_t SCROLL = CTL_IME_CAND_CHILD_SCROLL;
constexpr uint32_t LABEL = CTL_IME_CAND_CHILD_PAGE_LABEL;

// One page as the input method reports it.
struct Page {
    uint32_t vertical = 0;
    uint32_t count = 0;
    uint32_t firstNumber = 1;
    int32_t selection = -1;
    uint32_t pageStart = 0;
    uint32_t pageSize = 0;
    uint32_t curPageSize = 0;
    std::vector<std::u16string> strings;
};

// An input-method command as the device hands it to the driver.
struct Command {
    uint32_t op, value1, value2;
    bool operator==(const Command& o) const { return op == o.op && value1 == o.value1 && value2 == o.value2; }
};

void PrintTo(const Command& c, std::ostream* os) {
    *os << "{" << c.op << ", " << c.value1 << ", " << c.value2 << "}";
}

// The strings one after another, each terminated.
std::u16string Joined(const std::vector<std::u16string>& strings) {
    std::u16string joined;
    for (const std::u16string& s : strings)
        joined += s + u'\0';
    return joined;
}

std::vector<std::u16string> Letters(unsigned count) {
    std::vector<std::u16string> strings;
    for (unsigned i = 0; i < count; ++i)
        strings.push_back(std::u16string(1, (char16_t)(u'a' + i)));
    return strings;
}

class CtlImeWindows : public ControlFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // Logging is throttled by the clock.
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IFrameSetScreenSize(800, 600);
        FrameSetRectEx(m_parent, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        // The windows' commands go to the current device, here on the recording entry.
        ASSERT_NO_FATAL_FAILURE(StartGrDevice());
        FrameLayoutPass();
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        ControlFixture::TearDown();
        StopGrDevice();
    }

    // A candidate window (under a skin of test class 2 when one is set up) with its data.
    uint32_t MakeCand(bool skinned = false) {
        if (skinned)
            s_testFrameClasses[2].base = CtlImeCandProc;
        m_cand = FrameCreate(m_parent, 0, 0, skinned ? TestFrameProc<2> : CtlImeCandProc, 0, nullptr);
        return m_cand;
    }
    void SetPage(const Page& page, int32_t stringBytes = -1) {
        m_strings = Joined(page.strings);
        const uint32_t bytes = stringBytes < 0 ? (uint32_t)(m_strings.size() * 2) : (uint32_t)stringBytes;
        const CtlImeCandData data = {page.vertical, page.count,       page.firstNumber, page.selection,
                                     page.pageStart, page.pageSize, page.curPageSize, bytes,
                                     m_strings.data()};
        FrameSendMessage(m_cand, CTL_IME_CAND_MSG_SET_DATA, (uintptr_t)&data, 0);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_cand, code); }
    uint32_t Item(uint32_t index) const { return Child(CHILD_CANDIDATE_FIRST + index); }

    std::u16string ItemText(uint32_t index) const {
        TArray<char16_t> text;
        CtlTextSelectableGetText(Item(index), &text);
        return text.Ptr();
    }
    CtlTextSelNumber ItemNumber(uint32_t index) const {
        CtlTextSelNumber number = {};
        FrameSendMessage(Item(index), CTL_TEXT_SEL_MSG_GET_NUMBER, 0, (uintptr_t)&number);
        return number;
    }
    std::u16string LabelText() const {
        TArray<char16_t> text;
        CtlTextGetDecodedText(Child(LABEL), &text);
        return text.Ptr();
    }
    // The items selected, as page indices.
    std::vector<uint32_t> Selected() const {
        std::vector<uint32_t> selected;
        for (uint32_t i = 0; i < CHILD_CANDIDATE_TERM - CHILD_CANDIDATE_FIRST; ++i)
            if (CtlTextSelectableIsSelected(Item(i)))
                selected.push_back(i);
        return selected;
    }
    std::vector<Command> Commands() {
        std::vector<Command> commands;
        for (const GrDdiRecord& record : m_driver->OfType(DDI_CMD_IME)) {
            const DdiCmdIme ime = record.As<DdiCmdIme>();
            commands.push_back({ime.op, ime.value1, ime.value2});
        }
        m_driver->Clear();
        return commands;
    }
    // A child's rect in the window's client coordinates.
    FrameBox RectIn(uint32_t child) const {
        const FrameBox r = FrameGetFrameRect(child), c = FrameGetClientRect(m_cand);
        return {r.x0 - c.x0, r.y0 - c.y0, r.x1 - c.x0, r.y1 - c.y0};
    }

    uint32_t m_cand = 0;
    std::u16string m_strings;
};

}  // namespace

TEST_F(CtlImeWindows, ItemsAreNumberedOnFromTheFirstNumberWithTenShownAsZero) {
    struct Case {
        uint32_t vertical;
        uint32_t firstNumber;
        uint32_t pageSize;
        std::vector<int32_t> numbers;
        float columnWidth;
    };
    const Case cases[] = {
        {0, 7, 6, {7, 8, 9, 0, 11, 12}, 16},
        {1, 7, 5, {7, 8, 9, 0, 11}, 24},
        {0, 1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 16},
        {1, 10, 2, {0, 11}, 24},
    };
    MakeCand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstNumber);
        SetPage({c.vertical, 20, c.firstNumber, 0, 0, c.pageSize, c.pageSize, Letters(c.pageSize)});
        for (uint32_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_TRUE(FrameIsShown(Item(i)));
            EXPECT_EQ(ItemNumber(i).number, c.numbers[i]) << i;
            EXPECT_EQ(ItemNumber(i).columnWidth, c.columnWidth) << i;
        }
    }
}

TEST_F(CtlImeWindows, ItemsPastTheCurrentPageAreDisabledAndEmpty) {
    MakeCand();
    SetPage({0, 40, 1, -1, 0, 9, 4, {u"one", u"two", u"three", u"four"}});
    const std::u16string texts[] = {u"one", u"two", u"three", u"four"};
    for (uint32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FrameIsShown(Item(i)), i < 9);
        if (i == 9)
            break;
        EXPECT_EQ(ItemNumber(i).number, (int32_t)i + 1);
        EXPECT_EQ(FrameIsEnabled(Item(i)), i < 4);
        EXPECT_EQ(ItemText(i), i < 4 ? texts[i] : u"");
        // Nothing is selected on the page, so nothing can be.
        EXPECT_FALSE(CtlTextSelectableIsSelectable(Item(i)));
    }
    // A fuller page enables them again; a smaller one hides the rest.
    SetPage({0, 40, 1, 0, 0, 9, 9, Letters(9)});
    EXPECT_TRUE(FrameIsEnabled(Item(8)));
    EXPECT_EQ(ItemText(8), u"i");
    EXPECT_TRUE(CtlTextSelectableIsSelectable(Item(8)));
    SetPage({0, 40, 1, 0, 0, 3, 3, Letters(3)});
    EXPECT_TRUE(FrameIsShown(Item(2)));
    EXPECT_FALSE(FrameIsShown(Item(3)));
}

TEST_F(CtlImeWindows, ThePageLabelShowsThePageOrTheSelection) {
    struct Case {
        const char* name;
        uint32_t count;
        int32_t selection;
        uint32_t pageStart;
        uint32_t pageSize;
        const char16_t* label;
    };
    const Case cases[] = {
        {"no selection: the last of three pages", 20, -1, 18, 9, u"3/3"},
        {"no selection: the first page", 20, -1, 0, 9, u"1/3"},
        {"pages that fill up exactly", 18, -1, 9, 9, u"2/2"},
        {"a selection: its place in all", 20, 4, 0, 9, u"5/20"},
        {"a selection beyond the page", 20, 19, 9, 9, u"20/20"},
        {"no page size: one page", 20, -1, 0, 0, u"1/1"},
    };
    MakeCand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPage({0, c.count, 1, c.selection, c.pageStart, c.pageSize, 2, Letters(2)});
        EXPECT_TRUE(FrameIsShown(Child(LABEL)));
        EXPECT_EQ(LabelText(), c.label);
    }
    // A vertical list has no label.
    SetPage({1, 20, 1, 4, 0, 9, 2, Letters(2)});
    EXPECT_FALSE(FrameIsShown(Child(LABEL)));
}

TEST_F(CtlImeWindows, TheControlsFollowOrientationAndSelection) {
    struct Case {
        const char* name;
        uint32_t vertical;
        int32_t selection;
        uint32_t pageStart;
        bool buttons, scroll, nextEnabled, prevEnabled;
    };
    // 23 candidates in pages of 5.
    const Case cases[] = {
        {"horizontal without a selection: only the label", 0, -1, 5, false, false, false, false},
        {"vertical without a selection: nothing", 1, -1, 5, false, false, false, false},
        {"horizontal, first page: only next", 0, 1, 0, true, false, true, false},
        {"horizontal, middle page: both", 0, 7, 5, true, false, true, true},
        {"horizontal, last full page: only previous", 0, 20, 18, true, false, false, true},
        {"vertical: the scroll bar", 1, 7, 5, false, true, false, false},
    };
    MakeCand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPage({c.vertical, 23, 1, c.selection, c.pageStart, 5, 5, Letters(5)});
        EXPECT_EQ(FrameIsShown(Child(NEXT)), c.buttons);
        EXPECT_EQ(FrameIsShown(Child(PREV)), c.buttons);
        EXPECT_EQ(FrameIsShown(Child(SCROLL)), c.scroll);
        if (c.buttons) {
            EXPECT_EQ(FrameIsEnabled(Child(NEXT)), c.nextEnabled);
            EXPECT_EQ(FrameIsEnabled(Child(PREV)), c.prevEnabled);
        }
        if (c.scroll) {
            CtlScrollRange range = {};
            CtlScrollGetRange(&range, Child(SCROLL));
            EXPECT_EQ(range.min, 0);
            EXPECT_EQ(range.max, 22);
            uint32_t size = 0;
            int32_t pos = -1;
            FrameSendMessage(Child(SCROLL), CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
            FrameSendMessage(Child(SCROLL), CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
            EXPECT_EQ(size, 5u);
            EXPECT_EQ(pos, (int32_t)c.pageStart);
        }
    }
}

TEST_F(CtlImeWindows, TheSelectionMovesBetweenTheItemsOfThePage) {
    struct Step {
        int32_t selection;
        uint32_t pageStart;
        std::vector<uint32_t> selected;
    };
    const Step steps[] = {
        {11, 9, {2}},
        {12, 9, {3}},
        {13, 9, {}},   // past the four on the page
        {8, 9, {}},    // before it
        {17, 14, {3}},
        {-1, 14, {}},
        {14, 14, {0}},
    };
    MakeCand();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selection);
        SetPage({0, 30, 1, s.selection, s.pageStart, 9, 4, Letters(4)});
        EXPECT_EQ(Selected(), s.selected);
    }
    // More candidates than places on the page: a selection on a hidden place selects
    // nothing, even on an item made unselectable by an earlier page.
    SetPage({0, 30, 1, -1, 0, 9, 9, Letters(9)});
    SetPage({0, 30, 1, 4, 0, 2, 5, Letters(5)});
    EXPECT_EQ(Selected(), std::vector<uint32_t>{});
    SetPage({0, 30, 1, 1, 0, 2, 5, Letters(5)});
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{1}));
}

TEST_F(CtlImeWindows, ActivatingAnItemSelectsItsCandidateAndClosesTheList) {
    MakeCand();
    SetPage({0, 30, 1, 9, 9, 9, 9, Letters(9)});
    Commands();
    Mouse(Item(2), FRAME_MSG_MOUSE_DOWN, true, true);
    EXPECT_EQ(Commands(), (std::vector<Command>{{3, 0, 11}, {2, 0, 0}}));
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{0}));  // only the input method moves the selection
    // Without a selection the items cannot be activated.
    SetPage({0, 30, 1, -1, 9, 9, 9, Letters(9)});
    Mouse(Item(2), FRAME_MSG_MOUSE_DOWN, true, true);
    EXPECT_EQ(Commands(), std::vector<Command>{});
}

TEST_F(CtlImeWindows, TheScrollBarSetsThePageStartItShows) {
    struct Case {
        const char* name;
        uint32_t code;
        uintptr_t data;
        int32_t pos;
    };
    // 40 candidates, pages of 6 from 12.
    const Case cases[] = {
        {"a line down", CTL_SCROLL_NOTIFY_LINE_NEXT, 0, 13},
        {"a line up", CTL_SCROLL_NOTIFY_LINE_PREV, 0, 11},
        {"a page down", CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, 17},
        {"a page up", CTL_SCROLL_NOTIFY_PAGE_PREV, 0, 7},
        {"a position", CTL_SCROLL_NOTIFY_POS, 20, 20},
        {"a position past the end: the bar's last", CTL_SCROLL_NOTIFY_POS, 60, 34},
        {"a position before the start", CTL_SCROLL_NOTIFY_POS, (uintptr_t)-5, 0},
    };
    MakeCand();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPage({1, 40, 1, 13, 12, 6, 6, Letters(6)});
        Commands();
        FrameNotify(Child(SCROLL), c.code, c.data, 0);
        int32_t pos = -1;
        FrameSendMessage(Child(SCROLL), CTL_SCROLL_MSG_GET_POS, 0, (uintptr_t)&pos);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(Commands(), (std::vector<Command>{{4, 0, (uint32_t)c.pos}}));
    }
    // The page buttons press keys, which reach no device.
    SetPage({0, 40, 1, 13, 12, 6, 6, Letters(6)});
    Commands();
    FrameSendMessage(Child(NEXT), CTL_BTN_MSG_CLICK, 0, 0);
    FrameSendMessage(Child(PREV), CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(Commands(), std::vector<Command>{});
}

TEST_F(CtlImeWindows, LayoutAndMeasureInBothOrientations) {
    MakeCand();
    FrameSetRectEx(m_cand, {10, 10}, {400, 40}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const std::vector<std::u16string> strings = {u"ab", u"cdef", u"g"};

    // Horizontal: the label, next and previous page from the right, the items from the left.
    SetPage({0, 20, 1, 1, 0, 3, 3, strings});
    FrameLayoutPass();
    const Vec2 unbounded = {FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    const float label = FrameMeasure(Child(LABEL), unbounded).x;
    const float next = FrameMeasure(Child(NEXT), unbounded).x;
    const float prev = FrameMeasure(Child(PREV), unbounded).x;
    ASSERT_GT(label, 0);
    ASSERT_GT(next, 0);
    EXPECT_EQ(RectIn(Child(LABEL)), (FrameBox{400 - label, 0, 400, 40}));
    EXPECT_EQ(RectIn(Child(NEXT)), (FrameBox{400 - label - 6 - next, 0, 400 - label - 6, 40}));
    EXPECT_EQ(RectIn(Child(PREV)), (FrameBox{400 - label - 6 - next - prev, 0, 400 - label - 6 - next, 40}));
    float x = 0, itemsWidth = 0, itemsHeight = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const Vec2 size = FrameMeasure(Item(i), unbounded);
        EXPECT_EQ(RectIn(Item(i)), (FrameBox{x, 0, x + size.x, 40})) << i;
        x += size.x;
        itemsWidth += size.x;
        itemsHeight = std::max(itemsHeight, size.y);
    }
    EXPECT_EQ(Measured(m_cand), (Vec2{itemsWidth + 6 + label + next + 2 + prev, itemsHeight}));

    // Vertical: the scroll bar at the right, the items stacked from the top at the width left.
    SetPage({1, 20, 1, 1, 0, 3, 3, {u"a", u"b", u"c"}});
    FrameLayoutPass();
    const float bar = FrameMeasure(Child(SCROLL), unbounded).x;
    ASSERT_GT(bar, 0);
    EXPECT_EQ(RectIn(Child(SCROLL)), (FrameBox{400 - bar, 0, 400, 40}));
    float y = 40, widest = 60, height = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const Vec2 size = FrameMeasure(Item(i), unbounded);
        EXPECT_EQ(RectIn(Item(i)), (FrameBox{0, y - size.y, 400 - bar, y})) << i;
        y -= size.y;
        widest = std::max(widest, size.x);
        height += size.y;
    }
    EXPECT_EQ(Measured(m_cand), (Vec2{widest + bar, height}));
    EXPECT_EQ(widest, 60);  // the minimum width holds the short candidates
}

// The controls beside the items move only in a layout: new data that shows or hides one, or
// changes the label's text, lays the window out again and tells the parent, even when no
// item changed.
TEST_F(CtlImeWindows, NewControlsOrANewLabelLayTheWindowOutAgain) {
    struct Case {
        const char* name;
        uint32_t vertical;
        int32_t before, after;  // the selection, on the page of five from 5
    };
    const Case cases[] = {
        {"a selection brings the page buttons", 0, -1, 6},
        {"the label grows a digit", 0, 8, 9},
        {"a selection brings the scroll bar", 1, -1, 6},
    };
    const Vec2 unbounded = {FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCand();
        FrameSetRectEx(m_cand, {10, 10}, {400, 40}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        SetPage({c.vertical, 20, 1, c.before, 5, 5, 5, Letters(5)});
        FrameLayoutPass();
        s_testFrameCalls.clear();
        SetPage({c.vertical, 20, 1, c.after, 5, 5, 5, Letters(5)});
        FrameLayoutPass();
        const bool told = std::any_of(s_testFrameCalls.begin(), s_testFrameCalls.end(), [&](const TestFrameCall& call) {
            return call.proc == 0 && call.msgId == FRAME_MSG_CHILD_NOTIFY && call.notifyFrame == m_cand &&
                   call.notifyCode == FRAME_NOTIFY_LAYOUT;
        });
        EXPECT_TRUE(told);
        if (c.vertical) {
            const float bar = FrameMeasure(Child(SCROLL), unbounded).x;
            EXPECT_EQ(RectIn(Child(SCROLL)), (FrameBox{400 - bar, 0, 400, 40}));
            EXPECT_EQ(RectIn(Item(0)).x1, 400 - bar);
        } else {
            const float label = FrameMeasure(Child(LABEL), unbounded).x;
            const float next = FrameMeasure(Child(NEXT), unbounded).x;
            const float prev = FrameMeasure(Child(PREV), unbounded).x;
            EXPECT_EQ(RectIn(Child(LABEL)), (FrameBox{400 - label, 0, 400, 40}));
            EXPECT_EQ(RectIn(Child(NEXT)), (FrameBox{400 - label - 6 - next, 0, 400 - label - 6, 40}));
            EXPECT_EQ(RectIn(Child(PREV)),
                      (FrameBox{400 - label - 6 - next - prev, 0, 400 - label - 6 - next, 40}));
        }
        FrameDestroy(m_cand);
    }
}

TEST_F(CtlImeWindows, AHorizontalRowStopsAtTheRoomLeft) {
    MakeCand();
    FrameSetRectEx(m_cand, {10, 10}, {100, 30}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    SetPage({0, 5, 1, -1, 0, 3, 3, {u"aaaa", u"bbbb", u"cccc"}});
    FrameLayoutPass();
    const float label = FrameMeasure(Child(LABEL), {100, 30}).x;
    const float first = FrameMeasure(Item(0), {100, 30}).x;
    const float room = 100 - label - 6;
    ASSERT_LT(first, room);
    ASSERT_GT(2 * first, room);
    // The first at its width, the second cut to the room left; the row ends there.
    EXPECT_EQ(RectIn(Item(0)), (FrameBox{0, 0, first, 30}));
    EXPECT_EQ(RectIn(Item(1)), (FrameBox{first, 0, room, 30}));
}

TEST_F(CtlImeWindows, ASkinSuppliesTheMetrics) {
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId != CTL_IME_CAND_MSG_GET_METRICS)
            return false;
        CtlImeCandMetrics& metrics = *(CtlImeCandMetrics*)lparam;
        EXPECT_EQ(metrics.prevPageGap, 2);
        EXPECT_EQ(metrics.scrollGap, 0);
        EXPECT_EQ(metrics.labelGap, 6);
        EXPECT_EQ(metrics.numberWidthHorizontal, 16);
        EXPECT_EQ(metrics.minWidthVertical, 60);
        EXPECT_EQ(metrics.numberWidthVertical, 24);
        EXPECT_EQ(metrics.scrollProc, CtlScrollProc);
        EXPECT_EQ(metrics.labelProc, CtlTextProc);
        metrics.labelProc = TestFrameProc<3>;
        metrics.labelGap = 30;
        metrics.numberWidthHorizontal = 40;
        metrics.minWidthVertical = 200;
        return true;
    };
    s_testFrameClasses[3].base = CtlTextProc;
    MakeCand(true);
    EXPECT_TRUE(FrameHasClass(Child(LABEL), TestFrameProc<3>));
    SetPage({0, 20, 1, -1, 0, 2, 2, {u"ab", u"c"}});
    EXPECT_EQ(ItemNumber(0).columnWidth, 40);
    const Vec2 unbounded = {FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
    const float items = FrameMeasure(Item(0), unbounded).x + FrameMeasure(Item(1), unbounded).x;
    EXPECT_EQ(Measured(m_cand).x, items + 30 + FrameMeasure(Child(LABEL), unbounded).x);
    SetPage({1, 20, 1, -1, 0, 2, 2, {u"ab", u"c"}});
    EXPECT_EQ(Measured(m_cand).x, 200);
}

// The input method's data is outside input: a page of more than ten shows its first ten,
// and strings are read only within the bytes given.
TEST_F(CtlImeWindows, APageTooLargeOrStringsTooShortAreReadWithinBounds) {
    MakeCand();
    std::vector<std::u16string> twelve;
    for (unsigned i = 0; i < 12; ++i)
        twelve.push_back(u"s" + std::u16string(1, (char16_t)(u'a' + i)));
    LogLines();
    SetPage({1, 30, 1, 11, 0, 12, 12, twelve});
    const std::vector<std::u16string> logged = LogLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(u"a candidate page of 12 (12 shown) cut to 10"), std::u16string::npos)
        << testing::PrintToString(logged[0]);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(FrameIsShown(Item(i))) << i;
        EXPECT_TRUE(FrameIsEnabled(Item(i))) << i;
        EXPECT_EQ(ItemText(i), twelve[i]) << i;
    }
    EXPECT_EQ(Selected(), std::vector<uint32_t>{});  // the eleventh is not on the shown page
    // The scroll bar after the items is still the scroll bar.
    EXPECT_TRUE(FrameIsShown(Child(SCROLL)));
    uint32_t size = 0;
    FrameSendMessage(Child(SCROLL), CTL_SCROLL_MSG_GET_SIZE, 0, (uintptr_t)&size);
    EXPECT_EQ(size, 12u);

    struct Case {
        const char* name;
        int32_t bytes;
        std::vector<std::u16string> texts;
    };
    const Case cases[] = {
        {"all there", -1, {u"first", u"second", u"third"}},
        {"the second cut", 2 * 9, {u"first", u"sec", u""}},
        {"the second's terminator missing", 2 * 12, {u"first", u"second", u""}},
        {"nothing given", 0, {u"", u"", u""}},
        {"an odd byte", 3, {u"f", u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPage({0, 3, 1, 0, 0, 3, 3, {u"first", u"second", u"third"}}, c.bytes);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(ItemText(i), c.texts[i]) << i;
    }
}

TEST_F(CtlImeWindows, TheCandidateWindowStopsOnMisuse) {
    MakeCand();
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(m_cand), FRAME_MSG_CREATED, 0, 0), "!*hdr.param");
    EXPECT_ASSERT(FrameSendMessage(m_cand, CTL_IME_CAND_MSG_SET_DATA, 0, 0), "candidates");
    // Before its record exists there is nothing to lay out.
    s_testFrameClasses[2].base = CtlImeCandProc;
    s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CREATE) {
            Vec2 size;
            FrameMeasureMsg msg = {10, 10, &size};
            IFrameSendMessage(IFrameGet(hdr.frameId), FRAME_MSG_MEASURE, (uintptr_t)&msg, 0);
        }
        (void)wparam;
        return false;
    };
    EXPECT_ASSERT(FrameCreate(m_parent, 0, 0, TestFrameProc<2>, 0, nullptr), "ptr");
}

// ---- Reading window

namespace {

class CtlImeReading : public CtlImeWindows {
protected:
    struct Drawn {
        std::u16string text;
        std::vector<float> rect;
        uint32_t flags;
    };

    // A skin that lays each string out as 10 units a character and one line of 20, and
    // records what it is asked to draw.
    uint32_t MakeReading() {
        s_testFrameClasses[2].base = CtlImeReadingProc;
        s_testFrameClasses[2].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == CTL_IME_READING_MSG_RENDER_TEXT) {
                const TextLayoutRequest& r = *(const TextLayoutRequest*)wparam;
                m_drawn.push_back({r.text, {r.rect[0], r.rect[1], r.rect[2], r.rect[3]}, r.layoutFlags});
                const float width = 10.0f * std::u16string(r.text).size();
                float* b = r.params->bounds;
                b[0] = r.rect[0], b[1] = r.rect[3] - 20, b[2] = r.rect[0] + width, b[3] = r.rect[3];
                return true;
            }
            if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
                const FrameRenderContentMsg& r = *(const FrameRenderContentMsg*)wparam;
                m_backs.push_back({r.element, r.layer, {r.rect[0], r.rect[1], r.rect[2], r.rect[3]}});
                return true;
            }
            return false;
        };
        m_reading = FrameCreate(m_parent, 0, 0, TestFrameProc<2>, 0, nullptr);
        return m_reading;
    }
    void SetReading(uint32_t horizontal, const std::vector<std::u16string>& strings, int32_t selection = -1,
                    int32_t stringBytes = -1, uint32_t count = 0) {
        m_strings = Joined(strings);
        const uint32_t bytes = stringBytes < 0 ? (uint32_t)(m_strings.size() * 2) : (uint32_t)stringBytes;
        const CtlImeReadingData data = {horizontal, count ? count : (uint32_t)strings.size(), selection, bytes,
                                        m_strings.data()};
        FrameSendMessage(m_reading, CTL_IME_READING_MSG_SET_DATA, (uintptr_t)&data, 0);
    }
    std::vector<std::u16string> DrawnTexts() const {
        std::vector<std::u16string> texts;
        for (const Drawn& d : m_drawn)
            texts.push_back(d.text);
        return texts;
    }
    float TextWidth(const char16_t* text) {
        const float rect[4] = {0, 0, FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED};
        float size[2];
        FrameMeasureText(size, m_reading, text, -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0,
                         nullptr);
        return size[0];
    }

    struct Back {
        uint32_t element, layer;
        std::vector<float> rect;
    };
    uint32_t m_reading = 0;
    std::vector<Drawn> m_drawn;
    std::vector<Back> m_backs;
};

}  // namespace

TEST_F(CtlImeReading, KeepsTwentyStringsAndLaysThemOutInARow) {
    MakeReading();
    std::vector<std::u16string> strings;
    for (unsigned i = 0; i < 25; ++i)
        strings.push_back(std::u16string(i % 3 + 1, (char16_t)(u'A' + i)));
    SetReading(1, strings, 2);
    Build(m_reading, FRAME_CONTENT_ALL_LAYERS, 600, 20);
    ASSERT_EQ(m_drawn.size(), 20u);
    EXPECT_EQ(DrawnTexts(), std::vector<std::u16string>(strings.begin(), strings.begin() + 20));
    float x = 0;
    for (const Drawn& d : m_drawn) {
        EXPECT_EQ(d.rect, (std::vector<float>{x, 0, 600, 20})) << testing::PrintToString(d.text);
        EXPECT_EQ(d.flags, (uint32_t)(FRAME_TEXT_SINGLE_LINE | FRAME_TEXT_MIDDLE));
        x += 10.0f * d.text.size() + 3;
    }
    // The third string, "CCC" from 36, is backed in layer 4.
    ASSERT_EQ(m_backs.size(), 1u);
    EXPECT_EQ(m_backs[0].element, 1u);
    EXPECT_EQ(m_backs[0].layer, 4u);
    EXPECT_EQ(m_backs[0].rect, (std::vector<float>{36, 0, 66, 20}));
    // The measure: the twenty widths, 19 gaps of 3, one font height.
    float widths = 0;
    for (unsigned i = 0; i < 20; ++i)
        widths += TextWidth(strings[i].c_str());
    EXPECT_EQ(Measured(m_reading), (Vec2{widths + 57, FontHeight()}));
}

TEST_F(CtlImeReading, AColumnHasRoomForFourLines) {
    MakeReading();
    SetReading(0, {u"ka", u"ki"}, 1);
    const float line = FontHeight();
    EXPECT_EQ(Measured(m_reading), (Vec2{TextWidth(u"ka"), 4 * line + 6}));
    Build(m_reading, FRAME_CONTENT_ALL_LAYERS, 50, 100);
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[0].rect, (std::vector<float>{0, 0, 50, 100}));
    EXPECT_EQ(m_drawn[1].rect, (std::vector<float>{0, 0, 50, 78}));  // 2 under the first line's bottom
    EXPECT_EQ(m_drawn[1].flags, (uint32_t)FRAME_TEXT_SINGLE_LINE);
    ASSERT_EQ(m_backs.size(), 1u);
    EXPECT_EQ(m_backs[0].rect, (std::vector<float>{0, 58, 50, 78}));  // the whole width of the line
    // Five lines are counted as they are, with their gaps.
    SetReading(0, Letters(5));
    EXPECT_EQ(Measured(m_reading).y, 5 * line + 8);
    // No string in a row still measures a line.
    SetReading(1, {});
    EXPECT_EQ(Measured(m_reading), (Vec2{0, line}));
}

TEST_F(CtlImeReading, StringsAreReadWithinTheBytesGiven) {
    MakeReading();
    SetReading(1, {u"ga", u"gi", u"gu"}, -1, 2 * 4);
    Build(m_reading, 1u << FRAME_CONTENT_TEXT_LAYER, 200, 20);
    EXPECT_EQ(DrawnTexts(), (std::vector<std::u16string>{u"ga", u"g", u""}));
    // A count beyond the strings there are reads empty ones.
    m_drawn.clear();
    SetReading(1, {u"ga"}, -1, -1, 3);
    Build(m_reading, 1u << FRAME_CONTENT_TEXT_LAYER, 200, 20);
    EXPECT_EQ(DrawnTexts(), (std::vector<std::u16string>{u"ga", u"", u""}));
    EXPECT_TRUE(m_backs.empty());
}

TEST_F(CtlImeReading, BordersAndBackground) {
    MakeReading();
    FrameBorders borders = {};
    IFrameSendMessage(IFrameGet(m_reading), FRAME_MSG_GET_BORDERS, 0, (uintptr_t)&borders);
    EXPECT_EQ(borders.left, 3);
    EXPECT_EQ(borders.bottom, 2);
    EXPECT_EQ(borders.right, 3);
    EXPECT_EQ(borders.top, 2);
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(m_reading), FRAME_MSG_GET_BORDERS, 0, 0), "clientBorder");
    EXPECT_ASSERT(FrameSendMessage(m_reading, CTL_IME_READING_MSG_SET_DATA, 0, 0), "reading");
}
