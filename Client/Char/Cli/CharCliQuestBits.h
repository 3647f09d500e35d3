#pragma once
// The character's quest bit set as the server last sent it: the words and their count
// (valid until the next set arrives).

#include <stdint.h>

const uint32_t* CharCliGetQuestBits(uint32_t* count);
void CharCliSetQuestBits(uint32_t count, const uint32_t* words);
