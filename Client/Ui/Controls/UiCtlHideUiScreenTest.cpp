// The hide-interface button on a whole screen (TestScreen), whose application context
// delivers real mouse and key input: the countdown after a second without input, a move
// restarting it, unchecking, a second button replacing the first and destruction while the
// interface is hidden.

#include "Client/Ui/Controls/UiCtlHideUi.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t STRINGS_PER_FILE = 65536;
CTestTextFileLoader s_loader;
std::u16string s_path;
std::vector<std::u16string> s_strings;

// The label's texts; the loader and path outlive the screen.
void LoadTexts() {
    s_path = TestArchivePath(1000);
    s_strings.assign(UI_CTL_HIDE_UI_TEXT + 1, u"");
    s_strings[UI_CTL_HIDE_UI_TEXT] = u"Hide";
    s_strings[8] = u"%str1%";
    s_strings[1130] = u"%str1%:%str2%";
    std::vector<const char16_t*> texts;
    for (const std::u16string& text : s_strings)
        texts.push_back(text.c_str());
    CtlTestLoadStrings(&s_loader, s_path, texts.data(), (uint32_t)texts.size(), STRINGS_PER_FILE);
}

uint32_t MakeButton() {
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t button = FrameCreate(root, 0, 0, UiCtlHideUiProc, 0, nullptr);
    FrameSetRect(button, {10, 10}, {120, 24});
    return button;
}

void Check(uint32_t button, bool on) {
    CtlBtnSetChecked(button, on ? 1 : 0);
}

bool Hidden() {
    return !FrameIsInterfaceShown() && !FrameIsCursorShown();
}

bool Shown() {
    return FrameIsInterfaceShown() && FrameIsCursorShown();
}

TEST_SCREEN(UiCtlHideUiScreenTest, LabelCountsTheSecondsDown) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    EXPECT_EQ(std::u16string(UiCtlHideUiLabel(false, -7)), std::u16string(TextBuildCoded(UI_CTL_HIDE_UI_TEXT)));
    std::u16string counting = UiCtlHideUiLabel(true, -7);
    EXPECT_NE(counting, std::u16string(UiCtlHideUiLabel(true, -6)));
    EXPECT_EQ(counting.rfind(TextBuildCoded(UI_CTL_HIDE_UI_TEXT), 0), 0u);
    screen.Quit();
}

TEST_SCREEN(UiCtlHideUiScreenTest, AMoveDuringTheCountdownRestartsItASecondLater) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t button = MakeButton();
    Check(button, true);
    screen.Advance(0.9f);
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    screen.Advance(0.3f);
    EXPECT_TRUE(IUiCtlHideUiIsCounting());
    screen.Advance(5.0f);
    EXPECT_TRUE(Shown());
    screen.MouseMove(300, 200);
    screen.Tick();
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    screen.Advance(0.8f);
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    screen.Advance(0.3f);
    EXPECT_TRUE(IUiCtlHideUiIsCounting());
    // Ten whole seconds again from there.
    screen.Advance(9.5f);
    EXPECT_TRUE(Shown());
    screen.Advance(0.7f);
    EXPECT_TRUE(Hidden());
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    // Any key brings everything back and arms the delay again.
    screen.KeyDown(50);
    screen.KeyUp(50);
    screen.Tick();
    EXPECT_TRUE(Shown());
    screen.Advance(1.2f);
    EXPECT_TRUE(IUiCtlHideUiIsCounting());
    screen.Quit();
}

TEST_SCREEN(UiCtlHideUiScreenTest, UncheckingDuringTheCountdownLeavesTheInterfaceShown) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t button = MakeButton();
    Check(button, true);
    screen.Advance(3.0f);
    ASSERT_TRUE(IUiCtlHideUiIsCounting());
    Check(button, false);
    screen.Advance(12.0f);
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    EXPECT_TRUE(Shown());
    // The input watch went with it: input now changes nothing and starts nothing.
    screen.MouseMove(100, 100);
    screen.Advance(2.0f);
    EXPECT_FALSE(IUiCtlHideUiIsCounting());
    screen.Quit();
}

TEST_SCREEN(UiCtlHideUiScreenTest, ASecondButtonDestroysTheFirstAndDestructionShowsTheInterface) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t first = MakeButton();
    uint32_t second = MakeButton();
    EXPECT_FALSE(FrameIsValid(first));
    EXPECT_EQ(UiCtlHideUiGetFrame(), second);
    Check(second, true);
    screen.Advance(11.5f);
    ASSERT_TRUE(Hidden());
    FrameDestroy(second);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(UiCtlHideUiGetFrame(), 0u);
    // No handler is left behind to find the button gone.
    screen.MouseMove(50, 50);
    screen.Tick(3);
    EXPECT_TRUE(Shown());
    screen.Quit();
}

}  // namespace
