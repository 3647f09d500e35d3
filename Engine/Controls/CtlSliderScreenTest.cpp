// The slider and the progress bar on whole screens (TestScreen), each in a process of its
// own: both horizontal and vertical, with and without text, against a committed picture
// (MG_UPDATE_PICTURES=1 writes it), and a thumb dragged by the pointer that is drawn at
// whole values only.

#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlSlider.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;
constexpr uint32_t THUMB_LAYER = 5, BAR_LAYER = 4;

uint32_t Place(uint32_t frameId, float x, float y, float w, float h) {
    FrameSetRectEx(frameId, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return frameId;
}

// Client pixels from the top-left of a point in root units (one unit a pixel).
int PixelY(float y) {
    return (int)HEIGHT - 1 - (int)y;
}

uint32_t Slider(uint32_t panel, uint32_t style, CtlSliderRange range, int32_t value) {
    const uint32_t id = FrameCreate(panel, style, 0, CtlSliderProc, (uintptr_t)&range, nullptr);
    FrameSendMessage(id, CTL_SLIDER_MSG_SET_VALUE, (uintptr_t)(intptr_t)value, 0);
    return id;
}

// A progress bar on a dark cell of the same rect, so that its unfilled part shows.
uint32_t Progress(uint32_t panel, uint32_t style, uint32_t curr, uint32_t max, float x, float y, float w, float h) {
    Place(FrameCreate(panel, 0, 0, CtlTestSolidProc<0xFF101820>, 0, nullptr), x, y, w, h);
    const uint32_t id = FrameCreate(panel, style, 0, CtlProgressProc, 0, nullptr);
    FrameSendMessage(id, CTL_PROGRESS_MSG_SET_MAX, max, 0);
    FrameSendMessage(id, CTL_PROGRESS_MSG_SET_VALUE, curr, 0);
    return Place(id, x, y, w, h);
}

const GrMatrix& PartTransform(uint32_t frameId, uint32_t layer) {
    const TArray<HGrModel>& models = IFrameContentGetLayer(IFrameGet(frameId), layer);
    EXPECT_EQ(models.Count(), 1u);
    return *IGrModelGetPartTransform(IGrModelGet(models[0]), 0);
}

}  // namespace

// From the top: a slider at 3 of 10, a disabled one at 7, a one-value slider; progress
// bars with the percent, the value and no text; on the right a vertical slider at 6 of 10
// and two vertical bars (one with the percent style, which shows no text).
TEST_SCREEN(CtlSliderScreen, SlidersAndProgressBarsHorizontalAndVertical) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t panel = Place(FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF203848>, 0, nullptr), 0, 0, WIDTH, HEIGHT);
    Place(Slider(panel, 0, {0, 10}, 3), 20, 728, 204, 16);
    FrameEnable(Place(Slider(panel, 0, {0, 10}, 7), 20, 698, 204, 16), false);
    const uint32_t single = Place(Slider(panel, 0, {4, 4}, 4), 20, 668, 204, 16);
    Progress(panel, CTL_PROGRESS_STYLE_PERCENT_TEXT, 1, 3, 20, 608, 240, 28);
    Progress(panel, CTL_PROGRESS_STYLE_VALUE_TEXT, 2, 5, 20, 568, 240, 28);
    Progress(panel, 0, 3, 4, 20, 528, 240, 28);
    Progress(panel, CTL_PROGRESS_STYLE_PERCENT_TEXT, 0, 0, 20, 488, 240, 28);
    Place(Slider(panel, CTL_SLIDER_STYLE_VERTICAL, {0, 10}, 6), 320, 588, 16, 156);
    const uint32_t vertical = Progress(panel, CTL_PROGRESS_STYLE_PERCENT_TEXT, 1, 4, 380, 588, 28, 156);
    Progress(panel, 0, 3, 4, 440, 588, 28, 156);
    screen.Tick(2);
    // The one-value slider keeps its thumb at the start.
    EXPECT_EQ(PartTransform(single, THUMB_LAYER).m[0][3], 0.0f);
    // The vertical bar's model is turned a quarter: x = -v, y = u.
    const GrMatrix& turn = PartTransform(vertical, BAR_LAYER);
    EXPECT_EQ(turn.m[0][1], -1.0f);
    EXPECT_EQ(turn.m[1][0], 1.0f);
    screen.ExpectPicture(CtlTestReference("slider-progress"));
    FrameDestroy(panel);
    screen.Tick();
}

// A thumb dragged by the pointer moves by whole values (10 units each over a travel of 100)
// without a rebuild of its layer, and the release leaves it on the value.
TEST_SCREEN(CtlSliderScreen, ADraggedThumbIsDrawnAtWholeValues) {
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t panel = Place(FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF203848>, 0, nullptr), 0, 0, WIDTH, HEIGHT);
    const float x0 = 100, y0 = 200;
    const uint32_t slider = Place(Slider(panel, 0, {0, 10}, 0), x0, y0, 104, 16);
    screen.Tick(2);
    const int y = PixelY(y0 + 8);
    screen.MouseMove((int)x0 + 2, y);
    screen.MouseDown(0, (int)x0 + 2, y);
    screen.Tick();
    struct Step {
        int dx;
        float offset;
    };
    for (const Step& step : {Step{13, 10}, Step{14, 10}, Step{17, 20}, Step{46, 50}}) {
        screen.MouseMove((int)x0 + 2 + step.dx, y);
        screen.Tick();
        EXPECT_EQ(IFrameGet(slider)->content.m_invalidLayers, 0u) << step.dx;
        EXPECT_EQ(PartTransform(slider, THUMB_LAYER).m[0][3], step.offset) << step.dx;
    }
    screen.MouseUp(0, (int)x0 + 2 + 46, y);
    screen.Tick();
    int32_t value = -1;
    FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(PartTransform(slider, THUMB_LAYER).m[0][3], 50.0f);
    FrameDestroy(panel);
    screen.Tick();
}
