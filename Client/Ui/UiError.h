#pragma once
// Error and message boxes: the message text chosen for a failed request's result code or
// whole result record, with the code number appended, and the boxes that show it. Texts are
// coded texts built into the caller's buffer; the wording lives in the game's text files.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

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

// A result's network address, shown after the text when present (any byte set). For code 7
// the lost game server's own address is added when it is another one: two addresses, two
// places in the text.
bool UiErrorAddressIsPresent(const NetAddr* address);
const char16_t* UiErrorAddAddress(TArray<char16_t>* text, uint32_t code, const NetAddr* address);
// The district refused: the region's name, and the address when there is one (*addressUsed
// then set, so it is not added twice).
const char16_t* UiErrorDistrictText(TArray<char16_t>* text, int32_t region, const NetAddr* address, bool* addressUsed);

// The error box: a frame under the caller's frame, with the caller's child code, hosting the
// game's message box with one button. It tells its parent 7 when the button is pressed and
// then goes.
constexpr uint32_t UI_ERROR_STYLE_LINK = 4096;
constexpr uint32_t UI_ERROR_STYLE_MODAL = 8192;
constexpr uint32_t UI_ERROR_NOTIFY_OK = 7;
uint32_t UiErrorDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiErrorCreate(uint32_t parentId, uint32_t childCode, const char16_t* codedText, bool hasLink, bool modal);
// The message box's style for the error frame's style.
uint32_t UiErrorMsgBoxStyle(uint32_t frameStyle);

// The box for a text and its code: the account's re-authentication for 14 (no text), the
// question box for 104 (first button 8, second 7), the update offer for 58, a modal box for
// 227, else the error box with the code written after the text.
uint32_t UiErrorShow(uint32_t parentId, uint32_t childCode, const char16_t* text, uint32_t code);
uint32_t UiErrorCreateForCode(uint32_t parentId, uint32_t childCode, uint32_t code);
uint32_t UiErrorCreateFromResult(uint32_t parentId, uint32_t childCode, uint32_t kind, UiErrorResult result);
uint32_t UiErrorQuestionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The update offer: button 5 starts the program's update (the program ends once it starts;
// one that cannot start is logged and the box tells 7), button 2 tells 7.
uint32_t UiErrorUpdateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The re-authentication frame: the account's re-authentication panel, whose 7 it tells as 8
// and whose 8 as 7; then it goes.
uint32_t UiErrorCreateReauth(uint32_t parentId, uint32_t childCode);

// The creation screen's refusal box for a code and the refused name: codes 25, 29 and 31 name
// the character; 104 asks (8 re-sends, 7 dismisses); 58 offers the program's update (which
// ends the program once started) or 7, as every code-58 box; every other box tells 7 when dismissed.
// A message box of two choices (button 5 yes, button 2 no) in the error frame's look; text not
// valid coded text shows none.
uint32_t UiErrorCreateChoiceBox(uint32_t parentId, uint32_t childCode, const char16_t* codedText, uint32_t yesTextId,
                                uint32_t noTextId);
uint32_t UiErrorCreateForCharCreate(uint32_t parentId, uint32_t childCode, uint32_t code, const char16_t* name);
// Tests: what starting the update and ending the program do (null: the real ones).
void IUiErrorSetUpdateHooks(bool (*startUpdate)(), void (*quit)());
