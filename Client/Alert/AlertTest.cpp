#include "Client/Alert/Alert.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Base/Services/Url.h"
#include "Client/Alert/AlertCtl.h"
#include "Client/Const/Programmer/ConstTxtEmb.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <chrono>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <vector>

namespace {

constexpr unsigned TEST_URL = 1;

// The alert with its commands recorded; the link's would start a browser.
class TestAlert : public CAlertWindow {
public:
    using CAlertWindow::CAlertWindow;
    void Command(unsigned id) override {
        commands.push_back(id);
        if (id != ALERT_ID_LINK)
            CAlertWindow::Command(id);
    }
    uint32_t Flags(unsigned id) const { return FindById(id)->flags; }
    void Key(int code) {
        OsInputMsg msg = {};
        msg.kind = OS_MSG_KEY_DOWN;
        msg.code = code;
        Input(&msg);
        msg.kind = OS_MSG_KEY_UP;
        Input(&msg);
    }
    void Mouse(uint32_t kind, int x, int y) {
        OsInputMsg msg = {};
        msg.kind = kind;
        msg.x = x;
        msg.y = y;
        Input(&msg);
    }
    std::vector<unsigned> commands;
};

enum : int { ENTER = 20, TAB = 22, RIGHT = 30, LEFT = 29 };

class AlertX : public ::testing::Test {
protected:
    void SetUp() override {
        UrlSetLanguage(0);  // start-up sets it before any window
        if (!m_x.Start(96))
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
    }
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
    }
    template <class F>
    bool PumpUntil(F done, int ms = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            OsWindowPump(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    TestXvfb m_x;
};

TEST_F(AlertX, InTheShowVariantEnterPressesOkAndTabLeadsToTheLink) {
    {
        TestAlert alert(false, "Message", nullptr, TEST_URL);
        ASSERT_TRUE(alert.Open());
        EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
        EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_DEFAULT);
        alert.Key(ENTER);
        EXPECT_EQ(alert.commands, std::vector<unsigned>{ALERT_ID_OK});
        EXPECT_TRUE(alert.IsDone());
        alert.Destroy();
    }
    TestAlert alert(false, "Message", nullptr, TEST_URL);
    ASSERT_TRUE(alert.Open());
    alert.Key(TAB);
    EXPECT_TRUE(alert.Flags(ALERT_ID_LINK) & ALERT_CTL_FOCUSED);
    EXPECT_FALSE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
    alert.Key(ENTER);
    EXPECT_EQ(alert.commands, std::vector<unsigned>{ALERT_ID_LINK});
    EXPECT_FALSE(alert.IsDone());
    // Tab from the last focusable control wraps to the first.
    alert.Key(TAB);
    EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
    alert.Destroy();
}

TEST_F(AlertX, InTheAskVariantTheFocusWalksYesNoLinkAndNoAnswersFalse) {
    TestAlert alert(true, "Message", "Second", TEST_URL);
    ASSERT_TRUE(alert.Open());
    const struct {
        int key;
        unsigned focused;
    } steps[] = {{RIGHT, ALERT_ID_NO}, {RIGHT, ALERT_ID_LINK}, {RIGHT, ALERT_ID_OK}, {LEFT, ALERT_ID_LINK},
                 {TAB, ALERT_ID_OK}, {TAB, ALERT_ID_NO}};
    EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
    for (const auto& s : steps) {
        OsInputMsg msg = {};
        msg.kind = OS_MSG_KEY_DOWN;
        msg.code = s.key;
        alert.Input(&msg);
        for (unsigned id : {ALERT_ID_OK, ALERT_ID_NO, ALERT_ID_LINK})
            EXPECT_EQ((alert.Flags(id) & ALERT_CTL_FOCUSED) != 0, id == s.focused) << s.key << " " << id;
    }
    // No is pressable: it is the default while focused.
    EXPECT_TRUE(alert.Flags(ALERT_ID_NO) & ALERT_CTL_DEFAULT);
    EXPECT_FALSE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_DEFAULT);
    alert.Key(ENTER);
    EXPECT_EQ(alert.commands, std::vector<unsigned>{ALERT_ID_NO});
    EXPECT_TRUE(alert.IsDone());
    EXPECT_FALSE(alert.GetAnswer());
    alert.Destroy();
}

TEST_F(AlertX, AClickIsTheReleaseOverWhatWasPressed) {
    TestAlert alert(false, "Message", nullptr, TEST_URL);
    ASSERT_TRUE(alert.Open());
    // Pressed on OK, released over the panel: nothing, and nothing stays pressed.
    alert.Mouse(OS_MSG_BUTTON_DOWN, 300, 178);
    EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_PRESSED);
    alert.Mouse(OS_MSG_MOUSE_MOVE, 300, 60);
    alert.Mouse(OS_MSG_BUTTON_UP, 300, 60);
    EXPECT_TRUE(alert.commands.empty());
    EXPECT_FALSE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_PRESSED);
    EXPECT_FALSE(alert.IsDone());
    // While a control is pressed the focus does not move.
    OsInputMsg down = {};
    down.kind = OS_MSG_KEY_DOWN;
    down.code = ENTER;
    alert.Input(&down);
    down.code = TAB;
    alert.Input(&down);
    EXPECT_TRUE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
    // Pressed and released on OK: it closes the window.
    alert.Mouse(OS_MSG_BUTTON_DOWN, 300, 178);
    alert.Mouse(OS_MSG_BUTTON_UP, 300, 178);
    EXPECT_EQ(alert.commands, std::vector<unsigned>{ALERT_ID_OK});
    EXPECT_TRUE(alert.IsDone());
    alert.Destroy();
}

TEST_F(AlertX, HoveringTheLinkForHalfASecondMovesTheFocusToIt) {
    TestAlert alert(false, "Message", nullptr, TEST_URL);
    ASSERT_TRUE(alert.Open());
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(ConstTxtEmbGet(52), &shown));
    // The pointer itself, so that no move of the real one takes the hover away.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_x.MoveTo(shown.x + 30, shown.y + 136));
    ASSERT_TRUE(PumpUntil([&] { return (alert.Flags(ALERT_ID_LINK) & ALERT_CTL_HOVERED) != 0; }));
    EXPECT_FALSE(alert.Flags(ALERT_ID_LINK) & ALERT_CTL_FOCUSED);
    ASSERT_TRUE(PumpUntil([&] { return (alert.Flags(ALERT_ID_LINK) & ALERT_CTL_FOCUSED) != 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_FALSE(alert.Flags(ALERT_ID_OK) & ALERT_CTL_FOCUSED);
    alert.Destroy();
}

// The screenshot within a tolerance of the committed reference: a channel may differ by a
// little and a few pixels by more (a glyph edge moved by one). MG_WRITE_REFERENCES=1 writes it.
TEST_F(AlertX, TheShowVariantMatchesItsPicture) {
    TestAlert alert(false,
                    "The graphics device could not be started. Check that your display driver is up to date; the "
                    "page below says more.",
                    nullptr, TEST_URL);
    ASSERT_TRUE(alert.Open());
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow(ConstTxtEmbGet(52), &shown));
    for (int i = 0; i < 60; ++i) {
        OsWindowPump(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(m_x.Screenshot(shown.x, shown.y, shown.width, shown.height, &pixels));
    ASSERT_EQ(shown.width, ALERT_WIDTH);
    ASSERT_EQ(shown.height, ALERT_HEIGHT);
    Coord2u dims = {(uint32_t)shown.width, (uint32_t)shown.height};
    std::string path = std::string(MG_ALERT_TEST_DATA) + "/AlertShow.bmp";
    const char* write = getenv("MG_WRITE_REFERENCES");
    if (write && write[0] == '1') {
        void** image = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
        MemCopy(image[0], pixels.data(), pixels.size());
        TArray<uint8_t> file;
        ASSERT_TRUE(GrImageSaveToMemory(&file, u"shot.bmp", (const void* const*)image, nullptr, GR_FORMAT_RGB_888,
                                        dims, 1));
        GrImageFree(image);
        TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
        alert.Destroy();
        GTEST_SKIP() << "wrote " << path;
    }
    TestExpectMatchesReference(path, pixels, dims);
    alert.Destroy();
}

}  // namespace
