#include "Engine/Text/Text.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextContext.h"

static const char16_t* TermOf(const char16_t* codedString) {
    return codedString + StrLen(codedString) + 1;
}

static bool IsValid(const char16_t* data, const char16_t* term) {
    return CParser::Validate(data, term, false) == term;
}

static void CheckValid(const char16_t* data, const char16_t* term) {
    ASSERT(CParser::Validate(data, term, true) == term);
}

static const char16_t* Checked(TArray<char16_t>* buffer) {
    CheckValid(buffer->Ptr(), buffer->Term());
    return buffer->Ptr();
}

// Prepares a buffer for appending: what it holds must be valid, and the empty coded string
// counts as nothing, so the result still begins with a reference.
static void CheckAppendable(TArray<char16_t>* buffer) {
    if (!buffer->Count())
        return;
    CheckValid(buffer->Ptr(), buffer->Term());
    if (buffer->Count() == 1)
        buffer->SetCount(0);
}

// A scratch buffer holding a copy of existing, ready for appending.
static TArray<char16_t>* ScratchCopy(const char16_t* existing) {
    ASSERT(existing);
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    if (existing[0] != TERM_FINAL) {
        const char16_t* term = TermOf(existing);
        CheckValid(existing, term);
        buffer->Add(existing, (unsigned)(term - existing));
    }
    return buffer;
}

static void CheckConcatenated(const char16_t* codedString) {
    ASSERT(codedString);
    ASSERT(codedString[0]);
    CheckValid(codedString, TermOf(codedString));
}

const char16_t* TextBuildCoded(uint32_t stringId) {
    return TextBuildCodedArgs(stringId, {});
}

const char16_t* TextBuildCodedArgs(uint32_t stringId, TextArgs args) {
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    TextEncodeString(buffer, stringId, args);
    return Checked(buffer);
}

const char16_t* TextBuildCodedFromCoded(const char16_t* codedString, TextArgs args) {
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    TextEncodeFromCoded(buffer, codedString, args);
    return Checked(buffer);
}

const char16_t* TextBufferSet(TArray<char16_t>* buffer, uint32_t stringId) {
    return TextBufferSetArgs(buffer, stringId, {});
}

const char16_t* TextBufferSetArgs(TArray<char16_t>* buffer, uint32_t stringId, TextArgs args) {
    buffer->SetCount(0);
    TextEncodeString(buffer, stringId, args);
    return Checked(buffer);
}

const char16_t* TextBufferAppend(TArray<char16_t>* buffer, uint32_t stringId) {
    return TextBufferAppendArgs(buffer, stringId, {});
}

const char16_t* TextBufferAppendArgs(TArray<char16_t>* buffer, uint32_t stringId, TextArgs args) {
    CheckAppendable(buffer);
    TextEncodeString(buffer, stringId, args);
    return Checked(buffer);
}

const char16_t* TextBufferConcatCoded(TArray<char16_t>* buffer, const char16_t* codedString) {
    CheckAppendable(buffer);
    CheckConcatenated(codedString);
    TextEncodeConcat(buffer, codedString);
    return Checked(buffer);
}

const char16_t* TextConcatCoded(const char16_t* existing, const char16_t* codedString) {
    TArray<char16_t>* buffer = ScratchCopy(existing);
    CheckConcatenated(codedString);
    TextEncodeConcat(buffer, codedString);
    return Checked(buffer);
}

const char16_t* TextAppendCoded(const char16_t* existing, uint32_t stringId) {
    return TextAppendCodedArgs(existing, stringId, {});
}

const char16_t* TextAppendCodedArgs(const char16_t* existing, uint32_t stringId, TextArgs args) {
    TArray<char16_t>* buffer = ScratchCopy(existing);
    TextEncodeString(buffer, stringId, args);
    return Checked(buffer);
}

bool TextValidateCoded(const char16_t* codedString) {
    ASSERT(codedString);
    if ((codedString[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
        return false;
    return IsValid(codedString, TermOf(codedString));
}

const char16_t* TextTransformCoded(const char16_t* codedString, int firstSlot, int lastSlot, TextTransformFunc func) {
    ASSERT(codedString);
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    // The text comes from the game server: the transform's walk stops the program on
    // malformed words, so it only runs over text that has passed the check.
    const char16_t* term = TermOf(codedString);
    if (IsValid(codedString, term)) {
        CParser::Transform(codedString, term, firstSlot, lastSlot, func, buffer);
        if (IsValid(buffer->Ptr(), buffer->Term()))
            return buffer->Ptr();
    }
    buffer->SetCount(0);
    TextEncodeValue(buffer, 0);
    buffer->Add(TERM_FINAL);
    return buffer->Ptr();
}

void TextSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile) {
    TextCacheSetDownloadFunc(func, stringsPerFile);
}

void TextSetLanguageFiles(uint32_t language, unsigned count, const char16_t* const* paths) {
    TextCacheSetLanguageFiles(language, count, paths);
}

void TextSetFileLoader(CTextFileLoader* loader) {
    TextCacheSetFileLoader(loader);
}

void TextCacheTick(uint32_t elapsedMs) {
    TextCachePump(elapsedMs);
}

uint32_t TextGetLanguage() {
    return TextContextGet()->language;
}

void TextSetLanguage(uint32_t language) {
    TextContextGet()->language = language;
}

void TextSetPlayerSex(uint32_t sex) {
    TextContextGet()->playerSex = sex;
}
