// The fix-up pass over server text: any text the decoder can hand on (characters from
// STRING_CHAR_FIRST up and the markers of its literal runs) is fixed up in every language,
// for either sex, without stopping; the span array is empty again, and the text written is
// terminated once, free of run markers, and at most twice as long as what was read.
// Input: UTF-8 text; units below STRING_CHAR_FIRST other than the run markers become blanks.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextFixup.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

// The languages with rules of their own, and one without.
static const uint32_t FUZZ_LANGUAGES[] = {0, 1, 2, 3, 4, 5, 10};

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<char16_t> text(size + 1);
    unsigned units = StrUtf8ToUtf16N(text.data(), (unsigned)text.size(), (const char*)data, (unsigned)size);
    Check(units < text.size());
    text.resize(units);
    for (char16_t& c : text)
        if (c < STRING_CHAR_FIRST && c != TERM_INTERMEDIATE && c != CONCAT_LITERAL)
            c = u' ';
    text.push_back(0);

    static CTextFixup s_fixup;
    for (uint32_t language : FUZZ_LANGUAGES) {
        for (uint32_t playerSex = 0; playerSex < 2; ++playerSex) {
            TArray<char16_t> out;
            s_fixup.Process(&out, text.data(), language, playerSex);
            Check(!s_fixup.m_spanArray.Count());
            Check(out.Count() >= 1 && out.Count() - 1 <= 2 * units);
            for (unsigned i = 0; i + 1 < out.Count(); ++i)
                Check(out[i] >= STRING_CHAR_FIRST);
            Check(out[out.Count() - 1] == 0);
        }
    }
    return 0;
}
