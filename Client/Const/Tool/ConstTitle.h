#pragma once
// The titles a character can hold.

#include <stdint.h>

constexpr unsigned CONST_TITLES = 48;  // title 48 is no title

struct ConstTitleClientData {
    uint32_t flag;   // 0 or 1
    uint32_t title;
    uint32_t name;   // text id
};

const ConstTitleClientData* ConstTitleGetData(unsigned title);
// For a title from outside (the servers): null when it names no title.
const ConstTitleClientData* ConstTitleFindData(uint32_t title);
