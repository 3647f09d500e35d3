#include "Client/Const/Programmer/ConstChar.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/Text/Text.h"

#include "Client/Const/Gen/ConstChar.inc"

static_assert(arrsize(s_charCondition) == CHAR_CONDITIONS && arrsize(s_charDamage) == CHAR_DAMAGE_TYPES);
static_assert(arrsize(s_charFaction) == CHAR_FACTIONS && arrsize(s_charKind) == CHAR_KINDS);
static_assert(arrsize(s_charKindSlaying) == CHAR_KINDS && arrsize(s_charMissionMedal) == CHAR_MISSION_MEDALS);
static_assert(arrsize(s_charProfession) == CHAR_PROFESSIONS && arrsize(s_charProfessionAbbrev) == CHAR_PROFESSIONS);
static_assert(arrsize(s_profChapter) == CHAR_PROFESSIONS);
static_assert(arrsize(s_country) == CONST_CHAR_COUNTRIES && arrsize(s_state) == CONST_CHAR_STATES);

// The first rotation week begins 2001-06-04 15:00, in minutes since 2001-01-01.
constexpr uint32_t WEEKLY_START_MINUTES = 222660;
constexpr uint32_t MINUTES_PER_WEEK = 10080;

uint32_t ConstCharGetConditionTextId(unsigned condition) {
    ASSERT(condition < arrsize(s_charCondition));
    return s_charCondition[condition];
}

uint32_t ConstCharGetDamagePrefixTextId(unsigned damage) {
    ASSERT(damage < arrsize(s_charDamage));
    return s_charDamage[damage].prefix;
}

uint32_t ConstCharGetDamageTextId(unsigned damage) {
    ASSERT(damage < arrsize(s_charDamage));
    return s_charDamage[damage].name;
}

uint32_t ConstCharGetFactionTextId(unsigned faction) {
    ASSERT(faction < arrsize(s_charFaction));
    return s_charFaction[faction];
}

uint32_t ConstCharGetKindTextId(unsigned kind) {
    ASSERT(kind < arrsize(s_charKind));
    return s_charKind[kind];
}

uint32_t ConstCharGetKindSlayingTextId(unsigned kind) {
    ASSERT(kind < arrsize(s_charKindSlaying));
    return s_charKindSlaying[kind];
}

uint32_t ConstCharGetMissionMedalTextId(unsigned missionMedal) {
    ASSERT(missionMedal != CHAR_MISSION_MEDAL_NONE);
    ASSERT(missionMedal < arrsize(s_charMissionMedal));
    return s_charMissionMedal[missionMedal];
}

uint32_t ConstCharGetProfessionTextId(unsigned profession) {
    ASSERT(profession < arrsize(s_charProfession));
    return s_charProfession[profession].name;
}

uint32_t ConstCharGetProfessionAbbrevTextId(unsigned profession) {
    ASSERT(profession < arrsize(s_charProfessionAbbrev));
    return s_charProfessionAbbrev[profession];
}

uint32_t ConstCharGetProfessionTextId3(unsigned profession) {
    ASSERT(profession < arrsize(s_charProfession));
    return s_charProfession[profession].third;
}

uint32_t ConstCharGetProfessionChapter(unsigned profession) {
    ASSERT(profession < arrsize(s_profChapter));
    return s_profChapter[profession];
}

uint32_t ConstCharGetKindValue(unsigned id) {
    ASSERT(id < 8);
    return id + 28;
}

bool ConstCharIsNonTag(uint32_t tag) {
    return tag == 0x6e6f6e63 || tag == 0x6e6f6e6e;
}

static uint32_t CurrentWeek() {
    return (TimeGetMinutes() - WEEKLY_START_MINUTES) / MINUTES_PER_WEEK;
}

uint32_t ConstCharGetWeeklyValue() {
    return s_weeklyRotation1[CurrentWeek() % arrsize(s_weeklyRotation1)];
}

uint32_t ConstCharGetWeeklyValue2() {
    return s_weeklyRotation2[CurrentWeek() % arrsize(s_weeklyRotation2)];
}

const char16_t* ConstCharGetCountryCode(unsigned index) {
    return index < arrsize(s_country) ? s_country[index].code : nullptr;
}

const char16_t* ConstCharGetStateCode(unsigned index) {
    return index < arrsize(s_state) ? s_state[index].code : nullptr;
}

const char16_t* ConstCharGetCountryName(unsigned index) {
    return index < arrsize(s_country) ? TextBuildCoded(s_country[index].name) : nullptr;
}

const char16_t* ConstCharGetStateName(unsigned index) {
    return index < arrsize(s_state) ? TextBuildCoded(s_state[index].name) : nullptr;
}
