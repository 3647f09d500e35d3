// Card backgrounds by the region of the last map, and the portrait targets' turn: never one
// target for two cards in a frame.

#include "Client/Ui/Char/UiChSelector.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Tests/Support/TestCharEntry.h"

#include <gtest/gtest.h>

#include <set>
#include <string.h>

namespace {

UiChEntry Entry(const std::string& summary, uint32_t bytes) {
    UiChEntry entry;
    entry.summaryBytes = bytes;
    memcpy(entry.summary, summary.data(), summary.size() < sizeof(entry.summary) ? summary.size() : 64);
    return entry;
}

TEST(UiChSelectorTest, BackgroundsFollowTheRegionOfTheLastMap) {
    struct Case {
        uint32_t region, file;
    } cases[] = {{0, 164400},  {1, 164406},  {7, 164404},  {12, 256676},
                 {21, 293931}, {26, 164400}, {27, 164404}, {0xffffffff, 164404}};
    for (const Case& c : cases)
        EXPECT_EQ(UiChSelectorRegionBackground(c.region), c.file) << c.region;
    // Through a character's summary: the region of its map.
    for (uint32_t map : {0u, 248u, 879u}) {
        std::string s = TestCharSummary(0, 1, false, 20, map);
        EXPECT_EQ(UiChSelectorBackgroundFile(Entry(s, (uint32_t)s.size())),
                  UiChSelectorRegionBackground(ConstMissionGetClientData(map)->region))
            << map;
    }

    std::string far = TestCharSummary(0, 1, false, 20, 880);
    EXPECT_EQ(UiChSelectorBackgroundFile(Entry(far, (uint32_t)far.size())), UI_CH_CARD_BACKGROUND_UNKNOWN);
    EXPECT_EQ(UiChSelectorBackgroundFile(Entry(std::string(12, '\xff'), 12)), UI_CH_CARD_BACKGROUND_UNKNOWN);
    std::string near = TestCharSummary(0, 1, false, 20, 0);
    EXPECT_EQ(UiChSelectorBackgroundFile(Entry(near, 65)), UI_CH_CARD_BACKGROUND_UNKNOWN)
        << "a byte count beyond the entry is not read";
}

TEST(UiChSelectorTest, EachFrameUsesEveryTargetAtMostOnce) {
    UiChPortraitTurn turn;
    for (unsigned frame = 0; frame < 3; ++frame) {
        UiChPortraitBeginFrame(&turn);
        std::set<unsigned> used;
        unsigned kept = 0;
        for (unsigned card = 0; card < 11; ++card) {
            unsigned target = UiChPortraitNextTarget(&turn);
            if (target == UI_CH_PORTRAIT_NONE) {
                ++kept;
                continue;
            }
            EXPECT_LT(target, UI_CH_PORTRAIT_TARGETS);
            EXPECT_TRUE(used.insert(target).second) << "target " << target << " twice in frame " << frame;
        }
        EXPECT_EQ(used.size(), UI_CH_PORTRAIT_TARGETS);
        EXPECT_EQ(kept, 3u) << "the cards past the eighth keep their last picture";
    }
    // Fewer cards go on from where the last frame stopped.
    UiChPortraitBeginFrame(&turn);
    unsigned first = UiChPortraitNextTarget(&turn);
    UiChPortraitBeginFrame(&turn);
    EXPECT_EQ(UiChPortraitNextTarget(&turn), (first + 1) % UI_CH_PORTRAIT_TARGETS);
}

}  // namespace
