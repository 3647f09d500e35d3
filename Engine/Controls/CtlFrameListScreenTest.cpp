// The frame list on a whole screen (TestScreen), in a process of its own: a list of text
// labels added out of order, sorted by their codes, one of them hidden, drawn against a
// committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

// The frame list below a lighter band, so that where it ends shows.
uint32_t ListBackProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlTestSolidProc<0xFF304860>(hdr, wparam, lparam);
}

// Under each label a band in a colour of its item code, so that the items' extents show.
uint32_t ItemBandProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        const uint32_t colors[6] = {0, 0xFF506070, 0xFF405848, 0xFF803030, 0xFF604878, 0xFF706040};
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, colors[FrameGetChildCode(hdr.frameId) % 6], 0);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

bool CodeAfter(uint32_t a, uint32_t b) {
    return FrameGetChildCode(a) > FrameGetChildCode(b);
}

}  // namespace

// Five labels added as 4, 1, 5, 3, 2 land as 1 to 5 from the top, each as tall as its
// text and as wide as the list (a band in a colour per code); label 3 is hidden and takes no
// room, so 4 follows 2 directly.
TEST_SCREEN(CtlFrameListScreen, LabelItemsSortedWithOneHidden) {
    // The middle size alone, as level 0.
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t back = FrameCreate(panel, 0, 0, ListBackProc, 0, nullptr);
    FrameSetRectEx(back, {40, 468}, {260, 260}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t list = FrameCreate(back, 0, 0, CtlFrameListProc, 0, nullptr);
    FrameSetPlacement(list, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 6, 6, 6, 6});
    CtlFrameListSetSortProc(list, CodeAfter);
    const char16_t* texts[6] = {nullptr, u"One", u"Two words", u"Three (hidden)", u"Four", u"Five, the last"};
    for (uint32_t code : {4u, 1u, 5u, 3u, 2u}) {
        const uint32_t label = CtlFrameListAddItem(list, 0, code, CtlTextProc, 0);
        ASSERT_NE(label, 0u);
        CtlTextSetText(label, texts[code]);
        FrameSubclass(label, ItemBandProc, 0);
    }
    CtlFrameListShowItem(list, 3, false);
    screen.Tick(2);
    // From the top in code order, no gaps, the hidden one left out.
    FrameBox rects[6];
    for (uint32_t code = 1; code <= 5; ++code)
        CtlFrameListGetItemRect(list, code, &rects[code]);
    const FrameBox client = FrameGetClientRect(list);
    EXPECT_EQ(rects[1].y1, client.y1 - client.y0);
    EXPECT_EQ(rects[2].y1, rects[1].y0);
    EXPECT_EQ(rects[4].y1, rects[2].y0);
    EXPECT_EQ(rects[5].y1, rects[4].y0);
    EXPECT_GT(rects[1].y1 - rects[1].y0, 0.0f);
    screen.ExpectPicture(CtlTestReference("frame-list-labels"));
    FrameDestroy(panel);
    screen.Tick();
}
