#include "Engine/Agent/AgContact.h"

#include "Base/Rtl/Math.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"

#include <math.h>

// A cell event is at most this far off.
constexpr float CELL_EVENT_MAX_MS = 60000;

AgentCellRect AgentDiscCellRect(const Vec2& p, float r) {
    auto bound = [](int value) {
        return (int8_t)(value < AG_CELL_MIN ? AG_CELL_MIN : value > AG_CELL_MAX ? AG_CELL_MAX : value);
    };
    return {bound(MathCeilToInt((p.x - r) / CELL_SIZE) - 1), bound(MathCeilToInt((p.y - r) / CELL_SIZE) - 1),
            bound(MathFloorToInt((p.x + r) / CELL_SIZE) + 1), bound(MathFloorToInt((p.y + r) / CELL_SIZE) + 1)};
}

float AgentPresenceRadius(const CAgent* agent) {
    return IAgentGetContext()->def[agent->m_agentDef].spacing * 0.5f + agent->m_boundingRadius;
}

// Milliseconds until a disc of radius r moving at v along one axis leaves the rectangle.
static float AxisMs(float p, float v, float r, const AgentCellRect& rect, bool xAxis) {
    if (rect.IsEmpty())
        return CELL_EVENT_MAX_MS;
    float low = (xAxis ? rect.x0 : rect.y0) * CELL_SIZE;
    float high = (xAxis ? rect.x1 : rect.y1) * CELL_SIZE;
    float distance = v > 0 ? high - (p + r) : (p - r) - low;
    if (distance < 0)
        distance = 0;
    return distance * 1000 / fabsf(v);
}

bool AgentCellCheck(CAgent* agent, uint32_t t, const PathPosition& P) {
    bool placed = AgentPointIsValid(P.position) && agent->IsInWorld();
    float radius = AgentPresenceRadius(agent);
    AgentCellRect presence = {}, search = {};
    if (placed) {
        if (!(agent->m_flags & AGENT_FLAG_INVISIBLE))
            presence = AgentDiscCellRect(P.position, radius);
        // The visibility radii that could widen the search are always empty here.
        search = AgentDiscCellRect(P.position, radius);
    }
    CAgMap& map = IAgentGetContext()->world[agent->m_world].map;
    bool changed = map.Move(0, agent->m_agent, &agent->m_cellRect[0], presence);
    changed |= map.Move(1, agent->m_agent, &agent->m_cellRect[1], search);
    if (!placed) {
        agent->m_timeCellEvent = 0;
        return changed;
    }
    const Vec2& v = agent->m_velocity;
    if (!v.x && !v.y) {
        agent->m_timeCellEvent = 0;
        return changed;
    }
    uint32_t ms = AGENT_TIME_NEVER;
    // Each axis measured against both rectangles, presence and search sharing the radius.
    auto axis = [&](float p, float velocity, bool xAxis) {
        if (!velocity)
            return;
        float best = CELL_EVENT_MAX_MS;
        for (unsigned link = 0; link < LINKS; ++link)
            best = fminf(best, AxisMs(p, velocity, radius, agent->m_cellRect[link], xAxis));
        uint32_t whole = MathCeilUnsigned(best);
        whole = whole ? whole : 1;
        if (whole < ms)
            ms = whole;
    };
    axis(P.position.x, v.x, true);
    axis(P.position.y, v.y, false);
    uint32_t time = t + ms;
    agent->m_timeCellEvent = time ? time : 1;
    return changed;
}

bool AgentObstacleCheck(CAgent* agent, uint32_t, const PathPosition&) {
    agent->m_timeObstacleEvent = 0;
    return false;
}

bool AgentContactCheck(CAgent* agent, uint32_t, const PathPosition&, bool, bool) {
    agent->m_timeRadiusEvent = 0;
    return false;
}

bool AgentOthersContactCheck(CAgent*, uint32_t, const PathPosition&, bool, bool) {
    return false;
}
