#pragma once
// District regions (0-6) and the languages each offers.

#include <stdint.h>

constexpr unsigned DISTRICT_REGIONS = 7;
constexpr int DISTRICT_REGION_ANY = -2;

// Whether other (or DISTRICT_REGION_ANY) is in region's group; regions 0-4 form one group,
// 5 and 6 are each alone.
bool GmDistrictRegionMatches(int region, int other);
// The language when the region offers it, else 0.
unsigned GmDistrictValidLanguage(int region, unsigned language);
const unsigned* GmDistrictLanguages(int region, unsigned* count);
