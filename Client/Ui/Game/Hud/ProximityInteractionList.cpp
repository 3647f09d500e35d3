#include "Client/Ui/Game/Hud/ProximityInteractionList.h"

#include "Client/AgentView/AvApi.h"

#include <algorithm>

namespace {

// Characters and gadgets: the kinds a gamepad interaction reaches.
constexpr uint32_t INTERACTION_MASK = 0x02000200u | 0x100u;

float DistanceSq(const float a[3], const float b[3]) {
    float dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

}  // namespace

void ProximityInteractionList::Update(uint32_t player, float radius) {
    m_agents.Trim(0);
    if (!player || !AvValidate(player))
        return;
    float origin[3];
    AvGetPosition(origin, player);
    m_scratch.Trim(0);
    AvEnumAgents(INTERACTION_MASK, &m_scratch);
    for (unsigned i = 0; i < m_scratch.Count(); ++i) {
        uint32_t agent = m_scratch[i];
        if (agent == player)
            continue;
        float p[3];
        AvGetPosition(p, agent);
        if (DistanceSq(p, origin) <= radius * radius)
            m_agents.Add(agent);
    }
    std::sort(m_agents.Ptr(), m_agents.Term(), [&](uint32_t a, uint32_t b) {
        float pa[3], pb[3];
        AvGetPosition(pa, a);
        AvGetPosition(pb, b);
        return DistanceSq(pa, origin) < DistanceSq(pb, origin);
    });
}

ProximityInteractionList* ProximityInteractionListGet() {
    static ProximityInteractionList s_list;
    return &s_list;
}
