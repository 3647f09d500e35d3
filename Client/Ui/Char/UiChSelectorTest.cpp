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

TEST(UiChSelectorTest, ThePortraitLooksAtTheHeadFromInFrontAndBelow) {
    Vec3 eye;
    UiChPortraitEye({10, -20, -60}, &eye);
    EXPECT_FLOAT_EQ(eye.x, 10);
    EXPECT_FLOAT_EQ(eye.y, 57.077f);
    EXPECT_FLOAT_EQ(eye.z, -32.272f) << "z runs down: the eye is below the head";
}

TEST(UiChSelectorTest, TheShelfSpansTheFootWithCapsThatMeetWhenNarrow) {
    struct Case {
        float w;
        float xs[4];
        float capU;
    } cases[] = {
        {1280, {0, 502, 778, 1280}, 0.98046875f},
        {1004, {0, 502, 502, 1004}, 0.98046875f},
        {800, {0, 400, 400, 800}, 400.0f / 502},
    };
    for (const Case& c : cases) {
        float v[UI_CH_SHELF_VERTICES * 5];
        uint16_t indices[UI_CH_SHELF_INDICES];
        UiChShelfGeometry(c.w, v, indices);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[5 * i], c.xs[i]) << c.w << " vertex " << i;
            EXPECT_FLOAT_EQ(v[5 * (4 + i)], c.xs[i]) << c.w << " vertex " << 4 + i;
            EXPECT_FLOAT_EQ(v[5 * i + 1], 256) << c.w;
            EXPECT_FLOAT_EQ(v[5 * (4 + i) + 1], 0) << c.w << ": along the foot";
            EXPECT_FLOAT_EQ(v[5 * i + 4], 0.998046875f);
            EXPECT_FLOAT_EQ(v[5 * (4 + i) + 4], 0.001953125f);
        }
        const float us[4] = {0.0009765625f, c.capU, c.capU, 0};
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v[5 * i + 3], us[i]) << c.w << " u " << i;
        for (uint16_t index : indices)
            EXPECT_LT(index, UI_CH_SHELF_VERTICES);
    }
}

}  // namespace
