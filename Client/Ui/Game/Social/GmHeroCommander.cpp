#include "Client/Ui/Game/Social/GmHeroCommander.h"

#include "Base/Rtl/Log.h"

namespace {
uint32_t s_slots[GM_HERO_COMMANDER_SLOTS];
}  // namespace

int32_t GmHeroCommanderFind(uint32_t agent) {
    if (!agent)
        return GM_HERO_COMMANDER_NONE;
    for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
        if (s_slots[slot] == agent)
            return (int32_t)slot;
    return GM_HERO_COMMANDER_NONE;
}

int32_t GmHeroCommanderAssign(uint32_t agent) {
    int32_t own = GmHeroCommanderFind(agent);
    if (own != GM_HERO_COMMANDER_NONE || !agent)
        return own;
    for (unsigned slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot)
        if (!s_slots[slot]) {
            s_slots[slot] = agent;
            return (int32_t)slot;
        }
    LogWrite(LOG_TYPE_ERROR, "Hero commander: no free slot for agent %u", agent);
    return GM_HERO_COMMANDER_NONE;
}

void GmHeroCommanderFree(uint32_t agent) {
    int32_t slot = GmHeroCommanderFind(agent);
    if (slot != GM_HERO_COMMANDER_NONE)
        s_slots[slot] = 0;
}

uint32_t GmHeroCommanderAgent(unsigned slot) { return slot < GM_HERO_COMMANDER_SLOTS ? s_slots[slot] : 0; }

void GmHeroCommanderReset() {
    for (uint32_t& slot : s_slots)
        slot = 0;
}
