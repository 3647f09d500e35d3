// Two floating dialogs of the game view on a whole screen (TestScreen, llvmpipe): each with the
// dialog chrome its table entry gives, its title and the name of the key bound to it, over a
// row of start-menu icons, against a
// committed picture (MG_UPDATE_PICTURES=1 writes it). Fixture arts in a data archive of the
// test's own.

#include "Client/Ui/Game/GmViewDialogs.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/Hud/GmStartMenu.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 640;
constexpr uint32_t HEIGHT = 480;

std::vector<uint32_t> Art(Coord2u dims, uint32_t edge, uint32_t fill, unsigned cells = 0) {
    std::vector<uint32_t> texels(dims.x * dims.y);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t& t = texels[y * dims.x + x];
            if (cells) {
                unsigned cell = x / (dims.x / cells);
                bool rim = x % (dims.x / cells) < 2 || y < 2 || y >= dims.y - 2;
                t = rim ? edge : 0xFF000000 | (0x20 * (cell + 1)) << 16 | (0xF0 - 0x18 * cell) << 8 | 0x60;
            } else {
                bool rim = x < 3 || y < 3 || x >= dims.x - 3 || y >= dims.y - 3;
                t = rim ? edge : fill;
            }
        }
    return texels;
}

void WriteArt(HArchive archive, uint32_t fileId, const std::vector<uint32_t>& argb, Coord2u dims) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    memcpy(slots[0], argb.data(), argb.size() * 4);
    TArray<uint8_t> bytes;
    ASSERT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
    GrImageFree(slots);
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.Ptr(), bytes.Count());
    HandleClose(file);
}

TEST_SCREEN(GmViewDialogScreenTest, TwoFloatingDialogsWithTheirChromeTitleAndHotKeyOverTheStartMenuIcons) {
    TestDataArchive data;
    data.MakeFolder("GmViewDialogScreen");
    ASSERT_TRUE(data.Open());
    HArchive a = data.Get();
    WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
    WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
    WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
    WriteArt(a, UI_CTL_DLG_ART_BODY_FIXED, Art({128, 128}, 0xFFA0A0A0, 0xFF303840), {128, 128});
    WriteArt(a, UI_CTL_DLG_ART_BODY_BOTH, Art({128, 128}, 0xFF80C080, 0xFF283828), {128, 128});
    WriteArt(a, UI_CTL_DLG_ART_BODY_HEIGHT, Art({128, 128}, 0xFF8080C0, 0xFF282838), {128, 128});
    WriteArt(a, UI_CTL_DLG_ART_BODY_WIDTH, Art({128, 128}, 0xFFC08080, 0xFF382828), {128, 128});
    WriteArt(a, UI_CTL_DLG_ART_BODY_TINTED, Art({128, 128}, 0xFFE0E060, 0x80202020), {128, 128});
    const uint32_t buttons[][3] = {
        {UI_CTL_BTN_ART_DEFAULT_DOWN, 0xFFC0C0C0, 0xFF808080}, {UI_CTL_BTN_ART_DEFAULT_UP, 0xFFC0C0C0, 0xFF404040},
        {UI_CTL_BTN_ART_FIRST_DOWN, 0xFFE0C080, 0xFFA08040},   {UI_CTL_BTN_ART_FIRST_UP, 0xFFE0C080, 0xFF504020},
        {UI_CTL_BTN_ART_DISABLED, 0xFF505050, 0xFF282828},     {UI_CTL_BTN_ART_HIGHLIGHT, 0xFF808080, 0xFF808080},
    };
    for (const auto& art : buttons)
        WriteArt(a, art[0], Art({32, 32}, art[1], art[2]), {32, 32});
    FileArchiveWaitCommitted(a);
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    FrameRegisterTextStyle(20, 0, 0, 0xFFDCDCDC, nullptr);
    TestScreenParams params;
    params.width = WIDTH;
    params.height = HEIGHT;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    PrefInit();
    // One string file holding the two titles and the key names' text.
    std::vector<std::u16string> strings(1345);
    strings[8] = u"%str1%";
    strings[1343] = u"Friends";
    strings[1344] = u"Guild";
    std::vector<const char16_t*> texts;
    for (const std::u16string& s : strings)
        texts.push_back(s.c_str());
    CTestTextFileLoader loader;
    // The text module keeps the path: it lives as long as the test.
    const std::u16string path = TestArchivePath(1000);
    CtlTestLoadStrings(&loader, path, texts.data(), (uint32_t)texts.size(), 2048);
    std::vector<uint32_t> remap(FRAME_KEY_REMAP_ENTRIES);
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());
    remap['F'] = 185;
    remap['G'] = 186;
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, remap.data());

    uint32_t host = FrameCreate(0, FRAME_STYLE_FILL, 6, nullptr, 0, nullptr);
    uint32_t friends = GmViewOpenDialog(host, DLG_FRIENDS, true, 0);
    uint32_t guild = GmViewOpenDialog(host, DLG_GUILD, true, 0);
    ASSERT_NE(friends, 0u);
    ASSERT_NE(guild, 0u);
    FrameSetRect(friends, {30, 200}, {260, 220});
    FrameSetRect(guild, {330, 80}, {280, 180});
    // The start menu's icons in a row along the bottom, the items flagged to show one.
    std::vector<uint32_t> icons;
    for (unsigned item : {0u, 4u, 5u, 7u, 9u, 15u}) {
        uint32_t icon = GmStartMenuCreateIcon(host, item, 0);
        ASSERT_EQ(FrameGetChildCode(icon), GM_START_MENU_ICON_FIRST_CODE + item);
        FrameSetRect(icon, {20.0f + 44 * icons.size(), 12}, {40, 40});
        icons.push_back(icon);
    }
    screen.Tick(3);
    // The first request of the process waits on the string file: ask again once it is there.
    GmViewRefreshDialogHotkeys(host);
    FrameSetTitle(friends, TextBuildCoded(1343));
    FrameSetTitle(guild, TextBuildCoded(1344));
    screen.Tick(4);
    EXPECT_EQ(std::u16string(FrameGetTitle(friends)), u"Friends");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(friends)), u"F");
    EXPECT_EQ(std::u16string(FrameGetTitle(guild)), u"Guild");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(guild)), u"G");
    screen.ExpectPicture(std::string(MG_UI_GAME_TEST_DATA) + "/floating-dialogs-and-icons.png", 3, 64);
    FrameDestroy(host);
    PrefShutdown();
    screen.Quit();
}

}  // namespace
