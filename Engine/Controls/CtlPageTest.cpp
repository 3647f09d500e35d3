// Tab pages on real frames: tabs fitted into the width or wrapped, pages selected by clicks
// and messages with their notifies, the single-tab skin replaced when a second page comes,
// and the control's measure. The tabs' skin answers their widths, the control's skin the
// metrics.

#include "Engine/Controls/CtlPage.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Tests/Support/TestLayout.h"

#include <map>
#include <vector>

namespace {

std::map<uint32_t, float> s_tabWidths;
CtlPageMetrics s_metrics;

uint32_t TabSkinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        auto it = s_tabWidths.find(hdr.frameId);
        *msg.size = {it == s_tabWidths.end() ? 10 : it->second, 18};
        return 0;
    }
    // No button borders: the measured widths are the table's.
    if (hdr.msgId == FRAME_MSG_GET_BORDERS)
        return 0;
    return FrameDefProc(hdr, wparam, lparam);
}

// The control's skin: s_metrics, its tab proc replaced by TabSkinProc.
uint32_t MetricsSkinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_PAGE_MSG_GET_METRICS) {
        *(CtlPageMetrics*)lparam = s_metrics;
        ((CtlPageMetrics*)lparam)->tabProc = TabSkinProc;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// Distinct skins for one tab and for several.
uint32_t SinglePageSkin(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
uint32_t SingleTabSkin(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
uint32_t MultiPageSkin(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}
uint32_t MultiTabSkin(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t ReskinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_PAGE_MSG_GET_METRICS) {
        const bool single = wparam != 0;
        *(CtlPageMetrics*)lparam = {single ? SinglePageSkin : MultiPageSkin, single ? SingleTabSkin : MultiTabSkin,
                                    0, 1, 0, 20, 0};
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

struct PageNotice {
    uint32_t code;
    uintptr_t data;
    CtlPageNotify page;
};

class CtlPageTest : public LayoutFixture {
protected:
    static constexpr float CTL_W = 150;
    static constexpr float CTL_H = 100;

    void SetUp() override {
        LayoutFixture::SetUp();
        s_metrics = {nullptr, nullptr, 0, 1, 0, 20, 0};
        s_tabWidths.clear();
        s_notices.clear();
        // Class 0 answers sizes and keeps the control's notifies with their data.
        s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                           uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
                const FrameNotification& n = *(const FrameNotification*)wparam;
                if (n.code == CTL_PAGE_NOTIFY_PAGE)
                    s_notices.push_back({n.code, 0, *(const CtlPageNotify*)n.data});
                else if (n.code >= FRAME_NOTIFY_EX && n.frameId == s_control)
                    s_notices.push_back({n.code, n.data, {}});
                return false;
            }
            return AnswerSize(hdr, wparam, lparam);
        };
        m_parentId = MakeLaidOut(m_rootId, 0, 0, 400, 300);
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        s_control = 0;
    }

    uint32_t MakeControl(uint32_t style, FrameProc skin = MetricsSkinProc) {
        s_control = FrameCreate(m_parentId, style, 0, CtlPageProc, 0, nullptr);
        FrameSubclass(s_control, skin, 0);
        FrameSetRect(s_control, {0, 0}, {CTL_W, CTL_H});
        return s_control;
    }
    // A page of class 0 and its tab, the tab answering width.
    uint32_t AddPage(int32_t code, float tabWidth = 10) {
        const uint32_t page = CtlPageAddPage(s_control, 0, 0, code, TestFrameProc<0>, 0);
        s_tabWidths[Tab(code)] = tabWidth;
        return page;
    }
    static uint32_t Tab(int32_t code) { return FrameGetChild(s_control, (uint32_t)~code); }
    static int32_t Current() {
        int32_t code = -2;
        FrameSendMessage(s_control, CTL_PAGE_MSG_GET_CURRENT, 0, (uintptr_t)&code);
        return code;
    }
    static std::vector<uint32_t> NoticeCodes() {
        std::vector<uint32_t> codes;
        for (const PageNotice& notice : s_notices)
            codes.push_back(notice.code);
        return codes;
    }

    uint32_t m_parentId = 0;
    static inline uint32_t s_control = 0;
    static inline std::vector<PageNotice> s_notices;
};

struct FitCase {
    std::vector<float> measured;
    float width;
    float gap;
    float inset;
    float minWidth;
    std::vector<float> widths;
};

const FitCase FIT_CASES[] = {
    // Caps tried: 100, 60, then the equal share 50.
    {{100, 60, 40}, 150, 1, 0, 0, {50, 50, 40}},
    {{30, 40}, 150, 1, 0, 0, {30, 40}},
    // The widest two cut to the next width, which fits.
    {{100, 50, 20}, 130, 0, 0, 0, {50, 50, 20}},
    // The inset takes room first; the minimum width holds against the cap.
    {{100, 100, 10}, 90, 0, 30, 25, {25, 25, 25}},
    // No room at all, not even for the gaps: the cap is 0 and the search ends.
    {{10, 10}, 0, 1, 0, 0, {0, 0}},
};

TEST_F(CtlPageTest, TabsShrinkToFitOneRow) {
    for (const FitCase& c : FIT_CASES) {
        s_metrics = {nullptr, nullptr, c.inset, c.gap, 0, 20, c.minWidth};
        const uint32_t control = MakeControl(0);
        FrameSetRect(control, {0, 0}, {c.width, CTL_H});
        for (unsigned i = 0; i < c.measured.size(); ++i)
            AddPage((int32_t)i, c.measured[i]);
        FrameLayoutPass();
        float x = c.inset;
        for (unsigned i = 0; i < c.widths.size(); ++i) {
            const FrameBox rect = LocalRect(Tab((int32_t)i));
            EXPECT_EQ(rect.x0, x) << "tab " << i << " in " << c.width;
            // A rect of width 0 leaves the frame its own width.
            if (c.widths[i] > 0) {
                EXPECT_EQ(rect, (FrameBox{x, CTL_H - 20, x + c.widths[i], CTL_H})) << "tab " << i << " in " << c.width;
            }
            x += c.widths[i] + c.gap;
        }
        FrameDestroy(control);
    }
}

TEST_F(CtlPageTest, TabsWrapIntoRowsAndThePagesTakeWhatIsLeft) {
    s_metrics = {nullptr, nullptr, 0, 1, 4, 20, 0};
    const uint32_t control = MakeControl(CTL_PAGE_STYLE_WRAP_TABS);
    FrameSetRect(control, {0, 0}, {130, CTL_H});
    std::vector<uint32_t> pages;
    for (int32_t code = 0; code < 3; ++code)
        pages.push_back(AddPage(code, 60));
    s_testMeasure[pages[0]] = {100, 50};
    s_testMeasure[pages[2]] = {120, 30};
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(Tab(0)), (FrameBox{0, 80, 60, 100}));
    EXPECT_EQ(LocalRect(Tab(1)), (FrameBox{61, 80, 121, 100}));
    EXPECT_EQ(LocalRect(Tab(2)), (FrameBox{0, 60, 60, 80}));
    // Below the second row less the page gap.
    EXPECT_EQ(LocalRect(pages[0]), (FrameBox{0, 0, 130, 56}));
    // The widest and tallest page and two tab rows.
    EXPECT_EQ(FrameMeasure(control, {0, 0}), (Vec2{120, 90}));
}

TEST_F(CtlPageTest, TheMeasureFollowsTheCurrentPageWhenFitted) {
    MakeControl(CTL_PAGE_STYLE_FIT_PAGE_HEIGHT | CTL_PAGE_STYLE_FIT_PAGE_WIDTH);
    s_testMeasure[AddPage(0)] = {60, 30};
    s_testMeasure[AddPage(1)] = {90, 70};
    EXPECT_EQ(FrameMeasure(s_control, {0, 0}), (Vec2{60, 50}));
    FrameSendMessage(s_control, CTL_PAGE_MSG_SELECT, 1, 0);
    EXPECT_EQ(FrameMeasure(s_control, {0, 0}), (Vec2{90, 90}));

    const uint32_t largest = MakeControl(0);
    s_testMeasure[AddPage(0)] = {60, 30};
    s_testMeasure[AddPage(1)] = {90, 70};
    EXPECT_EQ(FrameMeasure(largest, {0, 0}), (Vec2{90, 90}));
}

TEST_F(CtlPageTest, TheFirstPageIsCurrentAtOnceAndClicksSelectWithANotify) {
    MakeControl(0);
    const uint32_t first = AddPage(0);
    EXPECT_EQ(Current(), 0);
    const uint32_t second = AddPage(5);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(s_notices.empty());
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_FALSE(FrameIsShown(second));
    EXPECT_EQ(CtlBtnIsChecked(Tab(0)), 1);
    EXPECT_EQ(CtlPageGetPageFrame(s_control, 5), second);
    EXPECT_EQ(CtlPageGetPageCode(s_control, ~5), 5);

    FrameSendMessage(Tab(5), CTL_BTN_MSG_CLICK, 0, 0);
    ASSERT_EQ(NoticeCodes(), (std::vector<uint32_t>{CTL_PAGE_NOTIFY_SELECT}));
    EXPECT_EQ(s_notices[0].data, 5u);
    EXPECT_EQ(Current(), 5);
    EXPECT_FALSE(FrameIsShown(first));
    EXPECT_TRUE(FrameIsShown(second));
    EXPECT_EQ(CtlBtnIsChecked(Tab(0)), 0);
    EXPECT_EQ(CtlBtnIsChecked(Tab(5)), 1);
    // The current tab is drawn over the others.
    EXPECT_EQ(FrameGetRelative(s_control, FRAME_RELATION_DEPTH_LAST, 0), Tab(5));

    // Clicking the current tab again changes nothing.
    s_notices.clear();
    FrameSendMessage(Tab(5), CTL_BTN_MSG_CLICK, 0, 0);
    EXPECT_TRUE(s_notices.empty());

    // A disabled tab stays visible and its page can still be selected by message.
    FrameSendMessage(s_control, CTL_PAGE_MSG_DISABLE_PAGE, 0, 0);
    EXPECT_FALSE(CtlPageIsPageEnabled(s_control, 0));
    EXPECT_TRUE(CtlPageIsPageEnabled(s_control, 5));
    EXPECT_TRUE(FrameIsShown(Tab(0)));
    FrameSendMessage(s_control, CTL_PAGE_MSG_SELECT, 0, 0);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(s_notices.empty());
    FrameSendMessage(s_control, CTL_PAGE_MSG_ENABLE_PAGE, 0, 0);
    EXPECT_TRUE(CtlPageIsPageEnabled(s_control, 0));
    // No tab: nothing to disable.
    FrameSendMessage(s_control, CTL_PAGE_MSG_DISABLE_PAGE, 9, 0);

    // A page's own notify reaches the parent wrapped.
    FrameNotify(first, 12, 1234, 0);
    ASSERT_EQ(NoticeCodes(), (std::vector<uint32_t>{CTL_PAGE_NOTIFY_PAGE}));
    EXPECT_EQ(s_notices[0].page.pageCode, 0);
    EXPECT_EQ(s_notices[0].page.code, 12u);
    EXPECT_EQ(s_notices[0].page.data, 1234u);
}

TEST_F(CtlPageTest, ASingleTabIsHiddenUntilASecondPageReskinsTheFirst) {
    MakeControl(CTL_PAGE_STYLE_HIDE_SINGLE_TAB, ReskinProc);
    const uint32_t first = AddPage(0);
    FrameLayoutPass();
    EXPECT_FALSE(FrameIsShown(Tab(0)));
    EXPECT_TRUE(FrameHasClass(first, SinglePageSkin));
    EXPECT_TRUE(FrameHasClass(Tab(0), SingleTabSkin));
    EXPECT_EQ(LocalRect(first), (FrameBox{0, 0, CTL_W, CTL_H}));
    s_testMeasure[first] = {70, 40};
    EXPECT_EQ(FrameMeasure(s_control, {0, 0}), (Vec2{70, 40}));

    const uint32_t second = AddPage(1);
    FrameLayoutPass();
    for (int32_t code : {0, 1}) {
        EXPECT_TRUE(FrameIsShown(Tab(code))) << code;
        EXPECT_TRUE(FrameHasClass(Tab(code), MultiTabSkin)) << code;
        EXPECT_FALSE(FrameHasClass(Tab(code), SingleTabSkin)) << code;
    }
    EXPECT_TRUE(FrameHasClass(first, MultiPageSkin));
    EXPECT_FALSE(FrameHasClass(first, SinglePageSkin));
    EXPECT_TRUE(FrameHasClass(second, MultiPageSkin));
    EXPECT_EQ(LocalRect(first), (FrameBox{0, 0, CTL_W, CTL_H - 20}));
    EXPECT_EQ(FrameMeasure(s_control, {0, 0}), (Vec2{70, 60}));
}

using CtlPageDeathTest = CtlPageTest;

TEST_F(CtlPageDeathTest, MisuseStops) {
    MakeControl(0);
    AddPage(0);
    EXPECT_DEATH(CtlPageAddPage(s_control, 0, 0, -3, TestFrameProc<0>, 0), "!IsBtnCode\\(item.code\\)");
    EXPECT_DEATH(FrameSendMessage(s_control, CTL_PAGE_MSG_GET_CURRENT, 0, 0), "code");
    EXPECT_DEATH(FrameSendMessage(s_control, CTL_PAGE_MSG_GET_PAGE_FRAME, 0, 0), "itemFrame");
    EXPECT_DEATH(CtlPageGetPageCode(s_control, 2), "IsBtnCode\\(btnCode\\)");
    EXPECT_DEATH(CtlPageIsPageEnabled(s_control, 4), "btnFrame");
    EXPECT_DEATH(FrameSendMessage(s_control, CTL_PAGE_MSG_SELECT, (uintptr_t)(int32_t)-2, 0), "!IsBtnCode\\(pageCode\\)");
}

}  // namespace
