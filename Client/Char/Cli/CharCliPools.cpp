#include "Client/Char/Cli/CharCliPools.h"

#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Engine/Agent/AgApi.h"

#include <math.h>

void CharCliPoolsInit(CharCliAgentPools* pools) {
    for (CharPool& pool : pools->pool)
        CharPoolInit(&pool);
    pools->status = 0;
}

static bool Finite(float value, uint32_t agent, uint32_t type, const char* operation) {
    if (isfinite(value))
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s (agent %u, type %u): value is not a number: dropped", operation, agent, type);
    return false;
}

static float Fraction(float value, uint32_t agent, uint32_t type) {
    if (value <= 1.0f)
        return value;
    LogWrite(LOG_TYPE_ERROR, "CharCliPoolsOnStatFloat (agent %u, type %u): fraction %g above 1 taken as 1", agent, type,
             value);
    return 1.0f;
}

void CharCliPoolsSetPool1(CharCliAgentPools* pools, uint32_t agent, float value, float rate) {
    CharPool* pool = &pools->pool[1];
    // Huge fractions would make the scaled value infinite.
    if (!Finite(value * pool->range, agent, 157, "CharCliPoolsSetPool1") ||
        !Finite(rate * pool->range, agent, 157, "CharCliPoolsSetPool1"))
        return;
    uint32_t now = AgentGetTime();
    CharPoolSetValue(pool, now, value * pool->range);
    CharPoolSetRate(pool, now, rate * pool->range);
}

static void SetRange(CharCliAgentPools* pools, unsigned index, uint32_t agent, uint32_t type, uint32_t value) {
    if (!value) {
        LogWrite(LOG_TYPE_ERROR, "CharCliPoolsOnStat (agent %u, type %u): a maximum of 0 is ignored", agent, type);
        return;
    }
    CharPoolSetRange(&pools->pool[index], AgentGetTime(), value, !(pools->status & CHAR_STATUS_DEAD));
}

void CharCliPoolsOnStat(CharCliAgentPools* pools, uint32_t agent, uint32_t type, uint32_t value) {
    uint32_t now = AgentGetTime();
    switch (type) {
    case 32:
        CharPoolSetFraction(&pools->pool[2], now, 1.0f);
        CharPoolSetRate(&pools->pool[2], now, 0);
        break;
    case 41:
        SetRange(pools, 0, agent, type, value);
        SetRange(pools, 1, agent, type, value);
        break;
    case 42:
        SetRange(pools, 2, agent, type, value);
        break;
    default:
        break;
    }
}

static void ApplyChange(CharPool* pool, float base, uint32_t now, float x) {
    CharPoolApplyChange(pool, now, base, x * pool->range, true);
}

void CharCliPoolsOnStatFloat(CharCliAgentPools* pools, uint32_t agent, uint32_t type, float x) {
    switch (type) {
    case 16: case 33: case 34: case 43: case 44: case 52: case 55: case 62:
        break;
    default:
        return;
    }
    uint32_t now = AgentGetTime();
    CharPool* pool0 = &pools->pool[0];
    CharPool* pool2 = &pools->pool[2];
    // Huge values would make the scaled change infinite.
    float range = type == 16 || type == 34 || type == 44 || type == 55 ? pool2->range : pool0->range;
    if (!Finite(x * range, agent, type, "CharCliPoolsOnStatFloat"))
        return;
    switch (type) {
    case 16:
    case 55:
        ApplyChange(pool2, CharPoolGetValue(pool2, now), now, x);
        break;
    case 33:
        CharPoolSetFraction(pool0, now, Fraction(x, agent, type));
        break;
    case 34:
        CharPoolSetFraction(pool2, now, Fraction(x, agent, type));
        break;
    case 43:
        CharPoolSetRate(pool0, now, x * pool0->range);
        break;
    case 44:
        CharPoolSetRate(pool2, now, x * pool2->range);
        break;
    case 52:
    case 62: {
        float a = CharPoolGetValue(pool0, now);
        float b = CharPoolGetValue(&pools->pool[1], now);
        ApplyChange(pool0, a < b ? a : b, now, x);
        break;
    }
    }
}

void CharCliPoolsSetStatus(CharCliAgentPools* pools, uint32_t status) {
    pools->status = status;
    if (!(status & CHAR_STATUS_DEAD))
        return;
    uint32_t now = AgentGetTime();
    for (CharPool& pool : pools->pool) {
        CharPoolSetFraction(&pool, now, 0);
        CharPoolSetRate(&pool, now, 0);
    }
}

float CharCliPoolsGetValue(uint32_t agent, unsigned pool) {
    const CharCliAgentPools* pools = ICharCliFindPools(agent);
    if (!pools || pool >= 3)
        return 0;
    return CharPoolGetValue(&pools->pool[pool], AgentGetTime());
}

void CharCliPoolsForget(uint32_t agent) {
    if (CharCliAgentPools* pools = ICharCliFindPools(agent))
        CharCliPoolsInit(pools);
}
