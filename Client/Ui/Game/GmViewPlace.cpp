#include "Client/Ui/Game/GmViewPlace.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/GmView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

namespace {

// Child code, element flags, window preference. A player's entries first, then an observer's.
constexpr GmViewCustomizeElement PLACEMENTS[GM_VIEW_PLACEMENTS_PLAYER + GM_VIEW_PLACEMENTS_OBSERVER] = {
    {11, 1, 3},   // bundle
    {13, 0, 4},   // chat
    {14, 0, 7},   // compass
    {15, 0, 8},   // damage monitor
    {16, 0, 6},   // clock
    {78, 0, 10},  // district
    {79, 0, 11},  // download status
    {77, 0, 12},  // effects
    {85, 0, 31},  // level progress
    {90, 0, 15},  // mission progress
    {91, 1, 16},  // mission status
    {102, 1, 21}, // gamepad targeting
    {103, 0, 0},  // NPC dialogue 1
    {104, 0, 1},  // NPC dialogue 2
    {105, 0, 2},  // blurb
    {106, 0, 13}, // hint
    {107, 0, 18}, // notify text
    {112, 0, 22}, // skill bar
    {113, 0, 23}, // skill monitor
    {114, 0, 25}, // skill upkeep
    {115, 0, 26}, // skill warm-up
    {121, 1, 28}, // start menu bar
    {119, 0, 30}, // energy bar
    {120, 0, 32}, // health bar
    {122, 0, 33}, // target
    {124, 0, 36}, // trade button
    {125, 0, 37}, // weapon bar
    {123, 4, 35}, // task tracker
    {82, 2, 14},  // input guide
    {13, 0, 5},   // chat (observer)
    {15, 0, 9},   // damage monitor (observer)
    {91, 0, 17},  // mission status (observer)
    {96, 0, 19},  // observe-auto window
    {98, 0, 20},  // observed parties HUD
    {113, 0, 24}, // skill monitor (observer)
    {115, 0, 27}, // skill warm-up (observer)
    {121, 1, 29}, // start menu bar (observer)
    {122, 0, 34}, // target (observer)
};

}  // namespace

const GmViewCustomizeElement* GmViewPlacementTable(bool observer, unsigned* count) {
    *count = observer ? GM_VIEW_PLACEMENTS_OBSERVER : GM_VIEW_PLACEMENTS_PLAYER;
    return observer ? PLACEMENTS + GM_VIEW_PLACEMENTS_PLAYER : PLACEMENTS;
}

void GmViewShowControl(uint32_t view, uint32_t code, bool shown, unsigned showType) {
    ASSERT(code < GM_VIEW_FIXED_CHILDREN);
    ASSERT(showType < SHOW_TYPES);
    GmViewSetShowType(code, showType, !shown);
    if (uint32_t child = FrameGetChild(view, code))
        FrameShow(child, GmViewGetState()->visibility[code] == 0);
}

void GmViewApplyPlacements(uint32_t view, bool observer) {
    unsigned count;
    const GmViewCustomizeElement* table = GmViewPlacementTable(observer, &count);
    GmViewCustomizeSetElements(view, table, count, GM_VIEW_PLACEMENT_FIRST_FREE_CODE);
    for (unsigned i = 0; i < count; ++i)
        GmViewCustomizeApply(table[i].pref);
}
