// The list on a whole screen (TestScreen), in a process of its own: two columns under a
// header, more rows than fit so that the scroll bar shows, one row selected and one row
// unselectable, drawn against a committed picture (MG_UPDATE_PICTURES=1 writes it).

#include "Engine/Controls/CtlList.h"

#include "Engine/Controls/CtlTestScreen.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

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
    TextSetDownloadFunc([](uint32_t) {}, 32);
    TextSetFileLoader(&loader);
    const std::u16string path = TestArchivePath(1000);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(0, 1, paths);
    CTestTextFileWriter writer;
    for (const char16_t* text : STRINGS)
        writer.AddUtf16(text);
    loader.AddFile(path, writer.Bytes());
    TextSetLanguage(0);

    const uint32_t panel = FrameCreate(0, 0, 0, CtlTestSolidProc<0xFF182028>, 0, nullptr);
    FrameSetRectEx(panel, {0, 0}, {WIDTH, HEIGHT}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    const uint32_t back = FrameCreate(panel, 0, 0, CtlTestSolidProc<0xFF304860>, 0, nullptr);
    FrameSetRectEx(back, {40, 468}, {300, 160}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    std::vector<std::u16string> coded;
    for (uint32_t id = 0; id < STRING_COUNT; ++id)
        coded.push_back(TextBuildCoded(id));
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
    TextSetDownloadFunc([](uint32_t) {}, 32);
    TextSetFileLoader(&loader);
    const std::u16string path = TestArchivePath(1000);
    const char16_t* paths[] = {path.c_str()};
    TextSetLanguageFiles(0, 1, paths);
    CTestTextFileWriter writer;
    writer.AddUtf16(u"never shown");
    loader.AddFile(path, writer.Bytes()).present = false;
    TextSetLanguage(0);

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
