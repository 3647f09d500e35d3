// The card selector drawn on a whole screen (TestScreen, llvmpipe) against committed pictures
// (MG_UPDATE_PICTURES=1 writes them): the cards mid-way through their turn-in, and settled
// with the second selected and the third under the pointer. Four cards in four places: the
// outer two stand at the path's ends, beyond the screen's edges.

#include "Client/Ui/UiCardSelect.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrBuild.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

const UiCardSelectParams PARAMS = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

uint32_t MakeSelector() {
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t frame = FrameCreate(root, 0, 0, UiCardSelectProc, (uintptr_t)&PARAMS, nullptr);
    FrameSetRect(frame, {0, 0}, {640, 480});
    const uint32_t colours[] = {0xFFC04040, 0xFF40A040, 0xFF4060C0, 0xFFC0A030};
    for (uint32_t i = 0; i < 4; ++i) {
        HGrMaterial material = GrBuildColorMaterial(colours[i]);
        UiCardSelectAddMsg add = {1, (uintptr_t)material, 0, 0, 1, 1};
        FrameSendMessage(frame, UI_CARD_SELECT_MSG_ADD, (uintptr_t)&add, 0);
        HandleClose(material);
    }
    return frame;
}

TEST_SCREEN(UiCardSelectScreenTest, CardsTurnInAndSettle) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t frame = MakeSelector();
    screen.Tick(24);
    screen.ExpectPicture(Reference("card-select-turn-in"), 3, 400);
    FrameSendMessage(frame, UI_CARD_SELECT_MSG_SELECT, 1, 0);
    screen.MouseMove(375, 240);  // over the third card, which grows a little less than the selected one
    screen.Advance(3);
    screen.ExpectPicture(Reference("card-select-settled"), 3, 400);
    screen.Quit();
}

// A card's picture takes another material in place: the face in the middle of the blue card
// turns red, the cards beside it keep theirs.
TEST_SCREEN(UiCardSelectScreenTest, ACardsPictureIsReplacedInPlace) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t frame = MakeSelector();
    screen.Advance(3);
    auto at = [&](int x, int y) { return screen.Picture()[(size_t)y * screen.Width() + (size_t)x] & 0xFFFFFF; };
    const uint32_t blue = at(417, 285), green = at(100, 285);
    EXPECT_GT(blue & 0xFF, 0x80u) << std::hex << blue;
    HGrMaterial red = GrBuildColorMaterial(0xFFE02020);
    UiCardSelectPictureMsg picture = {2, (uintptr_t)red};
    FrameSendMessage(frame, UI_CARD_SELECT_MSG_SET_PICTURE, (uintptr_t)&picture, 0);
    HandleClose(red);  // the selector keeps its own reference
    screen.Tick(2);
    const uint32_t now = at(417, 285);
    EXPECT_GT((now >> 16) & 0xFF, 0xC0u) << std::hex << now;
    EXPECT_LT(now & 0xFF, 0x40u) << std::hex << now;
    EXPECT_EQ(at(100, 285), green);
    screen.Quit();
}

}  // namespace
