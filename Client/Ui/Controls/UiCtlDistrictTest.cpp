#include "Client/Ui/Controls/UiCtlDistrict.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t Best(int32_t territory, int32_t language) {
    return UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_BEST, 0);
}
uint32_t Number(int32_t territory, int32_t language, int32_t n) {
    return UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_NUMBER, n);
}
const uint32_t DIALOG = UI_DISTRICT_ENTRY_DIALOG_CODE;

TEST(UiCtlDistrict, TerritoriesRegionsAndLanguages) {
    struct Case {
        int32_t territory;
        int32_t region;
        int32_t language;  // of the territory, asked with 0
        int32_t back;      // the territory the region and language lead back to
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 3, 1, 1}, {2, 4, 0, 2}, {3, 3, 6, 3}, {4, 3, 8, 4}, {5, 2, 7, 5}, {6, 1, 7, 6}, {-2, 5, 0, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiCtlDistrictRegionOf(c.territory), c.region) << c.territory;
        EXPECT_EQ(UiCtlDistrictFixedLanguage(c.territory, 0), c.language) << c.territory;
        EXPECT_EQ(UiCtlDistrictTerritoryOf(c.region, c.language), c.back) << c.territory;
    }
    EXPECT_EQ(UiCtlDistrictTerritoryOf(3, 0), 7);  // region 3 has no language 0
    EXPECT_EQ(UiCtlDistrictTerritoryOf(6, 0), 7);
}

TEST(UiCtlDistrict, ATerritoryOutsideTheTableIsLoggedAndTakenAsNone) {
    TestLogLines log;
    for (int32_t territory : {8, 100, -1, -3}) {
        EXPECT_EQ(UiCtlDistrictRegionOf(territory), UI_DISTRICT_REGIONS) << territory;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << territory;
    }
    EXPECT_EQ(UiCtlDistrictRegionOf(UI_DISTRICT_TERRITORY_NONE), UI_DISTRICT_REGIONS);  // none is not an error
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST(UiCtlDistrict, EntryCodesCarryTheirFields) {
    EXPECT_EQ(UiCtlDistrictCode(7, 18, UI_DISTRICT_ENTRY_DIALOG, 0), UI_DISTRICT_ENTRY_DIALOG_CODE);
    EXPECT_EQ(Best(-2, 0), 0xFFFFFE00u << 16);
    for (uint32_t code : {Best(-2, 0), Number(2, 10, 4095), Number(0, 0, 1), DIALOG}) {
        UiDistrictEntryFields f = UiCtlDistrictDecode(code);
        EXPECT_EQ(UiCtlDistrictCode(f.territory, f.language, f.kind, f.number), code);
    }
    UiDistrictEntryFields f = UiCtlDistrictDecode(Best(-2, 3));
    EXPECT_EQ(f.territory, -2);
    EXPECT_EQ(f.language, 3);
}

UiDistrictListInput Input(UiDistrict current, int32_t home = 0) {
    UiDistrictListInput input = {};
    input.current = current;
    input.shown = current;
    input.homeTerritory = home;
    input.textLanguage = 0;
    input.lastTerritory = 7;
    input.lastLanguage = 18;
    return input;
}

TEST(UiCtlDistrict, TheListOffersWhatTheHomeTerritoryMayUse) {
    struct Case {
        const char* what;
        UiDistrictListInput input;
        std::vector<uint32_t> codes;
    };
    UiDistrictListInput known = Input({100, 0, 0, 2});
    known.countsKnown = true;
    known.counts[0] = 3;
    UiDistrictListInput larger = known;
    larger.current.instance = larger.shown.instance = 7;
    UiDistrictListInput american = Input({100, 2, 0, 0}, 2);
    american.textLanguage = 3;
    UiDistrictListInput shown = Input({100, 0, 0, 0});
    shown.shown = {100, 2, 4, 0};
    UiDistrictListInput lastValid = Input({100, -2, 0, 0});
    lastValid.lastTerritory = 2;
    lastValid.lastLanguage = 3;
    UiDistrictListInput lastInvalid = lastValid;
    lastInvalid.lastTerritory = 9;
    lastInvalid.textLanguage = 4;
    lastInvalid.homeTerritory = 2;
    UiDistrictListInput outpost = Input({100, 0, 0, 0});
    outpost.outpostMap = true;
    const Case cases[] = {
        {"counts unknown", Input({100, 0, 0, 0}), {Best(0, 0), Number(0, 0, 1), Best(-2, 0), DIALOG}},
        {"counts known", known, {Best(0, 0), Number(0, 0, 1), Number(0, 0, 2), Number(0, 0, 3), Best(-2, 0), DIALOG}},
        {"a larger current number",
         larger,
         {Best(0, 0), Number(0, 0, 1), Number(0, 0, 2), Number(0, 0, 3), Number(0, 0, 7), Best(-2, 0), DIALOG}},
        {"the text language", american, {Best(2, 0), Number(2, 0, 1), Best(2, 3), Best(-2, 0), DIALOG}},
        {"a shown district elsewhere", shown, {Best(0, 0), Number(0, 0, 1), Best(2, 4), Best(-2, 0), DIALOG}},
        {"international, last district kept", lastValid, {Best(-2, 0), Number(-2, 0, 1), Best(2, 3), DIALOG}},
        {"international, last district unusable", lastInvalid, {Best(-2, 0), Number(-2, 0, 1), Best(2, 4), DIALOG}},
        {"home 5", Input({100, 5, 0, 0}, 5), {Best(5, 0), Number(5, 0, 1)}},
        {"home 6", Input({100, 6, 0, 0}, 6), {Best(6, 0), Number(6, 0, 1)}},
        {"an outpost map", outpost, {Best(0, 0), Number(0, 0, 1)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiCtlDistrictEntries(c.input), c.codes) << c.what;
}

TEST(UiCtlDistrict, ChoicesCarryNumberZeroForALanguageWithoutADistrict) {
    const UiDistrict choice = {100, 2, 5, 3};
    EXPECT_EQ(UiCtlDistrictAdjust(choice, true, 0).instance, 0);
    EXPECT_EQ(UiCtlDistrictAdjust(choice, true, 2).instance, 3);
    EXPECT_EQ(UiCtlDistrictAdjust(choice, false, 0).instance, 3);
}

TEST(UiCtlDistrict, DialogListsFollowTheHomeTerritory) {
    struct Case {
        int32_t home;
        std::vector<int32_t> regions;
    };
    const Case cases[] = {{0, {0, 4, 3, 5}}, {1, {0, 4, 3, 5}}, {5, {2}}, {6, {1}}};
    for (const Case& c : cases)
        EXPECT_EQ(UiCtlDistrictDialogRegions(c.home), c.regions) << c.home;
    EXPECT_EQ(UiCtlDistrictDialogLanguages(3, 0), (std::vector<int32_t>{1, 6, 8}));
    EXPECT_EQ(UiCtlDistrictDialogLanguages(4, 0), (std::vector<int32_t>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(UiCtlDistrictDialogLanguages(5, 0), (std::vector<int32_t>{0}));
    EXPECT_EQ(UiCtlDistrictDialogLanguages(2, 5), (std::vector<int32_t>{7}));
    EXPECT_TRUE(UiCtlDistrictDialogLanguages(2, 0).empty());
}

}  // namespace
