#include "Client/Ui/Controls/UiCtlDistrict.h"

#include "Base/Rtl/Log.h"
#include "Net/GameLib/GmDistrict.h"

#include <algorithm>

namespace {

constexpr int32_t REGION_NONE = UI_DISTRICT_REGIONS;
constexpr int32_t TERRITORY_NONE = UI_DISTRICT_TERRITORIES;
// The order in which other territories are offered.
const int32_t OTHER_TERRITORIES[] = {0, 2, 1, 4, 3, 6, 5, UI_DISTRICT_TERRITORY_INTERNATIONAL};
const int32_t DIALOG_REGIONS[] = {0, 4, 3, 1, 2, UI_DISTRICT_REGION_INTERNATIONAL};

bool MayUse(int32_t homeTerritory, int32_t territory) {
    return GmDistrictRegionMatches(homeTerritory, territory);
}

// The languages a territory's districts run in: its fixed one, else the library's list.
std::vector<int32_t> TerritoryLanguages(int32_t territory) {
    int32_t fixed = UiCtlDistrictFixedLanguage(territory, -1);
    if (fixed >= 0)
        return {fixed};
    unsigned count = 0;
    const unsigned* languages = GmDistrictLanguages(territory, &count);
    return std::vector<int32_t>(languages, languages + count);
}

int32_t ValidLanguage(int32_t territory, int32_t language) {
    return language < 0 ? 0 : (int32_t)GmDistrictValidLanguage(territory, (unsigned)language);
}

}  // namespace

bool operator==(const UiDistrict& a, const UiDistrict& b) {
    return a.mission == b.mission && a.territory == b.territory && a.language == b.language &&
           a.instance == b.instance;
}

int32_t UiCtlDistrictRegionOf(int32_t territory) {
    switch (territory) {
        case 0: return 0;
        case 1:
        case 3:
        case 4: return 3;
        case 2: return 4;
        case 5: return 2;
        case 6: return 1;
        case UI_DISTRICT_TERRITORY_INTERNATIONAL: return UI_DISTRICT_REGION_INTERNATIONAL;
        case TERRITORY_NONE: return REGION_NONE;
        default:
            LogWrite(LOG_TYPE_ERROR, "District territory %d is outside the region table; taken as none", territory);
            return REGION_NONE;
    }
}

int32_t UiCtlDistrictTerritoryOf(int32_t region, int32_t language) {
    switch (region) {
        case 0: return 0;
        case 1: return 6;
        case 2: return 5;
        case 3: return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : TERRITORY_NONE;
        case 4: return 2;
        case UI_DISTRICT_REGION_INTERNATIONAL: return UI_DISTRICT_TERRITORY_INTERNATIONAL;
        default: return TERRITORY_NONE;
    }
}

int32_t UiCtlDistrictFixedLanguage(int32_t territory, int32_t language) {
    switch (territory) {
        case 1: return 1;
        case 3: return 6;
        case 4: return 8;
        case 5:
        case 6: return 7;
        default: return language;
    }
}

uint32_t UiCtlDistrictRegionTextId(int32_t region) {
    switch (region) {
        case 0: return 68161;
        case 1:
        case 2:
        case 3: return 68162;
        case 4: return 68163;
        case UI_DISTRICT_REGION_INTERNATIONAL: return 68164;
        default: return 3;
    }
}

uint32_t UiCtlDistrictCode(int32_t territory, int32_t language, uint32_t kind, int32_t number) {
    return ((uint32_t)(uint8_t)territory << 24) | ((uint32_t)(uint8_t)language << 16) | ((kind & 0xF) << 12) |
           ((uint32_t)number & UI_DISTRICT_NUMBER_MAX);
}

UiDistrictEntryFields UiCtlDistrictDecode(uint32_t code) {
    return {(int8_t)(code >> 24), (int8_t)(code >> 16), (code >> 12) & 0xF, (int32_t)(code & UI_DISTRICT_NUMBER_MAX)};
}

uint32_t UiCtlDistrictNumberCount(const UiDistrictListInput& input, int32_t language) {
    if (!input.countsKnown || language < 0 || language >= UI_DISTRICT_LANGUAGES)
        return 1;
    return std::max<uint32_t>(1, input.counts[language]);
}

std::vector<uint32_t> UiCtlDistrictEntries(const UiDistrictListInput& input) {
    std::vector<uint32_t> codes;
    const UiDistrict& current = input.current;
    const UiDistrict& shown = input.shown;
    codes.push_back(UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_BEST, 0));
    int32_t count = (int32_t)UiCtlDistrictNumberCount(input, current.language);
    for (int32_t n = 1; n <= count; ++n)
        codes.push_back(UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_NUMBER, n));
    // A number the counts do not know of yet (or one too large to code) is still the player's.
    if (current.instance > count && current.instance <= UI_DISTRICT_NUMBER_MAX)
        codes.push_back(
            UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_NUMBER, current.instance));

    bool shownDiffers = shown.territory != current.territory || shown.language != current.language ||
                        (shown.instance > count && shown.instance != current.instance);
    if (shownDiffers && shown.mission != UI_DISTRICT_MISSION_NONE && shown.instance >= 0 &&
        shown.instance <= UI_DISTRICT_NUMBER_MAX)
        codes.push_back(UiCtlDistrictCode(shown.territory, shown.language,
                                          shown.instance ? UI_DISTRICT_ENTRY_NUMBER : UI_DISTRICT_ENTRY_BEST,
                                          shown.instance));

    for (int32_t language : TerritoryLanguages(current.territory))
        if (language != current.language && (language == 0 || language == input.textLanguage))
            codes.push_back(UiCtlDistrictCode(current.territory, language, UI_DISTRICT_ENTRY_BEST, 0));

    bool mayInternational = MayUse(input.homeTerritory, UI_DISTRICT_TERRITORY_INTERNATIONAL);
    if (input.outpostMap && mayInternational)
        return codes;
    bool found = false;
    for (int32_t territory : OTHER_TERRITORIES) {
        if (!MayUse(input.homeTerritory, territory))
            continue;
        std::vector<int32_t> languages = TerritoryLanguages(territory);
        bool otherLanguage = std::any_of(languages.begin(), languages.end(),
                                         [&](int32_t language) { return language != current.language; });
        if (territory != current.territory || otherLanguage) {
            found = true;
            break;
        }
    }
    if (!found)
        return codes;
    if (current.territory == UI_DISTRICT_TERRITORY_INTERNATIONAL) {
        int32_t territory = input.lastTerritory, language = input.lastLanguage;
        bool usable = territory >= 0 && territory < TERRITORY_NONE && language >= 0 && language < 11 &&
                      MayUse(input.homeTerritory, territory) && ValidLanguage(territory, language) == language;
        if (!usable) {
            territory = input.homeTerritory;
            language = ValidLanguage(territory, input.textLanguage);
        }
        codes.push_back(UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_BEST, 0));
    } else if (mayInternational) {
        int32_t language = ValidLanguage(UI_DISTRICT_TERRITORY_INTERNATIONAL, 0);
        codes.push_back(UiCtlDistrictCode(UI_DISTRICT_TERRITORY_INTERNATIONAL, language, UI_DISTRICT_ENTRY_BEST, 0));
    }
    codes.push_back(UI_DISTRICT_ENTRY_DIALOG_CODE);
    return codes;
}

UiDistrict UiCtlDistrictAdjust(const UiDistrict& choice, bool countsKnown, uint32_t languageCount) {
    UiDistrict adjusted = choice;
    if (countsKnown && languageCount == 0)
        adjusted.instance = 0;
    return adjusted;
}

std::vector<int32_t> UiCtlDistrictDialogRegions(int32_t homeTerritory) {
    bool usable[UI_DISTRICT_REGIONS] = {};
    for (int32_t territory = TERRITORY_NONE - 1; territory >= 0; --territory)
        if (MayUse(homeTerritory, territory))
            usable[UiCtlDistrictRegionOf(territory)] = true;
    usable[UI_DISTRICT_REGION_INTERNATIONAL] = MayUse(homeTerritory, UI_DISTRICT_TERRITORY_INTERNATIONAL);
    std::vector<int32_t> regions;
    for (int32_t region : DIALOG_REGIONS)
        if (usable[region])
            regions.push_back(region);
    return regions;
}

std::vector<int32_t> UiCtlDistrictDialogLanguages(int32_t region, int32_t homeTerritory) {
    if (region == UI_DISTRICT_REGION_INTERNATIONAL)
        return {0};
    std::vector<int32_t> languages;
    for (int32_t territory = 0; territory < TERRITORY_NONE; ++territory) {
        if (UiCtlDistrictRegionOf(territory) != region || !MayUse(homeTerritory, territory))
            continue;
        for (int32_t language : TerritoryLanguages(territory))
            if (std::find(languages.begin(), languages.end(), language) == languages.end())
                languages.push_back(language);
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}
