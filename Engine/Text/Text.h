#pragma once
// The text API: what the rest of the program calls to build, check and rewrite coded text
// and to configure the text system of the current thread. Coded strings it returns live in
// scratch buffers of the current thread's text context (Engine/Text/TextContext.h) until
// the next TextFreeScratchBuffers; a caller that keeps one copies it. Every string it
// builds is checked before it is returned: building invalid text stops the program.

#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextDecode.h"
#include "Engine/Text/TextParser.h"

// A scratch buffer holding a reference to stringId with its arguments.
const char16_t* TextBuildCoded(uint32_t stringId);
const char16_t* TextBuildCodedArgs(uint32_t stringId, TextArgs args);
// The string id and key of codedString's first reference with new arguments.
const char16_t* TextBuildCodedFromCoded(const char16_t* codedString, TextArgs args = {});

// The caller's buffer, emptied, then holding the reference; returns its words.
const char16_t* TextBufferSet(TArray<char16_t>* buffer, uint32_t stringId);
const char16_t* TextBufferSetArgs(TArray<char16_t>* buffer, uint32_t stringId, TextArgs args);
// Appends to the coded string in the caller's buffer; an empty buffer, or one holding the
// empty coded string, then holds the appended string alone.
const char16_t* TextBufferAppend(TArray<char16_t>* buffer, uint32_t stringId);
const char16_t* TextBufferAppendArgs(TArray<char16_t>* buffer, uint32_t stringId, TextArgs args);
// codedString must be a valid coded string that is not empty.
const char16_t* TextBufferConcatCoded(TArray<char16_t>* buffer, const char16_t* codedString);

// A scratch buffer holding a copy of existing followed by the appended text; existing is
// unchanged. An empty existing string gives the appended text alone.
const char16_t* TextConcatCoded(const char16_t* existing, const char16_t* codedString);
const char16_t* TextAppendCoded(const char16_t* existing, uint32_t stringId);
const char16_t* TextAppendCodedArgs(const char16_t* existing, uint32_t stringId, TextArgs args);

// Coded text from outside: true when it begins with a reference and is valid throughout.
// Logs nothing and never stops the program.
bool TextValidateCoded(const char16_t* codedString);

// Replaces each numeric argument of a slot in [firstSlot, lastSlot] (the player slots 13-15)
// by a coded argument holding func(value), or an empty literal argument when func returns
// null. Text that is invalid, before or after, gives the coded string of string id 0.
const char16_t* TextTransformCoded(const char16_t* codedString, int firstSlot, int lastSlot, TextTransformFunc func);

// The string files: the download function and the files per language are set once, in
// this order; the loader reads the files.
void TextSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile);
void TextSetLanguageFiles(uint32_t language, unsigned count, const char16_t* const* paths);
void TextSetFileLoader(CTextFileLoader* loader);
// Once per frame, with the frame's elapsed milliseconds: string files arrive and waiting
// records are delivered here.
void TextCacheTick(uint32_t elapsedMs);

// The language and the player's sex (TEXT_PLAYER_SEX_*) of decodes started afterwards.
uint32_t TextGetLanguage();
void TextSetLanguage(uint32_t language);
void TextSetPlayerSex(uint32_t sex);
