#include "Net/GameLib/GmChatText.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Services/StrChar.h"

constexpr int RANGE_CONTROL = 0;
constexpr int RANGE_IDEOGRAPHS = 11;

struct ChatLanguage {
    uint32_t ranges;      // bit n allows the code-point range of index n
    uint8_t ideographs;   // language bits an ideograph's mask must meet
};

static const ChatLanguage CHAT_LANGUAGES[CHAT_TEXT_LANGUAGES] = {
    {0x1E, 0},
    {0x17C76, 0x03},  // Korean
    {0x1E, 0},
    {0x16A76, 0x10},  // traditional Chinese
    {0x1E9FE, 0x0C},  // Japanese
    {0x16856, 0xC0},  // simplified Chinese
    {0x16856, 0xC0},
    {0xFFFFFFFF, 0xFF},
};

// Chat text tends to repeat characters, so the last lookup is kept; each thread has its own.
static thread_local char16_t t_lastChar = 0;
static thread_local int t_lastIndex = RANGE_CONTROL;

static int RangeIndex(char16_t c) {
    if (c != t_lastChar) {
        t_lastIndex = StrCharRangeIndex(c);
        t_lastChar = c;
    }
    return t_lastIndex;
}

unsigned GmChatTextCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned languageIndex,
                         bool unfiltered, unsigned* failureFlags) {
    ASSERT(maxDstChars);
    const ChatLanguage& language = CHAT_LANGUAGES[languageIndex < CHAT_TEXT_LANGUAGES ? languageIndex : 0];
    unsigned failure = 0;
    unsigned n = 0;
    for (; src[n]; ++n) {
        if (n + 1 == maxDstChars) {
            failure |= CHAT_TEXT_FAIL_TOO_LONG;
            break;
        }
        char16_t c = src[n];
        if (!unfiltered) {
            int index = RangeIndex(c);
            if (index < 0 || index == RANGE_CONTROL) {
                c = u'#';
                failure |= CHAT_TEXT_FAIL_CONTROL;
            } else if (index == RANGE_IDEOGRAPHS ? !(StrCjkCharMask(c) & language.ideographs)
                                                 : !(language.ranges & (1u << index))) {
                c = u'#';
                failure |= CHAT_TEXT_FAIL_LANGUAGE;
            }
        }
        dst[n] = c;
    }
    dst[n] = 0;
    *failureFlags = failure;
    return failure ? CHAT_TEXT_FAILED : 0;
}
