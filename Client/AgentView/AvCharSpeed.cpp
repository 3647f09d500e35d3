#include "Client/AgentView/AvCharSpeed.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <unordered_map>

namespace {
struct AttackSpeed {
    float base = 1.0f;
    float modifier = 0.0f;
    bool hasSpeed = false;
    bool tintAllowed = true;
};
}  // namespace

static std::unordered_map<uint32_t, AttackSpeed> s_speeds;

void AvCharSetAttackSpeed(uint32_t agent, float base, float modifier) {
    ASSERT_MSG(base > 0, "base");
    ASSERT_MSG(modifier >= 0, "modifier");
    AttackSpeed& speed = s_speeds[agent];
    speed.base = base;
    speed.modifier = modifier;
    speed.hasSpeed = true;
}

bool AvCharGetAttackSpeed(uint32_t agent, float* base, float* modifier) {
    auto found = s_speeds.find(agent);
    bool known = found != s_speeds.end() && found->second.hasSpeed;
    *base = known ? found->second.base : 1.0f;
    *modifier = known ? found->second.modifier : 0.0f;
    return known;
}

void AvCharSetTintAllowed(uint32_t agent, bool allowed) {
    s_speeds[agent].tintAllowed = allowed;
}

bool AvCharIsTintAllowed(uint32_t agent) {
    auto found = s_speeds.find(agent);
    return found == s_speeds.end() || found->second.tintAllowed;
}

void AvCharSpeedReset(uint32_t agent) {
    s_speeds.erase(agent);
}

void AvCharSpeedClearAll() {
    s_speeds.clear();
}
