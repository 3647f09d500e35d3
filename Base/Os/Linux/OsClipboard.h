#pragma once
// The desktop's clipboard as plain Unicode text, through SDL's (UTF-8 on the desktop side,
// UTF-16 here). Only the thread that holds SDL (OsSdl.h) can reach it; elsewhere, or
// before SDL has started, the clipboard reads as empty and writes do nothing.

#include "Base/Rtl/Array.h"

// text must be empty; it receives at most maxChars - 1 units of the clipboard's text and
// then a terminator, so its count is the characters plus one. A character beyond the BMP
// that would be cut in half at the limit is left out whole. Returns text's units.
char16_t* OsClipboardGetText(unsigned maxChars, TArray<char16_t>* text);
// Replaces the clipboard's contents with the terminated text.
void OsClipboardSetText(const char16_t* text);
