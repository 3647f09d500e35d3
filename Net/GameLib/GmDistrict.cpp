#include "Net/GameLib/GmDistrict.h"

static const unsigned DISTRICT_GROUP[DISTRICT_REGIONS] = {0, 0, 0, 0, 0, 5, 6};

static const unsigned REGION_2_LANGUAGES[] = {0, 2, 3, 4, 5, 9, 10};
static const unsigned DEFAULT_LANGUAGES[] = {0};
constexpr int REGION_WITH_LANGUAGES = 2;

bool GmDistrictRegionMatches(int region, int other) {
    if (region < 0 || region >= (int)DISTRICT_REGIONS)
        return false;
    if (other == DISTRICT_REGION_ANY)
        return DISTRICT_GROUP[region] == 0;
    return other >= 0 && other < (int)DISTRICT_REGIONS && DISTRICT_GROUP[other] == DISTRICT_GROUP[region];
}

const unsigned* GmDistrictLanguages(int region, unsigned* count) {
    if (region == REGION_WITH_LANGUAGES) {
        *count = sizeof(REGION_2_LANGUAGES) / sizeof(REGION_2_LANGUAGES[0]);
        return REGION_2_LANGUAGES;
    }
    *count = 1;
    return DEFAULT_LANGUAGES;
}

unsigned GmDistrictValidLanguage(int region, unsigned language) {
    unsigned count;
    const unsigned* languages = GmDistrictLanguages(region, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (languages[i] == language)
            return language;
    }
    return 0;
}
