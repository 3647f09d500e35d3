// The shared in-game widgets drawn on a whole screen (TestScreen, llvmpipe) against committed
// pictures (MG_UPDATE_PICTURES=1 writes them): a fading label once its text and subtext have
// faded in, in a process of its own.

#include "Client/Ui/Game/GmLabel.h"

#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t STRINGS = 1024;
constexpr uint32_t TEXT_MAP = 900;
constexpr uint32_t TEXT_REGION = 901;

std::string Reference(const char* name) { return std::string(MG_UI_GAME_TEST_DATA) + "/" + name + ".png"; }

struct WidgetTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings = std::vector<std::u16string>(STRINGS);

    void Load() {
        strings[TEXT_MAP] = u"Ascalon";
        strings[TEXT_REGION] = u"Outpost";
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

}  // namespace
