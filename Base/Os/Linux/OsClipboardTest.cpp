#include "Base/Os/Linux/OsClipboard.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

static std::u16string Get(unsigned maxChars, unsigned* count = nullptr) {
    TArray<char16_t> text;
    const char16_t* units = OsClipboardGetText(maxChars, &text);
    EXPECT_EQ(units, text.Ptr());
    EXPECT_GE(text.Count(), 1u);
    EXPECT_EQ(text.Top(), 0);
    if (count)
        *count = text.Count();
    return std::u16string(units);
}

TEST(OsClipboard, WithoutSdlItReadsEmptyAndIgnoresWrites) {
    ASSERT_FALSE(OsSdlIsHeld());
    OsClipboardSetText(u"ignored");
    unsigned count = 0;
    EXPECT_EQ(Get(256, &count), u"");
    EXPECT_EQ(count, 1u);
}

TEST(OsClipboard, CallersMistakesStop) {
    TestSupportUseSafeDeathTests();
    TArray<char16_t> text;
    EXPECT_ASSERT(OsClipboardGetText(0, &text), "maxChars");
    EXPECT_ASSERT(OsClipboardGetText(8, nullptr), "text");
    text.Add(u'x');
    EXPECT_ASSERT(OsClipboardGetText(8, &text), "!text->Count()");
    EXPECT_ASSERT(OsClipboardSetText(nullptr), "text");
}

// Another program on the same display: it owns the clipboard with the targets given, or
// asks whoever owns it for its text. Each runs on a thread of its own with its own
// connection, while the test's thread keeps SDL's events flowing.
class ForeignClient {
public:
    // Takes the clipboard, answering requests for target with bytes until stopped.
    bool Own(const char* target, const std::string& bytes) {
        if (!Open())
            return false;
        m_target = XInternAtom(m_display, target, False);
        m_bytes = bytes;
        XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), m_window, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    // Reads the clipboard's UTF-8 text on a thread; done() is true once it has an answer.
    bool Read() {
        if (!Open())
            return false;
        m_thread = std::thread([this] { Fetch(); });
        return true;
    }
    bool Done() const { return m_done.load(); }
    const std::string& Text() const { return m_text; }
    ~ForeignClient() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }

private:
    bool Open() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_display, m_window, PropertyChangeMask);
        return true;
    }
    void Serve() {
        Atom targets = XInternAtom(m_display, "TARGETS", False);
        while (!m_stop) {
            if (!XPending(m_display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply = {};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = None;
            if (r.target == targets) {
                Atom offered[2] = {targets, m_target};
                XChangeProperty(m_display, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                (const unsigned char*)offered, 2);
                reply.property = r.property;
            } else if (r.target == m_target) {
                XChangeProperty(m_display, r.requestor, r.property, m_target, 8, PropModeReplace,
                                (const unsigned char*)m_bytes.data(), (int)m_bytes.size());
                reply.property = r.property;
            }
            XSendEvent(m_display, r.requestor, False, 0, (XEvent*)&reply);
            XFlush(m_display);
        }
    }
    void Fetch() {
        Atom property = XInternAtom(m_display, "FOREIGN_CLIP", False);
        XConvertSelection(m_display, XInternAtom(m_display, "CLIPBOARD", False),
                          XInternAtom(m_display, "UTF8_STRING", False), property, m_window, CurrentTime);
        XFlush(m_display);
        while (!m_stop) {
            if (!XPending(m_display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type != SelectionNotify)
                continue;
            if (e.xselection.property != None) {
                Atom type;
                int format;
                unsigned long items, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(m_display, m_window, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data);
                if (data)
                    m_text.assign((const char*)data, items);
                XFree(data);
            }
            m_done = true;
            return;
        }
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_target = 0;
    std::string m_bytes;
    std::string m_text;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
};

class OsClipboardX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
        m_window = SDL_CreateWindow("clipboard", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override {
        if (m_window)
            SDL_DestroyWindow(m_window);
        if (OsSdlIsHeld())
            OsSdlRelease();
    }
    // Keeps SDL answering other programs until the reader has its answer.
    std::string ReadForeign() {
        ForeignClient reader;
        if (!reader.Read())
            return "(no display)";
        for (int i = 0; i < 2000 && !reader.Done(); ++i) {
            SDL_PumpEvents();
            SDL_Delay(1);
        }
        return reader.Done() ? reader.Text() : "(no answer)";
    }

    TestXvfb m_x;
    SDL_Window* m_window = nullptr;
};

TEST_F(OsClipboardX, TextRoundTripsBeyondTheBmp) {
    const std::u16string text = u"a\u00E9\u4E2D\U0001F600z";
    OsClipboardSetText(text.c_str());
    unsigned count = 0;
    EXPECT_EQ(Get(256, &count), text);
    EXPECT_EQ(count, text.size() + 1);
    // Other programs see it as UTF-8.
    EXPECT_EQ(ReadForeign(), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z");
}

TEST_F(OsClipboardX, TextOfAnotherProgramIsRead) {
    ForeignClient owner;
    ASSERT_TRUE(owner.Own("UTF8_STRING", "x\xF0\x9F\x98\x80y"));
    EXPECT_EQ(Get(256), u"x\U0001F600y");
}

TEST_F(OsClipboardX, OnlyAPictureReadsAsEmpty) {
    ForeignClient owner;
    ASSERT_TRUE(owner.Own("image/png", std::string("\x89PNG\r\n\x1A\n", 8)));
    unsigned count = 0;
    EXPECT_EQ(Get(256, &count), u"");
    EXPECT_EQ(count, 1u);
}

TEST_F(OsClipboardX, ReadsStopAtTheLimit) {
    std::u16string text(300, u'k');
    OsClipboardSetText(text.c_str());
    unsigned count = 0;
    EXPECT_EQ(Get(256, &count), std::u16string(255, u'k'));
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(Get(1, &count), u"");
    EXPECT_EQ(count, 1u);

    // A pair that the limit would split is left out whole: no lone surrogate.
    OsClipboardSetText(u"ab\U0001F600c");
    struct Case {
        unsigned maxChars;
        std::u16string want;
    };
    const Case cases[] = {
        {3, u"ab"}, {4, u"ab"}, {5, u"ab\U0001F600"}, {6, u"ab\U0001F600c"}, {99, u"ab\U0001F600c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.maxChars), c.want) << c.maxChars;
}

TEST_F(OsClipboardX, TheEmptyStringEmptiesIt) {
    OsClipboardSetText(u"before");
    ASSERT_EQ(Get(256), u"before");
    OsClipboardSetText(u"");
    unsigned count = 0;
    EXPECT_EQ(Get(256, &count), u"");
    EXPECT_EQ(count, 1u);
}
