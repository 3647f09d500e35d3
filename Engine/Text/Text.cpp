#include "Engine/Text/Text.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"

static bool IsValid(const char16_t* data, const char16_t* term) {
    return CParser::Validate(data, term, false) == term;
}

bool TextValidateCoded(const char16_t* codedString) {
    ASSERT(codedString);
    if ((codedString[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
        return false;
    return IsValid(codedString, codedString + StrLen(codedString) + 1);
}

const char16_t* TextTransformCoded(const char16_t* codedString, int firstSlot, int lastSlot, TextTransformFunc func) {
    ASSERT(codedString);
    TArray<char16_t>* buffer = TextGetScratchBuffer();
    buffer->SetCount(0);
    // The text comes from the game server: the transform's walk stops the program on
    // malformed words, so it only runs over text that has passed the check.
    const char16_t* term = codedString + StrLen(codedString) + 1;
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
