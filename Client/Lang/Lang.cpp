#include "Client/Lang/Lang.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLocale.h"

#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

constexpr unsigned LANG_TABLE_SIZE = 18;
constexpr uint32_t LANG_NO_TEXT = 100298;

struct LangRow {
    uint32_t nameId;
    uint32_t nativeNameId;
    bool audio;
};

static const LangRow s_lang[LANG_TABLE_SIZE] = {
    {2563, 57796, true},   {2564, 57797, true},   {2565, 57798, true},   {2566, 57799, true},
    {2567, 57800, true},   {2568, 57801, true},   {2569, 57802, false},  {2570, 57803, true},
    {57795, 57804, false}, {44179, 57805, false}, {58781, 58782, false}, {LANG_NO_TEXT, LANG_NO_TEXT, false},
    {LANG_NO_TEXT, LANG_NO_TEXT, false}, {LANG_NO_TEXT, LANG_NO_TEXT, false}, {LANG_NO_TEXT, LANG_NO_TEXT, false},
    {LANG_NO_TEXT, LANG_NO_TEXT, false}, {LANG_NO_TEXT, LANG_NO_TEXT, false}, {2572, 57806, false},
};

static const uint32_t s_langEnumLUT[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
static uint32_t s_languageDisplayOrder[arrsize(s_langEnumLUT)];

void LangInitDisplayOrder() {
    const uint32_t system = (uint32_t)OsGetUserLanguage();
    unsigned first = 0;
    for (unsigned i = 0; i < arrsize(s_langEnumLUT); ++i) {
        if (s_langEnumLUT[i] == system)
            first = i;
    }
    unsigned count = 0;
    s_languageDisplayOrder[count++] = s_langEnumLUT[first];
    for (unsigned i = 0; i < arrsize(s_langEnumLUT); ++i) {
        if (i != first)
            s_languageDisplayOrder[count++] = s_langEnumLUT[i];
    }
}

[[maybe_unused]] static const bool s_displayOrderBuilt = (LangInitDisplayOrder(), true);

unsigned LangCount() {
    return arrsize(s_langEnumLUT);
}

uint32_t LangEnumLookup(unsigned index) {
    ASSERT(index < arrsize(s_langEnumLUT));
    return s_languageDisplayOrder[index];
}

bool LangIsSupported(uint32_t language) {
    return language < LANG_TABLE_SIZE && s_lang[language].audio;
}

uint32_t LangResolveAudio(uint32_t language) {
    if (LangIsSupported(language))
        return language;
    const uint32_t system = (uint32_t)OsGetUserLanguage();
    return LangIsSupported(system) ? system : 0;
}

uint32_t LangGetNameId(uint32_t language) {
    return language < LANG_TABLE_SIZE ? s_lang[language].nameId : LANG_NO_TEXT;
}

uint32_t LangGetNativeNameId(uint32_t language) {
    return language < LANG_TABLE_SIZE ? s_lang[language].nativeNameId : LANG_NO_TEXT;
}
