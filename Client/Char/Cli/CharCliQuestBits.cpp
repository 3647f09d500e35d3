#include "Client/Char/Cli/CharCliQuestBits.h"

#include <vector>

static std::vector<uint32_t> s_questBits;

const uint32_t* CharCliGetQuestBits(uint32_t* count) {
    *count = (uint32_t)s_questBits.size();
    return s_questBits.data();
}

void CharCliSetQuestBits(uint32_t count, const uint32_t* words) {
    if (!words)
        count = 0;
    s_questBits.assign(words, words + count);
}
