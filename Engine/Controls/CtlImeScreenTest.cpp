// The input-method windows on whole screens (TestScreen), each in a process of its own: the
// candidate window in a row and in a column beside a reading window, drawn against
// committed pictures (MG_UPDATE_PICTURES=1 writes them), and the page buttons clicked by
// the pointer pressing the page keys.

#include "Engine/Controls/CtlIme.h"

#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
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
constexpr uint32_t POPUP_STYLES = FRAME_STYLE_POPUP | FRAME_STYLE_SIZE_PARENT;
constexpr uint32_t KEY_PAGE_DOWN = 26, KEY_PAGE_UP = 27;

std::u16string Joined(const std::vector<std::u16string>& strings) {
    std::u16string joined;
    for (const std::u16string& s : strings)
        joined += s + u'\0';
    return joined;
}

uint32_t Panel() {
    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF406080>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return panel;
}

// The window at (x, y) from the bottom-left at the size it measures.
void PlaceMeasured(uint32_t frameId, float x, float y) {
    const Vec2 size = FrameMeasure(frameId, {FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED});
    FrameSetRectEx(frameId, {x, y}, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
}

void SetCandidates(uint32_t cand, const CtlImeCandData& page, const std::u16string& strings) {
    CtlImeCandData data = page;
    data.strings = strings.data();
    data.stringBytes = (uint32_t)(strings.size() * 2);
    FrameSendMessage(cand, CTL_IME_CAND_MSG_SET_DATA, (uintptr_t)&data, 0);
}

void SetReading(uint32_t reading, uint32_t horizontal, int32_t selection, const std::u16string& strings,
                uint32_t count) {
    const CtlImeReadingData data = {horizontal, count, selection, (uint32_t)(strings.size() * 2), strings.data()};
    FrameSendMessage(reading, CTL_IME_READING_MSG_SET_DATA, (uintptr_t)&data, 0);
}

int PixelY(float y) {
    return (int)HEIGHT - (int)y;
}

}  // namespace

// A row of nine places on the second page of 20: the third candidate selected ("12/20"),
// five empty disabled places, both page buttons and the label at the right; above it a
// reading window in a row with its second string marked.
TEST_SCREEN(CtlImeScreen, CandidatesInARow) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t panel = Panel();
    const uint32_t cand = FrameCreate(panel, POPUP_STYLES, 1, CtlImeCandProc, 0, nullptr);
    const std::u16string strings = Joined({u"han", u"kan", u"man", u"ran"});
    SetCandidates(cand, {0, 20, 1, 11, 9, 9, 4, 0, nullptr}, strings);
    PlaceMeasured(cand, 40, 500);
    const uint32_t reading = FrameCreate(panel, POPUP_STYLES, 2, CtlImeReadingProc, 0, nullptr);
    const std::u16string readings = Joined({u"ha", u"n", u"ka"});
    SetReading(reading, 1, 1, readings, 3);
    PlaceMeasured(reading, 40, 600);
    screen.Tick(2);
    screen.ExpectPicture(CtlTestReference("ime-candidates-row"));
    FrameDestroy(panel);
    screen.Tick();
}

// A column of five with the scroll bar at the right and the second selected, its highlight
// ending at the bar (beside the track: the thumb is drawn in the highlight's grey); beside
// it a reading window in a column of two strings, as tall as four lines.
TEST_SCREEN(CtlImeScreen, CandidatesInAColumn) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t panel = Panel();
    const uint32_t cand = FrameCreate(panel, POPUP_STYLES, 1, CtlImeCandProc, 0, nullptr);
    const std::u16string strings = Joined({u"alpha", u"beta", u"gamma", u"delta", u"epsilon"});
    SetCandidates(cand, {1, 12, 1, 6, 5, 5, 5, 0, nullptr}, strings);
    PlaceMeasured(cand, 40, 400);
    const uint32_t reading = FrameCreate(panel, POPUP_STYLES, 2, CtlImeReadingProc, 0, nullptr);
    const std::u16string readings = Joined({u"ka", u"ki"});
    SetReading(reading, 0, 0, readings, 2);
    PlaceMeasured(reading, 300, 400);
    screen.Tick(2);
    screen.ExpectPicture(CtlTestReference("ime-candidates-column"));
    FrameDestroy(panel);
    screen.Tick();
}

namespace {

std::vector<uint32_t> s_keys;

uint32_t KeyListenerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_KEY_DOWN)
        s_keys.push_back(((const FrameKeyDownMsg*)wparam)->key);
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

// The page buttons press Page Down and Page Up through the window's input, where the focus
// frame receives them.
TEST_SCREEN(CtlImeScreen, PageButtonsPressThePageKeys) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t panel = Panel();
    // The edit field that has the focus while the input method shows its candidates.
    const uint32_t listener = FrameCreate(panel, 0, 0, KeyListenerProc, 0, nullptr);
    FrameSetRectEx(listener, {40, 540}, {200, 20}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t cand = FrameCreate(panel, POPUP_STYLES, 1, CtlImeCandProc, 0, nullptr);
    const std::u16string strings = Joined({u"a", u"b", u"c"});
    SetCandidates(cand, {0, 9, 1, 4, 3, 3, 3, 0, nullptr}, strings);
    PlaceMeasured(cand, 40, 500);
    screen.Tick();
    FrameSetFocus(listener);
    for (uint32_t code : {CTL_IME_CAND_CHILD_NEXT_PAGE, CTL_IME_CAND_CHILD_PREV_PAGE}) {
        const FrameBox button = FrameGetFrameRect(FrameGetChild(cand, code));
        const int x = (int)((button.x0 + button.x1) / 2), y = PixelY((button.y0 + button.y1) / 2);
        screen.MouseMove(x, y);
        screen.MouseDown(0, x, y);
        screen.MouseUp(0, x, y);
        screen.Tick(2);
    }
    EXPECT_EQ(s_keys, (std::vector<uint32_t>{KEY_PAGE_DOWN, KEY_PAGE_UP}));
    FrameDestroy(panel);
    screen.Tick();
}
