#include "Engine/Text/TextCoded.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextContext.h"

// An appended reference takes the place of the final word.
static void BeginAppend(TArray<char16_t>* buffer) {
    if (!buffer->Count())
        return;
    char16_t* last = TArrayTop2(buffer);
    ASSERT(*last == TERM_FINAL);
    *last = CONCAT_CODED;
}

static bool IsEnciphered(uint32_t stringId) {
    const TextContext* context = TextContextGet();
    return context->securityBits && stringId < context->strCount &&
           ((context->securityBits[stringId / 32] >> (stringId % 32)) & 1);
}

static void EncodeLiteral(TArray<char16_t>* buffer, const char16_t* text) {
    ASSERT(text);
    for (; *text; ++text) {
        if (*text == u'[' || *text == u']' || *text == u'\\')
            buffer->Add(u'\\');
        buffer->Add(*text);
    }
    buffer->Add(TERM_INTERMEDIATE);
}

static void EncodeArgs(TArray<char16_t>* buffer, const TextArg* args, unsigned argCount) {
    for (unsigned i = 0; i < argCount; ++i) {
        const TextArg& arg = args[i];
        buffer->Add((char16_t)(WORD_VALUE_BASE + arg.slot));
        if (arg.slot >= TEXT_PARAM_STR1 && arg.slot <= TEXT_PARAM_STR3)
            EncodeLiteral(buffer, arg.text);
        else if (arg.slot >= TEXT_PARAM_CODED1 && arg.slot <= TEXT_PARAM_CODED3)
            TextEncodeSegment(buffer, arg.text);
        else
            TextEncodeValue(buffer, arg.number);
    }
}

void TextEncodeString(TArray<char16_t>* buffer, uint32_t stringId, const TextArg* args, unsigned argCount) {
    BeginAppend(buffer);
    if (IsEnciphered(stringId)) {
        LogWrite(LOG_TYPE_ERROR, "Text: Encoding encrypted string (%u). Check this string's security field.", stringId);
        stringId = 0;
    }
    TextEncodeValue(buffer, stringId);
    EncodeArgs(buffer, args, argCount);
    TextEncodeFinish(buffer);
}

// Copies one value word for word; returns the position after it.
static const char16_t* CopyValue(TArray<char16_t>* buffer, const char16_t* codedString) {
    for (;;) {
        char16_t value = *codedString++;
        ASSERT((value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        buffer->Add(value);
        if (!(value & WORD_BIT_MORE))
            return codedString;
    }
}

void TextEncodeFromCoded(TArray<char16_t>* buffer, const char16_t* codedString, const TextArg* args, unsigned argCount) {
    BeginAppend(buffer);
    ASSERT(codedString);
    codedString = CopyValue(buffer, codedString);
    if (*codedString & WORD_BIT_MORE)
        CopyValue(buffer, codedString);
    EncodeArgs(buffer, args, argCount);
    TextEncodeFinish(buffer);
}

void TextEncodeConcat(TArray<char16_t>* buffer, const char16_t* codedString) {
    BeginAppend(buffer);
    ASSERT(codedString);
    ArrayWordAppend(buffer, codedString, StrLen(codedString));
    TextEncodeFinish(buffer);
}

void TextEncodeValue(TArray<char16_t>* buffer, uint32_t value) {
    if (value < WORD_VALUE_RADIX) {
        buffer->Add((char16_t)(value + WORD_VALUE_BASE));
        return;
    }
    uint32_t power = WORD_VALUE_RADIX;
    while (value / power >= WORD_VALUE_RADIX)
        power *= WORD_VALUE_RADIX;
    for (; power >= WORD_VALUE_RADIX; power /= WORD_VALUE_RADIX)
        buffer->Add((char16_t)((value / power) % WORD_VALUE_RADIX + (WORD_BIT_MORE | WORD_VALUE_BASE)));
    buffer->Add((char16_t)(value % WORD_VALUE_RADIX + WORD_VALUE_BASE));
}

void TextEncodeSegment(TArray<char16_t>* buffer, const char16_t* codedString) {
    ASSERT(codedString);
    ArrayWordAppend(buffer, codedString, StrLen(codedString));
    buffer->Add(TERM_INTERMEDIATE);
}

void TextEncodeFinish(TArray<char16_t>* buffer) {
    ASSERT(buffer->Count());
    char16_t last = *TArrayTop2(buffer);
    ASSERT((last != TERM_FINAL) && (last != CONCAT_CODED) && (last != CONCAT_LITERAL));
    buffer->Add(TERM_FINAL);
}
