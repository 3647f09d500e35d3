#pragma once
// The text API: what the rest of the program calls to build, check and rewrite coded text.
// Coded strings it returns live in scratch buffers of the current thread's text context
// (Engine/Text/TextContext.h) until the next TextFreeScratchBuffers.

#include "Engine/Text/TextParser.h"

// Coded text from outside: true when it begins with a reference and is valid throughout.
// Logs nothing and never stops the program.
bool TextValidateCoded(const char16_t* codedString);

// Replaces each numeric argument of a slot in [firstSlot, lastSlot] (the player slots 13-15)
// by a coded argument holding func(value), or an empty literal argument when func returns
// null. Text that is invalid, before or after, gives the coded string of string id 0.
const char16_t* TextTransformCoded(const char16_t* codedString, int firstSlot, int lastSlot, TextTransformFunc func);
