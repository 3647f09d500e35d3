#include "Engine/Frame/FrKey.h"

#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestLogLines.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_A = 65, KEY_B = 66, KEY_F5 = 36;

// What the frames of class 1 were told, read while the records are alive:
// "down <key> #<id>", "repeat <key> #<id>", "up <key> <released> #<id>", "char <c> #<id>",
// "focus<0|1> #<id>", "ime<msg> #<id>".
std::vector<std::string> s_heard;

std::string At(const std::string& what, uint32_t id) {
    return what + " #" + std::to_string(id);
}

bool Hear(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
    switch (hdr.msgId) {
    case FRAME_MSG_KEY_DOWN: {
        const FrameKeyDownMsg* msg = (const FrameKeyDownMsg*)wparam;
        s_heard.push_back(At((msg->repeat ? "repeat " : "down ") + std::to_string(msg->key), hdr.frameId));
        break;
    }
    case FRAME_MSG_KEY_UP: {
        const FrameKeyUpMsg* msg = (const FrameKeyUpMsg*)wparam;
        s_heard.push_back(
            At("up " + std::to_string(msg->key) + " " + std::to_string(msg->released), hdr.frameId));
        break;
    }
    case FRAME_MSG_CHAR: {
        const FrameCharMsg* msg = (const FrameCharMsg*)wparam;
        s_heard.push_back(At("char " + std::to_string(msg->character), hdr.frameId));
        break;
    }
    case FRAME_MSG_FOCUS:
        s_heard.push_back(At("focus" + std::to_string(wparam), hdr.frameId));
        break;
    default:
        if (hdr.msgId >= FRAME_MSG_IME_CANDIDATES && hdr.msgId <= FRAME_MSG_IME_COMPOSITION)
            s_heard.push_back(At("ime" + std::to_string(hdr.msgId), hdr.frameId));
        break;
    }
    return false;
}

class KeyRouting : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_testFrameClasses[1].handler = Hear;
        s_heard.clear();
    }

    void TearDown() override {
        // Keys pressed without a receiver stay down in the module: release them all.
        for (uint32_t key = 0; key < FRAME_KEY_REMAP_ENTRIES; ++key)
            Event(EVENT_KEY_UP, {key, 0, 0});
        SetRemap({});
        FrameFixture::TearDown();
        s_heard.clear();
    }

    static uint32_t Make(uint32_t parent = 0, uint32_t style = 0) {
        return FrameCreate(parent, style, 0, TestFrameProc<1>, 0, nullptr);
    }

    static void Event(uint32_t id, std::vector<uint32_t> words) {
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, (uint32_t)(words.size() * 4), nullptr, nullptr};
        switch (id) {
        case EVENT_KEY_DOWN:
            IFrameKeyOnKeyDown(&header, words.data());
            break;
        case EVENT_KEY_UP:
            IFrameKeyOnKeyUp(&header, words.data());
            break;
        case EVENT_CHAR:
            IFrameKeyOnChar(&header, words.data());
            break;
        default:
            IFrameKeyOnImeEvent(&header, words.data());
            break;
        }
    }
    static void Down(uint32_t key, uint32_t modifiers = 0, uint32_t repeat = 0) {
        Event(EVENT_KEY_DOWN, {key, repeat, modifiers});
    }
    static void Up(uint32_t key, uint32_t modifiers = 0) {
        Event(EVENT_KEY_UP, {key, 0, modifiers});
    }
    static void Char(uint32_t character, uint32_t repeat = 0) {
        Event(EVENT_CHAR, {character, repeat, 0});
    }

    // The identity with the given entries changed.
    static void SetRemap(std::vector<std::pair<uint32_t, uint32_t>> entries) {
        uint32_t table[FRAME_KEY_REMAP_ENTRIES];
        for (uint32_t i = 0; i < FRAME_KEY_REMAP_ENTRIES; ++i)
            table[i] = i;
        for (const auto& [key, code] : entries)
            table[key] = code;
        FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, table);
    }

    static std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(s_heard);
        return heard;
    }
};

TEST_F(KeyRouting, RegistrationsAgainstTheFocusFrame) {
    struct Case {
        const char* name;
        uint32_t key, flags, modifiers;
        bool registrationWins;
    };
    const Case cases[] = {
        {"F5 without priority", KEY_F5, 0, 0, true},
        {"a letter without priority", KEY_A, 0, 0, false},
        {"a letter with priority", KEY_A, FRAME_KEY_FLAG_PRIORITY, 0, true},
        {"any modifiers without priority", KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS, FRAME_MODIFIER_SHIFT, false},
        {"Control+A with priority", KEY_A, FRAME_KEY_FLAG_PRIORITY | FRAME_KEY_FLAG_CTRL, FRAME_MODIFIER_CTRL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t focus = Make(), registered = Make();
        FrameSetFocus(focus);
        FrameRegisterKey(registered, c.key, c.flags);
        Heard();
        Down(c.key, c.modifiers);
        Up(c.key, c.modifiers);
        const uint32_t winner = c.registrationWins ? registered : focus;
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down " + std::to_string(c.key), winner),
                                                    At("up " + std::to_string(c.key) + " 1", winner)}));
        FrameDestroy(focus);
        FrameDestroy(registered);
    }
}

TEST_F(KeyRouting, ModifierRequirementsMatchExactly) {
    struct Case {
        const char* name;
        uint32_t key, flags, modifiers;
        bool fires;
    };
    const Case cases[] = {
        {"Control required, Control held", KEY_A, FRAME_KEY_FLAG_CTRL, FRAME_MODIFIER_CTRL, true},
        {"Control required, Control+Shift held", KEY_A, FRAME_KEY_FLAG_CTRL,
         FRAME_MODIFIER_CTRL | FRAME_MODIFIER_SHIFT, false},
        {"nothing required, Shift held", KEY_A, 0, FRAME_MODIFIER_SHIFT, false},
        {"Alt and Shift required, both held", KEY_A, FRAME_KEY_FLAG_ALT | FRAME_KEY_FLAG_SHIFT,
         FRAME_MODIFIER_ALT | FRAME_MODIFIER_SHIFT, true},
        {"any modifiers, Control+Shift held", KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS,
         FRAME_MODIFIER_CTRL | FRAME_MODIFIER_SHIFT, true},
        // A modifier key counts as holding itself.
        {"the Control key itself", FRAME_KEY_CONTROL, 0, FRAME_MODIFIER_CTRL, true},
        {"the Shift key with Control held", FRAME_KEY_SHIFT, 0, FRAME_MODIFIER_SHIFT | FRAME_MODIFIER_CTRL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        FrameRegisterKey(frame, c.key, c.flags);
        Heard();
        Down(c.key, c.modifiers);
        Up(c.key, c.modifiers);
        EXPECT_EQ(Heard().size(), c.fires ? 2u : 0u);
        FrameDestroy(frame);
    }
}

TEST_F(KeyRouting, AnExactModifierRegistrationBeatsAnAnyModifierOne) {
    for (bool anyFirst : {true, false}) {
        SCOPED_TRACE(anyFirst ? "any-modifier registered first" : "exact registered first");
        uint32_t any = Make(), exact = Make();
        if (anyFirst)
            FrameRegisterKey(any, KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS);
        FrameRegisterKey(exact, KEY_A, FRAME_KEY_FLAG_CTRL);
        if (!anyFirst)
            FrameRegisterKey(any, KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS);
        Heard();
        Down(KEY_A, FRAME_MODIFIER_CTRL);
        Up(KEY_A, FRAME_MODIFIER_CTRL);
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", exact), At("up 65 1", exact)}));
        // Without Control only the any-modifier registration qualifies.
        Down(KEY_A, FRAME_MODIFIER_SHIFT);
        Up(KEY_A, FRAME_MODIFIER_SHIFT);
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", any), At("up 65 1", any)}));
        FrameDestroy(any);
        FrameDestroy(exact);
    }
}

TEST_F(KeyRouting, TheFrameDrawnLaterWinsAndTiesGoToTheFirstRegistration) {
    struct Case {
        const char* name;
        bool secondFirst;     // the second frame registers first
        int32_t secondLayer;  // siblings of one layer share their draw index
        bool secondWins;
    };
    const Case cases[] = {
        {"tie, first registered", false, 0, false},
        {"tie, second registered first", true, 0, true},
        {"second drawn later", false, 1, true},
        {"second drawn later though registered first", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t first = Make(), second = Make();
        FrameSetLayer(second, c.secondLayer);
        if (c.secondFirst)
            FrameRegisterKey(second, KEY_A, 0);
        FrameRegisterKey(first, KEY_A, 0);
        if (!c.secondFirst)
            FrameRegisterKey(second, KEY_A, 0);
        Heard();
        Down(KEY_A);
        Up(KEY_A);
        const uint32_t winner = c.secondWins ? second : first;
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", winner), At("up 65 1", winner)}));
        FrameDestroy(first);
        FrameDestroy(second);
    }
}

TEST_F(KeyRouting, RemappedCodesArePressedAndReleasedAlike) {
    struct Case {
        const char* name;
        uint32_t code;  // the remap entry of A
        bool registerA;  // another frame, drawn earlier, registers A itself
        uint32_t flagsForA;
        bool remappedWins;
    };
    const Case cases[] = {
        {"a key code", KEY_B, false, 0, true},
        // Key actions lie beyond the keyboard's codes.
        {"a key action", 137, false, 0, true},
        {"loses to a priority registration of the key", KEY_B, true, FRAME_KEY_FLAG_PRIORITY, false},
        {"beats a plain registration of the key drawn earlier", KEY_B, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t plain = Make(), remapped = Make();
        FrameSetLayer(remapped, 1);
        SetRemap({{KEY_A, c.code}});
        FrameRegisterKey(remapped, c.code, 0);
        if (c.registerA)
            FrameRegisterKey(plain, KEY_A, c.flagsForA);
        Heard();
        Down(KEY_A);
        Up(KEY_A);
        const std::string code = std::to_string(c.remappedWins ? c.code : KEY_A);
        const uint32_t winner = c.remappedWins ? remapped : plain;
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down " + code, winner), At("up " + code + " 1", winner)}));
        FrameDestroy(plain);
        FrameDestroy(remapped);
    }
}

TEST_F(KeyRouting, ARemappedRegistrationWithoutPriorityLeavesTheKeyToTheFocus) {
    uint32_t focus = Make(), remapped = Make();
    FrameSetFocus(focus);
    SetRemap({{KEY_A, KEY_B}});
    FrameRegisterKey(remapped, KEY_B, 0);
    Heard();
    Down(KEY_A);
    Up(KEY_A);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", focus), At("up 65 1", focus)}));
}

TEST_F(KeyRouting, RepeatsGoToTheFocusAndToRegistrationsThatAskForThem) {
    struct Case {
        const char* name;
        bool viaFocus;
        uint32_t flags;
        bool repeatSent;
    };
    const Case cases[] = {
        {"focus", true, 0, true},
        {"registration without repeat", false, 0, false},
        {"registration with repeat", false, FRAME_KEY_FLAG_REPEAT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        if (c.viaFocus)
            FrameSetFocus(frame);
        else
            FrameRegisterKey(frame, KEY_A, c.flags);
        Heard();
        Down(KEY_A);
        Down(KEY_A, 0, 1);
        Down(KEY_A, 0, 1);
        Up(KEY_A);
        std::vector<std::string> expected = {At("down 65", frame)};
        if (c.repeatSent)
            expected.insert(expected.end(), {At("repeat 65", frame), At("repeat 65", frame)});
        expected.push_back(At("up 65 1", frame));
        EXPECT_EQ(Heard(), expected);
        FrameDestroy(frame);
    }
}

TEST_F(KeyRouting, ASecondPressOfAKeyThatIsDownIsIgnored) {
    uint32_t frame = Make();
    FrameSetFocus(frame);
    Heard();
    Down(KEY_A);
    Down(KEY_A);
    Up(KEY_A);
    Up(KEY_A);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", frame), At("up 65 1", frame)}));
}

TEST_F(KeyRouting, CharactersGoOnlyToAFocusFrameHoldingTheKey) {
    uint32_t focus = Make(), registered = Make();
    FrameSetFocus(focus);
    FrameRegisterKey(registered, KEY_B, FRAME_KEY_FLAG_PRIORITY);
    Heard();
    Char('x');  // no key down at all
    Down(KEY_B);
    Char('b');  // the key went to the registration
    Up(KEY_B);
    Down(KEY_A);
    Char('a');
    Up(KEY_A);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 66", registered), At("up 66 1", registered),
                                                At("down 65", focus), At("char 97", focus), At("up 65 1", focus)}));
}

TEST_F(KeyRouting, AnAnyKeyRegistrationTakesCharactersFromTheFocus) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t repeat;
        bool sent;
    };
    const Case cases[] = {
        {"a character", 0, 0, true},
        {"a repeated character without repeat", 0, 1, false},
        {"a repeated character with repeat", FRAME_KEY_FLAG_REPEAT, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t focus = Make(), any = Make();
        FrameSetFocus(focus);
        FrameRegisterAnyKey(any, c.flags);
        Down(KEY_A);
        Heard();
        Char('a', c.repeat);
        Up(KEY_A);
        std::vector<std::string> expected;
        if (c.sent)
            expected.push_back(At("char 97", any));
        expected.push_back(At("up 65 1", focus));
        EXPECT_EQ(Heard(), expected);
        // Unregistered, the focus frame gets the characters again.
        FrameUnregisterAnyKey(any);
        Down(KEY_A);
        Char('a');
        Up(KEY_A);
        EXPECT_EQ(Heard(),
                  (std::vector<std::string>{At("down 65", focus), At("char 97", focus), At("up 65 1", focus)}));
        FrameDestroy(focus);
        FrameDestroy(any);
    }
}

TEST_F(KeyRouting, UnregisteringRemovesOnlyTheMatchingNodes) {
    uint32_t frame = Make();
    FrameRegisterKey(frame, KEY_A, 0);
    FrameRegisterKey(frame, KEY_A, FRAME_KEY_FLAG_CTRL);
    FrameUnregisterKey(frame, KEY_A, FRAME_KEY_FLAG_CTRL);
    Heard();
    Down(KEY_A, FRAME_MODIFIER_CTRL);
    Up(KEY_A, FRAME_MODIFIER_CTRL);
    Down(KEY_A);
    Up(KEY_A);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", frame), At("up 65 1", frame)}));
    // An any-modifier registration replaces the frame's others for the key; the frame keeps one.
    FrameRegisterKey(frame, KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS);
    FrameRegisterKey(frame, KEY_A, FRAME_KEY_FLAG_CTRL);
    FrameUnregisterKey(frame, KEY_A, FRAME_KEY_FLAG_ANY_MODIFIERS);
    Down(KEY_A);
    Up(KEY_A);
    EXPECT_TRUE(Heard().empty());
    FrameRegisterKey(frame, KEY_A, 0);
    FrameUnregisterAllKeys(frame);
    Down(KEY_A);
    Up(KEY_A);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(KeyRouting, DisablingAFrameWithdrawsItsKeysAtOnce) {
    uint32_t frame = Make(), other = Make();
    FrameSetFocus(frame);
    FrameRegisterKey(frame, KEY_B, 0);
    Down(KEY_A);
    Down(KEY_B);
    Heard();
    IFrameSetState(IFrameGet(frame), FRAME_STATE_DISABLED, 0, 0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("up 65 0", frame), At("up 66 0", frame)}));
    // The physical releases find nothing more to tell.
    Up(KEY_A);
    Up(KEY_B);
    EXPECT_TRUE(Heard().empty());
    // A disabled focus frame takes no new key; an enabled registration does.
    FrameRegisterKey(other, KEY_A, 0);
    Down(KEY_A);
    Up(KEY_A);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", other), At("up 65 1", other)}));
}

TEST_F(KeyRouting, AFrameDestroyedByTheHandlersOfItsStateChangeIsLeftAlone) {
    // Withdrawn releases and the lost focus reach handlers that may destroy the frame whose
    // state changed; the rest of the change must not touch it any more.
    struct Case {
        const char* name;
        bool byFocusLoss;  // else by its withdrawn key
    };
    for (const Case& c : {Case{"withdrawn key", false}, Case{"lost focus of a child", true}}) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make();
        uint32_t child = Make(frame);
        FrameSetFocus(c.byFocusLoss ? child : frame);
        Down(KEY_A);
        s_testFrameClasses[1].handler = [frame, c](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                                   uint32_t* r) {
            Hear(hdr, wparam, lparam, r);
            const bool withdrawn = hdr.msgId == FRAME_MSG_KEY_UP && !((const FrameKeyUpMsg*)wparam)->released;
            const bool lost = hdr.msgId == FRAME_MSG_FOCUS && wparam == 0;
            if (FrameIsValid(frame) && (c.byFocusLoss ? lost : withdrawn))
                FrameDestroy(frame);
            return false;
        };
        Heard();
        IFrameSetState(IFrameGet(frame), FRAME_STATE_DISABLED | FRAME_STATE_HIDDEN, 0, 0);
        EXPECT_FALSE(FrameIsValid(frame));
        EXPECT_EQ(FrameGetFocus(), 0u);
        // The child's classes are gone by the time its key is withdrawn.
        EXPECT_EQ(Heard(), c.byFocusLoss ? (std::vector<std::string>{At("focus0", child)})
                                         : (std::vector<std::string>{At("focus0", frame), At("up 65 0", frame)}));
        s_testFrameClasses[1].handler = Hear;
        Up(KEY_A);
        EXPECT_TRUE(Heard().empty());
    }
}

TEST_F(KeyRouting, HidingOrDisablingAFrameThatItsHandlersDestroySendsItNothingMore) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hide" : "disable");
        uint32_t frame = Make();
        FrameSetFocus(frame);
        Down(KEY_A);
        // Whichever comes first of the lost focus and the withdrawn key destroys it.
        s_testFrameClasses[1].handler = [frame](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                                uint32_t* r) {
            Hear(hdr, wparam, lparam, r);
            const bool withdrawn = hdr.msgId == FRAME_MSG_KEY_UP && !((const FrameKeyUpMsg*)wparam)->released;
            const bool lost = hdr.msgId == FRAME_MSG_FOCUS && wparam == 0;
            if ((withdrawn || lost) && FrameIsValid(frame))
                FrameDestroy(frame);
            return false;
        };
        Heard();
        if (hide)
            FrameShow(frame, false);
        else
            FrameEnable(frame, false);
        // The show or enable message must not reach the freed frame (the sanitizer build sees it).
        EXPECT_FALSE(FrameIsValid(frame));
        Heard();
        s_testFrameClasses[1].handler = Hear;
        Up(KEY_A);
    }
}

TEST_F(KeyRouting, DestroyingAFrameThatHoldsAKeyLeavesTheReleaseToNobody) {
    uint32_t frame = Make(), parent = Make();
    uint32_t child = Make(parent);
    FrameSetFocus(child);
    FrameRegisterKey(frame, KEY_B, 0);
    Down(KEY_A);
    Down(KEY_B);
    FrameDestroy(parent);
    FrameDestroy(frame);
    EXPECT_EQ(FrameGetFocus(), 0u);
    Heard();
    Up(KEY_A);
    Up(KEY_B);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(KeyRouting, DestroyingAModalFrameRestoresTheFocusSavedForIt) {
    struct Case {
        const char* name;
        bool destroySaved;
    };
    for (const Case& c : {Case{"saved focus alive", false}, Case{"saved focus destroyed meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        uint32_t focus = Make();
        FrameSetFocus(focus);
        Heard();
        uint32_t modal = Make(0, FRAME_STYLE_MODAL);
        EXPECT_EQ(FrameGetFocus(), 0u);
        uint32_t inside = Make(modal);
        FrameSetFocus(inside);
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("focus0", focus), At("focus1", inside)}));
        if (c.destroySaved)
            FrameDestroy(focus);
        FrameDestroy(modal);
        EXPECT_EQ(FrameGetFocus(), c.destroySaved ? 0u : focus);
        if (!c.destroySaved) {
            EXPECT_TRUE(IFrameTestState(IFrameGet(focus), FRAME_STATE_FOCUS));
            FrameDestroy(focus);
        }
        Heard();
    }
}

TEST_F(KeyRouting, WhileAModalFrameIsUpOnlyFramesInsideItTakeRegisteredKeys) {
    uint32_t outside = Make();
    FrameRegisterKey(outside, KEY_F5, 0);
    uint32_t modal = Make(0, FRAME_STYLE_MODAL);
    Heard();
    Down(KEY_F5);
    Up(KEY_F5);
    EXPECT_TRUE(Heard().empty());
    uint32_t inside = Make(modal);
    FrameRegisterKey(inside, KEY_F5, 0);
    Down(KEY_F5);
    Up(KEY_F5);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 36", inside), At("up 36 1", inside)}));
    FrameDestroy(modal);
    Down(KEY_F5);
    Up(KEY_F5);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 36", outside), At("up 36 1", outside)}));
}

TEST_F(KeyRouting, TheFocusFollowsVisibilityAndTheLostFocusHandler) {
    uint32_t a = Make(), b = Make(), c = Make(), d = Make();
    IFrameSetState(IFrameGet(c), FRAME_STATE_HIDDEN, 0, 0);
    EXPECT_EQ(FrameSetFocus(c), 0u);  // not visible
    EXPECT_EQ(FrameSetFocus(a), 1u);
    EXPECT_EQ(FrameSetFocus(a), 0u);  // already there
    // Hiding an ancestor of the focus frame clears the focus.
    uint32_t child = Make(b);
    FrameSetFocus(child);
    Heard();
    IFrameSetState(IFrameGet(b), FRAME_STATE_HIDDEN, 0, 0);
    EXPECT_EQ(FrameGetFocus(), 0u);
    EXPECT_FALSE(IFrameTestState(IFrameGet(child), FRAME_STATE_FOCUS));
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("focus0", child)}));
    // A lost-focus handler that moves the focus itself has the last word.
    FrameSetFocus(a);
    s_testFrameClasses[1].handler = [a, c](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* r) {
        Hear(hdr, wparam, lparam, r);
        if (hdr.msgId == FRAME_MSG_FOCUS && hdr.frameId == a && wparam == 0) {
            IFrameSetState(IFrameGet(c), 0, FRAME_STATE_HIDDEN, 0);
            FrameSetFocus(c);
        }
        return false;
    };
    Heard();
    EXPECT_EQ(FrameSetFocus(d), 0u);
    EXPECT_EQ(FrameGetFocus(), c);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("focus0", a), At("focus1", c)}));
    // One that destroys the new target leaves no focus.
    s_testFrameClasses[1].handler = [c, d](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* r) {
        Hear(hdr, wparam, lparam, r);
        if (hdr.msgId == FRAME_MSG_FOCUS && hdr.frameId == c && wparam == 0)
            FrameDestroy(d);
        return false;
    };
    EXPECT_EQ(FrameSetFocus(d), 0u);
    EXPECT_FALSE(FrameIsValid(d));
    EXPECT_EQ(FrameGetFocus(), 0u);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("focus0", c)}));
}

TEST_F(KeyRouting, EscapeIsAnOrdinaryKeyWithoutADragOrAnEphemeralFrame) {
    uint32_t focus = Make(), button = Make();
    FrameSetFocus(focus);
    FrameRegisterKey(button, FRAME_KEY_ESCAPE, FRAME_KEY_FLAG_PRIORITY);
    Heard();
    Down(FRAME_KEY_ESCAPE);
    Up(FRAME_KEY_ESCAPE);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 9", button), At("up 9 1", button)}));
}

TEST_F(KeyRouting, RecordedKeyEventsOutsideTheKeyboardAreDroppedWithALogLine) {
    TestLogLines log;
    uint32_t focus = Make();
    FrameSetFocus(focus);
    FrameRegisterKey(focus, 117, FRAME_KEY_FLAG_PRIORITY);
    Heard();
    struct Case {
        uint32_t id;
        std::vector<uint32_t> words;
        const char* line;
    };
    const Case cases[] = {
        {EVENT_KEY_DOWN, {117, 0, 0}, "Frame: key event 26 dropped: key code 117 is not below 117"},
        {EVENT_KEY_UP, {117, 0, 0}, "Frame: key event 27 dropped: key code 117 is not below 117"},
        {EVENT_KEY_DOWN, {0xFFFFFFFF, 0, 0}, "Frame: key event 26 dropped: key code 4294967295 is not below 117"},
        {EVENT_KEY_DOWN, {KEY_A, 0}, "Frame: engine event 26 dropped: 8 data bytes where 12 belong"},
        {EVENT_KEY_UP, {KEY_A, 0, 0, 0}, "Frame: engine event 27 dropped: 16 data bytes where 12 belong"},
        {EVENT_CHAR, {'a'}, "Frame: engine event 3 dropped: 4 data bytes where 12 belong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Event(c.id, c.words);
        EXPECT_TRUE(Heard().empty());
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{c.line}));
    }
    // The last code of the keyboard still goes through.
    Down(116);
    Up(116);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 116", focus), At("up 116 1", focus)}));
}

TEST_F(KeyRouting, InputMethodEventsReachAVisibleEnabledFocusFrame) {
    TestLogLines log;
    uint32_t focus = Make();
    Heard();
    Event(EVENT_IME_CANDIDATE_CLOSE, {});
    EXPECT_TRUE(Heard().empty());  // no focus: dropped
    FrameSetFocus(focus);
    Heard();
    // Candidates: eight words, then the strings their last word counts.
    Event(EVENT_IME_CANDIDATE_OPEN, {0, 1, 1, 0, 0, 1, 1, 4, 0x00620061});
    Event(EVENT_IME_CANDIDATE_CHANGE, {0, 1, 1, 0, 0, 1, 1, 4, 0x00620061});
    Event(EVENT_IME_CANDIDATE_CLOSE, {});
    Event(EVENT_IME_READING, {1, 0, 0, 0});  // no characters: the reading closes
    Event(EVENT_IME_SELECTION, {1, 2, 3});
    EXPECT_EQ(Heard(), (std::vector<std::string>{
                           At("ime26", focus), At("ime24", focus), At("ime25", focus), At("ime28", focus),
                           At("ime30", focus)}));
    // Sizes that disagree with the head are outside input.
    Event(EVENT_IME_CANDIDATE_OPEN, {0, 1, 1, 0, 0, 1, 1, 8, 0x00620061});
    Event(EVENT_IME_READING, {1, 1});
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(log.ReadErrors().size(), 2u);
    IFrameSetState(IFrameGet(focus), FRAME_STATE_DISABLED, 0, 0);
    Event(EVENT_IME_CANDIDATE_CLOSE, {});
    EXPECT_TRUE(Heard().empty());
}

TEST_F(KeyRouting, TheCompositionRecordPointsIntoThePayload) {
    TestLogLines log;
    uint32_t focus = Make();
    FrameSetFocus(focus);
    FrameImeCompositionMsg seen = {};
    std::u16string text;
    std::vector<uint32_t> runs;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_IME_COMPOSITION) {
            seen = *(const FrameImeCompositionMsg*)wparam;
            text.assign(seen.text, seen.length);
            const uint32_t* run = (const uint32_t*)seen.attributes;
            runs.assign(run, run + 3 * seen.attributeCount);
        }
        return false;
    };
    // start, end, cursor, composing, Korean, runs, text bytes, run bytes, data bytes; "ab"; one run.
    Event(EVENT_IME_COMPOSITION, {0, 2, 1, 1, 0, 1, 4, 12, 16, 0x00620061, 0, 2, 3});
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(seen.words[1], 2u);
    EXPECT_EQ(seen.words[2], 1u);
    EXPECT_EQ(runs, (std::vector<uint32_t>{0, 2, 3}));
    // More runs than their bytes hold, and text and run bytes beyond the data: dropped.
    text.clear();
    Event(EVENT_IME_COMPOSITION, {0, 2, 1, 1, 0, 2, 4, 12, 16, 0x00620061, 0, 2, 3});
    Event(EVENT_IME_COMPOSITION, {0, 2, 1, 1, 0, 1, 8, 12, 16, 0x00620061, 0, 2, 3});
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(log.ReadErrors().size(), 2u);
}

TEST_F(KeyRouting, KeysAreFoundFromTheCodeTheyAreBoundTo) {
    SetRemap({{KEY_A, 137}, {KEY_B, 137}, {40, 137}});
    std::vector<uint32_t> found;
    uint32_t index = 0, key = 0;
    while (FrameKeyEnumFromOsKey(137, &index, &key))
        found.push_back(key);
    EXPECT_EQ(found, (std::vector<uint32_t>{40, KEY_A, KEY_B}));
    index = 0;
    ASSERT_TRUE(FrameKeyEnumFromOsKey(KEY_F5, &index, &key));
    EXPECT_EQ(key, KEY_F5);
    EXPECT_EQ(index, KEY_F5 + 1);
    // The table copies out whole.
    uint32_t table[FRAME_KEY_REMAP_ENTRIES];
    FrameGetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, table);
    EXPECT_EQ(table[KEY_A], 137u);
    EXPECT_EQ(table[116], 116u);
}

TEST_F(KeyRouting, AFadeWithTheFocusFlagGivesTheFocusWhenItEnds) {
    struct Case {
        const char* name;
        float source, target;
        uint32_t flags;
        bool focused;    // when the fade has ended
        bool destroyed;  // on the tick after
    };
    const Case cases[] = {
        {"fading in", 0.0f, 1.0f, FRAME_FADE_FOCUS, true, false},
        {"fading in without the flag", 0.0f, 1.0f, 0, false, false},
        {"fading to half, then destroyed", 1.0f, 0.5f, FRAME_FADE_FOCUS | FRAME_FADE_DESTROY, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make(), other = Make();
        FrameSetFocus(other);
        FrameContentTick(0);
        FrameFade(frame, 1.0f, c.source, c.target, c.flags | FRAME_FADE_FROM_SOURCE);
        FrameContentTick(0.5f);
        EXPECT_EQ(FrameGetFocus(), other);
        FrameContentTick(0.5f);
        EXPECT_EQ(FrameGetFocus(), c.focused ? frame : other);
        FrameContentTick(0);
        EXPECT_EQ(FrameIsValid(frame), !c.destroyed);
        if (c.destroyed) {
            EXPECT_EQ(FrameGetFocus(), 0u);
        }
        FrameDestroy(frame);
        FrameDestroy(other);
    }
}

}  // namespace
