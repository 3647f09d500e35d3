#include "Client/Ui/Game/GmViewTargeting.h"

#include "Base/Rtl/MathTypes.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvGadgetCalls.h"
#include "Client/AgentView/AvSelect.h"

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
    return AvPick(filter, Vec2{x, y});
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
    return run(filter);
}

uint32_t GmViewAutoTarget() {
    return AvSelectIsAutoTargetActive() ? AvSelectGetAutoTarget() : 0;
}

uint32_t GmViewAutomaticTarget() {
    return AvSelectGetAutoTarget();
}

bool GmViewAgentMatches(uint32_t agent, uint32_t filter) {
    return agent && AvAgentMatches(agent, filter);
}

bool GmViewGadgetHasFlag(uint32_t agent, uint32_t flag) {
    return agent && (AvGadgetGetFlags(agent) & flag);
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
