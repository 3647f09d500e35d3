#include "Engine/Frame/FrApi.h"

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using FrameApi = FrameFixture;

static uint32_t Make(uint32_t parentId, FrameProc proc = TestFrameProc<0>, uint32_t style = 0,
                     uint32_t childCode = 0) {
    return FrameCreate(parentId, style, childCode, proc, 0, nullptr);
}

TEST_F(FrameApi, TheRootIsIdOneWithNoClassesAndNoParent) {
    EXPECT_EQ(m_rootId, 1u);
    EXPECT_TRUE(FrameIsValid(1));
    EXPECT_FALSE(FrameIsValid(0));
    EXPECT_FALSE(FrameIsValid(2));
    EXPECT_EQ(FrameGetParent(1), 0u);
    EXPECT_EQ(IFrameTestState(m_root, ~0u), FRAME_STATE_CREATED | FRAME_STATE_INTERFACE);
    EXPECT_EQ(FrameSendMessage(1, FRAME_MSG_EX, 0, 0), 0u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(FrameApi, AReleasedIdComesBackOnlyAfterTheTimeStepMostRecentFirst) {
    uint32_t a = Make(0), b = Make(0);
    FrameDestroy(a);
    EXPECT_FALSE(FrameIsValid(a));
    uint32_t c = Make(0);
    EXPECT_NE(c, a);
    EXPECT_FALSE(FrameIsValid(a));

    IFrameReleaseIds();
    EXPECT_FALSE(FrameIsValid(a));
    uint32_t d = Make(0);
    EXPECT_EQ(d, a);
    EXPECT_TRUE(FrameIsValid(a));
    EXPECT_EQ(FrameGetParent(a), m_rootId);

    // Two released in one tick: the later one comes back first.
    FrameDestroy(b);
    FrameDestroy(c);
    IFrameReleaseIds();
    EXPECT_EQ(Make(0), c);
    EXPECT_EQ(Make(0), b);
}

// The frame thread's own id table answers as the id manager does, for live, released,
// freed, reused and never given ids, through random runs of making, destroying (whole
// subtrees too) and time steps.
TEST_F(FrameApi, TheIdTableAnswersAsTheIdManagerThroughRandomRuns) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    std::vector<uint32_t> live = {m_rootId};
    uint32_t highest = m_rootId;
    auto check = [&highest] {
        for (uint32_t id = 0; id <= highest + 3; ++id)
            ASSERT_EQ(IFrameFind(id), IFrameFindThroughIdMgr(id)) << "id " << id;
    };
    for (unsigned step = 0; step < 600; ++step) {
        switch (next(4)) {
        case 0:
        case 1: {
            uint32_t parent = live[next((uint32_t)live.size())];
            uint32_t id = Make(parent);
            live.push_back(id);
            highest = std::max(highest, id);
            break;
        }
        case 2:
            if (live.size() > 1) {
                FrameDestroy(live[1 + next((uint32_t)live.size() - 1)]);
                std::vector<uint32_t> kept;
                for (uint32_t id : live)
                    if (FrameIsValid(id))
                        kept.push_back(id);
                live = kept;
            }
            break;
        default:
            IFrameReleaseIds();
            break;
        }
        check();
    }
    EXPECT_GT(highest, 20u);
}

// One run of random state changes over a small tree with a focus, through the setter
// given: what the frames were told (class, message, frame by its place in the tree), the
// focus, the draw list and its builds, and every state word, after each step.
static std::vector<std::string> RunStateChanges(uint32_t rootId,
                                                void (*setter)(Frame*, uint32_t, uint32_t, uint32_t)) {
    // Every frame takes the keys it hears.
    s_testFrameClasses[0].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        *result = 1;
        return hdr.msgId == FRAME_MSG_KEY_DOWN;
    };
    std::vector<uint32_t> frames = {rootId};
    for (unsigned i = 0; i < 14; ++i)
        frames.push_back(Make(frames[i / 3]));
    auto place = [&frames](uint32_t id) {
        return (int)(std::find(frames.begin(), frames.end(), id) - frames.begin());
    };
    const uint32_t bits[] = {FRAME_STATE_OFFSET,       FRAME_STATE_CLIPPED,     FRAME_STATE_DISABLED,
                             FRAME_STATE_FOCUS,        FRAME_STATE_HIDDEN,      FRAME_STATE_LAID_OUT,
                             FRAME_STATE_LAYOUT_DIRTY, FRAME_STATE_NC_MOVE,     FRAME_STATE_TRANSPARENT,
                             FRAME_STATE_NO_RENDER_3D, FRAME_STATE_OWN_OPACITY, FRAME_STATE_MOUSE_OVER};
    uint32_t seed = 777;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    auto mask = [&] {
        uint32_t m = 0;
        for (unsigned n = next(3); n--;)
            m |= bits[next((uint32_t)std::size(bits))];
        return m;
    };
    std::vector<std::string> trace;
    const unsigned builds = IFrameCacheGetBuildCount(false);
    s_testFrameCalls.clear();
    for (unsigned step = 0; step < 400; ++step) {
        uint32_t id = frames[next((uint32_t)frames.size())];
        if (next(8) == 0 && id != rootId)
            FrameSetFocus(id);
        // A key held in the focus: disabling or hiding its frame releases it.
        if (next(6) == 0)
            IFrameKeyPressKey(65 + next(3), 0, 0);
        if (next(6) == 0)
            IFrameKeyReleaseKey(65 + next(3), 0);
        // Half the changes show the frame again, so that focus and keys stay in play.
        uint32_t set = mask(), clear = mask() | (next(2) ? FRAME_STATE_VISIBILITY_MASK : 0);
        uint32_t toggle = next(3) ? 0 : mask();
        setter(IFrameGet(id), set, clear, toggle);
        std::string line;
        for (const TestFrameCall& call : s_testFrameCalls)
            line += std::to_string(call.proc) + ":" + std::to_string(call.msgId) + "@" +
                    std::to_string(place(call.frameId)) + " ";
        s_testFrameCalls.clear();
        line += "focus " + std::to_string(place(FrameGetFocus())) + " drawn";
        uint32_t count;
        const uint32_t* ids;
        FrameGetDrawList(&count, &ids);
        for (uint32_t i = 0; i < count; ++i)
            line += " " + std::to_string(place(ids[i]));
        line += " builds " + std::to_string(IFrameCacheGetBuildCount(false) - builds) + " states";
        for (uint32_t frame : frames)
            line += " " + std::to_string(IFrameTestState(IFrameGet(frame), ~0u));
        trace.push_back(line);
    }
    return trace;
}

// The setter that passes over the changes no hook acts on leaves every frame, the focus
// and the draw list as the setter that calls every hook does.
TEST_F(FrameApi, TheStateSetterActsAsCallingEveryHook) {
    std::vector<std::string> fast = RunStateChanges(m_rootId, IFrameSetState);
    IFrameDestroyRoot();
    IFrameReleaseIds();
    m_root = IFrameCreateRoot();
    m_rootId = IFrameGetId(m_root);
    std::vector<std::string> reference = RunStateChanges(m_rootId, IFrameSetStateCallingEveryHook);
    ASSERT_EQ(fast.size(), reference.size());
    unsigned keyUps = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(fast[i], reference[i]) << "step " << i;
        keyUps += fast[i].find(":34@") != std::string::npos;
    }
    // The runs reach the withdrawal of held keys.
    EXPECT_GT(keyUps, 0u);
}

TEST_F(FrameApi, AFrameIsBuiltBaseFirstAndToldOfInOrder) {
    uint32_t parent = Make(0, TestFrameProc<9>);
    // Class 2 names class 1 as its base, with flags and a create param; class 1 names 0.
    s_testFrameClasses[2].base = TestFrameProc<1>;
    s_testFrameClasses[2].baseFlags = 0x40;
    s_testFrameClasses[2].baseParam = 111;
    s_testFrameClasses[2].addStyle = 0x1000;
    s_testFrameClasses[1].base = TestFrameProc<0>;
    s_testFrameClasses[1].baseParam = 222;
    // While a class handles its create message, messages reach it at most.
    std::vector<int> reachedDuringCreate;
    for (int n : {0, 1, 2}) {
        s_testFrameClasses[n].handler = [&reachedDuringCreate](const FrameMsgHdr& hdr, uintptr_t, uintptr_t,
                                                               uint32_t* result) {
            if (hdr.msgId == FRAME_MSG_CREATE)
                reachedDuringCreate.push_back((int)FrameSendMessage(hdr.frameId, FRAME_MSG_EX + 1, 0, 0));
            if (hdr.msgId != FRAME_MSG_EX + 1)
                return false;
            *result = hdr.reserved + 100;
            return true;
        };
    }
    Log();
    uint32_t id = FrameCreate(parent, 0, 7, TestFrameProc<2>, 333, nullptr);
    std::vector<TestFrameCall> calls = s_testFrameCalls;
    TestFrameLog log = Log({FRAME_MSG_CLASS_REGISTER, FRAME_MSG_CLASS_CREATE, FRAME_MSG_CREATE, FRAME_MSG_CREATED,
                            FRAME_MSG_NOTIFY, FRAME_MSG_CHILD_NOTIFY});
    // Unhandled notifications and messages pass down the stack; create messages do not.
    TestFrameLog expected = {
        Ev(2, "register", 0),  Ev(2, "class-create", 0), Ev(1, "register", 0), Ev(1, "class-create", 0),
        Ev(0, "register", 0),  Ev(0, "class-create", 0), Ev(0, "create", id),  Ev(1, "create", id),
        Ev(2, "create", id),   Ev(2, "notify2", id),     Ev(1, "notify2", id), Ev(0, "notify2", id),
        Ev(9, "child-notify2 from #" + std::to_string(id), parent),
        Ev(2, "created", id),  Ev(1, "created", id),     Ev(0, "created", id),
    };
    EXPECT_EQ(log, expected);

    // The create messages carry each class's create param, index and flags (those its
    // derived class named), the dispatchable bit not yet among them; the message each handler sent reached that
    // class (its index + 100), none above it.
    struct Want {
        int proc;
        uintptr_t createParam;
        uint32_t flags;
        uint32_t reserved;
    } wants[] = {{0, 222, 0, 0}, {1, 111, 0x40, 1}, {2, 333, 0, 2}};
    size_t seen = 0;
    for (const TestFrameCall& call : calls) {
        if (call.msgId == FRAME_MSG_CLASS_CREATE) {
            EXPECT_EQ(call.param, nullptr);
        }
        if (call.msgId != FRAME_MSG_CREATE)
            continue;
        ASSERT_LT(seen, 3u);
        const Want& want = wants[seen++];
        EXPECT_EQ(call.proc, want.proc);
        EXPECT_EQ(call.createParam, want.createParam);
        EXPECT_EQ(call.flags, want.flags);
        EXPECT_EQ(call.reserved, want.reserved);
        EXPECT_EQ(call.style, 0x1000u);
    }
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(reachedDuringCreate, (std::vector<int>{100, 101, 102}));
    EXPECT_TRUE(FrameIsValid(id));
    EXPECT_EQ(FrameGetChildCode(id), 7u);

    // The classes are registered now: a second frame of them registers nothing.
    Make(parent, TestFrameProc<2>);
    EXPECT_TRUE(Log({FRAME_MSG_CLASS_REGISTER}).empty());
}

TEST_F(FrameApi, TheClassCreateRecordNamesTheParentAndTheStyleWord) {
    uint32_t parent = Make(0);
    uint32_t parentSeen = 0, styleSeen = 0;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
            const FrameClassCreate* create = (const FrameClassCreate*)wparam;
            parentSeen = create->parentId;
            styleSeen = *create->style;
            EXPECT_EQ(create->createParam, 55u);
            EXPECT_EQ(hdr.frameId, 0u);
        }
        return false;
    };
    FrameCreate(parent, 0x2000, 0, TestFrameProc<1>, 55, nullptr);
    EXPECT_EQ(parentSeen, parent);
    EXPECT_EQ(styleSeen, 0x2000u);
    FrameCreate(0, 0, 0, TestFrameProc<1>, 55, nullptr);
    EXPECT_EQ(parentSeen, m_rootId);
}

TEST_F(FrameApi, AFrameWithoutAProcHasNoClasses) {
    uint32_t parent = Make(0, TestFrameProc<9>);
    Log();
    uint32_t id = FrameCreate(parent, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, 1, 2), 0u);
    EXPECT_EQ(Log(), (TestFrameLog{Ev(9, "child-notify2 from #" + std::to_string(id), parent)}));
    FrameDestroy(id);
    EXPECT_EQ(Log(), (TestFrameLog{Ev(9, "child-notify3 from #" + std::to_string(id), parent)}));
}

TEST_F(FrameApi, DestructionNotifiesFirstThenTakesTheChildrenLastFirstThenTheClassesTopFirst) {
    uint32_t grand = Make(0, TestFrameProc<9>);
    s_testFrameClasses[4].base = TestFrameProc<3>;
    uint32_t frame = Make(grand, TestFrameProc<4>);
    uint32_t a = Make(frame, TestFrameProc<5>), b = Make(frame, TestFrameProc<5>), c = Make(frame, TestFrameProc<5>);
    Log();
    FrameDestroy(frame);
    auto from = [](uint32_t id) { return "child-notify3 from #" + std::to_string(id); };
    // The frame's notifications pass from class 4 down to class 3.
    TestFrameLog expected = {
        Ev(4, "notify3", frame), Ev(3, "notify3", frame), Ev(9, from(frame), grand),
        Ev(5, "notify3", c),     Ev(4, from(c), frame),   Ev(3, from(c), frame), Ev(5, "destroy", c),
        Ev(5, "notify3", b),     Ev(4, from(b), frame),   Ev(3, from(b), frame), Ev(5, "destroy", b),
        Ev(5, "notify3", a),     Ev(4, from(a), frame),   Ev(3, from(a), frame), Ev(5, "destroy", a),
        Ev(4, "destroy", frame), Ev(3, "destroy", frame),
    };
    EXPECT_EQ(Log(), expected);
    for (uint32_t id : {frame, a, b, c})
        EXPECT_FALSE(FrameIsValid(id));
    EXPECT_TRUE(FrameIsValid(grand));
    EXPECT_EQ(IFrameGetLastChild(IFrameGet(grand)), nullptr);
}

TEST_F(FrameApi, AClassStillGetsMessagesWhileItHandlesItsOwnDestroy) {
    s_testFrameClasses[1].base = TestFrameProc<0>;
    std::vector<int> reached;
    auto probe = [&reached](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId == FRAME_MSG_DESTROY)
            reached.push_back((int)FrameSendMessage(hdr.frameId, FRAME_MSG_EX, 0, 0));
        if (hdr.msgId == FRAME_MSG_EX) {
            *result = 10 + (uint32_t)hdr.reserved;
            return true;
        }
        return false;
    };
    s_testFrameClasses[0].handler = probe;
    s_testFrameClasses[1].handler = probe;
    FrameDestroy(Make(0, TestFrameProc<1>));
    EXPECT_EQ(reached, (std::vector<int>{11, 10}));
}

TEST_F(FrameApi, DestroyingTheChildFromItsDestroyedNotificationLeavesNothingBehind) {
    uint32_t parent = Make(0, TestFrameProc<9>);
    uint32_t child = Make(parent, TestFrameProc<1>);
    Make(child, TestFrameProc<2>);
    s_testFrameClasses[9].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification* notification = (const FrameNotification*)wparam;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notification->code == FRAME_NOTIFY_DESTROYED)
            FrameDestroy(notification->frameId);
        return false;
    };
    Log();
    FrameDestroy(child);
    TestFrameLog destroys = Log({FRAME_MSG_DESTROY});
    EXPECT_EQ(destroys.size(), 2u);
    EXPECT_FALSE(FrameIsValid(child));
    EXPECT_EQ(IFrameGetLastChild(IFrameGet(parent)), nullptr);
}

TEST_F(FrameApi, DestroyingAFrameAgainFromItsDestroyHandlerStops) {
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
                if (hdr.msgId == FRAME_MSG_DESTROY)
                    FrameDestroy(hdr.frameId);
                return false;
            };
            FrameDestroy(Make(0, TestFrameProc<1>));
        },
        "!frame->m_tearingDown");
}

TEST_F(FrameApi, DestroyingAFrameBeforeItIsCreatedStops) {
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
                if (hdr.msgId == FRAME_MSG_CREATE)
                    FrameDestroy(hdr.frameId);
                return false;
            };
            Make(0, TestFrameProc<1>);
        },
        "frame->state.Test(FRAME_STATE_CREATED)");
}

TEST_F(FrameApi, AFrameDestroyedWhileItIsToldOfGetsNoCreatedMessage) {
    uint32_t parent = Make(0, TestFrameProc<9>);
    s_testFrameClasses[9].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification* notification = (const FrameNotification*)wparam;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notification->code == FRAME_NOTIFY_CREATED)
            FrameDestroy(notification->frameId);
        return false;
    };
    Log();
    uint32_t id = Make(parent, TestFrameProc<1>);
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(FrameIsValid(id));
    EXPECT_TRUE(Log({FRAME_MSG_CREATED}).empty());
    EXPECT_EQ(IFrameCreate(IFrameGet(parent), 0, 0, TestFrameProc<1>, 0, nullptr), nullptr);
}

TEST_F(FrameApi, CloseAsksTheFrameThenItsParent) {
    struct Case {
        const char* what;
        bool frameKeeps, parentKeeps, frameDestroysItself;
        bool gone;
        TestFrameLog log;  // filled below, with the ids
    } cases[] = {
        {"nobody keeps it", false, false, false, true, {}},
        {"the frame keeps it", true, false, false, false, {}},
        {"the parent keeps it", false, true, false, false, {}},
        {"the frame destroys itself", false, false, true, true, {}},
    };
    for (Case& c : cases) {
        uint32_t parent = Make(0, TestFrameProc<9>);
        uint32_t frame = Make(parent, TestFrameProc<1>);
        s_testFrameClasses[1].handler = [&c](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CLOSE_QUERY) {
                EXPECT_EQ(*(uint32_t*)lparam, 0u);
                if (c.frameKeeps)
                    *(uint32_t*)lparam = 1;
                if (c.frameDestroysItself)
                    FrameDestroy(hdr.frameId);
            }
            return false;
        };
        s_testFrameClasses[9].handler = [&c](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            const FrameNotification* notification = (const FrameNotification*)wparam;
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && notification->code == FRAME_NOTIFY_CLOSE && c.parentKeeps)
                *(uint32_t*)notification->param = 1;
            return false;
        };
        Log();
        EXPECT_EQ(IFrameClose(IFrameGet(frame)), c.gone ? 1 : 0) << c.what;
        EXPECT_EQ(FrameIsValid(frame), !c.gone) << c.what;
        TestFrameLog closes = Log({FRAME_MSG_CLOSE_QUERY, FRAME_MSG_NOTIFY, FRAME_MSG_CHILD_NOTIFY});
        TestFrameLog expected = {Ev(1, "close-query", frame)};
        if (!c.frameKeeps && !c.frameDestroysItself)
            expected.insert(expected.end(), {Ev(1, "notify1", frame),
                                             Ev(9, "child-notify1 from #" + std::to_string(frame), parent)});
        if (c.gone)
            expected.insert(expected.end(), {Ev(1, "notify3", frame),
                                             Ev(9, "child-notify3 from #" + std::to_string(frame), parent)});
        EXPECT_EQ(closes, expected) << c.what;
        s_testFrameClasses[1].handler = nullptr;
        s_testFrameClasses[9].handler = nullptr;
        FrameDestroy(parent);
    }
}

TEST_F(FrameApi, StyleBitsBecomeStateBeforeTheCreateMessages) {
    uint32_t stateDuringCreate = 0;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CREATE)
            stateDuringCreate = IFrameTestState(IFrameGet(hdr.frameId), ~0u);
        return false;
    };
    uint32_t hidden = Make(0, TestFrameProc<1>, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED);
    EXPECT_EQ(stateDuringCreate, FRAME_STATE_INTERFACE | FRAME_STATE_HIDDEN | FRAME_STATE_DISABLED);
    EXPECT_EQ(IFrameTestState(IFrameGet(hidden), ~0u),
              FRAME_STATE_INTERFACE | FRAME_STATE_HIDDEN | FRAME_STATE_DISABLED | FRAME_STATE_CREATED);
    Make(0, TestFrameProc<1>);
    EXPECT_EQ(stateDuringCreate, FRAME_STATE_INTERFACE);
}

TEST_F(FrameApi, VisibilityAndEnablingLookAtTheAncestors) {
    uint32_t hidden = Make(0, TestFrameProc<0>, FRAME_STYLE_HIDDEN);
    uint32_t child = Make(hidden);
    uint32_t shown = Make(0);
    EXPECT_FALSE(FrameIsVisible(hidden));
    EXPECT_FALSE(FrameIsVisible(child));
    EXPECT_EQ(IFrameTestState(IFrameGet(child), FRAME_STATE_HIDDEN), 0u);
    EXPECT_TRUE(FrameIsVisible(shown));
    IFrameSetState(IFrameGet(shown), FRAME_STATE_TRANSPARENT, 0, 0);
    EXPECT_FALSE(FrameIsVisible(shown));

    uint32_t disabled = Make(0, TestFrameProc<0>, FRAME_STYLE_DISABLED);
    uint32_t inside = Make(disabled);
    uint32_t popup = Make(disabled, TestFrameProc<0>, FRAME_STYLE_POPUP);
    uint32_t overlay = Make(disabled, TestFrameProc<0>, FRAME_STYLE_OVERLAY);
    EXPECT_FALSE(FrameIsEnabledInTree(disabled));
    EXPECT_FALSE(FrameIsEnabledInTree(inside));
    // A popup or overlay ends the search.
    EXPECT_TRUE(FrameIsEnabledInTree(popup));
    EXPECT_TRUE(FrameIsEnabledInTree(Make(popup)));
    EXPECT_TRUE(FrameIsEnabledInTree(overlay));
    EXPECT_TRUE(FrameIsEnabledInTree(shown));
}

TEST_F(FrameApi, TheStateSetterSetsClearsAndToggles) {
    struct Case {
        uint32_t old, set, clear, toggle, result;
    } cases[] = {
        {0x0, 0x1, 0x0, 0x0, 0x1},     {0x3, 0x0, 0x1, 0x0, 0x2},     {0x3, 0x4, 0x1, 0x0, 0x6},
        {0x3, 0x0, 0x0, 0x5, 0x6},     {0x1, 0x1, 0x1, 0x0, 0x1},     {0x1, 0x1, 0x0, 0x1, 0x0},
        {0xF0, 0x0F, 0xFF, 0x100, 0x10F},
    };
    Frame* frame = IFrameGet(Make(0));
    for (const Case& c : cases) {
        frame->state.m_bits = c.old;
        IFrameSetState(frame, c.set, c.clear, c.toggle);
        EXPECT_EQ(frame->state.m_bits, c.result) << c.old << " " << c.set << " " << c.clear << " " << c.toggle;
    }
    frame->state.m_bits = FRAME_STATE_CREATED | FRAME_STATE_INTERFACE;
}

TEST_F(FrameApi, AVisibilityChangeIsAChangeOfTheFramesOwnHiddenness) {
    struct Case {
        uint32_t state, changed;
        bool result;
    } cases[] = {
        {FRAME_STATE_HIDDEN, FRAME_STATE_HIDDEN, true},
        {0, FRAME_STATE_HIDDEN, true},
        {FRAME_STATE_HIDDEN | FRAME_STATE_CLIPPED, FRAME_STATE_CLIPPED, false},
        {FRAME_STATE_HIDDEN, FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT, false},
        {0, FRAME_STATE_CLIPPED | FRAME_STATE_TRANSPARENT, true},
        {FRAME_STATE_FOCUS, FRAME_STATE_FOCUS, false},
        {FRAME_STATE_TRANSPARENT, FRAME_STATE_TRANSPARENT | FRAME_STATE_DISABLED, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IFrameVisibilityChanged(c.state, c.changed), c.result) << c.state << " " << c.changed;
}

TEST_F(FrameApi, StateTest32ReportsTheFocusBitAlone) {
    uint32_t frame = Make(0, TestFrameProc<1>);
    Frame* f = IFrameGet(frame);
    const uint32_t base = f->state.m_bits;
    const struct {
        uint32_t extra;
        uint32_t result;
    } cases[] = {{0, 0}, {FRAME_STATE_FOCUS, 1}, {FRAME_STATE_DISABLED | FRAME_STATE_MOUSE_OVER, 0},
                 {FRAME_STATE_FOCUS | FRAME_STATE_HIDDEN, 1}};
    for (const auto& c : cases) {
        f->state.m_bits = (base & ~FRAME_STATE_FOCUS) | c.extra;
        EXPECT_EQ(FrameTestState32(frame), c.result) << std::hex << c.extra;
    }
    f->state.m_bits = base;
}

TEST_F(FrameApi, DestroyChildrenTakesTheLastFirstAndKeepsTheFrame) {
    uint32_t frame = Make(0, TestFrameProc<9>);
    uint32_t a = Make(frame, TestFrameProc<1>), b = Make(frame, TestFrameProc<1>);
    Log();
    FrameDestroyChildren(frame);
    EXPECT_EQ(Log({FRAME_MSG_DESTROY}), (TestFrameLog{Ev(1, "destroy", b), Ev(1, "destroy", a)}));
    EXPECT_TRUE(FrameIsValid(frame));
    EXPECT_EQ(IFrameGetLastChild(IFrameGet(frame)), nullptr);
}

namespace {

class CLoggedItem : public CFrameLayoutItem {
public:
    CLoggedItem(std::vector<int>* log, int name) : m_log(log), m_name(name) {}
    ~CLoggedItem() override { m_log->push_back(m_name); }

private:
    std::vector<int>* m_log;
    int m_name;
};

}  // namespace

TEST_F(FrameApi, TheFrameDeletesItsLayoutItemsLastFirst) {
    std::vector<int> deleted;
    uint32_t id = Make(0);
    for (int i = 0; i < 3; ++i)
        IFrameLayoutAddItem(IFrameGet(id), new CLoggedItem(&deleted, i));
    FrameDestroy(id);
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 0}));
}

TEST_F(FrameApi, DestroyIgnoresAnIdThatIsNoLongerValid) {
    uint32_t id = Make(0, TestFrameProc<1>);
    FrameDestroy(id);
    Log();
    FrameDestroy(id);
    FrameDestroy(12345);
    EXPECT_TRUE(Log().empty());
}

TEST_F(FrameApi, MisuseStops) {
    EXPECT_ASSERT(FrameDestroy(0), "frameId");
    EXPECT_ASSERT(FrameClose(0), "frameId");
    EXPECT_ASSERT(FrameIsVisible(0), "frameId");
    EXPECT_ASSERT(FrameCreate(999, 0, 0, nullptr, 0, nullptr), "Validate(id)");
    EXPECT_ASSERT(
        {
            uint32_t id = Make(0);
            FrameDestroy(id);
            FrameClose(id);
        },
        "Validate(id)");
    EXPECT_ASSERT(IFrameCreateRoot(), "m_keyCode.m_parent || !s_codeTable.Head()");
    // A child made under a frame that is being taken apart.
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
                if (hdr.msgId == FRAME_MSG_DESTROY)
                    FrameCreate(hdr.frameId, 0, 0, nullptr, 0, nullptr);
                return false;
            };
            FrameDestroy(Make(0, TestFrameProc<1>));
        },
        "!parent->m_tearingDown");
}

// The root starts with text style 0, not the default (which layout resolves to the last
// style registered); every new frame takes its parent's.
TEST_F(FrameApi, TheRootStartsWithTextStyleZeroAndFramesTakeTheirParents) {
    IFrameFontReset();
    FrameFontRegister(0, 0, 0, 0, {10, 10}, 0, nullptr, nullptr, 0);
    FrameFontRegister(0, 0, 1, 0, {20, 20}, 0, nullptr, nullptr, 0);
    FrameRegisterTextStyle(0, 0, 0, 0xFF000000, nullptr);
    FrameRegisterTextStyle(1, 1, 0, 0xFF000000, nullptr);
    uint32_t top = Make(0);
    EXPECT_FLOAT_EQ(FrameGetFontHeight(m_rootId), 10);
    EXPECT_FLOAT_EQ(FrameGetFontHeight(top), 10);
    FrameSetTextStyle(top, 1);
    uint32_t child = Make(top);
    EXPECT_FLOAT_EQ(FrameGetFontHeight(child), 20);
    IFrameFontReset();
}
