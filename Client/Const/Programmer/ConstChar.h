#pragma once
// Names and small facts of the character model: conditions, damage types, factions,
// creature kinds, mission medals and professions as text ids, the chapter of each
// profession, the weekly rotations, and the country and state lists of the account forms.

#include <stdint.h>

constexpr unsigned CHAR_PROFESSIONS = 11;  // profession 0 is none
constexpr unsigned CHAR_CONDITIONS = 9;
constexpr unsigned CHAR_DAMAGE_TYPES = 14;
constexpr unsigned CHAR_FACTIONS = 4;
constexpr unsigned CHAR_KINDS = 12;
constexpr unsigned CHAR_MISSION_MEDALS = 4;
constexpr unsigned CHAR_MISSION_MEDAL_NONE = 0;
constexpr unsigned CONST_CHAR_COUNTRIES = 196;
constexpr unsigned CONST_CHAR_STATES = 61;

struct ConstCharDamage {
    uint32_t prefix;
    uint32_t name;
};

struct ConstCharProfession {
    uint32_t name;
    uint32_t third;
};

struct ConstCharCountry {
    char16_t code[3];  // two letters of ISO 3166-1 (states: of their postal codes)
    uint32_t name;     // text id
};

uint32_t ConstCharGetConditionTextId(unsigned condition);
uint32_t ConstCharGetDamagePrefixTextId(unsigned damage);
uint32_t ConstCharGetDamageTextId(unsigned damage);
uint32_t ConstCharGetFactionTextId(unsigned faction);
uint32_t ConstCharGetKindTextId(unsigned kind);
uint32_t ConstCharGetKindSlayingTextId(unsigned kind);
uint32_t ConstCharGetMissionMedalTextId(unsigned missionMedal);  // 1 to 3
uint32_t ConstCharGetProfessionTextId(unsigned profession);
uint32_t ConstCharGetProfessionAbbrevTextId(unsigned profession);
uint32_t ConstCharGetProfessionTextId3(unsigned profession);
uint32_t ConstCharGetProfessionChapter(unsigned profession);
// id + 28 for an id 0 to 7.
uint32_t ConstCharGetKindValue(unsigned id);
// The four-character codes "nonc" and "nonn", first letter in the high byte.
bool ConstCharIsNonTag(uint32_t tag);

// The value of the current week (from 2001-06-04 15:00) of the first or second rotation.
uint32_t ConstCharGetWeeklyValue();
uint32_t ConstCharGetWeeklyValue2();

// Null for an index past the list.
const char16_t* ConstCharGetCountryCode(unsigned index);
const char16_t* ConstCharGetStateCode(unsigned index);
// Coded text of the name (TextBuildCoded); null for an index past the list.
const char16_t* ConstCharGetCountryName(unsigned index);
const char16_t* ConstCharGetStateName(unsigned index);
