#pragma once
// The walks over coded text (Engine/Text/TextCoded.h). Each takes a word range [data, term)
// and returns the position just after the terminator of the segment that starts at data.
// Malformed input stops the program, except in Validate with assertOnError false, the form
// for text from outside. Operations do not nest on one thread: while one runs, the text
// context's debug fields hold its range.

#include "Base/Rtl/Array.h"

#include <stdint.h>

// Nesting of coded arguments that a non-asserting Validate accepts; deeper text from outside
// is refused rather than walked.
constexpr unsigned TEXT_PARSER_DEPTH_MAX = 32;

// Returns a coded string ended by TERM_FINAL, or null; must not start a parser operation.
using TextTransformFunc = const char16_t* (*)(uint32_t value);

class CParser {
public:
    // Null at the first broken rule when assertOnError is false. A valid coded string of n
    // words gives data + n.
    static const char16_t* Validate(const char16_t* data, const char16_t* term, bool assertOnError);

    // Appends the string id of every leaf reference (one whose coded arguments hold literal
    // runs only), inner references first.
    static const char16_t* GetDecodeIds(const char16_t* data, const char16_t* term, TArray<uint32_t>* ids);

    // Stores the key (0 for none) of the last reference to id; key is untouched when none is.
    static const char16_t* GetKey(const char16_t* data, const char16_t* term, uint32_t id, uint64_t* key);

    // Copies the segment to out with every leaf reference to id replaced by a literal run of
    // text with its placeholders filled, and appends to ids every reference that becomes a
    // leaf. Null, with nothing written, when text holds a word below STRING_CHAR_FIRST,
    // which no literal run can carry.
    static const char16_t* Substitute(const char16_t* data, const char16_t* term, uint32_t id, const char16_t* text,
                                      TArray<char16_t>* out, TArray<uint32_t>* ids);

    // Copies the segment to out with each numeric argument of a slot in [firstSlot, lastSlot]
    // (at most three slots) replaced by a coded argument holding func(value), or by an empty
    // literal argument when func returns null. The output is not checked.
    static const char16_t* Transform(const char16_t* data, const char16_t* term, int firstSlot, int lastSlot,
                                     TextTransformFunc func, TArray<char16_t>* out);
};
