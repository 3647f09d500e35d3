// The shared art's geometry: the highlight's choice, the corner icon's place, the backdrop
// band at wide and narrow sizes and the multi-texture quad.

#include "Client/Ui/UiArt.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrFvf.h"
#include "Tests/Support/TestSupport.h"

namespace {

TEST(UiArtTest, TheHighlightArtByState) {
    struct Case {
        bool selected, highlighted;
        int32_t art;
    } cases[] = {{false, false, -1}, {false, true, 0}, {true, false, 1}, {true, true, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(UiArtHighlightIndex(c.selected, c.highlighted), c.art) << c.selected << c.highlighted;
    const float rect[4] = {0, 0, 10, 10};
    EXPECT_FALSE(UiArtDrawHighlight(1, rect, 0, false, false, nullptr));  // nothing drawn, no frame needed
}

TEST(UiArtTest, TheToggleFaceByState) {
    struct Case {
        bool disabled, pressedOrHot;
        uint32_t image;
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(UiArtToggleImage(c.disabled, c.pressedOrHot), c.image) << c.disabled << c.pressedOrHot;
}

TEST(UiArtTest, ThePanelsBordersAndTheTogglesSize) {
    uint32_t root = IFrameGetId(IFrameCreateRoot());
    uint32_t panel = FrameCreate(root, 0, 0, UiArtPanelProc, 0, u"Panel");
    FrameBorders borders = {-1, -1, -1, -1};
    IFrameSendMessage(IFrameGet(panel), FRAME_MSG_GET_BORDERS, 0, (uintptr_t)&borders);
    EXPECT_EQ(borders.left, 8);
    EXPECT_EQ(borders.top, 14);
    EXPECT_EQ(borders.right, 16);
    EXPECT_EQ(borders.bottom, 10);
    uint32_t toggle = FrameCreate(root, 0, 1, UiArtToggleProc, 0, u"Toggle");
    Vec2 size = {};
    FrameMeasureMsg measure = {100, 100, &size};
    IFrameSendMessage(IFrameGet(toggle), FRAME_MSG_MEASURE, (uintptr_t)&measure, 0);
    EXPECT_EQ(size.x, 32);
    EXPECT_EQ(size.y, 16);
    IFrameDestroyRoot();
    IFrameReleaseIds();
}

TEST(UiArtTest, TheCornerIconSitsAtTheBottomRight) {
    const float client[4] = {0, 20, 100, 60};
    float rect[4];
    UiArtCornerIconRect(client, rect);
    EXPECT_EQ(rect[0], 84);
    EXPECT_EQ(rect[1], 8);
    EXPECT_EQ(rect[2], 100);
    EXPECT_EQ(rect[3], 24);
}

TEST(UiArtTest, TheBackdropBandWideAndNarrow) {
    struct Case {
        float w, h;
        float xs[4];
        float seamU;
    } cases[] = {
        {1024, 768, {0, 384, 640, 1024}, 0.75f},
        {768, 600, {0, 384, 384, 768}, 0.75f},     // no middle left
        {600, 600, {0, 300, 300, 600}, 0.5859375f},  // strips cut short at the middle
    };
    for (const Case& c : cases) {
        FrameModelVertex v[UI_ART_BACKDROP_VERTICES];
        uint16_t idx[UI_ART_BACKDROP_INDICES];
        UiArtBackdropGeometry({c.w, c.h}, v, idx);
        const float us[4] = {1.0f / 1024, c.seamU, c.seamU, 0};
        for (unsigned i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << c.w << " column " << i);
            EXPECT_FLOAT_EQ(v[i].x, c.xs[i]);
            EXPECT_FLOAT_EQ(v[4 + i].x, c.xs[i]);
            EXPECT_FLOAT_EQ(v[i].y, c.h);
            EXPECT_FLOAT_EQ(v[4 + i].y, c.h - 128);
            EXPECT_FLOAT_EQ(v[i].u, us[i]);
            EXPECT_FLOAT_EQ(v[4 + i].u, us[i]);
            EXPECT_FLOAT_EQ(v[i].v, 1.0f / 256);
            EXPECT_FLOAT_EQ(v[4 + i].v, 255.0f / 256);
        }
        // Three quads, each over its own pair of columns.
        for (unsigned strip = 0; strip < 3; ++strip) {
            for (unsigned k = 0; k < 6; ++k) {
                uint16_t column = idx[6 * strip + k] % 4;
                EXPECT_TRUE(column == strip || column == strip + 1) << strip << " " << k;
            }
        }
    }
}

TEST(UiArtTest, TheQuadCarriesEachTextureSet) {
    EXPECT_EQ(UiArtQuadFormat(1), 0x101u);
    EXPECT_EQ(UiArtQuadFormat(2), (uint32_t)(GR_FVF_POSITION | GR_FVF_TEXCOORDS(2)));
    const Vec2 origins[2] = {{0, 0}, {0.25f, 0.5f}};
    const Vec2 extents[2] = {{1, 1}, {0.5f, -0.5f}};
    float v[4 * 7];
    UiArtQuadVertices({200, 100}, origins, extents, 2, v);
    const float expected[4][7] = {
        {0, 0, 0, 0, 0, 0.25f, 0.5f},
        {200, 0, 0, 1, 0, 0.75f, 0.5f},
        {0, 100, 0, 0, 1, 0.25f, 0},
        {200, 100, 0, 1, 1, 0.75f, 0},
    };
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned k = 0; k < 7; ++k)
            EXPECT_FLOAT_EQ(v[i * 7 + k], expected[i][k]) << i << " " << k;
    float one[4 * 7];
    UiArtQuadVertices({8, 4}, origins, extents, 1, one);
    EXPECT_FLOAT_EQ(one[5 + 0], 8);  // the second vertex follows five floats on
    EXPECT_DEATH(UiArtQuadFormat(3), "");
}

}  // namespace
