#pragma once
// The licence agreement of each territory, by the account's home region 0 to 6.

#include <stdint.h>

constexpr unsigned CONST_EULA_TERRITORIES = 7;
constexpr unsigned CONST_EULA_LANGUAGES = 11;

struct ConstEulaData {
    uint32_t territory;
    uint32_t version;  // 0 would show no agreement
    const char16_t* files[CONST_EULA_LANGUAGES];  // archive paths, per text language 0 to 10
};

const ConstEulaData* ConstEulaGet(unsigned territory);
// For a home region from the servers: null when it names no territory.
const ConstEulaData* ConstEulaFind(uint32_t homeRegion);
