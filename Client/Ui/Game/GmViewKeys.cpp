#include "Client/Ui/Game/GmViewKeys.h"

#include "Client/Ui/Game/GmWalkKeys.h"
#include "Engine/Frame/FrKey.h"

namespace {

struct KeyRange {
    uint32_t first, last;
};

// The actions of a player's own character, its party and its heroes; an observer has none.
constexpr KeyRange PLAYER_KEYS[] = {
    {175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {316, 316}, {315, 315},
    {143, 143}, {138, 138}, {139, 139}, {194, 194}, {253, 253}, {142, 142}, {202, 203}, {184, 184},
    {301, 301}, {164, 171}, {229, 252}, {262, 293},
};
// The actions every viewer has, an observer too.
constexpr KeyRange VIEWER_KEYS[] = {
    {128, 128}, {302, 302}, {176, 176}, {206, 207}, {133, 133}, {317, 317}, {310, 310}, {140, 140},
    {185, 186}, {228, 228}, {194, 194}, {191, 191}, {189, 189}, {182, 182}, {309, 309}, {303, 303},
    {209, 213}, {144, 144}, {208, 208}, {218, 218}, {136, 136}, {190, 190}, {161, 161}, {137, 137},
    {148, 148}, {304, 304}, {150, 157}, {198, 201}, {147, 147}, {188, 188}, {195, 195}, {149, 149},
    {227, 227}, {158, 158}, {196, 197}, {159, 160}, {300, 300}, {305, 306}, {214, 217}, {258, 261},
    {219, 226}, {294, 297}, {254, 257},
};

template <unsigned N>
bool InRanges(const KeyRange (&ranges)[N], uint32_t action) {
    for (const KeyRange& range : ranges)
        if (action >= range.first && action <= range.last)
            return true;
    return false;
}

template <unsigned N>
void Register(uint32_t frameId, const KeyRange (&ranges)[N], bool skipViewerKeys) {
    for (const KeyRange& range : ranges)
        for (uint32_t action = range.first; action <= range.last; ++action)
            // One claim per action: the lists share a few.
            if (!skipViewerKeys || !InRanges(VIEWER_KEYS, action))
                FrameRegisterKey(frameId, action, FRAME_KEY_FLAG_ANY_MODIFIERS);
}

}  // namespace

void GmViewRegisterKeys(uint32_t frameId, bool observer) {
    FrameUnregisterAllKeys(frameId);
    if (!observer) {
        Register(frameId, PLAYER_KEYS, true);
        GmWalkRegisterKeys(frameId);
    }
    Register(frameId, VIEWER_KEYS, false);
}
