#pragma once
// The agents near the player the gamepad can interact with, nearest first, refreshed while
// gamepad targeting is shown.

#include "Base/Rtl/Array.h"

#include <stdint.h>

class ProximityInteractionList {
public:
    void Clear() { m_agents.Trim(0); }
    // Takes the last entry off (the list must not be empty) and answers its agent.
    uint32_t RemoveLast() {
        uint32_t agent = m_agents[m_agents.Count() - 1];
        m_agents.Trim(m_agents.Count() - 1);
        return agent;
    }
    // Tests and tools: an entry at the end.
    void Append(uint32_t agent) { m_agents.Add(agent); }
    // Rebuilds the list from the agent views around the player.
    void Update(uint32_t player, float radius);
    unsigned Count() const { return m_agents.Count(); }
    uint32_t Get(unsigned index) const { return m_agents[index]; }

private:
    TArray<uint32_t> m_agents{16};
    TArray<uint32_t> m_scratch{16};
};

ProximityInteractionList* ProximityInteractionListGet();
