#include "Engine/Frame/FrTouch.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Tests/Support/TestLayout.h"

#include <cstring>
#include <map>
#include <math.h>
#include <set>
#include <string>
#include <vector>

namespace {

// What the frames of class 1 heard, with the frames named by the letters the tests give them:
// "tdown<i> v<value> A", "tmove<i> over<o> v<value> A", "tup<i> v<value> A",
// "tcancel<i> v<value> A", "notify-tdown A", and of the pointer "move over<o> A",
// "down<b>[ double] A", "up<b> over<o> A", "delta<x>,<y> A".
std::vector<std::string> s_heard;
std::map<uint32_t, std::string> s_names;
std::set<uint32_t> s_consumers;  // frames that set the consume flag
FrameTouchMsg s_lastTouch;
FrameMouseMsg s_lastMouse;

std::string Name(uint32_t id) {
    auto it = s_names.find(id);
    return it == s_names.end() ? "#" + std::to_string(id) : it->second;
}

void Note(const std::string& what, uint32_t id) {
    s_heard.push_back(what + " " + Name(id));
}

std::string Touch(const char* what, const FrameTouchMsg* msg, bool withOver) {
    std::string text = what + std::to_string(msg->index);
    if (withOver)
        text += " over" + std::to_string(msg->over);
    return text + " v" + std::to_string(msg->value);
}

bool Hear(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
    const FrameTouchMsg* touch = (const FrameTouchMsg*)wparam;
    const FrameMouseMsg* mouse = (const FrameMouseMsg*)wparam;
    switch (hdr.msgId) {
    case FRAME_MSG_TOUCH_DOWN:
        s_lastTouch = *touch;
        Note(Touch("tdown", touch, false), hdr.frameId);
        if (s_consumers.count(hdr.frameId))
            *(uint32_t*)lparam = 1;
        break;
    case FRAME_MSG_TOUCH_MOVE:
        s_lastTouch = *touch;
        Note(Touch("tmove", touch, true), hdr.frameId);
        break;
    case FRAME_MSG_TOUCH_UP:
        s_lastTouch = *touch;
        Note(Touch("tup", touch, false), hdr.frameId);
        break;
    case FRAME_MSG_TOUCH_CANCEL:
        s_lastTouch = *touch;
        Note(Touch("tcancel", touch, false), hdr.frameId);
        break;
    case FRAME_MSG_NOTIFY:
        if (((const FrameNotification*)wparam)->code == FRAME_NOTIFY_TOUCH_DOWN)
            Note("notify-tdown", hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_MOVE:
        Note("move over" + std::to_string(mouse->over), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        s_lastMouse = *mouse;
        Note("down" + std::to_string(mouse->button) + ((mouse->flags & FRAME_MOUSE_DOUBLE_CLICK) ? " double" : ""),
             hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_UP:
        s_lastMouse = *mouse;
        Note("up" + std::to_string(mouse->button) + " over" + std::to_string(mouse->over), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_DELTA:
        Note("delta" + std::to_string((int)lroundf(mouse->x)) + "," + std::to_string((int)lroundf(mouse->y)),
             hdr.frameId);
        break;
    }
    return false;
}

typedef std::vector<std::string> Heard;

// One step of a scripted finger: d start, m move, u end, c cancel; at (x, y) in frame units.
struct Step {
    char kind;
    uint32_t index;
    float x, y;
};

// An 800 x 600 screen of one unit per pixel, on a clock of its own:
// B (100,100)-(200,200): a button that knows only the mouse;
// T (100,300)-(200,400): takes touches;
// M (650,100)-(750,200): takes touches, several at once;
// S (300,100)-(600,400): takes touches for its children, holding the mouse-only button
//   C (350,150)-(450,250).
class TouchRouting : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(TIME_FILE_TIME_2001, 0x10000);
        s_testFrameClasses[1].handler = Hear;
        m_b = Frame1("B", 0, 100, 100, 100, 100);
        m_t = Frame1("T", 0, 100, 300, 100, 100);
        FrameSetTouchFlags(m_t, FRAME_TOUCH_FLAG_ACCEPT, 0);
        m_m = Frame1("M", 0, 650, 100, 100, 100);
        FrameSetTouchFlags(m_m, FRAME_TOUCH_FLAG_ACCEPT | FRAME_TOUCH_FLAG_MULTIPLE, 0);
        m_s = Frame1("S", 0, 300, 100, 300, 300);
        FrameSetTouchFlags(m_s, FRAME_TOUCH_FLAG_ACCEPT, 0);
        FrameSetMouseFlags(m_s, 0, FRAME_MOUSE_FLAGS_ALL);
        m_c = Frame1("C", m_s, 50, 50, 100, 100);
        Take();
    }

    void TearDown() override {
        LayoutFixture::TearDown();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
        s_heard.clear();
        s_names.clear();
        s_consumers.clear();
    }

    static uint32_t Frame1(const std::string& name, uint32_t parent, float x, float y, float w, float h,
                           uint32_t style = 0) {
        uint32_t id = FrameCreate(parent, style, 0, TestFrameProc<1>, 0, nullptr);
        FrameSetRectEx(id, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
        s_names[id] = name;
        return id;
    }

    // The engine's payload: index, the position as fractions, a word the routing does not
    // read, the touch state.
    static void Event(uint32_t id, uint32_t index, float x, float y, uint32_t bytes = 20) {
        uint32_t words[5] = {index, 0, 0, 0x55, 1u << (index & 31)};
        float fx = x / 800, fy = y / 600;
        std::memcpy(&words[1], &fx, 4);
        std::memcpy(&words[2], &fy, 4);
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, bytes, nullptr, nullptr};
        switch (id) {
        case EVENT_TOUCH_RESERVED:
            IFrameTouchOnCancel(&header, words);
            break;
        case EVENT_TOUCH_DOWN:
            IFrameTouchOnDown(&header, words);
            break;
        case EVENT_TOUCH_MOVE:
            IFrameTouchOnMove(&header, words);
            break;
        case EVENT_TOUCH_UP:
            IFrameTouchOnUp(&header, words);
            break;
        default:
            FAIL() << "not a touch event: " << id;
        }
    }

    static void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            switch (step.kind) {
            case 'd':
                Event(EVENT_TOUCH_DOWN, step.index, step.x, step.y);
                break;
            case 'm':
                Event(EVENT_TOUCH_MOVE, step.index, step.x, step.y);
                break;
            case 'u':
                Event(EVENT_TOUCH_UP, step.index, step.x, step.y);
                break;
            case 'c':
                Event(EVENT_TOUCH_RESERVED, step.index, step.x, step.y);
                break;
            }
        }
    }

    static void Tap(uint32_t index, float x, float y) {
        Event(EVENT_TOUCH_DOWN, index, x, y);
        Event(EVENT_TOUCH_UP, index, x, y);
    }

    // What was heard since the last call.
    static Heard Take() {
        Heard heard = s_heard;
        s_heard.clear();
        return heard;
    }

    PropContext* m_prop = nullptr;
    uint32_t m_b = 0, m_t = 0, m_m = 0, m_s = 0, m_c = 0;
};

TEST_F(TouchRouting, RoutesTouchesByScript) {
    struct Script {
        const char* name;
        std::vector<Step> steps;
        Heard expected;
    };
    const float INF = INFINITY;
    const Script scripts[] = {
        {"a touch on a mouse-only button is a pointer press and release",
         {{'d', 0, 150, 150}, {'u', 0, 150, 150}},
         {"move over1 B", "down0 B", "up0 over1 B"}},
        {"a touch frame gets the touch, its moves and its end, and the pointer too",
         {{'d', 0, 150, 350}, {'m', 0, 160, 360}, {'u', 0, 160, 360}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tmove0 over1 v0 T", "move over1 T",
          "tup0 v0 T", "up0 over1 T"}},
        {"moves off the frame are not over it",
         {{'d', 0, 150, 350}, {'m', 0, 150, 150}, {'u', 0, 150, 150}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tmove0 over0 v0 T", "move over0 T",
          "tup0 v0 T", "up0 over0 T"}},
        {"an ancestor takes the touch while the button under it gets the press",
         {{'d', 0, 400, 200}, {'m', 0, 410, 210}, {'u', 0, 410, 210}},
         {"move over1 C", "down0 C", "tdown0 v1 S", "notify-tdown S", "tmove0 over1 v1 S", "move over1 C",
          "tup0 v1 S", "up0 over1 C"}},
        {"a second finger on a frame that holds a touch is refused without the flag",
         {{'d', 0, 150, 350}, {'d', 1, 170, 370}, {'m', 1, 180, 380}, {'u', 1, 180, 380}, {'u', 0, 150, 350}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tup0 v0 T", "up0 over1 T"}},
        {"a second finger on a mouse-only button does nothing while the first is the pointer",
         {{'d', 0, 150, 350}, {'d', 1, 150, 150}, {'m', 1, 160, 160}, {'u', 1, 160, 160}, {'u', 0, 150, 350}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tup0 v0 T", "up0 over1 T"}},
        {"with the flag a frame takes a second finger, which is not the pointer",
         {{'d', 0, 700, 150}, {'d', 1, 710, 160}, {'m', 1, 720, 170}, {'u', 1, 720, 170}, {'u', 0, 700, 150}},
         {"tdown0 v0 M", "notify-tdown M", "move over1 M", "down0 M", "tdown1 v0 M", "notify-tdown M",
          "tmove1 over1 v0 M", "tup1 v0 M", "tup0 v0 M", "up0 over1 M"}},
        {"the next new touch becomes the pointer once the primary ends",
         {{'d', 0, 150, 350}, {'d', 1, 700, 150}, {'u', 0, 150, 350}, {'d', 2, 150, 150}, {'u', 2, 150, 150},
          {'u', 1, 700, 150}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tdown1 v0 M", "notify-tdown M", "tup0 v0 T",
          "up0 over1 T", "move over1 B", "down0 B", "up0 over1 B", "tup1 v0 M"}},
        {"a cancelled touch ends without a release over anything",
         {{'d', 0, 150, 350}, {'c', 0, 150, 350}},
         {"tdown0 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tcancel0 v0 T", "up0 over0 T"}},
        {"a touch outside the window reaches no frame", {{'d', 0, INF, INF}, {'u', 0, INF, INF}}, {}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Run(script.steps);
        EXPECT_EQ(Take(), script.expected);
        for (uint32_t id : {m_b, m_t, m_m, m_s, m_c})
            EXPECT_EQ(IFrameGet(id)->touch.m_touchState, 0u) << Name(id);
        TimeAdvance(1000);  // no double taps between scripts
    }
}

TEST_F(TouchRouting, MessagesCarryClientPointsAndTouchStates) {
    Event(EVENT_TOUCH_DOWN, 0, 700, 150);
    EXPECT_EQ(s_lastTouch.x, 50);
    EXPECT_EQ(s_lastTouch.y, 50);
    EXPECT_EQ(s_lastTouch.over, 1u);
    EXPECT_EQ(s_lastTouch.flags, 0u);
    EXPECT_EQ(s_lastTouch.touchState, 1u);
    EXPECT_EQ(s_lastMouse.flags, FRAME_MOUSE_FROM_TOUCH);
    Event(EVENT_TOUCH_DOWN, 3, 710, 165);
    EXPECT_EQ(s_lastTouch.index, 3u);
    EXPECT_EQ(s_lastTouch.x, 60);
    EXPECT_EQ(s_lastTouch.y, 65);
    EXPECT_EQ(s_lastTouch.touchState, 9u);
    Event(EVENT_TOUCH_UP, 0, 720, 170);
    EXPECT_EQ(s_lastTouch.touchState, 8u);
    EXPECT_EQ(s_lastTouch.over, 0u);
    EXPECT_EQ(s_lastTouch.x, 70);
    // The pointer is released where the touch ended.
    EXPECT_EQ(s_lastMouse.x, 70);
    EXPECT_EQ(s_lastMouse.y, 70);
    Event(EVENT_TOUCH_UP, 3, 710, 165);
    EXPECT_EQ(s_lastTouch.touchState, 0u);
    EXPECT_EQ(IFrameGet(m_m)->touch.m_dispatchList.Head(), nullptr);
}

TEST_F(TouchRouting, SamePrimaryIndexWithin500MsIsADoubleTap) {
    struct TapCase {
        uint32_t afterMs;  // since the previous tap's start
        uint32_t index;
        bool doubleClick;
    };
    const TapCase taps[] = {
        {0, 0, false},    // the first
        {499, 0, true},
        {500, 0, false},  // too late
        {100, 1, false},  // another index
        {100, 1, true},
        {100, 1, true},   // each tap counts from the one before
        {100, 0, false},
    };
    for (const TapCase& tap : taps) {
        TimeAdvance(tap.afterMs);
        Tap(tap.index, 150, 150);
        EXPECT_EQ(Take(), (Heard{"move over1 B", tap.doubleClick ? "down0 double B" : "down0 B", "up0 over1 B"}))
            << "after " << tap.afterMs << " ms, index " << tap.index;
    }
}

TEST_F(TouchRouting, AConsumedTouchIsNoPointerPressButStillEnds) {
    s_consumers.insert(m_t);
    Run({{'d', 0, 150, 350}, {'m', 0, 160, 360}, {'u', 0, 160, 360}});
    EXPECT_EQ(Take(), (Heard{"tdown0 v0 T", "notify-tdown T", "tmove0 over1 v0 T", "tup0 v0 T"}));
    // It never became the primary: neither the next tap nor a lock sees it.
    EXPECT_EQ(IFrameMouseGetInputMode(), FRAME_INPUT_MOUSE);
    Tap(0, 150, 150);
    EXPECT_EQ(Take(), (Heard{"move over1 B", "down0 B", "up0 over1 B"}));
}

TEST_F(TouchRouting, LockedPrimaryMovesArriveAsScaledDeltas) {
    Event(EVENT_TOUCH_DOWN, 0, 150, 350);
    Take();
    EXPECT_EQ(FrameLockMouse(0), 0u);  // touch mode: the primary's index
    FrameSetTouchDeltaScale(2);
    Event(EVENT_TOUCH_MOVE, 0, 160, 355);
    Event(EVENT_TOUCH_MOVE, 0, 150, 355);
    FrameSetTouchDeltaScale(0);  // the least is 0.01
    Event(EVENT_TOUCH_MOVE, 0, 250, 455);
    Event(EVENT_TOUCH_UP, 0, 250, 455);
    EXPECT_EQ(Take(), (Heard{"tmove0 over1 v0 T", "delta20,10 T", "tmove0 over1 v0 T", "delta-20,0 T",
                             "tmove0 over0 v0 T", "delta1,1 T", "tup0 v0 T", "up0 over0 T"}));

    // The lock ends with its touch, and a lock for another button leaves the moves as moves.
    FrameSetTouchDeltaScale(1);
    Event(EVENT_TOUCH_DOWN, 1, 150, 350);
    EXPECT_EQ(FrameLockMouse(0), 1u);
    Event(EVENT_TOUCH_MOVE, 1, 160, 360);
    Event(EVENT_TOUCH_UP, 1, 160, 360);
    EXPECT_EQ(Take(), (Heard{"tdown1 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tmove1 over1 v0 T",
                             "move over1 T", "tup1 v0 T", "up0 over1 T"}));
}

// P (300,450)-(600,580) takes touches and holds a modal frame D (350,460)-(550,570) with a
// mouse-only button E (400,470)-(500,560) in it.
TEST_F(TouchRouting, AModalFrameEndsTheSearches) {
    uint32_t p = Frame1("P", 0, 300, 450, 300, 130);
    FrameSetTouchFlags(p, FRAME_TOUCH_FLAG_ACCEPT, 0);
    uint32_t d = Frame1("D", p, 50, 10, 200, 110, FRAME_STYLE_MODAL);
    FrameSetMouseFlags(d, 0, FRAME_MOUSE_FLAGS_ALL);
    Frame1("E", d, 50, 10, 100, 90);
    // No ancestor beyond the modal frame takes the touch for the button.
    Run({{'d', 0, 450, 500}, {'u', 0, 450, 500}});
    EXPECT_EQ(Take(), (Heard{"move over1 E", "down0 E", "up0 over1 E"}));
    // Frames outside it are not found, not even where they are touched.
    TimeAdvance(1000);
    Run({{'d', 0, 150, 350}, {'u', 0, 150, 350}});
    EXPECT_EQ(Take(), Heard{});
    FrameDestroy(p);
}

// A frame that takes touches for its children stops the pointer when it starts a drag of
// its own; the touch goes on to it alone.
TEST_F(TouchRouting, CancellingThePrimaryLeavesTheTouchWithItsFrame) {
    Event(EVENT_TOUCH_DOWN, 0, 400, 200);
    Take();
    FrameCancelTouch(7);  // not the primary
    EXPECT_EQ(Take(), Heard{});
    FrameCancelTouch(0);
    EXPECT_EQ(Take(), Heard{"up0 over0 C"});
    EXPECT_EQ(FrameLockMouse(0), (uint32_t)-1);  // no primary any more
    Run({{'m', 0, 420, 220}, {'u', 0, 420, 220}});
    EXPECT_EQ(Take(), (Heard{"tmove0 over1 v1 S", "tup0 v1 S"}));
}

TEST_F(TouchRouting, DestroyedFramesLetGoOfTheirTouches) {
    Run({{'d', 0, 700, 150}, {'d', 1, 710, 160}, {'d', 2, 400, 200}});
    Take();
    FrameDestroy(m_m);
    FrameDestroy(m_s);
    // The ends of the touches find no node left; the primary's still ends the pointer.
    Run({{'m', 0, 700, 150}, {'u', 0, 700, 150}, {'u', 1, 710, 160}, {'u', 2, 400, 200}});
    EXPECT_EQ(Take(), Heard{});
    // The same indices start afresh.
    Run({{'d', 1, 150, 350}, {'u', 1, 150, 350}});
    EXPECT_EQ(Take(), (Heard{"tdown1 v0 T", "notify-tdown T", "move over1 T", "down0 T", "tup1 v0 T", "up0 over1 T"}));
}

// Payloads from recorded event files are checked where they arrive.
TEST_F(TouchRouting, DropsRecordedTouchesThatCannotBeLive) {
    TestLogLines log;
    Event(EVENT_TOUCH_DOWN, 0, 150, 350);
    Take();
    log.Read();
    struct Case {
        const char* what;
        uint32_t id;
        uint32_t index;
        uint32_t bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"a start beyond the 32 touches", EVENT_TOUCH_DOWN, 32, 20, "Frame: touch event 43 dropped: touch index 32"},
        {"a move beyond them", EVENT_TOUCH_MOVE, 40, 20, "Frame: touch event 44 dropped: touch index 40"},
        {"an end beyond them", EVENT_TOUCH_UP, 4000000000u, 20,
         "Frame: touch event 45 dropped: touch index 4000000000"},
        {"a cancel beyond them", EVENT_TOUCH_RESERVED, 33, 20, "Frame: touch event 42 dropped: touch index 33"},
        {"a touch that is already down", EVENT_TOUCH_DOWN, 0, 20,
         "Frame: touch event 43 dropped: touch 0 is already down"},
        {"a payload of the wrong size", EVENT_TOUCH_UP, 0, 16,
         "Frame: engine event 45 dropped: 16 data bytes where 20 belong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Event(c.id, c.index, 150, 350, c.bytes);
        EXPECT_EQ(Take(), Heard{});
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{c.logged});
        EXPECT_EQ(IFrameGet(m_t)->touch.m_touchState, 1u);
    }
    Event(EVENT_TOUCH_UP, 0, 150, 350);
    EXPECT_EQ(Take(), (Heard{"tup0 v0 T", "up0 over1 T"}));
}

}  // namespace
