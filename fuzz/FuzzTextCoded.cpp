// Coded text as the game server sends it: TextValidateCoded and TextTransformCoded must
// answer without stopping, and text the validator accepts must pass the decoder's asserting
// walks (ids, keys, substitution passes) and stay valid through them.
// Input: little-endian 16-bit words; a 0 word ends the text as received, and the whole range
// is also tried as a decoder's working buffer.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static PropContext* s_context;

// Odd player ids have a name: a reference with a literal argument.
static const char16_t* NameOf(uint32_t player) {
    static const char16_t s_name[] = {0x8101, 0x0100, 0x0107, u'N', u'a', u'm', u'e', TERM_INTERMEDIATE, 0};
    return (player & 1) ? s_name : nullptr;
}

static void Check(bool condition) {
    if (!condition)
        abort();
}

static bool HasControlWord(const char16_t* text) {
    for (; *text; ++text)
        if (*text < STRING_CHAR_FIRST)
            return true;
    return false;
}

static bool IsValid(const TArray<char16_t>& words) {
    return CParser::Validate(words.Ptr(), words.Term(), false) == words.Term();
}

// The decoder's loop: fetch the first listed id, substitute it, until every reference is text.
static void Decode(const TArray<char16_t>& words, const char16_t* inputText) {
    TArray<char16_t> current(TEXT_BUFFER_GROWTH_STEP);
    current.Add(words.Ptr(), words.Count());
    for (unsigned pass = 0; pass < 16; ++pass) {
        TArray<uint32_t> ids;
        Check(CParser::GetDecodeIds(current.Ptr(), current.Term(), &ids) == current.Term());
        if (!ids.Count())
            return;
        uint64_t key = 0;
        Check(CParser::GetKey(current.Ptr(), current.Term(), ids[0], &key) == current.Term());

        const char16_t* text = (pass & 1) ? u"%str1%<%num1%>[%str2%]%%%num6%" : inputText;
        TArray<char16_t> out(TEXT_BUFFER_GROWTH_STEP);
        TArray<uint32_t> next;
        const char16_t* end = CParser::Substitute(current.Ptr(), current.Term(), ids[0], text, &out, &next);
        if (!end) {
            Check(HasControlWord(text));
            return;
        }
        Check(end == current.Term());
        Check(IsValid(out));
        current = std::move(out);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!s_context) {
        s_context = PropContextCreate(0);
        PropContextSet(s_context);
    }
    unsigned count = (unsigned)(size / 2);
    TArray<char16_t> words(TEXT_BUFFER_GROWTH_STEP);
    words.SetCount(count + 1);
    for (unsigned i = 0; i < count; ++i)
        words[i] = (char16_t)(data[2 * i] | data[2 * i + 1] << 8);
    words[count] = TERM_FINAL;

    const char16_t* received = words.Ptr();
    bool valid = TextValidateCoded(received);
    const char16_t* result = TextTransformCoded(received, TEXT_PARAM_PLAYER1, TEXT_PARAM_PLAYER3, NameOf);
    const char16_t* resultTerm = result + StrLen(result) + 1;
    Check(CParser::Validate(result, resultTerm, false) == resultTerm);
    if (valid)
        Check(TextValidateCoded(result));

    if (IsValid(words))
        Decode(words, received);
    TextFreeScratchBuffers();
    return 0;
}
