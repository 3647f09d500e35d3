#pragma once
// A recording fixture for the frame framework's tests: numbered test classes
// (TestFrameProc<N>) that log every call into one table, with per-class answers to the
// class-create message and per-class handlers; a root frame for every test, destroyed
// with its tree (and its ids released) at the end.

#include "Engine/Frame/FrFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct TestFrameCall {
    int proc;  // the test class's number
    uint32_t frameId;
    uint32_t msgId;
    uintptr_t wparam;
    uintptr_t lparam;
    uintptr_t* param;
    uint32_t style;
    uint32_t flags;
    uint32_t reserved;
    uint32_t notifyCode;     // for FRAME_MSG_NOTIFY and FRAME_MSG_CHILD_NOTIFY
    uint32_t notifyFrame;    // the notifying frame, likewise
    uintptr_t createParam;   // for FRAME_MSG_CREATE: the word its wparam points to
};

// Answers a message when it returns true (with *result); otherwise the class passes it on.
typedef std::function<bool(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result)>
    TestFrameHandler;

struct TestFrameClassSpec {
    FrameProc base = nullptr;  // the answers to FRAME_MSG_CLASS_CREATE
    uint32_t baseFlags = 0;
    uintptr_t baseParam = 0;
    uint32_t addStyle = 0;
    TestFrameHandler handler;
};

constexpr int TEST_FRAME_CLASSES = 10;
inline std::vector<TestFrameCall> s_testFrameCalls;
inline TestFrameClassSpec s_testFrameClasses[TEST_FRAME_CLASSES];

template <int N>
uint32_t TestFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    static_assert(N < TEST_FRAME_CLASSES);
    TestFrameCall call = {N, hdr.frameId, hdr.msgId, wparam, lparam, hdr.param, hdr.style, hdr.flags, hdr.reserved,
                          0, 0, 0};
    if (hdr.msgId == FRAME_MSG_NOTIFY || hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification* notification = (const FrameNotification*)wparam;
        call.notifyCode = notification->code;
        call.notifyFrame = notification->frameId;
    }
    if (hdr.msgId == FRAME_MSG_CREATE)
        call.createParam = *(const uintptr_t*)wparam;
    s_testFrameCalls.push_back(call);
    const TestFrameClassSpec& spec = s_testFrameClasses[N];
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        const FrameClassCreate* create = (const FrameClassCreate*)wparam;
        *create->baseProc = spec.base;
        *create->baseFlags = spec.baseFlags;
        *create->baseParam = spec.baseParam;
        *create->style |= spec.addStyle;
    }
    uint32_t result = 0;
    // A copy: the handler may replace itself.
    TestFrameHandler handler = spec.handler;
    if (handler && handler(hdr, wparam, lparam, &result))
        return result;
    return FrameDefProc(hdr, wparam, lparam);
}

// One logged call as the tests spell it: "<class> <message> #<frame id>", the message by a
// short name; notifications add their code and notifying frame, activations their value.
inline std::string TestFrameDescribe(const TestFrameCall& call) {
    std::string text = std::to_string(call.proc) + " ";
    switch (call.msgId) {
    case FRAME_MSG_ACTIVATE:
        text += "activate" + std::to_string(call.wparam);
        break;
    case FRAME_MSG_CLASS_CREATE:
        text += "class-create";
        break;
    case FRAME_MSG_CLASS_REGISTER:
        text += "register";
        break;
    case FRAME_MSG_CLASS_UNREGISTER:
        text += "unregister";
        break;
    case FRAME_MSG_CLOSE_QUERY:
        text += "close-query";
        break;
    case FRAME_MSG_CREATE:
        text += "create";
        break;
    case FRAME_MSG_CREATED:
        text += "created";
        break;
    case FRAME_MSG_DESTROY:
        text += "destroy";
        break;
    case FRAME_MSG_CHILD_NOTIFY:
        text += "child-notify" + std::to_string(call.notifyCode) + " from #" + std::to_string(call.notifyFrame);
        break;
    case FRAME_MSG_NOTIFY:
        text += "notify" + std::to_string(call.notifyCode);
        break;
    default:
        text += "msg" + std::to_string(call.msgId);
        break;
    }
    return text + " #" + std::to_string(call.frameId);
}

typedef std::vector<std::string> TestFrameLog;

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        m_root = IFrameCreateRoot();
        m_rootId = IFrameGetId(m_root);
    }

    void TearDown() override {
        // The handlers may reach into the test body's locals, which are gone by now.
        Reset();
        IFrameDestroyRoot();
        IFrameReleaseIds();
        s_testFrameCalls.clear();
        EXPECT_EQ(IFrameGetRoot(), nullptr);
    }

    static void Reset() {
        for (TestFrameClassSpec& spec : s_testFrameClasses)
            spec = TestFrameClassSpec();
        s_testFrameCalls.clear();
    }

    // The calls logged since the last Log, described; only those of msgIds when given.
    static TestFrameLog Log(std::vector<uint32_t> msgIds = {}) {
        TestFrameLog log;
        for (const TestFrameCall& call : s_testFrameCalls) {
            bool wanted = msgIds.empty();
            for (uint32_t id : msgIds)
                wanted = wanted || call.msgId == id;
            if (wanted)
                log.push_back(TestFrameDescribe(call));
        }
        s_testFrameCalls.clear();
        return log;
    }

    // "<class> <what> #<frame id>", as TestFrameDescribe spells a call.
    static std::string Ev(int proc, const std::string& what, uint32_t frameId) {
        return std::to_string(proc) + " " + what + " #" + std::to_string(frameId);
    }

    Frame* m_root = nullptr;
    uint32_t m_rootId = 0;
};
