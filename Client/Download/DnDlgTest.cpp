#include "Client/Download/DnDlg.h"

#include "Client/Download/DnError.h"
#include "Client/Download/DnPicture.h"
#include "Client/Download/DnTestSupport.h"
#include "Client/Download/DnTrack.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(DnDlgDeathTest, SettingAControlTheScreenLacksStops) {
    DnDlg dlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    EXPECT_DEATH(dlg.SetText(3, "text"), "control");
    dlg.Add(DnCtlValueBar(5, {0, 0, 10, 10}, 0xFF000000u));
    const uint16_t half = 1;
    EXPECT_DEATH(dlg.SetControl(5, &half, sizeof(half)), "bytes == sizeof");
}

TEST(DnDlg, SetControlReplacesThePayloadOfEachKind) {
    DnDlg dlg(DNDLG_CLASSIC_WIDTH, DNDLG_CLASSIC_HEIGHT);
    dlg.Add(DnCtlLabel(1, {0, 0, 10, 10}, 0, 0, "old"));
    dlg.Add(DnCtlPercentBar(2, {0, 0, 10, 10}));
    const uint32_t colours[] = {1, 2};
    DnCtl pattern = DnCtlPattern({0, 0, 10, 10}, colours, 2);
    pattern.id = 3;
    dlg.Add(pattern);
    dlg.SetControl(1, "new text", 3);
    dlg.SetValue(2, 40);
    const uint32_t three[] = {7, 8, 9};
    dlg.SetControl(3, three, sizeof(three));
    EXPECT_EQ(dlg.Find(1)->text, "new");
    EXPECT_EQ(dlg.Find(2)->value, 40u);
    EXPECT_EQ(dlg.Find(3)->pattern, (std::vector<uint32_t>{7, 8, 9}));
}

using DnDlgX = DnTestX;

// The archive layer's reports make the window, move its bar and, at the last, close it.
TEST_F(DnDlgX, TheRepairWindowFollowsTheRepair) {
    DnDlgRepairProgress(1, 4);
    DnDlg* dlg = IDnDlgGetRepairWindow();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Find(DNDLG_ID_PROGRESS)->value, DNTRACK_VALUE_MAX / 4);
    DnDlgRepairProgress(3, 4);
    EXPECT_EQ(dlg->Find(DNDLG_ID_PROGRESS)->value, DNTRACK_VALUE_MAX * 3 / 4);
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(DnTestTitle(), &shown));
    EXPECT_EQ(shown.width, DNDLG_CLASSIC_WIDTH);
    Settle();
    CheckPicture(shown, "Repair.bmp");
    DnDlgRepairProgress(4, 4);
    EXPECT_EQ(IDnDlgGetRepairWindow(), nullptr);
    Settle();
    EXPECT_FALSE(m_x.HasWindow(DnTestTitle()));
}

// The user's side runs on a thread of its own while the window's runs here.
TEST_F(DnDlgX, TheErrorWindowShowsItsMessageAndOkEndsIt) {
    std::atomic<bool> clicked{false};
    std::thread user([&] {
        TestXWindow shown;
        if (!m_x.FindWindow(DnTestTitle(), &shown))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CheckPicture(shown, "Error.bmp");
        clicked = m_x.Click(shown.x + 440, shown.y + 328);
    });
    DnErrorShow(ConstTxtEmbGet(11));
    user.join();
    EXPECT_TRUE(clicked);
}

// A window with two buttons and a link that records what its controls do.
class TestDlg : public DnDlg {
public:
    TestDlg() : DnDlg(400, 200) {
        Add(DnCtlFill({0, 0, 400, 200}, 0xFF1F2433u));
        Add(DnCtlButton(1, {20, 150, 100, 180}, "One"));
        DnCtl two = DnCtlButton(2, {120, 150, 200, 180}, "Two");
        two.flags &= ~DNCTL_FLAG_DEFAULT;
        Add(two);
        Add(DnCtlLink(3, {20, 20, 300, 40}, 0xFFC0C0C0u, 0xFFFFFFFFu, 0, "A link"));
    }
    void Button(unsigned id) override { pressed.push_back(id); }
    uint32_t Flags(unsigned id) const { return Find(id)->flags; }
    void Key(int code, bool up = true) {
        OsInputMsg msg = {};
        msg.kind = OS_MSG_KEY_DOWN;
        msg.code = code;
        Input(&msg);
        if (up) {
            msg.kind = OS_MSG_KEY_UP;
            Input(&msg);
        }
    }
    void Mouse(uint32_t kind, int x, int y) {
        OsInputMsg msg = {};
        msg.kind = kind;
        msg.x = x;
        msg.y = y;
        Input(&msg);
    }
    unsigned Focused() const {
        for (const DnCtl& c : GetControls())
            if (c.flags & DNCTL_STATE_FOCUSED)
                return c.id;
        return 0;
    }
    std::vector<unsigned> pressed;
};

enum : int { ENTER = 20, SPACE = 21, TAB = 22, DOWN = 28, LEFT = 29, RIGHT = 30, UP = 31 };

TEST_F(DnDlgX, TheFocusWalksTheFocusableControlsAndEnterPressesTheFocusedOrTheDefault) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Open(true));
    // Nothing focused: Enter presses the default button.
    dlg.Key(ENTER);
    EXPECT_EQ(dlg.pressed, std::vector<unsigned>{1});
    const struct {
        int key;
        unsigned focused;
    } steps[] = {{TAB, 1}, {RIGHT, 2}, {DOWN, 3}, {TAB, 1}, {LEFT, 3}, {UP, 2}};
    for (const auto& s : steps) {
        dlg.Key(s.key);
        EXPECT_EQ(dlg.Focused(), s.focused) << s.key;
    }
    dlg.Key(SPACE);
    dlg.Key(RIGHT);  // onto the link
    dlg.Key(ENTER);
    EXPECT_EQ(dlg.pressed, (std::vector<unsigned>{1, 2, 3}));
    // While a key holds a control pressed the focus stays.
    dlg.Key(ENTER, false);
    dlg.Key(TAB);
    EXPECT_EQ(dlg.Focused(), 3u);
    dlg.Destroy();
}

TEST_F(DnDlgX, AClickIsTheReleaseOverWhatWasPressed) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Open(true));
    dlg.Mouse(OS_MSG_BUTTON_DOWN, 60, 165);
    EXPECT_TRUE(dlg.Flags(1) & DNCTL_STATE_PRESSED);
    dlg.Mouse(OS_MSG_BUTTON_UP, 160, 165);
    EXPECT_TRUE(dlg.pressed.empty()) << "released over another button";
    EXPECT_FALSE(dlg.Flags(1) & DNCTL_STATE_PRESSED);
    dlg.Mouse(OS_MSG_BUTTON_DOWN, 60, 30);
    dlg.Mouse(OS_MSG_BUTTON_UP, 60, 30);
    EXPECT_EQ(dlg.pressed, std::vector<unsigned>{3});
    dlg.Destroy();
}

TEST_F(DnDlgX, HoveringAControlLightsItAndAfterHalfASecondGivesItTheFocus) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Open(true));
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(DnTestTitle(), &shown, 10000, 400));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_x.MoveTo(shown.x + 160, shown.y + 165));
    auto pumpUntil = [&](auto done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            OsWindowPump(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil([&] { return (dlg.Flags(2) & DNCTL_STATE_HOVERED) != 0; }));
    EXPECT_EQ(dlg.Focused(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return dlg.Focused() == 2u; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    dlg.Destroy();
}

// One control of each kind that holds still, drawn side by side; pictures sit at an integer
// scale on their 4-pixel blocks, images are scaled smoothly.
TEST_F(DnDlgX, EachKindDrawsAsItSays) {
    auto red = std::make_shared<DnImage>();
    red->width = red->height = 8;
    red->rgba.assign(8 * 8 * 4, 0);
    for (size_t i = 0; i < 64; ++i)
        red->rgba[i * 4] = red->rgba[i * 4 + 3] = 255;
    auto ramp = std::make_shared<DnImage>();
    ramp->width = 2;
    ramp->height = 1;
    ramp->rgba = {0, 0, 0, 255, 255, 255, 255, 255};
    const uint32_t stripes[] = {0xFF303030u, 0xFF505050u};
    DnDlg dlg(400, 300);
    dlg.Add(DnCtlPattern({0, 0, 400, 300}, stripes, 2));
    dlg.Add(DnCtlPicture(0, {10, 10, 30, 30}, red));
    dlg.Add(DnCtlImage(0, {40, 10, 140, 20}, ramp));
    dlg.Add(DnCtlPicture(0, {150, 10, 390, 80}, DnPictureGetLogo()));
    DnCtl bar = DnCtlImageBar(0, {10, 100, 390, 120}, DnPictureGetFile(DNPICTURE_FILE_FILL), 0xFF1F2433u);
    bar.value = 50;
    dlg.Add(bar);
    DnCtl percent = DnCtlPercentBar(0, {10, 130, 390, 156});
    percent.value = 40;
    dlg.Add(percent);
    DnCtl value = DnCtlValueBar(0, {10, 164, 390, 170}, 0xFFC8A040u);
    value.value = DNTRACK_VALUE_MAX / 4;
    dlg.Add(value);
    dlg.Add(DnCtlFill({10, 180, 200, 220}, 0x80FF0000u));
    dlg.Add(DnCtlFrame({210, 180, 390, 220}, 0xFF00C0C0u));
    dlg.Add(DnCtlLabel(0, {10, 230, 390, 250}, 0xFFE8E4D8u, DNCTL_TEXT_BOLD, "A label"));
    dlg.Add(DnCtlLink(0, {10, 254, 200, 274}, 0xFFE8C878u, 0xFFFFFFFFu, DNCTL_TEXT_UNDERLINE, "A link"));
    dlg.Add(DnCtlButton(0, {300, 262, 390, 290}, "OK"));
    ASSERT_TRUE(dlg.Open(false));
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(DnTestTitle(), &shown, 10000, 400));
    dlg.Idle();
    Settle();
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(m_x.Screenshot(shown.x, shown.y, shown.width, shown.height, &pixels));
    auto at = [&](int x, int y) { return pixels.data() + ((size_t)y * shown.width + x) * 3; };
    // 8 x 8 at scale 2 in a 20 x 20 rectangle: from (10 + 2) & ~3 = 12 to 27.
    for (auto [x, y, isRed] : {std::tuple{12, 12, true}, {27, 27, true}, {11, 12, false}, {28, 20, false},
                               {20, 11, false}, {20, 28, false}}) {
        const uint8_t* p = at(x, y);
        EXPECT_EQ(p[2] == 255 && p[1] == 0, isRed) << x << "," << y;
    }
    // From black at the left to white at the right, rising all the way.
    for (int x = 41; x < 140; ++x)
        EXPECT_GE(at(x, 15)[0], at(x - 1, 15)[0]) << x;
    EXPECT_LT(at(40, 15)[0], 16);
    EXPECT_GT(at(139, 15)[0], 240);
    CheckPicture(shown, "Kinds.bmp");
    dlg.Destroy();
}

}  // namespace
