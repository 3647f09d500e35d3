// The store's art on a whole screen (TestScreen, llvmpipe) against committed pictures
// (MG_UPDATE_PICTURES=1 writes them): the art buttons in each state and set, the two panel
// frames, the badge and the error line, the hover glow on a picture under the pointer, from
// fixture arts in a data archive of the test's own.

#include "Client/Ui/Store/StoreArt.h"

#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Store/StorePages.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Text/Text.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

std::string StoreReference(const char* name) {
    return std::string(MG_UI_STORE_TEST_DATA) + "/" + name + ".png";
}

// A square art of two by two cells (image 0 top left, then along the row), each a shade of
// the hue, brighter by index, with a dark rim.
std::vector<uint32_t> Cells(uint32_t side, uint32_t hue) {
    std::vector<uint32_t> texels(side * side);
    uint32_t half = side / 2;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            uint32_t index = (y / half) * 2 + x / half;
            bool rim = x % half < 3 || y % half < 3 || x % half >= half - 3 || y % half >= half - 3;
            uint32_t scale = 150 + 30 * index;
            uint32_t r = ((hue >> 16) & 0xff) * scale / 240, g = ((hue >> 8) & 0xff) * scale / 240,
                     b = (hue & 0xff) * scale / 240;
            texels[y * side + x] = rim ? 0xFF101010 : 0xFF000000 | r << 16 | g << 8 | b;
        }
    }
    return texels;
}

constexpr uint32_t PICTURE_ART = 400001;

// The glow art: a white band 8 texels wide round neutral grey. The glow doubles what lies
// below its band, which falls half outside the picture, half over its edge; the grey
// leaves the picture's middle as it is.
std::vector<uint32_t> Glow() {
    std::vector<uint32_t> texels(32 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            texels[y * 32 + x] = x < 8 || y < 8 || x >= 24 || y >= 24 ? 0xFFFFFFFF : 0xFF808080;
    return texels;
}

struct StoreArchive {
    StoreArchive() {
        data.MakeFolder("StoreArtScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        const uint32_t sets[][2] = {{STORE_ART_BUTTON_SET0, 0xFFE04040}, {STORE_ART_BUTTON_SET1, 0xFF40E040},
                                    {STORE_ART_BUTTON_SET2, 0xFF4040E0}, {STORE_ART_BUTTON_SET3, 0xFFE0E040},
                                    {STORE_ART_BUTTON_SET4, 0xFF40E0E0}};
        for (const auto& set : sets)
            WriteArt(a, set[0], Cells(128, set[1]), {128, 128});
        WriteArt(a, STORE_ART_PANEL0, Art({128, 128}, 0xFFC0A060, 0xFF302818), {128, 128});
        WriteArt(a, STORE_ART_PANEL1, Art({128, 128}, 0xFF60A0C0, 0xFF182830), {128, 128});
        WriteArt(a, STORE_ART_BADGE, Art({128, 128}, 0xFFFFD020, 0xFFA02020), {128, 128});
        WriteArt(a, STORE_ART_ERROR_ICONS, Cells(64, 0xFFF0F0F0), {64, 64});
        WriteArt(a, STORE_ART_HOVER_GLOW, Glow(), {32, 32});
        WriteArt(a, PICTURE_ART, Art({256, 256}, 0xFF2050A0, 0xFF406080), {256, 256});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

// Empty strings for every text the controls name, so their texts decode to nothing; the
// loader and path outlive the screen.
CTestTextFileLoader s_loader;
std::u16string s_path;
std::vector<std::u16string> s_strings;

void LoadTexts() {
    constexpr uint32_t strings = 90000;
    s_path = TestArchivePath(1000);
    s_strings.assign(strings, u"");
    s_strings[8] = u"%str1%";
    std::vector<const char16_t*> texts;
    for (const std::u16string& text : s_strings)
        texts.push_back(text.c_str());
    CtlTestLoadStrings(&s_loader, s_path, texts.data(), strings, strings);
}

uint32_t Root() {
    return IFrameGetId(IFrameGetRoot());
}

uint32_t Make(FrameProc proc, uint32_t style, float x, float y, float w, float h, uintptr_t param = 0) {
    uint32_t frame = FrameCreate(Root(), style, 0, proc, param, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    return frame;
}

void ListReady(HandleRec* list) {
    ASSERT_NE(list, nullptr);
    HGrTexture page = IFrameImageListGetPage(list, 0, 0);
    ASSERT_NE(page, nullptr);
    IGrTexturePrepare(IGrTextureGet(page));
    ASSERT_TRUE(IGrTextureIsReady(IGrTextureGet(page)));
}

TEST_SCREEN(StoreArtScreenTest, ArtButtonsInEachStateAndSet) {
    StoreArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    // Row 1, set 0 (image on the left): idle, pressed, disabled (tinted), highlighted.
    Make(StoreArtButton, STORE_BTN_STYLE_SET0, 20, 380, 120, 48);
    FrameSendMessage(Make(StoreArtButton, STORE_BTN_STYLE_SET0, 160, 380, 120, 48), STORE_BTN_MSG_PRESSED, 1, 0);
    FrameEnable(Make(StoreArtButton, STORE_BTN_STYLE_SET0, 300, 380, 120, 48), false);
    FrameSendMessage(Make(StoreArtButton, STORE_BTN_STYLE_SET0, 440, 380, 120, 48), STORE_BTN_MSG_HIGHLIGHT, 1, 0);
    // Row 2, the other sets (sets 1 to 3 on the right), set 4 pressed, and no style at all.
    Make(StoreArtButton, STORE_BTN_STYLE_SET1, 20, 300, 120, 48);
    Make(StoreArtButton, STORE_BTN_STYLE_SET2, 160, 300, 120, 48);
    Make(StoreArtButton, STORE_BTN_STYLE_SET3, 300, 300, 120, 48);
    FrameSendMessage(Make(StoreArtButton, STORE_BTN_STYLE_SET4, 440, 300, 120, 48), STORE_BTN_MSG_PRESSED, 1, 0);
    Make(StoreArtButton, 0, 580, 300, 48, 48);
    // Row 3, under the pointer: enabled (image 1) and disabled (still image 0, tinted).
    uint32_t hot = Make(StoreArtButton, STORE_BTN_STYLE_SET0, 20, 220, 120, 48);
    screen.Tick();
    const FrameBox box = FrameGetFrameRect(hot);
    const Vec2 at = FramePointToScreenFraction({box.x0 + 20, box.y0 + 20});
    screen.MouseMove((int)(at.x * screen.Width()), (int)((1 - at.y) * screen.Height()));
    screen.Tick();
    EXPECT_EQ(IStoreArtButtonGetImage(hot), 1u);
    for (unsigned set = 0; set < STORE_ART_BUTTON_SETS; ++set)
        ASSERT_NO_FATAL_FAILURE(ListReady(IStoreArtGetImageList(set)));
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-art-buttons"), 3, 64);
    screen.Quit();
}

// An item picture as the pages make one: an image control showing the picture's material,
// the hover glow pushed on it.
uint32_t MakePicture(uint32_t parent, float x, float y, float side) {
    uint32_t picture = FrameCreate(parent, 0, 0, CtlImgProc, 0, nullptr);
    FrameSetRect(picture, {x, y}, {side, side});
    FrameSubclass(picture, StoreHoverGlow, 0);
    FrameSetMouseFlags(picture, 16, 0);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, PICTURE_ART);
    HGrMaterial material = StoreCreateArtMaterial(path, false);
    EXPECT_NE(material, nullptr);
    if (material) {
        CtlImgSetTexture(picture, material, {side, side}, {1, 1}, {0, 0});
        HandleClose(material);
    }
    return picture;
}

// Waits for the picture's file read: its texture is shared by file name.
void PictureReady() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, PICTURE_ART);
    HGrTexture texture = GrTextureCreateFromFile(path, 48);
    ASSERT_NE(texture, nullptr);
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
    HandleClose(texture);
}

// Two pictures on a panel: the one under the pointer glows (the glow doubles what lies below
// under its rim, round the picture and over its edge), the other does not; moving the
// pointer away takes the glow off again.
TEST_SCREEN(StoreArtScreenTest, TheHoverGlowLightsThePictureUnderThePointer) {
    StoreArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t panel = Make(StoreTopBarProc, 0, 40, 100, 480, 300);
    FrameSubclass(panel, StorePanelFrame, 0);
    uint32_t hot = MakePicture(panel, 60, 80, 128);
    MakePicture(panel, 280, 80, 128);
    screen.Tick();
    ASSERT_NO_FATAL_FAILURE(ArtReady(STORE_ART_PANEL0));
    ASSERT_NO_FATAL_FAILURE(PictureReady());
    const FrameBox box = FrameGetFrameRect(hot);
    const Vec2 at = FramePointToScreenFraction({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2});
    screen.MouseMove((int)(at.x * screen.Width()), (int)((1 - at.y) * screen.Height()));
    screen.Tick();
    ASSERT_TRUE(FrameIsMouseOver(hot));
    ASSERT_NO_FATAL_FAILURE(ArtReady(STORE_ART_HOVER_GLOW));
    screen.Tick(3);
    screen.ExpectPicture(StoreReference("store-hover-glow"), 3, 64);
    // The picture and the glow share the image layer; away from the pointer only the
    // picture is left.
    constexpr unsigned IMAGE_LAYER = 5;
    EXPECT_EQ(IFrameContentGetLayer(IFrameGet(hot), IMAGE_LAYER).Count(), 2u);
    screen.MouseMove(screen.Width() - 5, 5);
    screen.Tick(2);
    EXPECT_FALSE(FrameIsMouseOver(hot));
    EXPECT_EQ(IFrameContentGetLayer(IFrameGet(hot), IMAGE_LAYER).Count(), 1u);
    screen.Quit();
}

TEST_SCREEN(StoreArtScreenTest, PanelsBadgeAndErrorLine) {
    StoreArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t panel0 = Make(StoreTopBarProc, 0, 40, 200, 180, 140);
    FrameSubclass(panel0, StorePanelFrame, 0);
    uint32_t panel1 = Make(StoreTopBarProc, 0, 280, 200, 180, 140);
    FrameSubclass(panel1, StorePanelFrame, 1);
    Make(StoreBadge, 0, 500, 200, STORE_BADGE_SIDE, STORE_BADGE_SIDE, 1);
    uint32_t error = Make(StoreError, 0, 40, 120, 300, 40, 5);
    FrameSendMessage(error, STORE_ERROR_MSG_ICON, 1, 0);
    screen.Tick();
    ASSERT_NO_FATAL_FAILURE(ArtReady(STORE_ART_PANEL0));
    ASSERT_NO_FATAL_FAILURE(ArtReady(STORE_ART_PANEL1));
    ASSERT_NO_FATAL_FAILURE(ArtReady(STORE_ART_BADGE));
    ASSERT_NO_FATAL_FAILURE(ListReady(IStoreArtGetImageList(STORE_ART_BUTTON_SETS)));
    screen.Tick(3);
    screen.ExpectPicture(StoreReference("store-art-panels"), 3, 64);
    // The pages' picture material, plain and dimmed.
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, STORE_ART_BADGE);
    for (bool dimmed : {false, true}) {
        HGrMaterial material = StoreCreateArtMaterial(path, dimmed);
        EXPECT_NE(material, nullptr) << dimmed;
        HandleCloseOptional(material);
    }
    screen.Quit();
}

}  // namespace
