#include "Engine/Frame/FrMsg.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using FrameMsgs = FrameFixture;

constexpr uint32_t UI_MSG_TEST = 0x10000001;

static uint32_t Make(uint32_t parentId, FrameProc proc = TestFrameProc<0>) {
    return FrameCreate(parentId, 0, 0, proc, 0, nullptr);
}

// Classes 0 (base), 1 and 2 (top) on one frame.
static uint32_t MakeThreeClasses() {
    s_testFrameClasses[2].base = TestFrameProc<1>;
    s_testFrameClasses[1].base = TestFrameProc<0>;
    return Make(0, TestFrameProc<2>);
}

static std::vector<int> ProcsOf(uint32_t msgId) {
    std::vector<int> procs;
    for (const TestFrameCall& call : s_testFrameCalls) {
        if (call.msgId == msgId)
            procs.push_back(call.proc);
    }
    s_testFrameCalls.clear();
    return procs;
}

TEST_F(FrameMsgs, AMessageGoesToTheTopDispatchableClassAndDefProcPassesItDown) {
    uint32_t id = MakeThreeClasses();
    Frame* frame = IFrameGet(id);
    frame->msg.m_classes[1]->proc = nullptr;  // an empty slot is skipped
    s_testFrameClasses[0].handler = [](const FrameMsgHdr&, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        *result = (uint32_t)(wparam + lparam);
        return true;
    };
    Log();
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, 40, 2), 42u);
    ASSERT_EQ(s_testFrameCalls.size(), 2u);
    const TestFrameCall& top = s_testFrameCalls[0];
    const TestFrameCall& base = s_testFrameCalls[1];
    EXPECT_EQ(top.proc, 2);
    EXPECT_EQ(top.reserved, 2u);
    EXPECT_EQ(top.param, &frame->msg.m_classes[2]->param);
    EXPECT_EQ(top.flags, CLASS_FLAG_DISPATCHABLE);
    EXPECT_EQ(base.proc, 0);
    EXPECT_EQ(base.reserved, 0u);
    EXPECT_EQ(base.param, &frame->msg.m_classes[0]->param);
    EXPECT_EQ(base.frameId, id);
    frame->msg.m_classes[1]->proc = TestFrameProc<1>;

    // Without its dispatchable bit the top class is passed over; FrameDefProc does not look.
    frame->msg.m_classes[2]->flags &= ~CLASS_FLAG_DISPATCHABLE;
    Log();
    FrameSendMessage(id, FRAME_MSG_EX, 0, 0);
    EXPECT_EQ(ProcsOf(FRAME_MSG_EX), (std::vector<int>{1, 0}));
    frame->msg.m_classes[1]->flags &= ~CLASS_FLAG_DISPATCHABLE;
    frame->msg.m_classes[0]->flags &= ~CLASS_FLAG_DISPATCHABLE;
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, 1, 1), 0u);
    EXPECT_TRUE(Log().empty());
    for (unsigned i = 0; i < frame->msg.m_classes.Count(); ++i)
        frame->msg.m_classes[i]->flags |= CLASS_FLAG_DISPATCHABLE;
}

TEST_F(FrameMsgs, DefProcIgnoresFrameZeroInvalidFramesAndTheCreateMessages) {
    uint32_t id = Make(0, TestFrameProc<1>);
    uint32_t gone = Make(0, TestFrameProc<1>);
    FrameDestroy(gone);
    Log();
    FrameMsgHdr cases[] = {
        {0, FRAME_MSG_EX, nullptr, 0, 0, 1},
        {gone, FRAME_MSG_EX, nullptr, 0, 0, 1},
        {id, FRAME_MSG_CREATE, nullptr, 0, 0, 1},
        {id, FRAME_MSG_DESTROY, nullptr, 0, 0, 1},
    };
    for (const FrameMsgHdr& hdr : cases)
        EXPECT_EQ(FrameDefProc(hdr, 1, 1), 0u) << hdr.frameId << " " << hdr.msgId;
    EXPECT_TRUE(Log().empty());
}

TEST_F(FrameMsgs, AClassKeepsItsStateInItsParamWord) {
    static int s_state[3];
    for (int n : {0, 1, 2}) {
        s_testFrameClasses[n].handler = [n](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
            if (hdr.msgId == FRAME_MSG_CREATE)
                *hdr.param = (uintptr_t)&s_state[n];
            if (hdr.msgId == FRAME_MSG_DESTROY)
                *hdr.param = 0;
            if (hdr.msgId == FRAME_MSG_EX && n == 0) {
                *result = *hdr.param == (uintptr_t)&s_state[0];
                return true;
            }
            if (hdr.msgId == FRAME_MSG_EX) {
                EXPECT_EQ(*hdr.param, (uintptr_t)&s_state[n]);
            }
            return false;
        };
    }
    uint32_t id = MakeThreeClasses();
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, 0, 0), 1u);
    FrameDestroy(id);
}

TEST_F(FrameMsgs, AClassMayGrowTheStackUnderItsOwnHandler) {
    // Its param word stays where the header points while skins are pushed on top.
    s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CREATE) {
            for (int i = 0; i < 9; ++i)
                FrameSubclass(hdr.frameId, TestFrameProc<5>, 0);
            *hdr.param = 77;
        }
        if (hdr.msgId == FRAME_MSG_DESTROY)
            *hdr.param = 0;
        return false;
    };
    uint32_t id = Make(0, TestFrameProc<1>);
    TArray<FrameClass*>& classes = IFrameGet(id)->msg.m_classes;
    ASSERT_EQ(classes.Count(), 10u);
    EXPECT_EQ(classes[0]->param, 77u);
    EXPECT_EQ(classes[0]->proc, TestFrameProc<1>);
    Log();
    FrameDestroy(id);
    EXPECT_EQ(Log({FRAME_MSG_DESTROY}).size(), 10u);
}

TEST_F(FrameMsgs, SubclassIsCreatedAndDispatchableAtOnceUnsubclassSendsNothing) {
    uint32_t id = Make(0, TestFrameProc<0>);
    uint32_t reached = 0;
    s_testFrameClasses[5].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        if (hdr.msgId == FRAME_MSG_CREATE) {
            EXPECT_EQ(*(const uintptr_t*)wparam, 0u);
            EXPECT_TRUE(hdr.flags & CLASS_FLAG_DISPATCHABLE);
            reached = FrameSendMessage(hdr.frameId, FRAME_MSG_EX, 0, 0);
        }
        if (hdr.msgId == FRAME_MSG_EX) {
            *result = 55;
            return true;
        }
        return false;
    };
    Log();
    EXPECT_EQ(FrameSubclass(id, TestFrameProc<5>, 0x3), 1u);
    EXPECT_EQ(reached, 55u);
    EXPECT_EQ(Log({FRAME_MSG_CLASS_REGISTER, FRAME_MSG_CREATE, FRAME_MSG_DESTROY}),
              (TestFrameLog{Ev(5, "register", 0), Ev(5, "create", id)}));
    EXPECT_TRUE(FrameHasClass(id, TestFrameProc<5>));
    EXPECT_EQ(IFrameGet(id)->msg.m_classes[1]->flags, 0x3u | CLASS_FLAG_DISPATCHABLE);

    FrameUnsubclass(id, 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(FrameHasClass(id, TestFrameProc<5>));
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, 0, 0), 0u);
    EXPECT_EQ(ProcsOf(FRAME_MSG_EX), (std::vector<int>{0}));
}

TEST_F(FrameMsgs, ReplaceClassDestroysTheOldAndCreatesTheNew) {
    uint32_t id = MakeThreeClasses();
    Log();
    FrameReplaceClass(id, 1, TestFrameProc<6>, 0);
    EXPECT_EQ(Log({FRAME_MSG_CLASS_REGISTER, FRAME_MSG_CREATE, FRAME_MSG_DESTROY}),
              (TestFrameLog{Ev(1, "destroy", id), Ev(6, "register", 0), Ev(6, "create", id)}));
    EXPECT_TRUE(FrameHasClass(id, TestFrameProc<6>));
    EXPECT_FALSE(FrameHasClass(id, TestFrameProc<1>));
    // An emptied slot gets no create message.
    FrameReplaceClass(id, 1, nullptr, 0);
    EXPECT_EQ(Log({FRAME_MSG_CREATE, FRAME_MSG_DESTROY}), (TestFrameLog{Ev(6, "destroy", id)}));
    FrameDestroy(id);
    EXPECT_EQ(Log({FRAME_MSG_DESTROY}), (TestFrameLog{Ev(2, "destroy", id), Ev(0, "destroy", id)}));
}

TEST_F(FrameMsgs, ClassFlagsChangeInEverySlotOfTheProc) {
    s_testFrameClasses[1].base = TestFrameProc<0>;
    s_testFrameClasses[0].base = TestFrameProc<1>;  // the same class twice, below itself
    s_testFrameClasses[0].baseFlags = 0xF;
    int depth = 0;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CLASS_CREATE && ++depth == 2)
            *((FrameClassCreate*)wparam)->baseProc = nullptr;
        return false;
    };
    uint32_t id = Make(0, TestFrameProc<1>);
    TArray<FrameClass*>& classes = IFrameGet(id)->msg.m_classes;
    ASSERT_EQ(classes.Count(), 3u);
    FrameSetClassFlags(id, TestFrameProc<1>, 0x30, 0x5);
    EXPECT_EQ(classes[0]->flags, 0x3Au | CLASS_FLAG_DISPATCHABLE);
    EXPECT_EQ(classes[1]->flags, CLASS_FLAG_DISPATCHABLE);
    EXPECT_EQ(classes[2]->flags, 0x30u | CLASS_FLAG_DISPATCHABLE);
    EXPECT_FALSE(FrameHasClass(id, TestFrameProc<7>));
}

TEST_F(FrameMsgs, ClassMisuseStops) {
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].base = TestFrameProc<1>;
            Make(0, TestFrameProc<1>);
        },
        "baseProc != proc");
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].base = TestFrameProc<0>;
            s_testFrameClasses[1].baseFlags = CLASS_FLAG_DISPATCHABLE;
            Make(0, TestFrameProc<1>);
        },
        "!(baseFlags & CLASS_FLAG_DISPATCHABLE)");
    EXPECT_ASSERT(
        {
            s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
                if (hdr.msgId == FRAME_MSG_CREATE)
                    *hdr.param = 1;
                return false;
            };
            FrameReplaceClass(Make(0, TestFrameProc<1>), 0, TestFrameProc<2>, 0);
        },
        "!m_classes[index].param");
    EXPECT_ASSERT(FrameReplaceClass(Make(0), 1, TestFrameProc<2>, 0), "index < m_classes.Count()");
    EXPECT_ASSERT(FrameUnsubclass(MakeThreeClasses(), 1), "index == m_classes.Count() - 1");
    EXPECT_ASSERT(FrameSetClassFlags(Make(0), nullptr, 0, 0), "subclassFrameProc");
    EXPECT_ASSERT(FrameSetClassFlags(Make(0), TestFrameProc<0>, CLASS_FLAG_DISPATCHABLE, 0),
                  "!(set & CLASS_FLAG_DISPATCHABLE)");
    EXPECT_ASSERT(FrameSetClassFlags(Make(0), TestFrameProc<0>, 0, CLASS_FLAG_DISPATCHABLE),
                  "!(clear & CLASS_FLAG_DISPATCHABLE)");
    EXPECT_ASSERT(FrameSendMessage(Make(0), FRAME_MSG_EX - 1, 0, 0), "msgId >= FRAME_MSG_EX");
    EXPECT_ASSERT(FrameSendMessage(0, FRAME_MSG_EX, 0, 0), "frameId");
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(Make(0)), FRAME_MSG_CREATE, 0, 0), "msgId != FRAME_MSG_CREATE");
    EXPECT_ASSERT(IFrameSendMessage(IFrameGet(Make(0)), FRAME_MSG_DESTROY, 0, 0), "msgId != FRAME_MSG_DESTROY");
    EXPECT_ASSERT(FrameDefProc(FrameMsgHdr{Make(0), FRAME_MSG_EX, nullptr, 0, 0, 5}, 0, 0),
                  "hdr.reserved < frame->msg.m_classes.Count()");
}

TEST_F(FrameMsgs, TextMessagesCarryAFilledRequest) {
    uint32_t id = Make(0, TestFrameProc<1>);
    TextLayoutRequest seen = {};
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId != FRAME_MSG_EX + 3)
            return false;
        seen = *(const TextLayoutRequest*)wparam;
        EXPECT_EQ(lparam, 0u);
        *result = 9;
        return true;
    };
    float rect[4] = {1, 2, 3, 4};
    TArray<HGrModel> models;
    const char16_t* text = u"Tarnwold";
    EXPECT_EQ(FrameSendTextMessage(id, FRAME_MSG_EX + 3, text, -1, rect, 0x11, 0x22, 0x33, nullptr, &models), 9u);
    rect[0] = 100;
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.count, -1);
    EXPECT_EQ(seen.rect[0], 1.0f);
    EXPECT_EQ(seen.rect[3], 4.0f);
    EXPECT_EQ(seen.layoutFlags, 0x11u);
    EXPECT_EQ(seen.fontEffects, 0x22u);
    EXPECT_EQ(seen.userValue, 0x33u);
    EXPECT_EQ(seen.params, nullptr);
    EXPECT_EQ(seen.models, &models);
    EXPECT_ASSERT(FrameSendTextMessage(id, FRAME_MSG_EX, nullptr, 0, rect, 0, 0, 0, nullptr, nullptr), "text");
    EXPECT_ASSERT(FrameSendTextMessage(id, 84, text, 0, rect, 0, 0, 0, nullptr, nullptr), "msgId >= FRAME_MSG_EX");
}

TEST_F(FrameMsgs, ANotificationGoesToTheFrameThenToItsParent) {
    uint32_t parent = Make(0, TestFrameProc<9>);
    uint32_t child = FrameCreate(parent, 0, 77, TestFrameProc<1>, 0, nullptr);
    FrameNotification seen = {};
    s_testFrameClasses[9].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
            seen = *(const FrameNotification*)wparam;
            EXPECT_EQ(lparam, 0u);
        }
        return false;
    };
    Log();
    FrameNotify(child, FRAME_NOTIFY_EX + 2, 5, 6);
    EXPECT_EQ(Log(), (TestFrameLog{Ev(1, "notify9", child), Ev(9, "child-notify9 from #" + std::to_string(child), parent)}));
    EXPECT_EQ(seen.frameId, child);
    EXPECT_EQ(seen.childCode, 77u);
    EXPECT_EQ(seen.code, FRAME_NOTIFY_EX + 2);
    EXPECT_EQ(seen.data, 5u);
    EXPECT_EQ(seen.param, 6u);

    // The child's own handler may keep it from the parent: by the handled word, or by
    // destroying itself.
    for (bool destroy : {false, true}) {
        s_testFrameClasses[1].handler = [destroy](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                                  uint32_t*) {
            if (hdr.msgId != FRAME_MSG_NOTIFY || ((const FrameNotification*)wparam)->code != FRAME_NOTIFY_EX)
                return false;
            EXPECT_EQ(*(uint32_t*)lparam, 0u);
            if (destroy)
                FrameDestroy(hdr.frameId);
            else
                *(uint32_t*)lparam = 1;
            return true;
        };
        Log();
        FrameNotify(child, FRAME_NOTIFY_EX, 0, 0);
        TestFrameLog log = Log({FRAME_MSG_CHILD_NOTIFY});
        if (destroy)
            EXPECT_EQ(log, (TestFrameLog{Ev(9, "child-notify3 from #" + std::to_string(child), parent)}));
        else
            EXPECT_TRUE(log.empty());
    }
    EXPECT_FALSE(FrameIsValid(child));

    // The root has no parent to tell.
    IFrameNotify(m_root, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_ASSERT(FrameNotify(parent, FRAME_NOTIFY_EX - 1, 0, 0), "notifyId >= FRAME_NOTIFY_EX");
    EXPECT_ASSERT(FrameNotify(0, FRAME_NOTIFY_EX, 0, 0), "childId");
}

// Frames registered for UI_MSG_TEST, each of class 1, whose handler runs the test's step
// for the frame at hand.
class FrameBroadcasts : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_testFrameClasses[1].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == UI_MSG_TEST) {
                m_got.push_back(Name(hdr.frameId) + std::to_string(wparam));
                if (m_step)
                    m_step(hdr.frameId, wparam);
            }
            return false;
        };
    }
    uint32_t Add(char name) {
        uint32_t id = Make(0, TestFrameProc<1>);
        m_names.push_back({id, name});
        FrameRegisterMessage(id, UI_MSG_TEST);
        return id;
    }
    std::string Name(uint32_t id) const {
        for (auto& [frameId, name] : m_names) {
            if (frameId == id)
                return std::string(1, name);
        }
        return "?";
    }
    std::string Send(uintptr_t wparam = 0) {
        m_got.clear();
        FrameBroadcastMessage(UI_MSG_TEST, wparam, 0);
        std::string got;
        for (const std::string& g : m_got)
            got += g + " ";
        return got;
    }

    std::vector<std::pair<uint32_t, char>> m_names;
    std::vector<std::string> m_got;
    std::function<void(uint32_t frameId, uintptr_t wparam)> m_step;
};

TEST_F(FrameBroadcasts, FramesGetABroadcastInRegistrationOrderOnce) {
    uint32_t a = Add('a'), b = Add('b');
    Add('c');
    FrameRegisterMessage(a, UI_MSG_TEST);
    EXPECT_EQ(Send(), "a0 b0 c0 ");
    FrameUnregisterMessage(b, UI_MSG_TEST);
    EXPECT_EQ(Send(), "a0 c0 ");
    FrameRegisterMessage(b, UI_MSG_TEST);
    EXPECT_EQ(Send(), "a0 c0 b0 ");
    // Another id reaches nobody.
    m_got.clear();
    FrameBroadcastMessage(UI_MSG_TEST + 1, 0, 0);
    EXPECT_TRUE(m_got.empty());
    FrameUnregisterMessage(a, UI_MSG_TEST + 1);
    EXPECT_ASSERT(FrameBroadcastMessage(FRAME_MSG_EX - 1, 0, 0), "msgId >= FRAME_MSG_EX");
}

TEST_F(FrameBroadcasts, ChangesDuringADeliveryCountFromTheNextOne) {
    uint32_t a = Add('a'), b = Add('b'), c = Add('c');
    uint32_t d = 0;

    // a destroys b: b gets nothing, c still does.
    m_step = [&](uint32_t id, uintptr_t) {
        if (id == a && FrameIsValid(b))
            FrameDestroy(b);
    };
    EXPECT_EQ(Send(), "a0 c0 ");
    EXPECT_EQ(Send(), "a0 c0 ");

    // a registers d: d waits for the next broadcast.
    m_step = [&](uint32_t id, uintptr_t) {
        if (id == a && !d)
            d = Add('d');
    };
    EXPECT_EQ(Send(), "a0 c0 ");
    EXPECT_EQ(Send(), "a0 c0 d0 ");

    // a unregisters c, which is still waiting.
    m_step = [&](uint32_t id, uintptr_t) {
        if (id == a)
            FrameUnregisterMessage(c, UI_MSG_TEST);
    };
    EXPECT_EQ(Send(), "a0 d0 ");
    m_step = nullptr;
    FrameRegisterMessage(c, UI_MSG_TEST);
    EXPECT_EQ(Send(), "a0 d0 c0 ");
}

TEST_F(FrameBroadcasts, ANestedBroadcastReachesOnlyTheFramesAlreadyPassed) {
    uint32_t a = Add('a');
    Add('b');
    Add('c');
    m_step = [&](uint32_t id, uintptr_t wparam) {
        if (id == a && wparam == 0)
            FrameBroadcastMessage(UI_MSG_TEST, 1, 0);
    };
    EXPECT_EQ(Send(), "a0 a1 b0 c0 ");
    // The order is whole again afterwards.
    m_step = nullptr;
    EXPECT_EQ(Send(), "a0 b0 c0 ");
}

TEST_F(FrameBroadcasts, ADestroyedFrameLosesItsRegistrations) {
    uint32_t a = Add('a'), b = Add('b');
    FrameRegisterMessage(a, UI_MSG_TEST + 1);
    FrameRegisterMessage(b, UI_MSG_TEST + 1);
    FrameDestroy(a);
    EXPECT_EQ(Send(), "b0 ");
    Log();
    FrameBroadcastMessage(UI_MSG_TEST + 1, 0, 0);
    EXPECT_EQ(Log({UI_MSG_TEST + 1}), (TestFrameLog{Ev(1, "msg" + std::to_string(UI_MSG_TEST + 1), b)}));
}

TEST_F(FrameBroadcasts, ManyIdsKeepEachTheirOwnOrder) {
    // Enough ids to grow the table many times; every frame registers for all of them, each
    // id in an order of its own.
    constexpr uint32_t IDS = 3000, FRAMES = 3;
    std::vector<uint32_t> frames;
    for (uint32_t i = 0; i < FRAMES; ++i)
        frames.push_back(Make(0, TestFrameProc<1>));
    for (uint32_t n = 0; n < IDS; ++n) {
        for (uint32_t i = 0; i < FRAMES; ++i)
            FrameRegisterMessage(frames[(i + n) % FRAMES], UI_MSG_TEST + 0x100 + n);
    }
    std::vector<uint32_t> order;
    s_testFrameClasses[1].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        order.push_back(hdr.frameId);
        return true;
    };
    for (uint32_t n = 0; n < IDS; n += 311) {
        order.clear();
        FrameBroadcastMessage(UI_MSG_TEST + 0x100 + n, 0, 0);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < FRAMES; ++i)
            expected.push_back(frames[(i + n) % FRAMES]);
        EXPECT_EQ(order, expected) << n;
    }
}

TEST_F(FrameBroadcasts, ReceiversGetTheBroadcastAfterTheFrames) {
    static std::vector<std::string>* s_got;
    s_got = &m_got;
    auto receiver = [](void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
        if (msgId == UI_MSG_TEST)
            s_got->push_back("r" + std::to_string(param1));
    };
    FrameRegisterMessage(UI_MSG_TEST, receiver, nullptr);
    Add('a');
    EXPECT_EQ(Send(4), "a4 r4 ");
    FrameUnregisterMessage(UI_MSG_TEST, receiver, nullptr);
    EXPECT_EQ(Send(5), "a5 ");
}

TEST_F(FrameBroadcasts, TheKeyRemapTableIsBroadcastToFrames) {
    uint32_t a = Add('a');
    FrameRegisterMessage(a, FRAME_MSG_KEY_REMAP);
    uint32_t table[FRAME_KEY_REMAP_ENTRIES];
    for (unsigned i = 0; i < FRAME_KEY_REMAP_ENTRIES; ++i)
        table[i] = i;
    Log();
    FrameSetKeyRemapTable(FRAME_KEY_REMAP_ENTRIES, table);
    EXPECT_EQ(Log({FRAME_MSG_KEY_REMAP}), (TestFrameLog{Ev(1, "msg75", a)}));
}

TEST_F(FrameMsgs, EveryClassIsUnregisteredAfterTheLastFrame) {
    MakeThreeClasses();
    Make(0, TestFrameProc<7>);
    IFrameDestroyRoot();
    TestFrameLog unregistered = Log({FRAME_MSG_CLASS_UNREGISTER});
    std::sort(unregistered.begin(), unregistered.end());
    EXPECT_EQ(unregistered, (TestFrameLog{Ev(0, "unregister", 0), Ev(1, "unregister", 0), Ev(2, "unregister", 0),
                                          Ev(7, "unregister", 0)}));
    // A new frame system starts a new registry.
    IFrameReleaseIds();
    m_root = IFrameCreateRoot();
    EXPECT_EQ(IFrameGetId(m_root), 1u);
    Make(0, TestFrameProc<7>);
    EXPECT_EQ(Log({FRAME_MSG_CLASS_REGISTER}), (TestFrameLog{Ev(7, "register", 0)}));
}

// The broadcast as it was first built, kept as the reference of the slot walk: one list per
// id whose nodes are the registrations and the running deliveries' markers (a cursor that
// knows its end marker, and the end), walked past the markers and past the frames still
// waiting in an outer delivery. Frames are numbers here.
namespace {

struct RefBroadcastNode {
    int frame;  // -1 in a marker
    TLink m_link;
    RefBroadcastNode* m_end;
};

class CRefBroadcasts {
public:
    ~CRefBroadcasts() {
        for (auto& [id, list] : m_lists) {
            list->DeleteAll();
            delete list;
        }
    }

    void Register(int frame, uint32_t msgId) {
        TList<RefBroadcastNode>& list = List(msgId);
        if (!Find(list, frame))
            list.Link(new RefBroadcastNode{frame, {}, nullptr}, LIST_LINK_BEFORE, nullptr);
    }
    void Unregister(int frame, uint32_t msgId) { delete Find(List(msgId), frame); }
    void Forget(int frame) {
        for (auto& [id, list] : m_lists)
            delete Find(*list, frame);
    }

    template <class Deliver>
    void Broadcast(uint32_t msgId, Deliver deliver) {
        TList<RefBroadcastNode>& list = List(msgId);
        RefBroadcastNode end = {-1, {}, nullptr};
        RefBroadcastNode cursor = {-1, {}, &end};
        list.Link(&end, LIST_LINK_BEFORE, nullptr);
        list.Link(&cursor, LIST_LINK_AFTER, nullptr);
        while (RefBroadcastNode* node = Next(list, &cursor, &end)) {
            list.Link(&cursor, LIST_LINK_AFTER, node);
            deliver(node->frame);
        }
    }

private:
    TList<RefBroadcastNode>& List(uint32_t msgId) {
        TList<RefBroadcastNode>*& list = m_lists[msgId];
        if (!list)
            list = new TList<RefBroadcastNode>(&RefBroadcastNode::m_link);
        return *list;
    }
    static RefBroadcastNode* Find(const TList<RefBroadcastNode>& list, int frame) {
        for (RefBroadcastNode* node = list.Head(); node; node = list.Next(node)) {
            if (node->frame == frame)
                return node;
        }
        return nullptr;
    }
    static RefBroadcastNode* Next(const TList<RefBroadcastNode>& list, RefBroadcastNode* node,
                                  const RefBroadcastNode* end) {
        for (node = list.Next(node); node != end; node = list.Next(node)) {
            if (node->frame >= 0)
                return node;
            if (node->m_end)
                node = node->m_end;
        }
        return nullptr;
    }

    std::map<uint32_t, TList<RefBroadcastNode>*> m_lists;
};

constexpr uint32_t UI_MSG_ONE = 0x10000011, UI_MSG_TWO = 0x10000012;

// What a delivery does, drawn from one seeded sequence: register or unregister a frame,
// destroy another frame, make and register a new one, or broadcast again inside. Both
// systems run the same script; while their deliveries agree they draw the same choices.
// Each delivery is logged as depth, id and frame number.
template <class System>
class CBroadcastScript {
public:
    CBroadcastScript(System* system, uint32_t seed) : m_system(system), m_seed(seed) {}

    void Deliver(int frame, uint32_t msgId) {
        m_log.push_back(std::to_string(m_depth) + (msgId == UI_MSG_ONE ? "a" : "b") + std::to_string(frame));
        if (m_log.size() > 3000)
            return;
        std::vector<int>& live = m_system->m_live;
        uint32_t choice = Draw(100);
        uint32_t other = live[Draw((uint32_t)live.size())];
        uint32_t msg = Draw(2) ? UI_MSG_ONE : UI_MSG_TWO;
        if (choice < 14) {
            m_system->Register((int)other, msg);
        } else if (choice < 28) {
            m_system->Unregister((int)other, msg);
        } else if (choice < 34) {
            if ((int)other != frame)
                m_system->Destroy((int)other);
        } else if (choice < 40) {
            m_system->Register(m_system->Create(), msg);
        } else if (choice < 50 && m_depth < 3) {
            ++m_depth;
            m_system->Broadcast(msg);
            --m_depth;
        }
    }

    uint32_t Draw(uint32_t bound) {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 8) % bound;
    }

    std::vector<std::string> m_log;

private:
    System* m_system;
    uint32_t m_seed;
    int m_depth = 0;
};

// The reference list walk over numbered frames.
struct RefSystem {
    explicit RefSystem(uint32_t seed) : script(this, seed) {}
    int Create() {
        m_live.push_back(m_next);
        return m_next++;
    }
    void Register(int frame, uint32_t msgId) { lists.Register(frame, msgId); }
    void Unregister(int frame, uint32_t msgId) { lists.Unregister(frame, msgId); }
    void Destroy(int frame) {
        lists.Forget(frame);
        m_live.erase(std::find(m_live.begin(), m_live.end(), frame));
    }
    void Broadcast(uint32_t msgId) {
        lists.Broadcast(msgId, [this, msgId](int frame) { script.Deliver(frame, msgId); });
    }

    CRefBroadcasts lists;
    CBroadcastScript<RefSystem> script;
    std::vector<int> m_live;
    int m_next = 0;
};

// The frame system itself, frames numbered in the order they were made.
struct RealSystem {
    explicit RealSystem(uint32_t seed) : script(this, seed) { s_current = this; }
    ~RealSystem() { s_current = nullptr; }

    static uint32_t Proc(const FrameMsgHdr& hdr, uintptr_t, uintptr_t) {
        if (s_current && (hdr.msgId == UI_MSG_ONE || hdr.msgId == UI_MSG_TWO))
            s_current->script.Deliver(s_current->m_numbers.at(hdr.frameId), hdr.msgId);
        return 0;
    }

    int Create() {
        uint32_t id = FrameCreate(0, 0, 0, Proc, 0, nullptr);
        m_ids.push_back(id);
        m_numbers[id] = (int)m_ids.size() - 1;
        m_live.push_back((int)m_ids.size() - 1);
        return (int)m_ids.size() - 1;
    }
    void Register(int frame, uint32_t msgId) { FrameRegisterMessage(m_ids[frame], msgId); }
    void Unregister(int frame, uint32_t msgId) { FrameUnregisterMessage(m_ids[frame], msgId); }
    void Destroy(int frame) {
        FrameDestroy(m_ids[frame]);
        m_live.erase(std::find(m_live.begin(), m_live.end(), frame));
    }
    void Broadcast(uint32_t msgId) { FrameBroadcastMessage(msgId, 0, 0); }

    static RealSystem* s_current;
    CBroadcastScript<RealSystem> script;
    std::vector<uint32_t> m_ids;
    std::map<uint32_t, int> m_numbers;
    std::vector<int> m_live;
};
RealSystem* RealSystem::s_current;

// Sets both systems up alike: frames, then registrations drawn from the seed.
template <class System>
std::vector<std::string> RunBroadcastScript(uint32_t seed) {
    System system(seed);
    CBroadcastScript<System>& script = system.script;
    unsigned frames = 1 + script.Draw(40);
    for (unsigned i = 0; i < frames; ++i)
        system.Create();
    for (unsigned i = 0; i < frames * 2; ++i)
        system.Register((int)script.Draw(frames), script.Draw(2) ? UI_MSG_ONE : UI_MSG_TWO);
    for (unsigned round = 0; round < 4; ++round) {
        system.Broadcast(script.Draw(2) ? UI_MSG_ONE : UI_MSG_TWO);
        script.m_log.push_back("|");
    }
    for (int frame : std::vector<int>(system.m_live))
        system.Destroy(frame);
    return script.m_log;
}

}  // namespace

// Registrations, unregistrations, destroyed and new frames and nested broadcasts of both
// ids, all from inside deliveries: the slot walk delivers to the same frames in the same
// order as the list walk it replaced.
TEST_F(FrameMsgs, TheBroadcastDeliversAsTheListWalkOnRandomScripts) {
    size_t nested = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::vector<std::string> expected = RunBroadcastScript<RefSystem>(seed);
        std::vector<std::string> got = RunBroadcastScript<RealSystem>(seed);
        ASSERT_EQ(got, expected) << "seed " << seed;
        for (const std::string& entry : expected)
            nested += entry[0] >= '2' && entry[0] <= '3';
    }
    // The scripts reach the nested cases that matter: deliveries two and three deep.
    EXPECT_GT(nested, 100u);
}

namespace {

struct SentCall {
    int proc;
    uint32_t frameId, msgId;
    uintptr_t* param;
    uint32_t style, flags, reserved, result;
    bool operator==(const SentCall&) const = default;
};

// Sends one message and logs who took it with which header, and the answer.
std::vector<SentCall> SendAndLog(uint32_t (*send)(Frame*, uint32_t, uintptr_t, uintptr_t), Frame* frame) {
    s_testFrameCalls.clear();
    uint32_t result = send(frame, FRAME_MSG_EX + 3, 5, 6);
    std::vector<SentCall> calls;
    for (const TestFrameCall& call : s_testFrameCalls)
        calls.push_back({call.proc, call.frameId, call.msgId, call.param, call.style, call.flags, call.reserved, result});
    s_testFrameCalls.clear();
    return calls;
}

}  // namespace

// Stacks grown, shrunk, replaced and emptied, slots emptied or made undispatchable behind the
// framework's back, style words changed: the delivery through the kept top slot reaches the
// class the walk down the stack reaches, with the same header and answer.
TEST_F(FrameMsgs, TheTopSlotDeliversAsTheStackWalkOnRandomStacks) {
    FrameProc procs[] = {TestFrameProc<0>, TestFrameProc<1>, TestFrameProc<2>, TestFrameProc<3>};
    // Classes answer with their number, and pass the message down half the time.
    for (int n = 0; n < 4; ++n) {
        s_testFrameClasses[n].handler = [n](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
            if (hdr.msgId != FRAME_MSG_EX + 3)
                return false;
            *result = (hdr.style & (1u << n)) ? FrameDefProc(hdr, 0, 0) + 10 : 100u + (uint32_t)n;
            return true;
        };
    }
    s_testFrameClasses[2].base = TestFrameProc<1>;
    s_testFrameClasses[1].base = TestFrameProc<0>;
    size_t viaFallback = 0, emptyStacks = 0;
    uint32_t seed = 7;
    auto draw = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (unsigned round = 0; round < 200; ++round) {
        uint32_t id = Make(0, procs[draw(4)]);
        Frame* frame = IFrameGet(id);
        for (unsigned step = 0; step < 30; ++step) {
            TArray<FrameClass*>& classes = frame->msg.m_classes;
            unsigned count = classes.Count();
            uint32_t choice = draw(8);
            if (choice == 0) {
                FrameSubclass(id, procs[draw(4)], draw(4));
            } else if (choice == 1 && count) {
                FrameUnsubclass(id, count - 1);
            } else if (choice == 2 && count) {
                unsigned index = draw(count);
                FrameReplaceClass(id, index, draw(3) ? procs[draw(4)] : nullptr, draw(4));
            } else if (choice == 3 && count) {
                FrameClass* slot = classes[draw(count)];
                slot->flags ^= CLASS_FLAG_DISPATCHABLE;
            } else if (choice == 4 && count) {
                FrameClass* slot = classes[draw(count)];
                slot->proc = draw(2) ? nullptr : procs[draw(4)];
            } else if (choice == 5) {
                frame->style = draw(16);
            }
            count = classes.Count();
            emptyStacks += !count;
            if (count && !(classes[count - 1]->proc && (classes[count - 1]->flags & CLASS_FLAG_DISPATCHABLE)))
                ++viaFallback;
            std::vector<SentCall> expected = SendAndLog(IFrameSendMessageWalkingTheStack, frame);
            ASSERT_EQ(SendAndLog(IFrameSendMessage, frame), expected) << "round " << round << " step " << step;
        }
        for (FrameClass* slot : std::vector<FrameClass*>(frame->msg.m_classes.Ptr(), frame->msg.m_classes.Term())) {
            slot->flags |= CLASS_FLAG_DISPATCHABLE;
            slot->param = 0;
        }
        FrameDestroy(id);
    }
    // The cases besides the plain one are reached: a top passed over, and no classes at all.
    EXPECT_GT(viaFallback, 200u);
    EXPECT_GT(emptyStacks, 50u);
}

// All a delivery to a frame's top class reads of the record sits in its first cache line,
// and a frame made with one class keeps that class in the record.
TEST_F(FrameMsgs, ADeliveryReadsOneLineOfTheFrameRecord) {
    uint32_t id = Make(0, TestFrameProc<1>);
    Frame* frame = IFrameGet(id);
    ASSERT_EQ(frame->msg.m_top, &frame->msg.m_ownSlot);
    uintptr_t line = (uintptr_t)frame / 64;
    EXPECT_EQ((uintptr_t)frame % 64, 0u);
    const void* read[] = {&frame->style, &frame->state, &frame->msg.m_top, &frame->msg.m_frameId, &frame->msg.m_topIndex,
                          &frame->msg.m_ownSlot.proc, &frame->msg.m_ownSlot.param, &frame->msg.m_ownSlot.flags};
    for (const void* field : read)
        EXPECT_EQ((uintptr_t)field / 64, line);
    // The record's slot is taken again once it is free.
    FrameUnsubclass(id, 0);
    EXPECT_EQ(frame->msg.m_top, nullptr);
    FrameSubclass(id, TestFrameProc<2>, 0);
    EXPECT_EQ(frame->msg.m_top, &frame->msg.m_ownSlot);
    FrameSubclass(id, TestFrameProc<3>, 0);
    EXPECT_NE(frame->msg.m_top, &frame->msg.m_ownSlot);
    EXPECT_EQ(frame->msg.m_topIndex, 1u);
    EXPECT_EQ(frame->msg.m_classes[0], &frame->msg.m_ownSlot);
}
