#pragma once
// The three texts of each chapter: the character screens' (1), the chapter's name in the
// skill lists' grouping (2; chapter 0 there uses text 888 instead) and the skill, item,
// character and map windows' (3).

#include <stdint.h>

constexpr unsigned CHAPTERS = 6;

struct ConstChapterText {
    uint32_t first;
    uint32_t second;
    uint32_t third;
};

uint32_t ConstChapterGetValue1(unsigned chapter);
uint32_t ConstChapterGetValue2(unsigned chapter);
uint32_t ConstChapterGetValue3(unsigned chapter);
