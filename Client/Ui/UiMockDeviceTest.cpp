// The mock device's bezel: each of the nine pieces held at its anchor of the frame and
// scaled with the frame.

#include "Client/Ui/UiMockDevice.h"

#include "Client/Ui/UiRoot.h"
#include "Tests/Support/TestSupport.h"

namespace {

TEST(UiMockDeviceTest, BezelPiecesHoldTheirAnchorsAndScaleWithTheFrame) {
    UiMockBezel bezel = {{100, 50}, {}};
    for (unsigned i = 0; i < 9; ++i)
        bezel.pieces[i] = {u"piece", {20, 10}};
    struct Case {
        float w, h;
        unsigned piece;
        float rect[4];
    } cases[] = {
        {100, 50, 0, {0, 40, 20, 50}},     // top left (y up)
        {100, 50, 1, {40, 40, 60, 50}},    // top middle
        {100, 50, 2, {80, 40, 100, 50}},   // top right
        {100, 50, 4, {40, 20, 60, 30}},    // centre
        {100, 50, 6, {0, 0, 20, 10}},      // bottom left
        {100, 50, 8, {80, 0, 100, 10}},    // bottom right
        {200, 50, 2, {160, 40, 200, 50}},  // twice as wide: twice the width
        {200, 100, 5, {160, 40, 200, 60}}, // right middle at twice the size
    };
    for (const Case& c : cases) {
        float rect[4];
        UiMockBezelPieceRect({c.w, c.h}, bezel, c.piece, rect);
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(rect[k], c.rect[k]) << c.w << "x" << c.h << " piece " << c.piece << " edge " << k;
    }
}

TEST(UiMockDeviceTest, TheOnlyRowHasNoBezel) {
    const UiMockDevice* deck = UiMockDeviceFind(u"steamdeck");
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->width, 1280u);
    EXPECT_EQ(deck->bezelArt, nullptr);
}

}  // namespace
