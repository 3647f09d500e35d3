#pragma once
// The chat word filter: words of a fixed list are masked with '-' in place, by filter
// level (1-3; other levels filter nothing).

#include <stdint.h>

struct ConstFilterChatNode {
    uint16_t character;   // as the filter normalises text
    uint16_t firstChild;
    uint16_t childCount;
    uint8_t action[3];    // per level, when a match ends here (CONST_FILTER_ACTION_*)
    uint8_t unused;
};
static_assert(sizeof(ConstFilterChatNode) == 10, "the table's nodes are 10 bytes");

enum : uint8_t {
    CONST_FILTER_ACTION_NONE = 0,
    CONST_FILTER_ACTION_NO_SPACE = 1,     // the matched text holds no space
    CONST_FILTER_ACTION_ALWAYS = 2,
    CONST_FILTER_ACTION_WORD_START = 3,   // begins at a word start, holds no space
    CONST_FILTER_ACTION_WHOLE_WORD = 4,   // as 3, and a space or the end follows
};

constexpr unsigned CONST_FILTER_CURSORS = 17;

void ConstFilterChatApply(char16_t* text, unsigned level);
