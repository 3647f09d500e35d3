#pragma once
// The controls' unit tests: a frame fixture with a font, a text style and two languages of
// string files (strings "_Ax" to "_Px" in language 0, "_Zy" down to "_Ky" in language 1, so
// a decoded label has a mnemonic), a parent frame of recording class 0 that hears the
// controls' notifications, and helpers that press keys and send pointer messages as the
// routing would. Test class 2 is free for a skin or a listener subclassed on a control.

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestFrame.h"

#include <string>
#include <vector>

class ControlFixture : public FrameFixture, protected TestFrameTexts {
protected:
    static constexpr uint32_t STYLE_COLOR = 0xFF102030;

    void SetUp() override {
        // Interactive: the controls' texts make fonts and models.
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
        FrameFixture::SetUp();
        LoadTexts();
        // Language 0 again, with mnemonic strings.
        CTestTextFileWriter first, second;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id) {
            first.AddUtf16(u"_" + std::u16string(1, (char16_t)(u'A' + id)) + u"x");
            second.AddUtf16(u"_" + std::u16string(1, (char16_t)(u'Z' - id)) + u"y");
        }
        m_loader.FindFile(m_path)->bytes = first.Bytes();
        m_secondPath = TestArchivePath(1001);
        const char16_t* paths[] = {m_secondPath.c_str()};
        TextSetLanguageFiles(1, 1, paths);
        m_loader.AddFile(m_secondPath, second.Bytes()).present = false;

        IFrameFontReset();
        IFrameSetUnitsPerPixel(1);
        FrameFontRegister(0, 0, 0, 0, {18, 21}, 0, nullptr, nullptr, 0);
        FrameRegisterTextStyle(0, 0, 0, STYLE_COLOR, nullptr);
        m_parent = FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr);
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        // Keys pressed without a receiver stay down in the module.
        for (uint32_t key = 0; key < FRAME_KEY_REMAP_ENTRIES; ++key)
            KeyUp(key);
        FrameFixture::TearDown();
        IFrameFontReset();
        FrameTextDecodeShutdown();
        CloseContext();
    }

    // Language 1 becomes the current one, as the interface switches it; its strings arrive
    // with ArriveSecond.
    void SwitchLanguage() {
        TextSetLanguage(1);
        FrameSetLanguage(1, 1);
    }
    void ArriveSecond() {
        m_loader.FindFile(m_secondPath)->present = true;
        for (unsigned i = 0; i < 4; ++i)
            TextCacheTick(200);
    }

    static void KeyEvent(uint32_t id, std::vector<uint32_t> words) {
        EventHeader header = {EVENT_HEADER_FLAG_FROM_QUEUE, id, (uint32_t)(words.size() * 4), nullptr, nullptr};
        if (id == EVENT_KEY_DOWN)
            IFrameKeyOnKeyDown(&header, words.data());
        else
            IFrameKeyOnKeyUp(&header, words.data());
    }
    static void KeyDown(uint32_t key, uint32_t modifiers = 0) { KeyEvent(EVENT_KEY_DOWN, {key, 0, modifiers}); }
    static void KeyUp(uint32_t key, uint32_t modifiers = 0) { KeyEvent(EVENT_KEY_UP, {key, 0, modifiers}); }
    static void Key(uint32_t key, uint32_t modifiers = 0) {
        KeyDown(key, modifiers);
        KeyUp(key, modifiers);
    }

    // A pointer message as the routing sends it: over says whether the pointer is over the
    // frame, held whether the primary button is down after the message.
    static void Mouse(uint32_t frameId, uint32_t msgId, bool over, bool held, uint32_t button = 0,
                      uint32_t flags = 0) {
        FrameMouseMsg msg = {};
        msg.button = button;
        msg.flags = flags;
        msg.over = over ? 1 : 0;
        msg.buttonState = held ? 1 : 0;
        IFrameSendMessage(IFrameGet(frameId), msgId, (uintptr_t)&msg, 0);
    }

    // The control notify codes the parent heard from the child since the last call.
    static std::vector<uint32_t> Notified(uint32_t childId) {
        std::vector<uint32_t> codes;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 0 && call.msgId == FRAME_MSG_CHILD_NOTIFY && call.notifyFrame == childId &&
                call.notifyCode >= FRAME_NOTIFY_EX)
                codes.push_back(call.notifyCode);
        s_testFrameCalls.clear();
        return codes;
    }

    // The control's own measure, as the layout pass asks it.
    static Vec2 Measured(uint32_t frameId, float width = FRAME_MEASURE_UNBOUNDED,
                         float height = FRAME_MEASURE_UNBOUNDED) {
        Vec2 size = {-1, -1};
        FrameMeasureMsg msg = {width, height, &size};
        IFrameSendMessage(IFrameGet(frameId), FRAME_MSG_MEASURE, (uintptr_t)&msg, 0);
        return size;
    }

    // A content rebuild of the layers of the mask sent straight to the control; the caller's
    // subclass answers what would draw.
    static void Build(uint32_t frameId, uint32_t layers, float width, float height) {
        FrameBuildContentMsg msg = {layers, width, height, {0, 0, width, height}, {0, 0, width, height}, {0, 0}};
        IFrameSendMessage(IFrameGet(frameId), FRAME_MSG_BUILD_CONTENT, (uintptr_t)&msg, 0);
    }

    float FontHeight() const { return FrameGetFontHeight(m_parent); }

    uint32_t m_parent = 0;
    std::u16string m_secondPath;
};
