#include "Client/Ui/Controls/UiCtlInstance.h"

#include "Engine/Frame/FrApi.h"
#include "Tests/Support/TestFrame.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Each call of an operation: its place in the order, and the frame it saw as its own.
struct OpCall {
    int op;
    uint32_t frame;
};
std::vector<OpCall> s_ops;
int s_objects;

// Overrides every operation, the three that are never called too, and names test class 0
// as its base so the messages passed on can be seen.
class CRecWindow : public UiCtlInstance {
public:
    CRecWindow() { ++s_objects; }
    ~CRecWindow() { --s_objects; }
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = TestFrameProc<0>; }
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t* result) {
        if (hdr.msgId != FRAME_MSG_EX + 7)
            return false;
        *result = 77;
        return true;
    }

#define REC(op) s_ops.push_back({op, ThisFrame()})
    void OnFrameUpdate(uintptr_t) override { REC(0); }
    void OnFrameInputUpdate(uintptr_t) override { REC(1); }
    void OnFrameDraw(uintptr_t) override { REC(2); }
    void OnFrameKeyChar(uintptr_t) override { REC(3); }
    void OnFrameQuery7(uintptr_t) override { REC(4); }
    void OnFrameInitData(uintptr_t) override { REC(5); }
    void OnFrameCreateStyles(uintptr_t, uint32_t) override { REC(6); }
    void OnFrameCreate(uintptr_t) override { REC(7); }
    void OnFrameUnused8() override { REC(8); }
    void OnFrameDestroy() override { REC(9); }
    void OnFrameEnable(uintptr_t) override { REC(10); }
    void OnFrameMsg15(uintptr_t, uintptr_t) override { REC(11); }
    void OnFrameMsg19(uintptr_t, uintptr_t) override { REC(12); }
    void OnFrameGetRect(uintptr_t) override { REC(13); }
    void OnFrameUnused14(uintptr_t) override { REC(14); }
    void OnFrameUnused15(uintptr_t) override { REC(15); }
    void OnFrameKeyDown(uintptr_t) override { REC(16); }
    void OnFrameKeyBindingsChanged() override { REC(17); }
    void OnFrameMsg76(uintptr_t) override { REC(18); }
    void OnFrameMsg36(uintptr_t) override { REC(19); }
    void OnFrameMouse37(uintptr_t) override { REC(20); }
    void OnFrameMouseMove(uintptr_t) override { REC(21); }
    void OnFrameMouseButton(uintptr_t) override { REC(22); }
    void OnFrameMouse47(uintptr_t) override { REC(23); }
    void OnFrameMouse48(uintptr_t) override { REC(24); }
    void OnFrameNet(uintptr_t) override { REC(25); }
    void OnFrameChildNotify(uintptr_t) override { REC(26); }
    void OnFrameNotify(uintptr_t, uintptr_t) override { REC(27); }
    void OnFrameRect(uintptr_t) override { REC(28); }
    void OnFramePrepare(uintptr_t) override { REC(29); }
    void OnFrameRender3d(uintptr_t) override { REC(30); }
    void OnFrameShow(uintptr_t) override { REC(31); }
    void OnFrameLayout(uintptr_t) override { REC(32); }
    void OnFrameMeasure(uintptr_t) override { REC(33); }
    void OnFrameText(uintptr_t) override { REC(34); }
    void OnFrameTimer(uintptr_t) override { REC(35); }
#undef REC
};

// Only the create operation.
class CCreateOnly : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = TestFrameProc<0>; }
    void OnFrameCreate(uintptr_t) override { s_ops.push_back({7, ThisFrame()}); }
};

class UiCtlInstanceTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_ops.clear();
        s_objects = 0;
    }
    // The messages the base class got, in order, by id.
    static std::vector<uint32_t> BaseMessages() {
        std::vector<uint32_t> ids;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 0)
                ids.push_back(call.msgId);
        return ids;
    }
};

TEST_F(UiCtlInstanceTest, EachMessageCallsItsOperationAndEveryMessageIsPassedOn) {
    uint32_t frame = FrameCreate(0, 0, 1, UiCtlInstanceProc<CRecWindow>, 0, nullptr);
    ASSERT_EQ(s_objects, 1);
    // The operation each message calls, by its place in the order; -1 none.
    const std::map<uint32_t, int> table = {
        {68, 0},  {69, 1},  {1, 2},   {3, 3},   {7, 4},   {8, 5},   {11, 9},  {12, 10}, {15, 11},
        {19, 12}, {21, 13}, {32, 16}, {75, 17}, {76, 18}, {36, 19}, {37, 20}, {44, 21}, {46, 22},
        {47, 23}, {48, 24}, {79, 25}, {49, 26}, {50, 27}, {52, 28}, {81, 29}, {53, 30}, {54, 31},
        {55, 32}, {56, 33}, {58, 34}, {59, 35},
    };
    uintptr_t payload[32] = {};
    Frame* object = IFrameGet(frame);
    for (uint32_t msg = 0; msg <= 100; ++msg) {
        if (msg == FRAME_MSG_CLASS_CREATE || msg == FRAME_MSG_CLASS_REGISTER || msg == FRAME_MSG_CLASS_UNREGISTER ||
            msg == FRAME_MSG_CREATE || msg == FRAME_MSG_DESTROY || msg == FRAME_MSG_EX + 7)
            continue;
        s_ops.clear();
        s_testFrameCalls.clear();
        IFrameSendMessage(object, msg, (uintptr_t)payload, (uintptr_t)payload);
        auto it = table.find(msg);
        if (it == table.end()) {
            EXPECT_TRUE(s_ops.empty()) << "message " << msg << " called operation " << s_ops[0].op;
        } else {
            ASSERT_EQ(s_ops.size(), 1u) << "message " << msg;
            EXPECT_EQ(s_ops[0].op, it->second) << "message " << msg;
            EXPECT_EQ(s_ops[0].frame, frame);
        }
        EXPECT_EQ(BaseMessages(), std::vector<uint32_t>{msg}) << "message " << msg << " not passed on";
    }
    // The class's own control message is answered before the object and goes no further.
    s_ops.clear();
    s_testFrameCalls.clear();
    EXPECT_EQ(FrameSendMessage(frame, FRAME_MSG_EX + 7, 0, 0), 77u);
    EXPECT_TRUE(s_ops.empty());
    EXPECT_TRUE(BaseMessages().empty());
    FrameDestroy(frame);
}

TEST_F(UiCtlInstanceTest, CreateRunsBeforeCreateStylesAndDestroyBeforeTheDefault) {
    uint32_t frame = FrameCreate(0, 0, 1, UiCtlInstanceProc<CRecWindow>, 0, nullptr);
    // Then the frame's own creation notice (an operation 27).
    ASSERT_GE(s_ops.size(), 2u);
    EXPECT_EQ(s_ops[0].op, 7);
    EXPECT_EQ(s_ops[1].op, 6);
    EXPECT_EQ(s_ops[0].frame, frame);
    EXPECT_EQ(s_ops[1].frame, frame);
    // The base had its create too.
    std::vector<uint32_t> base = BaseMessages();
    EXPECT_GE(std::count(base.begin(), base.end(), (uint32_t)FRAME_MSG_CREATE), 1);

    s_ops.clear();
    s_testFrameCalls.clear();
    FrameDestroy(frame);
    ASSERT_FALSE(s_ops.empty());
    EXPECT_EQ(s_ops.back().op, 9);
    EXPECT_EQ(s_objects, 0);
    // The default processing came after the operation.
    std::vector<uint32_t> after = BaseMessages();
    EXPECT_NE(std::find(after.begin(), after.end(), (uint32_t)FRAME_MSG_DESTROY), after.end());
}

TEST_F(UiCtlInstanceTest, AWindowWithOneOperationStillPassesEverythingOn) {
    uint32_t frame = FrameCreate(0, 0, 1, UiCtlInstanceProc<CCreateOnly>, 0, nullptr);
    ASSERT_EQ(s_ops.size(), 1u);
    s_testFrameCalls.clear();
    uintptr_t payload[8] = {};
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_TEXT_STYLE, (uintptr_t)payload, 5);
    ASSERT_EQ(BaseMessages(), std::vector<uint32_t>{FRAME_MSG_TEXT_STYLE});
    EXPECT_EQ(s_testFrameCalls[0].wparam, (uintptr_t)payload);
    EXPECT_EQ(s_testFrameCalls[0].lparam, 5u);
    FrameDestroy(frame);
}

TEST_F(UiCtlInstanceTest, ABroadcastReachesOnlyARegisteredWindow) {
    uint32_t registered = FrameCreate(0, 0, 1, UiCtlInstanceProc<CRecWindow>, 0, nullptr);
    uint32_t other = FrameCreate(0, 0, 2, UiCtlInstanceProc<CRecWindow>, 0, nullptr);
    FrameRegisterMessage(registered, 0x10000123);
    s_ops.clear();
    FrameBroadcastMessage(0x10000123, 0, 0);
    // No operation for a UI message; the base shows who got it.
    EXPECT_TRUE(s_ops.empty());
    unsigned got = 0;
    for (const TestFrameCall& call : s_testFrameCalls)
        if (call.proc == 0 && call.msgId == 0x10000123) {
            EXPECT_EQ(call.frameId, registered);
            ++got;
        }
    EXPECT_EQ(got, 1u);
    FrameDestroy(registered);
    FrameDestroy(other);
}

using UiCtlInstanceDeathTest = UiCtlInstanceTest;

TEST_F(UiCtlInstanceDeathTest, TheGetterStopsWithoutAnObject) {
    FrameMsgHdr hdr = {};
    EXPECT_DEATH(UiCtlInstanceGet(hdr), "hdr.param");
    uintptr_t word = 0;
    hdr.param = &word;
    EXPECT_DEATH(UiCtlInstanceGet(hdr), "ptr");
    // A second create on a slot that holds an object.
    uintptr_t createParam = 0;
    CCreateOnly existing;
    word = (uintptr_t)(UiCtlInstance*)&existing;
    hdr.msgId = FRAME_MSG_CREATE;
    EXPECT_DEATH(UiCtlInstanceProc<CCreateOnly>(hdr, (uintptr_t)&createParam, 0), "!\\*hdr.param");
}

// A getter after the destroy message finds the word empty (and would stop with "ptr").
TEST_F(UiCtlInstanceTest, AfterTheDestroyTheSlotIsEmpty) {
    static uintptr_t s_during;
    static uintptr_t s_after;
    struct Grab {
        static uint32_t Proc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
            if (hdr.msgId == FRAME_MSG_DESTROY && hdr.param)
                s_during = *hdr.param;
            uint32_t result = UiCtlInstanceProc<CCreateOnly>(hdr, wparam, lparam);
            if (hdr.msgId == FRAME_MSG_DESTROY && hdr.param)
                s_after = *hdr.param;
            return result;
        }
    };
    s_during = 0;
    s_after = 1;
    FrameDestroy(FrameCreate(0, 0, 1, Grab::Proc, 0, nullptr));
    EXPECT_NE(s_during, 0u);
    EXPECT_EQ(s_after, 0u);
}

}  // namespace
