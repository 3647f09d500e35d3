#include "Engine/Frame/FrMouse.h"

#include "Engine/Event/EvtOs.h"
#include "Tests/Support/TestLayout.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// What the frames of class 1 heard, with the frames named by the letters the tests give them:
// "down<b> over<o> A", "move over<o> A", "up<b> over<o> A", "hover<0|1> A", "notify-down A",
// "wheel<amount> A", "delta<x>,<y> A", "target<0|1> A", "drag-over A", "drag-move<result> A",
// "drop A", "drag-end<result> A", "key-down<k> A", "key-up<k> A".
std::vector<std::string> s_heard;
std::map<uint32_t, std::string> s_names;
// Runs after a message is noted; a test's reaction (accept a drop, start a drag ...).
std::function<void(const FrameMsgHdr&, uintptr_t, uintptr_t)> s_react;
// The last payloads, for the tests that read their fields.
FrameMouseMsg s_lastMouse;
FrameDragMsg s_lastDrag;
std::vector<uint8_t> s_dropBytes;
FrameHoverChangedMsg s_lastHoverChanged;

std::string Name(uint32_t id) {
    auto it = s_names.find(id);
    return it == s_names.end() ? "#" + std::to_string(id) : it->second;
}

void Note(const std::string& what, uint32_t id) {
    s_heard.push_back(what + " " + Name(id));
}

std::string Over(const FrameMouseMsg* msg) {
    return " over" + std::to_string(msg->over);
}

bool Hear(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
    const FrameMouseMsg* mouse = (const FrameMouseMsg*)wparam;
    const FrameDragMsg* drag = (const FrameDragMsg*)wparam;
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        s_lastMouse = *mouse;
        Note("down" + std::to_string(mouse->button) + Over(mouse), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_MOVE:
        s_lastMouse = *mouse;
        Note("move" + Over(mouse), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_UP:
        s_lastMouse = *mouse;
        Note("up" + std::to_string(mouse->button) + Over(mouse), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_HOVER:
        Note("hover" + std::to_string(wparam), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_WHEEL:
        Note("wheel" + std::to_string((int)mouse->amount), hdr.frameId);
        break;
    case FRAME_MSG_MOUSE_DELTA:
        Note("delta" + std::to_string((int)mouse->x) + "," + std::to_string((int)mouse->y), hdr.frameId);
        break;
    case FRAME_MSG_NOTIFY:
        if (((const FrameNotification*)wparam)->code == FRAME_NOTIFY_MOUSE_DOWN)
            Note("notify-down", hdr.frameId);
        break;
    case FRAME_MSG_DRAG_TARGET:
        Note("target" + std::to_string(wparam), hdr.frameId);
        break;
    case FRAME_MSG_DRAG_OVER:
        s_lastDrag = *drag;
        Note("drag-over", hdr.frameId);
        break;
    case FRAME_MSG_DRAG_MOVE:
        s_lastDrag = *drag;
        Note("drag-move" + std::to_string((int32_t)drag->result), hdr.frameId);
        break;
    case FRAME_MSG_DROP:
        s_lastDrag = *drag;
        Note("drop", hdr.frameId);
        break;
    case FRAME_MSG_DRAG_END:
        s_lastDrag = *drag;
        Note("drag-end" + std::to_string((int32_t)drag->result), hdr.frameId);
        break;
    case FRAME_MSG_KEY_DOWN:
        Note("key-down" + std::to_string(*(const uint32_t*)wparam), hdr.frameId);
        break;
    case FRAME_MSG_KEY_UP:
        Note("key-up" + std::to_string(*(const uint32_t*)wparam), hdr.frameId);
        break;
    case FRAME_MSG_HOVER_CHANGED:
        s_lastHoverChanged = *(const FrameHoverChangedMsg*)wparam;
        break;
    default:
        return false;
    }
    if (s_react)
        s_react(hdr, wparam, lparam);
    return false;
}

typedef std::vector<std::string> Heard;

// An 800 x 600 screen of one unit per pixel; positions in the tests are in frame units.
class MouseRouting : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        s_testFrameClasses[1].handler = Hear;
        Clear();
    }

    void TearDown() override {
        s_react = nullptr;
        if (FrameIsDragging())
            FrameCancelDrag();
        LayoutFixture::TearDown();
        Clear();
    }

    static void Clear() {
        s_heard.clear();
        s_names.clear();
        s_react = nullptr;
        s_dropBytes.clear();
    }

    static bool FrameIsDragging() { return IFrameMouseIsDragging(); }

    // A frame of class 1 at a rect of its parent's client area, laid out at once.
    static uint32_t Frame1(const std::string& name, uint32_t parent, float x, float y, float w, float h,
                           uint32_t style = 0) {
        uint32_t id = FrameCreate(parent, style, 0, TestFrameProc<1>, 0, nullptr);
        FrameSetRectEx(id, {x, y}, {w, h}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
        s_names[id] = name;
        return id;
    }

    static void Event(uint32_t id, uint32_t button, float x, float y, uint32_t flag = 0, uint32_t buttonState = 0,
                      uint32_t modifiers = 0) {
        float words[6];
        uint32_t raw[6] = {button, flag, 0, 0, buttonState, modifiers};
        std::memcpy(words, raw, sizeof(raw));
        words[2] = x / 800;
        words[3] = y / 600;
        Raw(id, words, sizeof(words));
    }

    static void Raw(uint32_t id, const void* payload, uint32_t bytes) {
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, bytes, nullptr, nullptr};
        switch (id) {
        case EVENT_MOUSE_DELTA:
            IFrameMouseOnLockedDelta(&header, payload);
            break;
        case EVENT_MOUSE_DOWN:
            IFrameMouseOnButtonDown(&header, payload);
            break;
        case EVENT_MOUSE_LEAVE:
            IFrameMouseOnLeave(&header, payload);
            break;
        case EVENT_MOUSE_MOVE:
            IFrameMouseOnMove(&header, payload);
            break;
        case EVENT_MOUSE_UP:
            IFrameMouseOnButtonUp(&header, payload);
            break;
        case EVENT_MOUSE_WHEEL:
            IFrameMouseOnWheel(&header, payload);
            break;
        default:
            FAIL() << "not a mouse event: " << id;
        }
    }

    static void MoveTo(float x, float y) { Event(EVENT_MOUSE_MOVE, EVENT_BUTTON_NONE, x, y); }
    static void Down(uint32_t button, float x, float y, uint32_t flag = 0) {
        Event(EVENT_MOUSE_DOWN, button, x, y, flag);
    }
    static void Up(uint32_t button, float x, float y) { Event(EVENT_MOUSE_UP, button, x, y); }
    static void Wheel(float amount, float x, float y) {
        uint32_t bits;
        std::memcpy(&bits, &amount, sizeof(bits));
        Event(EVENT_MOUSE_WHEEL, bits, x, y);
    }

    // What was heard since the last call.
    static Heard Take() {
        Heard heard = s_heard;
        s_heard.clear();
        return heard;
    }

    static void SetState(uint32_t id, uint32_t set, uint32_t clear) { IFrameSetState(IFrameGet(id), set, clear, 0); }
};

// One step of a scripted pointer: m move, d press, u release, w wheel (button: amount).
struct Step {
    char kind;
    uint32_t button;
    float x, y;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
    Heard expected;
};

// A (100,100)-(200,200); T (150,150)-(250,250) above A, pressable but transparent to moves;
// B (300,100)-(400,200); W (500,100)-(600,200) takes the wheel, with its child K
// (520,120)-(540,140) that does not.
class MouseScreen : public MouseRouting {
protected:
    void SetUp() override {
        MouseRouting::SetUp();
        m_a = Frame1("A", 0, 100, 100, 100, 100);
        m_t = Frame1("T", 0, 150, 150, 100, 100);
        FrameSetMouseFlags(m_t, FRAME_MOUSE_FLAG_LEFT, FRAME_MOUSE_FLAG_MOVE);
        m_b = Frame1("B", 0, 300, 100, 100, 100);
        m_w = Frame1("W", 0, 500, 100, 100, 100);
        FrameSetMouseFlags(m_w, FRAME_MOUSE_FLAG_WHEEL, 0);
        m_k = Frame1("K", m_w, 20, 20, 20, 20);
        Take();
    }

    static void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            switch (step.kind) {
            case 'm':
                MoveTo(step.x, step.y);
                break;
            case 'd':
                Down(step.button, step.x, step.y);
                break;
            case 'u':
                Up(step.button, step.x, step.y);
                break;
            case 'w':
                Wheel((float)step.button, step.x, step.y);
                break;
            }
        }
    }

    uint32_t m_a = 0, m_t = 0, m_b = 0, m_w = 0, m_k = 0;
};

TEST_F(MouseScreen, RoutesPointerInputByScript) {
    const Script scripts[] = {
        {"a press captures the moves and the release",
         {{'m', 0, 120, 120}, {'d', 0, 120, 120}, {'m', 0, 350, 150}, {'u', 0, 350, 150}},
         {"hover1 A", "move over1 A", "down0 over1 A", "notify-down A", "move over0 A", "up0 over0 A"}},
        {"the release over the pressed frame is over it",
         {{'m', 0, 120, 120}, {'d', 0, 120, 120}, {'u', 0, 130, 130}},
         {"hover1 A", "move over1 A", "down0 over1 A", "notify-down A", "up0 over1 A"}},
        {"a second button goes to the frame of the first press",
         {{'m', 0, 120, 120}, {'d', 0, 120, 120}, {'m', 0, 350, 150}, {'d', 2, 350, 150}, {'u', 2, 350, 150},
          {'u', 0, 350, 150}},
         {"hover1 A", "move over1 A", "down0 over1 A", "notify-down A", "move over0 A", "down2 over1 A",
          "notify-down A", "up2 over0 A", "up0 over0 A"}},
        {"the hover follows the pointer once the buttons are up",
         {{'m', 0, 120, 120}, {'d', 0, 120, 120}, {'u', 0, 350, 150}, {'m', 0, 350, 150}},
         {"hover1 A", "move over1 A", "down0 over1 A", "notify-down A", "up0 over0 A", "hover0 A", "hover1 B",
          "move over1 B"}},
        {"a frame without the move flag is transparent to hover, not to presses",
         {{'m', 0, 170, 170}, {'d', 0, 170, 170}, {'u', 0, 170, 170}},
         {"hover1 A", "move over1 A", "hover0 A", "hover1 T", "down0 over1 T", "notify-down T", "up0 over1 T"}},
        {"the wheel goes to the topmost wheel frame, not to the hovered one",
         {{'m', 0, 525, 125}, {'w', 120, 525, 125}},
         {"hover1 K", "move over1 K", "wheel120 W"}},
        {"a frame without the right-button flag is passed over by the right button",
         {{'m', 0, 350, 150}, {'d', 2, 350, 150}, {'u', 2, 350, 150}},
         {"hover1 B", "move over1 B", "hover0 B"}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Run(script.steps);
        EXPECT_EQ(Take(), script.expected);
        MoveTo(790, 590);  // rest over the root between scripts
        Take();
    }
}

TEST_F(MouseScreen, MessagesCarryClientPointsAndButtonStates) {
    FrameRegisterMessage(m_a, FRAME_MSG_HOVER_CHANGED);
    MoveTo(130, 140);
    Event(EVENT_MOUSE_DOWN, 0, 130, 140, 1, 1, EVENT_MOD_SHIFT);
    EXPECT_EQ(s_lastMouse.x, 30);
    EXPECT_EQ(s_lastMouse.y, 40);
    EXPECT_EQ(s_lastMouse.buttonState, 1u);
    EXPECT_EQ(s_lastMouse.flags, FRAME_MOUSE_DOUBLE_CLICK);
    EXPECT_EQ(s_lastMouse.modifiers, EVENT_MOD_SHIFT);
    EXPECT_EQ(FrameGetUnderMouse(), m_a);
    EXPECT_TRUE(IFrameTestState(IFrameGet(m_a), FRAME_STATE_MOUSE_OVER));
    Down(2, 130, 140);
    EXPECT_EQ(s_lastMouse.buttonState, 5u);
    Up(0, 130, 140);
    EXPECT_EQ(s_lastMouse.buttonState, 4u);
    Up(2, 130, 140);
    EXPECT_EQ(s_lastMouse.buttonState, 0u);
    EXPECT_EQ(IFrameGet(m_a)->mouse.m_dispatchList.Head(), nullptr);

    MoveTo(350, 150);
    EXPECT_FALSE(IFrameTestState(IFrameGet(m_a), FRAME_STATE_MOUSE_OVER));
    EXPECT_EQ(s_lastHoverChanged.newFrameId, m_b);
    EXPECT_EQ(s_lastHoverChanged.oldFrameId, m_a);
}

TEST_F(MouseScreen, WithdrawsPressesFromDisabledAndDestroyedFrames) {
    MoveTo(120, 120);
    Down(0, 120, 120);
    Take();
    SetState(m_a, FRAME_STATE_DISABLED, 0);
    EXPECT_EQ(Take(), (Heard{"up0 over0 A", "hover0 A"}));
    Up(0, 120, 120);
    EXPECT_EQ(Take(), Heard{});

    // Disabled frames count as none for hover and presses.
    MoveTo(130, 130);
    EXPECT_EQ(FrameGetUnderMouse(), 0u);
    Down(0, 130, 130);
    Up(0, 130, 130);
    EXPECT_EQ(Take(), Heard{});

    MoveTo(350, 150);
    Down(0, 350, 150);
    Take();
    FrameDestroy(m_b);
    EXPECT_EQ(FrameGetUnderMouse(), 0u);
    Up(0, 350, 150);
    MoveTo(560, 160);
    EXPECT_EQ(Take(), (Heard{"hover1 W", "move over1 W"}));
}

TEST_F(MouseScreen, ModalFrameEndsTheSearchWhereItIsNotHit) {
    uint32_t modal = Frame1("M", 0, 600, 400, 100, 100, FRAME_STYLE_MODAL);
    Take();
    MoveTo(120, 120);
    EXPECT_EQ(FrameGetUnderMouse(), 0u);
    Down(0, 120, 120);
    Up(0, 120, 120);
    EXPECT_EQ(Take(), Heard{});
    MoveTo(650, 450);
    EXPECT_EQ(Take(), (Heard{"hover1 M", "move over1 M"}));
    FrameDestroy(modal);
}

TEST_F(MouseScreen, SideButtonsArriveAsKeys) {
    FrameRegisterKey(m_b, 110, FRAME_KEY_FLAG_ANY_MODIFIERS);
    FrameRegisterKey(m_b, 111, FRAME_KEY_FLAG_ANY_MODIFIERS);
    MoveTo(120, 120);
    Take();
    Down(3, 120, 120);
    Up(3, 120, 120);
    Down(4, 120, 120);
    Up(4, 120, 120);
    EXPECT_EQ(Take(), (Heard{"key-down110 B", "key-up110 B", "key-down111 B", "key-up111 B"}));
}

TEST_F(MouseScreen, LeavingTheWindowDropsTheHoverForGood) {
    MoveTo(120, 120);
    Take();
    Raw(EVENT_MOUSE_LEAVE, nullptr, 0);
    EXPECT_EQ(Take(), Heard{"hover0 A"});
    IFrameMouseReevaluate();
    IFrameMouseUpdate();
    EXPECT_EQ(FrameGetUnderMouse(), 0u);
    EXPECT_EQ(Take(), Heard{});
}

// The touch and gamepad pointers drive the same routing, marked with their device.
TEST_F(MouseScreen, EmulatedPointersRouteAndTakeThePointerOver) {
    IFrameMouseTouchPress({0.15f, 0.2f}, false);  // (120, 120)
    EXPECT_EQ(IFrameMouseGetInputMode(), FRAME_INPUT_TOUCH);
    EXPECT_EQ(s_lastMouse.flags, FRAME_MOUSE_FROM_TOUCH);
    IFrameMouseTouchMove({0.4375f, 0.25f});  // (350, 150)
    IFrameMouseTouchDelta({3, 4});
    IFrameMouseTouchRelease();
    EXPECT_EQ(Take(), (Heard{"hover1 A", "move over1 A", "down0 over1 A", "notify-down A", "move over0 A",
                             "delta3,4 A", "up0 over0 A"}));

    IFrameMouseTouchPress({0.15f, 0.2f}, true);
    EXPECT_EQ(s_lastMouse.flags, FRAME_MOUSE_FROM_TOUCH | FRAME_MOUSE_DOUBLE_CLICK);
    IFrameMouseTouchCancel();
    EXPECT_EQ(Take(), (Heard{"move over1 A", "down0 over1 A", "notify-down A", "up0 over0 A"}));

    // A new mode first releases what the old one holds, over the frame under the pointer.
    IFrameMouseTouchPress({0.15f, 0.2f}, false);
    Take();
    IFrameMouseGamepadMove({0.4375f, 0.25f});
    EXPECT_EQ(IFrameMouseGetInputMode(), FRAME_INPUT_GAMEPAD);
    EXPECT_EQ(Take(), (Heard{"up0 over1 A", "hover0 A", "hover1 B", "move over1 B"}));
    EXPECT_EQ(FrameLockMouse(0), 1u);
    IFrameMouseGamepadPress({0.4375f, 0.25f}, false);
    IFrameMouseGamepadRelease();
    EXPECT_EQ(s_lastMouse.flags, FRAME_MOUSE_FROM_GAMEPAD);
    EXPECT_EQ(Take(), (Heard{"down0 over1 B", "notify-down B", "up0 over1 B"}));
    // Touch moves and releases are for touch mode only.
    IFrameMouseTouchMove({0.15f, 0.2f});
    IFrameMouseTouchRelease();
    EXPECT_EQ(Take(), Heard{});
}

// Hover follows frames that come and go under a pointer at rest, at the next tick.
TEST_F(MouseScreen, HoverFollowsFramesUnderARestingPointer) {
    MoveTo(120, 120);
    Take();
    uint32_t cover = Frame1("C", 0, 110, 110, 30, 30, FRAME_STYLE_HIDDEN);
    IFrameMouseUpdate();  // a new frame re-evaluates; the hidden one changes nothing
    EXPECT_EQ(Take(), Heard{"move over1 A"});

    SetState(cover, 0, FRAME_STATE_HIDDEN);
    EXPECT_EQ(FrameGetUnderMouse(), m_a);  // not before the tick
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), (Heard{"hover0 A", "hover1 C", "move over1 C"}));
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), Heard{});

    FrameDestroy(cover);
    EXPECT_EQ(FrameGetUnderMouse(), 0u);
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), (Heard{"hover1 A", "move over1 A"}));

    SetState(m_a, FRAME_STATE_HIDDEN, 0);
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), Heard{"hover0 A"});
    EXPECT_EQ(FrameGetUnderMouse(), m_rootId);
}

// A frame raised above another under a resting pointer takes the hover once the draw order
// has been rebuilt (by the drawing that follows the change).
TEST_F(MouseScreen, HoverFollowsARaisedFrameOnceTheOrderIsRebuilt) {
    uint32_t over = Frame1("O", 0, 110, 110, 50, 50);
    MoveTo(120, 120);
    EXPECT_EQ(FrameGetUnderMouse(), over);
    Take();
    FrameSetLayer(m_a, 1);
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), Heard{});
    IFrameCacheGetDrawList();
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), (Heard{"hover0 O", "hover1 A", "move over1 A"}));
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), Heard{});
}

// P (100,100)-(400,400) holds the ephemeral E (150,150)-(250,250), which holds F
// (160,160)-(180,180); B (500,100)-(600,200) is elsewhere.
class EphemeralScreen : public MouseRouting {
protected:
    void SetUp() override {
        MouseRouting::SetUp();
        m_p = Frame1("P", 0, 100, 100, 300, 300);
        m_b = Frame1("B", 0, 500, 100, 100, 100);
        MakeEphemeral();
        Take();
    }

    void MakeEphemeral() {
        m_e = Frame1("E", m_p, 50, 50, 100, 100, FRAME_STYLE_EPHEMERAL);
        m_f = Frame1("F", m_e, 10, 10, 20, 20);
    }

    uint32_t m_p = 0, m_b = 0, m_e = 0, m_f = 0;
};

TEST_F(EphemeralScreen, PressElsewhereClosesTheEphemeralFrame) {
    struct Case {
        const char* where;
        float x, y;
        bool kept;
    };
    const Case cases[] = {
        {"on the ephemeral frame", 200, 230, true},
        {"inside it", 170, 170, true},
        {"on its parent", 120, 120, true},
        {"on another frame", 550, 150, false},
        {"on no frame but the root", 700, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (!FrameIsValid(m_e))
            MakeEphemeral();
        MoveTo(c.x, c.y);
        Down(0, c.x, c.y);
        Up(0, c.x, c.y);
        EXPECT_EQ(FrameIsValid(m_e), c.kept);
        EXPECT_EQ(IFrameMouseHasEphemeral(), c.kept);
    }
}

TEST_F(EphemeralScreen, EphemeralFramesNestAndReplaceEachOther) {
    // One inside the current keeps it; closing the inner one hands back to the outer one.
    uint32_t inner = Frame1("I", m_e, 40, 40, 20, 20, FRAME_STYLE_EPHEMERAL);
    EXPECT_TRUE(FrameIsValid(m_e));
    FrameDestroy(inner);
    EXPECT_TRUE(IFrameMouseHasEphemeral());
    IFrameMouseOnEscape();
    EXPECT_FALSE(FrameIsValid(m_e));
    EXPECT_FALSE(IFrameMouseHasEphemeral());

    // One outside replaces it.
    MakeEphemeral();
    Frame1("O", m_b, 0, 0, 10, 10, FRAME_STYLE_EPHEMERAL);
    EXPECT_FALSE(FrameIsValid(m_e));
    EXPECT_TRUE(IFrameMouseHasEphemeral());
}

// S (100,100)-(200,200) is the source; D (300,100)-(400,200) takes drops; N (500,100)-(600,200)
// does not; X (300,300)-(400,400) takes drops but is disabled.
class DragScreen : public MouseRouting {
protected:
    void SetUp() override {
        MouseRouting::SetUp();
        m_s = Frame1("S", 0, 100, 100, 100, 100);
        m_d = Frame1("D", 0, 300, 100, 100, 100);
        FrameSetMouseFlags(m_d, FRAME_MOUSE_FLAG_DROP, 0);
        m_n = Frame1("N", 0, 500, 100, 100, 100);
        m_x = Frame1("X", 0, 300, 300, 100, 100);
        FrameSetMouseFlags(m_x, FRAME_MOUSE_FLAG_DROP, 0);
        SetState(m_x, FRAME_STATE_DISABLED, 0);
        Take();
    }

    // The source starts a drag on its press; D answers a drop with `accept`.
    void React(uint32_t flags, uint32_t accept, const void* data, uint32_t bytes) {
        uint32_t source = m_s, target = m_d;
        s_react = [=](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t) {
            if (hdr.msgId == FRAME_MSG_MOUSE_DOWN && hdr.frameId == source && !IFrameMouseIsDragging())
                FrameBeginDrag(source, 0, flags, 77, data, bytes);
            if ((hdr.msgId == FRAME_MSG_DRAG_OVER || hdr.msgId == FRAME_MSG_DROP) && hdr.frameId == target)
                *(uint32_t*)((const FrameDragMsg*)wparam)->result = accept;
            if (hdr.msgId == FRAME_MSG_DROP && data) {
                const uint8_t* bytesOf = (const uint8_t*)((const FrameDragMsg*)wparam)->data;
                s_dropBytes.assign(bytesOf, bytesOf + (bytes ? bytes : 1));
            }
        };
    }

public:
    uint32_t m_s = 0, m_d = 0, m_n = 0, m_x = 0;
};

TEST_F(DragScreen, DropsOnReleaseOfTheDragButton) {
    uint8_t data[4] = {1, 2, 3, 4};
    React(0, 1, data, 0);
    MoveTo(150, 150);
    Down(0, 150, 150);
    EXPECT_TRUE(IFrameMouseIsDragging());
    EXPECT_EQ(Take(), (Heard{"hover1 S", "move over1 S", "down0 over1 S", "drag-move0 S", "notify-down S"}));
    MoveTo(350, 150);
    EXPECT_EQ(Take(), (Heard{"target1 D", "drag-over D", "drag-move1 S"}));
    EXPECT_TRUE(IFrameTestState(IFrameGet(m_d), FRAME_STATE_DRAG_TARGET));
    EXPECT_EQ(s_lastDrag.dragCode, 77u);
    EXPECT_EQ(s_lastDrag.x, 250);  // in the source's client coordinates
    EXPECT_EQ(s_lastDrag.y, 50);
    EXPECT_EQ(FrameGetUnderMouse(), m_s);  // hover stays during a drag

    // Another button neither drops nor ends the drag; its press goes to the hovered source.
    Down(2, 350, 150);
    Up(2, 350, 150);
    EXPECT_TRUE(IFrameMouseIsDragging());
    EXPECT_EQ(Take(), (Heard{"down2 over1 S", "notify-down S", "up2 over0 S"}));

    Up(0, 350, 150);
    EXPECT_EQ(Take(), (Heard{"drag-over D", "drop D", "drag-end1 S", "target0 D", "up0 over0 S"}));
    EXPECT_FALSE(IFrameMouseIsDragging());
    EXPECT_FALSE(IFrameTestState(IFrameGet(m_d), FRAME_STATE_DRAG_TARGET));
    EXPECT_EQ(s_lastDrag.data, data);  // byte count 0: the caller's own pointer
    EXPECT_EQ(s_lastDrag.result, 1u);

    // The end re-evaluates the pointer: the hover comes over to D at the next tick.
    IFrameMouseUpdate();
    EXPECT_EQ(Take(), (Heard{"hover0 S", "hover1 D", "move over1 D"}));
}

TEST_F(DragScreen, DropsOnTheNextPressInPickUpMode) {
    React(FRAME_DRAG_DROP_ON_PRESS, 1, nullptr, 0);
    MoveTo(150, 150);
    Down(0, 150, 150);
    Up(0, 150, 150);
    EXPECT_TRUE(IFrameMouseIsDragging());
    EXPECT_EQ(Take(), (Heard{"hover1 S", "move over1 S", "down0 over1 S", "drag-move0 S", "notify-down S",
                             "up0 over1 S"}));
    MoveTo(350, 150);
    Take();
    Down(0, 350, 150);  // drops and goes no further
    EXPECT_EQ(Take(), (Heard{"drag-over D", "drop D", "drag-end1 S", "target0 D"}));
    Up(0, 350, 150);
    EXPECT_EQ(Take(), Heard{});
}

TEST_F(DragScreen, TargetsThatRefuseOrCannotTakeDrops) {
    struct Case {
        const char* where;
        float x, y;
        Heard moved;
        Heard released;
    };
    const Case cases[] = {
        {"a target that leaves the answer at 0", 350, 150, {"target1 D", "drag-over D", "drag-move0 S"},
         {"drag-over D", "drag-end0 S", "target0 D", "up0 over0 S"}},
        {"a frame without the drop flag", 550, 150, {"drag-move0 S"}, {"drag-end0 S", "up0 over0 S"}},
        {"a disabled frame with the drop flag", 350, 350, {"drag-move0 S"}, {"drag-end0 S", "up0 over0 S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        React(0, 0, nullptr, 0);
        MoveTo(150, 150);
        Down(0, 150, 150);
        Take();
        MoveTo(c.x, c.y);
        EXPECT_EQ(Take(), c.moved);
        Up(0, c.x, c.y);
        EXPECT_EQ(Take(), c.released);
        EXPECT_FALSE(IFrameMouseIsDragging());
        MoveTo(790, 590);
        Take();
    }
}

TEST_F(DragScreen, DataWithAByteCountTravelsAsACopy) {
    uint8_t data[3] = {7, 8, 9};
    React(0, 1, data, sizeof(data));
    MoveTo(150, 150);
    Down(0, 150, 150);
    data[0] = 0;  // the drag holds its own copy
    MoveTo(350, 150);
    Up(0, 350, 150);
    EXPECT_NE(s_lastDrag.data, data);
    EXPECT_EQ(s_dropBytes, (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(DragScreen, EndsWithoutADrop) {
    struct Case {
        const char* how;
        std::function<void(DragScreen*)> end;
        Heard heard;
    };
    const Case cases[] = {
        {"Escape", [](DragScreen*) { IFrameMouseOnEscape(); }, {"drag-end0 S", "target0 D"}},
        {"the escape key", [](DragScreen*) {
             uint32_t words[3] = {FRAME_KEY_ESCAPE, 0, 0};
             EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, EVENT_KEY_DOWN, sizeof(words), nullptr, nullptr};
             IFrameKeyOnKeyDown(&header, words);
             header.id = EVENT_KEY_UP;
             IFrameKeyOnKeyUp(&header, words);
         },
         {"drag-end0 S", "target0 D"}},
        {"cancel", [](DragScreen*) { FrameCancelDrag(); }, {"drag-end0 S", "target0 D"}},
        {"a new drag", [](DragScreen* self) { FrameBeginDrag(self->m_n, 0, 0, 1, nullptr, 0); },
         {"drag-end0 S", "target0 D", "hover0 S", "hover1 N", "target1 D", "drag-over D", "drag-move1 N"}},
        {"the source disabled", [](DragScreen* self) { SetState(self->m_s, FRAME_STATE_DISABLED, 0); },
         {"up0 over0 S", "drag-end0 S", "target0 D", "hover0 S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        React(0, 1, nullptr, 0);
        MoveTo(150, 150);
        Down(0, 150, 150);
        MoveTo(350, 150);
        Take();
        c.end(this);
        EXPECT_EQ(Take(), c.heard);
        FrameCancelDrag();
        Up(0, 350, 150);
        SetState(m_s, 0, FRAME_STATE_DISABLED);
        MoveTo(790, 590);
        Take();
    }
}

TEST_F(DragScreen, DestroyedSourceOrTargetLeaveNoDrag) {
    React(0, 1, nullptr, 0);
    MoveTo(150, 150);
    Down(0, 150, 150);
    MoveTo(350, 150);
    FrameDestroy(m_d);
    EXPECT_EQ(IFrameMouseGetDragTarget(), nullptr);
    EXPECT_TRUE(IFrameMouseIsDragging());
    FrameDestroy(m_s);
    EXPECT_FALSE(IFrameMouseIsDragging());
    Up(0, 350, 150);
    IFrameMouseUpdate();
}

// A target that accepts and then stops being one (disabled or destroyed by its own handler)
// took nothing: the source hears no drop, so it keeps what it dragged.
TEST_F(DragScreen, ATargetGoneWhileAskedLeavesTheDropResultAtZero) {
    struct Case {
        const char* how;
        std::function<void(uint32_t)> leave;
    };
    const Case cases[] = {
        {"disabled", [](uint32_t target) { SetState(target, FRAME_STATE_DISABLED, 0); }},
        {"destroyed", [](uint32_t target) { FrameDestroy(target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SetState(m_d, 0, FRAME_STATE_DISABLED);
        React(0, 1, nullptr, 0);
        MoveTo(150, 150);
        Down(0, 150, 150);
        MoveTo(350, 150);
        Take();
        const std::function<void(const FrameMsgHdr&, uintptr_t, uintptr_t)> accept = s_react;
        const uint32_t target = m_d;
        const std::function<void(uint32_t)> leave = c.leave;
        s_react = [=](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
            accept(hdr, wparam, lparam);
            if (hdr.msgId == FRAME_MSG_DRAG_OVER && hdr.frameId == target)
                leave(target);
        };
        Up(0, 350, 150);
        EXPECT_EQ(Take(), (Heard{"drag-over D", "drag-end0 S", "up0 over0 S"}));
        EXPECT_FALSE(IFrameMouseIsDragging());
        MoveTo(790, 590);
        Take();
    }
}

TEST_F(DragScreen, DragFrameFollowsThePointerAndIsNeverUnderIt) {
    React(0, 1, nullptr, 0);
    MoveTo(150, 150);
    Down(0, 150, 150);
    uint32_t dragFrame = FrameCreateDragFrame(0, TestFrameProc<1>, 0, {40, 40}, {20, 20});
    s_names[dragFrame] = "G";
    EXPECT_EQ(IFrameGet(dragFrame)->mouse.m_flags, 0u);
    MoveTo(350, 150);
    FrameLayoutPass();
    EXPECT_EQ(RectOf(dragFrame), (FrameBox{330, 130, 370, 170}));
    EXPECT_EQ(IFrameMouseGetDragTarget(), IFrameGet(m_d));  // under the drag frame
    Up(0, 350, 150);
    EXPECT_FALSE(FrameIsValid(dragFrame));  // every drag end closes it
}

// Payloads from recorded event files are checked where they arrive.
TEST_F(MouseScreen, DropsRecordedPayloadsThatCannotBeLive) {
    TestLogLines log;
    MoveTo(120, 120);
    Take();
    log.Read();

    struct Case {
        const char* what;
        uint32_t id;
        uint32_t button;
        uint32_t buttonState;
        uint32_t bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"a button beyond the five", EVENT_MOUSE_DOWN, 5, 0, 24, "Frame: mouse event 30 dropped: button 5"},
        {"a huge button released", EVENT_MOUSE_UP, 4000000000u, 0, 24,
         "Frame: mouse event 33 dropped: button 4000000000"},
        {"a payload of the wrong size", EVENT_MOUSE_DOWN, 0, 0, 20,
         "Frame: engine event 30 dropped: 20 data bytes where 24 belong"},
        {"locked motion without a held button", EVENT_MOUSE_DELTA, EVENT_BUTTON_NONE, 0, 24,
         "Frame: locked mouse motion dropped: no button is held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t words[6] = {c.button, 0, 0, 0, c.buttonState, 0};
        float x = 0.15f, y = 0.2f;
        std::memcpy(&words[2], &x, 4);
        std::memcpy(&words[3], &y, 4);
        Raw(c.id, words, c.bytes);
        EXPECT_EQ(Take(), Heard{});
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{c.logged});
    }

    // A second press of a held button: one release must answer one press.
    Down(0, 120, 120);
    Take();
    Down(0, 120, 120);
    EXPECT_EQ(Take(), Heard{});
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Frame: mouse event 30 dropped: button 0 is already down"});
    Up(0, 120, 120);
    EXPECT_EQ(Take(), Heard{"up0 over1 A"});
    EXPECT_EQ(IFrameGet(m_a)->mouse.m_buttonState, 0u);
}

TEST_F(MouseScreen, LockedMotionGoesToTheHoldersAsDeltas) {
    MoveTo(120, 120);
    Down(0, 120, 120);
    Take();
    float words[6];
    uint32_t raw[6] = {EVENT_BUTTON_NONE, 0, 0, 0, 1, 0};
    std::memcpy(words, raw, sizeof(raw));
    words[2] = 0.25f;   // fractions of the screen: 200 units
    words[3] = -0.5f;   // 300 units down
    Raw(EVENT_MOUSE_DELTA, words, sizeof(words));
    EXPECT_EQ(Take(), Heard{"delta200,-300 A"});
    Up(0, 120, 120);
}

}  // namespace
