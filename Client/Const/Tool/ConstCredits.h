#pragma once
// The rows of the credits window's pages.

#include <stdint.h>

struct ConstCreditsRow {
    int32_t page;       // 2, 3 or 4
    uint32_t texts[4];  // text ids, CONST_TEXT_NONE for an empty line
};

// The next row of the page, or null after its last. Start with *cursor = 0.
const ConstCreditsRow* ConstCreditsNext(int32_t page, unsigned* cursor);
