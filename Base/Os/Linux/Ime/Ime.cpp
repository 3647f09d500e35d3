#include "Base/Os/Linux/Ime/Ime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <SDL2/SDL.h>
#include <string.h>

// The composition state: the edit control's line, and the range the composition holds.
static char16_t s_text[IME_TEXT_UNITS + 1];
static unsigned s_length;
static unsigned s_start;
static unsigned s_end;
static unsigned s_cursor;
static bool s_composing;

void ImeSetText(const char16_t* text, unsigned length) {
    if (!text)
        length = 0;
    if (length > IME_TEXT_UNITS)
        length = IME_TEXT_UNITS;
    if (length)
        MemCopy(s_text, text, length * sizeof(char16_t));
    s_text[length] = 0;
    s_length = length;
    if (s_start > length)
        s_start = length;
    if (s_end > length)
        s_end = length;
    if (s_cursor > length)
        s_cursor = length;
}

void ImeSetRect(int left, int top, int right, int bottom) {
    if (!OsSdlIsHeld())
        return;
    SDL_Rect rect = {left, top, right - left, bottom - top};
    SDL_SetTextInputRect(&rect);
}

void ImeSetSelection(int position, int start, int end) {
    auto clip = [](int v) { return v < 0 ? 0u : (unsigned)v > s_length ? s_length : (unsigned)v; };
    s_cursor = clip(position);
    s_start = clip(start);
    s_end = clip(end);
    if (s_end < s_start)
        s_end = s_start;
}

void ImeCancelComposition() {
    if (s_composing) {
        // Take the composed part out of the copy again.
        unsigned tail = s_length - s_end;
        memmove(s_text + s_start, s_text + s_end, tail * sizeof(char16_t));
        s_length -= s_end - s_start;
        s_text[s_length] = 0;
        s_end = s_cursor = s_start;
        s_composing = false;
    }
    if (OsSdlIsHeld()) {
        SDL_StopTextInput();
        SDL_StartTextInput();
    }
}

bool ImeFilterMessage(const OsWindowMsg*) {
    return false;
}

// Replaces the composition range with text (UTF-8).
static void Splice(const char* text) {
    char16_t units[IME_TEXT_UNITS + 1];
    unsigned count = StrUtf8ToUtf16(units, IME_TEXT_UNITS + 1, text ? text : "");
    unsigned keep = s_length - (s_end - s_start);
    if (count > IME_TEXT_UNITS - keep)
        count = IME_TEXT_UNITS - keep;
    unsigned tail = s_length - s_end;
    memmove(s_text + s_start + count, s_text + s_end, tail * sizeof(char16_t));
    MemCopy(s_text + s_start, units, count * sizeof(char16_t));
    s_length = keep + count;
    s_text[s_length] = 0;
    s_end = s_start + count;
}

static ImeCompositionPayload* BuildPayload() {
    uint32_t textBytes = s_length * sizeof(char16_t);
    auto* payload = (ImeCompositionPayload*)MemAlloc(sizeof(ImeCompositionPayload) + textBytes, 0, __FILE__, __LINE__);
    payload->start = s_start;
    payload->end = s_end;
    payload->cursor = s_cursor;
    payload->composing = s_composing;
    payload->korean = 0;
    payload->runCount = 0;
    payload->textBytes = textBytes;
    payload->runBytes = 0;
    MemCopy(payload + 1, s_text, textBytes);
    return payload;
}

ImeCompositionPayload* ImeComposition(const char* text, unsigned cursor) {
    Splice(text);
    s_composing = s_end > s_start;
    // SDL counts the cursor in characters; the payload in UTF-16 units.
    unsigned units = 0;
    for (unsigned i = s_start; i < s_end && cursor; ++i, ++units)
        if (!(s_text[i] >= 0xD800 && s_text[i] < 0xDC00))
            --cursor;
    s_cursor = s_start + units;
    return BuildPayload();
}

bool ImeTranslateMessage(const OsWindowMsg* msg, OsInputMsg* osMsg) {
    ASSERT(osMsg);
    switch (msg->message) {
    case IME_WM_PAYLOAD:
        osMsg->kind = (uint32_t)msg->wParam;
        osMsg->data = msg->data;
        return true;
    default:
        return false;
    }
}

void ImeOnSetFocus() {
    if (OsSdlIsHeld())
        SDL_StartTextInput();
}

void ImeOnKillFocus() {
    // A composition left open would be finished into whatever takes the focus next.
    s_start = s_end = s_cursor;
    s_composing = false;
}

void ImeShutdown() {
    s_length = s_start = s_end = s_cursor = 0;
    s_text[0] = 0;
    s_composing = false;
}
