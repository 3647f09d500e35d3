// The button and the text controls on whole screens (TestScreen), each in a process of its
// own: buttons in their states, labels in each alignment and selectable texts drawn against
// committed pictures (MG_UPDATE_PICTURES=1 writes them), and a check box clicked by SDL
// events that tells its parent.

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

// A panel of one colour behind the controls, so that their extents show.
constexpr uint32_t PANEL_COLOR = 0xFF203848;

uint32_t PanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, PANEL_COLOR, 0);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A darker cell behind a label.
uint32_t CellProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            CtlTestSolidQuad(hdr.frameId, msg.clientRect, 0xFF101820, 0);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The fixture skin: a 14-unit check box 6 units before the label, a light frame around a
// dark box that shows a green mark when checked.
uint32_t CheckSkinProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == CTL_BTN_MSG_GET_CHECK_METRICS) {
        *(CtlBtnCheckMetrics*)lparam = {14, 14, 6, 0, {0, 0, 0, 0}};
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == CTL_BTN_PART_CHECK) {
            const float* r = msg.rect;
            const float box[4] = {r[0] + 2, r[1] + 2, r[2] - 2, r[3] - 2};
            const float mark[4] = {r[0] + 4, r[1] + 4, r[2] - 4, r[3] - 4};
            CtlTestSolidQuad(hdr.frameId, r, 0xFFE0E0E0, msg.layer);
            CtlTestSolidQuad(hdr.frameId, box, 0xFF101010, msg.layer);
            if (CtlBtnIsChecked(hdr.frameId))
                CtlTestSolidQuad(hdr.frameId, mark, 0xFF40D040, msg.layer);
            return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t Place(uint32_t frameId, float x, float y, float w, float h) {
    FrameSetRectEx(frameId, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return frameId;
}

uint32_t Panel() {
    return Place(FrameCreate(0, 0, 0, PanelProc, 0, nullptr), 0, 0, WIDTH, HEIGHT);
}

// A 32 x 16 art of two 16 x 16 icons: an orange diamond and a blue square, each on
// transparency.
std::u16string WriteIcons(const std::filesystem::path& folder) {
    std::vector<uint32_t> pixels(32 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const int cx = (int)(x % 16) - 8, cy = (int)y - 8;
            const bool diamond = x < 16 && abs(cx) + abs(cy) < 7;
            const bool square = x >= 16 && abs(cx) < 6 && abs(cy) < 6;
            pixels[y * 32 + x] = diamond ? 0xFFF09020 : square ? 0xFF3070E0 : 0;
        }
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {32, 16}, 1, nullptr);
    memcpy(slots[0], pixels.data(), pixels.size() * 4);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {32, 16}, 1, &bytes));
    GrImageFree(slots);
    const std::filesystem::path path = folder / "icons.tga";
    TestWriteFile(path, std::string((const char*)bytes.Ptr(), bytes.Count()));
    return FrameTestWide(path.string());
}

void Ready(HGrTexture texture) {
    ASSERT_NE(texture, nullptr);
    IGrTexturePrepare(IGrTextureGet(texture));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
    ASSERT_TRUE(IGrTextureGet(texture)->m_data->m_valid);
}

// Client pixels from the top-left of a point in root units (one unit a pixel).
int PixelY(float y) {
    return (int)HEIGHT - 1 - (int)y;
}

// Buttons in a grid of 150 x 36 cells from the top-left: normal, under the pointer,
// checked (push-like), disabled; a label with an image, an image alone, and the skin's
// check box unchecked and checked; a radio button checked.
struct ButtonScene {
    uint32_t panel = 0;
    uint32_t hover = 0;
};

ButtonScene BuildButtons(HFrameImageList icons) {
    ButtonScene scene;
    const uint32_t panel = scene.panel = Panel();
    auto cell = [&](int column, int row, uint32_t style, const char16_t* text) {
        const uint32_t id = FrameCreate(panel, style, 0, CtlBtnProc, 0, nullptr);
        if (text)
            CtlBtnSetText(id, text);
        return Place(id, 10 + 155.0f * (float)column, (float)HEIGHT - 50 - 48.0f * (float)row, 145, 36);
    };
    cell(0, 0, 0, u"Normal");
    scene.hover = cell(1, 0, 0, u"_Hover");
    CtlBtnSetChecked(cell(2, 0, CTL_BTN_STYLE_CHECKBOX | CTL_BTN_STYLE_PUSHLIKE, u"Checked"), 1);
    FrameEnable(cell(0, 1, 0, u"Disabled"), false);
    CtlBtnSetImage(cell(1, 1, 0, u"Image"), icons, 0);
    CtlBtnSetImage(cell(2, 1, 0, nullptr), icons, 1);
    for (int checked = 0; checked < 2; ++checked) {
        const uint32_t box = cell(checked, 2, CTL_BTN_STYLE_CHECKBOX, checked ? u"Checked box" : u"Check box");
        FrameSubclass(box, CheckSkinProc, 0);
        CtlBtnSetChecked(box, checked);
    }
    const uint32_t radio = cell(2, 2, CTL_BTN_STYLE_RADIO | CTL_BTN_STYLE_GROUP, u"Radio");
    FrameSubclass(radio, CheckSkinProc, 0);
    CtlBtnSetChecked(radio, 1);
    return scene;
}

void ShootButtons(bool pushed, const std::string& reference) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const std::filesystem::path folder = TestMakeTempFolder("CtlBtnScreen");
    HFrameImageList icons =
        FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {16, 16}, {32, 16}, WriteIcons(folder).c_str(), 2);
    ASSERT_NE(icons, nullptr);
    ASSERT_NO_FATAL_FAILURE(Ready(IFrameImageListGetPage(icons, 0, 0)));
    const ButtonScene scene = BuildButtons(icons);
    HandleClose(icons);  // the buttons keep their own
    screen.Tick();
    const FrameBox hover = FrameGetFrameRect(scene.hover);
    const int x = (int)(hover.x0 + hover.x1) / 2, y = PixelY((hover.y0 + hover.y1) / 2);
    screen.MouseMove(x, y);
    if (pushed)
        screen.MouseDown(0, x, y);
    screen.Tick(2);
    EXPECT_EQ(FrameIsMouseOver(scene.hover), true);
    EXPECT_EQ(CtlBtnIsPushed(scene.hover), pushed);
    screen.ExpectPicture(CtlTestReference(reference));
    if (pushed) {
        screen.MouseUp(0, x, y);
        screen.Tick();
    }
    FrameDestroy(scene.panel);
    screen.Tick();
    std::filesystem::remove_all(folder);
}

}  // namespace

TEST_SCREEN(CtlBtnScreen, ButtonsInTheirStates) {
    ShootButtons(false, "btn-states");
}

TEST_SCREEN(CtlBtnScreen, AButtonPushedUnderThePointer) {
    ShootButtons(true, "btn-pushed");
}

// Eight labels on dark cells: top-left, centred, right, middle, bottom, centre and middle,
// right and bottom, and a single line that is cut; and a ninth whose kept models are tinted.
TEST_SCREEN(CtlTextScreen, LabelsInEachAlignment) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t styles[8] = {
        0,
        CTLTEXT_STYLE_CENTER,
        CTLTEXT_STYLE_RIGHT,
        CTLTEXT_STYLE_MIDDLE,
        CTLTEXT_STYLE_BOTTOM,
        CTLTEXT_STYLE_CENTER | CTLTEXT_STYLE_MIDDLE,
        CTLTEXT_STYLE_RIGHT | CTLTEXT_STYLE_BOTTOM,
        CTLTEXT_STYLE_SINGLE_LINE,
    };
    const uint32_t panel = Panel();
    for (int i = 0; i < 8; ++i) {
        const float x = 10 + 118.0f * (float)(i % 4), y = i < 4 ? 170.0f : 20.0f;
        const uint32_t cell = Place(FrameCreate(panel, 0, 0, CellProc, 0, nullptr), x, y, 110, 130);
        const uint32_t label = FrameCreate(cell, styles[i], 0, CtlTextProc, 0, nullptr);
        FrameSetPlacement(label, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 4, 4, 4, 4});
        CtlTextSetText(label, i == 7 ? u"One single line cut at the edge" : u"Two words");
    }
    // A label that keeps its text models, tinted green once they are built, without a
    // rebuild.
    const uint32_t cell = Place(FrameCreate(panel, 0, 0, CellProc, 0, nullptr), 482, 170, 110, 130);
    const uint32_t tinted =
        FrameCreate(cell, CTLTEXT_STYLE_MODEL | CTLTEXT_STYLE_CENTER | CTLTEXT_STYLE_MIDDLE, 0, CtlTextProc, 0, nullptr);
    FrameSetPlacement(tinted, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 4, 4, 4, 4});
    CtlTextSetText(tinted, u"Tinted");
    screen.Tick(2);
    const uint32_t green = 0xFF40FF40;
    FrameSendMessage(tinted, CTL_TEXT_MSG_SET_MODEL_COLOR, (uintptr_t)&green, 0);
    EXPECT_EQ(IFrameGet(tinted)->content.m_invalidLayers, 0u);
    screen.Tick();
    screen.ExpectPicture(CtlTestReference("text-labels"));
    FrameDestroy(panel);
    screen.Tick();
}

// A column of selectable texts with numbers in a 30-wide column: one selected, one under
// the pointer, one disabled, one without a number.
TEST_SCREEN(CtlTextScreen, SelectableTextsWithNumbers) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t panel = Panel();
    struct Item {
        const char16_t* text;
        int32_t number;
    };
    const Item items[] = {{u"item1", 1}, {u"item2", 2}, {u"item10", 10}, {u"item11", 11}, {u"no number", -1}};
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i) {
        const uint32_t id = FrameCreate(panel, CTL_TEXT_SEL_STYLE_SINGLE_LINE, 0, CtlTextSelectableProc, 0, nullptr);
        FrameSendMessage(id, CTL_TEXT_SEL_MSG_SET_TEXT, (uintptr_t)items[i].text, 0);
        CtlTextSelectableSetNumber(id, items[i].number, 30);
        ids.push_back(Place(id, 20, (float)HEIGHT - 50 - 34.0f * (float)i, 220, 26));
    }
    FrameSendMessage(ids[1], CTL_TEXT_SEL_MSG_SELECT, 0, 0);
    FrameEnable(ids[3], false);
    screen.Tick();
    const FrameBox hover = FrameGetFrameRect(ids[2]);
    screen.MouseMove((int)(hover.x0 + hover.x1) / 2, PixelY((hover.y0 + hover.y1) / 2));
    screen.Tick(2);
    ASSERT_TRUE(FrameIsMouseOver(ids[2]));
    screen.ExpectPicture(CtlTestReference("text-selectable"));
    FrameDestroy(panel);
    screen.Tick();
}

namespace {

std::vector<uint32_t> s_notified;

uint32_t ListenerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && ((const FrameNotification*)wparam)->code >= FRAME_NOTIFY_EX)
        s_notified.push_back(((const FrameNotification*)wparam)->code);
    return FrameDefProc(hdr, wparam, lparam);
}

void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushClick(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
    for (bool down : {true, false}) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = x;
        b.button.y = y;
        Push(b);
    }
}

}  // namespace

TEST_SCREEN(CtlBtnScreen, SdlClicksToggleACheckBoxAndItsParentHears) {
    FrameTestRegisterFonts();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t parent = Place(FrameCreate(0, 0, 0, ListenerProc, 0, nullptr), 40, 40, 300, 200);
    const uint32_t box = Place(FrameCreate(parent, CTL_BTN_STYLE_CHECKBOX, 0, CtlBtnProc, 0, nullptr), 20, 20, 160, 40);
    FrameSubclass(box, CheckSkinProc, 0);
    CtlBtnSetText(box, u"Check me");
    screen.Tick();
    const int x = 40 + 20 + 80, y = PixelY(40 + 20 + 20);
    PushClick(x, y);
    screen.Tick();
    EXPECT_EQ(s_notified, (std::vector<uint32_t>{8, 7}));
    EXPECT_TRUE(CtlBtnIsChecked(box));
    s_notified.clear();
    PushClick(x, y);
    screen.Tick();
    EXPECT_EQ(s_notified, (std::vector<uint32_t>{9, 7}));
    EXPECT_FALSE(CtlBtnIsChecked(box));
    // Outside the box: nothing.
    s_notified.clear();
    PushClick(x + 200, y);
    screen.Tick();
    EXPECT_TRUE(s_notified.empty());
    FrameDestroy(parent);
    screen.Tick();
}
