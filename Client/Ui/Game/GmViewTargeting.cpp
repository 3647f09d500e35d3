#include "Client/Ui/Game/GmViewTargeting.h"

#include "Base/Rtl/MathTypes.h"

// The agent views' picking and targeting entries come with their selection module. They are
// named here weakly so that the view links and runs before that module is in: until then every
// search and pick finds nothing.
uint32_t AvPick(uint32_t mask, const Vec2& point) __attribute__((weak));
uint32_t AvTargetNearest(uint32_t mask) __attribute__((weak));
uint32_t AvTargetNext(uint32_t mask) __attribute__((weak));
uint32_t AvTargetPrevious(uint32_t mask) __attribute__((weak));
uint32_t AvTargetRight(uint32_t mask) __attribute__((weak));
uint32_t AvTargetLeft(uint32_t mask) __attribute__((weak));
uint32_t AvSelectGetAutoTarget() __attribute__((weak));
bool AvSelectIsAutoTargetActive() __attribute__((weak));
bool AvAgentMatches(uint32_t agent, uint32_t mask) __attribute__((weak));
uint32_t AvGadgetGetFlags(uint32_t agent) __attribute__((weak));

namespace {

constexpr uint32_t FILTER_GAME_MAP = 0x2008;
constexpr uint32_t FILTER_ELSEWHERE = 0x2000001;
// Key 188's filter: allies.
constexpr uint32_t FILTER_ALLIES_GAME_MAP = 0x0A000093;
constexpr uint32_t FILTER_ALLIES_OBSERVER = 0x08000093;
constexpr uint32_t FILTER_ALLIES_ELSEWHERE = 0xA0;
// Keys 195 to 197: the party's own.
constexpr uint32_t FILTER_PARTY = 0x1000600;
constexpr uint32_t KEY_FLAG_2 = 0x4;

}  // namespace

uint32_t GmViewPickAgent(uint32_t filter, float x, float y) {
    return AvPick ? AvPick(filter, Vec2{x, y}) : 0;
}

uint32_t GmViewTargetSearch(unsigned search, uint32_t filter) {
    uint32_t (*run)(uint32_t) = nullptr;
    switch (search) {
    case GM_VIEW_SEARCH_NEAREST: run = AvTargetNearest; break;
    case GM_VIEW_SEARCH_NEXT: run = AvTargetNext; break;
    case GM_VIEW_SEARCH_RIGHT: run = AvTargetRight; break;
    case GM_VIEW_SEARCH_PREVIOUS: run = AvTargetPrevious; break;
    case GM_VIEW_SEARCH_LEFT: run = AvTargetLeft; break;
    default: return 0;
    }
    return run ? run(filter) : 0;
}

uint32_t GmViewAutoTarget() {
    if (!AvSelectIsAutoTargetActive || !AvSelectGetAutoTarget || !AvSelectIsAutoTargetActive())
        return 0;
    return AvSelectGetAutoTarget();
}

uint32_t GmViewAutomaticTarget() {
    return AvSelectGetAutoTarget ? AvSelectGetAutoTarget() : 0;
}

bool GmViewAgentMatches(uint32_t agent, uint32_t filter) {
    return agent && AvAgentMatches && AvAgentMatches(agent, filter);
}

bool GmViewGadgetHasFlag(uint32_t agent, uint32_t flag) {
    return agent && AvGadgetGetFlags && (AvGadgetGetFlags(agent) & flag);
}

uint32_t GmViewTargetFilter(bool gameMap) {
    return gameMap ? FILTER_GAME_MAP : FILTER_ELSEWHERE;
}

GmViewSearchKey GmViewSearchForKey(uint32_t action, uint32_t keyFlags, bool gameMap, bool observer) {
    const uint32_t f = GmViewTargetFilter(gameMap);
    const bool flag2 = keyFlags & KEY_FLAG_2;
    switch (action) {
    case 147: return {GM_VIEW_SEARCH_NEAREST, f};
    case 149: return {flag2 ? GM_VIEW_SEARCH_PREVIOUS : GM_VIEW_SEARCH_NEXT, f};
    case 158: return {flag2 ? GM_VIEW_SEARCH_NEXT : GM_VIEW_SEARCH_PREVIOUS, f};
    case 188:
        return {GM_VIEW_SEARCH_NEAREST,
                gameMap ? (observer ? FILTER_ALLIES_OBSERVER : FILTER_ALLIES_GAME_MAP) : FILTER_ALLIES_ELSEWHERE};
    case 195: return {GM_VIEW_SEARCH_NEAREST, FILTER_PARTY};
    case 196: return {flag2 ? GM_VIEW_SEARCH_PREVIOUS : GM_VIEW_SEARCH_NEXT, FILTER_PARTY};
    case 197: return {flag2 ? GM_VIEW_SEARCH_NEXT : GM_VIEW_SEARCH_PREVIOUS, FILTER_PARTY};
    case 305: return {GM_VIEW_SEARCH_RIGHT, f};
    case 306: return {GM_VIEW_SEARCH_LEFT, f};
    default: return {GM_VIEW_SEARCH_NONE, 0};
    }
}
