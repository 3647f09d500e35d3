#include "Base/Services/StrChar.h"

extern const uint8_t STR_CJK_MASKS[STR_CJK_COUNT];

struct CharRange {
    char16_t first;
    char16_t last;
};

static const CharRange NAME_LETTER_RANGES[] = {
    {u'A', u'Z'},       {u'a', u'z'},       {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3041, 0x3094},
    {0x30A1, 0x30FE},   {0x3105, 0x3129},   {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    {0xF900, 0xFA6A},   {0xFF21, 0xFF3A},   {0xFF41, 0xFF5A},
};

// In index order, ascending.
static const CharRange CHAR_RANGES[] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5}, {0x2100, 0x266A},
    {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5},
    {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64}, {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

bool StrIsNameLetter(char16_t unit) {
    for (const CharRange& range : NAME_LETTER_RANGES) {
        if (unit >= range.first && unit <= range.last)
            return true;
    }
    return false;
}

char16_t StrCharToLowerAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? (char16_t)(unit + 32) : unit;
}

char16_t StrCharToUpperAscii(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? (char16_t)(unit - 32) : unit;
}

int StrCharRangeIndex(char16_t unit) {
    unsigned lo = 0, hi = sizeof(CHAR_RANGES) / sizeof(CHAR_RANGES[0]);
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (unit < CHAR_RANGES[mid].first)
            hi = mid;
        else if (unit > CHAR_RANGES[mid].last)
            lo = mid + 1;
        else
            return (int)mid;
    }
    return -1;
}

uint8_t StrCjkCharMask(char16_t unit) {
    return unit >= STR_CJK_FIRST && unit <= STR_CJK_LAST ? STR_CJK_MASKS[unit - STR_CJK_FIRST] : 0;
}
