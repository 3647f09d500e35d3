#pragma once
// The input-method layer. SDL hands us the input method's composition text (its own
// editing events, fed by the desktop's input method); this layer keeps a copy of the
// focused edit control's text, splices the composition into it, and reports the whole
// line with the composition's range and cursor as a composition record. Candidate lists
// and reading strings stay with the desktop's own input-method window for now.

#include "Base/Os/Linux/OsInput.h"

#include <stdint.h>

// Messages of the input method (from OS_WM_IME_FIRST up).
// data: a payload on the heap, freed by the record's reader (or by the queue's trim when
// nobody reads it); wParam: the record kind.
constexpr uint32_t IME_WM_PAYLOAD = OS_WM_IME_FIRST;

// The composition payload (OS_MSG_IME_COMPOSITION's data, freed by its reader with
// MemFree): this header, then textBytes of UTF-16 text, then runBytes of runs
// {start, end, attribute} (none from this layer).
struct ImeCompositionPayload {
    uint32_t start;
    uint32_t end;
    uint32_t cursor;
    uint32_t composing;
    uint32_t korean;
    uint32_t runCount;
    uint32_t textBytes;
    uint32_t runBytes;
};
static_assert(sizeof(ImeCompositionPayload) == 32);

// The most text units the copy keeps; a longer line is cut.
constexpr unsigned IME_TEXT_UNITS = 4096;

// The edit control's text and selection, and the caret rectangle (client pixels) the
// desktop's input method places its window beside.
void ImeSetText(const char16_t* text, unsigned length);
void ImeSetRect(int left, int top, int right, int bottom);
void ImeSetSelection(int position, int start, int end);
void ImeCancelComposition();

// SDL's editing text (UTF-8) with its cursor (in characters) replaces the composition;
// returns the composition payload for the record.
ImeCompositionPayload* ImeComposition(const char* text, unsigned cursor);

// Hooks of the input layer: whether a message is consumed before it is queued, and the
// record an input-method message makes.
bool ImeFilterMessage(const OsWindowMsg* msg);
bool ImeTranslateMessage(const OsWindowMsg* msg, OsInputMsg* osMsg);
void ImeOnSetFocus();
void ImeOnKillFocus();
void ImeShutdown();
