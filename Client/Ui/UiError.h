#pragma once
// Error and message boxes: the message text chosen for a failed request's result code or
// whole result record, with the code number appended, and the boxes that show it. Texts are
// coded texts built into the caller's buffer; the wording lives in the game's text files.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// A transaction's result record as the network client delivered it; word 0 is the result
// code. Fields past its size read as zero.
struct UiErrorResult {
    const void* data;
    unsigned bytes;
};

// The text of a result code alone (text 1272 for every code without one of its own).
const char16_t* UiErrorTextForCode(TArray<char16_t>* text, uint32_t code);
// The text for a record of the given message kind; *code is the code to show with it.
const char16_t* UiErrorTextForResult(TArray<char16_t>* text, uint32_t kind, UiErrorResult result, uint32_t* code);
const char16_t* UiErrorSuspensionText(TArray<char16_t>* text, uint32_t minutes, uint32_t type);
// Store results: sub-codes of codes 175 and 179 have texts of their own, and the shown code
// then carries the sub-code (code x 10000 + sub-code).
const char16_t* UiErrorStoreText(TArray<char16_t>* text, uint32_t code, uint32_t subCode, uint32_t* shownCode);
// The store sub-code's text id; 0 when the sub-code has none.
uint32_t UiErrorStoreSubCodeText(uint32_t subCode);
// What an error box shows for a text and its code: the text with the code written in three
// digits, or, for the question box of code 104, the text alone.
const char16_t* UiErrorShownText(TArray<char16_t>* shown, const char16_t* text, uint32_t code);
