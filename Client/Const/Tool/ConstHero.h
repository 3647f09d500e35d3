#pragma once
// The heroes an account can unlock.

#include <stdint.h>

constexpr unsigned CONST_HEROES = 38;  // hero 0 is no hero

struct ConstHeroClientData {
    uint32_t hero;
    uint32_t price;    // of the account's hero-unlock balance
    uint32_t picture;  // file id
    uint32_t name;     // text ids
    uint32_t text2;
    uint32_t text3;
};

const ConstHeroClientData* ConstHeroGetData(unsigned hero);
// For a hero from outside (the servers): null when it names no hero.
const ConstHeroClientData* ConstHeroFindData(uint32_t hero);
