// Tab pages on a whole screen (TestScreen), in a process of their own: a control whose tabs
// shrink to fit its width, with its second page picked by a click; one whose tabs wrap into
// two rows; and one with a single page whose tab is hidden. Drawn against a committed
// picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlPage.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

// A frame filled with the colour of its create param.
uint32_t FillProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        *hdr.param = *(const uintptr_t*)wparam;
        return 0;
    case FRAME_MSG_DESTROY:
        *hdr.param = 0;
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, (uint32_t)*hdr.param, 0);
        return 0;
    }
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

// The skin: tabs 26 high, 3 apart after an inset of 6, and 4 units above the page.
uint32_t SkinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_PAGE_MSG_GET_METRICS) {
        *(CtlPageMetrics*)lparam = {nullptr, nullptr, 6, 3, 4, 26, 0};
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t Place(uint32_t frameId, float x, float y, float w, float h) {
    FrameSetRectEx(frameId, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return frameId;
}

uint32_t MakeControl(uint32_t panel, uint32_t style, float x, float y, float w, float h) {
    const uint32_t control = FrameCreate(panel, style, 0, CtlPageProc, 0, nullptr);
    FrameSubclass(control, SkinProc, 0);
    return Place(control, x, y, w, h);
}

const uint32_t PAGE_COLORS[] = {0xFF503028, 0xFF285030, 0xFF283C60, 0xFF504820, 0xFF402850};

// A coloured page with a label of its own and a labelled tab.
uint32_t AddPage(uint32_t control, int32_t code, const char16_t* tabLabel) {
    const uint32_t page = CtlPageAddPage(control, 0, 0, code, FillProc, PAGE_COLORS[code % 5]);
    CtlBtnSetText(FrameGetChild(control, (uint32_t)~code), tabLabel);
    const uint32_t label = FrameCreate(page, 0, 0, CtlTextProc, 0, nullptr);
    FrameSetPlacement(label, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 10, 10, 10, 10});
    CtlTextSetText(label, (std::u16string(u"Page of ") + tabLabel).c_str());
    return page;
}

// Client pixels from the top-left of a point in root units (one unit a pixel).
int PixelY(float y) {
    return (int)HEIGHT - 1 - (int)y;
}

uint32_t PanelColorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, 0xFF203848, 0);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

TEST_SCREEN(CtlPageScreen, TabPagesFittedWrappedAndSingle) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t panel = Place(FrameCreate(0, 0, 0, PanelColorProc, 0, nullptr), 0, 0, WIDTH, HEIGHT);

    // Four long labels in 230 units: the tabs shrink to share the row.
    const uint32_t fitted = MakeControl(panel, 0, 20, 468, 230, 280);
    const char16_t* fittedTabs[] = {u"General settings", u"Sound", u"Graphics and display", u"Keys"};
    for (int32_t code = 0; code < 4; ++code)
        AddPage(fitted, code, fittedTabs[code]);

    // Five tabs that do not fit 200 units go on in a second row.
    const uint32_t wrapped = MakeControl(panel, CTL_PAGE_STYLE_WRAP_TABS, 300, 468, 200, 280);
    const char16_t* wrappedTabs[] = {u"Party", u"Guild", u"Alliance", u"Friends", u"Ignored"};
    for (int32_t code = 0; code < 5; ++code)
        AddPage(wrapped, code, wrappedTabs[code]);
    FrameSendMessage(wrapped, CTL_PAGE_MSG_SELECT, 3, 0);
    FrameSendMessage(wrapped, CTL_PAGE_MSG_DISABLE_PAGE, 4, 0);

    // One page alone: no tab, the page fills the control.
    const uint32_t single = MakeControl(panel, CTL_PAGE_STYLE_HIDE_SINGLE_TAB, 540, 468, 280, 280);
    AddPage(single, 0, u"Alone");

    screen.Tick();
    // Pick the fitted control's second tab by a click.
    const FrameBox tab = FrameGetFrameRect(FrameGetChild(fitted, (uint32_t)~1));
    const int x = (int)(tab.x0 + tab.x1) / 2, y = PixelY((tab.y0 + tab.y1) / 2);
    screen.MouseMove(x, y);
    screen.MouseDown(0, x, y);
    screen.MouseUp(0, x, y);
    screen.MouseMove(5, 5);
    screen.Tick(3);
    int32_t current = -1;
    FrameSendMessage(fitted, CTL_PAGE_MSG_GET_CURRENT, 0, (uintptr_t)&current);
    EXPECT_EQ(current, 1);
    screen.ExpectPicture(CtlTestReference("page-tabs"));
    FrameDestroy(panel);
    screen.Tick();
}
