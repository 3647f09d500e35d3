// Input-method data arrives from outside: any stream of composition, selection, candidate,
// reading and mode records, as the key routing hands them to the focused field, mixed with
// typed characters, editing keys, set text and set limit, reaches a single-line or
// multi-line edit field that talks to the input method, with its real candidate and
// reading windows. After every step the text ends in its terminator, caret and anchor stay
// within it, and it keeps within the limit outside a composition (a composition update
// keeps within it but for its selection); the field is laid out and its content rebuilt so
// that drawing and placing run too.
// Input: a header {flags, limit}, then records {selector, bytes the record takes}.
// Flags: bit 0 multi-line, bit 1 the limit of the second byte, bit 2 open the input method
// first.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditObj.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextFileLoader.h"

#include <algorithm>
#include <iterator>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "check failed at line %d\n", line);
        abort();
    }
}

// A string file that never arrives: coded labels stay undecoded.
class CAbsentFiles : public CTextFileLoader {
public:
    uint32_t GetArchiveFileId(const char16_t*) override { return 1000; }
    void* Open(const char16_t*) override { return nullptr; }
    bool IsReadDone(void*) override { return false; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = 0;
        return nullptr;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}
};

// Reads nothing and accepts everything, as a driver that records would: the field's
// input-method commands and the content's projections go to it.
uint32_t AcceptAll(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

PropContext* s_context;
HGrDevice s_device;

void Finish() {
    IFrameDestroyRoot();
    IFrameReleaseIds();
    HandleClose(s_device);
    s_device = nullptr;
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

// Reads the fuzzer's bytes; past the end everything reads 0.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Unit() {
        const uint16_t lo = Byte();
        return (uint16_t)(lo | Byte() << 8);
    }
    // Small values mostly, and now and then one far beyond any text.
    uint32_t Word() {
        const uint8_t b = Byte();
        if (b == 0xff)
            return 0xffffffffu;
        if (b == 0xfe)
            return 0x7fffffffu;
        if (b == 0xfd)
            return 0x80000000u;
        return b;
    }
    // count units (count from one byte) in a buffer of exactly that size, so a read past
    // it is caught.
    std::vector<char16_t> Units() {
        std::vector<char16_t> units(Byte() % 48);
        for (char16_t& u : units)
            u = (char16_t)Unit();
        return units;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

CCtlEdit* Obj(uint32_t edit) {
    const TArray<FrameClass*>& classes = IFrameGet(edit)->msg.m_classes;
    for (unsigned i = 0; i < classes.Count(); ++i)
        if (classes[i]->proc == CtlEditProc)
            return (CCtlEdit*)classes[i]->param;
    return nullptr;
}

// afterComposition: right after a composition update, whose selection does not count
// against the limit; a selection moved later in the composition may leave it held beyond
// the limit until the composition ends.
void CheckField(uint32_t edit, bool afterComposition = false) {
    const CCtlEdit* obj = Obj(edit);
    Check(obj != nullptr);
    const uint32_t count = obj->m_text.Count();
    Check(count >= 1 && obj->m_text[count - 1] == 0);
    const uint32_t length = count - 1;
    Check(obj->m_cursorIndex <= length && obj->m_selectionTermIndex <= length);
    const uint32_t selLength = obj->m_cursorIndex > obj->m_selectionTermIndex
                                   ? obj->m_cursorIndex - obj->m_selectionTermIndex
                                   : obj->m_selectionTermIndex - obj->m_cursorIndex;
    Check(obj->m_maxCharCount >= 1);
    if (!obj->m_composing)
        Check(count <= obj->m_maxCharCount);
    else if (afterComposition)
        Check(count - selLength <= obj->m_maxCharCount);
}

void Send(uint32_t frameId, uint32_t msgId, const void* record) {
    IFrameSendMessage(IFrameGet(frameId), msgId, (uintptr_t)record, 0);
}

void SendCandidates(uint32_t edit, uint32_t msgId, CReader& in) {
    FrameImeCandidatesMsg msg;
    for (uint32_t& word : msg.words)
        word = in.Word();
    const std::vector<char16_t> strings = in.Units();
    // The byte count is the payload's: at most what is there, now and then an odd one.
    const uint32_t bytes = (uint32_t)(strings.size() * 2);
    msg.words[7] = std::min<uint32_t>(bytes, msg.words[7] == 0xffffffffu ? bytes : msg.words[7]);
    msg.strings = strings.empty() ? nullptr : strings.data();
    Send(edit, msgId, &msg);
}

void SendReading(uint32_t edit, CReader& in) {
    FrameImeReadingMsg msg;
    for (uint32_t& word : msg.words)
        word = in.Word();
    const std::vector<char16_t> strings = in.Units();
    const uint32_t bytes = (uint32_t)(strings.size() * 2);
    msg.words[3] = std::min<uint32_t>(bytes, msg.words[3] == 0xffffffffu ? bytes : msg.words[3]);
    msg.text = strings.empty() ? nullptr : strings.data();
    Send(edit, FRAME_MSG_IME_READING, &msg);
}

void SendComposition(uint32_t edit, CReader& in) {
    FrameImeCompositionMsg msg = {};
    for (uint32_t& word : msg.words)
        word = in.Word();
    const std::vector<char16_t> text = in.Units();
    msg.text = text.empty() ? nullptr : text.data();
    msg.length = (uint32_t)text.size();
    // The runs follow the text off a word boundary, and end where their buffer ends.
    const uint32_t runCount = in.Byte() % 6;
    std::vector<uint8_t> runs(2 + runCount * 12);
    for (uint32_t i = 0; i < runCount * 3; ++i) {
        const uint32_t word = i % 3 == 2 ? (uint32_t)(int8_t)in.Byte() : in.Word();
        memcpy(runs.data() + 2 + i * 4, &word, 4);
    }
    msg.attributes = runCount ? runs.data() + 2 : nullptr;
    msg.attributeCount = runCount;
    Send(edit, FRAME_MSG_IME_COMPOSITION, &msg);
}

constexpr uint32_t KEYS[] = {18 /* Backspace */, 19 /* Delete */, 29 /* Left */, 30 /* Right */,
                             23 /* End */,       24 /* Home */,   65 /* A */};
constexpr uint32_t MODIFIERS[] = {0, FRAME_MODIFIER_SHIFT, FRAME_MODIFIER_CTRL,
                                  FRAME_MODIFIER_CTRL | FRAME_MODIFIER_SHIFT};

void Redraw() {
    FrameLayoutPass();
    FrameContentTick(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t s_root = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptAll);
        s_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        Check(s_device != nullptr);
        GrDeviceSetMode(s_device, GR_MODE_WINDOWED);
        atexit(Finish);
        IFrameSetUnitsPerPixel(1);
        IFrameSetScreenSize(800, 600);
        FrameFontRegister(0, 0, 0, 0, {18, 21}, 0, nullptr, nullptr, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFFFFFFF, nullptr);
        static CAbsentFiles s_files;
        TextSetDownloadFunc([](uint32_t) {}, 16);
        TextSetFileLoader(&s_files);
        static char16_t s_path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(s_path, 1000);
        const char16_t* paths[] = {s_path};
        TextSetLanguageFiles(0, 1, paths);
        TextSetLanguage(0);
        const uint32_t root = IFrameGetId(IFrameCreateRoot());
        FrameSetRectEx(root, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        return root;
    }();
    if (size < 2)
        return 0;
    CReader in(data, size);
    const uint8_t flags = in.Byte();
    const uint8_t limit = in.Byte();
    uint32_t style = CTL_EDIT_STYLE_ENABLE_IME;
    if (flags & 1)
        style |= CTL_EDIT_STYLE_MULTILINE;
    const uint32_t edit = FrameCreate(s_root, style, 0, CtlEditProc, 0, nullptr);
    const uint32_t other = FrameCreate(s_root, 0, 0, CtlEditProc, 0, nullptr);
    FrameSetRect(edit, {100, 300}, {200, flags & 1 ? 90.0f : 30.0f});
    FrameSetRect(other, {100, 100}, {200, 30});
    if (flags & 2)
        CtlEditSetMaxChars(edit, 1 + limit % 24);
    Redraw();
    FrameSetFocus(edit);
    Check(Obj(edit)->m_imeOn);
    if (flags & 4) {
        const FrameImeModeMsg mode = {{1, 1}};
        Send(edit, FRAME_MSG_IME_MODE, &mode);
    }
    CheckField(edit);

    for (unsigned steps = 0; in.More() && steps < 256; ++steps) {
        const uint8_t selector = in.Byte() % 16;
        // A closed input method's or a read-only field's composition changes nothing.
        const bool composes = selector == 7 && Obj(edit)->m_imeOpen && !Obj(edit)->m_readOnly;
        switch (selector) {
        case 0:
            SendCandidates(edit, FRAME_MSG_IME_CANDIDATES, in);
            break;
        case 1:
            Send(edit, FRAME_MSG_IME_CANDIDATES_CLOSE, nullptr);
            break;
        case 2:
            SendCandidates(edit, FRAME_MSG_IME_CANDIDATES_OPEN, in);
            break;
        case 3: {
            const uint32_t status = in.Word();
            const FrameImeModeMsg mode = {{status, in.Byte() & 1u}};
            Send(edit, FRAME_MSG_IME_MODE, &mode);
            break;
        }
        case 4:
            Send(edit, FRAME_MSG_IME_READING_CLOSE, nullptr);
            break;
        case 5:
            SendReading(edit, in);
            break;
        case 6: {
            FrameImeSelectionMsg selection;
            for (uint32_t& word : selection.words)
                word = in.Word();
            Send(edit, FRAME_MSG_IME_SELECTION, &selection);
            break;
        }
        case 7:
            SendComposition(edit, in);
            break;
        case 8: {
            const FrameCharMsg ch = {in.Unit(), 0, 0};
            Send(edit, FRAME_MSG_CHAR, &ch);
            break;
        }
        case 9: {
            const uint8_t b = in.Byte();
            const FrameKeyDownMsg key = {KEYS[b % std::size(KEYS)], 0, MODIFIERS[b / 16 % std::size(MODIFIERS)]};
            Send(edit, FRAME_MSG_KEY_DOWN, &key);
            break;
        }
        case 10: {
            std::vector<char16_t> text = in.Units();
            text.push_back(0);
            CtlEditSetText(edit, text.data());
            break;
        }
        case 11:
            CtlEditSetMaxChars(edit, 1 + in.Byte() % 40);
            break;
        case 12: {
            const uint32_t count = Obj(edit)->m_text.Count();
            const uint32_t caret = in.Byte() % count;
            CtlEditSetSelection(edit, caret, in.Byte() % count);
            break;
        }
        case 13:
            // The focus goes elsewhere and comes back: the input method off and on again.
            FrameSetFocus(other);
            CheckField(edit);
            FrameSetFocus(edit);
            break;
        case 14:
            FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, in.Byte() & 1, 0);
            break;
        default:
            Redraw();
            break;
        }
        CheckField(edit, composes);
    }
    Redraw();
    CheckField(edit);
    FrameSetFocus(0);
    CheckField(edit);
    FrameDestroy(other);
    FrameDestroy(edit);
    IFrameReleaseIds();
    return 0;
}
