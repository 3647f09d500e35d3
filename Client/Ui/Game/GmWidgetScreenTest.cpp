// The shared in-game widgets drawn on a whole screen (TestScreen, llvmpipe) against committed
// pictures (MG_UPDATE_PICTURES=1 writes them): a fading label once its text and subtext have
// faded in, and gold displays of each layout with their coins, each in a process of its own.

#include "Client/Ui/Game/Credits/CreditsWindow.h"
#include "Client/Ui/Game/GmGold.h"
#include "Client/Ui/Game/GmLabel.h"

#include "Base/Rtl/Exe/ExeArchive.h"
#include "Client/Const/Tool/ConstCredits.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Tests/Support/TestDataArchive.h"

#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestScreen.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Frame/FrRelation.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t STRINGS = 131072;
constexpr uint32_t TEXT_MAP = 900;
constexpr uint32_t TEXT_REGION = 901;
constexpr uint32_t TEXT_CREDITS = 910;

std::string Reference(const char* name) { return std::string(MG_UI_GAME_TEST_DATA) + "/" + name + ".png"; }

struct WidgetTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings = std::vector<std::u16string>(STRINGS);

    void Load() {
        strings[TEXT_MAP] = u"Ascalon";
        strings[TEXT_REGION] = u"Outpost";
        strings[4] = u"%num1%";
        strings[765] = u"Gold";
        strings[766] = u"Platinum";
        strings[31685] = u"Cost";
        // Two credits categories: a title, a subtitle, names in one column and in two.
        const char16_t* samples[] = {u"Design", u"Lead", u"Ann;Bo;Cy", u"Dee;Eve;Fay",
                                     u"Sound", u"Staff", u"Gus", u"Hal;Ida;Jo;Kai;Lu"};
        for (unsigned k = 0; k < 8; ++k)
            strings[TEXT_CREDITS + k] = samples[k];
        std::vector<const char16_t*> pointers;
        for (const std::u16string& s : strings)
            pointers.push_back(s.c_str());
        CtlTestLoadStrings(&loader, path, pointers.data(), STRINGS, STRINGS);
    }
};

// A large font for the label's text, a small one for its subtext.
void RegisterFonts() {
    const char* files[] = {"/Latin33x33_0021.fnt", "/Latin16x14_0021.fnt"};
    const Coord2u sizes[] = {{33, 33}, {16, 14}};
    for (unsigned f = 0; f < 2; ++f) {
        const std::string name = std::string(MG_FONT_FIXTURES) + files[f];
        const std::u16string wide(name.begin(), name.end());
        const char16_t* names[] = {wide.c_str()};
        const FrameFontRange ranges[] = {{0x21, 0xA1}};
        FrameFontRegister(0, 0, f, 0, sizes[f], 1, names, ranges, 0);
    }
    FrameRegisterTextStyle(10, 0, 0, 0xFFF0E0A0, nullptr);
    FrameRegisterTextStyle(9, 1, 0, 0xFFD0D0D0, nullptr);
    FrameRegisterTextStyle(8, 1, 0, 0xFFD0D0D0, nullptr);
}

TEST_SCREEN(GmWidgetScreenTest, AFadingLabelOnceItHasFadedIn) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    WidgetTexts texts;
    texts.Load();
    RegisterFonts();
    TArray<char16_t> text, subtext;
    TextEncodeString(&text, TEXT_MAP);
    TextEncodeString(&subtext, TEXT_REGION);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t label = GmLabelShowText(root, 3, GmLabelText{text.Ptr(), subtext.Ptr(), false, 30, 0});
    ASSERT_TRUE(FrameIsValid(label));
    // The root's units, which the interface size scales from the screen's pixels.
    FrameSetRect(label, {0, 0}, FrameGetRootSize());
    screen.Advance(3.5f);
    screen.ExpectPicture(Reference("fading-label"), 3, 64);
    GmLabelClearAll();
    screen.Quit();
}

// Two round coins side by side: platinum (pale blue-grey), then gold.
std::vector<uint32_t> CoinArt() {
    std::vector<uint32_t> texels(64 * 32, 0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            float dx = (float)(x % 32) - 15.5f, dy = (float)y - 15.5f;
            float r = dx * dx + dy * dy;
            if (r < 13 * 13)
                texels[y * 64 + x] = x < 32 ? 0xFFB8C8D8 : 0xFFE8B830;
            else if (r < 15 * 15)
                texels[y * 64 + x] = x < 32 ? 0xFF607080 : 0xFF805818;
        }
    return texels;
}

TEST_SCREEN(GmWidgetScreenTest, GoldDisplaysOfEachLayout) {
    TestDataArchive data;
    data.MakeFolder("GmWidgetScreen");
    ASSERT_TRUE(data.Open());
    uictltest::WriteArt(data.Get(), GOLD_COIN_ART, CoinArt(), {64, 32});
    FileArchiveWaitCommitted(data.Get());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    WidgetTexts texts;
    texts.Load();
    RegisterFonts();
    FrameRegisterTextStyle(0, 1, 0, 0xFFF0F0F0, nullptr);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    struct Row {
        uint32_t style, amount;
    } rows[] = {
        {0, 1234567},                          // 1234 platinum and 567 gold, against the right edge
        {0, 999},                              // no platinum
        {GOLD_STYLE_SHOW_PLATINUM, 999},       // a platinum of 0 shown
        {GOLD_STYLE_LEFT, 5000},               // from the left edge
        {GOLD_STYLE_LABEL, 250},               // one amount and the label
    };
    Vec2 size = FrameGetRootSize();
    for (unsigned i = 0; i < 5; ++i) {
        uint32_t display = FrameCreate(root, rows[i].style, 10 + i, GmGoldProc, 0, nullptr);
        FrameSetRect(display, {size.x * 0.2f, size.y - 60.0f * (float)(i + 1)}, {size.x * 0.6f, 32});
        FrameSendMessage(display, GOLD_MSG_SET_AMOUNT, rows[i].amount, 0);
    }
    screen.Tick();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, GOLD_COIN_ART);
    HGrTexture coins = GrTextureCreateFromFile(path, 0);
    IGrTexturePrepare(IGrTextureGet(coins));
    HandleClose(coins);
    screen.Advance(0.5f);
    screen.ExpectPicture(Reference("gold-displays"), 3, 64);
    screen.Quit();
}

TEST_SCREEN(GmWidgetScreenTest, CreditsCategoriesInTheWindow) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    WidgetTexts texts;
    texts.Load();
    RegisterFonts();
    FrameRegisterTextStyle(0, 1, 0, 0xFFF0F0F0, nullptr);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t window = FrameCreate(root, CREDITS_STYLE_DIALOG, 20, CreditsWindowProc, 0, nullptr);
    Vec2 size = FrameGetRootSize();
    FrameSetRect(window, {size.x * 0.25f, 0}, {size.x * 0.5f, size.y});
    // The test build's credits rows carry no texts: two rows of the test's own in the list.
    static const ConstCreditsRow rows[] = {{2, {TEXT_CREDITS, TEXT_CREDITS + 1, TEXT_CREDITS + 2, TEXT_CREDITS + 3}},
                                           {2, {TEXT_CREDITS + 4, TEXT_CREDITS + 5, TEXT_CREDITS + 6, TEXT_CREDITS + 7}}};
    uint32_t list = FrameGetChild(window, CREDITS_CHILD_LIST);
    for (unsigned k = 0; k < 2; ++k)
        CtlFrameListAddItem(list, 0, k + 1, CreditsCategoryProc, (uintptr_t)&rows[k]);
    screen.Tick(10);
    screen.Advance(0.5f);
    screen.ExpectPicture(Reference("credits-chapter"), 3, 64);
    screen.Quit();
}

}  // namespace
