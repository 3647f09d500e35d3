// The list on whole screens (TestScreen), each test in a process of its own: two columns
// under a header, more rows than fit so that the scroll bar shows, one row selected and one
// row unselectable, cells with images from an image list, and rows still undecoded, drawn
// against committed pictures (MG_UPDATE_PICTURES=1 writes them).

#include "Engine/Controls/CtlList.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = CTL_TEST_SCREEN_WIDTH;
constexpr uint32_t HEIGHT = CTL_TEST_SCREEN_HEIGHT;

const char16_t* const STRINGS[] = {u"Name", u"Level", u"Ash", u"12", u"Birch", u"7", u"Cedar (locked)", u"30",
                                   u"Dogwood", u"3", u"Elm", u"18", u"Fir", u"25", u"Gum", u"9", u"Holly", u"14"};
constexpr uint32_t STRING_COUNT = sizeof(STRINGS) / sizeof(STRINGS[0]);

CtlListItem TextItem(std::u16string* text, int32_t style = 0) {
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_STYLE;
    item.text = text->data();
    item.style = style;
    return item;
}

// The strings of the language's one file, each id's coded text in coded; the text system
// reads the file from the test loader and keeps the path, which must outlive the test.
void LoadStrings(CTestTextFileLoader* loader, const std::u16string& path, const char16_t* const* strings,
                 uint32_t count, std::vector<std::u16string>* coded) {
    CtlTestLoadStrings(loader, path, strings, count);
    for (uint32_t id = 0; id < count; ++id)
        coded->push_back(TextBuildCoded(id));
}

// A 64 x 16 art (the texture's sides are powers of two) of four 16 x 16 icons on
// transparency: an orange diamond, a blue square, a green disc and a red ring.
constexpr uint32_t ICON = 16, ICON_COUNT = 4;

std::u16string WriteIcons(const std::filesystem::path& folder) {
    const uint32_t width = ICON * ICON_COUNT;
    std::vector<uint32_t> pixels(width * ICON);
    for (uint32_t y = 0; y < ICON; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int cx = (int)(x % ICON) - 8, cy = (int)y - 8;
            const uint32_t icon = x / ICON;
            uint32_t color = 0;
            if (icon == 0 && abs(cx) + abs(cy) < 7)
                color = 0xFFF09020;
            else if (icon == 1 && abs(cx) < 6 && abs(cy) < 6)
                color = 0xFF3070E0;
            else if (icon == 2 && cx * cx + cy * cy < 42)
                color = 0xFF40C050;
            else if (icon == 3 && cx * cx + cy * cy < 42 && cx * cx + cy * cy >= 16)
                color = 0xFFD03030;
            pixels[y * width + x] = color;
        }
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {width, ICON}, 1, nullptr);
    memcpy(slots[0], pixels.data(), pixels.size() * 4);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, {width, ICON}, 1, &bytes));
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

}  // namespace

// A header "Name | Level" over rows Ash to Holly in columns of 0.7 and 0.3; the list is
// shorter than its rows, so the scroll bar stands at the right; "Dogwood" is selected (the
// highlight across the row) and "Cedar (locked)" cannot be.
TEST_SCREEN(CtlListScreen, HeaderSelectionAndScrollBar) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> coded;
    LoadStrings(&loader, path, STRINGS, STRING_COUNT, &coded);

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t back = FrameCreate(panel, 0, 0, CtlTestSolidProc<0xFF304860>, 0, nullptr);
    FrameSetRectEx(back, {40, 468}, {300, 160}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    std::vector<CtlListItem> header = {TextItem(&coded[0]), TextItem(&coded[1])};
    const float widths[] = {0.7f};
    const CtlListCreate create = {2, widths, header.data()};
    const uint32_t list = FrameCreate(back, CTL_LIST_STYLE_HEADER, 0, CtlListProc, (uintptr_t)&create, nullptr);
    FrameSetPlacement(list, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 4, 4, 4, 4});
    for (uint32_t id = 2; id + 1 < STRING_COUNT; id += 2) {
        const int32_t style = id == 6 ? CtlListItem::STYLE_NOT_SELECTABLE : 0;
        CtlListItem row[2] = {TextItem(&coded[id], style), TextItem(&coded[id + 1])};
        FrameSendMessage(list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)row, 0);
    }
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, 4, 0);
    // The very first request of the process waits on the string file's loading and is not
    // answered within the test; the texts asked for again, as a language switch does.
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(4);
    uint32_t count = 0;
    FrameSendMessage(list, CTL_LIST_MSG_GET_ROW_COUNT, (uintptr_t)&count, 0);
    EXPECT_EQ(count, 9u);
    char16_t text[32] = {};
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_TEXT;
    item.index = -1;
    item.textChars = 32;
    item.text = text;
    FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
    EXPECT_EQ(std::u16string(text), u"Dogwood");
    EXPECT_TRUE(FrameIsShown(FrameGetChild(list, 0)));
    screen.ExpectPicture(CtlTestReference("list-header-selection"));
    FrameDestroy(panel);
    screen.Tick();
}

// Rows whose texts have not arrived (the string file stays away): each is 3 units high with
// a one-unit black line one unit above its lower edge, across its column.
TEST_SCREEN(CtlListScreen, UndecodedRowsAsThinLines) {
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    const char16_t* const never[] = {u"never shown"};
    CtlTestLoadStrings(&loader, path, never, 1).present = false;

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFFA0A8B0>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t list = FrameCreate(panel, 0, 0, CtlListProc, 0, nullptr);
    FrameSetRectEx(list, {40, 600}, {200, 60}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    std::u16string coded = TextBuildCoded(0);
    for (unsigned i = 0; i < 3; ++i) {
        CtlListItem item = TextItem(&coded);
        FrameSendMessage(list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)&item, 0);
    }
    screen.Tick(2);
    // The top row's line: one unit above the lower edge of the 3-unit row under the top.
    int32_t row = -2, column = -2;
    CtlListHitTest hit = {10, 60 - 3 + 1.5f, &row, &column};
    FrameSendMessage(list, CTL_LIST_MSG_HIT_TEST, (uintptr_t)&hit, 0);
    EXPECT_EQ(row, 0);
    screen.ExpectPicture(CtlTestReference("list-undecoded-rows"));
    FrameDestroy(panel);
    screen.Tick();
}

// A header "Item | Qty" over rows whose first cells carry one or two icons (squares of the
// font height before the text) or none, in a list shorter than its rows so that the bar
// shows; "Potions" with two green discs is selected, "Bow (broken)" cannot be, and the
// "Map" row's second cell is a red ring without a text.
TEST_SCREEN(CtlListScreen, CellImagesBesideTheirTexts) {
    const char16_t* const strings[] = {u"Item",    u"Qty", u"Sword",        u"1", u"Shield", u"2",
                                       u"Potions", u"5",   u"Bow (broken)", u"1", u"Arrows", u"40",
                                       u"Map",     u"1",   u"Lantern",      u"3", u"Rope",   u"2"};
    constexpr uint32_t count = sizeof(strings) / sizeof(strings[0]);
    // Icons of each data row's first cell.
    const std::vector<std::vector<uint32_t>> icons = {{0}, {1}, {2, 2}, {0}, {0, 1}, {}, {2}, {1, 3}};
    FrameTestRegisterFontLevel(0, "Latin22x21", {22, 21});
    FrameTestRegisterTextStyle();
    TestScreen screen(CtlTestScreenParams());
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> coded;
    LoadStrings(&loader, path, strings, count, &coded);
    const std::filesystem::path folder = TestMakeTempFolder("CtlListScreen");
    HFrameImageList art = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {ICON, ICON}, {ICON * ICON_COUNT, ICON},
                                             WriteIcons(folder).c_str(), ICON_COUNT);
    ASSERT_NE(art, nullptr);
    ASSERT_NO_FATAL_FAILURE(Ready(IFrameImageListGetPage(art, 0, 0)));

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF202018>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t back = FrameCreate(panel, 0, 0, CtlTestSolidProc<0xFF4A3C30>, 0, nullptr);
    FrameSetRectEx(back, {40, 440}, {320, 160}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    std::vector<CtlListItem> header = {TextItem(&coded[0]), TextItem(&coded[1])};
    const float widths[] = {0.75f};
    const CtlListCreate create = {2, widths, header.data()};
    const uint32_t list = FrameCreate(back, CTL_LIST_STYLE_HEADER, 0, CtlListProc, (uintptr_t)&create, nullptr);
    FrameSetPlacement(list, {FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP, 4, 4, 4, 4});
    FrameSendMessage(list, CTL_LIST_MSG_SET_IMAGE_LIST, (uintptr_t)art, 0);
    HandleClose(art);  // the list keeps its own
    for (uint32_t row = 0; row < icons.size(); ++row) {
        const uint32_t id = 2 + 2 * row;
        const int32_t style = id == 8 ? CtlListItem::STYLE_NOT_SELECTABLE : 0;
        std::vector<uint32_t> images = icons[row];
        CtlListItem cells[2] = {TextItem(&coded[id], style), TextItem(&coded[id + 1])};
        if (!images.empty()) {
            cells[0].fieldMask |= CtlListItem::FIELD_IMAGES;
            cells[0].imageCount = (uint32_t)images.size();
            cells[0].images = images.data();
        }
        uint32_t ring = 3;
        if (id == 12) {
            cells[1] = {};
            cells[1].fieldMask = CtlListItem::FIELD_IMAGES;
            cells[1].imageCount = 1;
            cells[1].images = &ring;
        }
        FrameSendMessage(list, CTL_LIST_MSG_ADD_ROW, (uintptr_t)cells, 0);
    }
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, 3, 0);
    // As above: the first request waits on the file's loading, a language switch asks again.
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(4);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(list, 0)));
    // The images are the cell's own: they read back as given.
    uint32_t got[4] = {};
    CtlListItem item = {};
    item.fieldMask = CtlListItem::FIELD_IMAGES;
    item.index = -1;
    item.imageCount = 4;
    item.images = got;
    FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
    EXPECT_EQ(item.index, 3);
    EXPECT_EQ(item.imageCount, 2u);
    EXPECT_EQ(got[1], 2u);
    screen.ExpectPicture(CtlTestReference("list-cell-images"));
    FrameDestroy(panel);
    screen.Tick();
    std::filesystem::remove_all(folder);
}
