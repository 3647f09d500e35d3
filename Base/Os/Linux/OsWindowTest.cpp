#include "Base/Os/Linux/OsWindow.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Tests/Support/TestPicture.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>
#include <stdlib.h>
#include <string>
#include <vector>

// The reference pictures: MG_WRITE_REFERENCES=1 rewrites them from what the test sees.
static std::string ReferencePath(const char* name) {
    return std::string(MG_OS_TEST_DATA) + "/" + name;
}

static const uint8_t BLACK[3] = {0, 0, 0};
static const uint8_t BLUE[3] = {0xA0, 0x40, 0x10};
static const uint8_t WHITE[3] = {0xFF, 0xFF, 0xFF};
static const uint8_t SHADOW[3] = {0xA0, 0xA0, 0xA0};

// A dialog window of the kind the program shows: a wrapped paragraph, a push button, a
// check box and an underlined label, drawn as the program's dialogs draw.
class TestDialog : public OsWindow {
public:
    static constexpr const char* PARAGRAPH =
        "A serious error has occurred that prevents the program from continuing to run; your help can "
        "prevent it from happening again.";

    void Input(const OsInputMsg* msg) override { inputs.push_back(*msg); }
    void Paint(uint8_t* bits, const OsSize& size) override {
        ++paints;
        lastSize = size;
        m_bits = bits;
        m_size = size;
        if (font < 0) {
            font = AddFont(-11, false, false);
            bold = AddFont(-11, true, false);
            underlined = AddFont(-11, false, true);
        }
        lines.clear();
        const char* text = PARAGRAPH;
        int top = 8;
        while (*text && top < 80) {
            const char* next;
            DrawText(font, BLACK, OsRect{10, top, 290, top + 14}, OS_TEXT_WRAP, text, &next);
            lines.push_back(std::string(text, next));
            text = next;
            top += 14;
        }
        Fill(OsRect{180, 80, 290, 104}, SHADOW);
        Fill(OsRect{181, 81, 289, 103}, WHITE);
        DrawText(bold, BLACK, OsRect{180, 80, 290, 104}, OS_TEXT_CENTER | OS_TEXT_VCENTER, "Send report", nullptr);
        Fill(OsRect{10, 84, 23, 97}, SHADOW);
        Fill(OsRect{11, 85, 22, 96}, WHITE);
        Fill(OsRect{13, 87, 20, 94}, BLUE);
        DrawText(underlined, BLACK, OsRect{28, 80, 170, 104}, OS_TEXT_VCENTER, "Include reply", nullptr);
        measured = MeasureText(font, "Send report");
    }
    // A rectangle in 96-DPI units, as DrawText takes it.
    void Fill(const OsRect& r, const uint8_t bgr[3]) {
        int dpi = GetDpi();
        for (int y = r.top * dpi / 96; y < r.bottom * dpi / 96 && y < m_size.height; ++y)
            for (int x = r.left * dpi / 96; x < r.right * dpi / 96 && x < m_size.width; ++x)
                MemCopy(m_bits + ((size_t)y * m_size.width + x) * 3, bgr, 3);
    }

    std::vector<OsInputMsg> inputs;
    std::vector<std::string> lines;
    OsSize lastSize = {0, 0};
    int paints = 0;
    int font = -1, bold = -1, underlined = -1;
    int measured = 0;

private:
    uint8_t* m_bits = nullptr;
    OsSize m_size = {0, 0};
};

class OsWindowX : public ::testing::Test {
protected:
    void Start(int dpi) {
        if (!m_x.Start(dpi))
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
    }
    // SDL stays started: stopping it unloads the libraries it loaded, and what they keep
    // would then read as leaks.
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
    }
    // Pumps until done() or about two seconds have passed.
    template <class F>
    bool PumpUntil(F done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            OsWindowPump(false);
            SDL_Delay(1);
        }
        return true;
    }
    // Lets what is queued arrive.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            OsWindowPump(false);
            SDL_Delay(2);
        }
    }

    void CheckPicture(TestDialog* dialog, const char* reference);

    TestXvfb m_x;
};

void OsWindowX::CheckPicture(TestDialog* dialog, const char* reference) {
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow("Dialog test", &shown));
    ASSERT_TRUE(PumpUntil([&] { return dialog->paints > 0; }));
    Settle();
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(m_x.Screenshot(shown.x, shown.y, shown.width, shown.height, &pixels));

    Coord2u dims = {(uint32_t)shown.width, (uint32_t)shown.height};
    void** image = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
    ASSERT_NE(image, nullptr);
    MemCopy(image[0], pixels.data(), pixels.size());
    TArray<uint8_t> file;
    ASSERT_TRUE(GrImageSaveToMemory(&file, u"shot.bmp", (const void* const*)image, nullptr, GR_FORMAT_RGB_888, dims, 1));
    GrImageFree(image);
    std::string path = ReferencePath(reference);
    const char* write = getenv("MG_WRITE_REFERENCES");
    if (write && write[0] == '1') {
        TestWriteFile(path, std::string((const char*)file.Ptr(), file.Count()));
        GTEST_SKIP() << "wrote " << path;
    }

    // The saved shot reads back as it was taken: the writer is lossless.
    void** again = nullptr;
    unsigned format;
    Coord2u againDims;
    unsigned levels;
    ASSERT_TRUE(GrImageLoad(file.Ptr(), file.Count(), &again, nullptr, &format, &againDims, &levels));
    void** shot = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
    ASSERT_TRUE(GrImageBlt(shot, nullptr, GR_FORMAT_RGB_888, again, nullptr, format, dims, 1, 0));
    EXPECT_EQ(memcmp(shot[0], pixels.data(), pixels.size()), 0);
    GrImageFree(again);
    GrImageFree(shot);

    TestExpectMatchesReference(path, pixels, dims);
}

TEST_F(OsWindowX, DialogMatchesItsPictureAt96Dpi) {
    Start(96);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Dialog test", 300, 120, true));
    int w, h;
    SDL_GetWindowSize(dialog.GetHandle(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 120);
    CheckPicture(&dialog, "Dialog96.bmp");
    // An English paragraph wraps at its spaces.
    ASSERT_GE(dialog.lines.size(), 2u);
    for (size_t i = 0; i + 1 < dialog.lines.size(); ++i)
        EXPECT_EQ(dialog.lines[i].back(), ' ') << dialog.lines[i];
    dialog.Destroy();
}

TEST_F(OsWindowX, DialogScalesAt144Dpi) {
    Start(144);
    EXPECT_EQ(OsGetDpi(), 144);
    EXPECT_FLOAT_EQ(OsGetDpiScale(), 1.5f);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Dialog test", 400, 300, true));
    int w, h;
    SDL_GetWindowSize(dialog.GetHandle(), &w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 450);
    OsSize screen;
    OsGetScreenSize(&screen);
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow("Dialog test", &shown));
    // Centred on the screen.
    EXPECT_EQ(shown.x, (screen.width - 600) / 2);
    EXPECT_EQ(shown.y, (screen.height - 450) / 2);
    ASSERT_TRUE(PumpUntil([&] { return dialog.paints > 0; }));

    // A click at pixel (300, 150) arrives at (200, 100).
    Settle();
    dialog.inputs.clear();
    ASSERT_TRUE(m_x.Click(shown.x + 300, shown.y + 150));
    auto findDown = [&] {
        for (const OsInputMsg& m : dialog.inputs)
            if (m.kind == OS_MSG_BUTTON_DOWN)
                return &m;
        return (const OsInputMsg*)nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return findDown() != nullptr; }));
    EXPECT_EQ(findDown()->x, 200);
    EXPECT_EQ(findDown()->y, 100);
    EXPECT_EQ(findDown()->code, 0);
    dialog.Destroy();
}

TEST_F(OsWindowX, DialogPictureAt144Dpi) {
    Start(144);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Dialog test", 300, 120, true));
    CheckPicture(&dialog, "Dialog144.bmp");
    // Measurements stay in 96-DPI units whatever the DPI.
    EXPECT_GT(dialog.measured, 50);
    EXPECT_LT(dialog.measured, 110);
    dialog.Destroy();
}

TEST_F(OsWindowX, TypedKeysReachTheDialog) {
    Start(96);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Dialog test", 300, 120, false));
    TestXWindow shown;
    ASSERT_TRUE(m_x.FindWindow("Dialog test", &shown));
    ASSERT_TRUE(PumpUntil([&] { return dialog.paints > 0; }));
    ASSERT_TRUE(m_x.MoveTo(shown.x + 20, shown.y + 20));
    Settle();
    dialog.inputs.clear();
    ASSERT_TRUE(m_x.TypeText("Hi"));
    auto chars = [&] {
        std::string text;
        for (const OsInputMsg& m : dialog.inputs)
            if (m.kind == OS_MSG_CHAR)
                text += (char)m.code;
        return text;
    };
    ASSERT_TRUE(PumpUntil([&] { return chars() == "Hi"; })) << chars();
    bool sawH = false, sawShift = false;
    for (const OsInputMsg& m : dialog.inputs) {
        sawH = sawH || (m.kind == OS_MSG_KEY_DOWN && m.code == 72);
        sawShift = sawShift || (m.kind == OS_MSG_KEY_DOWN && m.code == 2);
    }
    EXPECT_TRUE(sawH);
    EXPECT_TRUE(sawShift);
    dialog.Destroy();
}

class SizeDialog : public OsWindow {
public:
    void Paint(uint8_t* bits, const OsSize& size) override {
        sizes.push_back(size);
        // The face fill came first.
        EXPECT_EQ(bits[0], OS_WINDOW_FACE_BGR[0]);
        EXPECT_EQ(bits[(size.width * size.height - 1) * 3 + 2], OS_WINDOW_FACE_BGR[2]);
    }
    std::vector<OsSize> sizes;
};

TEST_F(OsWindowX, BitmapsAreMultiplesOfFourAndSlotsAreReused) {
    Start(96);
    SizeDialog first;
    ASSERT_TRUE(first.Create("Sizes", 601, 97, false));
    EXPECT_EQ(first.GetSlot(), 0u);
    first.Redraw();
    ASSERT_FALSE(first.sizes.empty());
    EXPECT_EQ(first.sizes.back().width, 604);
    EXPECT_EQ(first.sizes.back().height, 100);
    EXPECT_EQ(OsWindowGetCurrent(), first.GetId());

    SizeDialog second;
    ASSERT_TRUE(second.Create("Sizes", 40, 40, false));
    EXPECT_EQ(second.GetSlot(), 1u);
    EXPECT_EQ(OsWindowGetCurrent(), second.GetId());
    second.Destroy();
    first.Destroy();
    EXPECT_FALSE(OsWindowPump(false));  // no window left
    SizeDialog third;
    ASSERT_TRUE(third.Create("Sizes", 40, 40, false));
    EXPECT_EQ(third.GetSlot(), 0u);

    // Closing the window keeps the slot; drawing then does nothing.
    EXPECT_EQ(third.Close(), 1);
    EXPECT_EQ(third.Close(), 0);
    EXPECT_EQ(OsWindowGetCurrent(), 0u);
    size_t painted = third.sizes.size();
    third.Redraw();
    EXPECT_EQ(third.sizes.size(), painted);
    EXPECT_EQ(third.GetSlot(), 0u);
    third.Destroy();
}

TEST_F(OsWindowX, TimerTicksArriveAsRecords) {
    Start(96);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Timer", 50, 50, false));
    dialog.SetTimer(10);
    auto ticks = [&] {
        int n = 0;
        for (const OsInputMsg& m : dialog.inputs)
            n += m.kind == OS_MSG_TIMER;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks() >= 3; }));
    dialog.KillTimer();
    dialog.Destroy();
}

// A window drawn in software leaves no GL context of SDL's current on the thread that drew
// it: one left there (SDL's own framebuffer made as a GL texture) keeps the game device's EGL
// context from ever being made current on that thread, as happens when the update window
// hands over to the game window.
TEST_F(OsWindowX, APaintedWindowLeavesNoGlContextCurrent) {
    Start(96);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Dialog test", 300, 120, true));
    ASSERT_TRUE(PumpUntil([&] { return dialog.paints > 0; }));
    Settle();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    dialog.Destroy();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(OsWindowX, CloseBoxDestroysTheWindowButKeepsTheSlot) {
    Start(96);
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create("Closing", 50, 50, false));
    ASSERT_TRUE(OsInputPostAsync(dialog.GetId(), OS_WM_CLOSE, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetHandle() == nullptr; }));
    EXPECT_EQ(dialog.GetSlot(), 0u);
    dialog.Destroy();
}

class FontDialog : public OsWindow {
public:
    void Paint(uint8_t*, const OsSize&) override {
        int font = AddFont(-12, false, false);
        const char* next = nullptr;
        // Outside the font table nothing is drawn, but the next line is still found.
        DrawText(99, BLACK, OsRect{0, 0, 100, 20}, 0, "one  \ntwo", &next);
        nextAfterBadFont = next;
        DrawText(font, BLACK, OsRect{0, 0, 100, 20}, 0, "one  \ntwo", &next);
        nextAfterLine = next;
        // Japanese without spaces breaks between characters.
        const char* japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0";  // 日本語の文章
        DrawText(font, BLACK, OsRect{0, 0, 40, 20}, OS_TEXT_WRAP, japanese, &next);
        japaneseBytes = (int)(next - japanese);
        widthInPaint = MeasureText(font, "Wide text");
    }
    const char* nextAfterBadFont = nullptr;
    const char* nextAfterLine = nullptr;
    int japaneseBytes = 0;
    int widthInPaint = 0;
};

TEST_F(OsWindowX, TextLinesAndMeasures) {
    Start(96);
    FontDialog dialog;
    ASSERT_TRUE(dialog.Create("Fonts", 100, 50, false));
    dialog.Redraw();
    ASSERT_NE(dialog.nextAfterLine, nullptr);
    EXPECT_STREQ(dialog.nextAfterLine, "two");
    EXPECT_STREQ(dialog.nextAfterBadFont, "two");
    // Whole characters of 3 bytes; at 12 pixels each about three fit in 40.
    EXPECT_GT(dialog.japaneseBytes, 0);
    EXPECT_EQ(dialog.japaneseBytes % 3, 0);
    EXPECT_LT(dialog.japaneseBytes, 18);
    EXPECT_GT(dialog.widthInPaint, 0);
    // Outside painting nothing is measured.
    EXPECT_EQ(dialog.MeasureText(0, "Wide text"), 0);
    EXPECT_EQ(dialog.GetFontHeight(0), 12);
    EXPECT_EQ(dialog.GetFontHeight(5), 0);
    dialog.Destroy();
}

TEST_F(OsWindowX, SdlPassesBetweenThreads) {
    Start(96);
    // The main thread hands SDL to a worker, which shows a window and hands it back.
    OsSdlRelease();
    bool shown = false;
    std::thread worker([&] {
        ASSERT_TRUE(OsSdlAcquire());
        TestDialog dialog;
        shown = dialog.Create("Worker", 60, 40, false);
        while (shown && dialog.paints == 0 && OsWindowPump(true)) {
        }
        dialog.Destroy();
        OsSdlRelease();
    });
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(OsSdlIsHeld());
    ASSERT_TRUE(OsSdlAcquire());
}

TEST(OsWindow, NothingIsMadeWithoutSdl) {
    TestDialog dialog;
    EXPECT_FALSE(dialog.Create("No SDL", 10, 10, false));
    EXPECT_FALSE(OsWindowPump(false));
    EXPECT_EQ(OsWindowGetCurrent(), 0u);
    OsSize size;
    OsGetScreenSize(&size);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(OsGetDpi(), 96);
}
