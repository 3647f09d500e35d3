#pragma once
// Coded text: the language-independent form of every text until it is shown. A coded string
// is a run of 16-bit words naming texts by string id, with their arguments, ended by
// TERM_FINAL; a word's meaning depends on where it stands. This module holds the word format
// and the encoder that appends to a coded-text buffer (an array whose count includes the final
// TERM_FINAL). Checking and walking coded text is the parser's (Engine/Text/TextParser.h).

#include "Base/Rtl/Array.h"

#include <initializer_list>
#include <stdint.h>

enum : char16_t {
    TERM_FINAL = 0,         // ends the coded string
    TERM_INTERMEDIATE = 1,  // ends a literal run, a literal argument or a nested segment
    CONCAT_CODED = 2,       // a reference follows
    CONCAT_LITERAL = 3,     // a literal run follows
    STRING_CHAR_FIRST = 10, // literal characters are this or more; 4 to 9 are never valid
};

// Values are base-0x7F00 digits, most significant first: digit d is the word d + 0x100, and
// every digit but the last also carries WORD_BIT_MORE.
constexpr char16_t WORD_VALUE_BASE = 0x100;
constexpr char16_t WORD_BIT_MORE = 0x8000;
constexpr uint32_t WORD_VALUE_RADIX = 0x7F00;

// Argument slots; an argument is the slot word WORD_VALUE_BASE + slot and then its value.
// Numbers fill "%num1%" to "%num6%"; literal text and nested coded text fill "%str1%" to
// "%str3%"; the player slots carry player ids in coded text from the game server.
enum : unsigned {
    TEXT_PARAM_NUM1 = 1,
    TEXT_PARAM_NUM2 = 2,
    TEXT_PARAM_NUM3 = 3,
    TEXT_PARAM_NUM4 = 4,
    TEXT_PARAM_NUM5 = 5,
    TEXT_PARAM_NUM6 = 6,
    TEXT_PARAM_STR1 = 7,  // literal characters, then TERM_INTERMEDIATE
    TEXT_PARAM_STR2 = 8,
    TEXT_PARAM_STR3 = 9,
    TEXT_PARAM_CODED1 = 10,  // a nested segment: pieces, then TERM_INTERMEDIATE
    TEXT_PARAM_CODED2 = 11,
    TEXT_PARAM_CODED3 = 12,
    TEXT_PARAM_PLAYER1 = 13,  // numbers
    TEXT_PARAM_PLAYER2 = 14,
    TEXT_PARAM_PLAYER3 = 15,
};

// One argument of an encoded reference. The slot decides which field is read: text for the
// literal (a UTF-16 string) and coded (a coded string) slots, number for every other slot.
struct TextArg {
    unsigned slot;
    uint32_t number;
    const char16_t* text;

    TextArg(unsigned argSlot, uint32_t value) : slot(argSlot), number(value), text(nullptr) {}
    // Integer constants, 0 among them, are numbers rather than null pointers.
    TextArg(unsigned argSlot, int value) : slot(argSlot), number((uint32_t)value), text(nullptr) {}
    TextArg(unsigned argSlot, const char16_t* string) : slot(argSlot), number(0), text(string) {}
};

using TextArgs = std::initializer_list<TextArg>;

// Appends a reference to stringId with its arguments, after CONCAT_CODED when the buffer
// already holds a coded string. A string id marked as enciphered in the text context is
// logged and encoded as string id 0.
void TextEncodeString(TArray<char16_t>* buffer, uint32_t stringId, const TextArg* args, unsigned argCount);
inline void TextEncodeString(TArray<char16_t>* buffer, uint32_t stringId, TextArgs args = {}) {
    TextEncodeString(buffer, stringId, args.begin(), (unsigned)args.size());
}

// Appends a reference whose string id and key are copied from the first reference of
// codedString, with new arguments.
void TextEncodeFromCoded(TArray<char16_t>* buffer, const char16_t* codedString, const TextArg* args, unsigned argCount);
inline void TextEncodeFromCoded(TArray<char16_t>* buffer, const char16_t* codedString, TextArgs args = {}) {
    TextEncodeFromCoded(buffer, codedString, args.begin(), (unsigned)args.size());
}

// Appends every word of codedString before its TERM_FINAL; it must begin with a reference.
void TextEncodeConcat(TArray<char16_t>* buffer, const char16_t* codedString);

// The steps of the three above.
void TextEncodeValue(TArray<char16_t>* buffer, uint32_t value);
void TextEncodeSegment(TArray<char16_t>* buffer, const char16_t* codedString);
void TextEncodeFinish(TArray<char16_t>* buffer);
